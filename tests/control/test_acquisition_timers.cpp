// The 500 ms heartbeat in its order, the status line, the not-ready report, timer 1 and the
// Buffer Assignment window's approach and servo events.
#include <algorithm>
#include <string>
#include <vector>

#include "analysis/services.h"
#include "control/acquisition_timers.h"
#include "control/esd_approach.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "control_fixture.h"
#include "data/buffer_assign_state.h"
#include "data/preference_sets.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "scripting/services.h"

namespace quorra::testing {
namespace {

// The windows the heartbeat and the approach events reach, each step written into one log so that
// the order across the windows of several subsystems shows.
class StepLog {
 public:
  explicit StepLog(std::vector<std::string>& log) : log_(log) {}

 protected:
  void Log(std::string step) { log_.push_back(std::move(step)); }

 private:
  std::vector<std::string>& log_;
};

class ControlWindows : public ControlServicesStandIn, StepLog {
 public:
  using StepLog::StepLog;
  void RemoveTipIcons() override { Log("removeIcons"); }
  void MoveScanArea(int, float dx, float dy, int move, int send, int relative) override
  {
    Log("drift " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(move) + std::to_string(send) +
        std::to_string(relative));
  }
  // The windows' edited marks: taken (and lowered) once per heartbeat.
  bool TakeEditedFlags() override
  {
    Log(edited ? "edits taken: set" : "edits taken: clear");
    return std::exchange(edited, false);
  }
  bool ChangedBufferDiffers() override { return changedDiffers; }
  void DrawScanArea() override { Log("scanArea"); }
  void DrawTipIcons(int32_t, int32_t, int32_t, int32_t) override { Log("icons"); }
  bool AuxIoVisible() override { return true; }
  void SetAuxIoDisplay(int control, double value) override
  {
    aux.emplace_back(control, value);
    if (control == 1488) Log("auxIO");
  }
  bool IsEsdPageVisible() override { return esdPageVisible; }
  void ReapplyEsdVoltage() override { Log("esd"); }
  void ShowScanPage() override { Log("scanPage"); }
  void ClearApproachMove() override { Log("clearMove"); }
  int StartScan(int mode) override
  {
    Log("start " + std::to_string(mode));
    return 1;
  }
  void TurnHighVoltageOff() override { Log("hvOff"); }
  void ShowApproachState() override { Log("pages"); }
  void RefreshServoPage() override { Log("servo"); }
  void UpdateStartButtons(int) override { Log("buttons"); }
  void ShowResolution(int) override { Log("resolution"); }

  bool changedDiffers = false;
  bool edited = false;
  bool esdPageVisible = false;
  std::vector<std::pair<int, double>> aux;
};

class DisplayWindows : public DisplayServicesStandIn, StepLog {
 public:
  using StepLog::StepLog;
  void DrawAcquiredLines() override { Log("lines"); }
  void DrawStoredPoints(QPainter&, int) override { Log("storedPoints"); }
  void DrawSignalHistogram(int) override { Log("histogram"); }
  void RefreshBufferInfo() override { Log("bufferInfo"); }
};

class ScriptEditor : public ScriptingServicesStandIn, StepLog {
 public:
  using StepLog::StepLog;
  void WatchScriptProcess(int blink) override { Log("script " + std::to_string(blink)); }
};

class CrossSectionWindow : public AnalysisServicesStandIn, StepLog {
 public:
  using StepLog::StepLog;
  void DrawCrossSectionReadoutPoints() override { Log("readouts"); }
};

class TimerTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    g_acquisitionTimers.displayActive = 1;
    g_highVoltageOn = 1;
    steps.clear();
    control_.changedDiffers = false;
    control_.edited = false;
    control_.aux.clear();
    RegisterShellServices(&shell_);
    RegisterControlServices(&control_);
    RegisterDisplayServices(&display_);
    RegisterScriptingServices(&scripts_);
    RegisterAnalysisServices(&crossSection_);
    // The stored points are drawn into the Data Buffers window's picture.
    ASSERT_TRUE(CreateScreenBitmap());
  }
  void TearDown() override
  {
    FreeScreenBitmap();
    ControlTest::TearDown();
  }
  std::vector<std::string> steps;
  StatusLineLog shell_{steps, "status:"};
  ControlWindows control_{steps};
  DisplayWindows display_{steps};
  ScriptEditor scripts_{steps};
  CrossSectionWindow crossSection_{steps};
};

