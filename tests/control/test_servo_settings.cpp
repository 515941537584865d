// The servo arithmetic and settings behind the Servo Control window: set-point scale, slider
// positions, limits, what each setter stores for the group and sends, the refusal of unusable
// input and of zero divisors, the Servo Off round trip and the Z history fed by meter updates.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QPainter>

#include "command_log_controller.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/pump_snapshot.h"
#include "control/services.h"
#include "control/servo_scale.h"
#include "control/servo_settings.h"
#include "control/servo_zbar.h"
#include "control_fixture.h"
#include "data/color_table.h"
#include "display/color_file.h"
#include "platform/cformat.h"
#include "platform/number_text.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"
#include "servo_fixture.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::testing {
namespace {

using ServoTest = ServoFixture;

// The coefficient selects a decade and the gain, 2 to the power of its index, divides it. The
// minimum is a ten-thousandth of the full scale: 1000 / 16 = 62.5 and 62.5 / 10000 = 0.00625. The
// exponents describe the decade before the gain, so they stay -1 and 3 in that row. A coefficient
// of 0 falls into the lowest decade.
TEST_F(ServoTest, SetpointScaleFollowsConversionCoefficientAndInputGain)
{
  struct Case {
    float c;
    int32_t gainIndex;
    double full, minimum, minExp, maxExp;
  } cases[] = {
      {100.0f, 0, 1000.0, 0.1, -1, 3},  {250.0f, 0, 1000.0, 0.1, -1, 3}, {10.0f, 0, 100.0, 0.01, -2, 2},
      {99.0f, 0, 100.0, 0.01, -2, 2},   {1.0f, 0, 10.0, 0.001, -3, 1},   {0.1f, 0, 1.0, 0.0001, -4, 0},
      {0.05f, 0, 0.1, 0.00001, -5, -1}, {0.0f, 0, 0.1, 0.00001, -5, -1}, {100.0f, 4, 62.5, 0.00625, -1, 3},
      {10.0f, 3, 12.5, 0.00125, -2, 2},
  };
  for (const Case& c : cases) {
    BufferRecord& r = *g_bufferTable[0];
    r.calibration.values[kCalConversion] = c.c;
    r.Prog_inp_gain = c.gainIndex;
    const SetpointScale s = SetpointScaleOf(r);
    // The tolerance is relative because the full scales run from 0.1 to 1000; one fixed tolerance
    // would be too loose at one end or too tight at the other.
    EXPECT_NEAR(s.fullScale, c.full, c.full * 1e-6) << c.c << " gain " << c.gainIndex;
    EXPECT_NEAR(s.minimum, c.minimum, c.minimum * 1e-5) << c.c;
    EXPECT_EQ(s.minExponent, c.minExp) << c.c;
    EXPECT_EQ(s.maxExponent, c.maxExp) << c.c;
  }
}

TEST_F(ServoTest, SliderPositionsBothWays)
{
  // The gain slider is logarithmic, with 1000 steps over the five decades from 0.001 to 100, or
  // 200 steps a decade. A gain of 10 lies four decades above the bottom, at 800. Zero and negative
  // gains have no logarithm and go to position 0.
  struct {
    float gain;
    int32_t position;
  } gains[] = {{1.0f, 600}, {100.0f, 1000}, {0.001f, 0}, {10.0f, 800}, {0.0f, 0}, {-3.0f, 0}};
  for (const auto& g : gains) EXPECT_EQ(GainSliderPosition(g.gain), g.position) << g.gain;
  EXPECT_NEAR(GainFromSlider(0), 0.001f, 1e-7);
  EXPECT_NEAR(GainFromSlider(1000), 100.0f, 1e-3);
  EXPECT_NEAR(GainFromSlider(600), 1.0f, 1e-6);

  const BufferRecord& r = *g_bufferTable[0];  // c 100, gain 1: 0.1 .. 1000 nA, decades -1 .. 3
  // The last argument chooses the scale. Linear, 500 of 1000 nA is the middle; logarithmic, the
  // middle is 10 nA.
  EXPECT_EQ(SetpointSliderPosition(500.0f, r, false), 500);
  EXPECT_EQ(SetpointSliderPosition(10.0f, r, true), 500);  // (1 - -1) x 250
  EXPECT_EQ(SetpointSliderPosition(0.0f, r, true), 0);
  EXPECT_EQ(SetpointSliderPosition(-1.0f, r, true), 0);
  EXPECT_NEAR(SetpointFromSlider(1000, r, true), 1000.0f, 1e-2);
  EXPECT_NEAR(SetpointFromSlider(250, r, false), 250.0f, 1e-4);

  // Full travel is half the Z range, so 5 of at most 10 sits at 500.
  EXPECT_EQ(ServoRangeSliderPosition(5.0f, 20.0f), 500);
  EXPECT_EQ(ServoRangeSliderPosition(5.0f, 0.0f), 0) << "a zero Z range never divides";
  // The bias slider has zero in the middle and reaches the maximum times the second argument on
  // each side. With 0.1 and 10 the ends are -1 and 1, so -1 is position 0. A maximum of 0 also
  // gives position 0.
  EXPECT_EQ(BiasSliderPosition(0.0f, 1.0f, 10.0f), 500);
  EXPECT_EQ(BiasSliderPosition(-1.0f, 0.1f, 10.0f), 0);
  EXPECT_NEAR(BiasFromSlider(750, 1.0f, 10.0f), 5.0f, 1e-5);
  EXPECT_EQ(BiasSliderPosition(1.0f, 1.0f, 0.0f), 0);
  // The flag selects the force scale: false runs from -10 to 10 with zero at 500, true runs from 0
  // to 10, so 2.5 is at 250.
  EXPECT_EQ(ForceSliderPosition(0.0f, false), 500);
  EXPECT_EQ(ForceSliderPosition(2.5f, true), 250);
  EXPECT_NEAR(ForceFromSlider(1000, false), 10.0f, 1e-5);
}

// Blanks around a number are accepted, but trailing characters, a decimal comma, and the words for
// infinity and not-a-number are not. Refusal is an empty optional, which keeps it apart from a
// typed 0.
TEST_F(ServoTest, TextThatIsNotANumberIsRefused)
{
  struct {
    const char* text;
    bool number;
    float value;
  } cases[] = {{"1.5", true, 1.5f},
               {" -2e1 ", true, -20.0f},
               {"0", true, 0.0f},
               {"abc", false, 0},
               {"", false, 0},
               {"  ", false, 0},
               {"1.5x", false, 0},
               {"nan", false, 0},
               {"1,5", false, 0},
               // Beyond a float's range a number is still one, too large: the largest of its sign.
               {"1e39", true, FLT_MAX},
               {" -2.5e300 ", true, -FLT_MAX},
               {"inf", false, 0},
               {"-Infinity", false, 0}};
  for (const auto& c : cases) {
    const std::optional<float> v = ReadFieldNumber(c.text);
    EXPECT_EQ(v.has_value(), c.number) << "'" << c.text << "'";
    // The value is read only when one is present, so a wrong refusal fails the check above without
    // dereferencing an empty optional.
    if (v && c.number) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

// The integral gain is held between 0.001 and 100, so applying it cannot switch the servo off: -3
// becomes 0.001. The proportional gain may be exactly 0.
TEST_F(ServoTest, GainsAreLimitedStoredForTheGroupAndSent)
{
  for (int b = 0; b < 4; ++b) {  // buffers 0..3 one group, servo off
    g_bufferTable[b]->Group_id = 7;
    g_bufferTable[b]->i_servo_gain = g_bufferTable[b]->p_servo_gain = 0.0f;
  }
  g_bufferTable[4]->Group_id = 8;
  // The flag starts true here, and the second call must set it to false, so the function writes it
  // in both directions.
  bool switched = true;
  EXPECT_EQ(ApplyIntegralGain(1, 500.0f, &switched), 100.0f);
  EXPECT_TRUE(switched) << "an off servo came on";
  EXPECT_EQ(ApplyIntegralGain(1, -3.0f, &switched), 0.001f);
  EXPECT_FALSE(switched);
  EXPECT_EQ(ApplyProportionalGain(1, 0.0f), 0.0f);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(g_bufferTable[b]->i_servo_gain, 0.001f) << b;
  EXPECT_NE(g_bufferTable[4]->i_servo_gain, 0.001f);
  // Four buffers store the gain, but each call sends one command, for the buffer it was called
  // with.
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(1, 'g', 100)", "DefineFloatParameter(1, 'g', 0.001)",
                                           "DefineFloatParameter(1, 'p', 0)"}));
}

