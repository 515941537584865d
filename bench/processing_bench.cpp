// Times the image processing library on 512 x 512 and 1024 x 1024 images (levelling of order 1
// and 3, surface and line by line, the 3 x 3 median, a matrix filter) and the 256 x 256 Fourier
// transform, beside the same operations of reference libraries in the same run: Gwyddion's
// processing library and FFTW. Ours and the reference alternate round by round and medians are
// compared, so that load on the machine touches both alike. The references are only timed here:
// their results are not compared (that release gets some medians wrong).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fftw3.h>
#include <glib.h>
#include <libprocess/datafield.h>
#include <libprocess/filters.h>
#include <libprocess/gwyprocess.h>
#include <libprocess/level.h>

#include "analysis/area_filters.h"
#include "analysis/fourier_transform.h"
#include "analysis/polynomial_fit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 21;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each function runs one operation; `reset` puts its input back untimed.
struct Timed {
  std::function<void()> reset, run;
};

double TimeMs(const Timed& t)
{
  t.reset();
  const auto t0 = Clock::now();
  t.run();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The worst ratio against each reference, kept apart so that one cannot hide the other.
double g_worstLibrary = 0, g_worstFftw = 0;

void Compare(const std::string& operation, const std::string& size, const Timed& ours, const Timed& reference,
             double& worst)
{
  std::vector<double> a, b;
  TimeMs(ours);  // warm caches and lazily built tables
  TimeMs(reference);
  for (int i = 0; i < kRounds; ++i) {
    a.push_back(TimeMs(ours));
    b.push_back(TimeMs(reference));
  }
  const double oursMs = Median(a), referenceMs = Median(b);
  const double ratio = oursMs / referenceMs;
  worst = std::max(worst, ratio);
  std::printf("%s %s: ours %.3f ms, reference %.3f ms, ratio %.2f\n", operation.c_str(), size.c_str(), oursMs,
              referenceMs, ratio);
  std::fflush(stdout);
}

// A tilted, bowed surface with a lattice and noise, as codes.
std::vector<uint16_t> TestImage(int n)
{
  std::vector<uint16_t> s(size_t(n) * n);
  uint32_t seed = 12345;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double u = double(x) / n, v = double(y) / n;
      const double z = 20000 + 9000 * u + 6000 * v + 4000 * u * u * v + 1500 * std::sin(x * 0.4) * std::cos(y * 0.3) +
                       double(seed >> 22);
      s[size_t(y) * n + x] = uint16_t(z);
    }
  return s;
}

void BenchSize(int n)
{
  using namespace quorra;
  const std::string size = std::to_string(n) + " x " + std::to_string(n);
  const std::vector<uint16_t> original = TestImage(n);
  std::vector<uint16_t> samples = original, work(original.size());
  const SampleGrid grid{samples.data(), n, n};
  auto resetOurs = [&] { std::copy(original.begin(), original.end(), samples.begin()); };

  GwyDataField* field = gwy_data_field_new(n, n, 1.0, 1.0, FALSE);
  std::vector<double> originalField(original.begin(), original.end());
  auto resetField = [&] {
    std::memcpy(gwy_data_field_get_data(field), originalField.data(), originalField.size() * sizeof(double));
    gwy_data_field_invalidate(field);
  };

  struct Level {
    const char* name;
    bool lines;
    int order;
  } const levels[] = {{"level order 1 surface", false, 1},
                      {"level order 3 surface", false, 3},
                      {"flatten order 1 lines", true, 1},
                      {"flatten order 3 lines", true, 3}};
  for (const Level& l : levels) {
    Timed ours{resetOurs, [&] {
                 FitPointSelection selection;
                 selection.lineByLine = l.lines;
                 const std::vector<uint8_t> mask = BuildFitPointMask(n, n, selection);
                 FitTables tables;
                 const int last = l.lines ? l.order : (l.order + 1) * (l.order + 1) - 1;
                 LevelSamples(grid, mask.data(), l.lines, l.order, l.lines ? 0 : l.order, last, true, tables);
               }};
    Timed reference{resetField, [&] {
                      if (l.lines) {
                        gwy_data_field_fit_lines(field, 0, 0, n, n, l.order, FALSE, GWY_ORIENTATION_HORIZONTAL);
                      } else if (l.order == 1) {
                        double a, bx, by;
                        gwy_data_field_fit_plane(field, &a, &bx, &by);
                        gwy_data_field_plane_level(field, a, bx, by);
                      } else {
                        double* c = gwy_data_field_fit_polynom(field, l.order, l.order, nullptr);
                        gwy_data_field_subtract_polynom(field, l.order, l.order, c);
                        g_free(c);
                      }
                    }};
    Compare(l.name, size, ours, reference, g_worstLibrary);
  }

  Timed oursMedian{resetOurs, [&] {
                     std::copy(samples.begin(), samples.end(), work.begin());
                     Median3x3(work.data(), grid, SampleRect::Whole(grid));
                   }};
  Timed referenceMedian{resetField, [&] { gwy_data_field_filter_median(field, 3); }};
  Compare("median 3 x 3", size, oursMedian, referenceMedian, g_worstLibrary);

  // The "X" gradient matrix against a 3 x 3 convolution with the same weights.
  GwyDataField* kernel = gwy_data_field_new(3, 3, 3.0, 3.0, TRUE);
  const std::array<int, 9>& weights = MatrixKernelOf(8).weights;
  for (int i = 0; i < 9; ++i) gwy_data_field_set_val(kernel, i % 3, i / 3, weights[size_t(i)] / 8.0);
  Timed oursMatrix{resetOurs, [&] {
                     std::copy(samples.begin(), samples.end(), work.begin());
                     MatrixFilterSettings m;
                     m.kind = 8;
                     ApplyMatrixFilter(work.data(), grid, m);
                   }};
  Timed referenceMatrix{resetField, [&] { gwy_data_field_convolve(field, kernel); }};
  Compare("matrix filter X", size, oursMatrix, referenceMatrix, g_worstLibrary);
  g_object_unref(kernel);
  g_object_unref(field);
}

void BenchFourier()
{
  using namespace quorra;
  const std::vector<uint16_t> codes = TestImage(kFftSize);
  Spectrum spectrum;
  Timed ours{[] {}, [&] { ForwardImage(codes.data(), spectrum); }};
  fftwf_complex* data = fftwf_alloc_complex(kFftPoints);
  fftwf_plan plan = fftwf_plan_dft_2d(kFftSize, kFftSize, data, data, FFTW_FORWARD, FFTW_MEASURE);
  Timed reference{[] {},
                  [&] {
                    for (int i = 0; i < kFftPoints; ++i) {
                      data[i][0] = codes[size_t(i)] / 65536.0f;
                      data[i][1] = 0.0f;
                    }
                    fftwf_execute(plan);
                  }};
  Compare("fourier transform", "256 x 256", ours, reference, g_worstFftw);
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}

}  // namespace

int main()
{
  gwy_process_type_init();
  for (int n : {512, 1024}) BenchSize(n);
  BenchFourier();
  std::printf("worst ratio to the reference library: %.2f\n", g_worstLibrary);
  std::printf("ratio to FFTW: %.2f\n", g_worstFftw);
  return 0;
}
