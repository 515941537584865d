#pragma once
// Keeps a window handle slot (such as a field of g_controlWindows) pointing at a window for as
// long as the window lives, and empty afterwards.
#include <QWidget>

#include "platform/window_handle.h"

namespace quorra {

void TrackWindow(WindowHandle& slot, QWidget* window);

}  // namespace quorra
