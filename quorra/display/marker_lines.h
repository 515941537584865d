#pragma once
// Marker lines: straight lines and circles set pixel by pixel on the Data Buffers window's
// picture, with every pixel beneath saved first, so that erasing one puts the picture back
// exactly. Tools and frames use the 32 lines of the marker table (slots 4 to 7 the zoom frame,
// 8 to 11 the cut-out or measuring frame, 12 + 4k the frames of the frame tool); each window of
// a composition can carry one scan-line cursor.
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRgb>

namespace quorra {

inline constexpr int kMarkerLineCount = 32;
inline constexpr int kLineCursorCount = 20;
// Pixels a marker can save; longer figures are drawn only in part.
inline constexpr int kMarkerSavePixels = 1024;

struct MarkerLine {
  int32_t drawn = 0;       // 1 while the saved pixels are on the screen
  int32_t kind = 0;        // 0 straight line, 1 circle
  int32_t x0 = 0, y0 = 0;  // start point, or the circle's centre
  int32_t x1 = 0, y1 = 0;  // end point, or the radius and 0
  // kMarkerSavePixels pixels for a marker of neither table; the markers and line cursors of the
  // tables save into their areas of the marker pixel block (g_markerPixels) instead.
  QRgb* save = nullptr;
};

extern MarkerLine g_markerLines[kMarkerLineCount];
extern MarkerLine g_lineCursors[kLineCursorCount];
// The scan-line cursor of each composition window, null when the window has none.
extern MarkerLine* g_lineCursorList[kLineCursorCount];

// Calls visit(x, y, k) for the k = 0 .. n - 1 points of a straight marker line from (x0, y0) to
// (x1, y1), n = |dx| + |dy| + 1 but at most `limit`: one axis per step, the error term starting at
// |dy| - |dx|; below 1 the step is in x and the term grows by |dy| / 2 + 1, otherwise in y and it
// shrinks by |dx| / 2 + 1. The line profiles visit their samples along the same path.
template <typename Visit>
void WalkMarkerLinePath(int x0, int y0, int x1, int y1, int limit, Visit visit)
{
  const int dx = x1 - x0, dy = y1 - y0;
  const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int count = adx + ady + 1 < limit ? adx + ady + 1 : limit;
  int x = x0, y = y0, err = ady - adx;
  for (int i = 0; i < count; ++i) {
    visit(x, y, i);
    if (err < 1) {
      x += sx;
      err += ady / 2 + 1;
    } else {
      y += sy;
      err -= adx / 2 + 1;
    }
  }
}

// Forgets every marker and line cursor (nothing is restored) and takes the cursors off the windows.
void ResetMarkerLines();

// Draws a line (kind 0) from (x0, y0) to (x1, y1), or a circle (kind 1) of radius x1 around
// (x0, y0), saving each pixel before it is set. With `plain` a 2-pixel line in colour-table entry
// 243 is drawn instead and nothing is saved (for pictures that are copied or printed). 0 for a
// missing marker, else 1.
int DrawMarkerLine(QImage& image, MarkerLine* marker, int x0, int y0, int x1, int y1, QRgb color, int kind,
                   bool plain = false);
// Puts the saved pixels back when the marker is drawn; it is then not drawn. 0 for a missing
// marker, else 1.
int RestoreMarkerLine(QImage& image, MarkerLine* marker);

// The rectangle as marker lines n (top), n + 1 (right), n + 2 (bottom), n + 3 (left) in the
// colour-table entry's colour, n from 0 to 28; no pixel is covered twice.
void DrawMarkerFrame(QImage& image, int n, int colorIndex, int x0, int y0, int x1, int y1);
// Restores lines n + 3, n + 2, n + 1 and n; slots outside 0 to 31 are ignored.
void EraseMarkerFrame(QImage& image, int n);
void EraseMarker(QImage& image, int n);

// Before part of the picture is drawn anew: the pixels under the tools' marker lines (4 to 31) are
// put back while the lines stay marked drawn, so that the tools' figures drawn again afterwards
// save the new picture everywhere, inside the redrawn part and outside it.
void LiftToolMarkers(QImage& image);
// The same on the picture a painter draws on; a painter on anything else (a printer) has no markers.
void LiftToolMarkers(QPainter& dc);

}  // namespace quorra
