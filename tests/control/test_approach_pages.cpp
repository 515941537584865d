// The inchworm / stick-slip and ESD approach arithmetic and commands: what each movement sends and
// in what order, the speed and servo-value limits, the ESD voltage's counts and limits, the ramp
// timing, and the refusals of zero divisors and a ramp without span.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QObject>

#include "control/esd_approach.h"
#include "control/inchworm_approach.h"
#include "data/header_values.h"
#include "data/microscope_file.h"
#include "data/settings_names.h"
#include "platform/window_registry.h"
#include "scripting/services.h"
#include "servo_fixture.h"

namespace quorra::testing {
namespace {

// Drives the approach functions directly and compares the command strings that reach the fixture's
// log, as well as the globals they leave behind. The fixture puts the shared approach, ESD and
// calibration state back to known values before each test, because the functions work on globals
// rather than on an object. A typical test sets parameters by index through Approach(), clears the
// log, calls one function and checks both the returned value and the exact order of the commands.
// The ESD tests call TakeEsdLimits first, since SetUp leaves g_esd at its initial state and the
// voltage and ramp checks depend on those limits. The waveform preview is plain arithmetic and is
// tested without the fixture.
class ApproachTest : public ServoFixture {
 protected:
  void SetUp() override
  {
    ServoFixture::SetUp();
    g_approachParameters[0] = kDefaultApproachParameters;
    g_approachState = 0;
    g_approachDirection = 0;
    g_remoteOff = 0;
    g_esd = EsdState{};
    // The ESD warnings are given once and then remembered, so a test that counts message boxes
    // needs that memory cleared; TearDown clears it again for whatever test runs next.
    ResetEsdWarnings();
    g_esdRamp[0] = 0.0f;
    g_esdRamp[1] = 200.0f;
    // This is the ramp's duration: the 10 s from which the ramp test derives its 7324.2 us per
    // step.
    g_esdRamp[2] = 10.0f;
    g_esdRamp[3] = 0.0f;
    g_settingsChanged = 0;
    // TakeEsdLimits turns this into the range -150 to 150 V, and the DAC counts are scaled by it:
    // volts / 150 * 2048.
    g_bufferTable[0]->calibration.values[kCalMaxZVolt] = 150.0f;
    g_bufferTable[0]->calibration.values[21] = 5.0f;
    g_currentBuffer = 0;
  }
  void TearDown() override
  {
    ResetEsdWarnings();
    ServoFixture::TearDown();
  }
  // Gives direct access to the first parameter set by index. The tests below show index 1 as the
  // step period, 6 as the incremental switch, 13 as the bias, 14 as the range in volts and 15 as
  // the gain.
  float* Approach() { return g_approachParameters[0].values; }
};

TEST_F(ApproachTest, MovementsSendTheirCommandsInOrder)
{
  struct Case {
    const char* name;
    void (*move)();
    std::vector<std::string> sent;
    int direction, state;  // state 7 when the movement leaves it to the controller
  } cases[] = {
      {"step close", [] { InchwormStep(true); }, {"CenterZ(1, 7, 0, 0, 0, 0, 0)", "DefineApproach(0, 117)"}, 0, -1},
      {"step open", [] { InchwormStep(false); }, {"CenterZ(1, 7, 0, 0, 0, 0, 0)", "DefineApproach(0, 100)"}, 0, -1},
      {"manual close", InchwormManualClose, {"CenterZ(1, 7, 0, 0, 0, 0, 0)", "DefineApproach(0, 49)"}, 0, -1},
      {"manual open", InchwormManualOpen, {"CenterZ(1, 7, 0, 0, 0, 0, 0)", "DefineApproach(0, 50)"}, 0, 7},
      {"auto open", InchwormAutoOpen, {"CenterZ(1, 7, 0, 0, 0, 0, 0)", "DefineApproach(1, 50)"}, 1, 7},
      {"auto close",
       InchwormAutoClose,
       {"DefineSetpoint(0, 0.5)", "SendBufferParameters(0)", "CenterZ(2, 7, 0, 0, 0, 0, 0)", "DefineApproach(1, 49)"},
       1,
       7},
  };
  for (const Case& c : cases) {
    log.clear();
    // State 7 and direction 5 are markers that no movement writes. A state still at 7 afterwards
    // shows the movement left it alone, while a direction still at 5 would fail in every case.
    g_approachState = 7;
    g_approachDirection = 5;
    g_scanSettings.pzd_stop_na = 0.5f;
    // With the incremental switch off, auto close sends only the setpoint and buffer parameters
    // before it moves; the next test covers the extra servo values.
    Approach()[6] = 0.0f;
    c.move();
    EXPECT_EQ(log, c.sent) << c.name;
    EXPECT_EQ(g_approachDirection.load(), c.direction) << c.name;
    EXPECT_EQ(g_approachState.load(), c.state) << c.name;
  }
}

TEST_F(ApproachTest, IncrementalAutoCloseSendsTheApproachServoValuesFirst)
{
  Approach()[6] = 1.0f;
  Approach()[13] = 2.5f;  // bias: 2.5 of a 10 V maximum goes out as 2.5
  Approach()[15] = 4.0f;
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 5.0f;  // now 2.5 of 5 V: 5
  g_scanSettings.pzd_stop_na = 2.0f;
  InchwormAutoClose();
  // The order matters: bias, gain and setpoint have to be in place before the last command starts
  // the approach. The bias is rescaled as 2.5 * 10 / 5 = 5, and the setpoint is the stop-at
  // current of 2.
  EXPECT_EQ(log, (std::vector<std::string>{"DefineFloatParameter(0, 't', 5)", "DefineFloatParameter(0, 'g', 4)",
                                           "DefineFloatParameter(0, 'p', 0)", "DefineSetpoint(0, 2)",
                                           "SendBufferParameters(0)", "CenterZ(2, 7, 0, 0, 0, 0, 0)",
                                           "DefineApproach(1, 49)"}));
}

// "Center Approach" puts the tip in the middle of the buffer before the approach starts.
TEST_F(ApproachTest, CenterApproachMovesTheTipToTheMiddleFirst)
{
  g_scanSettings.apr_center = 1;
  // An odd width shows that the middle is rounded down: 255 / 2 gives 127, while 128 / 2 gives 64.
  g_bufferTable[0]->samples_x = 255;
  g_bufferTable[0]->samples_y = 128;
  Approach()[6] = 0.0f;
  InchwormAutoClose();
  // Switched off before the first assertion, because a failing ASSERT returns at once and would
  // leave centering on.
  g_scanSettings.apr_center = 0;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "PositionTip(127, 64, 0)");
  EXPECT_EQ(log.back(), "DefineApproach(1, 49)");
}

// The waveform preview in a 200 x 100 field: mid 50, 0.0244 pixels per DAC code, 0.02 pixels per
// duration unit. Entry 1 (+1000, 2000) lies at y 25 for 40 pixels, entry 2 (-2047, 1500) is cut to
// one pixel above the bottom (98) for 30; each pass ends before its last step with a 50-pixel rest;
// the third pass reaches the edge, and its rest would not fit.
TEST(ApproachWavePreviewTest, StepsAndRestsAcrossTheField)
{
  auto entry = [](int amplitude, int duration) {
    // The amplitude sits in the upper 16 bits as two's complement, so -2047 is stored as 63489.
    // The duration is OR-ed in without a mask and must stay within 0 to 65535, or it would spill
    // into the amplitude.
    return (static_cast<uint32_t>(static_cast<uint16_t>(amplitude)) << 16) | static_cast<uint32_t>(duration);
  };
  // Entry 0 has values that would be easy to spot in the result, yet none of its 9999 units
  // appear: the drawn steps begin with entry 1.
  const uint32_t table[3] = {entry(500, 9999), entry(1000, 2000), entry(-2047, 1500)};
  using Line = std::vector<std::pair<int, int>>;
  auto lines = [](const WavePreview& w) {
    std::vector<Line> out;
    for (const auto& step : w.steps) {
      Line l;
      for (const WavePoint& p : step) l.emplace_back(p.x, p.y);
      out.push_back(l);
    }
    return out;
  };
  auto rests = [](const WavePreview& w) {
    Line out;
    // Checks that each rest is level and 50 pixels long, so the comparison below needs only its
    // starting point.
    for (const auto& [a, b] : w.rests) {
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(b.x - a.x, 50);
      out.emplace_back(a.x, a.y);
    }
    return out;
  };
  const WavePreview up = ApproachWavePreview(table, 3, 200, 100, false);
  // Entry 1 is at 50 - 1000 * 0.0244 = 25.6, cut to 25, and lasts 2000 * 0.02 = 40 pixels. The
  // first pass therefore ends at x 40 and, after the rest, the second starts at 90 and ends at
  // 130. The third starts at 180 and would need to reach 220, beyond the 200-pixel field, so it
  // stops after its first vertical step.
  EXPECT_EQ(lines(up), (std::vector<Line>{{{0, 50}, {0, 25}, {40, 25}, {40, 98}},
                                          {{90, 98}, {90, 25}, {130, 25}, {130, 98}},
                                          {{180, 98}, {180, 25}}}));
  EXPECT_EQ(rests(up), (Line{{40, 98}, {130, 98}}));
  // A negative Z calibration turns the picture over: +1000 below the middle, -2047 at the top.
  const WavePreview down = ApproachWavePreview(table, 3, 200, 100, true);
  // Indexing steps[0] on an empty result would be undefined, so the test stops here if nothing was
  // drawn.
  ASSERT_FALSE(down.steps.empty());
  EXPECT_EQ(lines(down)[0], (Line{{0, 50}, {0, 74}, {40, 74}, {40, 1}}));
  // Fewer than two entries draw nothing.
  EXPECT_TRUE(ApproachWavePreview(table, 1, 200, 100, false).steps.empty());
}

TEST_F(ApproachTest, StopHaltsTheMovementThenRestoresTheBuffersOwnSettings)
{
  g_approachDirection = 1;
  g_bufferTable[0]->tip_bias = 1.25f;
  InchwormStop();
  ASSERT_GE(log.size(), 2u);
  // The halt must be the first command. The bias is then searched for anywhere in the log, which
  // leaves the order of the other restored settings open.
  EXPECT_EQ(log.front(), "DefineApproach(1, 48)");
  EXPECT_NE(std::find(log.begin(), log.end(), "DefineFloatParameter(0, 't', 1.25)"), log.end())
      << "the buffer's own bias goes out again";
}

TEST_F(ApproachTest, ManualSpeedIsLimitedAndStoredAsAPeriod)
{
  struct Case {
    float hertz;
    bool low;
    float shown, period;
  } cases[] = {{2000.0f, true, 1000.0f, 1000.0f}, {0.01f, true, 0.1f, 1e7f}, {50.0f, false, 50.0f, 20000.0f}};
  for (const Case& c : cases) {
    log.clear();
    EXPECT_FLOAT_EQ(SetManualSpeed(c.hertz, c.low), c.shown) << c.hertz;
    // The period is in microseconds, 1000000 / hertz: 50 Hz is stored as 20000, and 0.01 Hz is
    // first raised to 0.1 Hz and stored as 10000000.
    EXPECT_FLOAT_EQ(Approach()[1], c.period) << c.hertz;
    // The period is stored twice: at index 1 as the one in use, and at 17 or 18 as the remembered
    // value of the low or the other speed choice.
    EXPECT_FLOAT_EQ(Approach()[c.low ? 17 : 18], c.period) << c.hertz;
    EXPECT_EQ(StoredSpeedChoice(), c.low ? 1 : 2) << c.hertz;
    EXPECT_FLOAT_EQ(ManualSpeedShown().value_or(-1.0f), c.shown) << c.hertz;
    EXPECT_EQ(log, std::vector<std::string>{"DefineApproach(0, 0)"}) << c.hertz;
  }
  Approach()[1] = 0.0f;
  EXPECT_FALSE(ManualSpeedShown().has_value()) << "a period of 0 shows no speed";
}

TEST_F(ApproachTest, ApproachServoValuesAreLimitedAndSentOnlyDuringAnIncrementalApproach)
{
  struct Case {
    bool incremental;
    int state, direction;
    bool sent;
  } cases[] = {{false, 1, 1, false}, {true, 0, 1, false}, {true, 1, 0, false}, {true, 1, 1, true}};
  for (const Case& c : cases) {
    log.clear();
    Approach()[6] = c.incremental ? 1.0f : 0.0f;
    g_approachState = c.state;
    g_approachDirection = c.direction;
    // The limited value is returned in every case, even when nothing is sent. An empty result
    // would become 0 and fail the comparison.
    EXPECT_EQ(ApplyApproachBias(25.0f).value_or(0), 10.0f);
    EXPECT_FLOAT_EQ(ApplyApproachGain(500.0f), 100.0f);
    EXPECT_FLOAT_EQ(ApplyApproachGain(0.0001f), 0.001f) << "5 x 0.0002 is the least gain";
    EXPECT_FLOAT_EQ(ApplyStopAt(2000.0f), 1000.0f);
    const std::vector<std::string> sent{"DefineFloatParameter(0, 't', 10)", "DefineFloatParameter(0, 'g', 100)",
                                        "DefineFloatParameter(0, 'g', 0.001)", "DefineSetpoint(0, 1000)",
                                        "SendBufferParameters(0)"};
    // All three conditions are needed for bias and gain to go out: incremental mode, state 1 and
    // direction 1. The first three cases each break exactly one of them.
    if (c.sent) {
      EXPECT_EQ(log, sent);
    }
    // The stop-at current goes out whenever an approach runs, incremental or not.
    else if (c.state == 1 && c.direction == 1)
      EXPECT_EQ(log, (std::vector<std::string>{"DefineSetpoint(0, 1000)", "SendBufferParameters(0)"}));
    else
      EXPECT_TRUE(log.empty());
  }
  EXPECT_FLOAT_EQ(ApplyStopAt(0.01f), 0.1f);
}

TEST_F(ApproachTest, ApproachRangeIsTypedInTheZUnitAndKeptBetweenOneVoltAndHalfTheZRange)
{
  // 50 A/V shown in nm: 1 V is 5 nm; the 20 V Z range allows up to 10 V = 50 nm.
  struct {
    float typed, shown, volts;
  } cases[] = {{100.0f, 50.0f, 10.0f}, {1.0f, 5.0f, 1.0f}, {20.0f, 20.0f, 4.0f}};
  for (const auto& c : cases) {
    // The typed value is converted to volts, limited there and converted back. 100 nm would be 20
    // V, is cut to 10 V and shown as 50; 1 nm is 0.2 V, is raised to 1 V and shown as 5. The
    // parameter itself keeps volts.
    EXPECT_FLOAT_EQ(ApplyApproachRange(c.typed).value_or(-1.0f), c.shown) << c.typed;
    EXPECT_FLOAT_EQ(Approach()[14], c.volts) << c.typed;
  }
}

TEST_F(ApproachTest, ZeroDivisorsOfTheApproachValuesAreRefusedWithOneWarning)
{
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 0.0f;
  g_bufferTable[0]->calibration.values[kCalZSens] = 0.0f;
  Approach()[13] = 3.0f;
  Approach()[14] = 6.0f;
  // The second round repeats the refused calls to show that the warnings are not repeated. A
  // refusal also leaves the stored 3 and 6 untouched.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(ApplyApproachBias(1.0f).has_value());
    EXPECT_FALSE(ApplyApproachRange(10.0f).has_value());
  }
  EXPECT_EQ(Approach()[13], 3.0f);
  EXPECT_EQ(Approach()[14], 6.0f);
  // An incremental approach goes on without the bias it cannot scale.
  Approach()[6] = 1.0f;
  InchwormAutoClose();
  // The bias normally goes out ahead of the gain, so a log that begins with the gain shows the
  // bias was skipped and the approach still ran.
  EXPECT_EQ(log.front(), "DefineFloatParameter(0, 'g', 5)");
  EXPECT_EQ(boxes.Boxes().size(), 2u) << "one warning for each value, not one per attempt";
}

