#pragma once
// The tool windows as desktop files and preference sets place them: each window of the desktop's
// slot table takes its slot once start-up has made it, and the screen stands for the desktop.
#include <QSize>
#include <QWidget>

#include "data/window_layout.h"

namespace quorra {

// A window's rectangle on the screen, frame included, and its resizing to such a rectangle.
CompositionRect ScreenRectOf(const QWidget* window);
void ResizeFrameTo(QWidget* window, int32_t width, int32_t height);

// Keeps a window that is not maximised wholly inside the available area of the screen that holds
// its centre (the primary screen when none does), shrinking it first when it is larger; true when
// it was moved or resized. A window other than the main window stays below the main window's menu
// and tool rows when the main window stands at the top of that screen. Menus, tool tips and the
// splash screen are left alone.
bool KeepWindowOnScreen(QWidget* window);
// While on (from start-up to the end of the program), every window the program shows is kept on its
// screen as it is shown and whenever its size changes while shown.
void KeepShownWindowsOnScreen(bool keep);

// The desktop's width and height in pixels, which name the default desktop files: the primary
// screen's, the screen the desktop layout keeps the tool windows on (1280 x 1024 without a screen).
// Saving a default desktop and loading one ask the same screen, so each finds the other's file.
QSize DesktopSize();

// Every registered window of the slot table joins its slot (a slot that holds a window keeps it);
// the available screen becomes the desktop that windows are kept on.
void JoinDesktopLayout();

}  // namespace quorra
