// The AC Mode Controls logic against a fake controller with typed properties and injected
// failures, and the simulated controller's resonance.
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_log_controller.h"
#include "control/ac_mode_controller.h"
#include "control/ac_mode_session.h"
#include "control_fixture.h"
#include "data/ac_mode_values.h"
#include "data/scan_settings.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::testing {
namespace {

// Records "set <id>" and "call <id>" in order; ids in failing throw as the device would.
class FakeAcController : public AcModeController {
 public:
  // The call is logged before an injected failure throws, so the log shows each attempted write in
  // order, while the property map keeps its earlier value when the write fails.
  void SetProperty(int id, AcModeValue value) override
  {
    log.push_back("set " + std::to_string(id));
    if (failing.count(id)) throw AcModeControlError("injected");
    properties[id] = value;
  }
  // Reads leave no entry in the log. An id that was not stored before reads as a 32-bit zero, so a
  // test that needs another type has to put the property into the map first.
  AcModeValue GetProperty(int id) override
  {
    if (failing.count(id)) throw AcModeControlError("injected");
    auto it = properties.find(id);
    return it == properties.end() ? AcModeValue{int32_t{0}} : it->second;
  }
  bool Invoke(int method, int16_t argument) override
  {
    log.push_back("call " + std::to_string(method));
    arguments[method] = argument;
    if (failing.count(method)) throw AcModeControlError("injected");
    // Opening does not raise the connected event by itself. It marks the event as due and the next
    // Poll raises it, so a session that did not poll after opening would stay unconnected.
    if (method == kAcOpen && answersConnect) connectDue = true;
    // A false startSucceeds makes the start method alone report a refusal, as a return value and
    // not as an exception; the other methods still return true.
    return method != kAcStartSweep || startSucceeds;
  }
  void Poll() override
  {
    ++polls;
    if (connectDue) {
      // The mark is cleared before the event is raised, so a handler that polls again cannot
      // receive the same connected event twice.
      connectDue = false;
      Raise(kAcEventConnected);
    }
  }
  // Raises the event at once, inside the caller, so a test can check the session's reaction on the
  // next line without polling.
  void Emit(int event, float value = 0, int32_t id = 0, int32_t word = 0) { Raise(event, value, id, word); }

  // The busy property starts as a real bool, because the fallback in GetProperty would hand out a
  // 32-bit zero for it.
  std::map<int, AcModeValue> properties{{kAcBusy, false}};
  std::set<int> failing;
  std::vector<std::string> log;
  std::map<int, int16_t> arguments;
  bool answersConnect = true, connectDue = false, startSucceeds = true;
  int polls = 0;
};

// Keeps what the session asks of its window instead of doing it. The timer field holds the
// interval in milliseconds, or 0 when stopped, and nothing fires by itself: the tests call OnTimer
// where the program's timer would.
class FakeAcHost : public AcModeHost {
 public:
  void StartTimer(int ms) override { timer = ms; }
  void KillTimer() override { timer = 0; }
  void ShowProgress(int n, const char* text) override
  {
    steps = n;
    progressText = text;
  }
  void StepProgress() override { ++stepped; }
  void FlashProgressFailure() override { ++flashes; }
  void HideProgress() override {}
  // Pauses are added up and not slept, so the bound on the connect wait can be checked without
  // spending that time.
  void Pause(int ms) override { paused += ms; }
  // The progress steps and failure flashes done when the window stopped being topmost.
  void MakeNotTopmost() override { notTopmost.push_back({stepped, flashes}); }