TEST_F(TimerTest, HeartbeatRunsItsStepsInOrder)
{
  BufferRecord& b = *g_bufferTable[0];
  b.driftcorrectO = 1;
  b.driftcorrectX = 120.0f;
  b.driftcorrectY = -60.0f;
  b.x_unit_factor = 1.0f;
  b.y_unit_factor = 1.0f;
  b.z_bias = 5.0f;
  b.servo_range = 2.0f;
  b.range_z = 10.0f;
  b.source_mode = 24;  // topography with spectroscopy at the stored points
  g_spsDataArray.placementMode = 3;
  StoreValidCount(b, 256);
  StoreScanning(1);
  g_scanSettings.increment_active = 0;
  g_scanSettings.frames_done = 0;
  g_frameComplete = 1;  // the end-of-frame step counts the frame and clears this
  // A posted "bring the current buffer into view", due on this tick: it refreshes the Scan page's
  // start buttons and the Buffer Info window, which shows where the deferred action runs among the
  // steps.
  g_deferredAction.action = 2;
  g_deferredAction.state = 1;
  g_acquisitionTimers.pendingLayout = 1;
  g_acquisitionTimers.blink = 1;
  control_.edited = true;                      // a window was edited before the first tick, none before the second
  g_acquisitionTimers.OnTimer(kDisplayTimer);  // drift on this tick, histogram on the next
  g_acquisitionTimers.OnTimer(kDisplayTimer);
  const std::vector<std::string> expected = {
      // first tick (blink set before it flips)
      "removeIcons", "drift 2.000000 -1.000000 110", "buttons", "bufferInfo", "storedPoints", "script 0",
      "edits taken: set", "bufferInfo", "status bar", "status:Scan in Progress", "print", "lines", "icons", "auxIO",
      // second tick
      "removeIcons", "storedPoints", "histogram", "script 1", "edits taken: clear", "status bar",
      "status:Scan in Progress", "print", "lines", "icons", "readouts", "auxIO"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(g_acquisitionTimers.pendingLayout, 0);
  EXPECT_EQ(g_scanSettings.frames_done, 1);
  EXPECT_EQ(g_frameComplete.load(), 0);
  EXPECT_EQ(g_deferredAction.action, 0);
}

// Buffer Info is shown again at the next heartbeat after any of the three kinds of change: the
// Buffer Assignment window's own edit (data source, name), a setting of the preference set changed
// by other code (the setup sheet, the name numbering), an edit on an instrument window. The
// preference set is then marked changed, and every flag is taken, so the tick after does nothing.
TEST_F(TimerTest, EveryKindOfEditReachesBufferInfoOnceAndMarksThePreferenceSetChanged)
{
  struct Case {
    const char* what;
    int32_t editSeen, settingsChanged;
    bool windowEdited, refreshed;
  };
  const Case cases[] = {
      {"nothing", 0, 0, false, false},
      {"the panel's own edit", 1, 0, false, true},
      {"a preference setting", 0, 1, false, true},
      {"an instrument window", 0, 0, true, true},
      {"all at once", 1, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps.clear();
    g_layoutEditorChanged = 0;
    g_acquisitionTimers.editSeen = c.editSeen;
    g_bufferAssignState.settingsChanged = c.settingsChanged;
    control_.edited = c.windowEdited;
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "bufferInfo"), c.refreshed ? 1 : 0);
    EXPECT_EQ(g_layoutEditorChanged, c.refreshed ? 1 : 0);
    EXPECT_EQ(g_acquisitionTimers.editSeen, 0);
    EXPECT_EQ(g_bufferAssignState.settingsChanged, 0);
    steps.clear();
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "bufferInfo"), 0) << "the flags were not taken";
  }
  g_layoutEditorChanged = 0;
}

TEST_F(TimerTest, StoredPointsShownOnlyWhileScanningWithSpectraAtThem)
{
  struct Case {
    int32_t dataType, placement;
    bool scanning, shown;
  };
  const Case cases[] = {
      {24, 3, true, true},  {24, 5, true, true}, {24, 5, false, false}, {24, 11, true, false},
      {24, 0, true, false}, {9, 3, true, false}, {1, 5, true, false},
  };
  for (const Case& k : cases) {
    steps.clear();
    g_bufferTable[0]->source_mode = k.dataType;
    g_spsDataArray.placementMode = k.placement;
    StoreScanning(k.scanning ? 1 : 0);
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "storedPoints"), k.shown ? 1 : 0)
        << k.dataType << " " << k.placement << " " << k.scanning;
  }
}

