/*
 * Turns a line drawn on an image into plottable values, and supplies the resampling, power
 * spectrum and histogram bars for such plots. WalkProfileLine lists the sample positions, and
 * ProfileValues reads them in the record's draw mode, flattening rows through PolynomialFit or
 * subtracting the stored fit where the mode asks for it. LinePowerSpectrum brings a line to 256
 * points with one of the two resamplers before the FFT. The functions share no state, and the
 * image itself is not changed.
 */
#include "analysis/profiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "analysis/filter_engine.h"
#include "analysis/fourier_transform.h"
#include "analysis/polynomial_fit.h"
#include "data/buffer_record.h"
#include "display/sample_values.h"
#include "platform/message_boxes.h"

namespace quorra {

// Moves one step along a single axis at a time, steered by the error term e, so a line gives |dx|
// + |dy| samples and two equal end points give none. From (0, 0) to (4, 2), e starts at -2 and the
// walk is (0,0), (1,0), (2,0), (3,0), (3,1), (4,1).
std::vector<ProfileSample> WalkProfileLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t columns,
                                           int32_t rows)
{
  std::vector<ProfileSample> walk;
  if (columns <= 0 || rows <= 0) return walk;
  const int32_t dx = x2 - x1, dy = y2 - y1;
  const int32_t adx = std::abs(dx), ady = std::abs(dy);
  const int32_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const int64_t n = std::min<int64_t>(int64_t(adx) + ady, 65535);
  walk.reserve(size_t(n));
  int32_t c = x1, r = y1, e = ady - adx;
  for (int64_t k = 0; k < n; ++k) {
    // The walk may end one sample past its end point: reads stay on the image's edge.
    walk.push_back({std::clamp(c, 0, columns - 1), std::clamp(r, 0, rows - 1)});
    if (e > 0) {
      r += sy;
      e -= adx / 2;
    } else {
      c += sx;
      e += ady / 2;
    }
  }
  return walk;
}

// Works on a copy, with skipped rows left at 0. Fitted rows hold residuals centred on 32768, as
// PolynomialFit::Subtract writes them.
std::vector<uint16_t> FlattenRowsForProfile(const SampleGrid& grid, int fitOrder, int onlyRow)
{
  std::vector<uint16_t> block(size_t(std::max<int64_t>(grid.Count(), 0)), 0);
  if (grid.Empty()) return block;
  const SampleGrid flat{block.data(), grid.columns, grid.rows};
  const std::vector<uint8_t> everyColumn(block.size(), 1);
  const int degree = std::clamp(fitOrder + 1, 1, 4);
  PolynomialFit fit;
  for (int32_t row = 0; row < grid.rows; ++row) {
    if (onlyRow >= 0 && row != onlyRow) continue;
    std::copy(&grid.At(0, row), &grid.At(0, row) + grid.columns, &flat.At(0, row));
    // With y order 0 the terms are x^0 to x^degree, so degree is also the last term. A row too
    // short to determine them, such as 2 columns for degree 2, fails the fit and keeps its raw
    // samples.
    if (fit.Fit(flat, everyColumn.data(), row, degree, 0, degree) == 0) fit.Subtract(flat);
  }
  return block;
}