  int timer = 0, steps = 0, stepped = 0, flashes = 0, paused = 0;
  std::vector<std::pair<int, int>> notTopmost;
  std::string progressText;
};

struct AcStoredPoint {
  int buffer, index;
  float x, value;
};

// Stands in for the spectroscopy page as the receiver of sweep points and plot loads. Points are
// kept with the buffer and index the session chose, and a load returns loadResult, so a test can
// inject a load error.
class FakeAcPage : public SpectroscopyServicesStandIn {
 public:
  bool IsAcFrequencySweep(int) override { return frequencySweep; }
  void StoreAcSweepPoint(int, int buffer, int index, float x, float value) override
  {
    stored.push_back({buffer, index, x, value});
  }
  void EndAcSweep(int) override { ++ended; }
  std::string ProfileName(int) override { return profile; }
  int LoadPlot(int, const std::string& name, const std::string& path) override
  {
    loads.push_back(name + "|" + path);
    // The number of boxes is taken at the moment of the load. This is what proves that a question
    // came before the load and not after it.
    if (messages) boxesBeforeLoad.push_back(messages->Boxes().size());
    return loadResult;
  }
  const TestMessageService* messages = nullptr;  // the boxes raised before each load are counted
  std::vector<size_t> boxesBeforeLoad;
  bool frequencySweep = true;
  std::vector<AcStoredPoint> stored;
  int ended = 0, loadResult = 0;
  std::string profile;
  std::vector<std::string> loads;
};

class AcModeSessionTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    g_acModeValues = AcModeValues{25.7f, 10.0f, 1.9f, 0.5f, 1, 1.0f, 0.01f, {1, 2, 3, 4, 5, 6, 7, 8}, 1};
    g_scanSettings.ACmode_enable = 1;
    RegisterSpectroscopyServices(&page);
  }
  // Raises the connected event without running Connect, so no property is written by a connect.
  // The log is then emptied, and a test sees the calls that follow.
  void Connected()
  {
    ac.Emit(kAcEventConnected);
    ac.log.clear();
  }
  std::vector<std::string> SweepLog()
  {
    std::vector<std::string> log;
    for (const std::string& line : ac.log) log.push_back(line);
    return log;
  }

  // The session is built with references to ac and host, so both have to be declared before it:
  // members are built in this order and destroyed in reverse.
  FakeAcController ac;
  FakeAcHost host;
  FakeAcPage page;
  AcModeSession session{ac, host};
};

// The 18 property writes come first, then methods 29 and 28, which makes 20 log entries; the
// progress runs to 18, the number of the writes. The fake's typed map also shows which type each
// value was sent as.
TEST_F(AcModeSessionTest, ConnectWritesEveryValueInOrderWithTheirTypesAndEighteenSteps)
{
  session.Connect();
  const std::vector<std::string> expected = {"set 15", "set 33", "set 1",  "set 2",  "set 3",   "set 4",  "set 5",
                                             "set 6",  "set 7",  "set 8",  "set 9",  "set 10",  "set 11", "set 12",
                                             "set 13", "set 14", "set 34", "set 32", "call 29", "call 28"};
  EXPECT_EQ(ac.log, expected);
  EXPECT_EQ(host.steps, 18);
  EXPECT_EQ(host.stepped, 18);
  EXPECT_EQ(host.progressText, "Connecting AC-mode controller ...");
  // Frequency 25.7 Hz goes as a whole 32-bit number, the phase gain 1.9 as a 16-bit 1.
  EXPECT_EQ(std::get<int32_t>(ac.properties[kAcFrequency]), 25);
  EXPECT_EQ(std::get<int16_t>(ac.properties[kAcPhaseGain]), 1);
  EXPECT_EQ(std::get<int16_t>(ac.properties[kAcPort]), 1);
  EXPECT_FLOAT_EQ(std::get<float>(ac.properties[kAcDrive]), 10.0f);
  EXPECT_EQ(std::get<int32_t>(ac.properties[kAcThreshold60 + 7]), 8);
  EXPECT_TRUE(std::get<bool>(ac.properties[kAcMacMode]));
  EXPECT_TRUE(session.Connected());
  EXPECT_EQ(host.flashes, 0);

  // Once connected, a new connect shows no progress and skips method 29.
  ac.log.clear();
  // Set to zero so that a second ShowProgress call would be noticed; otherwise the 18 of the first
  // connect would still stand here.
  host.steps = 0;
  session.Connect();
  EXPECT_EQ(host.steps, 0);
  EXPECT_EQ(ac.log.back(), "call 28");
  EXPECT_EQ(std::count(ac.log.begin(), ac.log.end(), "call 29"), 0);
}

