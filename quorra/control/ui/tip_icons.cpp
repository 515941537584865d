#include "control/ui/tip_icons.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/preference_file.h"
#include "display/tile_drawing.h"

namespace quorra {

namespace {

constexpr int kIconSize = 32;

struct DrawnIcon {
  bool drawn = false;
  QPoint at;     // top-left corner of the saved block
  QImage saved;  // the pixels beneath
  QImage shown;  // the block as the icon left it
};

// Per live buffer: the line icon, then the tip icon (taken off in the other order).
DrawnIcon g_lineIcons[MaxBuffers];
DrawnIcon g_tipIcons[MaxBuffers];

QImage BlockAt(QPoint at)
{
  return g_screenBitmap.image.copy(QRect(at, QSize(kIconSize, kIconSize)));
}

QRect Block(QPoint at)
{
  return QRect(at, QSize(kIconSize, kIconSize));
}

// A tile drawn anew since the icon went on has taken the icon off already; its saved pixels are
// stale then and must not go back. The pixels given back, if any.
QRect TakeOff(QPainter& dc, DrawnIcon& icon)
{
  if (!icon.drawn) return {};
  icon.drawn = false;
  if (BlockAt(icon.at) != icon.shown) return {};
  dc.drawImage(icon.at, icon.saved);
  return Block(icon.at);
}

// The on-screen buffers of the current group.
template <typename Fn>
void ForEachShownMember(Fn fn)
{
  const int32_t group = CurrentRecord().Group_id;
  const int count = LoadBufferCount();
  for (int b = 0; b < count && b < MaxBuffers; ++b)
    if (BufferAt(b).Group_id == group && BufferAt(b).on_screen) fn(b);
}

// Saves the block centred on the sample and draws the icon over it; the block, or nothing when
// the sample lies outside the buffer.
QRect DrawIcon(QPainter& dc, DrawnIcon& icon, int buffer, int column, int row, bool tip)
{
  const BufferRecord& r = BufferAt(buffer);
  if (column < 0 || row < 0 || column >= r.samples_x || row >= r.samples_y) return {};
  const TilePoint p = SampleToTilePoint(buffer, column, row);
  icon.at = QPoint(p.x - kIconSize / 2, p.y - kIconSize / 2);
  icon.saved = BlockAt(icon.at);
  icon.drawn = true;
  dc.setPen(QColor(ColorTableRgb(tip ? 251 : 252)));
  if (tip) {
    // A cone pointing down at the sample.
    dc.drawPolygon(QPolygon({QPoint(p.x, p.y), QPoint(p.x - 6, p.y - 12), QPoint(p.x + 6, p.y - 12)}));
  } else {
    // An arrow pointing along the line from the tile's left edge.
    dc.drawLine(p.x - 12, p.y, p.x - 2, p.y);
    dc.drawLine(p.x - 6, p.y - 4, p.x - 2, p.y);
    dc.drawLine(p.x - 6, p.y + 4, p.x - 2, p.y);
  }
  icon.shown = BlockAt(icon.at);
  return Block(icon.at);
}

}  // namespace

// Only the icons' blocks are repainted: the heartbeat takes the icons off and puts them on
// twice a second, and the rest of the picture has not changed.
void RemoveTipIcons()
{
  PaintScreenBitmapPart([](QPainter& dc) {
    QRegion changed;
    ForEachShownMember([&](int b) {
      changed |= TakeOff(dc, g_tipIcons[b]);
      changed |= TakeOff(dc, g_lineIcons[b]);
    });
    return changed;
  });
}

void DrawTipIcons(int32_t line, int32_t tipX, int32_t tipY, int32_t liveLine)
{
  PaintScreenBitmapPart([=](QPainter& dc) {
    QRegion changed;
    ForEachShownMember([&](int b) {
      if (line != tipY) {
        if (g_showTipIcon) changed |= DrawIcon(dc, g_tipIcons[b], b, tipX, tipY, true);
        changed |= DrawIcon(dc, g_lineIcons[b], b, 0, liveLine, false);
      } else {
        if (g_lineIcons[b].drawn) changed |= DrawIcon(dc, g_lineIcons[b], b, 0, liveLine, false);
        if (g_showTipIcon) changed |= DrawIcon(dc, g_tipIcons[b], b, tipX, liveLine, true);
      }
    });
    return changed;
  });
}

void ForgetTipIcons()
{
  for (int b = 0; b < MaxBuffers; ++b) g_tipIcons[b].drawn = g_lineIcons[b].drawn = false;
}

}  // namespace quorra
