#pragma once
// The tool windows as desktop files and preference sets place them: each window of the desktop's
// slot table takes its slot once start-up has made it, and the screen stands for the desktop.
#include <QWidget>

#include "data/window_layout.h"

namespace quorra {

// A window's rectangle on the screen, frame included, and its resizing to such a rectangle.
CompositionRect ScreenRectOf(const QWidget* window);
void ResizeFrameTo(QWidget* window, int32_t width, int32_t height);

// Every registered window of the slot table joins its slot (a slot that holds a window keeps it);
// the screen becomes the desktop that windows are kept on.
void JoinDesktopLayout();

}  // namespace quorra