// Two properties and one method throw. Since the fake logs before it throws, all 20 entries still
// appear, and the write after the failed "set 3" at index 4 is "set 4" at index 5. The progress
// also reaches 18, because a failed write still counts as a step.
TEST_F(AcModeSessionTest, AFailingPropertyLeavesTheOtherCallsRunning)
{
  ac.failing = {kAcPhaseGain, kAcThreshold60 + 2, kAcPrepareOpen};
  session.Connect();
  ASSERT_EQ(ac.log.size(), 20u);
  EXPECT_EQ(ac.log[4], "set 3");
  EXPECT_EQ(ac.log[5], "set 4");
  EXPECT_EQ(ac.log.back(), "call 28");
  EXPECT_EQ(host.stepped, 18);
  EXPECT_TRUE(session.Connected());
}

// The first three failures flash the progress window and show no box. The fourth shows the box,
// switches ACmode_enable off and sets the failure count back to 0.
TEST_F(AcModeSessionTest, ConnectWaitsABoundedTimeAndTheFourthFailureSwitchesTheOptionOff)
{
  ac.answersConnect = false;
  for (int attempt = 1; attempt <= 3; ++attempt) session.Connect();
  EXPECT_EQ(host.flashes, 3);
  // Each connect leaves the window no longer topmost after its 18 steps, before the failure shows.
  EXPECT_EQ(host.notTopmost, (std::vector<std::pair<int, int>>{{18, 0}, {36, 1}, {54, 2}}));
  EXPECT_LE(host.paused, 3 * AcModeSession::kConnectWaitMs);
  // The wait has to poll the controller, since the connected event is raised from Poll; pausing
  // alone would time out on a controller that does answer.
  EXPECT_GT(ac.polls, 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(g_scanSettings.ACmode_enable, 1);

  // A connect that succeeds in between neither counts nor resets the count.
  ac.answersConnect = true;
  session.Connect();
  // Losing the connection shows a box of its own, hence the Clear before the fourth failing
  // attempt: exactly one box may be counted there.
  ac.Emit(kAcEventLost);
  boxes.Clear();
  ac.answersConnect = false;
  session.Connect();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Connect to AC-mode controller failed 4 times.\nDisabling AC-mode controller.");
  EXPECT_EQ(g_scanSettings.ACmode_enable, 0);
  EXPECT_EQ(session.Failures(), 0);
}

// 101 points mean 100 intervals, so point k lies at 100000 + k * (200000 - 100000) / 100 Hz; point
// 50 is at 150000 Hz. The session works x out from its own count of point events, as an event
// carries just the measured value.
TEST_F(AcModeSessionTest, ASweepOfOneHundredOnePointsStoresPointKAtOneKilohertzSteps)
{
  Connected();
  session.StartSweep(100000, 200000, 101, 0.1f, 1, '1', 3);
  // StartSweep sends nothing yet. It sets a 10 ms timer, and the range and the start methods go
  // out in OnTimer, which also stops the timer.
  EXPECT_EQ(host.timer, 10);
  EXPECT_TRUE(ac.log.empty());
  session.OnTimer();
  EXPECT_EQ(ac.log, (std::vector<std::string>{"set 17", "set 18", "set 19", "call 25", "call 26"}));
  EXPECT_EQ(std::get<int32_t>(ac.properties[kAcSweepStart]), 100000);
  EXPECT_EQ(std::get<int32_t>(ac.properties[kAcSweepEnd]), 200000);
  EXPECT_EQ(std::get<int32_t>(ac.properties[kAcSweepIntervals]), 100);
  EXPECT_EQ(ac.arguments[kAcStartSweep], 1);
  EXPECT_EQ(host.timer, 0);

  // Set before the points arrive, because the last point ends the sweep and the session then reads
  // the frequency back: 150000 Hz is shown as 150 kHz.
  ac.properties[kAcFrequency] = int32_t{150000};
  for (int k = 0; k < 101; ++k) ac.Emit(kAcEventPoint, 0.5f * k);
  ASSERT_EQ(page.stored.size(), 101u);
  for (int k : {0, 1, 50, 100}) {
    EXPECT_EQ(page.stored[k].index, k);
    EXPECT_EQ(page.stored[k].buffer, 3);
    EXPECT_FLOAT_EQ(page.stored[k].x, 100000.0f + 1000.0f * k);
    EXPECT_FLOAT_EQ(page.stored[k].value, 0.5f * k);
  }
  // The sweep is over: the controller's frequency is shown in kHz, the stored Hz value stays.
  EXPECT_FLOAT_EQ(session.ShownFrequencyKhz(), 150.0f);
  EXPECT_FLOAT_EQ(g_acModeValues.frequency, 25.7f);
  EXPECT_EQ(host.timer, 1000);
  EXPECT_FALSE(session.SweepRunning());
  // Further points are not stored.
  ac.Emit(kAcEventPoint2, 1.0f);
  EXPECT_EQ(page.stored.size(), 101u);
}

// The three starts end at different places: without a connection nothing is begun, so the page is
// not told of an end; one point would leave no interval and ends the sweep without a box; a
// refusal shows up once OnTimer has sent the start.
TEST_F(AcModeSessionTest, SweepStartsThatCannotRun)
{
  struct Case {
    const char* name;
    bool connected;
    int points;
    bool startSucceeds;
    const char* box;
  };
  const Case cases[] = {
      {"not connected", false, 11, true, "AC mode controller not connected"},
      {"one point", true, 1, true, nullptr},
      {"refused by the controller", true, 11, false, "Unable to start sweep."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own controller, host and session, so neither a connection nor a timer
    // carries over. The page and the boxes are shared and have to be reset by hand.
    FakeAcController fresh;
    FakeAcHost freshHost;
    fresh.startSucceeds = c.startSucceeds;
    AcModeSession s(fresh, freshHost);
    if (c.connected) fresh.Emit(kAcEventConnected);
    page.ended = 0;
    boxes.Clear();
    s.StartSweep(1000, 2000, c.points, 0, 1, '1', 0);
    if (freshHost.timer) s.OnTimer();
    EXPECT_FALSE(s.SweepRunning());
    EXPECT_EQ(freshHost.timer, 0);
    if (c.box) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, c.box);
    } else {
      EXPECT_TRUE(boxes.Boxes().empty());
    }
    EXPECT_EQ(page.ended, c.connected ? 1 : 0);
  }
}

