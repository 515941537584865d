// Control ranges and units under the gain, the z calibration's unit, fixed outputs and the
// electrochemistry range check.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../control/command_log_controller.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/deferred_action.h"
#include "page_fixture.h"
#include "spectroscopy/output_values.h"

namespace quorra::test {
namespace {

using OutputValues = PageTest;

TEST_F(OutputValues, GainDependentControlsFollowTheGain)
{
  // Scaling takes both switches, the page's gainDependence and the profile's flag for this
  // control.
  page->gainDependence = 1;
  page->profile.gainDependent[3] = 1;
  std::strcpy(page->profile.units[3], "nA");
  page->profile.minimum[3] = -1;
  page->profile.maximum[3] = 2;
  struct Case {
    float gain;
    const char* unit;
    float max;
  } cases[] = {{2000,
                "\xB5"
                "A",
                4},
               {500, "nA", 1000},
               {1, "nA", 2}};
  for (const Case& c : cases) {
    page->y_gain = c.gain;
    EXPECT_EQ(GetUnitText(*page, 3), c.unit) << c.gain;
    EXPECT_FLOAT_EQ(GetControlMax(*page, 3), c.max) << c.gain;
  }
  page->profile.gainDependent[3] = 0;
  EXPECT_FLOAT_EQ(GetControlMin(*page, 3), -1) << "a control that is not gain dependent keeps its range";
}

// With output 1 set to time, the range of control 4 comes from the sweep itself and not from the
// profile: 200 points * 5 ms = 1000 ms, given in seconds as 1.0.
TEST_F(OutputValues, TimeSweepLengthIsTheXDisplayRange)
{
  SetCode(*page, 1, "T1");
  SetCode(*page, 0, "C0");
  page->data_channels = 200;
  page->dwell_time = 5;  // ms per point
  EXPECT_FLOAT_EQ(GetControlMax(*page, 4), 1.0f);
}

TEST_F(OutputValues, ZUnitFollowsTheZRange)
{
  float cal[36] = {};
  cal[11] = 100;  // Parameter_11
  cal[7] = 1;     // max_z_volt: z range 0.02 x 100 x 1 = 2
  struct Case {
    float zSens;
    const char* unit;
    float factor;
  } cases[] = {{500, " \xC5", 1}, {500.5f, "nm", 10}, {50000, "nm", 10}, {50001, "\xB5m", 10000}};
  for (const Case& c : cases) {
    cal[4] = c.zSens;
    UpdatePageCalibration(*page, cal);
    EXPECT_STREQ(page->zUnitText, c.unit) << c.zSens;
    EXPECT_EQ(page->zUnitFactor, c.factor) << c.zSens;
  }
  // The sensitivity changed in each case, yet the range stays 0.02 * 100 * 1 = 2, since it does
  // not depend on it.
  EXPECT_FLOAT_EQ(page->zRange, 2.0f);
}

// Both outputs hold 1.5 with a scale factor of 2, so the value that reaches the DAC tells whether
// the factor was applied: 1.5 for control 8, 3.0 for control 5.
TEST_F(OutputValues, ThirdOutputOfLetterSIsSentUnscaledTheSecondScaled)
{
  SetCode(*page, 8, "S7");
  SetCode(*page, 5, "U3");
  page->scaleFactors[5] = page->scaleFactors[8] = 2;
  page->controlValues[5] = page->controlValues[8] = 1.5f;
  float cal[36] = {};
  BufferRecord image{};
  std::memcpy(image.calibration.values, cal, sizeof cal);
  // The image is a local, so its table slot is borrowed and must be given back before the test
  // ends, or the table would point at a dead object. The checks in between are EXPECT, which lets
  // the test run on to the restoring lines.
  BufferRecord* previous = g_bufferTable[0];
  g_bufferTable[0] = &image;
  const int32_t previousCurrent = g_currentBuffer;
  g_currentBuffer = 0;
  EXPECT_TRUE(ApplyOutput(*page, 8));
  EXPECT_EQ(controller.dacOutput, 9);
  EXPECT_EQ(controller.dacValue, 1.5f);
  EXPECT_TRUE(ApplyOutput(*page, 5));
  EXPECT_EQ(controller.dacOutput, 0) << "digit 3 goes to DAC channel 0";
  EXPECT_EQ(controller.dacValue, 3.0f);
  g_bufferTable[0] = previous;
  g_currentBuffer = previousCurrent;
}

// Output 1 of a live page sends the bias or the Z offset of the image buffers: the bias for the current
// group in the controller's units of the scanner's bias range (in AFM as well), refused beyond that
// range, the Servo page showing the bias kept; the Z offset for the group ('2') or the current buffer
// alone ('4'), the Servo page's Z read-outs following.
TEST_F(OutputValues, Output1SendsTheGroupsBiasOrZOffset)
{
  std::vector<std::string> log;
  quorra::testing::CommandLogController recorder(log);
  g_controller = &recorder;
  // The display calls go into the same log as the controller commands, so one comparison checks
  // both what was sent and in which order the read-outs followed.
  struct ServoPage : ControlServicesStandIn {
    std::vector<std::string>* log = nullptr;
    void ShowServoBias() override { log->push_back("servo bias"); }
    void ShowControllerServoOffset() override { log->push_back("servo offset"); }
    void RedrawServoZBar() override { log->push_back("servo z bar"); }
  } servo;
  servo.log = &log;
  RegisterControlServices(&servo);
  InitBufferRecords();
  StoreBufferCount(3);
  for (int b = 0; b < 3; ++b) {
    BufferRecord& r = BufferAt(b);
    // Buffer 2 sits in a group of its own and shows whether a change spills over to images outside
    // the current group.
    r.Group_id = b < 2 ? 0 : 2;                 // groups {0, 1} and {2}
    r.calibration.values[kCalMaxBias] = 10.0f;  // Parameter_22
    r.tip_bias = 1.0f;
    r.z_bias = 1.0f;
  }
  g_currentBuffer = 0;
  page->scaleFactors[1] = 1.0f;
  struct Case {
    const char* code;
    char mode;
    float value;
    std::vector<std::string> sent;
    float bias[3], offset[3];
    bool deferred;
  };
  // Each row lists the log expected, then bias and offset of the three buffers afterwards, all
  // starting from 1.0. In the S2 row buffers 0 and 1 take 3.0; in the S4 row buffer 0 alone takes
  // 4.0.
  const Case cases[] = {
      {"S1",
       'S',
       2.5f,
       {"DefineFloatParameter(0, 't', 2.5)", "DefineDataSources()", "servo bias"},
       {2.5f, 2.5f, 1.0f},
       {1.0f, 1.0f, 1.0f},
       true},  // 2.5 V x 10 / 10 V
      {"S1",
       'A',
       -4.0f,
       {"DefineFloatParameter(0, 't', -4)", "DefineDataSources()", "servo bias"},
       {-4.0f, -4.0f, 1.0f},
       {1.0f, 1.0f, 1.0f},
       true},
      {"S1", 'S', 12.5f, {"servo bias"}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, false},  // beyond 10 V
      {"S2",
       'S',
       3.0f,
       {"DefineFloatParameter(0, 'z', 3)", "servo offset", "servo z bar"},
       {1.0f, 1.0f, 1.0f},
       {3.0f, 3.0f, 1.0f},
       false},
      {"S4",
       'S',
       4.0f,
       {"DefineFloatParameter(0, 'z', 4)", "servo offset", "servo z bar"},
       {1.0f, 1.0f, 1.0f},
       {4.0f, 1.0f, 1.0f},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + c.mode + std::to_string(c.value));
    // Every case starts from the same bias and offset, otherwise a value kept from the row before
    // could pass for a new one.
    for (int b = 0; b < 3; ++b) {
      BufferAt(b).op_mode = c.mode;
      BufferAt(b).tip_bias = BufferAt(b).z_bias = 1.0f;
    }
    SetCode(*page, 1, c.code);
    page->controlValues[1] = page->imageOutput1Value = c.value;
    g_deferredAction = {};
    log.clear();
    ApplyOutput(*page, 1);
    // The whole log is compared, so the refused 12.5 V must send nothing to the controller and
    // only refresh the bias shown.
    EXPECT_EQ(log, c.sent);
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(BufferAt(b).tip_bias, c.bias[b]) << b;
      EXPECT_EQ(BufferAt(b).z_bias, c.offset[b]) << b;
    }
    // Action 4 in state 5 is expected only after a bias was accepted; the Z offset rows and the
    // refused bias leave the action cleared.
    EXPECT_EQ(g_deferredAction.action == 4 && g_deferredAction.state == 5, c.deferred);
  }
  g_deferredAction = {};
  // The services object is a local of this test and must not stay registered after it.
  RegisterControlServices(nullptr);
}

// An electrochemistry sweep of output 1 with output 2 fixed: output 3 follows as value 5 - value 1.
class SweepRangeCheck : public PageTest {
 protected:
  void SetUp() override
  {
    PageTest::SetUp();
    page->pageKind = 1;
    for (int c : {5, 8}) std::strcpy(page->profile.labels[c], "electrode");
    page->sweep_index = 1;
    page->fixed_index = 5;
    // With output 2 at 0.5 and output 3 held within -1 .. 1, output 1 may run from 0.5 - 1 = -0.5
    // to 0.5 + 1 = 1.5. The sweep start of -1 set below would need 1.5 on output 3 and is
    // therefore too low.
    page->profile.minimum[8] = -1;
    page->profile.maximum[8] = 1;
    page->controlValues[5] = 0.5f;
    page->output_low = -1;
    page->output_high = 1;
  }
};

TEST_F(SweepRangeCheck, StartTooLowIsOfferedTheLowestAllowed)
{
  SetCode(*page, 1, "S1");
  page->outputRangeLow = -10;
  page->outputRangeHigh = 10;
  page->data_channels = 200;
  // The answer is queued before the call because the check asks its question while it runs.
  messages.QueueAnswer(kIdOk);
  EXPECT_EQ(CheckSweepRangeLimits(*page), 0);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text,
            "The Minimum allowed value during sweeping is -0.500.\nWould you like to fix your sweep range?");
  EXPECT_FLOAT_EQ(page->output_low, -0.5f);
  EXPECT_FLOAT_EQ(page->output_high, 1.0f) << "0.5 - 1 = -0.5 stays within -1";
  ASSERT_TRUE(controller.fast.has_value()) << "the fixed range is sent";
  // The command field is compared as an unsigned byte, in which -1 is 255.
  EXPECT_EQ(controller.fast->command, static_cast<uint8_t>(-1));
}