// The saved gains are kept per buffer, which is what lets members with different gains get their
// own back after one switch. A saved value of -1 means that nothing is stored for that buffer.
TEST_F(ServoTest, ServoOffAndOnGivesEachMemberItsOwnGains)
{
  for (int b = 0; b < 3; ++b) {
    g_bufferTable[b]->Group_id = 5;
    g_bufferTable[b]->i_servo_gain = 1.0f + b;
    g_bufferTable[b]->p_servo_gain = 10.0f + b;
  }
  g_bufferTable[3]->Group_id = 6;
  SavedServoGains saved;
  // The store is marked empty before its first use, since switching on looks there for gains to
  // give back.
  ForgetSavedGains(saved);
  SwitchServoOff(saved, 1);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(g_bufferTable[b]->i_servo_gain, 0.0f) << b;
    EXPECT_EQ(g_bufferTable[b]->p_servo_gain, 0.0f) << b;
  }
  // Drops what switching off sent, so that the comparison below covers only the way back on.
  log.clear();
  SwitchServoOn(saved, 1);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(g_bufferTable[b]->i_servo_gain, 1.0f + b) << b;
    EXPECT_EQ(g_bufferTable[b]->p_servo_gain, 10.0f + b) << b;
    EXPECT_EQ(saved.integral[b], -1.0f) << "forgotten once given back";
  }
  // The commands carry the gains of the buffer that was asked for: for buffer 1 they are 1 + 1 = 2
  // and 10 + 1 = 11.
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(1, 'g', 2)", "DefineFloatParameter(1, 'p', 11)"}));
  // Nothing saved: the present gains are applied again.
  log.clear();
  SwitchServoOn(saved, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(1, 'g', 2)", "DefineFloatParameter(1, 'p', 11)"}));
}

// The upper limit is half the Z range, and the lower limit is 1 or the upper one if that is
// smaller. At a Z range of 1.5 both are 0.75, so 5 and 0.2 both end there. At 2 both are 1.
TEST_F(ServoTest, ServoRangeLimitsNeverCross)
{
  struct {
    float zRange, asked, stored;
  } cases[] = {{20.0f, 500.0f, 10.0f}, {20.0f, 0.5f, 1.0f}, {20.0f, 4.0f, 4.0f},
               {1.5f, 5.0f, 0.75f},    {1.5f, 0.2f, 0.75f}, {2.0f, 0.5f, 1.0f}};
  for (const auto& c : cases) {
    g_bufferTable[0]->range_z = c.zRange;
    const RangeLimits limits = ServoRangeLimits(c.zRange);
    EXPECT_LE(limits.lo, limits.hi) << c.zRange;
    // A refusal would turn into -1 here, which matches none of the expected values.
    EXPECT_EQ(ApplyServoRange(0, c.asked).value_or(-1.0f), c.stored) << c.zRange << " " << c.asked;
  }
}

