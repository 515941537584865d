#include "analysis/fourier_transform.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include <fftw3.h>

#include "analysis/sample_grid.h"

namespace quorra {

void InitFFTTables(FftTables& t, int m)
{
  t = FftTables{};
  t.m = m;
  t.stageOffset.assign(size_t(m) + 1, 0);
  for (int k = 2; k <= m; ++k) {
    const int s = 1 << k;
    const float a = static_cast<float>(6.2831853 / s);
    t.stageOffset[size_t(k)] = int(t.cc1.size());
    for (int j = 0; j <= s / 4; ++j) {
      t.cc1.push_back(static_cast<float>(std::cos(double(j) * a)));
      t.ss1.push_back(static_cast<float>(std::sin(double(j) * a)));
      t.cc3.push_back(static_cast<float>(std::cos(3.0 * j * a)));
      t.ss3.push_back(static_cast<float>(std::sin(3.0 * j * a)));
    }
  }
}

const FftTables& DefaultFftTables()
{
  static const FftTables tables = [] {
    FftTables t;
    InitFFTTables(t, 8);
    return t;
  }();
  return tables;
}

namespace {

// The order of the split-radix decimation-in-time transform: bit reversal, length-2 butterflies at
// the places the recursion leaves blocks of two, then L-shaped butterflies, where a block of size
// n2 holds the half-size transform of the even samples and the quarter-size transforms of samples
// 4k + 1 and 4k + 3. The element operations are the caller's: one complex value, or a whole row.
template <typename Swap, typename Pair, typename LShape>
void SplitRadixPasses(int n, const FftTables& tables, Swap&& swap, Pair&& pair, LShape&& lShape)
{
  for (int i = 0, j = 0; i < n - 1; ++i) {
    if (i < j) swap(i, j);
    int k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  for (int is = 0, id = 4; is < n - 1; is = 2 * id - 2, id *= 4)
    for (int i0 = is; i0 < n; i0 += id) pair(i0, i0 + 1);
  for (int k = 2, n2 = 4; k <= tables.m; ++k, n2 *= 2) {
    const int n4 = n2 / 4;
    const int offset = tables.stageOffset[size_t(k)];
    for (int is = 0, id = 2 * n2; is < n; is = 2 * id - n2, id *= 4)
      for (int i0 = is; i0 < n; i0 += id)
        for (int j = 0; j < n4; ++j) {
          const size_t t = size_t(offset + j);
          lShape(i0 + j, n4, tables.cc1[t], tables.ss1[t], tables.cc3[t], tables.ss3[t]);
        }
  }
}

// One L-shaped butterfly on values of type T (a float or four of them): a = W^j Z[j] and
// b = W^3j Z'[j] with W = e^(-2 pi i / n2); X[j] and X[j + n2/2] take U[j] +- (a + b),
// X[j + n2/4] and X[j + 3 n2/4] take U[j + n2/4] -+ i (a - b).
template <typename T>
inline void LButterfly(T& r1, T& q1, T& r2, T& q2, T& r3, T& q3, T& r4, T& q4, float c1, float s1, float c3, float s3)
{
  const T ar = r3 * c1 + q3 * s1, ai = q3 * c1 - r3 * s1;
  const T br = r4 * c3 + q4 * s3, bi = q4 * c3 - r4 * s3;
  const T sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
  r3 = r1 - sr;
  q3 = q1 - si;
  r1 += sr;
  q1 += si;
  r4 = r2 - di;
  q4 = q2 + dr;
  r2 += di;
  q2 -= dr;
}

template <typename T>
inline void PairButterfly(T& r0, T& q0, T& r1, T& q1)
{
  const T r = r0, q = q0;
  r0 = r + r1;
  q0 = q + q1;
  r1 = r - r1;
  q1 = q - q1;
}

}  // namespace

void SplitRadixFFT(int n, float* re, float* im, const FftTables& tables)
{
  if (n != (1 << tables.m) || n < 4) return;
  SplitRadixPasses(
      n, tables,
      [&](int i, int j) {
        std::swap(re[i], re[j]);
        std::swap(im[i], im[j]);
      },
      [&](int i0, int i1) { PairButterfly(re[i0], im[i0], re[i1], im[i1]); },
      [&](int i1, int n4, float c1, float s1, float c3, float s3) {
        const int i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
        LButterfly(re[i1], im[i1], re[i2], im[i2], re[i3], im[i3], re[i4], im[i4], c1, s1, c3, s3);
      });
}

namespace {

// The 256 x 256 transform is FFTW's (its results agree with the split-radix transform above to
// float precision, in far less time), on an array of its own, planned once on first use: a
// measured plan costs about 0.15 s once and runs three times faster than an estimated one. The
// values go in and the spectrum comes out through the array, with the zero frequency moved on
// the way. One transform at a time: the array is shared.
struct ImageTransform {
  fftwf_complex* data = fftwf_alloc_complex(kFftPoints);
  const fftwf_plan forward =
      fftwf_plan_dft_2d(kFftSize, kFftSize, data, data, FFTW_FORWARD, FFTW_MEASURE | FFTW_DESTROY_INPUT);
  std::mutex gate;
};

ImageTransform& TheImageTransform()
{
  static ImageTransform transform;
  return transform;
}

// The index a value of the 256 x 256 array takes when the array is moved by half its size both
// ways (a move that is its own inverse).
inline int Centred(int y, int x)
{
  constexpr int half = kFftSize / 2;
  return ((y + half) % kFftSize) * kFftSize + (x + half) % kFftSize;
}

// Runs the forward transform on the values `fill` puts into the array and hands the result to
// `take`, value by value, each with its index in the array.
template <typename Fill, typename Take>
void Forward(Fill&& fill, Take&& take)
{
  ImageTransform& t = TheImageTransform();
  std::lock_guard<std::mutex> lock(t.gate);
  fill(t.data);
  fftwf_execute(t.forward);
  for (int i = 0; i < kFftPoints; ++i) take(i, t.data[i][0], t.data[i][1]);
}

// Takes a result into the spectrum with the zero frequency moved to (128, 128).
auto IntoCentred(Spectrum& s)
{
  return [&s](int i, float re, float im) {
    const size_t to = size_t(Centred(i / kFftSize, i % kFftSize));
    s.re[to] = re;
    s.im[to] = im;
  };
}

}  // namespace

void Transform2D(Spectrum& s)
{
  Forward(
      [&](fftwf_complex* data) {
        for (int i = 0; i < kFftPoints; ++i) {
          data[i][0] = s.re[size_t(i)];
          data[i][1] = s.im[size_t(i)];
        }
      },
      IntoCentred(s));
}

// The forward transform with real and imaginary parts exchanged on the way in and out.
void InverseTransform2D(Spectrum& s)
{
  Forward(
      [&](fftwf_complex* data) {
        for (int i = 0; i < kFftPoints; ++i) {
          const size_t from = size_t(Centred(i / kFftSize, i % kFftSize));
          data[i][0] = s.im[from];
          data[i][1] = s.re[from];
        }
      },
      [&](int i, float re, float im) {
        s.im[size_t(i)] = re;
        s.re[size_t(i)] = im;
      });
}

void ForwardImage(const uint16_t* codes, Spectrum& s)
{
  Forward(
      [&](fftwf_complex* data) {
        for (int i = 0; i < kFftPoints; ++i) {
          data[i][0] = codes[i] / 65536.0f;
          data[i][1] = 0.0f;
        }
      },
      IntoCentred(s));
}

void BackImage(Spectrum& s, uint16_t* codes)
{
  InverseTransform2D(s);
  for (int i = 0; i < kFftPoints; ++i) codes[i] = StoreCode(s.re[size_t(i)]);
}

}  // namespace quorra
