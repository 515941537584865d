// The parameter controls of a spectroscopy page: bounds, the coupling of the three outputs on
// both page kinds, the sweep and display ranges, clamping after a load and the points combo.
#include <gtest/gtest.h>

#include "../program_state.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "page_fixture.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/services.h"

namespace quorra::test {
namespace {

// Gives each test a page whose three outputs, controls 1, 5 and 8, can be sent and have equal
// ranges, so that a refusal or a bound comes from the values a test sets. The globals it changes
// go through state, which puts them back in TearDown.
class ParameterControls : public PageTest {
 protected:
  void SetUp() override
  {
    PageTest::SetUp();
    InitBufferRecords();  // an output reaches every record of the current buffer's group
    // Outputs 1, 5 and 8 on DAC digits, each -10 .. 10 V with a scale of 1.
    for (int c : {1, 5, 8}) {
      SetCode(*page, c, c == 1 ? "U3" : c == 5 ? "U5" : "U6");
      std::strcpy(page->profile.labels[c], "out");
      page->profile.minimum[c] = -10;
      page->profile.maximum[c] = 10;
      page->scaleFactors[c] = 1;
    }
    page->outputRangeLow = -10;
    page->outputRangeHigh = 10;
    // Outputs are sent through the current image buffer.
    state.Set(g_bufferTable[0], &image);
    state.Set(g_currentBuffer, 0);
  }
  void TearDown() override
  {
    // The table entry is restored first, so that it no longer points at image, a member of this
    // fixture, when the buffer memory is freed.
    state.Restore();
    PageTest::TearDown();
    FreeBufferMemory();
  }
  BufferRecord image{};
  // Writes the three values directly: nothing is sent and no coupling is applied. The caller has
  // to pass values that already satisfy the relation under test, such as 1, 3, 2 for output 2 =
  // output 1 + output 3.
  void SetOutputs(float v1, float v2, float v3)
  {
    page->controlValues[1] = v1;
    page->controlValues[5] = v2;
    page->controlValues[8] = v3;
  }
};

TEST_F(ParameterControls, TimePerPointIsBoundedToItsDecades)
{
  // The limits of the time per point are powers of ten, not times: -1 and 3 stand for 0.1 and
  // 1000.
  page->profile.minimum[0] = -1;  // 0.1 .. 1000, four decades on the bar
  page->profile.maximum[0] = 3;
  page->profile.modes[0] = 4;
  ApplyParameter(*page, kParamTimePerPoint, 0, 0, 0.01f, false);
  EXPECT_EQ(page->dwell_time, 0.1f);
  EXPECT_EQ(ParameterBarPosition(*page, kParamTimePerPoint), 0);
  ApplyParameter(*page, kParamTimePerPoint, 0, 0, 5000, false);
  EXPECT_EQ(page->dwell_time, 1000.0f);
  EXPECT_EQ(ParameterBarPosition(*page, kParamTimePerPoint), 1000);
  // With a thumb code the position counts and the typed 0 is ignored. The bar has 1000 steps for
  // four decades, so 500 lies two decades above 0.1.
  ApplyParameter(*page, kParamTimePerPoint, kScrollThumbPosition, 500, 0, false);
  EXPECT_NEAR(page->dwell_time, 10.0f, 1e-4) << "the middle of four decades from 0.1";
  EXPECT_EQ(ParameterBarPosition(*page, kParamTimePerPoint), 500);
}

// The fixed index names the control that keeps its value while the remaining one makes up the
// difference. With output 3 held at 2, typing 3.1 for output 2 moves output 1 to 3.1 - 2 = 1.1. If
// the fixed output is the very one typed, another still gives way, and with -1 the sum is left
// unbalanced.
TEST_F(ParameterControls, PointSpectroscopyOutputsKeepOutput2TheSumOfTheOthers)
{
  struct Case {
    int fixed, id;
    float typed, v1, v2, v3;
  } cases[] = {
      {8, kParamOutput2, 3.1f, 1.1f, 3.1f, 2},                                           // output 1 gives way
      {1, kParamOutput2, 3.1f, 1, 3.1f, 2.1f},                                           // output 3 gives way
      {5, kParamOutput2, 3.1f, 1, 3.1f, 2.1f}, {1, kParamOutput3, 2.5f, 1, 3.5f, 2.5f},  // output 2 gives way
      {5, kParamOutput3, 2.5f, 0.5f, 3, 2.5f},                                           // output 1 gives way
      {8, kParamOutput3, 2.5f, 0.5f, 3, 2.5f}, {-1, kParamOutput2, 3.1f, 1, 3.1f, 2},    // nothing else moves
  };
  for (const Case& c : cases) {
    // Each row starts again from the balanced 1, 3, 2, since the row before has moved at least one
    // output.
    SetOutputs(1, 3, 2);
    page->fixed_index = c.fixed;
    ApplyParameter(*page, c.id, 0, 0, c.typed, false);
    EXPECT_NEAR(page->controlValues[1], c.v1, 1e-5) << c.fixed << " " << c.id;
    EXPECT_NEAR(page->controlValues[5], c.v2, 1e-5) << c.fixed << " " << c.id;
    EXPECT_NEAR(page->controlValues[8], c.v3, 1e-5) << c.fixed << " " << c.id;
  }
  // Output 3 would have to reach -9.5 - 1 = -10.5: the change is refused and output 2 goes out
  // again with the value it kept.
  SetOutputs(1, 3, 2);
  page->fixed_index = 1;
  controller.dacs.clear();
  ApplyParameter(*page, kParamOutput2, 0, 0, -9.5f, false);
  EXPECT_EQ(page->controlValues[5], 3);
  EXPECT_EQ(page->controlValues[8], 2);
  ASSERT_FALSE(controller.dacs.empty());
  EXPECT_EQ(controller.dacs.back().second, 3) << "nothing beyond a range was sent";
  // The list was cleared before the refused change, so this covers each value sent during it, not
  // just the last.
  for (const auto& [output, sent] : controller.dacs) EXPECT_GE(sent, -10) << output;
  SetOutputs(1, 3, 2);
  page->fixed_index = 8;
  // The typed 25 is first bounded to 10. Output 3 is held at 2, so output 1 needs only 10 - 2 = 8,
  // which is in range, and the change goes through.
  ApplyParameter(*page, kParamOutput2, 0, 0, 25, false);
  EXPECT_EQ(page->controlValues[5], 10) << "bounded to its range";
  SetCode(*page, 5, "F5");
  ApplyParameter(*page, kParamOutput2, 0, 0, 4, false);
  EXPECT_EQ(page->controlValues[5], 10) << "a feedback output is not set here";
}

// Output 2 is held, so a change of output 1 has to be made up by output 3, with a sign that
// depends on the electronics. A refusal keeps both old values but still sends output 1 and marks
// the sweep done.
TEST_F(ParameterControls, ElectrochemistryOutputsFollowTheElectronicsOrRefuse)
{
  page->pageKind = 1;
  page->fixed_index = 5;
  page->sweep_index = 1;
  // The narrow range of output 3 is what makes the last row fail: -0.4 - 0.7 = -1.1 lies below -1.
  page->profile.minimum[8] = -1;
  page->profile.maximum[8] = 1;
  struct Case {
    int corvan2;
    float v3, typed1, expect1, expect3;
  } cases[] = {
      {0, 0.5f, 0.7f, 0.7f, 0.3f},    // output 3 = output 2 - output 1 falls by 0.2
      {1, 0.5f, 0.7f, 0.7f, 0.3f},    // output 3 = output 1 + output 2 rises by 0.2 from 0.1
      {0, -0.9f, 0.7f, 0.5f, -0.9f},  // output 3 would reach -1.1: refused
  };
  for (const Case& c : cases) {
    g_corvan2Electronics = c.corvan2;
    // Output 2 is chosen so that the relation already holds: 0.5 + 0.5 = 1 in the first row, and
    // -0.4 on Corvan2, where output 3 must then start at 0.5 - 0.4 = 0.1 and not at the row's own
    // 0.5.
    SetOutputs(0.5f, c.corvan2 ? -0.4f : c.v3 + 0.5f, c.v3);
    if (c.corvan2) page->controlValues[8] = 0.1f;
    // Cleared for each row, so a value left from the row before cannot pass for one sent now.
    controller.dacValue = 0;
    ApplyParameter(*page, kParamOutput1, 0, 0, c.typed1, false);
    EXPECT_NEAR(page->controlValues[1], c.expect1, 1e-5) << c.corvan2 << " " << c.v3;
    EXPECT_NEAR(page->controlValues[8], c.expect3, 1e-5) << c.corvan2 << " " << c.v3;
    EXPECT_NEAR(controller.dacValue, c.expect1, 1e-5) << "output 1 is sent last, new or kept";
    EXPECT_EQ(page->sweepDone, 1);
  }
}

TEST_F(ParameterControls, StoppingASlowSweepGivesTheServoPageItsControlsBack)
{
  page->pageKind = 1;
  page->fixed_index = -1;
  page->sweep_index = 1;
  struct Case {
    int slow, running;
    // Only a sweep that is both slow and running is stopped by an output change; a fast one keeps
    // running and the servo page is not refreshed.
    bool stopped;
  } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    RegisterControlServices(nullptr);
    ControlServicesStandInObject().ClearCalls();
    page->slowSweep = c.slow;
    page->sweepRunning = c.running;
    ApplyParameter(*page, kParamOutput1, 0, 0, 0.25f, false);
    EXPECT_EQ(page->sweepRunning, c.stopped ? 0 : c.running) << c.slow << c.running;
    EXPECT_EQ(ControlServicesStandInObject().CallCount("RefreshServoPage"), c.stopped ? 1 : 0) << c.slow << c.running;
  }
}

// The gap is a thousandth of the magnitude of the other end. For a start of -1 the end goes to -1
// + 0.001 = -0.999; a signed product would have put it below the start.
TEST_F(ParameterControls, RangeEndsStayApartByAThousandthOfTheOtherEnd)
{
  page->profile.minimum[4] = -10;
  page->profile.maximum[4] = 10;
  struct Case {
    int id;
    float typed;
    float* field;
    float expected;
  } cases[] = {
      {kParamSweepStart, 3, &page->output_low, 2 - 0.002f},  // the end is 2
      {kParamSweepStart, 2, &page->output_low, 2 - 0.002f},  // equal to the end: refused alike
      {kParamSweepStart, -20, &page->output_low, -10},
      {kParamSweepEnd, -3, &page->output_high, -1 + 0.001f},  // the start is -1
      {kParamYLow, 8, &page->input_low, 5 - 0.005f},          // the y range is -4 .. 5
      {kParamYHigh, -6, &page->input_high, -4 + 0.004f},
      {kParamYHigh, 30, &page->input_high, 10},
      {kParamXLow, 9, &page->out_dspl_low, 6 - 0.006f},  // the x range is -5 .. 6
      {kParamXHigh, -9, &page->out_dspl_high, -5 + 0.005f},
  };
  for (const Case& c : cases) {
    // All three ranges are reset for each row, because the expected value depends on the other
    // end, which an earlier row may have moved.
    page->output_low = -1;
    page->output_high = 2;
    page->input_low = -4;
    page->input_high = 5;
    page->out_dspl_low = -5;
    page->out_dspl_high = 6;
    ApplyParameter(*page, c.id, 0, 0, c.typed, false);
    EXPECT_NEAR(*c.field, c.expected, 1e-6) << c.id << " " << c.typed;
    EXPECT_NEAR(ParameterValue(*page, c.id), c.expected, 1e-6) << c.id;
  }
}

TEST_F(ParameterControls, AdjustAllMovesTheXRangeOfEveryPlot)
{
  page->profile.minimum[4] = -10;
  page->profile.maximum[4] = 10;
  // Plots count from 0, so 2 is the third plot and its low end is ch3_displ_lo.
  page->selectedPlot = 2;
  page->aux_input_id = 4;
  const float firstLow = page->out_dspl_low;
  ApplyParameter(*page, kParamXLow, 0, 0, -3, true);
  EXPECT_EQ(page->ch3_displ_lo, -3);
  EXPECT_EQ(page->out_dspl_low, firstLow) << "only the selected plot";
  page->AdjXAllPlots = 1;
  // Position 250 is a quarter of the bar over control 4's range: -10 + 0.25 x 20 = -5. With the
  // flag set, that value goes to all three plots and not just the selected one.
  EXPECT_TRUE(ApplyParameter(*page, kParamXLow, kScrollThumbPosition, 250, 0, true)) << "redraw asked";
  for (float low : {page->out_dspl_low, page->aux_displ_lo, page->ch3_displ_lo}) EXPECT_EQ(low, -5);
}

TEST_F(ParameterControls, ZOutputRunsFromZeroToTheScannerRange)
{
  SetCode(*page, 1, "S2");
  page->z_v_to_angs = 100;
  page->zRange = 2;
  // The upper bound is 100 x 2 / 10 = 20, so a typed 25 stops there and bar position 250 gives a
  // quarter of it, 5.
  page->zUnitFactor = 10;  // zmax 20
  ApplyParameter(*page, kParamOutput1, 0, 0, 25, false);
  EXPECT_EQ(page->imageOutput1Value, 20);
  EXPECT_EQ(ParameterBarPosition(*page, kParamOutput1), 1000);
  ApplyParameter(*page, kParamOutput1, kScrollThumbTrack, 250, 0, false);
  EXPECT_EQ(page->imageOutput1Value, 5);
  EXPECT_EQ(page->controlValues[1], 0) << "the control value is not the Z output's";
}

TEST_F(ParameterControls, ViewOnlyLayoutIgnoresWhatDrivesTheController)
{
  page->viewOnly = 1;
  SetOutputs(1, 3, 2);
  page->output_low = -1;
  // The typed 0.25 differs from each stored value, so a change that slipped through would show in
  // the checks below.
  for (int id : {kParamOutput1, kParamOutput2, kParamOutput3, kParamSweepStart})
    ApplyParameter(*page, id, 0, 0, 0.25f, false);
  EXPECT_EQ(page->controlValues[1], 1);
  EXPECT_EQ(page->controlValues[5], 3);
  EXPECT_EQ(page->controlValues[8], 2);
  EXPECT_EQ(page->output_low, -1);
  EXPECT_EQ(controller.calls, 0);
}

// The result tells whether anything had to change, which is why a second call on the same page
// returns false.
TEST_F(ParameterControls, ClampingAfterALoadBringsEveryRangeInside)
{
  page->profile.minimum[0] = 0;  // 1 .. 1000
  page->profile.maximum[0] = 3;
  page->profile.minimum[4] = -2;
  page->profile.maximum[4] = 2;
  page->yLimitLow[0] = -1;
  page->yLimitHigh[0] = 1;
  page->dwell_time = 10;
  // Each end is bounded on its own, so 3 and 5 both come to 2.
  page->out_dspl_low = 3;  // beyond control 4's limits on both ends
  page->out_dspl_high = 5;
  page->input_low = -0.5f;
  page->input_high = 0.5f;
  page->output_low = -1;
  page->output_high = 1;
  page->aux_displ_lo = page->aux_displ_hi = 0;
  page->aux_input_lo = page->aux_input_hi = 0;
  page->controlValues[1] = 0;
  EXPECT_TRUE(ClampParameters(*page, false));
  EXPECT_EQ(page->out_dspl_low, 2);
  EXPECT_EQ(page->out_dspl_high, 2);
  EXPECT_FALSE(ClampParameters(*page, false)) << "nothing left to change";
  page->controlValues[1] = 15;
  // With true, output 1 is left alone even at 15, beyond its limit of 10, and does not count as a
  // change. The next call passes false and brings it to 10.
  EXPECT_FALSE(ClampParameters(*page, true)) << "output 1 kept";
  EXPECT_TRUE(ClampParameters(*page, false));
  EXPECT_EQ(page->controlValues[1], 10);
  page->output_low = 8;
  // The end is bounded first, from -12 to -10, and only then is the start of 8 compared with it
  // and set to -10 - 1 = -11. The other order would give -13.
  page->output_high = -12;
  EXPECT_TRUE(ClampParameters(*page, false));
  EXPECT_EQ(page->output_high, -10);
  EXPECT_EQ(page->output_low, -11) << "a start above the end goes one below it";
}

// The standard counts depend on the model: 1000 is in the list for 300 but not in the one for 100,
// where the same page shows "user".
TEST_F(ParameterControls, PointsComboShowsStandardCountsOrUser)
{
  struct Case {
    int points, model, userOn;
    const char* shown;
  } cases[] = {{200, 100, 0, "200"},
               {600, 300, 0, "user"},
               {1000, 300, 0, "1000"},
               {1000, 100, 0, "user"},
               {400, 300, 1, "user"}};
  for (const Case& c : cases) {
    page->data_channels = c.points;
    page->userPointsOn = c.userOn;
    // The selection is an index into the list of the same model, so both calls must get the same
    // one. An entry of 0 in that list is the user choice.
    const int shown = PointsPerSweepChoices(c.model)[PointsComboSelection(*page, c.model)];
    EXPECT_EQ(shown ? std::to_string(shown) : std::string("user"), c.shown) << c.points << " " << c.model;
  }
}

// A recorder that keeps the shown window the page's range controls give it.
class RecorderWindow : public SpectroscopyServicesStandIn {
 public:
  // Hands out the stored window and reports success; SetRecorderRange replaces it, so the changes
  // of one test build on each other.
  bool GetRecorderRange(int, RecorderDisplayRange& r) override
  {
    r = range;
    return true;
  }
  void SetRecorderRange(int, const RecorderDisplayRange& r) override { range = r; }
  RecorderDisplayRange range;
};

TEST_F(ParameterControls, TheRecorderPlotsRangesAreTheRecordersWindow)
{
  RecorderWindow recorder;
  // The window's top is minimum plus span, -2 + 4 = 2. With 1000 points for 100 s there are 10
  // points to the second, so 500 shown points are 50 s.
  recorder.range = {-10, 10, 0.5f, -2, 4, 100, 1000, 500, {}};  // shows -2 .. 2 and 50 s of 100 s
  RegisterSpectroscopyServices(&recorder);
  page->selectedPlot = 1;
  // With this input id the range controls of plot 1 act on the recorder's window instead of the
  // page's own fields.
  page->aux_input_id = 99;
  ApplyParameter(*page, kParamYLow, 0, 0, 1.8f, false);
  EXPECT_FLOAT_EQ(recorder.range.displayMinimum, 1.5f) << "at most the top less the smallest span";
  EXPECT_FLOAT_EQ(recorder.range.displayRange, 0.5f) << "the top stays";
  ApplyParameter(*page, kParamYHigh, 0, 0, 12, false);
  // The minimum is still 1.5 from the step before and the typed 12 is cut to 10, so the span is 10
  // - 1.5 = 8.5.
  EXPECT_FLOAT_EQ(recorder.range.displayRange, 8.5f) << "up to the upper limit";
  ApplyParameter(*page, kParamXHigh, kScrollThumbPosition, 500, 0, false);
  EXPECT_FLOAT_EQ(recorder.range.shownCount, 1000) << "two decades: 100 s, all of the recorded time";
  ApplyParameter(*page, kParamXHigh, 0, 0, 20, false);
  // The typed value is in seconds: 20 s at 10 points each is 200.
  EXPECT_FLOAT_EQ(recorder.range.shownCount, 200);
  EXPECT_EQ(ParameterBarPosition(*page, kParamXHigh), 325) << "log10(20) x 250";
  const float xLow = page->aux_displ_lo;
  ApplyParameter(*page, kParamXLow, 0, 0, 3, false);
  EXPECT_EQ(page->aux_displ_lo, xLow) << "the recorder's time has no low end";
  // The recorder is a local object, so it must not stay registered after the test.
  RegisterSpectroscopyServices(nullptr);
}

TEST_F(ParameterControls, TimeSweepRangesSpanTheSweepLength)
{
  SetCode(*page, 1, "T1");
  SetCode(*page, 0, "C0");
  page->data_channels = 400;
  page->dwell_time = 5;  // ms per point: 2 s
  // The sweep lasts 400 x 5 ms = 2 s, and that length becomes the upper end of the sweep, of its
  // allowed range and of the time axes, which start at 0.
  EXPECT_TRUE(UpdateTimeAxis(*page));
  EXPECT_FLOAT_EQ(page->output_high, 2);
  EXPECT_FLOAT_EQ(page->outputRangeHigh, 2);
  EXPECT_FLOAT_EQ(page->ch3_displ_hi, 2);
  EXPECT_EQ(page->aux_displ_lo, 0);
  SetCode(*page, 1, "U1");
  // Code U1 makes output 1 an ordinary output, so there is no time axis to update and the call
  // returns false.
  EXPECT_FALSE(UpdateTimeAxis(*page));
}

}  // namespace
}  // namespace quorra::test
