#pragma once
// What the mouse does on the Data Buffers window's tiles under the current mouse tool: the zoom
// frame (tools 6 and 7), the cross-section line with its length (tool 103), and the position
// read-outs of every move. Coordinates are window pixels of the memory picture.
#include <string>

class QPainter;

namespace quorra {

// Texts of the status read-outs of the tool bar, by tool id (10 X, 12 Y, 14 Z, 16 and 31 the
// tools' own read-outs).
inline constexpr int kStatusReadoutCount = 32;
extern std::string g_statusReadouts[kStatusReadoutCount];
// What the tools' own read-outs (16 and 31) show, as the tool that fills them describes it.
extern std::string g_statusDescriptions[kStatusReadoutCount];

void OnToolMouseDown(int x, int y);
void OnToolMouseMove(int x, int y, bool leftDown);
void OnToolMouseUp(int x, int y);

// After tiles were drawn anew: the current tool's figures drawn again (the zoom frame, the angle
// tool's vectors, the marking and measuring frames, the marker point, the calibration grid
// points). The redraw replaced the pixels beneath them, so the markers forget what they saved
// instead of putting it back. With `plain` only the zoom frame is drawn, for a copy, and the
// markers are left as they are.
void DrawToolOverlay(QPainter& dc, bool plain);

// The X, Y and Z read-outs of a window point (10, 12 and 14); emptied off a 2-D image. Z is the
// value of the sample under the point, not a lookup of the screen colour.
void PositionReadout(int x, int y);

}  // namespace quorra