// Now both ends break the limits, so there are two questions, and OK to the second brings the end
// down to 0.5 + 1 = 1.5.
TEST_F(SweepRangeCheck, BothEndsAreAskedAndCancelStops)
{
  page->output_high = 2;  // 0.5 - 2 = -1.5 below -1
  messages.QueueAnswer(kIdOk);
  messages.QueueAnswer(kIdOk);
  EXPECT_EQ(CheckSweepRangeLimits(*page), 0);
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_FLOAT_EQ(page->output_high, 1.5f);
  // Only the start is out of range again, the end having stayed at 1.5. Cancel returns -1 and
  // leaves the start as typed.
  page->output_low = -1;
  messages.Clear();
  messages.QueueAnswer(kIdCancel);
  EXPECT_EQ(CheckSweepRangeLimits(*page), -1);
  EXPECT_FLOAT_EQ(page->output_low, -1.0f);
  page->pageKind = 0;
  EXPECT_EQ(CheckSweepRangeLimits(*page), 0) << "point spectroscopy has no followed output";
}

// A bias set elsewhere on an electrochemistry page with output 2 fixed and output 1 swept: the third
// output follows within its limits.
TEST_F(SweepRangeCheck, OutsideBiasMovesTheFollowingOutputWithinItsLimits)
{
  SetCode(*page, 1, "S1");
  // Each row gives the wiring, the fixed and the swept output, the bias coming in and the values
  // then expected on outputs 2 and 3. In the third row 0.5 - (-0.8) = 1.3 is outside output 3's
  // range, so output 3 keeps its 0.
  struct Case {
    int corvan2, fixed, sweep;
    float bias, v5, v8;
    int gain = 0;
  } cases[] = {
      {0, 5, 1, 0.2f, 0.5f, 0.3f},      // output 3 = output 2 - bias
      {1, 5, 1, 0.2f, 0.5f, 0.7f},      // output 3 = output 2 + bias
      {0, 5, 1, -0.8f, 0.5f, 0.0f},     // 1.3 would leave -1 .. 1: left alone
      {0, 8, 1, 0.2f, 0.2f, 0.0f},      // output 2 = bias + output 3
      {1, 8, 1, 0.2f, -0.2f, 0.0f},     // output 2 = output 3 - bias
      {0, 5, 1, -0.8f, 0.5f, 0.0f, 1},  // 1.3: beyond output 3's own 1 even where the gain allows 5
  };
  // These two matter only in the last row, the one that turns gainDependence on.
  page->profile.gainDependent[8] = 1;
  page->y_gain = 5;
  for (const Case& c : cases) {
    page->gainDependence = c.gain;
    g_corvan2Electronics = c.corvan2;
    page->fixed_index = c.fixed;
    page->sweep_index = c.sweep;
    // Output 2 gets a wide range so that output 3's limits alone decide the refusals.
    page->profile.minimum[5] = -10;
    page->profile.maximum[5] = 10;
    // Both values are set anew because the call writes the following output. A fixed output 3
    // stays at 0, which makes output 2 come out as plus or minus the bias.
    page->controlValues[5] = c.fixed == 5 ? 0.5f : 0.0f;
    page->controlValues[8] = 0.0f;
    TakeOutsideBias(*page, c.bias);
    // The bias itself is taken even in the rows where the following output cannot move.
    EXPECT_FLOAT_EQ(page->controlValues[1], c.bias);
    EXPECT_FLOAT_EQ(page->controlValues[5], c.v5) << c.corvan2 << " " << c.fixed << " " << c.bias;
    EXPECT_FLOAT_EQ(page->controlValues[8], c.v8) << c.corvan2 << " " << c.fixed << " " << c.bias;
  }
  SetCode(*page, 1, "S3");
  TakeOutsideBias(*page, 4.0f);
  EXPECT_NE(page->controlValues[1], 4.0f) << "only a bias output takes a bias";
  // 4.0 in controller units over a scale factor of 2 gives a control value of 2.0.
  page->scaleFactors[1] = 2;
  TakeOutsideOutput1(*page, 4.0f);
  EXPECT_FLOAT_EQ(page->controlValues[1], 2.0f) << "controller units over the scale factor";
}

}  // namespace
}  // namespace quorra::test
