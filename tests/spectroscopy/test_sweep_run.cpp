// START, STOP, CONTINUE, slow points phase by phase and the completion of fast curves.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>

#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "page_fixture.h"
#include "platform/number_text.h"
#include "platform/window_registry.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/services.h"
#include "spectroscopy/sweep_run.h"

namespace quorra::test {
namespace {

// An I-V page: output 1 swept from -1 to 1 V in 4 points, measured on input 1.
class SweepRun : public PageTest {
 protected:
  void SetUp() override
  {
    PageTest::SetUp();
    SetCode(*page, 1, "S1");
    SetCode(*page, 3, "I1");
    std::strcpy(page->profile.units[3], "V");
    page->scaleFactors[1] = page->scaleFactors[3] = 1;
    page->output_low = -1;
    page->output_high = 1;
    page->data_channels = 4;
    page->currentBuffer = 2;
    page->store_aux = 0;  // the first channel alone unless a test switches the others on
    page->aux_input_id = page->ch3_input_id = 99;
    g_viewMode.store(0);
    // The previous curve of buffer C, with its undo copy from an earlier START.
    for (int i = 0; i < 4; ++i) page->buffers[2].points[i] = {1, 5, 1, 0, {}, 1};
    page->undo[2].points[0] = {1, 9, 1, 0, {}, 1};
  }
};

TEST_F(SweepRun, RefusedStartLeavesTheCurveAndItsUndoCopy)
{
  struct Case {
    int sweep, fixed;
    float low, high;
    const char* message;
  } cases[] = {
      {5, 5, -1, 1, "SWEEP and FIXED are set in same control, please correct"},
      {3, -1, -1, 1, "invalid sweep id"},
      {1, -1, 1, 1, "sweep range equals 0, please correct"},
  };
  for (const Case& c : cases) {
    messages.Clear();
    page->sweep_index = c.sweep;
    page->fixed_index = c.fixed;
    page->output_low = c.low;
    page->output_high = c.high;
    EXPECT_FALSE(StartSweep(*page)) << c.message;
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, c.message);
    EXPECT_EQ(page->buffers[2].points[3].valid, 1u) << c.message;
    EXPECT_EQ(page->undo[2].points[0].y, 9) << c.message;
    EXPECT_EQ(page->sweepRunning, 0);
  }
  EXPECT_EQ(controller.calls, 0);
}

TEST_F(SweepRun, ARangeTypedToZeroAtZeroVoltsIsRefusedAtStart)
{
  // The typed ends keep a thousandth of the other end apart, which is nothing at 0 V.
  page->fixed_index = -1;
  ApplyParameter(*page, kParamSweepEnd, 0, 0, 0.0f, false);
  ApplyParameter(*page, kParamSweepStart, 0, 0, 0.0f, false);
  EXPECT_EQ(page->output_low, 0.0f);
  EXPECT_EQ(page->output_high, 0.0f);
  controller.calls = 0;
  EXPECT_FALSE(StartSweep(*page));
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "sweep range equals 0, please correct");
  EXPECT_EQ(controller.calls, 0);
}

TEST_F(SweepRun, SlowSweepWhileElectrochemistrySweepsIsRefused)
{
  SpectroscopyPage* previous = g_spectroscopyPages[1];
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->sweepRunning = 1;
  g_spectroscopyPages[1] = ec.get();
  page->slowSweep = 1;
  page->fixed_index = -1;
  EXPECT_FALSE(StartSweep(*page));
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Simultaneous EC and SLOW spectroscopy sweeps (i.e. AFM IV) are not possible!");
  EXPECT_EQ(ec->sweepRunning, 1);
  g_spectroscopyPages[1] = previous;
}

TEST_F(SweepRun, NothingStartsInViewMode)
{
  g_viewMode.store(1);
  page->fixed_index = -1;
  EXPECT_FALSE(StartSweep(*page));
  EXPECT_TRUE(messages.Boxes().empty());
  g_viewMode.store(0);
}

TEST_F(SweepRun, StopOfAFastSweepBringsBackTheLastCurve)
{
  page->fixed_index = -1;
  ASSERT_TRUE(StartSweep(*page));
  EXPECT_EQ(page->sweep.sweepCounters[2], 1);
  EXPECT_EQ(page->buffers[2].points[3].valid, 0u) << "START clears the buffer";
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->command, 1);
  StopSweepAndRestore(*page);
  EXPECT_EQ(controller.fast->command, 0);
  EXPECT_EQ(page->sweepRunning, 0);
  EXPECT_EQ(page->buffers[2].points[3].y, 5);
  EXPECT_EQ(page->buffers[2].points[3].valid, 1u);
}

