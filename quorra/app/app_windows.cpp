/*
 * Keeps the main window's handle in an atomic, for readers on other threads, and the remaining
 * shell handles in a plain struct without locking.
 */
#include "app/app_windows.h"

#include <atomic>

namespace quorra {

namespace {
std::atomic<WindowHandle> g_mainFrameWindow{nullptr};
}

AppWindows g_appWindows;

WindowHandle MainFrameWindow()
{
    return g_mainFrameWindow.load();
}

void SetMainFrameWindow(WindowHandle window)
{
    g_mainFrameWindow.store(window);
}

void ResetAppWindows()
{
    SetMainFrameWindow(nullptr);
    g_appWindows = AppWindows{};
}

}  // namespace quorra