// The windows are scaled by new over old range, 4 / 2 = 2. For buffer 1, which is only a fellow
// member of the group, 1 to 4 becomes 2 to 8, the offset doubles to 4 and the span is 8 - 2 = 6.
TEST_F(ServoTest, ServoRangeScalesTheGroupsDisplayWindows)
{
  for (int b = 0; b < 2; ++b) {
    BufferRecord& r = *g_bufferTable[b];
    r.Group_id = 3;
    r.servo_range = 2.0f;
    r.co_window_lo = 1.0f;
    r.co_window_hi = 3.0f + b;
    r.display_offset = 2.0f;
  }
  g_bufferTable[2]->Group_id = 4;
  ASSERT_EQ(ApplyServoRange(0, 4.0f).value_or(0), 4.0f);
  EXPECT_EQ(g_bufferTable[1]->co_window_lo, 2.0f);
  EXPECT_EQ(g_bufferTable[1]->co_window_hi, 8.0f);
  EXPECT_EQ(g_bufferTable[1]->display_offset, 4.0f);
  EXPECT_EQ(g_bufferTable[1]->display_span, 6.0f);
  EXPECT_EQ(g_bufferTable[1]->servo_range, 4.0f);
  EXPECT_NE(g_bufferTable[2]->servo_range, 4.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(0, 'f', 4)"}));
  // Besides the single command, the change posts deferred action 4.
  EXPECT_EQ(g_deferredAction.action, 4);
}

// Seven attempts meet four different zero values. The first attempt for each value warns, the
// repeats are refused silently, and no refusal sends a command.
TEST_F(ServoTest, ZeroDivisorsAreRefusedWithOneWarningAndNothingSent)
{
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 0.0f;
  EXPECT_FALSE(ApplyTipBias(0, 1.0f).has_value());
  EXPECT_FALSE(ApplyTipBias(0, 2.0f).has_value());
  g_bufferTable[0]->range_z = 0.0f;
  EXPECT_FALSE(ApplyServoRange(0, 2.0f).has_value());
  EXPECT_FALSE(ApplyServoOffset(0, 2.0f).has_value());
  g_bufferTable[0]->calibration.values[kCalZSens] = 0.0f;
  EXPECT_FALSE(ServoRangeFromShown(*g_bufferTable[0], 10.0f).has_value());
  EXPECT_FALSE(ServoOffsetFromShown(*g_bufferTable[0], 10.0f).has_value());
  EXPECT_FALSE(SetZOffset(10.0f, 0.0f).has_value());
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(boxes.Boxes().size(), 4u) << "one warning for each value, not one per attempt";
  EXPECT_EQ(boxes.Boxes()[0].text,
            "The calibration value Parameter_22 (maximum bias) is 0: the setting cannot be applied.");
  EXPECT_EQ(boxes.Boxes()[1].text, "The calibration value Z range is 0: the setting cannot be applied.");
  EXPECT_EQ(boxes.Boxes()[2].text, "The calibration value z_v_to_angs is 0: the setting cannot be applied.");
  EXPECT_EQ(boxes.Boxes()[3].text, "The calibration value max_z_volt is 0: the setting cannot be applied.");
  // Usable again, then 0 again: warned again.
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 10.0f;
  // A successful setting rearms the warning for this value. The request of 25 is limited to the
  // maximum of 10 on the way.
  EXPECT_EQ(ApplyTipBias(0, 25.0f).value_or(0), 10.0f);
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 0.0f;
  ApplyTipBias(0, 1.0f);
  EXPECT_EQ(boxes.Boxes().size(), 5u);
}

// The command carries bias x 10 / maximum, so 1.5 of 5 goes out as 3. The return value is the
// limited bias in its own unit: -25 becomes -5, while -10 is sent. Each change is followed by the
// data sources.
TEST_F(ServoTest, BiasIsSentScaledToTenVoltsOfTheMaximum)
{
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 5.0f;
  EXPECT_EQ(ApplyTipBias(0, 1.5f).value_or(0), 1.5f);
  EXPECT_EQ(ApplyTipBias(0, -25.0f).value_or(0), -5.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(0, 't', 3)", "DefineDataSources()",
                                           "DefineFloatParameter(0, 't', -10)", "DefineDataSources()"}));
}