TEST_F(SweepRun, SlowSweepRunsPhaseByPhaseAndKeepsItsPointsOnStop)
{
  page->slowSweep = 1;
  page->fixed_index = -1;
  page->sweep_dir = kSweepCycleDown;  // from 0 V: phases {0, -1, 1}, {-1, 1, 2}, {1, 0, 1}
  ASSERT_TRUE(StartSweep(*page));
  ASSERT_EQ(page->phaseCount, 3);
  EXPECT_EQ(page->phases[0].points, 1);
  const int32_t first[6] = {2, 0, 0, 7, 0, 0};
  HandlePointMessage(*page, first);
  EXPECT_EQ(page->currentPhase, 1) << "the last point of a phase starts the next";
  const int32_t second[6] = {2, 0, 0, 8, 0, 0};
  HandlePointMessage(*page, second);
  EXPECT_EQ(page->buffers[2].points[1].y, 8) << "raw index 1 + 0";
  EXPECT_EQ(page->controlValues[1], -1) << "the output follows the sweep";
  StopSweepAndRestore(*page);
  EXPECT_EQ(page->buffers[2].points[1].y, 8) << "a slow sweep keeps what was measured";
  EXPECT_EQ(controller.slow->command, 0);
}

TEST_F(SweepRun, LastPointOfASingleSlowSweepEndsIt)
{
  page->slowSweep = 1;
  page->fixed_index = -1;
  ASSERT_TRUE(StartSweep(*page));
  for (int i = 0; i < 4; ++i) {
    const int32_t words[6] = {2, i, 0, 10 * i, 0, 0};
    HandlePointMessage(*page, words);
  }
  EXPECT_EQ(page->sweepRunning, 0);
  EXPECT_EQ(page->sweepDone, 1);
  EXPECT_EQ(page->buffers[2].points[3].y, 30);
  EXPECT_EQ(page->currentPhase, 0);
}

TEST_F(SweepRun, AnElectrochemistryPointMovesTheOutputThatFollowsAndStopsAtItsLimit)
{
  // Outputs 1, 5 and 8 each within -1 .. 1; the swept output takes the point's commanded 0.8.
  struct Case {
    int corvan2, sweep, fixed;
    int follow;  // -1 none
    float value;
    bool limit;
  } cases[] = {
      {0, 5, 1, 8, 0.8f - 0.3f, false},  // value 5 - value 1
      {0, 1, 5, 8, 0.5f - 0.8f, false},
      {0, 1, 8, 5, -0.2f + 0.8f, false},  // value 8 + value 1
      {0, 8, 1, 5, 0.8f + 0.3f, true},
      {0, 5, 8, 1, 0.8f + 0.2f, false},  // value 5 - value 8, the bound itself is inside
      {0, 8, 5, 1, 0.5f - 0.8f, false},
      {1, 5, 1, 8, 0.8f + 0.3f, true},    // value 5 + value 1
      {1, 1, 8, 5, -0.2f - 0.8f, false},  // value 8 - value 1
      {1, 8, 5, 1, 0.8f - 0.5f, false},   // value 8 - value 5
      {0, 1, -1, -1, 0, false},
  };
  const int32_t previousCorvan2 = g_corvan2Electronics;
  for (const Case& c : cases) {
    page->pageKind = 1;
    page->slowSweep = 1;  // electrochemistry sweeps go point by point
    for (int control : {1, 5, 8}) {
      page->profile.minimum[control] = -1;
      page->profile.maximum[control] = 1;
    }
    page->controlValues[1] = 0.3f;
    page->controlValues[5] = 0.5f;
    page->controlValues[8] = -0.2f;
    page->sweep_index = c.sweep;
    page->fixed_index = c.fixed;
    g_corvan2Electronics = c.corvan2;
    page->phases[0].points = 4;
    page->phaseCount = 1;
    page->currentPhase = 0;
    page->sweepRunning = 1;
    page->limitControl = -1;
    page->buffers[2].points[1].commanded = 0.8f;
    const int calls = controller.calls;
    StorePoint(*page, 2, 1, 0, 0, 0, 0);
    const std::string trace = std::to_string(c.corvan2) + " " + std::to_string(c.sweep) + " " + std::to_string(c.fixed);
    EXPECT_FLOAT_EQ(page->controlValues[c.sweep], 0.8f) << trace;
    if (c.follow > 0) {
      EXPECT_FLOAT_EQ(page->controlValues[c.follow], c.value) << trace;
    }
    EXPECT_EQ(page->limitControl, c.limit ? c.follow : -1) << trace;
    EXPECT_EQ(page->sweepRunning, c.limit ? 0 : 1) << trace;
    EXPECT_EQ(controller.calls > calls, c.limit) << trace << ": the sweep is stopped at the controller";
    EXPECT_EQ(page->buffers[2].points[1].valid, 1u) << "the point is kept";
  }
  g_corvan2Electronics = previousCorvan2;
  // The next sweep starts without the mark.
  page->pageKind = 0;
  page->limitControl = 8;
  page->sweepRunning = 0;
  page->fixed_index = -1;
  page->sweep_index = 1;
  ContinueSweep(*page);
  EXPECT_EQ(page->limitControl, -1);
}