TEST_F(TimerTest, NothingRunsBeforeStartUpHasFinished)
{
  g_acquisitionTimers.displayActive = 0;
  g_acquisitionTimers.OnTimer(kDisplayTimer);
  EXPECT_TRUE(steps.empty());
}

TEST_F(TimerTest, StatusLineByControllerState)
{
  BufferRecord& b = *g_bufferTable[0];
  b.z_bias = 5.0f;
  b.servo_range = 2.0f;
  b.range_z = 10.0f;
  struct Case {
    const char* what;
    std::function<void()> setup;
    const char* text;
  };
  auto crash = [] {
    MeterState m{};
    m.servoState = 1;
    m.zVoltage = 9.9f;
    PublishMeterState(m);
  };
  auto servoOff = [] {
    for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->i_servo_gain = g_bufferTable[i]->p_servo_gain = 0.0f;
  };
  // The controller reported the contact; the approach is in `approach` now.
  auto afterApproach = [](int32_t approach, char mode, char subMode) {
    g_acquisitionTimers.contactReported = 1;
    g_approachState = approach;
    g_bufferTable[0]->op_mode = mode;
    g_bufferTable[0]->sub_mode = subMode;
  };
  const Case cases[] = {
      {"absent", [] { g_controllerAbsent = 1; }, "View Only: No Access to Controller. "},
      {"view mode", [] { g_viewMode = 1; }, "Controller Not Ready"},
      {"view only with crash",
       [&] {
         g_viewOnly = 1;
         crash();
       },
       " Tip Crashed!Controller Locked"},
      {"group not enabled",
       [] {
         g_bufferTable[0]->controller_enabled = 0;
         g_bufferTable[1]->controller_enabled = 0;
         g_bufferTable[2]->controller_enabled = 0;
         g_bufferTable[3]->controller_enabled = 0;
       },
       " Controller Locked: Press >>"},
      {"group not enabled, HV off",
       [] {
         for (int i = 0; i < 4; ++i) g_bufferTable[i]->controller_enabled = 0;
         g_highVoltageOn = 0;
       },
       "HV off - Approach to turn on"},
      {"changed buffer",
       [this] {
         for (int i = 0; i < 4; ++i) g_bufferTable[i]->controller_enabled = 0;
         control_.changedDiffers = true;
       },
       "Scan Values Changed : Press to Activate>>"},
      {"enabled, idle, servo off", [&] { servoOff(); }, ""},
      {"enabled, scanning, crashed, HV off",
       [&] {
         StoreScanning(1);
         crash();
         g_highVoltageOn = 0;
       },
       "Scan in Progress Tip Crashed! HV off - Approach to turn on"},
      {"Z at the edge of its range", [] { g_bufferTable[0]->z_bias = 1.0f; }, " Z out of Range!"},
      // After the approach (the contact reported, the approach idle again), with the servo's gains
      // on, the field says that the servo holds the set-point, by microscope mode.
      {"STM, set-point reached", [&] { afterApproach(4, 'S', '0'); },
       "Tunnel Current Setpoint Reached - Servo is Now Active"},
      {"STM, approach idle after the contact", [&] { afterApproach(0, 'S', '0'); },
       "Tunnel Current Setpoint Reached - Servo is Now Active"},
      {"AC-mode AFM, set-point reached", [&] { afterApproach(8, 'A', 'M'); },
       "Amplitude Setpoint Reached - Servo is Now Active"},
      {"AFM, set-point reached", [&] { afterApproach(0, 'A', '0'); }, "Force Setpoint Reached - Servo is Now Active"},
      {"set-point reached, scanning",
       [&] {
         afterApproach(0, 'S', '0');
         StoreScanning(1);
       },
       "Scan in Progress"},
      {"set-point reached, Z at the edge",
       [&] {
         afterApproach(0, 'S', '0');
         g_bufferTable[0]->z_bias = 1.0f;
       },
       " Z out of Range!"},
      // The high voltage and the gains on, the motor standing, but no contact reported (an
      // approach stopped short, the voltage switched on by a sweep).
      {"idle without a reported contact", [] { g_approachState = 0; }, ""},
      {"approaching", [&] { afterApproach(1, 'S', '0'); }, ""},
      {"withdrawing", [&] { afterApproach(2, 'S', '0'); }, ""},
  };
  for (const Case& k : cases) {
    SetUp();
    g_bufferTable[0]->z_bias = 5.0f;
    g_bufferTable[0]->servo_range = 2.0f;
    g_bufferTable[0]->range_z = 10.0f;
    k.setup();
    EXPECT_EQ(g_acquisitionTimers.StatusLine(), k.text) << k.what;
  }
}