// A bias or an offset set on the servo page reaches the live pages whose windows exist.
TEST_F(ServoTest, BiasAndOffsetReachTheLivePages)
{
  // Both page calls are recorded with their slot, so the list shows which page was told what, and
  // in which order.
  struct Pages : SpectroscopyServicesStandIn {
    std::vector<std::string> calls;
    void SetOutput1Value(int slot, float v) override { calls.push_back(FormatC("bias %d %g", slot, v)); }
    void SyncBiasFromServo(int slot, float v) override { calls.push_back(FormatC("offset %d %g", slot, v)); }
  } pages;
  RegisterSpectroscopyServices(&pages);
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 5.0f;
  g_bufferTable[0]->range_z = 100.0f;
  ApplyTipBias(0, 1.5f);
  ApplyServoOffset(0, 20.0f);
  EXPECT_TRUE(pages.calls.empty()) << "no live page window yet";
  QObject point, cell;
  // The windows appear one after the other: with the first only slot 0 is told the bias, with both
  // the next bias goes to slots 0 and 1.
  RegisterWindow(WindowId::PointSpectroscopyPage, &point);
  ApplyTipBias(0, 1.5f);
  RegisterWindow(WindowId::EcPage, &cell);
  ApplyTipBias(0, -2.0f);
  // The offset is limited to the Z range of 100 before it is passed on, and it goes to slot 0
  // only, although both windows exist by now.
  ApplyServoOffset(0, 150.0f);
  EXPECT_EQ(pages.calls, (std::vector<std::string>{"bias 0 1.5", "bias 0 -2", "bias 1 -2", "offset 0 100"}));
  ResetWindowRegistry();
  RegisterSpectroscopyServices(nullptr);
}

TEST_F(ServoTest, ZOffsetDacCodes)
{
  // The code is volts / maximum x 2047, rounded: 75 of 150 gives 1023.5 and is sent as 1024.
  // Voltages beyond the maximum are limited first on either side, so the code stays within -2047
  // and 2047.
  struct {
    float volts, maxZ, stored;
    const char* sent;
  } cases[] = {{200.0f, 150.0f, 150.0f, "SetDac(6, 2047)"},
               {75.0f, 150.0f, 75.0f, "SetDac(6, 1024)"},
               {-200.0f, 150.0f, -150.0f, "SetDac(6, -2047)"},
               {0.0f, 150.0f, 0.0f, "SetDac(6, 0)"}};
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(SetZOffset(c.volts, c.maxZ).value_or(-1.0f), c.stored) << c.volts;
    EXPECT_EQ(log, std::vector<std::string>{c.sent}) << c.volts;
  }
}

// The shown offset is measured from the middle of the Z range. With a range of 20 the stored 10
// reads as 0, and a request for 30 is limited to 20.
TEST_F(ServoTest, ServoOffsetZeroButtonPutsTheOffsetInTheMiddle)
{
  ASSERT_EQ(ApplyServoOffset(2, 10.0f).value_or(-1), 10.0f);
  // Unlike the gains, the offset is stored in each buffer of the table and not only in the group.
  for (int b = 0; b < MaxBuffers; ++b) EXPECT_EQ(g_bufferTable[b]->z_bias, 10.0f) << "all 30 buffers";
  EXPECT_EQ(ShownServoOffset(*g_bufferTable[0]), 0.0f);
  EXPECT_EQ(ApplyServoOffset(2, 30.0f).value_or(-1), 20.0f);
  EXPECT_EQ(ShownServoOffset(*g_bufferTable[0]), 50.0f);  // 10 V x 50 A/V / 10 A per nm
  EXPECT_EQ(ServoOffsetFromShown(*g_bufferTable[0], 50.0f).value_or(-1), 20.0f);
  // With the servo sense reversed, the shown value counts the other way from the middle: 50 is 10
  // V, and 10 - 10 = 0 instead of 10 + 10 = 20.
  g_bufferTable[0]->calibration.values[kCalServoSense] = -1.0f;
  EXPECT_EQ(ServoOffsetFromShown(*g_bufferTable[0], 50.0f).value_or(-1), 0.0f) << "mirrored";
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(2, 'z', 10)", "DefineDataSources()",
                                           "DefineFloatParameter(2, 'z', 20)", "DefineDataSources()"}));
}