// The servo page, noting whether the page's sweep ran at each refresh, and the high-voltage switch.
class ServoAndApproachPages : public ControlServicesStandIn {
 public:
  explicit ServoAndApproachPages(const SpectroscopyPage& page) : page_(page) {}
  void RefreshServoPage() override { runningAtRefresh.push_back(page_.sweepRunning); }
  void TurnHighVoltageOn() override { ++switchedOn; }
  std::vector<int32_t> runningAtRefresh;
  int switchedOn = 0;

 private:
  const SpectroscopyPage& page_;
};

// A sweep of Z asks before it switches the high voltage on, only while the approach page is there to
// do it and the voltage is off; a No starts nothing.
TEST_F(SweepRun, ZSweepAsksToSwitchTheHighVoltageOn)
{
  ServoAndApproachPages pages(*page);
  RegisterControlServices(&pages);
  QObject approachPage;
  const int32_t hvBefore = g_highVoltageOn;
  struct Case {
    const char* code;
    int32_t hv;
    bool approachPage;
    int answer;  // 0: no question expected
    bool started;
  } cases[] = {
      {"S2", 0, true, kIdNo, false}, {"S2", 0, true, kIdYes, true}, {"S6", 0, true, kIdYes, true},
      {"S2", 1, true, 0, true},      {"S2", 0, false, 0, true},     {"S1", 0, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " hv " + std::to_string(c.hv) + " page " + std::to_string(c.approachPage));
    SetCode(*page, 1, c.code);
    page->fixed_index = -1;
    page->sweepRunning = 0;
    g_highVoltageOn = c.hv;
    RegisterWindow(WindowId::ApproachPage, c.approachPage ? &approachPage : nullptr);
    messages.Clear();
    if (c.answer) messages.QueueAnswer(c.answer);
    pages.switchedOn = 0;
    controller.calls = 0;
    EXPECT_EQ(StartSweep(*page), c.started);
    ASSERT_EQ(messages.Boxes().size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(messages.Boxes()[0].text, "HV and feedback will now be enabled !");
    }
    EXPECT_EQ(pages.switchedOn, c.answer == kIdYes ? 1 : 0);
    EXPECT_EQ(controller.calls, c.started ? 1 : 0) << "a No sends nothing";
  }
  RegisterWindow(WindowId::ApproachPage, nullptr);
  g_highVoltageOn = hvBefore;
  RegisterControlServices(nullptr);
}

// While the AC-mode window still runs its frequency sweep, START of another is refused.
TEST_F(SweepRun, AFrequencySweepWaitsForTheAcModeWindowsSweepToEnd)
{
  struct AcModeWindow : ControlServicesStandIn {
    bool IsAcModeSweepRunning() override { return running; }
    bool running = true;
  } acMode;
  RegisterControlServices(&acMode);
  QObject window;
  RegisterWindow(WindowId::AcMode, &window);
  SetCode(*page, 1, "M1");
  page->fixed_index = -1;
  EXPECT_FALSE(StartSweep(*page));
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Sweep still in progress, please wait a second and press START again");
  EXPECT_EQ(page->sweepRunning, 0);
  acMode.running = false;
  EXPECT_TRUE(StartSweep(*page));
  EXPECT_EQ(messages.Boxes().size(), 1u);
  RegisterWindow(WindowId::AcMode, nullptr);
  RegisterControlServices(nullptr);
}

