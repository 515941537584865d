// The 500 ms timer's work: deferred actions run after their delay (or at once on a direct call),
// the current buffer is brought into view, and the end-of-frame step saves, moves to the next
// group, counts frames, restarts the scan and adjusts the contrast at its period.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "../data/buffer_test_support.h"
#include "../data/switch_recording_controller.h"
#include "app/services.h"
#include "commands/acquired_data_saving.h"
#include "commands/deferred_actions.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_state.h"
#include "control/services.h"
#include "data/buffer_contrast.h"
#include "data/data_folder.h"
#include "data/window_layout.h"
#include "platform/file_dialog_service.h"
#include "platform/window_registry.h"
#include "spectroscopy/services.h"

namespace quorra::test {
namespace {

namespace fs = std::filesystem;

// The main window's exit, observed; `during` runs inside it when set.
class ExitCounter : public ShellServicesStandIn {
 public:
  void ExitProgram() override
  {
    ++exits;
    if (during) during();
  }
  int exits = 0;
  std::function<void()> during;
};

// The Scan page's "Single Scan" box and its scan-started flag.
class ScanPageFake : public ControlServicesStandIn {
 public:
  bool IsSingleScanChecked() override { return singleScan; }
  void ClearScanStarted() override { ++startedCleared; }
  bool singleScan = false;
  int startedCleared = 0;
};

// The slots the live spectroscopy pages were refreshed and shut down in.
class SpectroscopyPagesFake : public SpectroscopyServicesStandIn {
 public:
  void RenewPage(int slot) override { refreshed.push_back(slot); }
  void SaveEpilog(int slot) override { shutDown.push_back(slot); }
  std::vector<int> refreshed;
  std::vector<int> shutDown;
};

class DeferredActionTest : public BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    g_controller = &scan_;
    ResetDeferredActions();
    g_frameComplete = 0;
    StoreScanning(0);
    RegisterShellServices(&shell_);
    RegisterControlServices(&scanPage_);
    RegisterSpectroscopyServices(&pages_);
    savedCompositions_ = g_windowCompositions;
    SetVisibleTiles(4);
    SetGroupSize(2);
  }
  void TearDown() override
  {
    ResetAllServices();
    ResetWindowRegistry();
    ResetDeferredActions();
    g_frameComplete = 0;
    StoreScanning(0);
    g_windowCompositions = savedCompositions_;
    BufferTest::TearDown();
  }

  void SetVisibleTiles(int tiles)
  {
    const int comp = g_scanSettings.comp_entry;
    for (int w = 0; w < kWindowsPerComposition; ++w)
      g_windowCompositions.windows[comp * kWindowsPerComposition + w][0] = w < tiles ? 1.0f : 0.0f;
  }
  void SetGroupSize(int n)
  {
    for (int b = 0; b < MaxBuffers; ++b) Buffer(b).Group_id = b / n;
  }
  // One frame reported complete, then one timer tick.
  void EndFrame()
  {
    g_frameComplete = 1;
    AdvanceScanFrame();
  }

  SwitchRecordingController scan_;
  WindowComposition savedCompositions_;
  ExitCounter shell_;
  ScanPageFake scanPage_;
  SpectroscopyPagesFake pages_;
};