TEST_F(ServoTest, InputGainKeepsTheSetpointInsideTheNewRange)
{
  // The set-point lies above the coming full scale of 1000 / 8 = 125, so the gain change has to
  // lower it. The gain is sent before the new set-point.
  g_bufferTable[0]->setpoint = 500.0f;
  SetInputGain(0, 3);  // gain 8: full scale 125 nA
  EXPECT_EQ(g_bufferTable[0]->Prog_inp_gain, 3);
  EXPECT_EQ(g_bufferTable[0]->setpoint, 125.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineBoolParameter(6, 3)", "DefineSetpoint(0, 125)"}));
  // The gain is written directly into the record, without a command, to get the full scale of 1000
  // back. Its minimum of 0.1 then replaces the requested 0.01.
  g_bufferTable[0]->Prog_inp_gain = 0;
  EXPECT_EQ(ApplyCurrentSetpoint(0, 0.01f), 0.1f);
  SetInputGain(0, 4);  // gain 16: 62.5 nA full scale, so 500 becomes 62.5
  EXPECT_EQ(ApplyCurrentSetpoint(0, 500.0f), 62.5f);
}

// Each setter returns the value it accepted. The pulse bias and the lift are limited on both
// sides, the duration runs from 0 to 65535, and a period below 1 becomes 1.
TEST_F(ServoTest, AdvancedPageLimits)
{
  EXPECT_EQ(SetPulseBias(0, 25.0f), 10.0f);
  EXPECT_EQ(SetPulseBias(0, -25.0f), -10.0f);
  EXPECT_EQ(SetPulseDuration(-5.0f), 0.0f);
  EXPECT_EQ(SetPulseDuration(70000.0f), 65535.0f);
  EXPECT_EQ(SetPulseLift(0, 5000.0f), 1000.0f) << "20 V x 50 A/V";
  EXPECT_EQ(SetPulseLift(0, -5000.0f), -1000.0f);
  EXPECT_EQ(SetPulseLift(0, 12.5f), 12.5f);
  EXPECT_EQ(SetAutoOptimizePeriod(0), 1);
  EXPECT_EQ(SetAutoOptimizePeriod(-7), 1);
  EXPECT_EQ(SetAutoOptimizePeriod(30), 30);
  EXPECT_EQ(g_scanSettings.auto_optimize_period, 30);
}

// The new target is written to the whole group, but the result reports whether the value differed
// from the one before, so a repeated choice returns false.
TEST_F(ServoTest, BiasTargetReportsARealChangeOnly)
{
  for (int b = 0; b < 2; ++b) g_bufferTable[b]->Group_id = 9;
  EXPECT_TRUE(SetBiasAppliedTo(0, 1));
  EXPECT_EQ(g_bufferTable[1]->BiasAppliedTo, 1);
  EXPECT_FALSE(SetBiasAppliedTo(0, 1)) << "clicking the chosen button again changes nothing";
  EXPECT_TRUE(SetBiasAppliedTo(0, 0));
}

TEST_F(ServoTest, ZBarGeometry)
{
  // Control 240 wide, Z range 100 V: x = 20 + 2 v.
  const ServoWindowBar inside = ComputeServoWindowBar(0, 240, 10.0f, 50.0f, 100.0f);
  EXPECT_TRUE(inside.shown);
  EXPECT_EQ(inside.lo, 100);
  EXPECT_EQ(inside.hi, 140);
  EXPECT_EQ(inside.color, kServoWindowColor);
  // A centre of 5 gives -5 to 15 V. The part below zero is cut at the bar's start, x = 20, and the
  // colour changes to show the cut. A window entirely beyond the range is not shown at all.
  const ServoWindowBar cut = ComputeServoWindowBar(0, 240, 10.0f, 5.0f, 100.0f);
  EXPECT_EQ(cut.lo, 20);
  EXPECT_EQ(cut.hi, 50);
  EXPECT_EQ(cut.color, kServoWindowCutColor);
  EXPECT_FALSE(ComputeServoWindowBar(0, 240, 10.0f, 150.0f, 100.0f).shown);
  EXPECT_FALSE(ComputeServoWindowBar(0, 240, 10.0f, 50.0f, 0.0f).shown) << "zero Z range";

  ZHistory history{};
  // Slots need a special empty value because 0 V is a possible Z. Only the two filled slots count
  // for the band, so 45 and 55 V give x = 110 and 130, wherever they stand in the history.
  for (float& v : history.values) v = kEmptyZSlot;
  history.values[3] = 45.0f;
  history.values[7] = 55.0f;
  const ZMarkerBar middle = ComputeZMarkerBar(0, 240, 50.0f, 50.0f, 10.0f, 100.0f, history);
  EXPECT_TRUE(middle.bandShown);
  EXPECT_EQ(middle.bandLo, 110);
  EXPECT_EQ(middle.bandHi, 130);
  // The marker's position is one pixel left of the computed x: 50 V is x = 120, so it starts at
  // 119.
  EXPECT_EQ(middle.markerX, 119);
  EXPECT_EQ(middle.markerColor, kZMarkerColor);
  EXPECT_EQ(ComputeZMarkerBar(0, 240, 59.5f, 50.0f, 10.0f, 100.0f, history).markerColor, kZMarkerAtEdgeColor)
      << "at the window's upper edge";
  EXPECT_EQ(ComputeZMarkerBar(0, 240, 40.0f, 50.0f, 10.0f, 100.0f, history).markerColor, kZMarkerAtEdgeColor);
  // A Z beyond the range stays visible at the end of the bar: 200 V is treated as 100 V, x = 220,
  // and the marker starts at 219 in the edge colour.
  const ZMarkerBar beyond = ComputeZMarkerBar(0, 240, 200.0f, 50.0f, 10.0f, 100.0f, history);
  EXPECT_EQ(beyond.markerX, 219);
  EXPECT_EQ(beyond.markerColor, kZMarkerAtEdgeColor);

  // The gauge shows the distance from the middle of the Z range, here 50 - 50 = 0, plus and minus
  // the servo range. A negative servo sense exchanges the two limits, so the minimum becomes the
  // larger number.
  const GaugeLimits normal = ServoGaugeLimits(1.0f, 50.0f, 10.0f, 100.0f);
  EXPECT_EQ(normal.minimum, -10.0f);
  EXPECT_EQ(normal.maximum, 10.0f);
  const GaugeLimits mirrored = ServoGaugeLimits(-1.0f, 50.0f, 10.0f, 100.0f);
  EXPECT_EQ(mirrored.minimum, 10.0f);
  EXPECT_EQ(mirrored.maximum, -10.0f);
}

// The reading from -10 to 10 spans the servo window around the offset, which is why each unit
// counts a tenth of the servo range. Either flag being false, for servo or high voltage, empties
// the history.
TEST_F(ServoTest, ZHistoryEmptiesWhenTheServoStopsAndStartsAfresh)
{
  BufferRecord& r = *g_bufferTable[0];
  r.z_bias = 10.0f;
  r.servo_range = 4.0f;
  EXPECT_EQ(FeedZHistory(r, 5.0f, true, true), 12.0f);  // 5 x 4 x 0.1 + 10
  EXPECT_EQ(FeedZHistory(r, -5.0f, true, true), 8.0f);
  EXPECT_EQ(g_zHistory.values[0], 12.0f);
  EXPECT_EQ(g_zHistory.values[1], 8.0f);
  EXPECT_EQ(g_zHistory.index, 2);
  FeedZHistory(r, 5.0f, false, true);
  for (float v : g_zHistory.values) EXPECT_EQ(v, kEmptyZSlot);
  EXPECT_EQ(g_zHistory.index, 2) << "emptying leaves the index";
  FeedZHistory(r, 0.0f, true, false);
  for (float v : g_zHistory.values) EXPECT_EQ(v, kEmptyZSlot) << "high voltage off";
  // The index stood at 2, so nine more values bring it to 11, which is slot 1 of ten.
  for (int i = 0; i < 9; ++i) FeedZHistory(r, 0.0f, true, true);
  EXPECT_EQ(g_zHistory.index, 1) << "ten slots wrap";
}

// The servo window drawn on the Servo page goes to the signal monitor's Z gauge as well: its limits in
// gauge units by the servo sense, its colour cut at the bar's ends, and the idle colour while the servo
// does not hold the tip.
TEST_F(ServoTest, ZBarPutsTheServoWindowOnTheMonitorGauge)
{
  // Only the call that sets the gauge window is recorded, with both limits and the colour as one
  // text.
  struct Monitor : ControlServicesStandIn {
    std::vector<std::string> shown;
    void ShowServoWindowOnGauge(float minimum, float maximum, int color) override
    {
      shown.push_back(FormatC("%g %g %d", minimum, maximum, color));
    }
  } monitor;
  RegisterControlServices(&monitor);
  TestWindowService windows;
  ScopedWindowService scope(windows);
  QObject page;
  // The control is 240 pixels wide. With 20 pixels left free at each end, 200 remain for the Z
  // range.
  windows.AddControl(&page, 248, QSize(240, 40));  // Z range 20 V over 200 pixels
  struct Case {
    float sense, zBias;
    int servo, highVoltage;
    const char* shown;
  };
  const Case cases[] = {
      {1.0f, 10.0f, 1, 1, "-4 4 254"},                                   // window 6..14 V, half the range 10 V off
      {1.0f, 6.0f, 1, 1, "-8 0 254"},  {-1.0f, 6.0f, 1, 1, "0 -8 254"},  // centre 20 - 6 = 14: 10 - 10, 10 - 18
      {1.0f, 18.0f, 1, 1, "4 12 253"},                                   // window 14..22 V cut at 20 V
      {1.0f, 10.0f, 0, 1, "-4 4 255"},                                   // servo inactive
      {1.0f, 10.0f, 1, 0, "-4 4 255"},                                   // high voltage off
  };
  for (const Case& c : cases) {
    BufferRecord& r = *g_bufferTable[0];
    r.range_z = 20.0f;
    r.servo_range = 4.0f;
    r.z_bias = c.zBias;
    r.calibration.values[kCalServoSense] = c.sense;
    MeterState m{};
    m.servoState = c.servo;
    // The servo state reaches the drawing through the published meter state and not through an
    // argument, so each case publishes its own before drawing.
    PublishMeterState(m);
    g_highVoltageOn = c.highVoltage;
    monitor.shown.clear();
    DrawServoZBar(&page, 0);
    // The list must contain exactly one entry, so each drawing sets the gauge once.
    EXPECT_EQ(monitor.shown, std::vector<std::string>{c.shown})
        << c.sense << " " << c.zBias << " " << c.servo << c.highVoltage;
  }
  // The meter state and the high voltage are global; both go back to their idle values for the
  // tests that follow.
  PublishMeterState(MeterState{});
  g_highVoltageOn = 0;
  RegisterControlServices(nullptr);
}

// A page with the Z bar (240 x 40 pixels) for buffer 0: Z range 20 V over 200 pixels (x = 20 + 10 v),
// the servo window 6 .. 14 V, the high voltage on.
struct ZBarPage {
  // Counts the searches for a control among the page's children.
  struct Windows : TestWindowService {
    // Counts first and then lets the base class do the search, so the page behaves the same with
    // or without the count.
    WindowHandle Control(WindowHandle dialog, int id) override
    {
      ++lookups;
      return TestWindowService::Control(dialog, id);
    }
    int lookups = 0;
  } windows;
  ScopedWindowService scope{windows};
  QObject page;
  // Refers to the control's own surface and not to a copy, so pixels read through it are those
  // drawn last. It depends on the windows object declared above it.
  QImage& bar;
  BufferRecord& r = *g_bufferTable[0];
  // The comma operator fills the colour table before the control is added. The window service and
  // the page are declared earlier and therefore already exist at that point.
  ZBarPage() : bar((InitDefaultColorTable(), windows.AddControl(&page, 248, QSize(240, 40)).surface))
  {
    r.z_bias = 10.0f;
    r.servo_range = 4.0f;
    g_highVoltageOn = 1;
  }
};

TEST_F(ServoTest, ZBarShowsTheServoWindowAndTheLastZWithoutFeedingTheHistory)
{
  ZBarPage p;
  QObject& page = p.page;
  QImage& bar = p.bar;
  BufferRecord& r = p.r;
  // If two of these colours were the same, the pixel checks below could pass without showing
  // anything, so the test stops at once in that case.
  ASSERT_NE(ColorTableRgb(kServoWindowColor), ColorTableRgb(kZMarkerColor));
  ASSERT_NE(ColorTableRgb(kZMarkerColor), ColorTableRgb(kZBarBackground));
  FeedZHistory(r, 5.0f, true, true);  // z = 12 V, x = 140
  // This is a copy, so it holds the history as it was before drawing and can be compared
  // afterwards.
  const ZHistory kept = g_zHistory;
  DrawServoZBar(&page, 0);
  DrawServoZBar(&page, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(g_zHistory.values[i], kept.values[i]) << "painting records nothing";
  EXPECT_EQ(g_zHistory.index, kept.index);
  const int h = bar.height();
  // Two rows are read: five pixels above the bottom lies the servo window, ten above it the Z
  // marker. At x = 100 the first shows the window colour and the second only background.
  EXPECT_EQ(bar.pixel(100, h - 5), ColorTableRgb(kServoWindowColor)) << "window from x(6 V) to x(14 V)";
  EXPECT_EQ(bar.pixel(60, h - 5), ColorTableRgb(kZBarBackground)) << "outside the window";
  EXPECT_EQ(bar.pixel(139, h - 10), ColorTableRgb(kZMarkerColor));
  EXPECT_EQ(bar.pixel(100, h - 10), ColorTableRgb(kZBarBackground));
  // Servo inactive: the next meter update empties the history and the bar shows no Z.
  FeedZHistory(r, 5.0f, false, true);
  DrawServoZBar(&page, 0);
  EXPECT_EQ(bar.pixel(139, h - 10), ColorTableRgb(kZBarBackground));
}

// Each meter reply draws the bar: one that changes none of its pixels repaints nothing, a new Z does.
TEST_F(ServoTest, ZBarRepaintsOnlyWhenItsPixelsChange)
{
  InitDefaultColorTable();
  TestWindowService windows;
  ScopedWindowService scope(windows);
  QObject page;
  TestControl& bar = windows.AddControl(&page, 248, QSize(240, 40));
  BufferRecord& r = *g_bufferTable[0];
  r.z_bias = 10.0f;
  r.servo_range = 4.0f;
  g_highVoltageOn = 1;
  FeedZHistory(r, 5.0f, true, true);
  DrawServoZBar(&page, 0);
  ASSERT_GT(bar.repaints, 0);
  // Drawing for the first time may repaint more than once, so the count reached is kept and only
  // changes against it are checked.
  const int drawn = bar.repaints;
  for (int i = 0; i < 3; ++i) DrawServoZBar(&page, 0);
  EXPECT_EQ(bar.repaints, drawn) << "the same bar again";
  // A reading of 2 gives 2 x 4 x 0.1 + 10 = 10.8 V and moves the marker from x = 140 to 128,
  // enough to change pixels.
  FeedZHistory(r, 2.0f, true, true);
  DrawServoZBar(&page, 0);
  EXPECT_GT(bar.repaints, drawn) << "another Z";
}

// Ten meter replies a second draw the bar while the program sits idle: one that would draw the same
// picture on a surface nothing else painted since leaves the surface untouched (its cache key moves
// with every painting); a surface painted over meanwhile (the offset scale shares the control) gets
// the bar again, and a new Z is drawn. The page's children are searched for the bar only once.
TEST_F(ServoTest, ZBarDrawsNothingOverItsOwnUnchangedPicture)
{
  ZBarPage p;
  QObject& page = p.page;
  QImage& bar = p.bar;
  BufferRecord& r = p.r;
  FeedZHistory(r, 5.0f, true, true);  // z = 12 V, marker at x = 139..140
  DrawServoZBar(&page, 0);
  const qint64 drawn = bar.cacheKey();
  for (int i = 0; i < 3; ++i) DrawServoZBar(&page, 0);
  EXPECT_EQ(bar.cacheKey(), drawn) << "the same picture again";
  {
    // The painter lives in its own block so that it has finished with the surface before the bar
    // is drawn there again.
    QPainter over(&bar);
    over.fillRect(bar.rect(), Qt::white);
  }
  DrawServoZBar(&page, 0);
  const int h = bar.height();
  EXPECT_EQ(bar.pixel(100, h - 5), ColorTableRgb(kServoWindowColor)) << "painted over: the window again";
  EXPECT_EQ(bar.pixel(139, h - 10), ColorTableRgb(kZMarkerColor)) << "painted over: the marker again";
  FeedZHistory(r, 2.0f, true, true);  // z = 10.8 V, marker at x = 127..128
  DrawServoZBar(&page, 0);
  EXPECT_EQ(bar.pixel(127, h - 10), ColorTableRgb(kZMarkerColor)) << "another Z";
  // Six drawings were made, including the ones after the surface was painted over, yet the control
  // was looked up once.
  EXPECT_EQ(p.windows.lookups, 1);
}

// The meter reply reaches the Z history and the servo read-outs only through the UI thread.
class ServoPumpTest : public ServoTest {
 protected:
  // Stores the calling thread next to each call, so the test can check where the page was called
  // from as well as what it was told.
  struct ServoPageLog : ControlServicesStandIn {
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    void StoreForceSetpoint(int buffer, float value) override
    {
      calls.push_back("StoreForceSetpoint " + std::to_string(buffer) + " " + std::to_string(value));
      threads.push_back(std::this_thread::get_id());
    }
    void ShowControllerServoOffset() override
    {
      calls.push_back("ShowControllerServoOffset");
      threads.push_back(std::this_thread::get_id());
    }
    void RedrawServoZBar() override
    {
      calls.push_back("RedrawServoZBar");
      threads.push_back(std::this_thread::get_id());
    }
  } page;
};

TEST_F(ServoPumpTest, MeterRepliesFeedTheZHistoryAndReadOutsOnTheUiThread)
{
  RegisterControlServices(&page);
  g_highVoltageOn = 1;
  BufferRecord& r = *g_bufferTable[0];
  // In this mode and sub-mode the AC amplitude from the reply is passed on as the force set-point,
  // which the first expected call shows.
  r.op_mode = 'A';
  r.sub_mode = 'M';
  r.z_bias = 10.0f;
  r.servo_range = 4.0f;
  TControllerResponse meter = Reply(rcMeter);
  SetMeterWord(meter, 1, 3277 * 15);  // Z reading about +5 V
  SetMeterWord(meter, 17, 1);         // a new Z offset
  SetMeterFloat(meter, 22, 10.0f);
  SetMeterWord(meter, 19, 1);      // servo active
  SetMeterFloat(meter, 21, 2.5f);  // AC amplitude
  const std::thread::id ui = std::this_thread::get_id();
  // The worker plays the part of the thread that handles replies. It publishes the snapshot before
  // it processes the reply, so the processing finds the settings made above.
  std::thread worker([&] {
    for (const auto& reply : {meter}) FakeLibrary::replies.push_back(reply);
    PublishPumpSnapshot();
    controller.ProcessReplies();
  });
  // After the join the worker's writes are visible here and nothing runs beside the checks. At
  // this point the page calls must still be waiting in the queue.
  worker.join();
  EXPECT_TRUE(page.calls.empty()) << "the pump only queues";
  for (float v : g_zHistory.values) EXPECT_EQ(v, kEmptyZSlot) << "nor does it feed the history itself";
  // Runs the queued calls on this thread, which stands for the UI thread, and only then do the
  // page and the history change.
  DrainUiCalls();
  ASSERT_FALSE(page.calls.empty());
  for (const std::thread::id& t : page.threads) EXPECT_EQ(t, ui);
  EXPECT_EQ(page.calls.front(), "StoreForceSetpoint 0 2.500000");
  EXPECT_NE(std::find(page.calls.begin(), page.calls.end(), "RedrawServoZBar"), page.calls.end());
  // The raw word 49155 is 49155 / 3276.8 - 10, about 5.001 V. Times 4 x 0.1 and plus the offset of
  // 10 this gives about 12.0004 V.
  EXPECT_NEAR(g_zHistory.values[0], (3277 * 15 / 3276.8f - 10.0f) * 0.4f + 10.0f, 1e-3);
}

}  // namespace
}  // namespace quorra::testing

