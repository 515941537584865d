#pragma once
// Height statistics of a rectangle of an image: mean, standard deviation, mean absolute
// deviation, RMS and the extreme codes, of the physical values of (code - offset).
#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/sample_grid.h"

namespace quorra {

struct ImageStatistics {
  int32_t minCode = 0;  // smallest and largest code - offset
  int32_t maxCode = 0;
  double mean = 0;
  double rms = 0;
  double rmsAboutMean = 0;
  double standardDeviation = 0;  // 0 for a single sample
  double meanAbsoluteDeviation = 0;
  int64_t count = 0;
};

// Columns x0 .. x1 and rows y0 .. y1, both inclusive, clamped to the image. toValue (double of
// int32_t) turns a signed code difference into a physical value. An empty rectangle leaves the
// values at 0 and the extremes at the first sample of the image minus the offset.
template <class ToValue>
ImageStatistics ComputeImageStatistics(const SampleGrid& grid, int32_t offset, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1, const ToValue& toValue)
{
  ImageStatistics s;
  if (grid.Empty()) return s;
  s.minCode = s.maxCode = int32_t(grid.samples[0]) - offset;
  const SampleRect r = ClampToGrid(SampleRect{x0, y0, x1 + 1, y1 + 1}, grid);
  if (r.Empty()) return s;
  double sum = 0, sumSquares = 0;
  bool first = true;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const int32_t code = int32_t(grid.At(x, y)) - offset;
      if (first || code < s.minCode) s.minCode = code;
      if (first || code > s.maxCode) s.maxCode = code;
      first = false;
      const double z = toValue(code);
      sum += z;
      sumSquares += z * z;
    }
  s.count = int64_t(r.Width()) * r.Height();
  const float n = float(s.count);
  s.mean = sum / n;
  s.rms = std::sqrt(sumSquares / n);
  double deviations = 0, absolute = 0;
  for (int32_t y = r.y0; y < r.y1; ++y)
    for (int32_t x = r.x0; x < r.x1; ++x) {
      const double d = toValue(int32_t(grid.At(x, y)) - offset) - s.mean;
      deviations += d * d;
      absolute += std::fabs(d);
    }
  s.rmsAboutMean = std::sqrt(deviations / n);
  s.standardDeviation = s.count > 1 ? std::sqrt(deviations) / std::sqrt(double(n) - 1.0) : 0.0;
  s.meanAbsoluteDeviation = absolute / n;
  return s;
}

}  // namespace quorra

namespace quorra {

// The statistics report of a live buffer over columns x0 .. x1 and rows y0 .. y1 (inclusive):
// every value once absolute and once (in brackets) relative to the low end of the display window,
// in the buffer's display unit; the title names an entire or partial image.
struct StatisticsReport {
  std::string title;
  std::string text;
};
StatisticsReport BuildStatisticsReport(int buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace quorra
