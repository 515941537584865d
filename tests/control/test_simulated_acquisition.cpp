// A long scan and a run of spectroscopy sweeps on the simulated controller through g_controller
// only: the worker thread pumps while this thread plays the user-interface side (queued calls,
// the 500 ms heartbeat, drawing the lines as they arrive, switching buffers and changing the
// group enables). Built with ThreadSanitizer this is the race check of the pump.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>

#include "app/services.h"
#include "app/work_blocks.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timers.h"
#include "control/controller_library_binding.h"
#include "control/current_buffer.h"
#include "control/group_enable.h"
#include "control/motor_approach.h"
#include "control/private_message.h"
#include "control/services.h"
#include "control_fixture.h"
#include "data/scan_settings.h"
#include "display/rendering.h"
#include "platform/message_boxes.h"

namespace quorra::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSize = 64;

// What the user-interface thread does to the state the worker must leave alone, one action per
// step in turn.
class UiSide {
 public:
  explicit UiSide(bool otherGroups) : otherGroups_(otherGroups) {}

  void Step()
  {
    BufferRecord& cur = *g_bufferTable[g_currentBuffer];
    switch (step_++ % 5) {
      case 0:  // a full redraw of the current tile, lines being written included
        RenderBufferToDib(pixels_.data(), &cur, 0, 0, 0, cur.samples_y);
        break;
      case 1: {  // the lines acquired so far, counted into the renderer's histogram
        const int lines = LoadValidCount(cur) / cur.samples_x;
        if (lines < 1) break;
        RenderBufferToDib(pixels_.data(), &cur, 1, 1, 0, lines);
        const uint32_t* histogram = reinterpret_cast<const uint32_t*>(g_lineAccumulator);
        int64_t counted = 0;
        for (int i = 0; i < 65536; ++i) counted += histogram[i];
        EXPECT_EQ(counted, int64_t{lines} * cur.samples_x) << "the histogram was changed while it was built";
        ++histograms;
        break;
      }
      case 2:  // automatic contrast: the histogram of the rendered values sets the display window
        AutoAdjustDisplayWindow(cur);
        break;
      case 3: {  // the buffer tabs: the other buffer of the scanning group, or another group
        const int next = otherGroups_ && g_currentBuffer < 2 ? 2 : g_currentBuffer == 0 ? 1 : 0;
        SetCurrentBuffer(next, false);
        ++switches;
        break;
      }
      case 4:  // the Enable tool: the current group is made the controller's again
        ClearControllerEnabledFlags();
        EnableGroupOnController(g_currentBuffer);
        ++enableChanges;
        break;
    }
  }

  int histograms = 0;
  int switches = 0;
  int enableChanges = 0;

 private:
  bool otherGroups_;
  int step_ = 0;
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(kDisplayPixelsSize);
};

class SimulatedAcquisitionTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = *g_bufferTable[b];
      r.samples_x = r.samples_y = kSize;
      r.Group_id = b;
      r.controller_enabled = 0;
    }
    AllocateBufferMemory();
    // Buffers 0 and 1 form the scanning group; 2 and 3 a group of their own.
    for (int b = 0; b < 4; ++b) {
      BufferRecord& r = *g_bufferTable[b];
      r.Group_id = b < 2 ? 0 : 2;
      r.controller_enabled = b < 2;
      r.op_mode = 'S';
      r.source_mode = 18 + b % 2;  // the X and Y position inputs
      r.next_collect_mode = 1;
      // What enabling a group sends again: the scan area and speed that Connect() sends.
      r.line_freq = 50.0f;
      r.start_x = r.start_y = 10000.0f;
      r.length_x = r.length_y = 10.0f;
      r.scan_rot = 0.0f;
      float* c = r.calibration.values;
      c[kCalXSens0] = c[kCalYSens0] = 50.0f;
      c[kCalMaxXVolt] = c[kCalMaxYVolt] = c[kCalMaxZVolt] = 210.0f;
      c[kCalServoSense] = 1.0f;
      c[16] = 0.0f;
      c[17] = 1.0f;
      c[kCalMaxBias] = 10.0f;
    }
    g_interfaceType = 4;
    g_viewMode = 1;
    g_acquisitionRunning = 1;
    g_acquisitionTimers.displayActive = 1;
    g_controller = &g_libController;
  }
  void TearDown() override
  {
    StopAcquisitionThread();
    g_controller->DisableData();
    g_controller->Close();
    DrainUiCalls();
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage, nullptr);
    g_spectroscopyPages[0] = nullptr;
    g_acquisitionRunning = 1;
    g_scanSettings.ScanPreset = ScanSettings{}.ScanPreset;
    g_controller = &g_nullController;
    ControlTest::TearDown();
  }

  // Connects, starts the worker and sends what a scan of the current group needs.
  void Connect()
  {
    ASSERT_TRUE(g_libController.Binding().IsLoaded());
    ASSERT_EQ(g_controller->Initialize(nullptr), 1);
    ASSERT_EQ(g_controller->Connect(), 0);
    ASSERT_EQ(g_viewMode.load(), 0);
    StartAcquisitionThread();
    g_controller->SetRelay(1);
    g_controller->SendBufferParameters(0);
    g_controller->DefineFloatParameter(0, 'r', 0.0f);
    g_controller->DefineFloatParameter(0, 'n', 50.0f);  // 50 lines per second, sent doubled
    g_controller->ArrangeBuffers();
    g_controller->DefineNewScanArea(0, 10000.0f, 10000.0f, 100.0f, 100.0f);
    g_controller->DefineDataSources();
  }

  // One turn of the user-interface thread's loop: queued calls, the heartbeat when it is due,
  // one action of the UI side.
  void UiTurn(UiSide& ui)
  {
    DrainUiCalls();
    if (Clock::now() >= nextTick_) {
      g_acquisitionTimers.OnTimer(kDisplayTimer);
      nextTick_ += std::chrono::milliseconds(500);
    }
    ui.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  Clock::time_point nextTick_ = Clock::now();
  // Kept by the fixture: calls the worker queued are still run in TearDown.
  struct Monitor : ControlServicesStandIn {
    int updates = 0;
    void UpdateSignalMonitor() override { ++updates; }
  } monitor_;
};

TEST_F(SimulatedAcquisitionTest, PumpAndUiThreadRunAScanTogether)
{
  const int heartbeatsBefore = ShellServicesStandInObject().CallCount("UpdateStatusBar");
  const int& monitorUpdates = monitor_.updates;
  RegisterControlServices(&monitor_);
  Connect();

  UiSide ui(false);
  constexpr int kFrames = 5;
  int frames = 0;
  int64_t linesSeen = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  // The heartbeat's end-of-frame step may take a completed frame before this loop sees it: it
  // counts it in frames_done and, with the preset reached, leaves the restart to this loop.
  g_scanSettings.ScanPreset = 0;
  int32_t framesCounted = g_scanSettings.frames_done;
  g_controller->DefineScan(1);
  while (frames < kFrames && Clock::now() < deadline) {
    UiTurn(ui);
    // What drawing does: read the rows that are complete.
    const BufferRecord& x = *g_bufferTable[0];
    const int32_t valid = LoadValidCount(x);
    if (valid > 0 && valid <= kSize * kSize) linesSeen += x.samples[valid - 1] != 0;
    // The end-of-frame step's turn: a completed frame whose scan has ended.
    const bool counted = g_scanSettings.frames_done != framesCounted;
    if ((g_frameComplete.load() == 1 || counted) && LoadScanning() == 0) {
      g_frameComplete = 0;
      framesCounted = g_scanSettings.frames_done;
      ++frames;
      EXPECT_EQ(g_scanFilledFrame.load(), 1) << "frame " << frames;
      // The marker goes to the buffer that was current when the frame completed.
      EXPECT_EQ(g_bufferTable[0]->frame_complete + g_bufferTable[1]->frame_complete, 1) << "frame " << frames;
      for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(LoadValidCount(*g_bufferTable[b]), kSize * kSize);
        EXPECT_EQ(g_bufferTable[b]->partial_data, 0) << "frame " << frames << " buffer " << b;
      }
      const uint16_t* xs = g_bufferTable[0]->samples;
      const uint16_t* ys = g_bufferTable[1]->samples;
      for (int row = 0; row < kSize; ++row)
        for (int i = 1; i < kSize; ++i)
          ASSERT_GT(xs[row * kSize + i], xs[row * kSize + i - 1]) << "row " << row << " pixel " << i;
      for (int row = 1; row < kSize; ++row) ASSERT_GT(ys[row * kSize], ys[(row - 1) * kSize]) << row;
      g_bufferTable[0]->frame_complete = g_bufferTable[1]->frame_complete = 0;
      if (frames < kFrames) g_controller->DefineScan(1);
    }
  }
  EXPECT_EQ(frames, kFrames) << "valid " << LoadValidCount(*g_bufferTable[0]) << " scanning " << LoadScanning();
  EXPECT_GT(linesSeen, 0);
  EXPECT_GT(ui.histograms, 0);
  EXPECT_GT(ui.switches, 0);
  EXPECT_GT(ui.enableChanges, 0);
  DrainUiCalls();
  EXPECT_EQ(g_hardwareInfo.received, 1);
  EXPECT_EQ(g_hardwareInfo.frequency, 40.0f);
  EXPECT_GT(ShellServicesStandInObject().CallCount("UpdateStatusBar"), heartbeatsBefore);
  EXPECT_GT(monitorUpdates, 0) << "meter replies reach the signal monitor";
  EXPECT_EQ(g_viewMode.load(), 0) << "no communication error";
  EXPECT_EQ(g_bufferTable[0]->scan_dir, 0);
  EXPECT_TRUE(AcquisitionThreadActive());
  StopAcquisitionThread();
  EXPECT_FALSE(AcquisitionThreadActive());
}

