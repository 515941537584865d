#include "app/ui/shell_services.h"

#include <QGuiApplication>

#include "app/services.h"
#include "app/ui/main_frame.h"

namespace quorra {

namespace {

// Each member reaches the main window while it exists; after it is gone the call has nothing to do.
class MainFrameServices : public ShellServicesStandIn {
public:
    void SetStatusText(const char* text) override
    {
        if (g_mainFrame)
            g_mainFrame->SetStatusText(QString::fromLocal8Bit(text));
    }
    void ExitProgram() override
    {
        if (g_mainFrame)
            g_mainFrame->ExitProgram();
    }
    void BuildFolderMenus() override
    {
        if (g_mainFrame)
            g_mainFrame->BuildFolderMenus();
    }
    void FocusMainWindow() override
    {
        if (g_mainFrame)
            g_mainFrame->activateWindow();
    }
    // The wait cursor is pushed once and taken back once, so a cursor pushed around other long work
    // stays as it was.
    void SetWaitCursor(bool wait) override
    {
        if (wait == m_waitShown)
            return;
        m_waitShown = wait;
        if (wait)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    }
    void RefreshToolbars() override
    {
        if (g_mainFrame)
            g_mainFrame->RefreshToolbars();
    }
    void SetAuxIoToolAvailable(bool available) override
    {
        if (g_mainFrame)
            g_mainFrame->SetAuxIoToolAvailable(available);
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