// The servo page follows the sweep: it is refreshed after START, STOP, CONTINUE and the end of a
// sweep, each time with the running state already changed.
TEST_F(SweepRun, TheServoPageIsRefreshedWheneverTheSweepStartsOrEnds)
{
  ServoAndApproachPages pages(*page);
  RegisterControlServices(&pages);
  page->slowSweep = 1;
  page->fixed_index = -1;
  ASSERT_TRUE(StartSweep(*page));
  StopSweepAndRestore(*page);
  ASSERT_TRUE(ContinueSweep(*page));
  for (int i = 0; i < 4; ++i) {
    const int32_t words[6] = {2, i, 0, 10 * i, 0, 0};
    HandlePointMessage(*page, words);
  }
  EXPECT_EQ(pages.runningAtRefresh, (std::vector<int32_t>{1, 0, 1, 0}));
  RegisterControlServices(nullptr);
}

// A slow point of the current input reads in the unit a fast curve of the same counts gets:
// counts / 3276.8 volts through the input stage gain, times the conversion coefficient for a
// current unit; another input keeps counts over the first-channel scale factor.
TEST_F(SweepRun, SlowPointsOfTheCurrentInputReadLikeAFastCurve)
{
  BufferRecord image{};
  image.calibration.values[kCalConversion] = 10.0f;
  image.Prog_inp_gain = 1;       // input gain 2
  image.controller_enabled = 1;  // live on the controller: the sweep goes out
  BufferRecord* previousImage = g_bufferTable[0];
  const int32_t previousCurrent = g_currentBuffer;
  g_bufferTable[0] = &image;
  g_currentBuffer = 0;
  struct Case {
    char input;
    const char* unit;
    float scaleFactor;
    float expected;  // for 6,554 counts: 2 V at the converter, 1 V behind the gain
  } const cases[] = {
      {'1', "nA", 1.0f, 10.0f}, {'1', "nA", 4.0f, 10.0f},   {'1', "nA", -1.0f, -10.0f},
      {'1', "V", -1.0f, 1.0f},  {'2', "nA", 4.0f, 1638.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.input) + " " + c.unit + " " + std::to_string(c.scaleFactor));
    std::strcpy(page->profile.units[3], c.unit);
    page->scaleFactors[3] = c.scaleFactor;
    const char code[3] = {'I', c.input, 0};
    SetCode(*page, 3, code);  // START takes the measured input from this code
    page->slowSweep = 1;
    page->fixed_index = -1;
    page->sweepRunning = 0;
    page->currentPhase = 0;
    ASSERT_TRUE(StartSweep(*page));
    const int32_t words[6] = {2, 0, 0, 6554, 0, 0};
    HandlePointMessage(*page, words);
    EXPECT_NEAR(page->buffers[2].points[0].y, c.expected, 0.01f);
    StopSweepAndRestore(*page);
  }
  g_bufferTable[0] = previousImage;
  g_currentBuffer = previousCurrent;
}

TEST_F(SweepRun, AStoppedSlowSweepIsOfferedToContinueAndAFinishedOneIsNot)
{
  page->slowSweep = 1;
  page->fixed_index = -1;
  const SweepButtonContext idle;
  ASSERT_TRUE(StartSweep(*page));
  const int32_t first[6] = {2, 0, 0, 5, 0, 0};
  HandlePointMessage(*page, first);
  StopSweepAndRestore(*page);
  SweepButtonStates s = ComputeSweepButtons(*page, idle);
  EXPECT_TRUE(s.start);
  EXPECT_EQ(s.cont, 1) << "CONTINUE after STOP";
  ASSERT_TRUE(ContinueSweep(*page));
  for (int i = 1; i < 4; ++i) {
    const int32_t words[6] = {2, i, 0, 10 * i, 0, 0};
    HandlePointMessage(*page, words);
  }
  ASSERT_EQ(page->sweepRunning, 0);
  s = ComputeSweepButtons(*page, idle);
  EXPECT_EQ(s.cont, 0) << "a finished sweep has nothing to continue";
}

TEST_F(SweepRun, PointBeyondTheRawHalfEndsTheSweep)
{
  page->slowSweep = 1;
  page->fixed_index = -1;
  ASSERT_TRUE(StartSweep(*page));
  EXPECT_EQ(StorePoint(*page, 2, 2048, 0, 1, 0, 0), -1);
  EXPECT_EQ(page->sweepRunning, 0);
}