TEST_F(SimulatedAcquisitionTest, PumpAndUiThreadRunSweepsTogether)
{
  Connect();
  auto page = std::make_unique<SpectroscopyPage>();
  constexpr int kPoints = 100;
  page->data_channels = kPoints;
  page->scaleFactors[kFirstInputControl] = 1.0f;
  SpectroscopySweepDefinition& sweep = page->sweep;
  sweep.command = 1;
  sweep.inputChannel = '2';
  sweep.outputChannel = '1';
  sweep.points = kPoints;
  sweep.start = -1.0f;
  sweep.end = 1.0f;
  sweep.timePerPoint = 100.0f;
  sweep.averages = 1.0f;
  sweep.repeat = 1.0f;
  g_spectroscopyPages[0] = page.get();

  // The page's own handling of a finished curve: it is complete when the message arrives.
  std::vector<int32_t> curves;
  SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage, [&](const PrivateMessage& m) {
    ASSERT_EQ(m.wParam, 0);
    ASSERT_GE(m.lParam, 0);
    ASSERT_LT(m.lParam, 26);
    curves.push_back(m.lParam);
    EXPECT_EQ(page->sweep.curvePending[m.lParam], 1);
    for (int i = 0; i < kPoints; ++i) ASSERT_EQ(page->buffers[m.lParam].points[i].valid, 1u) << i;
    page->sweep.curvePending[m.lParam] = 0;
  });

  UiSide ui(true);
  constexpr int kSweeps = 12;
  int defined = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (static_cast<int>(curves.size()) < kSweeps && Clock::now() < deadline) {
    // The controller takes a sweep only for a buffer of the group it scans: the UI side switches
    // to the other group for a turn, and a sweep started then would be refused.
    if (static_cast<int>(curves.size()) == defined && BufferGateOpen(g_currentBuffer)) {
      // Each sweep goes to the next curve letter, as the page's repeat does.
      sweep.buffer = static_cast<float>(defined % 26);
      g_controller->DefineSpectroscopy(&sweep);
      ++defined;
    }
    UiTurn(ui);
  }
  ASSERT_EQ(static_cast<int>(curves.size()), kSweeps);
  for (int k = 0; k < kSweeps; ++k) EXPECT_EQ(curves[k], k % 26) << "curve " << k;
  EXPECT_GT(ui.histograms + ui.switches + ui.enableChanges, 3);
  EXPECT_EQ(g_viewMode.load(), 0) << "no communication error";
}

