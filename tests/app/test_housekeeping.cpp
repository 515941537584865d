#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "app/common_dialogs.h"
#include "app/housekeeping.h"
#include "app/progress_dlg.h"
#include "app_test_env.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/settings_names.h"
#include "platform/dialog_service.h"
#include "platform/ui_wait.h"

using namespace quorra;

namespace {

// Records what the end of a run asks of the controller, with the display's and the worker's
// state at that moment.
class ShutdownController : public CControllerBase {
 public:
  std::vector<std::string> calls;
  void Record(const std::string& call)
  {
    calls.push_back(call + (g_acquisitionTimers.displayActive ? " display" : "") +
                    (AcquisitionThreadActive() ? " worker" : ""));
  }
  void ProcessReplies() override {}
  void DisableData() override { Record("DisableData"); }
  void SetRelay(int32_t state) override { Record("SetRelay " + std::to_string(state)); }
  void ResetLink(uint8_t value) override { Record("ResetLink " + std::to_string(value)); }
};

}  // namespace

TEST(Housekeeping, AutomationClientExitStopsWorkerDataDisplayAndController)
{
  struct Case {
    int viewMode;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // VIEW mode: the display stops before the link reset (0xFC).
      {1, {"DisableData display", "ResetLink 252"}},
      // Online: the high voltage goes off while the display still runs, then the display stops.
      {0, {"DisableData display", "SetRelay 0 display", "SetRelay -1 display"}},
  };
  // The worker reads the current group's records when it starts.
  InitBufferRecords();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewMode);
    ShutdownController controller;
    g_controller = &controller;
    g_acquisitionTimers.displayActive = 1;
    g_acquisitionRunning = 1;
    g_viewMode = 0;
    StartAcquisitionThread();
    ASSERT_TRUE(AcquisitionThreadActive());
    g_viewMode = c.viewMode;

    ShutdownForAutomationClient();

    EXPECT_EQ(controller.calls, c.calls);
    EXPECT_EQ(g_acquisitionTimers.displayActive, 0);
    EXPECT_FALSE(AcquisitionThreadActive());
    g_controller = &g_nullController;
    g_viewMode = 0;
  }
}

TEST(Housekeeping, DeletesUndoFilesUpToTheFirstThatCannotBeDeleted)
{
  QTemporaryDir dir;
  struct Case {
    const char* name;
    bool deleted;
  };
  const Case cases[] = {
      {"UNDO1.STP", true},
      {"UNDO2.STP", true},
      {"UNDO3.STP", true},
      {"UNDO4.STP", true},
      {"UNDO6.STP", false},  // beyond the gap at 5
      {"UNDO1.ivs", true},
      {"UNDO2.ivs", true},
      {"UNDO2.ech", false},  // no UNDO1.ech: the kind's run ends at
                             // once
      {"UNDO1.xt1", true},
      {"UNDO1.xts", true},
      {"UNDO.STP", false},
      {"UNDO1.stp", false},
      {"undo1.STP", false},
      {"UNDO1.STP.bak", false},
      {"MyScan.STP", false},
  };
  for (const Case& c : cases) quorra_test::TouchFile(dir.filePath(c.name));
  int attempts = 0;
  const int deleted = DeleteUndoFiles(dir.path(), [&] { ++attempts; });
  EXPECT_EQ(deleted, 8);
  // .STP 1-5, .ivs 1-3, .ech 1, .xt1 1-2, .xts 1-2: each run's failing attempt counts.
  EXPECT_EQ(attempts, 13);
  for (const Case& c : cases) EXPECT_EQ(!QFile::exists(dir.filePath(c.name)), c.deleted) << c.name;
  attempts = 0;
  EXPECT_EQ(DeleteUndoFiles(dir.path() + "/missing", [&] { ++attempts; }), 0);
  EXPECT_EQ(attempts, 5);
}

TEST(Housekeeping, ShutdownShowsProgressAndClearsTheUndoFolder)
{
  quorra_test::EnsureCoreApp();
  TestDialogService dialogs;
  ScopedDialogService scoped(dialogs);
  ResetCommonDialogs();
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("Undo");
  for (const char* name : {"UNDO1.STP", "UNDO2.STP", "UNDO3.STP", "UNDO4.STP", "UNDO1.ivs"})
    quorra_test::TouchFile(dir.path() + "/Undo/" + name);
  std::strncpy(g_programFolder, (dir.path() + "/").toLocal8Bit().constData(), sizeof g_programFolder - 1);

  ShutdownHousekeeping();
  ASSERT_NE(dialogs.lastProgress, nullptr);
  EXPECT_EQ(dialogs.lastProgress->caption, "Tarvix Shutdown");
  EXPECT_EQ(dialogs.lastProgress->status, "Performing Housekeeping...");
  // Ten steps, then one per attempt: .STP 1-5, .ivs 1-2, one each for .ech, .xt1 and .xts.
  EXPECT_FLOAT_EQ(g_progressDlg.Position() / g_progressDlg.Step(), 20.0f);
  EXPECT_FALSE(dialogs.lastProgress->visible);
  EXPECT_TRUE(QDir(dir.path() + "/Undo").entryList(QDir::Files).isEmpty());
}

TEST(UiWait, ServesEventsWhileWaiting)
{
  quorra_test::EnsureCoreApp();
  bool served = false;
  QTimer::singleShot(20, [&] { served = true; });
  QElapsedTimer t;
  t.start();
  WaitKeepingWindowsPainted(150);
  EXPECT_TRUE(served);
  EXPECT_GE(t.elapsed(), 150);
}
