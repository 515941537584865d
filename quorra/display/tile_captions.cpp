/*
 * Draws what surrounds the pictures of the tiles: name line, caption, axes, colour bar, scan title
 * and the check mark of the selected buffer. DrawBufferCaption opens the screen bitmap and calls
 * DrawTileCaptions, which passes the picture area of each buffer on screen to DrawTileCaption.
 * That function clears the margins first, so the other parts of a tile have to follow it, and the
 * check mark comes after all tiles. The texts are built by functions that return strings and draw
 * nothing. Frame positions come from the shared table g_windowCompositions.
 */
#include "display/tile_captions.h"

#include <cmath>
#include <cstring>

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QImage>

#include "app/gdi_primitives.h"
#include "control/advanced_scan_logic.h"
#include "control/controller_state.h"
#include "data/bias_caption.h"
#include "data/buffer_banks.h"
#include "data/channel_names.h"
#include "data/color_table.h"
#include "data/microscope_file.h"
#include "data/ole_date.h"
#include "data/window_layout.h"
#include "display/length_unit.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/ansi_text.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/pixel_font.h"

namespace quorra {

namespace {

// A composition or window out of range falls back to number 0, so the index stays inside the
// table. A buffer with a bad tile_index is therefore laid out in the first window.
const float* WindowOf(const BufferRecord& r)
{
  int comp = g_scanSettings.comp_entry;
  if (comp < 0 || comp >= kCompositionCount) comp = 0;
  int window = r.tile_index;
  if (window < 0 || window >= kWindowsPerComposition) window = 0;
  return g_windowCompositions.windows[comp * kWindowsPerComposition + window];
}

struct FrameRect {
  int left, top, right, bottom;
};
// The table holds the bottom edge and the height, so the top is their difference. Each value is
// cut to whole pixels by itself: bottom 500.7 and height 300.9 give top 200.
FrameRect FrameOf(const BufferRecord& r)
{
  const float* w = WindowOf(r);
  const int left = static_cast<int>(w[2]);
  const int bottom = static_cast<int>(w[3]);
  return FrameRect{left, bottom - static_cast<int>(w[5]), left + static_cast<int>(w[4]), bottom};
}

// Measures with the PixelFont form of the font, the one the rotated caption and the arrows are
// drawn with, so width and drawing agree.
int TextWidth(const QFont& font, const QString& text)
{
  return QFontMetrics(PixelFont(font)).horizontalAdvance(text);
}
int TextHeight(const QFont& font)
{
  return QFontMetrics(PixelFont(font)).height();
}

// The four strips between the frame and the picture (the picture's outline is kept).
void FillMargins(QPainter& dc, const FrameRect& f, int x, int bottom, int right, int top, QRgb color)
{
  // Skips a strip without area, as when the picture touches the frame.
  auto fill = [&](int x1, int y1, int x2, int y2) {
    if (x2 > x1 && y2 > y1) FillRectColor(dc, x1, y1, x2, y2, color);
  };
  // The upper and lower strips take the full frame width, the side strips just the rows between
  // them, so no pixel is filled twice. Starting at bottom + 1 and right + 1 spares the outline.
  fill(f.left, f.top, f.right, top);
  fill(f.left, bottom + 1, f.right, f.bottom);
  fill(f.left, top, x, bottom + 1);
  fill(right + 1, top, f.right, bottom + 1);
}

void DrawNameLine(QPainter& dc, const QFont& labelFont, int buffer, int x, int top, bool withImageId)
{
  const FrameRect f = FrameOf(BufferAt(buffer));
  const std::string name = TileNameLine(buffer, withImageId);
  TextItem item;
  item.left = f.left;
  item.top = f.top;
  item.right = f.right;
  item.bottom = f.bottom;
  item.x = x;
  // The text box ends at the picture's top edge, so the line stands directly above it.
  item.y = top - TextHeight(labelFont);
  item.colorIndex = 1;
  item.text = name.c_str();
  item.clip = 1;
  DrawTextItem(dc, &labelFont, item);
}

// The caption text turned by 270 degrees: it runs downward from (x, y), its top towards +x.
void DrawDownwardText(QPainter& dc, const QFont& font, int x, int y, const QString& text, QRgb color)
{
  // After the turn, the text's own y axis points to the left on the screen. The glyphs therefore
  // occupy the columns from x - height to x, and a caller has to pass the right side of the space
  // it wants filled. Save and restore keep the turn from affecting later drawing.
  const QFont pixelFont = PixelFont(font);
  dc.save();
  dc.setFont(pixelFont);
  dc.setPen(QColor(color));
  dc.translate(x, y);
  dc.rotate(90);
  dc.drawText(0, QFontMetrics(pixelFont).ascent(), text);
  dc.restore();
}

// The selection icon: a green check mark on a transparent 20 x 16 ground, made once.
const QImage& CheckmarkIcon()
{
  static const QImage icon = [] {
    QImage image(20, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(QColor(0, 150, 0), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    const QPoint points[] = {QPoint(3, 8), QPoint(8, 13), QPoint(17, 3)};
    p.drawPolyline(points, 3);
    return image;
  }();
  return icon;
}

// The words begin with a space because they are appended to the channel name; a mode without a
// word adds nothing.
const char* RenderingWords(int32_t drawmode)
{
  switch (drawmode) {
    case kDrawDerivative:
      return " derivative";
    case kDrawLineFlatten:
      return " flattened";
    case kDrawLogarithmic:
      return " logarithmic";
    case kDrawEqualizedTilted:
      return " equalized tilted";
    case kDrawTiltedSurface:
      return " tilted";
    default:
      return "";
  }
}

}  // namespace

// A date of 0 gives an empty id. Otherwise it has 14 digits, with the year last, so sorting ids as
// text does not put them in order of time across years.
std::string MakeImageId(double oleDate)
{
  if (oleDate == 0.0) return {};
  const OleDateParts t = SplitOleDate(oleDate);
  return FormatC("%02i%02i%02i%02i%02i%04i", t.month, t.day, t.hour, t.minute, t.second, t.year);
}

// A Fourier buffer is named "FFT" whatever its source; next comes the script's own label, then the
// channel table. An unknown source leaves just the rendering words. strnlen bounds the copy for a
// field that fills its array without a terminator.
std::string TileCaptionText(int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  std::string text;
  if (r.fft_flag) {
    text = "FFT";
  } else if (r.source_mode == kScriptDataType) {
    text.assign(r.ExSourceLabel, strnlen(r.ExSourceLabel, sizeof r.ExSourceLabel));
  } else if (r.source_mode >= 0 && r.source_mode < kChannelNameCount) {
    text.assign(g_channelNames[r.source_mode], strnlen(g_channelNames[r.source_mode], kChannelNameSize));
  }
  return text + RenderingWords(r.drawmode);
}

std::string TileNameLine(int buffer, bool withImageId)
{
  const BufferRecord& r = BufferAt(buffer);
  const std::string name(r.buffername, strnlen(r.buffername, sizeof r.buffername));
  const int groupSize = GetGroupSize(buffer);
  // The number is the place within the group, counted from 1: buffer 6 in groups of 4 is 6 % 4 + 1
  // = 3 and gives "name # 3", padded to two places. The size test also keeps the remainder from
  // dividing by 0.
  std::string line = groupSize > 1 ? FormatC("%s #%2i", name.c_str(), buffer % groupSize + 1) : name;
  if (withImageId) line += ", ID: " + MakeImageId(r.image_id_ole);
  return line;
}

// An empty result means that no bias is to be shown, and DrawScanTitle tests for exactly that.
std::string ScanTitleBiasLine(int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  if (r.op_mode == 'A' && !g_corvan2Electronics) return {};
  char label[8];
  GetBiasCaption(buffer, label, nullptr);
  // Small values become a plain 0, so that -0.004 does not print as "-0.00".
  const float bias = std::fabs(r.tip_bias) < 0.01f ? 0.0f : r.tip_bias;
  // The number is cut to six characters without rounding again: -123.456 prints as "-123.46" and
  // is shown as "-123.4".
  return std::string(label) + FormatC("%5.2f", bias).substr(0, 6) + "V";
}

// Both words have eight characters, the second through its trailing space.
std::string ScanTitleStateText(int buffer)
{
  return BufferAt(buffer).controller_enabled && LoadScanning() ? "Scanning" : "Scanned ";
}

void DrawIndexedText(QPainter& dc, const QFont& font, int x, int y, int colorIndex, const char* text)
{
  TextItem item;
  item.x = x;
  item.y = y;
  item.colorIndex = colorIndex;
  item.text = text;
  DrawTextItem(dc, &font, item);
}

// Puts two right-aligned lines below the picture, starting one and a half text heights down: with
// a height of 12 they begin 18 and 30 pixels below it.
void DrawScanTitle(QPainter& dc, const QFont& labelFont, int buffer, int frameRight, int pictureBottom, QRgb background)
{
  const BufferRecord& r = BufferAt(buffer);
  const int h = TextHeight(labelFont);
  const int y1 = pictureBottom + h * 3 / 2;
  const int y2 = y1 + h;
  const std::string bias = ScanTitleBiasLine(buffer);
  const bool showBias = !bias.empty();
  // Without a bias a sample text supplies the width, so the fill below still wipes a bias drawn
  // earlier. The "XX" adds some room on the right.
  const int biasWidth =
      TextWidth(labelFont, AnsiToQString(((showBias ? bias : std::string("Bias=-1.20V")) + "XX").c_str()));
  const QString state = AnsiToQString(ScanTitleStateText(buffer).c_str());
  // The arrows of the scan direction and of the line direction.
  const QString arrows = QString(r.scan_dir == 1 ? QChar(0x2193) : QChar(0x2191)) + QLatin1Char(' ') +
                         QString(r.collect_mode == 1 ? QChar(0x2192) : QChar(0x2190));
  const QFont& symbol = DisplayTileFonts().symbol;
  // The state and the arrows use different fonts, so their widths are measured separately and
  // added; the arrows then start at x2 + stateWidth.
  const int stateWidth = TextWidth(labelFont, state);
  const int lineWidth = stateWidth + TextWidth(symbol, arrows);
  FillRectColor(dc, frameRight - biasWidth, y1, frameRight, y1 + h, background);
  FillRectColor(dc, frameRight - lineWidth, y2, frameRight, y2 + h, background);
  if (showBias) DrawIndexedText(dc, labelFont, frameRight - biasWidth, y1, 1, bias.c_str());
  const int x2 = frameRight - lineWidth;
  DrawIndexedText(dc, labelFont, x2, y2, 1, ScanTitleStateText(buffer).c_str());
  const QFont symbolFont = PixelFont(symbol);
  dc.save();
  dc.setFont(symbolFont);
  dc.setPen(QColor(ColorTableRgb(1)));
  // drawText takes the baseline here, so the ascent is added to bring the top of the arrows to y2.
  dc.drawText(x2 + stateWidth, y2 + QFontMetrics(symbolFont).ascent(), arrows);
  dc.restore();
}

// Draws 242 colour steps between x0 and x1 with a scale along y1 that runs from 0 to the width of
// the display window, not between its absolute ends.
void DrawColorBar(QPainter& dc, const QFont& font, int buffer, int x0, int y0, int x1, int y1)
{
  const BufferRecord& r = BufferAt(buffer);
  float width = r.co_window_hi - r.co_window_lo;
  if (IsHeightData(r)) width *= r.z_unit_factor;
  char unit[16] = {};
  GetBufferUnitsByIndex(buffer, width, unit);
  HorizontalAxis axis;
  axis.textFont = &font;
  axis.textColor = ColorTableRgb(1);
  axis.startX = x0;
  axis.endX = x1;
  axis.axisY = y1;
  axis.farY = y1;
  axis.low = 0.0f;
  axis.high = width;
  axis.unit = unit;
  DrawHorizontalAxis(dc, &font, axis);
  // Each right edge is computed from k, so rounding does not add up. With x1 - x0 = 188 a step is
  // 186 / 242 = 0.77 pixels: k = 1 ends where it began and stays empty, k = 2 fills one pixel. A
  // bar this narrow skips some colours.
  const double segment = (x1 - x0 - 2) / 242.0;
  // With equalization the bar goes through the map as well; the mask keeps the result within 0 to
  // 255.
  auto colorOf = [&](int k) { return r.hist_equal ? static_cast<int>(g_equalizeMap[k] & 0xFF) : k; };
  int left = x0 + 1;
  for (int k = 1; k <= 242; ++k) {
    const int right = x0 + 1 + static_cast<int>(k * segment);
    FillRectIndexed(dc, left, y0, right, y1, colorOf(k));
    left = right;
  }
  // Cutting to whole pixels can end the last step one column short; the gap is closed with the
  // last colour.
  if (left < x1 - 1) FillRectIndexed(dc, left, y0, x1 - 1, y1, colorOf(242));
  FrameRectIndexed(dc, x0, y0, x1, y1, 1);
}

void DrawTileColorBar(QPainter& dc, const QFont& font, int buffer, int x, int bottom, int right, int top)
{
  // Pictures of 160 pixels or less in height get no colour bar.
  if (bottom - top <= 160) return;
  const float depth = std::fabs(WindowOf(BufferAt(buffer))[17]);
  const int x1 = x + static_cast<int>((right - x) * 0.6);
  // Places the bar as a share of the margin depth: a depth of 51 puts it 17 to 30 pixels below the
  // picture, over 60 percent of its width.
  const int y0 = bottom + static_cast<int>(depth / 3.0f);
  const int y1 = bottom + static_cast<int>(depth * 10.0f / 17.0f);
  DrawColorBar(dc, font, buffer, x, y0, x1, y1);
}

namespace {

void DrawLateralAxes(QPainter& dc, const QFont& font, int x, int bottom, int right, int top, bool horizontal,
                     float xLow, float xHigh, const char* xUnit, bool vertical, float yLow, float yHigh,
                     const char* yUnit)
{
  // The vertical axis receives this pen by address, so it has to live until the drawing call has
  // returned.
  const QPen pen(QColor(ColorTableRgb(1)), 1);
  if (horizontal) {
    HorizontalAxis axis;
    axis.textFont = &font;
    axis.textColor = ColorTableRgb(1);
    axis.startX = x;
    axis.endX = right;
    // The axes lie on the picture's outline.
    axis.axisY = bottom;
    axis.farY = bottom;
    axis.low = xLow;
    axis.high = xHigh;
    axis.unit = xUnit;
    axis.signFlag = true;
    DrawHorizontalAxis(dc, &font, axis);
  }
  if (vertical) {
    VerticalAxis axis;
    axis.axisPen = &pen;
    axis.textColor = ColorTableRgb(1);
    axis.axisX = x;
    axis.gridEndX = x;
    axis.bottomY = bottom;
    axis.topY = top;
    axis.low = yLow;
    axis.high = yHigh;
    axis.unit = yUnit;
    axis.signFlag = true;
    DrawVerticalAxis(dc, &font, axis);
  }
}

}  // namespace

void DrawTileAxes(QPainter& dc, const QFont& font, int buffer, int x, int bottom, int right, int top)
{
  const BufferRecord& r = BufferAt(buffer);
  float lengthX = r.length_x;
  float lengthY = r.length_y;
  char unitX[16] = {};
  char unitY[16] = {};
  // A custom unit is shown with the stored lengths as they are; the factor of ten and the choice
  // of a length unit apply to the other case alone.
  if (r.xy_unit_custom) {
    // unitX starts zeroed, so the copied text is terminated as long as it has at most 15
    // characters.
    std::memcpy(unitX, r.xy_unit_text, strnlen(r.xy_unit_text, sizeof r.xy_unit_text));
    std::memcpy(unitY, unitX, sizeof unitX);
  } else {
    lengthX *= 10.0f;
    lengthY *= 10.0f;
    FormatLengthUnit(lengthX, unitX);
    FormatLengthUnit(lengthY, unitY);
  }
  // g_holdXY hides both axes, hold_slow just the vertical one.
  DrawLateralAxes(dc, font, x, bottom, right, top, !g_holdXY, 0.0f, lengthX, unitX,
                  !g_holdXY && !g_scanSettings.hold_slow, 0.0f, lengthY, unitY);
}

void DrawFrequencyAxes(QPainter& dc, const QFont& font, int buffer, int x, int bottom, int right, int top)
{
  // Both axes run symmetrically about 0: a line_freq of 5 gives -1280 to 1280 Hz, not cut to
  // hundreds as on the 3-D axes.
  const float f = 256.0f * BufferAt(buffer).line_freq;
  DrawLateralAxes(dc, font, x, bottom, right, top, true, -f, f, "Hz", true, -f, f, "Hz");
}

void DrawTileCaption(QPainter& dc, const QFont& labelFont, const QFont& captionFont, int buffer, int x, int bottom,
                     int right, int top, QRgb background)
{
  const BufferRecord& r = BufferAt(buffer);
  const FrameRect f = FrameOf(r);
  // Without scales the margins take the dialog colour, and the name line appears only when the
  // image id is wanted.
  if (g_scanSettings.showno_scales) {
    FillMargins(dc, f, x, bottom, right, top, g_dialogColor);
    if (g_scanSettings.show_imageid) DrawNameLine(dc, labelFont, buffer, x, top, true);
    return;
  }
  // Clears what an earlier drawing left, so it has to come before the axes, the bar and the texts.
  FillMargins(dc, f, x, bottom, right, top, background);
  if (r.fft_flag)
    DrawFrequencyAxes(dc, labelFont, buffer, x, bottom, right, top);
  else
    DrawTileAxes(dc, labelFont, buffer, x, bottom, right, top);
  DrawTileColorBar(dc, labelFont, buffer, x, bottom, right, top);
  const QString caption = AnsiToQString(TileCaptionText(buffer).c_str());
  // The caption has to fit between the frame's top and the picture's bottom. The scan title hangs
  // on the same test, so a tile too small for the caption loses both.
  if (TextWidth(captionFont, caption) < bottom - f.top) {
    // One text height plus 1 is added because the turned text extends to the left of its x; it
    // then begins just right of the picture's outline.
    DrawDownwardText(dc, captionFont, right + TextHeight(captionFont) + 1, top + 3, caption, ColorTableRgb(1));
    DrawScanTitle(dc, labelFont, buffer, f.right, bottom, background);
  }
  DrawNameLine(dc, labelFont, buffer, x, top, g_scanSettings.show_imageid != 0);
}

void DrawSelectionCheckmark(QPainter& dc, int currentBuffer)
{
  if (g_scanSettings.showno_scales) return;
  int comp = g_scanSettings.comp_entry;
  if (comp < 0 || comp >= kCompositionCount) comp = 0;
  for (int w = 0; w < kWindowsPerComposition; ++w) {
    const float* entry = g_windowCompositions.windows[comp * kWindowsPerComposition + w];
    // An entry whose first element is not 1 is passed over, while a negative buffer number in
    // element 6 ends the whole search.
    if (entry[0] != 1.0f) continue;
    if (entry[6] < 0.0f) break;
    const int buffer = static_cast<int>(entry[6]);
    // The number comes from the table, so it is checked against both limits before BufferAt is
    // called.
    if (buffer >= MaxBuffers || buffer >= LoadBufferCount()) continue;
    if (BufferAt(buffer).view3d_draw_mode > 0) continue;
    // The mark and the blanked area of the other tiles share one 20 x 16 place at the picture's
    // upper right corner, so moving the selection erases the old mark.
    const TileRect t = GetPictureArea(buffer);
    if (buffer == currentBuffer)
      dc.drawImage(t.right, t.top - 14, CheckmarkIcon());
    else
      FillRectIndexed(dc, t.right, t.top - 14, t.right + 20, t.top + 2, 0);
  }
}

void DrawTileCaptions(QPainter& dc, const QFont& labelFont, const QFont& captionFont, int buffer)
{
  // If the given buffer is shown in 3-D, no tile gets a caption in this call. The range test comes
  // first because BufferAt needs a valid index.
  if (buffer >= 0 && buffer < MaxBuffers && BufferAt(buffer).view3d_draw_mode > 0) return;
  const int count = std::min(LoadBufferCount(), MaxBuffers);
  for (int i = 0; i < count; ++i) {
    if (!BufferAt(i).on_screen) continue;
    const TileRect t = GetPictureArea(i);
    DrawTileCaption(dc, labelFont, captionFont, i, t.x, t.bottom, t.right, t.top, ColorTableRgb(0));
  }
  // Comes after the loop because the margin fill of a tile would paint over its mark.
  DrawSelectionCheckmark(dc, buffer);
}

void DrawBufferCaption(int buffer)
{
  const TileFonts& fonts = DisplayTileFonts();
  // Captions and cross section are drawn in one pass over the screen bitmap. A buffer number out
  // of range still draws the captions and skips the cross section.
  PaintScreenBitmap([&](QPainter& dc) {
    DrawTileCaptions(dc, fonts.label, fonts.caption, buffer);
    if (buffer >= 0 && buffer < MaxBuffers) {
      display().DrawTileCrossSection(dc, buffer);
    }
  });
}

}  // namespace quorra
