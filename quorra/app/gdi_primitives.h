#pragma once
// The drawing primitives with which windows draw lines, frames, fills and texts, in colours of
// the colour table (an index) or plain red-green-blue values (QRgb). A device context is a
// QPainter; functions that take a window paint on the pixel map the window shows. Coordinates
// follow the Windows rules the system was drawn with: a line leaves out its end point, a filled
// or framed rectangle leaves out its right column and bottom row.
#include <cstdint>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRgb>

#include "platform/window_handle.h"

namespace quorra {

// A text to draw: clip rectangle, position (top left of the text), colour-table index (negative:
// not drawn), Windows-1252 text and clip flag.
struct TextItem {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t x = 0, y = 0;
  int32_t colorIndex = 0;
  const char* text = "";
  int32_t clip = 0;
};

// Background of all pages: the button-face colour, read at start-up.
extern QRgb g_dialogColor;
// The display font (Arial, 11 pixels high, normal weight); made by CreateDisplayFont at start-up.
extern QFont* g_displayFont;
void CreateDisplayFont();

// Calls plot(x, y) for each pixel of the Bresenham line from (x1, y1) to (x2, y2), the end point
// only when `withEnd` is set (window lines leave it out, the 3-D frame's lines draw it).
template <typename Plot>
void WalkLine(int x1, int y1, int x2, int y2, bool withEnd, Plot plot)
{
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2, sx = x1 < x2 ? 1 : -1;
  const int dy = -(y2 > y1 ? y2 - y1 : y1 - y2), sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (int x = x1, y = y1;;) {
    const bool last = x == x2 && y == y2;
    if (last && !withEnd) break;
    plot(x, y);
    if (last) break;
    const int e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// Distance of two integer points, cut to an integer.
int PointDistance(int x1, int y1, int x2, int y2);

void DrawTextItem(QPainter& dc, const QFont* font, const TextItem& item);
void DrawTextDefaultColor(QPainter& dc, const QFont* font, const char* text, int x, int y);
// Lines and outline with the painter's current pen.
void DrawVerticalLine(QPainter& dc, int x, int y1, int y2);
void DrawHorizontalLine(QPainter& dc, int x1, int y, int x2);
void DrawRectOutline(QPainter& dc, int x1, int y1, int x2, int y2);
void DrawVerticalLineIndexed(QPainter& dc, int x, int y1, int y2, int colorIndex);
// Corners in any order.
void FrameRectIndexed(QPainter& dc, int x1, int y1, int x2, int y2, int colorIndex);
void FillRectIndexed(QPainter& dc, int x1, int y1, int x2, int y2, int colorIndex);
void FillRectColor(QPainter& dc, int x1, int y1, int x2, int y2, QRgb color);
// The image window's outline through (x1 - 1, y1 + 1), (x2, y1 + 1), (x2, y2), (x1 - 1, y2),
// kept on its 1280 x 1024 bitmap; nothing while the coordinate system is hidden.
void DrawClippedRectOutline(QPainter& dc, int x1, int y1, int x2, int y2, QRgb color);

void FillWindowRect(WindowHandle window, int left, int top, int right, int bottom, QRgb color);
void FillWindowClient(WindowHandle window, QRgb color);
void DrawWindowLine(WindowHandle window, int x1, int y1, int x2, int y2, QRgb color);
// Outline of the ellipse from (x - r, y - r) to (x + r + 2, y + r + 2).
void DrawWindowCircle(WindowHandle window, int x, int y, int r, QRgb color);
// Fills the region around (x, y) that black pixels bound, with colour-table entry colorIndex.
void FloodFillWindow(WindowHandle window, int x, int y, int colorIndex);
// The same fill on a picture (the Data Buffers window's memory picture).
void FloodFillImage(QImage& picture, int x, int y, int colorIndex);

// Frame just outside a dialog control: red and 2 pixels wide when highlighted, otherwise a
// 3-pixel frame in g_dialogColor that erases it.
void DrawControlFrame(WindowHandle dialog, int controlId, bool highlighted);
// The same frame, 2 pixels wide, yellow when highlighted, else g_dialogColor.
void DrawControlHighlight(WindowHandle dialog, int controlId, bool highlighted);

}  // namespace quorra