TEST_F(AcModeSessionTest, AStartWhileBusyWaitsForReadyAndAStopRestoresTheSavedFrequency)
{
  Connected();
  // With busy set, the start is held back in the waiting state, and a timer tick there sends
  // nothing. The ready event moves it to the due state, and the next tick sends the start.
  ac.properties[kAcBusy] = true;
  session.StartSweep(1000, 3000, 3, 0, 1, '2', 0);
  EXPECT_EQ(session.State(), kAcSweepWaitReady);
  session.OnTimer();
  EXPECT_TRUE(ac.log.empty());  // nothing at all while waiting
  ac.Emit(kAcEventReady);
  EXPECT_EQ(session.State(), kAcSweepStartDue);
  session.OnTimer();
  EXPECT_EQ(ac.log.back(), "call 27");  // an input other than '1'
  // The start method's argument is 2 for this sweep, where the earlier sweep with input '1' passed
  // 1.
  EXPECT_EQ(ac.arguments[kAcStartSweep], 2);

  // Stop while the controller is busy: abort, wait for ready, then the saved frequency returns.
  ac.properties[kAcFrequency] = int32_t{32768};
  // Saves 32768 Hz. The property is then changed to 2000, so the value read at the end can only
  // come from the restoring write.
  session.SaveFrequency();
  ac.properties[kAcFrequency] = int32_t{2000};
  // A fifth argument of 0 stops, where the starts pass 1. The busy property is still true here, so
  // the stop has to abort and wait for the ready event before the frequency may be written.
  session.StartSweep(0, 0, 0, 0, 0, '2', 0);
  EXPECT_EQ(ac.log.back(), "call 31");
  EXPECT_EQ(session.State(), kAcSweepAborting);
  EXPECT_EQ(host.timer, 1000);
  ac.Emit(kAcEventReady);
  session.OnTimer();
  EXPECT_EQ(std::get<int32_t>(ac.properties[kAcFrequency]), 32768);
  EXPECT_EQ(session.State(), kAcSweepIdle);
}

