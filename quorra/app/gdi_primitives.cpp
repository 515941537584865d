/*
 * Paints lines, frames, fills and text, either through a painter the caller holds or on the pixel
 * map a window shows. Window functions other than the flood fill pass through PaintWindow, which
 * fetches the surface, paints and then reports the change. The flood fill writes the pixels
 * itself. Colour indexes become red-green-blue values through ColorTableRgb when the drawing is
 * done. CreateDisplayFont has to run before g_displayFont is used, as the pointer is null until
 * then.
 */
#include "app/gdi_primitives.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QImage>

#include "data/color_table.h"
#include "platform/ansi_text.h"
#include "platform/pixel_font.h"
#include "platform/window_service.h"

namespace quorra {

// Un-highlighted control frames are drawn in this colour, so they vanish only while it equals the
// page's background.
QRgb g_dialogColor = qRgb(240, 240, 240);
QFont* g_displayFont = nullptr;

void CreateDisplayFont()
{
  // The static object outlives the call, so g_displayFont stays valid; a second call resets the
  // same object and the pointer does not change.
  static QFont font;
  font = QFont(QStringLiteral("Arial"));
  font.setPixelSize(11);
  font.setWeight(QFont::Normal);
  font.setStyleStrategy(QFont::NoAntialias);
  g_displayFont = &font;
}

int PointDistance(int x1, int y1, int x2, int y2)
{
  // Widening to double before subtracting keeps far-apart coordinates from overflowing int. The
  // root is cut, not rounded: (0, 0) to (2, 2) gives 2.83 and so 2. The cap at INT_MAX keeps the
  // cast defined.
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  return static_cast<int>(std::min(std::sqrt(dx * dx + dy * dy), static_cast<double>(INT_MAX)));
}

namespace {

// A line from (x1, y1) towards (x2, y2) without its end point. Thin pens step pixel by pixel so
// every pixel is the one the system's drawing gave; wider pens are left to the painter.
void GdiLine(QPainter& dc, int x1, int y1, int x2, int y2)
{
  // Without this a wide pen would leave a dot for a line of no length.
  if (x1 == x2 && y1 == y2) return;
  if (dc.pen().width() > 1) {
    dc.drawLine(x1, y1, x2, y2);
    return;
  }
  WalkLine(x1, y1, x2, y2, false, [&](int x, int y) { dc.drawPoint(x, y); });
}

// Takes the corners in any order and leaves out the right column and bottom row: (10, 5) and (4,
// 8) give left 4, top 5, width 6, height 3, so columns 4 to 9 and rows 5 to 7.
QRect NormalizedRect(int x1, int y1, int x2, int y2)
{
  const int l = std::min(x1, x2), r = std::max(x1, x2);
  const int t = std::min(y1, y2), b = std::max(y1, y2);
  return QRect(l, t, r - l, b - t);
}

// Runs `draw` on the pixel map of a window and has the window repainted; nothing when the
// window shows none.
template <typename Draw>
void PaintWindow(WindowHandle window, Draw draw)
{
  if (!window) return;
  WindowService& service = CurrentWindowService();
  QImage* surface = service.Surface(window);
  // QPainter cannot paint on an 8-bit indexed image, so such a surface is left as it is.
  if (!surface || surface->format() == QImage::Format_Indexed8) return;
  {
    // The block ends the painter before the service is told of the change, so the drawing is
    // complete by then.
    QPainter dc(surface);
    draw(dc);
  }
  service.SurfaceChanged(window);
}

void DrawText(QPainter& dc, const QFont* font, const char* text, int x, int y, QRgb color)
{
  dc.save();
  dc.setFont(PixelFont(font ? *font : dc.font()));
  dc.setPen(QColor(color));
  // Qt places text by its baseline while callers give the top, hence the added ascent. It is
  // measured on the font just set, not on the one passed in.
  dc.drawText(x, y + QFontMetrics(dc.font()).ascent(), AnsiToQString(text ? text : ""));
  dc.restore();
}

void DrawFrameAroundControl(WindowHandle dialog, int controlId, int width, QRgb color)
{
  WindowService& service = CurrentWindowService();
  const WindowHandle control = dialog ? service.Control(dialog, controlId) : nullptr;
  if (!control) return;
  // The control's geometry serves as coordinates on the dialog's pixel map, because the frame lies
  // outside the control. A control at (10, 20) of 50 x 15 gives the corners (9, 19) and (60, 36).
  const QRect g = service.Geometry(control);
  PaintWindow(dialog, [&](QPainter& dc) {
    dc.setPen(QPen(QColor(color), width));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(QPoint(g.x() - 1, g.y() - 1), QPoint(g.x() + g.width(), g.y() + g.height() + 1)));
  });
}

}  // namespace