TEST_F(ApproachTest, RemoteBesockeAndCoarseReset)
{
  ToggleRemote();
  EXPECT_EQ(g_remoteOff, 1);
  ToggleRemote();
  EXPECT_EQ(g_remoteOff, 0);
  SetBesockeApproach(true);
  SetBesockeApproach(false);
  ResetCoarseZ();
  // The log is not cleared between the five calls, so each entry answers one call in turn: remote
  // off, remote on, switch on as 255, switch off as 0, and the coarse reset.
  EXPECT_EQ(log,
            (std::vector<std::string>{"DefineApproach(0, 114)", "DefineApproach(0, 82)", "DefineBoolParameter(19, 255)",
                                      "DefineBoolParameter(19, 0)", "DefineApproach(0, 86)"}));
}

// Stands in for the script editor: it records each requested run and reports success with 1. The "
// debug" suffix makes a plain name in the list prove that the script was started without
// debugging.
class ScriptRunLog : public ScriptingServicesStandIn {
 public:
  int RunScript(const char* name, int debug) override
  {
    runs.push_back(std::string(name) + (debug ? " debug" : ""));
    return 1;
  }
  std::vector<std::string> runs;
};

TEST_F(ApproachTest, ApplyingTheScriptArgumentsRunsTheScriptThroughTheEditorAndMarksTheFileChanged)
{
  ScriptRunLog editor;
  RegisterScriptingServices(&editor);
  QObject editorWindow;
  RegisterWindow(WindowId::ScriptEditor, &editorWindow);
  std::strcpy(g_settingsFileNames.approachScript, "stick.vbs");
  g_libController.approachScriptPending = 1;
  const float args[6] = {1.5f, 2, 3, 4, 5, 6.5f};
  ApplyApproachScriptArgs(args, 6);
  EXPECT_EQ(editor.runs, std::vector<std::string>{"stick.vbs"});
  EXPECT_EQ(g_approachScriptArgs[0], 1.5f);
  EXPECT_EQ(g_approachScriptArgs[5], 6.5f);
  EXPECT_EQ(g_libController.approachScriptPending.load(), 0);
  // Only this one flag is tested, since g_settingsChanged is a set of bits and others may be set
  // as well.
  EXPECT_EQ(g_settingsChanged & kApproachChanged, kApproachChanged);
  // Both registrations hold pointers to locals of this test and must be withdrawn before it
  // returns. The checks above are EXPECT, not ASSERT, so a failure cannot skip this cleanup.
  RegisterWindow(WindowId::ScriptEditor, nullptr);
  RegisterScriptingServices(nullptr);
}

