#include "analysis/image_statistics.h"

#include <algorithm>
#include <cmath>

namespace quorra {

ImageStatistics ComputeImageStatistics(const SampleGrid& grid, int32_t offset, int32_t x0, int32_t y0, int32_t x1,
                                       int32_t y1, const std::function<double(int32_t)>& toValue) {
    ImageStatistics s;
    if (grid.Empty())
        return s;
    s.minCode = s.maxCode = int32_t(grid.samples[0]) - offset;
    const SampleRect r = ClampToGrid(SampleRect{x0, y0, x1 + 1, y1 + 1}, grid);
    if (r.Empty())
        return s;
    double sum = 0, sumSquares = 0;
    bool first = true;
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
            const int32_t code = int32_t(grid.At(x, y)) - offset;
            if (first || code < s.minCode)
                s.minCode = code;
            if (first || code > s.maxCode)
                s.maxCode = code;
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