// The walk must lie within the record's grid, because positions are used as indexes without a
// check; WalkProfileLine ensures this when given the same columns and rows.
std::vector<int32_t> ProfileValues(const BufferRecord& record, const std::vector<ProfileSample>& walk, int32_t low,
                                   int kind, bool allTiltTerms)
{
  std::vector<int32_t> values;
  const SampleGrid grid = GridOf(record);
  if (grid.Empty() || walk.empty()) return values;
  values.reserve(walk.size());
  std::vector<uint16_t> flattened;
  if (record.drawmode == 4) {
    // The work block is as large as the image; one that cannot be had gives no profile.
    try {
      // Kind 0 flattens just the row of the first sample, so its walk must stay on that row; other
      // rows would read as 0.
      flattened = FlattenRowsForProfile(grid, record.linefit_order, kind == 0 ? walk.front().row : -1);
    } catch (const std::bad_alloc&) {
      ShowWarning(nullptr, "NO SPACE FOR PREPMAP");
      return values;
    }
  }
  // Order 0 gives 2 x 2 = 4 terms, and order 3 gives 25, the size of the tables. In the layout of
  // WriteFitExponents the last term has the highest power of both x and y, so leaving it out at
  // order 0 drops the xy term.
  const int order = (record.linefit_order + 2) * (record.linefit_order + 2);
  const int terms = std::min(allTiltTerms ? order : order - 1, kMaxFitTerms);
  for (const ProfileSample& p : walk) {
    const int32_t s = grid.At(p.column, p.row);
    int32_t v;
    switch (record.drawmode) {
      case 4:
        v = int32_t(flattened[size_t(int64_t(p.row) * grid.columns + p.column)]) - low;
        break;
      case 5:
        v = LogarithmicCodes()[s] - low;
        break;
      // Difference to the right-hand neighbour, centred on 32768. The last column has no such
      // neighbour and repeats the difference of the pair before it; a single column gives a flat
      // line.
      case 3:
        if (grid.columns < 2)
          v = 32768 - low;
        else if (p.column < grid.columns - 1)
          v = s - int32_t(grid.At(p.column + 1, p.row)) - low + 32768;
        else
          v = int32_t(grid.At(p.column - 1, p.row)) - s - low + 32768;
        break;
      case 7: {
        double f = 0.0;
        for (int k = 0; k < terms; ++k)
          f +=
              record.fit_coefficients[k] * Power(p.column, record.fit_terms_a[k]) * Power(p.row, record.fit_terms_b[k]);
        const double t = s - f + 32768.0 - low;
        // Converting a double beyond the int32_t range is undefined, so such values become 0, as
        // does NaN, which fails both comparisons.
        v = t > -2.0e9 && t < 2.0e9 ? static_cast<int32_t>(t) : 0;
        break;
      }
      default:
        v = s - low;
        break;
    }
    values.push_back(v);
  }
  return values;
}

namespace {

// n points from a line of at least one value: fill(count, out) writes them.
template <typename Fill>
std::vector<float> ResampleLine(const std::vector<float>& line, int n, Fill fill)
{
  // An empty line gives n zeros without calling fill, so the fill functions may rely on a first
  // and last value and on n > 0.
  std::vector<float> out(size_t(std::max(n, 0)), 0.0f);
  if (!line.empty() && n > 0) fill(int64_t(line.size()), out);
  return out;
}

}  // namespace

// Five values into two bins: next runs 0, 0, 1, 1, 2, so the first bin averages three values and
// the second two. With fewer values than bins, the bins jumped over stay 0.
std::vector<float> ResampleLineAverage(const std::vector<float>& line, int n, bool integers)
{
  return ResampleLine(line, n, [&](int64_t count, std::vector<float>& out) {
    // The running position after value i is (i + 1) n / count, kept in integers so that no
    // rounding moves a value into the wrong bin.
    int64_t bin = 0, taken = 0;
    double sum = 0.0;
    auto average = [&] { return integers ? float(std::trunc(sum / double(taken))) : float(sum / double(taken)); };
    for (int64_t i = 0; i < count && bin < n; ++i) {
      sum += line[size_t(i)];
      ++taken;
      const int64_t next = (i + 1) * n / count;
      if (next != bin) {
        out[size_t(bin)] = average();
        bin = next;
        sum = 0.0;
        taken = 0;
      }
    }
    if (taken > 0 && bin < n) out[size_t(bin)] = average();
  });
}

