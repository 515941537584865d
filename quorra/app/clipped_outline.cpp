/*
 * Draws a one-pixel rectangle outline after limiting its edges, or nothing while showno_scales is
 * set; the caller's painter state is put back afterwards.
 */
#include <algorithm>

#include <QPainter>

#include "app/gdi_primitives.h"
#include "data/scan_settings.h"

namespace quorra {

void DrawClippedRectOutline(QPainter& dc, int x1, int y1, int x2, int y2, QRgb color)
{
  if (g_scanSettings.showno_scales) return;
  const int left = std::max(x1 - 1, 0);
  const int top = std::clamp(y1 + 1, 0, 1023);
  const int right = std::clamp(x2, 0, 1279);
  const int bottom = std::max(y2, 0);
  dc.save();
  dc.setPen(QPen(QColor(color), 1));
  DrawRectOutline(dc, left, top, right, bottom);
  dc.restore();
}

}  // namespace quorra