TEST_F(TimerTest, NotReadyIsReportedOnceAndOnlyWhenItMeansSomething)
{
  struct Case {
    const char* what;
    std::function<void()> setup;
    size_t boxes;
  };
  const Case cases[] = {
      {"lost controller", [] {}, 1},
      {"absent", [] { g_controllerAbsent = 1; }, 0},
      {"view only", [] { g_viewOnly = 1; }, 0},
      {"no interface", [] { g_interfaceType = 99; }, 0},
      {"connection already reported", [] { g_acquisitionTimers.notReady = 1; }, 0},
  };
  for (const Case& k : cases) {
    SetUp();
    boxes.Clear();
    g_viewMode = 1;
    k.setup();
    const bool wasReported = g_acquisitionTimers.notReady;
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), k.boxes) << k.what;
    if (k.boxes) {
      EXPECT_EQ(shown[0].text, "Controller not ready -> Acquisition aborted");
    }
    if (!wasReported) {
      for (int b = 0; b < MaxBuffers; ++b) EXPECT_EQ(g_bufferTable[b]->controller_enabled, 0) << k.what;
      EXPECT_EQ(std::count(steps.begin(), steps.end(), "enable tool"), 1) << k.what;
    }
  }
}

TEST_F(TimerTest, AuxDisplaysShowMeterValuesInVolts)
{
  MeterState m{};
  for (int i = 0; i < 12; ++i) m.values[i] = 3276.8f * i;
  PublishMeterState(m);
  g_acquisitionTimers.OnTimer(kDisplayTimer);
  const int meterOfControl[12] = {2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const std::vector<std::pair<int, double>>& shown = control_.aux;
  ASSERT_EQ(shown.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(shown[i].first, 1488 + i);
    EXPECT_NEAR(shown[i].second, meterOfControl[i], 1e-5);
  }
}

TEST_F(TimerTest, PollTimerPumpsOnlyWhereTheInterfaceNeedsIt)
{
  EXPECT_FALSE(PollTimerArmed(3));
  EXPECT_FALSE(PollTimerArmed(4));
  EXPECT_TRUE(PollTimerArmed(2));
  g_controller = &controller;
  struct Case {
    int32_t interfaceType, viewMode;
    size_t pumped;
  };
  const Case cases[] = {{1, 0, 1}, {2, 0, 0}, {1, 1, 0}};
  for (const Case& k : cases) {
    g_interfaceType = k.interfaceType;
    g_viewMode = k.viewMode;
    FakeLibrary::replies.assign(1, ScanLineReply(0, 0, {1}));
    g_acquisitionTimers.OnTimer(kAcquisitionPollTimer);
    EXPECT_EQ(1 - FakeLibrary::replies.size(), k.pumped) << k.interfaceType << " " << k.viewMode;
  }
}

class ApproachEventTest : public TimerTest {};

// At a reached set-point the ESD voltage goes out again on output 6 only from a shown ESD page whose
// voltage is not 0 V: output 6 is the inchworm page's Z offset too.
TEST_F(ApproachEventTest, SetpointResendsTheEsdVoltageOnlyFromAShownEsdPageWithAVoltage)
{
  struct Case {
    bool shown;
    float volts;
    bool resent;
  };
  const Case cases[] = {{true, 2.5f, true}, {true, 0.0f, false}, {false, 2.5f, false}, {false, 0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shown) + " " + std::to_string(c.volts));
    for (int32_t state : {4, 8}) {
      steps.clear();
      control_.esdPageVisible = c.shown;
      g_dacOutputVolts[6] = c.volts;
      g_scanSettings.apr_autostart = 1;  // no message box
      PrivateMessage m;
      m.lParam = 1;
      m.approachState = state;
      OnBufferAssignPrivateMessage(m);
      EXPECT_EQ(std::count(steps.begin(), steps.end(), "esd"), c.resent ? 1 : 0) << state;
    }
  }
  g_dacOutputVolts[6] = 0.0f;
}