TEST_F(DeferredActionTest, PostedActionWaitsItsTicksUnlessCalledDirectly)
{
  struct Case {
    int32_t state;
    bool direct;     // a direct call right after the post
    int runsAtTick;  // timer tick that runs the action, 0 for the direct call
  } cases[] = {{5, true, 0}, {5, false, 5}, {2, false, 2}, {1, false, 1}, {20, false, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    shell_.exits = 0;
    int& exits = shell_.exits;
    PostDeferredAction(c.state, 12);
    if (c.direct) {
      ProcessDeferredAction(0);
      EXPECT_EQ(exits, 1);
      continue;
    }
    for (int tick = 1; tick <= c.runsAtTick; ++tick) {
      EXPECT_EQ(exits, 0) << "tick " << tick;
      ProcessDeferredAction(1);
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(g_deferredAction.state, 0);
    EXPECT_EQ(g_deferredAction.action, 0);
  }
}

TEST_F(DeferredActionTest, DirectCallLeavesStatesOfTwentyAndMoreWaiting)
{
  const int& exits = shell_.exits;
  PostDeferredAction(25, 12);
  ProcessDeferredAction(0);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(g_deferredAction.state, 24);
}

// The exit runs message boxes and waits that let the timer tick again; the exit must still run once.
TEST_F(DeferredActionTest, ExitActionRunsOnceEvenWhenTheTimerTicksDuringIt)
{
  const int& exits = shell_.exits;
  shell_.during = [] {
    ProcessDeferredAction(1);
    ProcessDeferredAction(0);
  };
  PostDeferredAction(1, 12);
  for (int tick = 0; tick < 4; ++tick) ProcessDeferredAction(1);
  EXPECT_EQ(exits, 1);
}

TEST_F(DeferredActionTest, PendingExitIsNotOverwrittenByLaterPosts)
{
  // A print start posts the exit; replies and buffer changes that post after it must not keep
  // the program running.
  const int& exits = shell_.exits;
  PostDeferredAction(1, 12);
  PostDeferredAction(5, 4);
  PostDeferredAction(1, 13);
  ProcessDeferredAction(1);
  EXPECT_EQ(exits, 1);
  // Once it has run, posts are taken again.
  PostDeferredAction(1, 4);
  EXPECT_EQ(g_deferredAction.action, 4);
}

TEST_F(DeferredActionTest, BringIntoViewScrollsTheTilesToTheCurrentBuffer)
{
  struct Case {
    int tiles, current, firstShown, expectedFirstShown;
  } cases[] = {
      {4, 8, 0, 8},  // first of its group, below the tiles
      {4, 2, 0, 0},  // first of its group, already shown
      {4, 2, 4, 2},  // first of its group, above the tiles
      {1, 2, 2, 2},  // one tile always shows the current buffer
      {4, 9, 0, 6},  // inside a group, below the tiles: shown in the last tile
      {4, 5, 4, 4},  // inside a group, shown
      {4, 3, 4, 3},  // inside a group, above the tiles
      {1, 3, 2, 3},  // inside a group, one tile
      {4, 1, 0, 0},
  };
  for (int code : {2, 6}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "code " << code << " current " << c.current << " tiles " << c.tiles);
      SetVisibleTiles(c.tiles);
      g_currentBuffer = c.current;
      g_firstShownBuffer = c.firstShown;
      PostDeferredAction(1, code);
      ProcessDeferredAction(1);
      EXPECT_EQ(g_firstShownBuffer, c.expectedFirstShown);
      EXPECT_EQ(g_deferredAction.redrawAll, 0);
    }
  }
}

TEST_F(DeferredActionTest, BringIntoViewMarksSquareScansByWholeLengths)
{
  struct Case {
    float x, y;
    int square;
  } cases[] = {{10.7f, 10.2f, 1}, {10.0f, 11.0f, 0}, {0.5f, 0.9f, 1}};
  for (const Case& c : cases) {
    Buffer(0).length_x = c.x;
    Buffer(0).length_y = c.y;
    PostDeferredAction(1, 2);
    ProcessDeferredAction(0);
    EXPECT_EQ(Buffer(0).square_scan, c.square) << c.x << " " << c.y;
  }
}

TEST_F(DeferredActionTest, ScanAreaActionSendsTheAreaThenDefinesTheScan)
{
  g_currentBuffer = 3;
  PostDeferredAction(5, 5);
  ProcessDeferredAction(0);
  EXPECT_EQ(scan_.calls, (std::vector<std::string>{"DefineNewScanArea 3", "DefineScan -1"}));
}

TEST_F(DeferredActionTest, SpectroscopyActionVisitsEverySlotThenSendsTheBias)
{
  const std::vector<int>& slots = pages_.refreshed;
  std::vector<int> biasSent;
  struct BiasController : RecordingController {
    std::vector<int>* sent = nullptr;
    void DefineFloatParameter(int32_t buffer, int32_t letter, float) override
    {
      if (letter == 't') sent->push_back(buffer);
    }
  } bias;
  bias.sent = &biasSent;
  g_controller = &bias;
  g_currentBuffer = 2;
  PostDeferredAction(1, 13);
  ProcessDeferredAction(1);
  g_controller = &scan_;
  ASSERT_EQ(slots.size(), 32u);
  EXPECT_EQ(slots.front(), 0);
  EXPECT_EQ(slots.back(), 31);
  EXPECT_EQ(biasSent, std::vector<int>{2});
}

