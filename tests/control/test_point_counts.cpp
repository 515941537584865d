// Samples per scan point for "Smooth Scan" and "Max # Samples" from the line rate.
#include "control/line_trip.h"
#include "control_fixture.h"

namespace quorra::testing {
namespace {

TEST_F(ControlTest, PointCountsFollowTheLineRateWithinOneToFifty)
{
  // 100 columns, 10 % overscan each side, 20 % hysteresis: 2 x 100 x 1.4 = 280 points there and
  // back; at 25 MHz a point takes 1e6 / (280 x rate) / 25 units, half of which is the count.
  const ScanSettings kept = g_scanSettings;
  BufferRecord& b = *g_bufferTable[0];
  b.samples_x = 100;
  b.calibration.values[kCalHysteresisX] = 20.0f;
  g_scanSettings.OverscanXPrcnt = 10.0f;
  g_hardwareInfo.frequency = 25.0f;
  struct Case {
    float rate;
    uint8_t smooth, average;
    int32_t smoothing, averaging;
  };
  const Case cases[] = {
      {2.0f, 1, 1, 35, 35},                        // 35.7 truncated
      {2.0f, 0, 1, 1, 35},                         // a switch that is off gives 1
      {2.0f, 1, 0, 35, 1},  {1.0f, 1, 1, 50, 50},  // 71.4 is held at 50
      {200.0f, 1, 1, 1, 1},                        // 0.36 is raised to 1
      {0.0f, 1, 1, 50, 50},                        // no rate: the most samples
  };
  for (const Case& k : cases) {
    b.line_freq = k.rate;
    g_scanSettings.smooth_scan = k.smooth;
    g_scanSettings.average_input = k.average;
    UpdatePointCounts();
    EXPECT_EQ(g_pointCounts.smoothing, k.smoothing) << k.rate << " " << int(k.smooth);
    EXPECT_EQ(g_pointCounts.averaging, k.averaging) << k.rate << " " << int(k.average);
  }
  g_scanSettings = kept;
}

}  // namespace
}  // namespace quorra::testing