TEST_F(SweepRun, ContinueResumesAnIdleSlowSweepWithTheLastDefinition)
{
  page->slowSweep = 1;
  EXPECT_TRUE(ContinueSweep(*page));
  EXPECT_EQ(controller.slow->command, 2);
  EXPECT_FALSE(ContinueSweep(*page)) << "nothing while running";
}

TEST_F(SweepRun, CompletionThatArrivesDuringAnotherIsQueuedNotDropped)
{
  page->sweepRunning = 1;
  page->mult_sweep = 0;
  page->sweep.curvePending[2] = page->sweep.curvePending[4] = 1;
  page->completing = 1;  // a completion is under way
  OnSweepComplete(*page, 4);
  EXPECT_EQ(page->sweep.curvePending[4], 1) << "not processed inside the other";
  page->completing = 0;
  OnSweepComplete(*page, 2);
  EXPECT_EQ(page->sweep.curvePending[2], 0);
  EXPECT_EQ(page->sweep.curvePending[4], 0) << "processed after it, not dropped";
  EXPECT_EQ(page->sweep.sweepCounters[4], 1);
  EXPECT_EQ(page->sweepRunning, 0) << "a single sweep ends with its curve";
}

TEST_F(SweepRun, SecondChannelCurveTakesTheAxisOfTheLastFirstChannelCurve)
{
  page->store_aux = 1;
  page->aux_input_id = 2;
  page->sweepRunning = 1;
  page->sweep.curvePending[28] = 1;
  OnSweepComplete(*page, 28);
  EXPECT_EQ(page->sweep.curvePending[28], 1) << "ignored before any first-channel curve";
  page->sweep.curvePending[2] = 1;
  OnSweepComplete(*page, 2);
  EXPECT_EQ(page->sweepRunning, 1) << "the second channel is still to come";
  OnSweepComplete(*page, 28);
  EXPECT_EQ(page->buffers[28].points[3].x, 1);
  EXPECT_EQ(page->sweepRunning, 0);
}

TEST_F(SweepRun, EachSlowPointStoresThreeChannelsFromTheMeterReadings)
{
  page->slowSweep = 1;
  page->fixed_index = -1;
  page->store_aux = 1;
  page->ch3_enabled = 1;
  page->aux_input_id = 0;   // meter word 2
  page->ch3_input_id = 17;  // "Aux 4": meter word 5
  MeterState meter{};
  meter.values[2] = 3276.8f;
  meter.values[5] = -6553.6f;
  PublishMeterState(meter);
  ASSERT_TRUE(StartSweep(*page));
  const int32_t words[6] = {2, 1, 0, 7, 0, 0};
  HandlePointMessage(*page, words);
  const SpectroscopyPoint& first = page->buffers[2].points[1];
  const SpectroscopyPoint& second = page->buffers[28].points[1];
  const SpectroscopyPoint& third = page->buffers[54].points[1];
  EXPECT_EQ(first.y, 7);
  EXPECT_FLOAT_EQ(second.y, 1.0f) << "3276.8 codes are one volt";
  EXPECT_FLOAT_EQ(third.y, -2.0f);
  for (const SpectroscopyPoint* p : {&second, &third}) {
    EXPECT_EQ(p->valid, 1u);
    EXPECT_FLOAT_EQ(p->x, first.x) << "the planned point of the first channel";
    EXPECT_FLOAT_EQ(p->commanded, -1.0f / 3);
  }
  EXPECT_EQ(page->buffers[28].points[0].valid, 0u);

  page->aux_input_id = 99;
  page->buffers[28].points[2].valid = 0;
  const int32_t next[6] = {2, 2, 0, 7, 0, 0};
  HandlePointMessage(*page, next);
  EXPECT_EQ(page->buffers[28].points[2].valid, 0u) << "a second channel without an input records nothing";
  EXPECT_EQ(page->buffers[54].points[2].valid, 1u);
  PublishMeterState(MeterState{});
}

TEST_F(SweepRun, ACompletedFastCurveTakesOutputOneFromTheImageBuffersZOffsetAgain)
{
  // A Z sweep whose output 1 is the image buffer's Z offset, 0.5 units of the buffer per page unit.
  ScopedImageBuffer image;
  SetCode(*page, 1, "S2");
  page->scaleFactors[1] = 0.5f;
  page->imageOutput1Value = 1.0f;
  image.image.z_bias = 3.0f;  // the controller reported a new Z offset during the sweep
  struct Case {
    int pending;
    float zBias, output1;
  } cases[] = {{1, 3.0f, 6.0f}, {0, -2.0f, -4.0f}};  // also for a curve that is not pending
  for (const Case& c : cases) {
    image.image.z_bias = c.zBias;
    page->sweep.curvePending[2] = c.pending;
    OnSweepComplete(*page, 2);
    EXPECT_FLOAT_EQ(GetOutput1Value(*page), c.output1) << c.zBias;
  }
}

