// The scan area inside the scanner range and the line rate: the largest area with its margins,
// moves that stop at the edge, the length limits for both origins, the clipping of the outline and
// the rounding of the line rate to whole controller clock units.
#include <cmath>
#include <string>
#include <vector>

#include "command_log_controller.h"
#include "control/line_trip.h"
#include "control/scan_area.h"
#include "control/scan_page_logic.h"
#include "control_fixture.h"
#include "scan_area_fixture.h"

namespace quorra::testing {
namespace {

class ScanGeometryTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    PrepareScanBuffers(5000.0f);
    g_hardwareInfo.frequency = 25.0f;
    g_controller = &recorder;
  }

  std::vector<std::string> log;
  CommandLogController recorder{log};
};

TEST_F(ScanGeometryTest, FullRangeLeavesRoomForBothOverscanMargins)
{
  struct Case {
    float overscan, rangeY;
    bool square;
    float lengthX, lengthY;
  } const cases[] = {
      {0.0f, 10000.0f, false, 1000.0f, 1000.0f},
      {10.0f, 10000.0f, false, 831.93f, 831.93f},  // 1000 / (1 + 10 x 2/99)
      {10.0f, 5000.0f, false, 831.93f, 415.97f},
      {10.0f, 5000.0f, true, 415.97f, 415.97f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overscan);
    g_scanSettings.OverscanXPrcnt = g_scanSettings.OverscanYPrcnt = c.overscan;
    BufferRecord& r = CurrentRecord();
    r.range_y = c.rangeY;
    r.square_scan = c.square;
    UseFullRange(0);
    EXPECT_NEAR(r.length_x, c.lengthX, 0.005);
    EXPECT_NEAR(r.length_y, c.lengthY, 0.005);
    // Centred, and the area with a margin on each side lies inside the range.
    EXPECT_NEAR(r.start_x * 0.1 + r.length_x / 2.0, 500.0, 0.01);
    EXPECT_TRUE(AreaFitsX(r.start_x * 0.1, r.length_x, r.range_x * 0.1));
    EXPECT_TRUE(AreaFitsY(r.start_y * 0.1, r.length_y, r.range_y * 0.1));
    EXPECT_EQ(BufferAt(3).length_x, r.length_x);  // the group takes the area
  }
}

TEST_F(ScanGeometryTest, AMoveBeyondTheEdgeStopsFlushOrNotAtAll)
{
  BufferRecord& r = CurrentRecord();
  MoveScanArea(0, 1000.0f, 0.0f, 1, 0, 0);
  EXPECT_EQ(r.start_x, 9000.0f);  // flush with the right edge
  EXPECT_EQ(BufferAt(2).start_x, 9000.0f);

  r.start_x = 5000.0f;
  g_scanSettings.OverscanXPrcnt = 10.0f;  // flush, the margin would leave the range
  MoveScanArea(0, 1000.0f, 0.0f, 1, 0, 0);
  EXPECT_EQ(r.start_x, 5000.0f);
  MoveScanArea(0, -100.0f, 0.0f, 1, 1, 0);
  EXPECT_EQ(r.start_x, 4000.0f);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "DefineNewScanArea(0, 4000, 5000, 1000, 1000)");

  // Turned by 90 degrees a step along the scan's x moves the area along the range's y.
  r.scan_rot = 90.0f;
  MoveScanArea(0, 10.0f, 0.0f, 1, 0, 1);
  EXPECT_NEAR(r.start_x, 4000.0f, 0.01);
  EXPECT_NEAR(r.start_y, 5100.0f, 0.01);
}

TEST_F(ScanGeometryTest, ACentredAreaShowsZeroOriginAndTheCornerOtherwise)
{
  g_scanSettings.Origin_lowleft = 0;
  CentreScanArea(0);
  ScanOrigin o = ScanOriginOf(0);
  EXPECT_EQ(o.x, 0.0);
  EXPECT_EQ(o.y, 0.0);
  g_scanSettings.Origin_lowleft = 1;
  o = ScanOriginOf(0);
  EXPECT_NEAR(o.x, 450.0, 1e-3);
}

