// Cursors of a spectroscopy page: the point under a click, at a typed x, stepping, the read-outs,
// the line through the cursors, the timer's button states and the live read-outs.
#include <array>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "control/controller_state.h"
#include "page_fixture.h"
#include "platform/number_text.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/parameter_controls.h"

namespace quorra::test {
namespace {

// Fixture for tests that lay a hand-made curve into buffer 0, set the page fields a function
// reads, then call a free function on *page and compare with worked values. The helpers overwrite
// points from index 0 and set the curve length, so a test may call them again to replace its
// curve.
class PageCursors : public PageTest {
 protected:
  // Points (x, y, direction) into buffer 0, all valid.
  void SetPoints(std::initializer_list<std::array<float, 3>> points)
  {
    int i = 0;
    for (const auto& p : points) {
      SpectroscopyPoint& point = page->buffers[0].points[i++];
      point.x = p[0];
      point.y = p[1];
      point.direction = static_cast<uint8_t>(p[2]);
      point.valid = 1;
    }
    // The curve length follows the list, which is why index wrapping in the tests below works with
    // n equal to the number of points given.
    page->data_channels = i;
  }
  // A loop sweep up from 0 to 1 at y 0 and back down at y 1: x = 0.5 is crossed twice.
  void SetLoop()
  {
    // Points 0 to 3 form the forward branch and 4 to 7 the backward one, so x = 0.5 falls in
    // segment 1-2 and again in segment 5-6.
    SetPoints({{0, 0, 0}, {0.25f, 0, 0}, {0.75f, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0.75f, 1, 1}, {0.25f, 1, 1}, {0, 1, 1}});
  }
};

TEST_F(PageCursors, ClickOnALoopTakesTheBranchNearerInYAndTheSecondOnATie)
{
  SetLoop();
  struct Case {
    float y;
    int point;            // point-spectroscopy pick: the segment's first point
    int crossing, other;  // electrochemistry: first forward crossing or last backward one's later point
  } cases[] = {{0.2f, 1, 1, 6}, {0.5f, 5, 6, 1}, {0.9f, 5, 6, 1}};
  // At y 0.2 the forward branch is 0.2 away and the backward one 0.8, so segment 1 wins. At 0.5
  // both are equally far and the later branch is taken. The crossing not chosen comes back in
  // other, so the two results swap between the cases.
  for (const Case& c : cases) {
    EXPECT_EQ(PickPointAt(*page, 0, 0.5f, c.y), c.point) << c.y;
    // Starts at -2, a value no case expects, so a call that leaves the output unwritten fails the
    // check.
    int other = -2;
    EXPECT_EQ(FindNearestCrossing(*page, 0, 0.5f, c.y, other), c.crossing) << c.y;
    EXPECT_EQ(other, c.other) << c.y;
  }
  int other = -2;
  EXPECT_EQ(PickPointAt(*page, 0, 1.5f, 0), -1) << "an x no segment reaches leaves the cursor";
  EXPECT_EQ(FindNearestCrossing(*page, 0, 1.5f, 0, other), -1);
  // Point 2 ends segment 1-2 and begins 2-3. Without it the forward branch no longer crosses x =
  // 0.5, and even a click at y 0.2 lands on the backward branch.
  page->buffers[0].points[2].valid = 0;
  EXPECT_EQ(PickPointAt(*page, 0, 0.5f, 0.2f), 5) << "segments with an invalid point are skipped";
}

TEST_F(PageCursors, PointByXTakesAMatchTheNearerEndOfASegmentOrTheLastPoint)
{
  SetLoop();
  // An exact x of 0.75 gives the first match, 2, unless direction 1 is asked for, which gives 5.
  // Between 0.25 and 0.75, an x of 0.3 goes to the 0.25 end and 0.7 to the 0.75 end; the midpoint
  // 0.5 goes to the later point. An x of 3.0 lies beyond the curve and falls back to the last
  // index.
  struct Case {
    float x;
    int direction;  // -1 any
    int point;
  } cases[] = {{0.75f, -1, 2}, {0.3f, -1, 1}, {0.7f, -1, 2}, {0.5f, -1, 2}, {3.0f, -1, 7},
               {0.75f, 1, 5},  {0.3f, 1, 6},  {0.7f, 1, 5},  {0.26f, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.direction < 0 ? FindPointByX(*page, c.x) : FindPointByXAndDirection(*page, c.x, c.direction), c.point)
        << c.x << " direction " << c.direction;
}

TEST_F(PageCursors, SteppingFollowsThePointsDirectionAndWrapsAtBothEnds)
{
  SetPoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 0, 1}});
  // The step is added on a point of direction 1 and subtracted on one of direction 0: index 2 with
  // +1 gives 3, while index 1 with +1 gives 0. With n = 4, index 0 with +1 becomes -1 and wraps to
  // 3, and index 3 with +1 wraps to 0.
  struct Case {
    int index, delta, result;
  } cases[] = {{3, 1, 0}, {2, 1, 3}, {0, 1, 3}, {1, 1, 0}, {1, -1, 2}, {3, -1, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(StepCursorIndex(*page, c.index, c.delta), c.result) << c.index << " " << c.delta;
}

TEST_F(PageCursors, ReadoutsReadYFromTheWrappedStartOfTheCurve)
{
  SetPoints({{10, 1, 0}, {11, 2, 1}, {12, 3, 0}, {13, 4, 0}});
  // Only y is shifted by the first channel. For index 2, x is read at point 2 itself, while y
  // comes from 2 + 3 - 4 = 1.
  page->first_channel = 3;
  const PageCursorReadout r = MakeCursorReadout(*page, 0, 2);
  EXPECT_EQ(r.x, "12.000");
  EXPECT_EQ(r.y, "2.000") << "index 2 + first 3 wraps to point 1";
  EXPECT_EQ(r.direction, "u");
  EXPECT_EQ(MakeCursorReadout(*page, 0, 1).y, "1.000") << "index 1 + 3 is n and reads point 0";
  EXPECT_EQ(MakeCursorReadout(*page, 0, 4).x, "") << "an index at n is outside the curve";
  EXPECT_EQ(MakeCursorReadout(*page, 0, -1).y, "");

  // Back to an unshifted curve, so index 3 reads x 13 and y 4 from the same point.
  page->first_channel = 0;
  page->baseline_rel = page->baserel_cursor = 1;
  page->baselineA = 0.25f;
  page->baselineB = 0;
  EXPECT_EQ(MakeCursorReadout(*page, 0, 3).y, "0.750") << "4 - 0.25 x 13 relative to the baseline";
  page->baselineA = 0;
  // With slope 0 the baseline is the constant 3.9995, about 0.0005 under y = 4. That sits at the
  // rounding edge of three decimals, so the cut to 0 has to come before the formatting.
  page->baselineB = 3.9995f;
  EXPECT_EQ(MakeCursorReadout(*page, 0, 3).y, "0.000") << "a difference below 0.001 shows as 0";
}

TEST_F(PageCursors, LineThroughTheCursorsAndItsEquationText)
{
  // With x at 0 and 1 the slope is y1 - y0 and the intercept is y0. A negative intercept brings
  // its own minus sign after a space, others get a plus. The last slope, about 0.0005, prints as
  // 0.000.
  struct Case {
    float y0, y1;
    const char* text;
  } cases[] = {{-0.5f, 1.5f, "2.000x -0.50"}, {0.5f, 2.5f, "2.000x+0.50"}, {3.0f, 3.0005f, "0.000x+3.00"}};
  for (const Case& c : cases) {
    SetPoints({{0, c.y0, 0}, {1, c.y1, 0}});
    float a = 0, b = 0;
    ASSERT_TRUE(ComputeCursorLine(*page, 0, 0, 1, a, b));
    EXPECT_EQ(LineEquationText(a, b), c.text);
  }
  SetPoints({{1, 0, 0}, {1, 5, 0}});
  // The value 7 shows that a failed call leaves the output alone: a caller's earlier slope
  // survives both equal x and an index of -1.
  float a = 7, b = 7;
  EXPECT_FALSE(ComputeCursorLine(*page, 0, 0, 1, a, b)) << "equal x give no line";
  EXPECT_FALSE(ComputeCursorLine(*page, 0, -1, 1, a, b));
  EXPECT_EQ(a, 7);
  SetPoints({{0, 1, 0}, {2, 5, 0}});
  // The cursors are passed in reverse order, 1 then 0. They are stored as given, and the line is
  // the same either way: slope (5 - 1) / 2 = 2 and intercept 1.
  ASSERT_TRUE(ComputeBaseline(*page, 0, 1, 0));
  EXPECT_EQ(page->baselineCursors[0], 1);
  EXPECT_FLOAT_EQ(page->baselineA, 2.0f);
  EXPECT_FLOAT_EQ(page->baselineB, 1.0f);
}

TEST_F(PageCursors, PlotCaptionsAndRecorderIndexOfATypedTime)
{
  // The first argument is the number of plots and the second the plot counted from the bottom, so
  // plot 1 is the top one of two but the centre one of three.
  EXPECT_STREQ(PlotCaption(2, 1), "Top:2nd Ch");
  EXPECT_STREQ(PlotCaption(3, 1), "Center:2nd Ch");
  EXPECT_STREQ(PlotCaption(3, 2), "Top:3rd Ch");
  EXPECT_STREQ(PlotCaption(2, 0), "Bottom:1st Ch");
  // 12.3 of 20 over 100 points is 61.5, cut down to 61. A total time of 0 has to be caught before
  // the division.
  EXPECT_EQ(RecorderIndexOfTime(12.3f, 100 * 0.2f, 100), 61);
  EXPECT_EQ(RecorderIndexOfTime(12.3f, 0, 100), 0) << "an empty recording";
}

TEST_F(PageCursors, TimerEnablesTheSweepButtonsByState)
{
  // The expected cont is an int because a grid scan yields -1, a third value beside 0 and 1. The
  // context is filled by position and trailing fields left out take their defaults, so reordering
  // SweepButtonContext changes what these rows mean.
  struct Case {
    const char* what;
    int running, viewOnly, slow, done;
    SweepButtonContext context;
    bool stop, start;
    int cont;
  } cases[] = {
      {"idle fast", 0, 0, 0, 1, {}, false, true, 0},
      {"idle slow, stopped early", 0, 0, 1, 0, {}, false, true, 1},
      {"idle slow, done", 0, 0, 1, 1, {}, false, true, 0},
      {"running", 1, 0, 0, 0, {}, true, false, 0},
      {"VIEW mode", 0, 0, 0, 1, {true}, false, false, 0},
      {"view-only page", 0, 1, 0, 1, {}, false, false, 0},
      {"grid scan", 0, 0, 1, 0, {false, false, false, false, true, true}, false, false, -1},
      {"AC mode not connected", 0, 0, 0, 1, {false, true, false}, false, false, 0},
      {"AC mode idle", 0, 0, 0, 1, {false, true, true, false}, false, true, 0},
      {"AC mode running", 1, 0, 0, 0, {false, true, true, true}, true, false, 0},
      {"AC mode running for another", 0, 0, 0, 0, {false, true, true, true}, false, false, 0},
  };
  for (const Case& c : cases) {
    // Each case writes all four page fields, so none inherits a state from the row before.
    page->sweepRunning = c.running;
    page->viewOnly = static_cast<uint8_t>(c.viewOnly);
    page->slowSweep = c.slow;
    page->sweepDone = c.done;
    const SweepButtonStates s = ComputeSweepButtons(*page, c.context);
    EXPECT_EQ(s.stop, c.stop) << c.what;
    EXPECT_EQ(s.start, c.start) << c.what;
    EXPECT_EQ(s.cont, c.cont) << c.what;
  }
}

TEST_F(PageCursors, LiveReadoutsTakeThePublishedMeterValues)
{
  // The meter state is published without a page, so it is shared beyond this fixture. The test
  // publishes an empty state at its end to keep these values from reaching later tests.
  MeterState meter{};
  meter.servoInputVoltage = 1.25f;
  meter.servoSignal = 40.0f;
  meter.values[1] = 2.5f;
  PublishMeterState(meter);
  std::strcpy(page->profile.units[3], "nA");
  page->scaleFactors[3] = 0.5f;
  // Expected numbers go through the same formatter as the read-out, so this test checks which
  // value and unit are shown, not how digits are laid out.
  auto nice = [](float v) {
    char text[kNumberTextSize];
    FormatNiceValue(&v, text);
    return std::string(text);
  };
  struct Case {
    const char* code;
    const char* unit;
    // For S1 the unit picks the source: V shows the servo input voltage and nA the servo signal,
    // both unscaled. S4 shows values[1] divided by the scale factor, 2.5 / 0.5 = 5.
    float value;
  } cases[] = {{"S1", "V", 1.25f}, {"S1", "nA", 40.0f}, {"S4", "nA", 5.0f}};
  for (const Case& c : cases) {
    SetCode(*page, 3, c.code);
    std::strcpy(page->profile.units[3], c.unit);
    EXPECT_EQ(LiveYText(*page), nice(c.value) + " " + c.unit) << c.code << " " << c.unit;
  }
  page->store_aux = 0;
  EXPECT_EQ(LiveInputText(*page, 1), " ") << "a channel that is off shows a blank";
  PublishMeterState(MeterState{});
}

TEST_F(PageCursors, PrintedCursorMarksLieInsideThePlotAndBelowItsTop)
{
  SetPoints({{5, 50, 0}, {20, 50, 0}, {2, 100, 0}, {8, -500, 0}});
  // The plot spans pixels 100 to 300 across and 50 to 250 down. One x unit is 20 pixels and one y
  // unit 2, counted up from the bottom, so (5, 50) lands at 200, 150.
  page->out_dspl_low = 0;
  page->out_dspl_high = 10;
  page->input_low = 0;
  page->input_high = 100;
  // The axes treat outliers differently: a point beyond the x range loses its mark, while one
  // beyond the y range keeps it at a clamped height.
  struct Case {
    int left, right;
    std::vector<std::array<int, 3>> marks;  // which, x, y
  } cases[] = {
      {0, 1, {{0, 200, 150}}},                 // the right cursor's x 20 lies beyond the plot
      {2, 0, {{0, 140, 71}, {1, 200, 150}}},   // y 100 is the top, kept 21 below it
      {0, 3, {{0, 200, 150}, {1, 260, 250}}},  // far below the bottom: clamped to it
  };
  for (const Case& c : cases) {
    page->cursors[0] = c.left;
    page->cursors[1] = c.right;
    std::vector<std::array<int, 3>> marks;
    for (const PrintCursorMarker& m : PrintCursorMarkers(*page, 0, 0, 100, 50, 300, 250))
      marks.push_back({m.which, m.x, m.y});
    EXPECT_EQ(marks, c.marks) << c.left << " " << c.right;
  }
  page->buffers[0].points[0].valid = 0;
  page->cursors[0] = 0;
  page->cursors[1] = -1;
  EXPECT_TRUE(PrintCursorMarkers(*page, 0, 0, 100, 50, 300, 250).empty()) << "an invalid point has no mark";
}

TEST_F(PageCursors, ParameterBarArrowsStepByTheirParameter)
{
  page->dwell_time = 1000;
  page->yLimitLow[0] = -1000;
  page->yLimitHigh[0] = 1000;
  // The allowed range -10 .. 10 spans 20: fine steps of 0.01; the y limits span 2000: steps of 1.
  struct Case {
    int id;
    float step;
  } cases[] = {{kParamTimePerPoint, 20}, {kParamOutput1, 0.01f}, {kParamSweepStart, 0.01f},
               {kParamSweepEnd, 0.01f},  {kParamXLow, 0.01f},    {kParamXHigh, 0.01f},
               {kParamYLow, 1},          {kParamYHigh, 1},       {1234, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(ParameterBarStep(*page, c.id), c.step) << c.id;

  page->output_low = -1;
  page->output_high = 1;
  ScrollParameterBar(*page, kParamSweepStart, kScrollLineRight, 0);
  EXPECT_FLOAT_EQ(page->output_low, -0.99f);
  ScrollParameterBar(*page, kParamSweepEnd, kScrollLineLeft, 0);
  EXPECT_FLOAT_EQ(page->output_high, 0.99f);
  ScrollParameterBar(*page, kParamSweepEnd, 2, 0);  // a page step moves nothing
  EXPECT_FLOAT_EQ(page->output_high, 0.99f);
  EXPECT_FLOAT_EQ(page->output_low, -0.99f) << "without Link the other end stays";
}

TEST_F(PageCursors, LinkedSweepBarsShiftTheWholeRangeOnlyWithinTheAllowedRange)
{
  page->link_scale = 1;
  // Thumb positions 0 to 1000 map onto -10 .. 10, so 750 is -10 + 20 x 0.75 = 5. Moving the start
  // from -1 to 5 shifts the end by the same 6, to 7. A shift that would push either end out is
  // refused whole, not clipped.
  struct Case {
    int id, code, position;
    float low, high;  // from -1 .. 1
  } cases[] = {
      {kParamSweepEnd, kScrollLineRight, 0, -0.99f, 1.01f}, {kParamSweepStart, kScrollLineLeft, 0, -1.01f, 0.99f},
      {kParamSweepStart, kScrollThumbTrack, 750, 5, 7},    // the thumb at 5 V
      {kParamSweepEnd, kScrollThumbTrack, 250, -7, -5},    // the end's thumb at -5 V
      {kParamSweepStart, kScrollThumbTrack, 1000, -1, 1},  // the end would pass 10 V
      {kParamSweepEnd, kScrollThumbTrack, 0, -1, 1},       // the start would pass -10 V
  };
  for (const Case& c : cases) {
    // Accepted moves change both ends, so each case starts again from -1 .. 1.
    page->output_low = -1;
    page->output_high = 1;
    ScrollParameterBar(*page, c.id, c.code, c.position);
    EXPECT_FLOAT_EQ(page->output_low, c.low) << c.id << " " << c.code << " " << c.position;
    EXPECT_FLOAT_EQ(page->output_high, c.high) << c.id << " " << c.code << " " << c.position;
  }
  // One step left would give -10.005. The other end would still fit, yet neither may move, or the
  // width would change.
  page->output_low = -9.995f;
  page->output_high = 0;
  ScrollParameterBar(*page, kParamSweepStart, kScrollLineLeft, 0);
  EXPECT_FLOAT_EQ(page->output_low, -9.995f) << "a step past the allowed minimum leaves the range";

  page->pageKind = 1;
  page->sweepDone = 0;
  ScrollParameterBar(*page, kParamSweepStart, kScrollLineRight, 0);
  EXPECT_EQ(page->sweepDone, 1) << "an electrochemistry sweep moved counts as done";
}

TEST_F(PageCursors, ColourColumnClickTogglesTheBufferOfItsCell)
{
  // Cells are 13 pixels high from y = 6, so the buffer is (y - 6) / 13: 18 gives 0 and 19 gives 1.
  // A y of 5 needs its own check, because -1 / 13 truncates to 0 in integer division.
  struct Case {
    int y;
    bool hit;
    int buffer;
  } cases[] = {{5, false, -1},          {6, true, 0}, {18, true, 0}, {19, true, 1}, {6 + 13 * 25 + 12, true, 25},
               {6 + 13 * 26, false, -1}};
  for (const Case& c : cases) {
    std::fill(std::begin(page->overlayFlags), std::end(page->overlayFlags), 0);
    EXPECT_EQ(ToggleOverlayAtColumn(*page, c.y), c.hit) << c.y;
    // Every flag is compared, so a click that also touched another buffer fails; for a miss, -1
    // matches no letter and all must stay 0.
    for (int k = 0; k < kSpectroscopyLetters; ++k) EXPECT_EQ(page->overlayFlags[k], k == c.buffer ? 1 : 0) << c.y;
  }
  ToggleOverlayAtColumn(*page, 6);
  ToggleOverlayAtColumn(*page, 12);
  EXPECT_EQ(page->overlayFlags[0], 0) << "a second click in the cell takes the buffer out again";
}

}  // namespace
}  // namespace quorra::test