TEST_F(ApproachTest, EsdVoltageCountsAndLimits)
{
  TakeEsdLimits();
  EXPECT_EQ(g_esd.minimum, -150.0f);
  EXPECT_EQ(g_esd.maximum, 150.0f);
  struct Case {
    float volts;
    const char* sent;  // nullptr: nothing sent, the voltage kept
    float kept;
    int32_t scroll;
  } cases[] = {{75.0f, "SetDac(6, 1024)", 75.0f, 750},
               {151.0f, nullptr, 75.0f, 750},
               {150.0f, "SetDac(6, 2047)", 150.0f, 1000},
               {-150.0f, "SetDac(6, -2047)", -150.0f, 0},
               {-151.0f, nullptr, -150.0f, 0},
               {0.0f, "SetDac(6, 0)", 0.0f, 500}};
  for (const Case& c : cases) {
    log.clear();
    EXPECT_EQ(SetEsdVoltage(c.volts), c.sent != nullptr) << c.volts;
    EXPECT_EQ(log, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{}) << c.volts;
    EXPECT_EQ(EsdVoltage(), c.kept) << c.volts;
    EXPECT_EQ(EsdScrollPosition(EsdVoltage()), c.scroll) << c.volts;
  }
  EXPECT_FLOAT_EQ(EsdVoltageFromScroll(750), 75.0f);
  EXPECT_FLOAT_EQ(EsdVoltageFromScroll(0), -150.0f);
  // A voltage outside the limits is refused silently, by the return value alone.
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ApproachTest, EsdRampCommands)
{
  TakeEsdLimits();
  g_esdRamp[0] = 10.0f;
  g_esdRamp[1] = 110.0f;
  g_bufferTable[0]->setpoint = 0.25f;
  // 100 V of 300 V is 1365.33 of 4096 steps; 10 s over them is 7324.2 us a step. 10 V and 110 V
  // are 136.5 and 1501.9 counts of 150 V at 2048.
  struct Case {
    const char* name;
    bool (*command)();
    uint8_t sense;
    std::vector<std::string> sent;
  } cases[] = {
      {"check",
       [] { return EsdCheckForTunneling(false); },
       1,
       {"SendBufferParameters(0)", "DefineApproach(1, 49)", "CenterZ(4, 6, 1, 136, 1501, 7324, 0)"}},
      {"auto check",
       [] { return EsdCheckForTunneling(true); },
       0,
       {"SendBufferParameters(0)", "DefineApproach(1, 49)", "CenterZ(3, 6, 0, 136, 1501, 7324, 0)"}},
      {"retract", EsdRetract, 1, {"CenterZ(1, 6, 1, 136, 1501, 7324, 0)"}},
  };
  for (const Case& c : cases) {
    log.clear();
    // The sense flag reappears as the third argument of CenterZ; the auto check uses 0 to show
    // that it is passed on and not fixed.
    g_esd.senseFlag = c.sense;
    EXPECT_TRUE(c.command()) << c.name;
    EXPECT_EQ(log, c.sent) << c.name;
  }
  // The check takes the buffer's setpoint as the stop-at current, and the ramp's step time is kept
  // as the period at index 1. The commands carry whole numbers, cut rather than rounded: 1501.9
  // goes out as 1501.
  EXPECT_FLOAT_EQ(g_scanSettings.pzd_stop_na, 0.25f);
  EXPECT_NEAR(Approach()[1], 7324.2f, 0.1f);
  log.clear();
  EsdStop();
  EXPECT_EQ(log, std::vector<std::string>{"DefineApproach(1, 48)"});
}