TEST_F(ScanGeometryTest, LowerLeftLengthLimits)
{
  struct Case {
    double start, range;
    float length, overscan;
    int result;
    float limited;
  } const cases[] = {
      {50, 1000, 100, 10, 1, 100},  // margins fit on both sides
      {5, 1000, 100, 10, 0, 50},    // the left margin takes the 5 nm before the corner
      {900, 1000, 200, 0, 0, 100},  // the right end stops at the range
      {900, 1000, 200, 10, 0, 90},  // ... less its margin
  };
  for (const Case& c : cases) {
    g_scanSettings.OverscanXPrcnt = g_scanSettings.OverscanYPrcnt = c.overscan;
    float lx = c.length, ly = c.length;
    EXPECT_EQ(ClampLowerLeftLengthX(c.start, &lx, c.range), c.result) << c.start;
    EXPECT_NEAR(lx, c.limited, 1e-3) << c.start;
    EXPECT_EQ(ClampLowerLeftLengthY(c.start, &ly, c.range), c.result) << c.start;
  }
}

TEST_F(ScanGeometryTest, NewLengthsKeepTheCentreOrTheCornerInsideTheRange)
{
  BufferRecord& r = CurrentRecord();
  g_scanSettings.Origin_lowleft = 0;
  g_scanSettings.OverscanXPrcnt = 10.0f;
  r.start_x = 4500.0f;  // centre at 500 nm
  SetScanLength(0, 2000.0f);
  EXPECT_NEAR(r.length_x, 831.93, 0.005);
  EXPECT_NEAR(r.start_x * 0.1 + r.length_x / 2.0, 500.0, 0.01);
  EXPECT_EQ(r.length_y, 100.0f);          // not square: y stays
  EXPECT_EQ(g_deferredAction.action, 5);  // the area goes out at the next tick

  // Square, lower-left corner: the tighter axis decides both lengths.
  g_scanSettings.Origin_lowleft = 1;
  g_scanSettings.OverscanXPrcnt = 0.0f;
  r.square_scan = 1;
  r.range_y = 5000.0f;
  r.start_x = r.start_y = 1000.0f;
  SetScanLength(0, 800.0f);
  EXPECT_NEAR(r.length_x, 400.0, 1e-3);
  EXPECT_NEAR(r.length_y, 400.0, 1e-3);
  EXPECT_EQ(BufferAt(1).length_y, r.length_y);

  g_scanSettings.Scanrange_log = 1;  // at least 1 nm on the logarithmic scale
  r.square_scan = 0;
  SetScanLengthY(0, 0.0f);
  EXPECT_EQ(r.length_y, 1.0f);
}

TEST_F(ScanGeometryTest, SizeSliderPositionsRoundTrip)
{
  // 10000 Angstrom: three decades of nm on the logarithmic slider.
  EXPECT_EQ(SizeSliderPosition(100.0f, 10000.0f, true), 666);
  EXPECT_NEAR(SizeFromSliderPosition(666, 10000.0f, true), 100.0f, 0.5f);  // 10^1.998
  EXPECT_EQ(SizeSliderPosition(100.0f, 10000.0f, false), 100);
  EXPECT_EQ(SizeFromSliderPosition(100, 10000.0f, false), 100.0f);
  EXPECT_EQ(SizeSliderPosition(0.0f, 10000.0f, true), 0);
}

