#pragma once
// The Fourier transforms: our own split-radix decimation-in-time FFT of 256 points (bit
// reversal, length-2 butterflies, then L-shaped butterflies with cos, sin, cos 3 and sin 3
// tables), and the 256 x 256 transform of an image with zero frequency moved to (128, 128), which
// FFTW computes (the same values to float precision).
#include <cstdint>
#include <vector>

namespace quorra {

inline constexpr int kFftSize = 256;
inline constexpr int kFftPoints = kFftSize * kFftSize;

// The twiddle tables for 2^m points: for each stage size s = 4, 8, .., 2^m and j = 0 .. s / 4,
// cos(j a), sin(j a), cos(3 j a), sin(3 j a) with a = 6.2831853 / s as a 32-bit float.
struct FftTables {
  int m = 0;
  std::vector<float> cc1, ss1, cc3, ss3;
  std::vector<int> stageOffset;  // index of j = 0 of stage size 2^k at [k]
};
void InitFFTTables(FftTables& tables, int m);
const FftTables& DefaultFftTables();  // m = 8

// In-place forward transform (kernel e^(-2 pi i jk / n), no scaling); n must match the tables.
void SplitRadixFFT(int n, float* re, float* im, const FftTables& tables = DefaultFftTables());

// The complex 256 x 256 spectrum, row after row.
struct Spectrum {
  std::vector<float> re = std::vector<float>(kFftPoints, 0.0f);
  std::vector<float> im = std::vector<float>(kFftPoints, 0.0f);
};
// Forward: every column, then every row, then the half-swaps that put zero frequency at (128, 128).
void Transform2D(Spectrum& spectrum);
// Back: undoes the swaps and transforms with real and imaginary parts exchanged, which gives the
// inverse transform times 65,536.
void InverseTransform2D(Spectrum& spectrum);

// A 256 x 256 image of codes to its spectrum (codes scaled by 1 / 65536) and back (real parts
// truncated to codes, without clamping).
void ForwardImage(const uint16_t* codes, Spectrum& spectrum);
void BackImage(Spectrum& spectrum, uint16_t* codes);

}  // namespace quorra
