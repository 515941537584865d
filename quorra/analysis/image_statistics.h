#pragma once
// Height statistics of a rectangle of an image: mean, standard deviation, mean absolute
// deviation, RMS and the extreme codes, of the physical values of (code - offset).
#include <cstdint>
#include <functional>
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

// Columns x0 .. x1 and rows y0 .. y1, both inclusive, clamped to the image. toValue turns a
// signed code difference into a physical value. An empty rectangle leaves the values at 0 and the
// extremes at the first sample of the image minus the offset.
ImageStatistics ComputeImageStatistics(const SampleGrid& grid, int32_t offset, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1, const std::function<double(int32_t)>& toValue);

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
