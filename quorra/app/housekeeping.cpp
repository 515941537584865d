/*
 * Ends a run by deleting the numbered undo files behind a progress window, stopping the display
 * and switching the controller off or resetting its link. ShutdownForAutomationClient chains the
 * worker, the data stream and ShutdownDisplayAndController; it does not call ShutdownHousekeeping.
 */
#include "app/housekeeping.h"

#include <QDir>
#include <QFile>

#include "app/progress_dlg.h"
#include "commands/deferred_actions.h"
#include "control/acquisition_thread.h"
#include "control/controller_base.h"
#include "data/settings_names.h"
#include "platform/app_windows.h"
#include "platform/ui_wait.h"
#include "platform/wait_cursor.h"

namespace quorra {

int DeleteUndoFiles(const QString& undoFolder, const std::function<void()>& beforeEach)
{
  static const char* const kKinds[] = {".STP", ".ivs", ".ech", ".xt1", ".xts"};
  const QDir folder(undoFolder);
  int deleted = 0;
  for (const char* kind : kKinds) {
    // With UNDO1.STP, UNDO2.STP and UNDO4.STP present, the third attempt fails, so two files go
    // and UNDO4.STP stays.
    for (int number = 1;; ++number) {
      if (beforeEach) beforeEach();
      if (!QFile::remove(folder.filePath(QStringLiteral("UNDO%1%2").arg(number).arg(QLatin1String(kind))))) break;
      ++deleted;
    }
  }
  return deleted;
}

void ShutdownHousekeeping()
{
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(MainFrameWindow());
  if (g_progressDlg.IsCreated()) {
    g_progressDlg.ShowWindow(true);
    g_progressDlg.SetWindowText("Tarvix Shutdown");
    g_progressDlg.SetStatusText("Performing Housekeeping...");
    g_progressDlg.SetPos(0);
    g_progressDlg.SetStep(1);
    g_progressDlg.SetRange(0, 20);
    // These ten steps use half of the 20-step range; the deletion attempts, at least one per kind,
    // advance it further.
    for (int i = 0; i < 10; ++i) {
      g_progressDlg.StepIt();
      WaitKeepingWindowsPainted(100);
    }
  }
  DeleteUndoFiles(QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Undo/"), [] {
    if (g_progressDlg.IsCreated()) g_progressDlg.StepIt();
  });
  g_progressDlg.ShowWindow(false);
}

void ShutdownDisplayAndController()
{
  if (g_viewMode.load()) {
    ShutdownDisplay();
    g_controller->ResetLink(0xFC);
  } else {
    {
      // The block ends the wait cursor before the display stops.
      WaitCursor wait;
      g_controller->SetRelay(0);
      g_controller->SetRelay(-1);
    }
    ShutdownDisplay();
  }
}

void ShutdownForAutomationClient()
{
  // The worker uses the controller: it is out of the pump before the data stream stops.
  StopAcquisitionThread();
  g_controller->DisableData();
  ShutdownDisplayAndController();
}

}  // namespace quorra