TEST_F(AcModeSessionTest, ControllerRequestsLossAndParametersRead)
{
  std::vector<std::string> log;
  CommandLogController logging(log);
  g_controller = &logging;
  ac.Emit(kAcEventRequest, 0, 5, 1);
  EXPECT_EQ(log, std::vector<std::string>{"DefineBoolParameter(5, 1)"});

  Connected();
  // The sweep is running when the connection goes, so the loss must also end it: the page is told
  // once, and a deferred action is posted along with the box.
  session.StartSweep(1000, 2000, 5, 0, 1, '1', 0);
  session.OnTimer();
  ac.Emit(kAcEventLost);
  EXPECT_FALSE(session.Connected());
  EXPECT_FALSE(session.SweepRunning());
  EXPECT_EQ(page.ended, 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Connection to ACmode controller lost!\nPlease check AC mode controller and\npress 'connect' button in "
            "'AC Mode controls' window.");
  EXPECT_EQ(g_deferredAction.action, 11);
  EXPECT_EQ(g_deferredAction.state, 5);

  // The two values are stored with the types the session writes them in, 32-bit for the frequency
  // and 16-bit for the phase gain. Both come back as floats, the frequency still in Hz.
  ac.properties[kAcFrequency] = int32_t{123456};
  ac.properties[kAcPhaseGain] = int16_t{7};
  EXPECT_EQ(session.ReadParameters(), 0);
  EXPECT_FLOAT_EQ(g_acModeValues.frequency, 123456.0f);
  EXPECT_FLOAT_EQ(g_acModeValues.phaseGain, 7.0f);
  // One property that cannot be read makes the whole call return -1.
  ac.failing = {kAcDrive};
  EXPECT_EQ(session.ReadParameters(), -1);
}

TEST_F(AcModeSessionTest, FrequencyPlotLoadsThePlotOfTheModeFromThePreferenceSet)
{
  g_bufferTable[0]->op_mode = 'A';
  g_bufferTable[0]->sub_mode = 'M';
  ac.Emit(kAcEventShowPlot);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "AC mode controller not connected");
  boxes.Clear();
  Connected();
  ac.Emit(kAcEventShowPlot);
  ASSERT_EQ(page.loads.size(), 1u);
  const std::string& load = page.loads[0];
  // rfind with position 0 looks at the start of the string alone, so this is a test for the
  // prefix.
  EXPECT_EQ(load.rfind("AFM ACmode Frequency Plot|", 0), 0u);
  EXPECT_NE(load.find("Preferences/"), std::string::npos);
  EXPECT_EQ(load.find('\\'), std::string::npos);
  // The last 30 characters are the slash and the file name, so the file is checked whatever folder
  // comes before it.
  EXPECT_EQ(load.substr(load.size() - 30), "/AFM ACmode Frequency Plot.ivs");
  EXPECT_TRUE(boxes.Boxes().empty());

  page.loadResult = -4;
  ac.Emit(kAcEventShowPlot);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Parameters in file don't match currently used ones.");
}

// The plot's file empties every curve of the live page: curves never saved are asked about before
// the load and Cancel loads nothing (the page keeps its plot and curves); OK loads, and saved curves
// are replaced without a question.
TEST_F(AcModeSessionTest, FrequencyPlotAsksBeforeItReplacesUnsavedCurves)
{
  struct Case {
    const char* what;
    bool saved;
    int answer;  // 0: no question expected
  };
  const Case cases[] = {
      {"unsaved curves, Cancel", false, kIdCancel},
      {"unsaved curves, OK", false, kIdOk},
      {"saved curves", true, 0},
  };
  const std::string question =
      "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nOpen the frequency plot anyway ?";
  g_bufferTable[0]->op_mode = 'A';
  g_bufferTable[0]->sub_mode = 'M';
  page.profile = "AFM IV spectroscopy";
  page.messages = &boxes;
  Connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto live = std::make_unique<SpectroscopyPage>();
    live->data_channels = 200;
    live->buffers[2].points[0] = {0.5f, 1.25f, 0.5f, 0, {}, 1};
    live->dataSaved[0] = c.saved ? 1 : 0;
    g_spectroscopyPages[0] = live.get();
    boxes.Clear();
    page.loads.clear();
    page.boxesBeforeLoad.clear();
    if (c.answer) boxes.QueueAnswer(c.answer);

    ac.Emit(kAcEventShowPlot);

    const std::vector<MessageBoxRequest> shown = boxes.Boxes();
    if (c.answer) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, question);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    if (c.answer == kIdCancel) {
      EXPECT_TRUE(page.loads.empty()) << "the plot's file was loaded over the curves";
    } else {
      ASSERT_EQ(page.loads.size(), 1u);
      EXPECT_EQ(page.loads[0].rfind("AFM ACmode Frequency Plot|", 0), 0u);
      EXPECT_EQ(page.boxesBeforeLoad, std::vector<size_t>{c.answer ? 1u : 0u}) << "asked before the load";
    }
    // The page is destroyed at the end of this round, so the global pointer must not outlast it.
    g_spectroscopyPages[0] = nullptr;
  }
}

