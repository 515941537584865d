#include "analysis/image_statistics.h"

#include <algorithm>
#include <cmath>

#include "analysis/filter_engine.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "display/sample_values.h"
#include "platform/cformat.h"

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

namespace quorra {

namespace {

// "%f" directly followed by the unit text, after the display's conversion to the buffer's unit.
std::string FormatStatisticValue(int buffer, double value, const char* separator) {
    float converted = float(value);
    char unit[16] = {};
    GetBufferUnitsByIndex(buffer, converted, unit);
    return FormatC("%f%s%s", converted, separator, unit);
}

}  // namespace

StatisticsReport BuildStatisticsReport(int buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    StatisticsReport report;
    if (buffer < 0 || buffer >= MaxBuffers)
        return report;
    const BufferRecord& record = BufferAt(buffer);
    const SampleGrid grid = GridOf(record);
    auto toValue = [&record](int32_t code) {
        float value = 0.0f;
        RawToValue(record, record.source_mode, code, value, 1);
        return double(value);
    };
    const int32_t background = DisplayLowRaw(record) - (IsBipolarData(buffer) ? 32768 : 0);
    const ImageStatistics a = ComputeImageStatistics(grid, 0, x0, y0, x1, y1, toValue);
    const ImageStatistics b = ComputeImageStatistics(grid, background, x0, y0, x1, y1, toValue);
    auto both = [&](const char* caption, double absolute, double relative, const char* separator) {
        return caption + FormatStatisticValue(buffer, absolute, separator) + " [" +
               FormatStatisticValue(buffer, relative, separator) + "]";
    };
    report.text = "Values in [] are relative to background level";
    report.text += both("\nThe average(mean height) is: ", a.mean, b.mean, "");
    report.text += both("\nThe standard deviation(rms rough) is: ", a.standardDeviation, b.standardDeviation, "");
    report.text += both("\nThe mean absolute deviation(ave rough) is: ", a.meanAbsoluteDeviation,
                        b.meanAbsoluteDeviation, "");
    report.text += both("\nThe maximum peak to valley(Rp-v) is: ", toValue(a.maxCode) - toValue(a.minCode),
                        toValue(b.maxCode) - toValue(b.minCode), " ");
    report.text += both("\nThe maximum is: ", toValue(a.maxCode), toValue(b.maxCode), " ");
    report.text += both("\nThe minimum is: ", toValue(a.minCode), toValue(b.minCode), " ");
    report.text += both("\nThe RMS is: ", a.rms, b.rms, "");
    const bool entire = x0 == 0 && y0 == 0 && x1 == grid.columns - 1 && y1 == grid.rows - 1;
    report.title = FormatC("Statistics for %s image in buffer #%i", entire ? "entire" : "partial", buffer + 1);
    return report;
}

}  // namespace quorra
