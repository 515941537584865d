#pragma once
// The main window, owner of every message box. It is kept in the window registry; these two calls
// are the shell's names for its entry.
#include "platform/window_handle.h"

namespace quorra {

// The main window; empty until it exists. Read from any thread (boxes of the acquisition thread).
WindowHandle MainFrameWindow();
void SetMainFrameWindow(WindowHandle window);

}  // namespace quorra