// With a resonance at 150 kHz, a quality of 40 and a drive of 10, the amplitude is 1.0 at the peak
// and 10 * 0.1 / 40 = 0.025 far below it.
TEST(SimulatedAcModeController, ResonatesConnectsAndSweepsWithTypedProperties)
{
  SimulatedAcModeController sim(150000.0, 40.0);
  // At resonance the amplitude is drive / 10; far below it, drive / (10 q).
  EXPECT_NEAR(sim.Amplitude(150000.0), 1.0, 1e-9);
  EXPECT_NEAR(sim.Amplitude(1.0), 10.0 * 0.1 / 40.0, 1e-6);
  EXPECT_LT(sim.Amplitude(140000.0), sim.Amplitude(149000.0));
  EXPECT_LT(sim.Amplitude(160000.0), sim.Amplitude(151000.0));
  // Three writes are refused by an exception: a float for the 32-bit frequency, an id that does
  // not exist, and the busy flag, which can be read but not set.
  EXPECT_THROW(sim.SetProperty(kAcFrequency, 1.5f), AcModeControlError);
  EXPECT_THROW(sim.SetProperty(99, int32_t{1}), AcModeControlError);
  EXPECT_THROW(sim.SetProperty(kAcBusy, true), AcModeControlError);

  struct Sink : AcModeEventSink {
    bool OnAcModeEvent(int event, float value, int32_t, int32_t) override
    {
      events.push_back(event);
      if (event == kAcEventPoint) values.push_back(value);
      return true;
    }
    std::vector<int> events;
    std::vector<float> values;
  } sink;
  sim.SetSink(&sink);
  EXPECT_FALSE(sim.Invoke(kAcStartSweep, 1));  // not connected yet
  sim.Invoke(kAcOpen, 0);
  sim.Poll();
  EXPECT_EQ(sink.events, std::vector<int>{kAcEventConnected});
  sim.SetProperty(kAcSweepStart, int32_t{100000});
  sim.SetProperty(kAcSweepEnd, int32_t{200000});
  sim.SetProperty(kAcSweepIntervals, int32_t{100});
  ASSERT_TRUE(sim.Invoke(kAcStartSweep, 1));
  EXPECT_TRUE(std::get<bool>(sim.GetProperty(kAcBusy)));
  // One poll delivers at most one point, and 120 polls are more than the 101 points need, so the
  // surplus shows that no point follows the last. With steps of 1000 Hz the peak falls on (150000
  // - 100000) / 1000 = 50.
  for (int k = 0; k < 120; ++k) sim.Poll();
  ASSERT_EQ(sink.values.size(), 101u);
  EXPECT_FALSE(std::get<bool>(sim.GetProperty(kAcBusy)));
  // The peak lies at point 50 (150 kHz).
  const auto peak = std::max_element(sink.values.begin(), sink.values.end()) - sink.values.begin();
  EXPECT_EQ(peak, 50);
  EXPECT_EQ(std::get<int32_t>(sim.GetProperty(kAcFrequency)), 200000);
  sim.Disconnect();
  sim.Poll();
  EXPECT_EQ(sink.events.back(), kAcEventLost);
  // The sink is declared after the simulated controller and is destroyed before it, so it is
  // detached while it still exists.
  sim.SetSink(nullptr);
}

}  // namespace
}  // namespace quorra::testing
