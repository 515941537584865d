/*
 * Reads and writes the main window's registry entry; no copy is kept here.
 */
#include "platform/app_windows.h"

#include "platform/window_registry.h"

namespace quorra {

WindowHandle MainFrameWindow()
{
  return RegisteredWindow(WindowId::MainFrame);
}

void SetMainFrameWindow(WindowHandle window)
{
  RegisterWindow(WindowId::MainFrame, window);
}

}  // namespace quorra