TEST_F(ScanGeometryTest, OutlineSegmentsAreClippedToThePicture)
{
  // Picture 40 .. 170 by 15 .. 145.
  struct Case {
    const char* name;
    double x1, y1, x2, y2;
    bool drawn, clipped;
    double cx1, cy1, cx2, cy2;
  } const cases[] = {
      {"inside", 50, 20, 100, 20, true, false, 50, 20, 100, 20},
      {"crossing from left to right", 0, 50, 200, 50, true, true, 40, 50, 170, 50},
      {"crossing top to bottom", 100, 0, 100, 300, true, true, 100, 15, 100, 145},
      {"diagonal across a corner", 20, 100, 60, 0, true, true, 40, 50, 54, 15},
      {"both ends left", 0, 20, 30, 100, false, false, 0, 0, 0, 0},
      {"zero length", 60, 60, 60, 60, false, false, 0, 0, 0, 0},
      {"one end outside", 100, 100, 100, 200, true, true, 100, 100, 100, 145},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClippedSegment s = ClipSegment(c.x1, c.y1, c.x2, c.y2, 40, 170, 15, 145);
    EXPECT_EQ(s.drawn, c.drawn);
    if (!c.drawn) continue;
    EXPECT_EQ(s.clipped, c.clipped);
    EXPECT_NEAR(s.x1, c.cx1, 1e-9);
    EXPECT_NEAR(s.y1, c.cy1, 1e-9);
    EXPECT_NEAR(s.x2, c.cx2, 1e-9);
    EXPECT_NEAR(s.y2, c.cy2, 1e-9);
  }
}

TEST_F(ScanGeometryTest, LineRateRoundsToWholeClockUnitsAndStaysBelowTheFastest)
{
  struct Case {
    int samples;
    float overscan;
    float requested;
    int ticks;
    double rate;
    double maximum;
  } const cases[] = {
      {256, 0, 10.0f, 8, 9.765625, 78.125},
      {256, 0, 100.0f, 1, 78.125, 78.125},
      {16, 0, 5000.0f, 0, 625.0, 625.0},  // 1250 lines/s at one unit: two units, 625
      {256, 10, 10.0f, 7, 1e6 / (614.4 * 25 * 7), 1e6 / (614.4 * 25)},
      {256, 0, 0.0f, 781, 1e6 / (512.0 * 25 * 781), 78.125},  // 0 taken as 0.1 lines/s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    g_scanSettings.OverscanXPrcnt = c.overscan;
    CurrentRecord().samples_x = c.samples;
    const ScanSpeed s = ScanSpeedForRate(PointsPerLineTrip(0), 25.0, c.requested);
    EXPECT_EQ(s.ticks, c.ticks);
    EXPECT_NEAR(s.rate, c.rate, 1e-6);
    EXPECT_NEAR(s.maximum, c.maximum, 1e-6);
    log.clear();
    EXPECT_EQ(SetScanSpeed(0, c.requested), 1);
    EXPECT_NEAR(BufferAt(3).line_freq, c.rate, 1e-4);  // the whole group
    EXPECT_EQ(log.front(), "DefineScan(-1)");
  }
}

TEST_F(ScanGeometryTest, TheSpeedSpinMovesOneClockUnitPerPoint)
{
  CurrentRecord().line_freq = 9.765625f;  // 8 units per point at 256 points, 25 MHz
  StepScanSpeed(0, +1);
  EXPECT_NEAR(CurrentRecord().line_freq, 1e6 / (512.0 * 25 * 9), 1e-4);
  StepScanSpeed(0, -1);
  StepScanSpeed(0, -1);
  EXPECT_NEAR(CurrentRecord().line_freq, 1e6 / (512.0 * 25 * 7), 1e-4);
}

TEST_F(ScanGeometryTest, NoPointsPerLineOrNoClockRefusesTheSpeedWithOneWarning)
{
  for (int variant = 0; variant < 2; ++variant) {
    boxes.Clear();
    log.clear();
    CurrentRecord().samples_x = variant == 0 ? 0 : 256;
    g_hardwareInfo.frequency = variant == 0 ? 25.0f : 0.0f;
    CurrentRecord().line_freq = 2.0f;
    EXPECT_EQ(SetScanSpeed(0, 10.0f), 0);
    EXPECT_EQ(CurrentRecord().line_freq, 2.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(StepScanSpeed(0, 1), 0);
    EXPECT_EQ(CurrentRecord().line_freq, 2.0f);
  }
}

}  // namespace
}  // namespace quorra::testing