namespace quorra::testing {
namespace {

// A running sweep takes the servo scales by the code of the control it sweeps: a motion ('M'), "S2"
// or "S6" always, "S1" or "S3" only with the servo off during the sweep; the bias goes with "S1",
// "S2" and an electrochemistry output of digit '1'.
TEST(SweepServoRulesTest, TheSweptControlDecidesWhatTheServoPageGivesUp)
{
  // Each slot has its own sweeping flag, so a page can hold a matching code without a sweep
  // running.
  struct Sweeping : SpectroscopyServicesStandIn {
    int sweeping[2] = {0, 0};
    int IsSweeping(int slot) override { return sweeping[slot]; }
  } spectroscopyPages;
  RegisterSpectroscopyServices(&spectroscopyPages);
  auto point = std::make_unique<SpectroscopyPage>();
  auto ec = std::make_unique<SpectroscopyPage>();
  // The global table gets bare pointers to pages owned by this test. They are cleared at the end,
  // before the pages are destroyed.
  g_spectroscopyPages[0] = point.get();
  g_spectroscopyPages[1] = ec.get();
  struct Case {
    const char* point;
    int pointSweeps, servoOn;
    const char* ec;
    int ecSweeps;
    // The rows with "S1" show the two rules apart: with the servo on only the bias is taken, with
    // it off both are. On the electrochemistry page "M1" takes the bias because of its digit,
    // while the groups stay free. Without a running sweep a code has no effect.
    bool groups, bias;
  } cases[] = {
      {"M1", 1, 1, "", 0, true, false},    {"S2", 1, 1, "", 0, true, true},    {"S6", 1, 1, "", 0, true, false},
      {"S1", 1, 1, "", 0, false, true},    {"S1", 1, 0, "", 0, true, true},    {"S3", 1, 0, "", 0, true, false},
      {"S3", 1, 1, "", 0, false, false},   {"S4", 1, 0, "", 0, false, false},  {"M1", 0, 0, "", 0, false, false},
      {"S4", 0, 0, "S1", 1, false, true},  {"S4", 0, 0, "M1", 1, false, true}, {"S4", 0, 0, "S2", 1, false, false},
      {"S4", 0, 0, "S1", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.point) + " " + c.ec);
    // The two pages use different sweep indices, 2 and 1, so the code has to be looked up with
    // each page's own index.
    point->sweep_index = 2;
    std::snprintf(point->profile.codes[2], sizeof point->profile.codes[2], "%s", c.point);
    point->IVservo_on = c.servoOn;
    ec->sweep_index = 1;
    std::snprintf(ec->profile.codes[1], sizeof ec->profile.codes[1], "%s", c.ec);
    spectroscopyPages.sweeping[0] = c.pointSweeps;
    spectroscopyPages.sweeping[1] = c.ecSweeps;
    EXPECT_EQ(SweepTakesServoGroups(), c.groups);
    EXPECT_EQ(SweepTakesBias(), c.bias);
  }
  g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
  RegisterSpectroscopyServices(nullptr);
}

}  // namespace
}  // namespace quorra::testing