TEST_F(SweepRun, InputFiveIsTheAuxiliaryReadingInCurvesAndReadOuts)
{
  // A meter reply whose word 5 would read 3 V while its auxiliary input reads -2.5 V.
  MeterState meter{};
  meter.values[5] = 3.0f * 3276.8f;
  meter.auxVolts = -2.5f;
  PublishMeterState(meter);
  page->slowSweep = 1;
  page->fixed_index = -1;
  page->store_aux = 1;
  page->ch3_enabled = 1;
  page->aux_input_id = 5;
  page->ch3_input_id = 5;
  std::strcpy(page->inputChannels[5].unit, "V");
  ASSERT_TRUE(StartSweep(*page));
  const int32_t words[6] = {2, 1, 0, 7, 0, 0};
  HandlePointMessage(*page, words);
  EXPECT_FLOAT_EQ(page->buffers[28].points[1].y, -2.5f) << "second channel";
  EXPECT_FLOAT_EQ(page->buffers[54].points[1].y, -2.5f) << "third channel";
  EXPECT_EQ(LiveInputText(*page, 1), "-2.50 V");
  EXPECT_EQ(LiveInputText(*page, 2), "-2.50 V");
  SetCode(*page, 3, "S2");
  float aux = -2.5f;
  char nice[kNumberTextSize];
  FormatNiceValue(&aux, nice);
  EXPECT_EQ(LiveYText(*page), std::string(nice) + " V") << "a Y input coded S2";
  PublishMeterState(MeterState{});
}

class SavingViewer : public SpectroscopyServicesStandIn {
 public:
  bool SaveData(int slot, int buffer, bool askName) override
  {
    Save save{slot, buffer, askName, page->sweepRunning, page->fileNames[buffer], {}};
    // What the file gets: the curve the buffer holds while it is written.
    for (int i = 0; i < kMaxSweepPoints; ++i)
      if (page->buffers[buffer].points[i].valid) save.curve.push_back(page->buffers[buffer].points[i].y);
    saves.push_back(save);
    return true;
  }
  struct Save {
    int slot, buffer;
    bool askName;
    int32_t runningDuringSave;
    std::string name;
    std::vector<float> curve;  // y of each valid point of the saved buffer
  };
  SpectroscopyPage* page = nullptr;
  std::vector<Save> saves;
};

TEST_F(SweepRun, AutomaticSaveWaitsUntilTheCompletionIsOverAndNumbersTheNextFile)
{
  SavingViewer viewer;
  viewer.page = page.get();
  RegisterSpectroscopyServices(&viewer);
  page->auto_save = 1;
  std::strcpy(page->fileNames[2], "iv007");
  struct Case {
    int slow, multiple;
    const char* savedName;
    const char* nextName;
    int32_t runningAfter;
  } cases[] = {{1, 0, "iv007", "iv008", 0},
               {1, 1, "iv008", "iv009", 1},
               {0, 0, "iv009", "iv010", 0},
               {0, 1, "iv010", "iv011", 1}};
  for (const Case& c : cases) {
    viewer.saves.clear();
    StopSweep(*page);
    page->slowSweep = c.slow;
    page->mult_sweep = c.multiple;
    page->fixed_index = -1;
    ASSERT_TRUE(StartSweep(*page));
    if (c.slow) {
      for (int i = 0; i < 4; ++i) {
        const int32_t words[6] = {2, i, 0, i, 0, 0};
        HandlePointMessage(*page, words);
      }
    } else {
      // The pump's curve: 10, 11, 12, 13.
      for (int i = 0; i < 4; ++i) page->buffers[2].points[i] = {0, 10.0f + i, 0, 0, {}, 1};
      page->sweep.curvePending[2] = 1;
      OnSweepComplete(*page, 2);
    }
    EXPECT_TRUE(viewer.saves.empty()) << "nothing is saved inside the completion";
    RunAutoSave(*page, 0);
    ASSERT_EQ(viewer.saves.size(), 1u) << c.slow << c.multiple;
    EXPECT_EQ(viewer.saves[0].name, c.savedName) << "the curve is saved under the number it was taken with";
    // Each point message measured its index; a pass of a multiple sweep is saved before its
    // buffer is cleared for the next pass.
    const std::vector<float> measured = c.slow ? std::vector<float>{0, 1, 2, 3} : std::vector<float>{10, 11, 12, 13};
    EXPECT_EQ(viewer.saves[0].curve, measured) << c.slow << c.multiple;
    EXPECT_STREQ(page->fileNames[2], c.nextName) << c.slow << c.multiple;
    EXPECT_EQ(viewer.saves[0].buffer, 2);
    EXPECT_FALSE(viewer.saves[0].askName);
    // A multiple sweep shows itself running while its pass is saved; a single one has ended.
    EXPECT_EQ(viewer.saves[0].runningDuringSave, c.runningAfter) << c.slow << c.multiple;
    EXPECT_EQ(page->sweepRunning, c.runningAfter) << "a multiple sweep runs on after its save";
    RunAutoSave(*page, 0);
    EXPECT_EQ(viewer.saves.size(), 1u) << "saved once";
  }
  RegisterSpectroscopyServices(nullptr);
}

}  // namespace
}  // namespace quorra::test

