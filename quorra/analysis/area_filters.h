#pragma once
// The area filters on one buffer's samples: medians, smoothing, high-pass, sharpen, rotate,
// mirror, invert and the matrix filters. Each reads the unfiltered values from a work copy of the
// samples (taken by the caller) and writes the samples; results are stored as StoreCode does.
#include <array>
#include <cstdint>
#include <vector>

#include "analysis/sample_grid.h"

namespace quorra {

// When percent is not exactly 100: every sample becomes w * (1 - p) + s * p.
void BlendWithWorkCopy(const uint16_t* work, const SampleGrid& grid, float percent);
// The first and last n rows, then the first and last n columns, take the values of the nearest
// row or column inside; an image too small to have one is left alone.
void ReplicateEdges(int n, const SampleGrid& grid);

// Medians of three over the (clamped) region; its outermost columns or rows serve as neighbours.
void MedianAlongX(const uint16_t* work, const SampleGrid& grid, SampleRect region);
void MedianAlongY(const uint16_t* work, const SampleGrid& grid, SampleRect region);
void Median3x3(const uint16_t* work, const SampleGrid& grid, SampleRect region);

// Running means of `period` samples (raised to 1, lowered to 19), in place: positions already
// passed hold their means when later windows read them.
int32_t ClampPeriod(int32_t period);
void SmoothAlongX(const SampleGrid& grid, int32_t period);
void SmoothAlongY(const SampleGrid& grid, int32_t period);

// s := s * weight + d * factor, d the difference to the previous sample of the row as int16.
void SharpenAlongX(const SampleGrid& grid, float weight, float factor);
// Rotation by 90 degrees needs a square image: false (nothing done) otherwise.
bool RotateQuarterTurn(const uint16_t* work, const SampleGrid& grid);
void MirrorRows(const SampleGrid& grid);
void InvertSamples(const SampleGrid& grid);

// The 3 x 3 kernels of the matrix filter, kinds 0 to 9, and the Laplace operator (kind 11).
// The Matrix page shows these same weights.
struct MatrixKernel {
  const char* name;
  std::array<int, 9> weights;  // top row (y - 1) first, each left to right
  int divisor;
};
inline constexpr int kMatrixKindCount = 10;
const MatrixKernel& MatrixKernelOf(int kind);  // kinds 0 to 9
const std::array<int, 9>& LaplaceWeights();
inline constexpr int kLaplaceKind = 11;
inline constexpr int kUserMatrixKind = 21;

struct MatrixFilterSettings {
  int kind = 0;
  float percent = 100.0f;
  float multiplier = 1.0f;
  float offset = 0.0f;
  const float* userMatrix = nullptr;  // 25 weights, row-major, for kind 21
};
// Returns false for an unknown kind.
bool ApplyMatrixFilter(const uint16_t* work, const SampleGrid& grid, const MatrixFilterSettings& settings);

// The padded array of the 3 x 3 and 5 x 5 kernels: three cells of edge repetition on every side.
std::vector<int32_t> BuildPaddedArray(const SampleGrid& grid);

}  // namespace quorra
