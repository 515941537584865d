#pragma once
// The "Buffer Info" window: every buffer's acquisition and calibration parameters side by side,
// the buffer names with their numbers in their groups, and a strip that marks groups, the buffers
// on screen and the current group. Choosing a name makes that buffer current.
class QWidget;

namespace quorra {

// Made once at start-up, hidden; registered as the Buffer Info window.
QWidget* CreateBufferInfoWindow(QWidget* parent);
// Rebuilds the grid and the lists when the window is shown.
void RefreshBufferInfoWindow();
// Fits a shown window to the visible tiles again after the layout changed.
void FitBufferInfoWindow();
// Shows the window (the one registered as Buffer Info), fitted to the visible tiles when "Auto
// Size" is ticked.
void ShowAndFitBufferInfoWindow(QWidget* window);

}  // namespace quorra