void DrawTextItem(QPainter& dc, const QFont* font, const TextItem& item)
{
  if (item.colorIndex < 0) return;
  dc.save();
  // The clip replaces the painter's own until the restore below, so it does not reach later
  // drawing.
  if (item.clip) dc.setClipRect(NormalizedRect(item.left, item.top, item.right, item.bottom));
  DrawText(dc, font, item.text, item.x, item.y, ColorTableRgb(item.colorIndex));
  dc.restore();
}

void DrawTextDefaultColor(QPainter& dc, const QFont* font, const char* text, int x, int y)
{
  DrawText(dc, font, text, x, y, ColorTableRgb(1));
}

void DrawVerticalLine(QPainter& dc, int x, int y1, int y2)
{
  GdiLine(dc, x, y1, x, y2);
}

void DrawHorizontalLine(QPainter& dc, int x1, int y, int x2)
{
  GdiLine(dc, x1, y, x2, y);
}

void DrawRectOutline(QPainter& dc, int x1, int y1, int x2, int y2)
{
  // The edges run round in one direction. With a thin pen each leaves out its end point, which the
  // next edge draws as its start, so the corners are closed and the lines at x2 and y2 are drawn.
  GdiLine(dc, x1, y1, x2, y1);
  GdiLine(dc, x2, y1, x2, y2);
  GdiLine(dc, x2, y2, x1, y2);
  GdiLine(dc, x1, y2, x1, y1);
}

void DrawVerticalLineIndexed(QPainter& dc, int x, int y1, int y2, int colorIndex)
{
  dc.save();
  dc.setPen(QPen(QColor(ColorTableRgb(colorIndex)), 1));
  GdiLine(dc, x, y1, x, y2);
  dc.restore();
}