TEST_F(ApproachTest, EsdRampWithoutSpanIsRefusedWithOneWarning)
{
  TakeEsdLimits();
  g_esdRamp[0] = 10.0f;
  g_esdRamp[1] = 10.5f;  // less than one whole volt apart
  const float speed = Approach()[1];
  EXPECT_FALSE(EsdCheckForTunneling(false));
  EXPECT_FALSE(EsdCheckForTunneling(true));
  EXPECT_FALSE(EsdRetract());
  EXPECT_TRUE(log.empty());
  // A refused ramp must not overwrite the period either, as an accepted one does.
  EXPECT_EQ(Approach()[1], speed);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "The ESD ramp from 10 V to 10.5 V spans less than 1 V: no ramp is sent.");
  // Limits that coincide (no maximum) are refused the same way, and the voltage with them.
  g_esdRamp[1] = 100.0f;
  // The ramp's own ends are now 90 V apart, so the refusal can come only from the limits, whose
  // span of 0 would be a divisor.
  g_esd.minimum = g_esd.maximum = 0.0f;
  EXPECT_FALSE(EsdRetract());
  EXPECT_FALSE(SetEsdVoltage(0.0f));
  EXPECT_FALSE(SetEsdVoltage(0.0f));
  EXPECT_TRUE(log.empty());
  // One box is for the short ramp and one for the missing maximum; the retract and both voltage
  // attempts share the second.
  EXPECT_EQ(boxes.Boxes().size(), 2u) << "the warning of max_z_volt once";
}

TEST_F(ApproachTest, EsdRampEndsOutsideTheLimitsAreIgnored)
{
  TakeEsdLimits();
  EXPECT_FALSE(SetEsdRampStart(200.0f));
  EXPECT_FALSE(SetEsdRampEnd(-151.0f));
  // A refused end leaves the stored value as it was, here the 0 and 200 from SetUp. The limits are
  // applied to the newly typed value, not to what is already stored.
  EXPECT_EQ(g_esdRamp[0], 0.0f);
  EXPECT_EQ(g_esdRamp[1], 200.0f);
  EXPECT_TRUE(SetEsdRampStart(-20.0f));
  EXPECT_TRUE(SetEsdRampEnd(140.0f));
  EXPECT_EQ(g_esdRamp[0], -20.0f);
  EXPECT_EQ(g_esdRamp[1], 140.0f);
}

}  // namespace
}  // namespace quorra::testing
