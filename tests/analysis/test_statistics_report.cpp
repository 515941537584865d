// The statistics report of a buffer: its lines, units, bracketed background-relative values and
// title, for a data type whose values are its codes.
#include <gtest/gtest.h>

#include "analysis/image_statistics.h"
#include "analysis_test_support.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;

TEST_F(AnalysisBuffers, StatisticsReportLinesAndTitle)
{
  // Counts (data type 11) are their codes. The display window starts at 0 counts (code 0) and
  // the type counts as bipolar, so the background offset is 0 - 32768: the bracketed values are
  // those of code + 32768, and spreads (deviations, peak to valley) stay the same.
  BufferRecord& r = Fill(3, 2, 2, {0, 0, 2, 2});
  r.source_mode = 11;
  r.co_window_lo = 0.0f;
  const StatisticsReport whole = BuildStatisticsReport(3, 0, 0, 1, 1);
  EXPECT_EQ(whole.title, "Statistics for entire image in buffer #4");
  EXPECT_EQ(whole.text,
            "Values in [] are relative to background level"
            "\nThe average(mean height) is: 1.000000cnts [32769.000000cnts]"
            "\nThe standard deviation(rms rough) is: 1.154701cnts [1.154701cnts]"
            "\nThe mean absolute deviation(ave rough) is: 1.000000cnts [1.000000cnts]"
            "\nThe maximum peak to valley(Rp-v) is: 2.000000 cnts [2.000000 cnts]"
            "\nThe maximum is: 2.000000 cnts [32770.000000 cnts]"
            "\nThe minimum is: 0.000000 cnts [32768.000000 cnts]"
            "\nThe RMS is: 1.414214cnts [32769.000000cnts]");
  const StatisticsReport part = BuildStatisticsReport(3, 0, 0, 1, 0);
  EXPECT_EQ(part.title, "Statistics for partial image in buffer #4");
}

}  // namespace
}  // namespace quorra