// The approach device a fresh machine is set up for, the stepper motor with its default values,
// reaches contact on the simulated controller, and the state change reaches the window that tells
// the operator.
TEST_F(SimulatedAcquisitionTest, StepperApproachReachesContactAndTellsTheOperator)
{
  g_approachParameters[0] = kDefaultApproachParameters;
  g_approachParameters[0].values[0] = 6.0f;
  TestMessageService boxes;
  ScopedMessageService boxScope{boxes};
  InstallBufferAssignMessageHandler();
  Connect();
  MotorApproach approach;
  ASSERT_TRUE(approach.Approach());
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (boxes.Boxes().empty() && Clock::now() < deadline) {
    DrainUiCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow, nullptr);
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Tunnel Current Setpoint Reached - Servo is Now Active");
  EXPECT_EQ(g_highVoltageOn, 1);
}

// The status field says that the set-point is reached and the servo active only once the controller
// has reported the contact: not after an approach the operator stopped before contact, nor after a
// sweep's START switched the high voltage on again; after a reported contact it does, until the
// high voltage goes off.
TEST_F(SimulatedAcquisitionTest, TheStatusFieldSaysTheSetpointIsReachedOnlyAfterAReportedContact)
{
  g_approachParameters[0] = kDefaultApproachParameters;
  g_approachParameters[0].values[0] = 6.0f;
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferRecord& r = *g_bufferTable[b];
    r.i_servo_gain = r.p_servo_gain = 5.0f;  // the servo's gains on
    r.z_bias = 100.0f;
    r.servo_range = 20.0f;
    r.range_z = 210.0f;
  }
  TestMessageService boxes;
  ScopedMessageService boxScope{boxes};
  InstallBufferAssignMessageHandler();
  std::vector<std::string> shown;
  StatusLineLog mainFrame(shown, "");
  RegisterShellServices(&mainFrame);
  // What the field says after the next heartbeat, the acquisition's events handled first.
  auto statusField = [&] {
    DrainUiCalls();
    shown.clear();
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    const auto text = std::find_if(shown.begin(), shown.end(), [](const std::string& s) { return s != "status bar"; });
    return text == shown.end() ? std::string("(none)") : *text;
  };
  // Runs the user-interface side until `done` holds.
  auto until = [&](auto done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done() && Clock::now() < deadline) {
      DrainUiCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    DrainUiCalls();
    return done();
  };
  Connect();
  const std::string reached = "Tunnel Current Setpoint Reached - Servo is Now Active";

  // Approach, and Stop while the motor still closes in: with a stop level the current never
  // reaches, no contact.
  MotorApproach approach;
  const float stopLevel = g_scanSettings.pzd_stop_na;
  g_scanSettings.pzd_stop_na = 1000.0f;
  ASSERT_TRUE(approach.Approach());
  ASSERT_TRUE(until([] { return g_approachState.load() == 1; })) << "the motor never moved";
  approach.Stop();
  ASSERT_TRUE(until([] { return g_approachState.load() == 0; })) << "the motor never stopped";
  EXPECT_TRUE(boxes.Boxes().empty()) << "no contact was reported";
  EXPECT_EQ(g_highVoltageOn, 1);
  EXPECT_EQ(statusField(), "") << "an approach stopped before contact";

  // The high voltage off, and on again by a sweep's START ("HV and feedback will now be enabled !").
  ASSERT_TRUE(TurnHighVoltageOff());
  EXPECT_EQ(statusField(), " HV off - Approach to turn on");
  ASSERT_TRUE(TurnHighVoltageOn());
  EXPECT_EQ(statusField(), "") << "the high voltage switched on for a sweep";

  // An approach to contact, which the controller reports.
  g_scanSettings.pzd_stop_na = stopLevel;
  ASSERT_TRUE(approach.Approach());
  ASSERT_TRUE(until([&] { return !boxes.Boxes().empty(); })) << "no contact within a minute";
  ASSERT_TRUE(until([] { return g_approachState.load() == 0; }));
  EXPECT_EQ(boxes.Boxes()[0].text, reached);
  EXPECT_EQ(statusField(), reached) << "after the reported contact";
  EXPECT_EQ(statusField(), reached) << "and on the heartbeats after it";

  // The high voltage off and on again: the contact is no longer known.
  ASSERT_TRUE(TurnHighVoltageOff());
  ASSERT_TRUE(TurnHighVoltageOn());
  EXPECT_EQ(statusField(), "");
  SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow, nullptr);
  RegisterShellServices(nullptr);
}