TEST_F(DeferredActionTest, ScanPresetDecidesTheRestart)
{
  struct Case {
    int32_t preset;
    int frames;
    int expectedRestarts;
  } cases[] = {{-1, 5, 5}, {3, 3, 2}, {3, 5, 2}, {0, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    scan_.calls.clear();
    g_scanSettings.ScanPreset = c.preset;
    g_scanSettings.frames_done = 0;
    StoreScanning(1);
    for (int f = 0; f < c.frames; ++f) EndFrame();
    EXPECT_EQ(scan_.Count("DefineScan 1"), c.expectedRestarts);
    EXPECT_EQ(scan_.Count("DefineDataSources"), c.expectedRestarts);
    EXPECT_EQ(g_scanSettings.frames_done, c.frames);
    EXPECT_EQ(g_frameComplete.load(), 0);
  }
}

TEST_F(DeferredActionTest, NoFrameEndNoRestartAndNoCount)
{
  StoreScanning(1);
  g_scanSettings.ScanPreset = -1;
  AdvanceScanFrame();
  EXPECT_EQ(scan_.Count("DefineScan 1"), 0);
  EXPECT_EQ(g_scanSettings.frames_done, 0);
}

TEST_F(DeferredActionTest, SingleScanDuringIncrementMovesOnceWithoutRestart)
{
  const int& startedCleared = scanPage_.startedCleared;
  scanPage_.singleScan = true;
  g_scanSettings.increment_active = 1;
  g_scanSettings.ScanPreset = -1;
  g_scanSettings.SingleScan = 1;
  g_currentBuffer = 1;
  Buffer(2).drawn_count = 7;
  StoreValidCount(Buffer(3), 9);
  StoreScanning(1);
  EndFrame();
  EXPECT_EQ(g_currentBuffer, 3);
  EXPECT_EQ(g_scanSettings.increment_active, 0);
  EXPECT_EQ(g_scanSettings.SingleScan, 0);
  EXPECT_EQ(startedCleared, 1);
  EXPECT_EQ(scan_.Count("DefineBoolParameter 3 0"), 1);
  EXPECT_EQ(scan_.Count("DefineScan 1"), 0);
  EXPECT_EQ(g_scanSettings.frames_done, 1);
  EXPECT_TRUE(Buffer(2).controller_enabled && Buffer(3).controller_enabled);
  EXPECT_FALSE(Buffer(0).controller_enabled);
  EXPECT_EQ(Buffer(2).drawn_count, 0);
  EXPECT_EQ(LoadValidCount(Buffer(3)), 0);
  // The next frame end finds no increment: the group stays.
  EndFrame();
  EXPECT_EQ(g_currentBuffer, 3);
}

TEST_F(DeferredActionTest, RevolvingScanCyclesThroughTheVisibleGroups)
{
  g_scanSettings.increment_active = 1;
  g_scanSettings.revolve_buf = 1;
  g_scanSettings.ScanPreset = -1;
  g_firstShownBuffer = 4;
  g_currentBuffer = 4;
  StoreScanning(1);
  std::vector<int> groups;
  for (int f = 0; f < 3; ++f) {
    EndFrame();
    groups.push_back(g_currentBuffer);
  }
  EXPECT_EQ(groups, (std::vector<int>{6, 4, 6}));
  EXPECT_EQ(g_firstShownBuffer, 4);
  EXPECT_EQ(scan_.Count("DefineScan 1"), 3);
}

TEST_F(DeferredActionTest, IncrementScrollsWhenTheNextGroupLeavesTheTiles)
{
  struct Case {
    int current, firstShown, expectedCurrent, expectedFirstShown;
  } cases[] = {{2, 0, 4, 4}, {0, 0, 2, 0}, {14, 8, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    g_scanSettings.increment_active = 1;
    g_currentBuffer = c.current;
    g_firstShownBuffer = c.firstShown;
    EndFrame();
    EXPECT_EQ(g_currentBuffer, c.expectedCurrent);
    EXPECT_EQ(g_firstShownBuffer, c.expectedFirstShown);
  }
}

TEST_F(DeferredActionTest, AutomaticContrastRunsOnEvery121stTickAtSixtySeconds)
{
  // Each adjustment first marks the current group for re-rendering, which sets the current
  // buffer's y_mod_ampl back to 1.0; true when that happened since the last look.
  BufferRecord& current = Buffer(g_currentBuffer);
  const auto adjusted = [&] {
    const bool marked = current.y_mod_ampl == 1.0f;
    current.y_mod_ampl = 0.5f;
    return marked;
  };
  current.y_mod_ampl = 0.5f;
  g_scanSettings.auto_adj_time = 60;
  g_scanSettings.auto_adjust = 1;
  StoreScanning(1);
  for (int tick = 1; tick <= 120; ++tick) AdvanceScanFrame();
  EXPECT_FALSE(adjusted());
  AdvanceScanFrame();
  EXPECT_TRUE(adjusted());
  for (int tick = 1; tick <= 120; ++tick) AdvanceScanFrame();
  EXPECT_FALSE(adjusted());
  AdvanceScanFrame();
  EXPECT_TRUE(adjusted());
  // Without a running scan the period passes without an adjustment.
  StoreScanning(0);
  for (int tick = 0; tick < 121; ++tick) AdvanceScanFrame();
  EXPECT_FALSE(adjusted());
}

TEST_F(DeferredActionTest, AutomaticSaveIsScheduledOnlyWhileScanningAndNotStopped)
{
  struct Case {
    int32_t scanning, autoSave, stopped, alreadyScheduled;
    int32_t expectScheduled, expectBuffer;
  } cases[] = {
      {1, 1, 0, 0, 1, 5}, {0, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 0, 1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scanning << c.autoSave << c.stopped << c.alreadyScheduled);
    g_currentBuffer = 5;
    StoreScanning(c.scanning);
    g_scanSettings.file_auto_sav = c.autoSave;
    g_scanStopped = c.stopped;
    g_autoSave = c.alreadyScheduled ? AutoSave{1, 2} : AutoSave{};
    AdvanceScanFrame();
    EXPECT_EQ(g_autoSave.scheduled, c.expectScheduled);
    EXPECT_EQ(g_autoSave.buffer, c.expectBuffer);
  }
}

class FrameSaveTest : public DeferredActionTest {
 protected:
  void SetUp() override
  {
    DeferredActionTest::SetUp();
    dir_ = fs::temp_directory_path() / ("quorra_frame_save_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    savedFolder_ = g_dataFolder;
    std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", dir_.string().c_str());
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_x = 4;
      Buffer(b).samples_y = 4;
      std::snprintf(Buffer(b).buffername, sizeof Buffer(b).buffername, "%s", "scan001");
    }
    ASSERT_EQ(AllocateBufferMemory(), 1);
  }
  void TearDown() override
  {
    g_dataFolder = savedFolder_;
    fs::remove_all(dir_);
    DeferredActionTest::TearDown();
  }
  bool Saved(const std::string& file) const { return fs::exists(dir_ / file); }

  fs::path dir_;
  DataFolder savedFolder_{};
};

TEST_F(FrameSaveTest, ScheduledSaveRunsAtTheFrameEndBeforeTheMoveAndAdvancesTheName)
{
  g_scanSettings.increment_active = 1;
  g_scanSettings.file_auto_nbr = 1;
  g_scanSettings.file_auto_sav = 1;
  g_scanSettings.ScanPreset = -1;
  StoreScanning(1);
  g_currentBuffer = 0;
  g_autoSave = AutoSave{1, 0};
  EndFrame();
  EXPECT_TRUE(Saved("scan001.STP"));
  EXPECT_EQ(g_currentBuffer, 2);
  EXPECT_STREQ(Buffer(2).buffername, "scan002");
  EXPECT_STREQ(Buffer(3).buffername, "scan002");
  // The automatic save now names the new current buffer for the next frame end.
  EXPECT_EQ(g_autoSave.scheduled, 1);
  EXPECT_EQ(g_autoSave.buffer, 2);
  EndFrame();
  EXPECT_TRUE(Saved("scan002.STP"));
  EXPECT_EQ(g_currentBuffer, 4);
}

// The 500 ms timer must not tick into the save: it is stopped while the save asks to overwrite and
// runs again once the save is done.
TEST_F(FrameSaveTest, DisplayTimerIsStoppedForTheSaveAndRunsAgainAfterIt)
{
  int argc = 1;
  char name[] = "data_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  AcquisitionTimerDriver driver;
  ASSERT_TRUE(driver.Arm(4));
  {
    std::ofstream(dir_ / "scan001.STP") << "old";
  }
  struct TimerWatch : MessageService {
    int Show(const MessageBoxRequest&) override
    {
      activeDuringSave.push_back(driver->DisplayTimerActive());
      return 6;
    }
    const AcquisitionTimerDriver* driver = nullptr;
    std::vector<bool> activeDuringSave;
  } watch;
  watch.driver = &driver;
  ScopedMessageService scoped(watch);
  g_scanSettings.ScanPreset = -1;
  StoreScanning(1);
  g_autoSave = AutoSave{1, 0};
  EndFrame();
  EXPECT_EQ(watch.activeDuringSave, std::vector<bool>{false});
  EXPECT_TRUE(driver.DisplayTimerActive());
  driver.Kill();
}

// A box that lets the timer tick while it is open, as a modal box's event loop does.
class TickingMessageService : public MessageService {
 public:
  int Show(const MessageBoxRequest& request) override
  {
    texts.push_back(request.text);
    AdvanceScanFrame();
    ProcessDeferredAction(1);
    return 6;
  }
  std::vector<std::string> texts;
};

TEST_F(FrameSaveTest, TimerTicksDuringTheSaveQuestionWaitForTheSave)
{
  {
    std::ofstream(dir_ / "scan001.STP") << "old";
  }
  TickingMessageService ticking;
  ScopedMessageService scoped(ticking);
  const int& exits = shell_.exits;
  PostDeferredAction(1, 12);
  g_scanSettings.ScanPreset = -1;
  StoreScanning(1);
  g_autoSave = AutoSave{1, 0};
  EndFrame();
  EXPECT_EQ(ticking.texts.size(), 1u);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(scan_.Count("DefineScan 1"), 1);
  EXPECT_EQ(g_scanSettings.frames_done, 1);
  ProcessDeferredAction(1);
  EXPECT_EQ(exits, 1);
}

// A buffer whose name was emptied while its frame ran is not written under the bare extension (a
// hidden ".STP"): the frame end's save asks for a name with "Save As"; cancelled, it writes nothing
// and the buffer keeps no name; named, the file takes the name.
TEST_F(FrameSaveTest, AFrameEndSaveOfABufferWithoutANameAsksForOneAndWritesNothingNameless)
{
  TestFileDialogService dialogs;
  ScopedFileDialogService scopedDialogs(dialogs);
  g_scanSettings.ScanPreset = -1;
  StoreScanning(1);
  const struct {
    const char* what;
    bool named;
    std::vector<std::string> files;
  } cases[] = {{"cancelled", false, {}}, {"named", true, {"probe.STP"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialogs.requests.clear();
    for (int b : {0, 1}) Buffer(b).buffername[0] = '\0';
    if (c.named) dialogs.QueueAccept({(dir_ / "probe").string()});
    g_currentBuffer = 0;
    g_autoSave = AutoSave{1, 0};
    EndFrame();
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Save As");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, c.files);
    EXPECT_STREQ(Buffer(0).buffername, c.named ? "probe" : "");
  }
}

TEST_F(FrameSaveTest, StoppedScanKeepsTheScheduleUnsaved)
{
  g_scanStopped = 1;
  g_autoSave = AutoSave{1, 0};
  EndFrame();
  EXPECT_FALSE(Saved("scan001.STP"));
  EXPECT_EQ(g_autoSave.scheduled, 1);
}

TEST_F(DeferredActionTest, ShutdownStopsTheLivePagesThenTheTimerSteps)
{
  const std::vector<int>& slots = pages_.shutDown;
  QObject ecPage;
  for (bool ecWindow : {false, true}) {
    pages_.shutDown.clear();
    RegisterWindow(WindowId::EcPage, ecWindow ? &ecPage : nullptr);
    g_acquisitionTimers.displayActive = 1;
    ShutdownDisplay();
    EXPECT_EQ(slots, ecWindow ? (std::vector<int>{0, 2, 1, 3}) : (std::vector<int>{0, 2}));
    EXPECT_EQ(g_acquisitionTimers.displayActive, 0);
  }
}

}  // namespace
}  // namespace quorra::test
