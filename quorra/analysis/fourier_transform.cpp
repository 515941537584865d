#include "analysis/fourier_transform.h"

#include <cmath>
#include <utility>

#include "analysis/sample_grid.h"

namespace quorra {

void InitFFTTables(FftTables& t, int m) {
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

const FftTables& DefaultFftTables() {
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
void SplitRadixPasses(int n, const FftTables& tables, Swap&& swap, Pair&& pair, LShape&& lShape) {
    for (int i = 0, j = 0; i < n - 1; ++i) {
        if (i < j)
            swap(i, j);
        int k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    for (int is = 0, id = 4; is < n - 1; is = 2 * id - 2, id *= 4)
        for (int i0 = is; i0 < n; i0 += id)
            pair(i0, i0 + 1);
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
inline void LButterfly(T& r1, T& q1, T& r2, T& q2, T& r3, T& q3, T& r4, T& q4, float c1, float s1, float c3, float s3) {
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
inline void PairButterfly(T& r0, T& q0, T& r1, T& q1) {
    const T r = r0, q = q0;
    r0 = r + r1;
    q0 = q + q1;
    r1 = r - r1;
    q1 = q - q1;
}

}  // namespace

void SplitRadixFFT(int n, float* re, float* im, const FftTables& tables) {
    if (n != (1 << tables.m) || n < 4)
        return;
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

// Four floats handled as one value; the compilers lower it to the vector unit.
typedef float Lane4 __attribute__((vector_size(16), __may_alias__));
constexpr int kLanes = kFftSize / 4;

inline Lane4* LanesOf(float* base, int row) { return reinterpret_cast<Lane4*>(base + row * kFftSize); }

// SplitRadixFFT applied to all 256 columns at once: element i of every column transform is row
// i, so each butterfly runs along whole rows.
void TransformAllColumns(float* re, float* im) {
    const int n = kFftSize;
    SplitRadixPasses(
        n, DefaultFftTables(),
        [&](int i, int j) {
            std::swap_ranges(re + i * n, re + (i + 1) * n, re + j * n);
            std::swap_ranges(im + i * n, im + (i + 1) * n, im + j * n);
        },
        [&](int i0, int i1) {
            Lane4 *r0 = LanesOf(re, i0), *r1 = LanesOf(re, i1), *q0 = LanesOf(im, i0), *q1 = LanesOf(im, i1);
            for (int v = 0; v < kLanes; ++v)
                PairButterfly(r0[v], q0[v], r1[v], q1[v]);
        },
        [&](int i1, int n4, float c1, float s1, float c3, float s3) {
            const int i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
            Lane4 *r1 = LanesOf(re, i1), *r2 = LanesOf(re, i2), *r3 = LanesOf(re, i3), *r4 = LanesOf(re, i4);
            Lane4 *q1 = LanesOf(im, i1), *q2 = LanesOf(im, i2), *q3 = LanesOf(im, i3), *q4 = LanesOf(im, i4);
            for (int v = 0; v < kLanes; ++v)
                LButterfly(r1[v], q1[v], r2[v], q2[v], r3[v], q3[v], r4[v], q4[v], c1, s1, c3, s3);
        });
}

// In-place transpose of the 256 x 256 array, in blocks that stay in the cache.
void Transpose(float* a) {
    constexpr int kBlock = 16;
    for (int by = 0; by < kFftSize; by += kBlock)
        for (int bx = by; bx < kFftSize; bx += kBlock)
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx == by ? y + 1 : bx; x < bx + kBlock; ++x)
                    std::swap(a[y * kFftSize + x], a[x * kFftSize + y]);
}

void TransformColumnsAndRows(float* re, float* im) {
    TransformAllColumns(re, im);
    Transpose(re);
    Transpose(im);
    TransformAllColumns(re, im);
    Transpose(re);
    Transpose(im);
}

void SwapHalfRows(std::vector<float>& v) {
    for (int y = 0; y < kFftSize / 2; ++y)
        std::swap_ranges(v.begin() + y * kFftSize, v.begin() + (y + 1) * kFftSize,
                         v.begin() + (y + kFftSize / 2) * kFftSize);
}

void SwapHalfColumns(std::vector<float>& v) {
    for (int y = 0; y < kFftSize; ++y)
        std::swap_ranges(v.begin() + y * kFftSize, v.begin() + y * kFftSize + kFftSize / 2,
                         v.begin() + y * kFftSize + kFftSize / 2);
}

}  // namespace

void Transform2D(Spectrum& s) {
    TransformColumnsAndRows(s.re.data(), s.im.data());
    for (auto* v : {&s.re, &s.im}) {
        SwapHalfRows(*v);
        SwapHalfColumns(*v);
    }
}

void InverseTransform2D(Spectrum& s) {
    for (auto* v : {&s.re, &s.im}) {
        SwapHalfColumns(*v);
        SwapHalfRows(*v);
    }
    TransformColumnsAndRows(s.im.data(), s.re.data());
}

void ForwardImage(const uint16_t* codes, Spectrum& s) {
    for (int i = 0; i < kFftPoints; ++i) {
        s.re[size_t(i)] = codes[i] / 65536.0f;
        s.im[size_t(i)] = 0.0f;
    }
    Transform2D(s);
}

void BackImage(Spectrum& s, uint16_t* codes) {
    InverseTransform2D(s);
    for (int i = 0; i < kFftPoints; ++i)
        codes[i] = StoreCode(s.re[size_t(i)]);
}

}  // namespace quorra