TEST_F(ApproachEventTest, EventsByApproachState)
{
  auto log = [this](std::string s) { steps.push_back(std::move(s)); };
  control_.esdPageVisible = true;  // the ESD page is shown with a voltage kept
  g_dacOutputVolts[6] = 2.5f;
  // The set-point is the last of the bias settings sent to the controller.
  struct BiasSettingsController : CControllerBase {
    std::function<void()> sent;
    void DefineSetpoint(int32_t, float) override { sent(); }
  } biasController;
  biasController.sent = [=] { log("bias"); };
  g_controller = &biasController;
  struct Case {
    const char* what;
    int32_t state;
    char mode, subMode;
    float device;
    int32_t autostart;
    std::vector<std::string> steps;
    const char* box;
  };
  const std::vector<std::string> tail = {"pages", "servo", "buttons", "resolution"};
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case cases[] = {
      {"STM set-point", 4, 'S', '0', 2.0f, 0, with({"esd", "bias", "scanPage", "clearMove"}),
       "Tunnel Current Setpoint Reached - Servo is Now Active"},
      {"AC set-point", 8, 'A', 'M', 1.0f, 0, with({"esd", "bias", "scanPage"}),
       "Amplitude Setpoint Reached - Servo is Now Active"},
      {"AFM set-point", 4, 'A', '0', 1.0f, 0, with({"esd", "bias", "scanPage"}),
       "Force Setpoint Reached - Servo is Now Active"},
      {"auto-start", 4, 'S', '0', 6.0f, 1, with({"esd", "bias", "scanPage", "clearMove", "start 1"}), nullptr},
      {"withdrawn", 5, 'S', '0', 3.0f, 0, with({"hvOff"}), nullptr},
      {"crash STM", 6, 'S', '0', 3.0f, 0, with({"clearMove"}), "TIP CRASH DETECTED - unable to advance any further"},
      {"crash AFM", 6, 'A', '0', 1.0f, 0, with({}), "FORCE LIMIT EXCEEDED - unable to advance any further"},
      {"ESD done", 7, 'S', '0', 5.0f, 0, with({}), "ESD RAMP DONE - NO TUNNEL CURRENT DETECTED"},
      {"time limit", 9, 'S', '0', 2.0f, 0, with({"clearMove"}), "ACQUISITION DSP TIME LIMIT EXCEEDED"},
      {"other", 1, 'S', '0', 2.0f, 0, with({}), nullptr},
  };
  for (const Case& k : cases) {
    steps.clear();
    boxes.Clear();
    g_bufferTable[0]->op_mode = k.mode;
    g_bufferTable[0]->sub_mode = k.subMode;
    g_approachParameters[0].values[0] = k.device;
    g_scanSettings.apr_autostart = k.autostart;
    g_scanSettings.apr_switch_d = 1;
    PrivateMessage m;
    m.lParam = 1;
    m.approachState = k.state;
    g_acquisitionTimers.contactReported = 1 - g_acquisitionTimers.contactReported;
    OnBufferAssignPrivateMessage(m);
    EXPECT_EQ(steps, k.steps) << k.what;
    // Only a reached set-point makes the contact known; every other state forgets it.
    EXPECT_EQ(g_acquisitionTimers.contactReported, k.state == 4 || k.state == 8 ? 1 : 0) << k.what;
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), k.box ? 1u : 0u) << k.what;
    if (k.box) {
      EXPECT_EQ(shown[0].text, k.box);
      // A reached set-point is a success: no warning icon; a crash, a fruitless ramp or a time
      // limit is a warning.
      EXPECT_EQ(shown[0].icon, k.state == 4 || k.state == 8 ? BoxIcon::Information : BoxIcon::Exclamation) << k.what;
    }
  }
  steps.clear();
  PrivateMessage ignored;
  ignored.lParam = 0;
  ignored.approachState = 6;
  OnBufferAssignPrivateMessage(ignored);
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
}  // namespace quorra::testing