namespace quorra::test {
namespace {

// A page whose output 1 is the AC-mode controller's frequency (kHz): the controller reports the
// points, 4 from 100 to 130 kHz.
TEST_F(SweepRun, AcModeSweepPointsLandAtTheirFrequencyAndTheLastEndsTheSweep)
{
  SetCode(*page, 1, "M1");
  page->output_low = 100;
  page->output_high = 130;
  page->slowSweep = 1;
  page->fixed_index = -1;
  ASSERT_TRUE(IsAcFrequencySweep(*page));
  ASSERT_TRUE(StartSweep(*page));
  page->store_aux = 1;
  page->aux_input_id = 2;
  for (int k = 0; k < 4; ++k) StoreAcSweepPoint(*page, 2, k, 100000.0f + 10000.0f * k, 0.25f * k);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const SpectroscopyPoint& p = page->buffers[2].points[k];
    EXPECT_EQ(p.valid, 1u);
    EXPECT_FLOAT_EQ(p.x, 100.0f + 10.0f * k);
    EXPECT_FLOAT_EQ(p.y, 0.25f * k);
    const SpectroscopyPoint& second = page->buffers[2 + 26].points[k];
    EXPECT_FLOAT_EQ(second.x, 100.0f + 10.0f * k);
    EXPECT_FLOAT_EQ(second.y, 0.0f);
  }
  EXPECT_TRUE(HasData(*page, 2));
  EXPECT_EQ(page->sweepRunning, 0);
}

}  // namespace
}  // namespace quorra::test

