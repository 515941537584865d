#pragma once
// The processing commands on the live buffers: levelling and flattening, the filter engine and
// buffer arithmetic. Each runs one operation of the GUI-free library over every buffer of a filter
// scope (1 the buffer, 2 its group, 3 the buffers on screen, 4 all) and keeps each buffer's
// processing history. The image window gathers the parameters and converts its rectangles.
#include <cstdint>

#include "analysis/polynomial_fit.h"
#include "analysis/sample_grid.h"

namespace quorra {

struct BufferRecord;

// The ring of the last eight processing codes.
void PushFilterHistory(BufferRecord& record, uint8_t code);
SampleGrid GridOf(const BufferRecord& record);
// Whether the scope around `buffer` takes live buffer `index` (whose valid count is at least 1).
bool ScopeTakes(int scope, int buffer, int index);

inline constexpr int kLevelSurfaceMode = 73;
inline constexpr int kFlattenLinesMode = 237;

struct LevelRequest {
  int buffer = 0;
  int scope = 1;  // low byte read
  int mode = kLevelSurfaceMode;
  int xOrder = 1, yOrder = 1, lastTerm = 3;
  bool subtract = true;
  FitPointSelection areas;  // reference and exclusion rectangles in samples (lineByLine is set from mode)
};
struct LevelOutcome {
  int switchedToRaw = 0;  // buffers whose rendering became raw
  bool failed = false;    // "Fault generating fitting constants" was shown
};
// Fits and (with subtract) levels the buffers of the scope. Each buffer's fit points come from its
// own geometry and scanned part, cut by the same rectangles.
LevelOutcome LevelFlattenBuffers(const LevelRequest& request);

// The filter codes of the engine.
inline constexpr int kRotateCode = 'D', kMirrorCode = 'N', kInvertCode = 'J', kSharpenCode = 'q';
inline constexpr int kMedianXCode = 's', kMedianYCode = 't', kMedian3x3Code = 'u';
inline constexpr int kSmoothXCode = 10, kSmoothYCode = 11, kSmoothXYCode = 17;
inline constexpr int kHighPassXCode = 'g', kHighPassYCode = 'h', kHighPassXYCode = 16;
inline constexpr int kMatrixCode = 7;
inline constexpr int kArithmeticHistoryCode = 'r';

struct FilterRequest {
  int code = 0;
  int parameter = 0;  // matrix kind, smoothing period, or 2 for a median over `region`
  float percent = 100.0f;
  float weightA = 1.0f;  // matrix multiplier
  float weightB = 1.0f;  // sharpen factor or matrix offset
  SampleRect region;     // medians with parameter 2
  const float* userMatrix = nullptr;
};
// Runs one filter over the scope around `source`; sharpen works on the source alone. Images the
// filter cannot take (rotation of a non-square image) are reported once and left as they were.
// Returns 1.
int RunFilterEngine(int scope, int source, const FilterRequest& request);

struct ArithmeticRequest {
  int current = 0;
  int source1 = 0, source2 = 0, destination = 0;  // live buffer indexes (clamped)
  char op = '-';
  float factor = 1.0f;  // the second source text as a number, for 'x'
  bool bipolar = false;
  SampleRect region;  // clamped to every buffer involved
};
void BufferArithmetic(const ArithmeticRequest& request);

}  // namespace quorra
