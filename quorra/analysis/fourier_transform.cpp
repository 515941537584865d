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

void SplitRadixFFT(int n, float* re, float* im, const FftTables& tables) {
    if (n != (1 << tables.m) || n < 4)
        return;
    // Bit reversal.
    for (int i = 0, j = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    // Length-2 butterflies at the places the split-radix recursion leaves blocks of two.
    for (int is = 0, id = 4; is < n - 1; is = 2 * id - 2, id *= 4)
        for (int i0 = is; i0 < n; i0 += id) {
            const int i1 = i0 + 1;
            const float r = re[i0], q = im[i0];
            re[i0] = r + re[i1];
            im[i0] = q + im[i1];
            re[i1] = r - re[i1];
            im[i1] = q - im[i1];
        }
    // L-shaped butterflies: a block of size n2 holds the half-size transform of the even samples,
    // then the quarter-size transforms of samples 4k + 1 and 4k + 3.
    for (int k = 2, n2 = 4; k <= tables.m; ++k, n2 *= 2) {
        const int n4 = n2 / 4;
        const int offset = tables.stageOffset[size_t(k)];
        for (int is = 0, id = 2 * n2; is < n; is = 2 * id - n2, id *= 4)
            for (int i0 = is; i0 < n; i0 += id)
                for (int j = 0; j < n4; ++j) {
                    const float c1 = tables.cc1[size_t(offset + j)], s1 = tables.ss1[size_t(offset + j)];
                    const float c3 = tables.cc3[size_t(offset + j)], s3 = tables.ss3[size_t(offset + j)];
                    const int i1 = i0 + j, i2 = i1 + n4, i3 = i2 + n4, i4 = i3 + n4;
                    // a = W^j Z[j], b = W^3j Z'[j] with W = e^(-2 pi i / n2).
                    const float ar = re[i3] * c1 + im[i3] * s1, ai = im[i3] * c1 - re[i3] * s1;
                    const float br = re[i4] * c3 + im[i4] * s3, bi = im[i4] * c3 - re[i4] * s3;
                    const float sr = ar + br, si = ai + bi, dr = ar - br, di = ai - bi;
                    re[i3] = re[i1] - sr;
                    im[i3] = im[i1] - si;
                    re[i1] += sr;
                    im[i1] += si;
                    // X[j + n2/4] = U[j + n2/4] - i d, X[j + 3 n2/4] = U[j + n2/4] + i d.
                    re[i4] = re[i2] - di;
                    im[i4] = im[i2] + dr;
                    re[i2] += di;
                    im[i2] -= dr;
                }
    }
}

namespace {

void TransformColumnsAndRows(float* re, float* im) {
    float cr[kFftSize], ci[kFftSize];
    for (int x = 0; x < kFftSize; ++x) {
        for (int y = 0; y < kFftSize; ++y) {
            cr[y] = re[y * kFftSize + x];
            ci[y] = im[y * kFftSize + x];
        }
        SplitRadixFFT(kFftSize, cr, ci);
        for (int y = 0; y < kFftSize; ++y) {
            re[y * kFftSize + x] = cr[y];
            im[y * kFftSize + x] = ci[y];
        }
    }
    for (int y = 0; y < kFftSize; ++y)
        SplitRadixFFT(kFftSize, re + y * kFftSize, im + y * kFftSize);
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