namespace quorra::test {
namespace {

// An electrochemistry time sweep: 4 points over a sweep of 0.4 s (the time axis gives the length,
// the sweep laid its points at 0, 0.4/3, 0.8/3 and 0.4 s), the measured input with the scale
// factor 2, the second channel on input 2; output 1 (the bias) stands at 0.25 V.
TEST_F(SweepRun, ATimeSweepIsRecordedFromTheTimerAtItsPointsTimes)
{
  page->pageKind = 1;
  page->slowSweep = 1;
  SetCode(*page, 0, "C0");
  SetCode(*page, 1, "T1");
  page->dwell_time = 100;
  page->output_low = 0;
  page->output_high = 0.4f;
  page->fixed_index = -1;
  page->scaleFactors[3] = 2;
  page->store_aux = 1;
  page->aux_input_id = 2;
  page->controlValues[1] = 0.25f;
  const float third = 0.4f / 3;
  for (int multiple : {0, 1}) {
    SCOPED_TRACE(multiple);
    page->mult_sweep = static_cast<uint8_t>(multiple);
    controller.calls = 0;
    ASSERT_TRUE(StartSweep(*page));
    EXPECT_EQ(RecordTimeSweepPoints(*page, 50.0, 1.5f), 1) << "the first tick is the sweep's time 0";
    EXPECT_EQ(RecordTimeSweepPoints(*page, 50.1, 9.0f), 0) << "the next point is due at 0.133 s";
    EXPECT_EQ(RecordTimeSweepPoints(*page, 50.3, 2.5f), 2) << "the points due at 0.133 s and 0.267 s";
    const SpectroscopyPoint* p = page->buffers[2].points;
    const float x[3] = {0.0f, third, 2 * third}, y[3] = {1.5f, 2.5f, 2.5f};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(p[k].valid, 1u) << k;
      EXPECT_FLOAT_EQ(p[k].x, x[k]) << k;
      EXPECT_FLOAT_EQ(p[k].y, y[k]) << k;
      EXPECT_EQ(page->buffers[2 + 26].points[k].valid, 1u) << "the second channel records with it";
      EXPECT_FLOAT_EQ(page->buffers[2 + 26].points[k].x, x[k]) << k;
    }
    EXPECT_EQ(p[3].valid, 0u);
    EXPECT_EQ(page->sweepRunning, 1);
    EXPECT_EQ(RecordTimeSweepPoints(*page, 50.4, 3.5f), 1);
    EXPECT_EQ(controller.calls, 0) << "a time sweep asks the controller for nothing";
    EXPECT_EQ(page->controlValues[1], 0.25f) << "the bias keeps its value: time is no output";
    if (multiple) {
      // The pass went to the undo copy and the next starts at a time 0 of its own with the next tick.
      EXPECT_FLOAT_EQ(page->undo[2].points[3].x, 0.4f);
      EXPECT_FLOAT_EQ(page->undo[2].points[3].y, 3.5f);
      EXPECT_EQ(page->sweepRunning, 1);
      EXPECT_EQ(p[0].valid, 0u) << "the pass cleared the curve";
      EXPECT_EQ(RecordTimeSweepPoints(*page, 51.0, 4.5f), 1);
      EXPECT_FLOAT_EQ(p[0].y, 4.5f);
      EXPECT_EQ(p[1].valid, 0u);
      StopSweep(*page);
    } else {
      EXPECT_FLOAT_EQ(p[3].x, 0.4f);
      EXPECT_FLOAT_EQ(p[3].y, 3.5f);
      EXPECT_EQ(page->sweepRunning, 0) << "the last point ends a single sweep";
      EXPECT_EQ(page->sweepDone, 1);
    }
    EXPECT_EQ(RecordTimeSweepPoints(*page, 60.0, 5.5f), 0) << "nothing without a running sweep";
  }
  // STOP and CONTINUE: the clock goes on from the next point, and the controller hears of neither.
  page->mult_sweep = 0;
  controller.calls = 0;
  ASSERT_TRUE(StartSweep(*page));
  EXPECT_EQ(RecordTimeSweepPoints(*page, 70.0, 1.0f), 1);
  StopSweep(*page);
  EXPECT_EQ(RecordTimeSweepPoints(*page, 75.0, 1.0f), 0);
  ASSERT_TRUE(ContinueSweep(*page));
  EXPECT_EQ(RecordTimeSweepPoints(*page, 90.0, 2.0f), 1) << "the next point, not those of the pause";
  EXPECT_FLOAT_EQ(page->buffers[2].points[1].y, 2.0f);
  EXPECT_EQ(page->buffers[2].points[2].valid, 0u);
  EXPECT_EQ(RecordTimeSweepPoints(*page, 90.0 + third, 3.0f), 1);
  EXPECT_EQ(controller.calls, 0);
  StopSweep(*page);
  // A loop over time (option B6) takes its points at the same pace, the loop's shape in their x.
  page->profile.options[5] = 1;
  page->sweep_dir = kSweepLoop;
  page->mult_sweep = 0;
  ASSERT_TRUE(StartSweep(*page));
  EXPECT_EQ(RecordTimeSweepPoints(*page, 80.0, 1.0f), 1);
  EXPECT_EQ(RecordTimeSweepPoints(*page, 80.3, 1.0f), 2);
  EXPECT_FLOAT_EQ(page->buffers[2].points[0].x, 0.4f) << "a loop starts at the end";
  EXPECT_EQ(page->sweepRunning, 1);
  EXPECT_EQ(RecordTimeSweepPoints(*page, 80.4, 1.0f), 1);
  EXPECT_EQ(page->sweepRunning, 0);
  page->sweep_dir = kSweepUp;
  // A point-spectroscopy page has no time sweep of its own.
  page->pageKind = 0;
  ASSERT_TRUE(StartSweep(*page));
  EXPECT_EQ(RecordTimeSweepPoints(*page, 70.0, 1.0f), 0);
}

}  // namespace
}  // namespace quorra::test
