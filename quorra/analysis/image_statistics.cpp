/*
 * Reports the height statistics of one rectangle of a buffer as ready-made text. The rectangle
 * goes through ComputeImageStatistics twice, with offset 0 and with the background level as
 * offset, and the two results are paired line by line as absolute [relative]. Codes become
 * physical values first, and unit conversion happens only when a figure is formatted.
 */
#include "analysis/image_statistics.h"

#include <algorithm>
#include <cmath>

#include "analysis/filter_engine.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "display/sample_values.h"
#include "platform/cformat.h"

namespace quorra {

namespace {

// "%f" directly followed by the unit text, after the display's conversion to the buffer's unit.
std::string FormatStatisticValue(int buffer, double value, const char* separator)
{
  float converted = float(value);
  char unit[16] = {};
  // Has to run before the formatting, since it fills in the unit text and adjusts the number to
  // match it.
  GetBufferUnitsByIndex(buffer, converted, unit);
  return FormatC("%f%s%s", converted, separator, unit);
}

}  // namespace

StatisticsReport BuildStatisticsReport(int buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
  StatisticsReport report;
  // An index out of range gives a report with empty title and text.
  if (buffer < 0 || buffer >= MaxBuffers) return report;
  const BufferRecord& record = BufferAt(buffer);
  const SampleGrid grid = GridOf(record);
  auto toValue = [&record](int32_t code) {
    float value = 0.0f;
    RawToValue(record, record.source_mode, code, value, 1);
    return double(value);
  };
  // Taking 32768 off for bipolar data makes the low end land on code 32768 instead of 0: a low of
  // 33000 gives 232, and 33000 - 232 = 32768.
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
  report.text +=
      both("\nThe mean absolute deviation(ave rough) is: ", a.meanAbsoluteDeviation, b.meanAbsoluteDeviation, "");
  // Both extremes are converted before subtracting, so a constant offset in the conversion cancels
  // out.
  report.text += both("\nThe maximum peak to valley(Rp-v) is: ", toValue(a.maxCode) - toValue(a.minCode),
                      toValue(b.maxCode) - toValue(b.minCode), " ");
  report.text += both("\nThe maximum is: ", toValue(a.maxCode), toValue(b.maxCode), " ");
  report.text += both("\nThe minimum is: ", toValue(a.minCode), toValue(b.minCode), " ");
  report.text += both("\nThe RMS is: ", a.rms, b.rms, "");
  // Corners are inclusive, so a 256 x 256 image counts as entire only for 0, 0, 255, 255.
  const bool entire = x0 == 0 && y0 == 0 && x1 == grid.columns - 1 && y1 == grid.rows - 1;
  report.title = FormatC("Statistics for %s image in buffer #%i", entire ? "entire" : "partial", buffer + 1);
  return report;
}

}  // namespace quorra