void FrameRectIndexed(QPainter& dc, int x1, int y1, int x2, int y2, int colorIndex)
{
  const QRect r = NormalizedRect(x1, y1, x2, y2);
  // An empty rectangle has right() one less than left(), so the strips below would still paint
  // pixels outside it.
  if (r.isEmpty()) return;
  const QColor color(ColorTableRgb(colorIndex));
  dc.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
  dc.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
  dc.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
  dc.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

void FillRectIndexed(QPainter& dc, int x1, int y1, int x2, int y2, int colorIndex)
{
  dc.fillRect(NormalizedRect(x1, y1, x2, y2), QColor(ColorTableRgb(colorIndex)));
}

void FillRectColor(QPainter& dc, int x1, int y1, int x2, int y2, QRgb color)
{
  dc.fillRect(NormalizedRect(x1, y1, x2, y2), QColor(color));
}

void FillWindowRect(WindowHandle window, int left, int top, int right, int bottom, QRgb color)
{
  PaintWindow(window, [&](QPainter& dc) { FillRectColor(dc, left, top, right, bottom, color); });
}

void FillWindowClient(WindowHandle window, QRgb color)
{
  PaintWindow(window, [&](QPainter& dc) {
    dc.fillRect(QRect(0, 0, dc.device()->width(), dc.device()->height()), QColor(color));
  });
}

void DrawWindowLine(WindowHandle window, int x1, int y1, int x2, int y2, QRgb color)
{
  PaintWindow(window, [&](QPainter& dc) {
    dc.setPen(QPen(QColor(color), 1));
    GdiLine(dc, x1, y1, x2, y2);
  });
}

void DrawWindowCircle(WindowHandle window, int x, int y, int r, QRgb color)
{
  PaintWindow(window, [&](QPainter& dc) {
    dc.setPen(QPen(QColor(color), 1));
    dc.setBrush(Qt::NoBrush);
    // The bounding box leaves out its right column and bottom row, as the system's ellipse did.
    dc.drawEllipse(QRect(x - r, y - r, 2 * r + 1, 2 * r + 1));
  });
}

void FloodFillImage(QImage& picture, int x, int y, int colorIndex)
{
  QImage* image = &picture;
  if (!image->rect().contains(x, y)) return;
  const bool indexed = image->format() == QImage::Format_Indexed8;
  const int w = image->width(), h = image->height();
  // Alpha is masked off, and pixel() resolves indexed images through their colour table, so black
  // is recognised in either format.
  const auto isBorder = [&](int px, int py) { return (image->pixel(px, py) & 0xFFFFFF) == 0; };
  if (isBorder(x, y)) return;
  const QRgb fill = ColorTableRgb(colorIndex);
  // Filled pixels usually still look open, as only black is a border; without these marks the fill
  // would not end.
  std::vector<bool> done(static_cast<size_t>(w) * h, false);
  const auto open = [&](int px, int py) { return !done[static_cast<size_t>(py) * w + px] && !isBorder(px, py); };
  // Scan-line fill: each seed grows to a whole run of its row, then seeds the rows above and
  // below once per run of open pixels.
  std::vector<QPoint> seeds{QPoint(x, y)};
  while (!seeds.empty()) {
    const QPoint seed = seeds.back();
    seeds.pop_back();
    const int sy = seed.y();
    // A seed may have been filled by another run after it was stored.
    if (!open(seed.x(), sy)) continue;
    int l = seed.x(), r = seed.x();
    while (l > 0 && open(l - 1, sy)) --l;
    while (r < w - 1 && open(r + 1, sy)) ++r;
    for (int px = l; px <= r; ++px) {
      done[static_cast<size_t>(sy) * w + px] = true;
      // Indexed pictures store the entry number, limited to 0 to 255, instead of a colour.
      if (indexed)
        image->setPixel(px, sy, static_cast<uint>(std::clamp(colorIndex, 0, 255)));
      else
        image->setPixel(px, sy, fill);
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= h) continue;
      for (int px = l; px <= r; ++px) {
        // Only the start of an open run is stored. Above a run over columns 3 to 9 with 3 to 5 and
        // 8 to 9 open, the seeds are 3 and 8; a run reaching further left than l is completed when
        // its seed grows.
        if (open(px, ny) && (px == l || !open(px - 1, ny))) seeds.emplace_back(px, ny);
      }
    }
  }
}

void FloodFillWindow(WindowHandle window, int x, int y, int colorIndex)
{
  if (!window) return;
  WindowService& service = CurrentWindowService();
  // PaintWindow is not used here because the fill sets pixels without a painter and so also works
  // on indexed surfaces.
  QImage* image = service.Surface(window);
  if (!image) return;
  FloodFillImage(*image, x, y, colorIndex);
  service.SurfaceChanged(window);
}

void DrawControlFrame(WindowHandle dialog, int controlId, bool highlighted)
{
  DrawFrameAroundControl(dialog, controlId, highlighted ? 2 : 3, highlighted ? qRgb(255, 0, 0) : g_dialogColor);
}

void DrawControlHighlight(WindowHandle dialog, int controlId, bool highlighted)
{
  // The rectangle is the same as in DrawControlFrame, so the later of the two calls covers the
  // earlier one's frame.
  DrawFrameAroundControl(dialog, controlId, 2, highlighted ? qRgb(255, 255, 0) : g_dialogColor);
}

}  // namespace quorra