// The program on a controller library it has just loaded, as it is after start: the copy under a
// file of its own is a module the loader has not loaded yet, so the simulated controller starts
// from its starting values, not from what earlier tests left in the library beside the executable.
class FreshSimulationTest : public SimulatedAcquisitionTest {
 protected:
  void SetUp() override
  {
    SimulatedAcquisitionTest::SetUp();
    std::string folder = QDir::tempPath().toStdString() + "/quorra-fresh-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    copy_ = folder + "/libtarvix.so";
    std::ifstream from(ExecutableFolder() + "libtarvix.so", std::ios::binary);
    std::ofstream to(copy_, std::ios::binary);
    to << from.rdbuf();
    to.close();
    g_libController.Binding().Load(copy_);
    ASSERT_TRUE(g_libController.Binding().IsLoaded());
    RegisterControlServices(&servo_);
    // Not yet seen a meter reply: its Z voltage is never 1000 V.
    MeterState unseen{};
    unseen.zVoltage = 1000.0f;
    PublishMeterState(unseen);
  }
  void TearDown() override
  {
    SimulatedAcquisitionTest::TearDown();
    g_libController.Binding().Load();
    std::remove(copy_.c_str());
    std::remove(copy_.substr(0, copy_.rfind('/')).c_str());
    PublishMeterState(MeterState{});
  }
  // Runs the user-interface side until the worker has taken a meter reply.
  bool FirstMeterReply()
  {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (ReadMeterState().zVoltage == 1000.0f && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    DrainUiCalls();
    return ReadMeterState().zVoltage != 1000.0f;
  }

  // The Servo window's force set-point as the worker hands it over.
  struct ServoPage : ControlServicesStandIn {
    std::vector<std::pair<int, float>> forceSetpoints;
    void StoreForceSetpoint(int buffer, float value) override { forceSetpoints.emplace_back(buffer, value); }
  } servo_;
  std::string copy_;
};

// A program that starts in AC-AFM keeps the force set-point it was given: the controller reports no
// new AC set-point before an approach has made one (about -1.19e-6 V, below 0).
TEST_F(FreshSimulationTest, TheFirstMeterReplyInAcAfmLeavesTheForceSetpoint)
{
  for (int b = 0; b < MaxBuffers; ++b) {
    g_bufferTable[b]->op_mode = 'A';
    g_bufferTable[b]->sub_mode = 'M';
    g_bufferTable[b]->force_setpnt = 2.5f;
  }
  Connect();
  ASSERT_TRUE(FirstMeterReply());
  EXPECT_LT(ReadMeterState().acAmplitude, 0.0f);
  EXPECT_EQ(servo_.forceSetpoints, (std::vector<std::pair<int, float>>{}));
  EXPECT_EQ(g_bufferTable[0]->force_setpnt, 2.5f);
}

// The approach page's Stop on a program just connected, before any approach and before any buffer
// parameters went out, with a direct approach (approach range 0) of the stepper motor: the
// controller puts back the servo range and offset saved before an approach, 215 V and 0, and reports
// its offset changed; every buffer takes the Z headroom it reports, 210 V (its maximum Z 210 V minus
// the offset 0).
TEST_F(FreshSimulationTest, AnApproachStopBeforeAnyApproachGivesTheBuffersTheControllersHeadroom)
{
  ApproachParameters direct = kDefaultApproachParameters;
  direct.values[0] = 6.0f;
  direct.values[14] = 0.0f;
  programState.Set(g_approachParameters[0], direct);
  for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->z_bias = 105.0f;
  ASSERT_EQ(g_controller->Initialize(nullptr), 1);
  ASSERT_EQ(g_controller->Connect(), 0);
  StartAcquisitionThread();
  ASSERT_TRUE(FirstMeterReply());
  EXPECT_EQ(g_bufferTable[0]->z_bias, 105.0f) << "the first meter reply reports no offset change";
  MotorApproach().Stop();
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (g_bufferTable[0]->z_bias == 105.0f && Clock::now() < deadline) {
    DrainUiCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int b = 0; b < MaxBuffers; ++b) EXPECT_EQ(g_bufferTable[b]->z_bias, 210.0f) << "buffer " << b;
}

}  // namespace
}  // namespace quorra::testing
