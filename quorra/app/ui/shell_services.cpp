#include "app/ui/shell_services.h"

#include <QGuiApplication>

#include "app/services.h"
#include "app/ui/image_printing.h"
#include "app/ui/main_frame.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/buffer_window_utils.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/title_bitmap.h"

namespace quorra {

namespace {

// Each member reaches the main window while it exists; after it is gone the call has nothing to do.
class MainFrameServices : public ShellServicesStandIn {
 public:
  void SetStatusText(const char* text) override
  {
    if (g_mainFrame) g_mainFrame->SetStatusText(QString::fromLocal8Bit(text));
  }
  void ExitProgram() override
  {
    if (g_mainFrame) g_mainFrame->ExitProgram();
  }
  void EndProgram() override
  {
    if (g_mainFrame) g_mainFrame->EndProgram();
  }
  void BuildFolderMenus() override
  {
    if (g_mainFrame) g_mainFrame->BuildFolderMenus();
  }
  void SaveToolbarLayout(const char* setName) override
  {
    if (g_mainFrame) g_mainFrame->SaveSetToolbarLayouts(setName);
  }
  void LoadToolbarLayout(const char* setName) override
  {
    if (g_mainFrame) g_mainFrame->LoadSetToolbarLayouts(setName);
  }
  void DrawTitleBitmap() override
  {
    if (g_mainFrame) quorra::DrawTitleBitmap(g_mainFrame);
  }
  void FocusMainWindow() override
  {
    if (g_mainFrame) g_mainFrame->activateWindow();
  }
  // The wait cursor is pushed once and taken back once, so a cursor pushed around other long work
  // stays as it was.
  void SetWaitCursor(bool wait) override
  {
    if (wait == m_waitShown) return;
    m_waitShown = wait;
    if (wait)
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QGuiApplication::restoreOverrideCursor();
  }
  void RefreshToolbars() override
  {
    if (g_mainFrame) g_mainFrame->RefreshToolbars();
  }
  void SetAuxIoToolAvailable(bool available) override
  {
    if (g_mainFrame) g_mainFrame->SetAuxIoToolAvailable(available);
  }
  // Every window that shows the current buffer, its mode or the view-only state follows it.
  void RefreshAllViews() override
  {
    if (g_bufferTable[g_currentBuffer]->view3d_draw_mode < 0)
      Remove3DViewPages();
    else
      Add3DViewPages();
    EnableDataFileMenu(true);
    control().UpdateBufferAssignControls();
    control().RefreshScanControlPages();
    control().UpdateSetpointTips();
    control().RepaintMonitor();
    RefreshSignalPages();
    FitBufferInfoWindow();
    control().UpdateServoControlTitle();
    control().UpdateScanControlTitle();
    if (g_mainFrame) {
      g_mainFrame->RefreshToolbars();
      g_mainFrame->BuildFolderMenus();
    }
  }
  void UpdateStatusBar() override
  {
    if (g_mainFrame) g_mainFrame->UpdateStatusBar();
  }
  void SetToolState(const char* band, int tool, int how) override
  {
    if (!g_mainFrame || !g_mainFrame->m_activeBar) return;
    ToolBandBar& bar = *g_mainFrame->m_activeBar;
    const QString name = QString::fromLatin1(band);
    if (!bar.HasTool(name, tool)) return;
    if (how < 2)
      bar.SetEnabled(name, tool, how == 1);
    else
      bar.SetVisible(name, tool, how == 3);
    bar.RecalcLayout();
  }
  void UpdateEnableTool() override
  {
    if (g_mainFrame) g_mainFrame->UpdateEnableTool();
  }
  // A window's print command starts the job; the 500 ms tick prints it after the command's own
  // dialog and menu have closed.
  bool PrintPendingWindow() override { return quorra::PrintPendingWindow(); }
  int SchedulePrintWindow(QObject* window) override { return quorra::SchedulePrintWindow(window); }
  void TileSpectroscopyWindows(int kind) override
  {
    if (g_mainFrame) g_mainFrame->TileSpectroscopyWindows(kind);
  }
  void UpdateViewMenuChecks() override
  {
    if (g_mainFrame) g_mainFrame->UpdateViewMenuChecks();
  }

 private:
  bool m_waitShown = false;
};

MainFrameServices g_mainFrameServices;

}  // namespace

void InstallShellServices()
{
  RegisterShellServices(&g_mainFrameServices);
}

}  // namespace quorra