// Value i lands on point i n / count and the gaps are filled linearly: 0, 10, 20 into six points
// gives 0, 5, 10, 15, 20, 20. Where several values fall on one point, the last one stays. The
// integers flag affects only the points in between.
std::vector<float> ResampleLineInterpolate(const std::vector<float>& line, int n, bool integers)
{
  return ResampleLine(line, n, [&](int64_t count, std::vector<float>& out) {
    int64_t placed = 0;
    out[0] = line[0];
    for (int64_t i = 1; i < count; ++i) {
      const int64_t at = std::min<int64_t>(i * n / count, n - 1);
      const double from = line[size_t(i - 1)], to = line[size_t(i)];
      for (int64_t p = placed + 1; p < at; ++p) {
        // Whole values are the interpolated value truncated toward zero.
        const double value = from + (to - from) * double(p - placed) / double(at - placed);
        out[size_t(p)] = float(integers ? std::trunc(value) : value);
      }
      out[size_t(at)] = line[size_t(i)];
      placed = at;
    }
    // Past the last placed value the line keeps that value.
    for (int64_t p = placed + 1; p < n; ++p) out[size_t(p)] = line[size_t(count - 1)];
  });
}

std::array<double, 256> LinePowerSpectrum(const std::vector<double>& line, SpectrumScaling scaling)
{
  std::array<double, 256> p{};
  const int n = int(line.size());
  if (n < 2) return p;
  const std::vector<float> values(line.begin(), line.end());
  // Both views resample into whole values, averages and interpolated points truncated.
  const std::vector<float> points = n == 256  ? values
                                    : n > 256 ? ResampleLineAverage(values, 256, true)
                                              : ResampleLineInterpolate(values, 256, true);
  // Dividing the input by 256 lowers a nonzero result by 100 ln(65536), about 1109, so the scaling
  // choice shifts the curve without changing its shape.
  const float divisor = n == 256 && scaling == SpectrumScaling::ResampledOnly ? 1.0f : 256.0f;
  float re[256], im[256] = {};
  for (int j = 0; j < 256; ++j) re[j] = points[size_t(j)] / divisor;
  SplitRadixFFT(256, re, im);
  // Swapping the halves moves zero frequency from index 0 to index 128.
  for (int k = 0; k < 128; ++k) {
    std::swap(re[k], re[k + 128]);
    std::swap(im[k], im[k + 128]);
  }
  for (int k = 0; k < 256; ++k) {
    const double power = double(re[k]) * re[k] + double(im[k]) * im[k];
    // Zero power has no logarithm and is stored as 0; a power of 1 gives 16384.
    p[size_t(k)] = power > 0.0 ? 100.0 * std::log(power) + 16384.0 : 0.0;
  }
  return p;
}

std::vector<DistributionBar> DistributionBars(const std::vector<uint32_t>& histogram, int32_t low, int32_t high,
                                              int32_t width, bool showAllChannels)
{
  std::vector<DistributionBar> bars;
  low = std::clamp(low, 0, 65535);
  high = std::clamp(high, 0, 65535);
  if (low > high) std::swap(low, high);
  // Equal limits are widened to three bins. Near 65535 this can run past the histogram, where the
  // loop counts missing bins as 0.
  if (low == high) high = low + 2;
  const int32_t bins = high - low + 1;
  // Grouping starts only when there are more bins than pixels of width: 1024 bins at width 100
  // give groups of 4 * 10 + 1 = 41, hence 25 bars.
  const int32_t group = !showAllChannels && width > 0 && bins > width ? 4 * (bins / width) + 1 : 1;
  uint64_t sum = 0;
  for (int32_t i = 0; i < bins; ++i) {
    const size_t bin = size_t(low + i);
    sum += bin < histogram.size() ? histogram[bin] : 0;
    // A bar closes after every g bins; the last bar holds the bins that are left.
    if ((i + 1) % group == 0 || i == bins - 1) {
      // The stored position is that of the bar's last bin, counted from low rather than as an
      // absolute code.
      bars.push_back({i, sum});
      sum = 0;
    }
  }
  return bars;
}

}  // namespace quorra
