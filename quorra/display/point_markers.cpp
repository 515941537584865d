/*
 * Draws two kinds of overlay on the tiles. Letters go straight onto the caller's painter and
 * nothing is kept of what they cover. Each icon has a slot with its last place and the background
 * saved there, which a move puts back before it saves and draws anew. Once the picture beneath is
 * redrawn the places must be forgotten, or the next move would paste old pixels over it.
 */
#include "display/point_markers.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "analysis/cross_section_plots.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "display/tile_drawing.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

constexpr int kIconSize = 32;

// Text is drawn from its baseline, so the font's ascent is added to put the top of the letter 22
// pixels above the point.
void DrawLetterMarker(QPainter& dc, int buffer, int column, int row, int letter, int colorIndex)
{
  const TilePoint p = SampleToTilePoint(buffer, column, row);
  DrawTipMarkerBlank(dc, p.x, p.y);
  dc.save();
  const QFont& font = DisplayTileFonts().label;
  dc.setFont(font);
  dc.setPen(QColor(ColorTableRgb(colorIndex)));
  // The letter's top-left corner, inside the marker's head.
  dc.drawText(QPoint(p.x - 5, p.y - 22 + QFontMetrics(font).ascent()), QString(QChar('A' + letter)));
  dc.restore();
}

bool PointMarkersShown(int buffer)
{
  return g_scanSettings.show_points != 0 && buffer >= 0 && buffer < MaxBuffers && g_bufferTable[buffer];
}

// An x of -1 means there is no background to put back.
struct PositionIconPlace {
  int32_t x = -1, y = 0;
  QImage background;
};
// The electrochemistry spectrum, the electrochemistry recorder, the point-spectroscopy recorder.
PositionIconPlace g_positionIcons[3];

// An arrow pointing right at the row, in the icon's own colour.
void DrawPositionIconPicture(QPainter& dc, int icon, int x, int y)
{
  static constexpr int kColors[3] = {251, 252, 254};
  dc.save();
  dc.setPen(QColor(0, 0, 0));
  dc.setBrush(QColor(ColorTableRgb(kColors[icon])));
  dc.drawPolygon(
      QPolygon({QPoint(x + 2, y + 22), QPoint(x + 18, y + 22), QPoint(x + 18, y + 16), QPoint(x + 30, y + 28),
                QPoint(x + 18, y + 31), QPoint(x + 18, y + 25), QPoint(x + 2, y + 25)}));
  dc.restore();
}

void MovePositionIcon(int icon, bool show, int buffer, int row)
{
  PositionIconPlace& place = g_positionIcons[icon];
  PaintScreenBitmap([&](QPainter& dc) {
    // Must come before the new copy: when the icon moves by a few rows the two squares overlap,
    // and the saved background would otherwise contain the old arrow.
    if (place.x > 0 && !place.background.isNull()) dc.drawImage(place.x, place.y, place.background);
    const TilePoint p = SampleToTilePoint(buffer, 0, row);
    place.x = p.x - kIconSize;
    // The arrow's point lies at (30, 28) in the icon, so it ends level with the row, 2 pixels left
    // of column 0.
    place.y = p.y - 28;
    if (!show) {
      place.x = -1;
      return;
    }
    auto* image = dynamic_cast<QImage*>(dc.device());
    if (image) place.background = image->copy(place.x, place.y, kIconSize, kIconSize);
    DrawPositionIconPicture(dc, icon, place.x, place.y);
  });
}

void ShowRecorderIcon(int icon, bool show, double imageId, int row)
{
  // The negated test also turns away an id that is NaN.
  if (!(imageId > 0) || row < 0) return;
  const int buffer = FindBufferByImageId(imageId);
  if (buffer >= 0) MovePositionIcon(icon, show, buffer, row);
}

}  // namespace

void DrawSpectroscopyPointLetters(QPainter& dc, int buffer)
{
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  if (!PointMarkersShown(buffer) || !page) return;
  const double imageId = g_bufferTable[buffer]->image_id_ole;
  for (int k = 0; k < kSpectroscopyLetters; ++k) {
    const SpectroscopyBufferInfo& info = page->bufferInfo[k];
    // Only curves taken on this very image get a letter; k picks both the entry and its letter.
    if (info.assoc_imid_ole == imageId && info.acq_tip_pos_x > 0)
      DrawLetterMarker(dc, buffer, info.acq_tip_pos_x, info.acq_tip_pos_y, k, 253);
  }
}

// No image id is compared here, so the points are drawn on whichever buffer is passed.
void DrawStoredPoints(QPainter& dc, int buffer)
{
  if (!PointMarkersShown(buffer)) return;
  for (int k = 0; k < kSpectroscopyLetters; ++k)
    if (g_storedPoints[k].x > 0) DrawLetterMarker(dc, buffer, g_storedPoints[k].x, g_storedPoints[k].y, k, 243);
}

void ShowSpectrumPositionIcon(bool show, int column, int row)
{
  // Only the row places the icon.
  if (column == -1 || row == -1) return;
  MovePositionIcon(0, show, g_currentBuffer, row);
}

void ShowXtPositionIcon(bool show, double imageId, int row)
{
  ShowRecorderIcon(1, show, imageId, row);
}

void ShowXtPositionIconAlt(bool show, double imageId, int row)
{
  ShowRecorderIcon(2, show, imageId, row);
}

void ForgetIconPositions()
{
  for (PositionIconPlace& place : g_positionIcons) place.x = -1;
}

int FindBufferByImageId(double imageId)
{
  // The main id is tried on all 26 buffers first: if buffer 3 has it as second id and buffer 7 as
  // main id, 7 is returned.
  for (int b = 0; b < 26; ++b)
    if (g_bufferTable[b] && g_bufferTable[b]->image_id_ole == imageId) return b;
  for (int b = 0; b < 26; ++b)
    if (g_bufferTable[b] && g_bufferTable[b]->image_id_alt == imageId) return b;
  return -1;
}

}  // namespace quorra
