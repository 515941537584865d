#include "display/marker_lines.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <QPainter>
#include <QPen>

#include "app/work_blocks.h"
#include "data/color_table.h"

namespace quorra {

MarkerLine g_markerLines[kMarkerLineCount];
MarkerLine g_lineCursors[kLineCursorCount];
MarkerLine* g_lineCursorList[kLineCursorCount] = {};

namespace {

static_assert(kMarkerSavePixels * sizeof(QRgb) == 4096, "one save area is 4 KB of the marker block");

// Calls visit(x, y, slot) for every pixel of the marker's figure in drawing order. Straight
// lines step one axis at a time, |dx| + |dy| + 1 pixels at most; circles mirror one quarter arc
// into the four quadrants, four slots per step.
template <typename Visit>
void WalkMarkerFigure(int kind, int x0, int y0, int x1, int y1, Visit visit)
{
  if (kind == 0) {
    WalkMarkerLinePath(x0, y0, x1, y1, kMarkerSavePixels, visit);
    return;
  }
  const int r = x1;
  int dx = r, dy = 0, e = 2 * r - 2, a = 4 * r, b = 0;
  for (int step = 0, slot = 0; step < 2 * r && slot < kMarkerSavePixels - 4; ++step, slot += 4) {
    if (dy == 0) {
      visit(x0 + dx, y0, slot);
      visit(x0 - dx, y0, slot + 1);
    } else if (dx == 0) {
      visit(x0, y0 + dy, slot);
      visit(x0, y0 - dy, slot + 1);
    } else {
      visit(x0 + dx, y0 + dy, slot);
      visit(x0 - dx, y0 + dy, slot + 1);
      visit(x0 + dx, y0 - dy, slot + 2);
      visit(x0 - dx, y0 - dy, slot + 3);
    }
    if (e < 1) {
      --dx;
      e += a - 4;
      a -= 4;
    } else {
      ++dy;
      e -= b + 4;
      b += 4;
    }
  }
}

bool OnImage(const QImage& image, int x, int y)
{
  return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

QRgb* PixelAt(QImage& image, int x, int y)
{
  return reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
}

// Areas 0 to 31 of the marker pixel block belong to the marker table, 32 to 51 to the line
// cursors; they are looked up on each use because the block can be freed and made anew.
QRgb* SaveAreaOf(const MarkerLine* marker)
{
  auto* areas = reinterpret_cast<QRgb*>(g_markerPixels);
  if (marker >= g_markerLines && marker < g_markerLines + kMarkerLineCount)
    return areas ? areas + (marker - g_markerLines) * kMarkerSavePixels : nullptr;
  if (marker >= g_lineCursors && marker < g_lineCursors + kLineCursorCount)
    return areas ? areas + (kMarkerLineCount + (marker - g_lineCursors)) * kMarkerSavePixels : nullptr;
  return marker->save;
}

MarkerLine* MarkerSlot(int n)
{
  return n >= 0 && n < kMarkerLineCount ? &g_markerLines[n] : nullptr;
}

}  // namespace

void ResetMarkerLines()
{
  for (MarkerLine& m : g_markerLines) m = MarkerLine{};
  for (MarkerLine& m : g_lineCursors) m = MarkerLine{};
  for (MarkerLine*& cursor : g_lineCursorList) cursor = nullptr;
}

int DrawMarkerLine(QImage& image, MarkerLine* marker, int x0, int y0, int x1, int y1, QRgb color, int kind, bool plain)
{
  if (!marker) return 0;
  if (plain) {
    QPainter dc(&image);
    dc.setPen(QPen(QColor(ColorTableRgb(243)), 2));
    dc.drawLine(x0, y0, x1, y1);
    return 1;
  }
  QRgb* save = SaveAreaOf(marker);
  if (!save || image.isNull()) return 1;
  // Pixels off the picture save nothing and are never set, as on a clipped device context.
  WalkMarkerFigure(kind, x0, y0, x1, y1, [&](int x, int y, int slot) {
    if (!OnImage(image, x, y)) return;
    QRgb* pixel = PixelAt(image, x, y);
    save[slot] = *pixel;
    *pixel = color;
  });
  *marker = MarkerLine{1, kind, x0, y0, x1, kind == 0 ? y1 : 0, marker->save};
  return 1;
}

int RestoreMarkerLine(QImage& image, MarkerLine* marker)
{
  if (!marker) return 0;
  QRgb* save = SaveAreaOf(marker);
  if (!marker->drawn || !save || image.isNull()) return 1;
  WalkMarkerFigure(marker->kind, marker->x0, marker->y0, marker->x1, marker->y1, [&](int x, int y, int slot) {
    if (OnImage(image, x, y)) *PixelAt(image, x, y) = save[slot];
  });
  marker->drawn = 0;
  return 1;
}

void DrawMarkerFrame(QImage& image, int n, int colorIndex, int x0, int y0, int x1, int y1)
{
  if (n < 0 || n > kMarkerLineCount - 4) return;
  const QRgb color = ColorTableRgb(colorIndex);
  DrawMarkerLine(image, &g_markerLines[n], x0 + 1, y0, x1 - 1, y0, color, 0);
  DrawMarkerLine(image, &g_markerLines[n + 1], x1, y0, x1, y1, color, 0);
  DrawMarkerLine(image, &g_markerLines[n + 2], x0 + 1, y1, x1 - 1, y1, color, 0);
  DrawMarkerLine(image, &g_markerLines[n + 3], x0, y0, x0, y1, color, 0);
}

void EraseMarkerFrame(QImage& image, int n)
{
  for (int i = 3; i >= 0; --i) RestoreMarkerLine(image, MarkerSlot(n + i));
}

void EraseMarker(QImage& image, int n)
{
  RestoreMarkerLine(image, MarkerSlot(n));
}

void LiftToolMarkers(QImage& image)
{
  for (int n = kMarkerLineCount - 1; n >= 4; --n) {
    const int32_t drawn = g_markerLines[n].drawn;
    RestoreMarkerLine(image, &g_markerLines[n]);
    g_markerLines[n].drawn = drawn;
  }
}

void LiftToolMarkers(QPainter& dc)
{
  if (QPaintDevice* device = dc.device(); device && device->devType() == QInternal::Image)
    LiftToolMarkers(*static_cast<QImage*>(device));
}

}  // namespace quorra
