/*
 * Copies a buffer's rendered 3-D surface into its tile and draws the indicator letters, axes,
 * legend, title and inset over it. Render3DTile and Redraw3DView check the buffer and hand over to
 * Render3DSurface, which has RenderSurfaceFrame fill the shared g_frameBuffer and then paints the
 * viewport's part of it. The overlays need a SurfaceView set up with the same rectangle and
 * rotations as the render, with Setup and ComputeDepthRange called before points are projected.
 * Later steps paint over earlier ones, so the order is picture, letters, axes and texts, inset.
 */
#include "display/surface_tile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include <QImage>
#include <QPainter>

#include "app/gdi_primitives.h"
#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/channel_names.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/length_unit.h"
#include "display/rendering.h"
#include "display/surface_render.h"
#include "display/tile_captions.h"
#include "display/tile_drawing.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

// The axes run along edges of a box with corners at +-130.56 in x and y and with z from 0 to 128.
// Render3DSurface passes the same numbers to ComputeDepthRange, so the depth range fits the box
// that is labelled; change both uses together.
constexpr double kLabelBoxHalf = 130.56;
constexpr double kLabelBoxHeight = 128.0;

// The index stays inside the table for any argument: a composition out of range becomes 0, a
// window out of range the nearest valid one. The callers read left, bottom, width and height from
// elements 2 to 5 and the picture's offsets to them from 16 to 19.
const float* SurfaceWindowEntry(int window)
{
  int comp = g_scanSettings.comp_entry;
  if (comp < 0 || comp >= kCompositionCount) comp = 0;
  window = std::clamp(window, 0, kWindowsPerComposition - 1);
  return g_windowCompositions.windows[comp * kWindowsPerComposition + window];
}

// Looked up on each call, so measuring and drawing must both come through here for the fit tests
// to match the text on the screen.
const QFont& SurfaceFont()
{
  return g_displayFont ? *g_displayFont : DisplayTileFonts().label;
}

// Text at (x, y), top left, only when its box ends inside the viewport.
void DrawFittingText(QPainter& dc, const Viewport3D& port, int x, int y, int colourIndex, const char* text)
{
  const QFontMetrics metrics(SurfaceFont());
  const int right = x + metrics.horizontalAdvance(QString::fromLatin1(text));
  const int bottom = y + metrics.height();
  // A text that would cross the viewport is dropped whole, not cut. One that ends exactly on the
  // right or bottom bound is still drawn.
  if (x < port.left || y < port.top || right > port.right || bottom > port.bottom) return;
  TextItem item;
  item.x = x;
  item.y = y;
  item.colorIndex = colourIndex;
  item.text = text;
  DrawTextItem(dc, &SurfaceFont(), item);
}

// A label value: seven significant digits, cut at the decimal point.
std::string AxisLabel(double value)
{
  char text[40];
  // to_chars writes no terminator, so one byte of the array is held back for it.
  std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 7);
  *r.ptr = 0;
  // Cutting the text goes towards zero instead of rounding: 12.75 becomes "12", and -0.5 becomes
  // "-0", which the next line turns into "0".
  if (char* point = std::strchr(text, '.')) *point = 0;
  if (std::strcmp(text, "-0") == 0) return "0";
  return text;
}

// One box edge in model units with the values shown along it. The letter selects the coordinate
// that varies; first belongs to the end where that coordinate is smaller, whichever end is passed
// as start.
struct Axis3D {
  char letter;
  double start[3], end[3];
  double first, last;
};

// Takes the tick step from the edge's projected length, then walks the edge tick by tick. The line
// is drawn in pieces between ticks, so a clipped part drops out without losing the rest.
void DrawAxis3D(QPainter& dc, const SurfaceView& view, Axis3D axis, int colourIndex)
{
  const int along = axis.letter == 'x' ? 0 : axis.letter == 'y' ? 1 : 2;
  // The points are swapped but not first and last, so values grow towards positive coordinates. An
  // edge given from 130.56 to -130.56 is walked from -130.56, where axis.first applies.
  if (axis.start[along] > axis.end[along]) std::swap(axis.start, axis.end);
  const Viewport3D& port = view.Port();
  dc.setPen(QPen(QColor(ColorTableRgb(colourIndex)), 0));
  const ScreenPoint s = view.Project(axis.start[0], axis.start[1], axis.start[2]);
  const ScreenPoint e = view.Project(axis.end[0], axis.end[1], axis.end[2]);
  const double pixels = std::hypot(e.x - s.x, e.y - s.y);
  const double range = axis.last - axis.first;
  static constexpr double kSteps[] = {0.1, 0.2, 0.5, 1,   2,   5,   8,    10,   20,   40,  50,
                                      80,  100, 200, 400, 500, 800, 1000, 2000, 4000, 5000};
  double step = 5000;
  // Takes the smallest step that leaves at least ten screen pixels per tick. A range of 1000 over
  // 300 pixels allows 30 ticks: step 20 would need 50, step 40 needs 25 and is chosen. If no
  // candidate fits, 5000 stays.
  for (double candidate : kSteps) {
    if (range / candidate <= pixels / 10.0) {
      step = candidate;
      break;
    }
  }
  // Not negative after the swap. The test below drops an axis whose range exceeds a hundred times
  // this length: above 26112 for a base edge of 261.12 units, above 12800 for the z edge of 128.
  const double modelLength = axis.end[along] - axis.start[along];
  // An extent that is no finite number (a scan length that is NaN) has no ticks to count: the count
  // below would never reach its end.
  if (!std::isfinite(range) || range <= 0 || modelLength / range < 0.01) return;
  // More ticks than the frame has pixels along its diagonal could not be told apart; the bound also
  // ends the count where a start far larger than the step no longer moves with it.
  const int mostTicks = static_cast<int>(std::hypot(kFrameWidth, kFrameHeight));
  // The coordinate in which tick marks extend: y for the x axis, x for the y and z axes.
  const int across = axis.letter == 'x' ? 1 : 0;
  // Labels go 15 model units off the axis, to the side nearer the viewer (the leftmost on the
  // screen for the z axis).
  double labelOffset[3] = {0, 0, 0};
  // Four places around the foot of the z axis are projected and the one with the smallest screen x
  // wins; on a tie the earlier one stays. The last candidate lies 30 units out, not 15.
  if (axis.letter == 'z') {
    static constexpr double kSides[4][3] = {{0, 15, 0}, {0, -15, 0}, {15, 0, 0}, {-30, 0, 0}};
    int best = 0, bestX = 0;
    for (int k = 0; k < 4; ++k) {
      const ScreenPoint p = view.Project(axis.start[0] + kSides[k][0], axis.start[1] + kSides[k][1], axis.start[2]);
      if (k == 0 || p.x < bestX) best = k, bestX = p.x;
    }
    std::copy(kSides[best], kSides[best] + 3, labelOffset);
  } else {
    // The side is decided at the axis start and kept for the whole axis, so its labels do not
    // change sides halfway. Equal distances take the plus side.
    double plus[3] = {axis.start[0], axis.start[1], axis.start[2]};
    double minus[3] = {axis.start[0], axis.start[1], axis.start[2]};
    plus[across] += 15;
    minus[across] -= 15;
    labelOffset[across] =
        view.EyeDistance(plus[0], plus[1], plus[2]) <= view.EyeDistance(minus[0], minus[1], minus[2]) ? 15 : -15;
  }
  const QFontMetrics metrics(SurfaceFont());
  double previous[3] = {axis.start[0], axis.start[1], axis.start[2]};
  // Each value is computed from k instead of by adding steps, so rounding errors do not pile up. A
  // tick that would fall on axis.last is not drawn; the line's remainder follows after the loop.
  for (int k = 0; k <= mostTicks; ++k) {
    const double value = axis.first + k * step;
    if (value >= axis.last) break;
    double at[3] = {axis.start[0], axis.start[1], axis.start[2]};
    // Maps the value linearly onto the edge: 200 in a range of 0 to 1000 lies 0.2 * 261.12 =
    // 52.224 units from the start, at -78.336 on a base edge.
    at[along] += (value - axis.first) / range * modelLength;
    const ScreenPoint a = view.ProjectClipped(previous[0], previous[1], previous[2]);
    const ScreenPoint b = view.ProjectClipped(at[0], at[1], at[2]);
    // At k = 0 both points are the axis start, so there is no piece to draw. A piece with a
    // clipped end is left out, yet previous still moves on and the next piece starts at the right
    // place.
    if (!b.clipped && k > 0) dc.drawLine(a.x, a.y, b.x, b.y);
    const bool major = k % 5 == 0;
    const double half = major ? 2.0 : 1.0;
    double t0[3] = {at[0], at[1], at[2]}, t1[3] = {at[0], at[1], at[2]};
    t0[across] -= half;
    t1[across] += half;
    const ScreenPoint p0 = view.ProjectClipped(t0[0], t0[1], t0[2]);
    const ScreenPoint p1 = view.ProjectClipped(t1[0], t1[1], t1[2]);
    if (!p1.clipped) dc.drawLine(p0.x, p0.y, p1.x, p1.y);
    if (major) {
      const std::string label = AxisLabel(value);
      double l[3] = {at[0] + labelOffset[0], at[1] + labelOffset[1], at[2] + labelOffset[2]};
      // Moves the label along the axis in proportion to its length: three characters with a
      // maxWidth of 12 give 0.36 model units.
      l[along] += label.size() * 0.01 * metrics.maxWidth();
      // Projected without pulling the point into the viewport, since a moved label would stand
      // beside the wrong tick. DrawFittingText drops it if it does not fit.
      const ScreenPoint p = view.Project(l[0], l[1], l[2]);
      DrawFittingText(dc, port, p.x, p.y, colourIndex, label.c_str());
    }
    std::copy(at, at + 3, previous);
  }
  // The last piece, from the last tick to the edge's end, which gets no tick of its own.
  const ScreenPoint a = view.ProjectClipped(previous[0], previous[1], previous[2]);
  const ScreenPoint b = view.ProjectClipped(axis.end[0], axis.end[1], axis.end[2]);
  if (!b.clipped) dc.drawLine(a.x, a.y, b.x, b.y);
}

void FormatFixed2(char* out, size_t size, float value)
{
  std::to_chars_result r = std::to_chars(out, out + size - 1, value, std::chars_format::fixed, 2);
  *r.ptr = 0;
}

// Expects a view set up for the label box. Two neighbouring base edges carry x and y, and the z
// axis stands on a free end of one of them.
void Draw3DLabels(QPainter& dc, int buffer, const SurfaceView& view, const Frame3DRect& rect, int colourIndex)
{
  const BufferRecord& r = BufferAt(buffer);
  const Viewport3D& port = view.Port();
  // With a clamped viewport the legend, units and title are left out too, not just the axes.
  if (port.clamped) return;
  double xFirst = 0, xLast, yFirst = 0, yLast, zLast;
  char xUnit[16], yUnit[16], zUnit[16];
  if (r.fft_flag == 1) {
    // Cut to whole hundreds of Hz: a line_freq of 5 gives 12.8, then 12, and the axes run from
    // -1200 to 1200.
    const double f = std::trunc(r.line_freq * 256 * 0.01) * 100;
    xFirst = yFirst = -f;
    xLast = yLast = f;
    zLast = 100;
    std::strcpy(xUnit, "Hz");
    std::strcpy(yUnit, "Hz");
    std::strcpy(zUnit, "%");
  } else {
    float x = r.length_x * 10.0f, y = r.length_y * 10.0f;
    // A surface height of 0 flattens the picture; the z axis then has no extent to label.
    const double divisor = r.view3d_height * 0.001 * 65536;
    // The extent shrinks as view3d_height grows: 1000 makes the divisor 65536, 2000 halves z. An
    // extent of 0 makes DrawAxis3D return before it draws the z line.
    float z =
        divisor != 0 ? static_cast<float>(2.0 * r.calibration.values[kCalZSens] * r.servo_range * 20 / divisor) : 0.0f;
    FormatLengthUnit(x, xUnit);
    FormatLengthUnit(y, yUnit);
    FormatLengthUnit(z, zUnit);
    xLast = x;
    yLast = y;
    zLast = z;
  }
  const double a = kLabelBoxHalf, c = kLabelBoxHeight;
  // The corners go round the square, so k + 1 and k + 3 (mod 4) are the neighbours of k and k + 2
  // is the opposite one. The choice of edges below depends on this order.
  const double corner[4][3] = {{a, a, 0}, {-a, a, 0}, {-a, -a, 0}, {a, -a, 0}};
  ScreenPoint p[4];
  int front = 0;
  for (int k = 0; k < 4; ++k) {
    p[k] = view.Project(corner[k][0], corner[k][1], corner[k][2]);
    // Screen y grows downward, so the front corner is the lowest one on the screen.
    if (p[k].y > p[front].y) front = k;
  }
  const int next = (front + 1) % 4, prev = (front + 3) % 4, opposite = (front + 2) % 4;
  int zCorner, edges[2][2];
  // Both cases give two edges that share a corner, hence one x and one y axis. They differ in
  // whether the edges meet at the front corner or at the one after it.
  if (!(p[prev].x > p[front].x)) {
    zCorner = prev;
    edges[0][0] = front, edges[0][1] = prev;
    edges[1][0] = front, edges[1][1] = next;
  } else {
    zCorner = opposite;
    edges[0][0] = front, edges[0][1] = next;
    edges[1][0] = next, edges[1][1] = opposite;
  }
  for (const auto& edge : edges) {
    const double* s = corner[edge[0]];
    const double* e = corner[edge[1]];
    // Neighbouring corners differ in exactly one coordinate and are built from the same constant,
    // so the exact comparison holds.
    const bool isX = s[0] != e[0];
    Axis3D axis{isX ? 'x' : 'y', {s[0], s[1], s[2]}, {e[0], e[1], e[2]}, isX ? xFirst : yFirst, isX ? xLast : yLast};
    DrawAxis3D(dc, view, axis, colourIndex);
  }
  const double* zc = corner[zCorner];
  DrawAxis3D(dc, view, Axis3D{'z', {zc[0], zc[1], 0}, {zc[0], zc[1], c}, 0, zLast}, colourIndex);

  const int left = static_cast<int>(rect.x), bottom = static_cast<int>(rect.bottom);
  const int width = static_cast<int>(rect.width), top = port.top;
  // The colour bar is shown when the colour mode is not 3 and there is no light fraction.
  // Otherwise the strip is cleared, so a bar from an earlier drawing does not remain.
  if (r.view3d_color_mode != 3 && r.view3d_lightfrac <= 0) {
    FillRectIndexed(dc, left + 1, bottom, left + width - 1, bottom + 32, 0);
    DrawColorBar(dc, SurfaceFont(), buffer, left + 10, bottom + 12, left + 198, bottom + 2);
  } else {
    ClearTileCaptionStrip(dc, r.tile_index);
  }
  const char* units[3] = {xUnit, yUnit, zUnit};
  const char* letters[3] = {"X:", "Y:", "Z:"};
  for (int k = 0; k < 3; ++k) {
    DrawIndexedText(dc, SurfaceFont(), left + width - 48, bottom - 36 + 10 * k, colourIndex, letters[k]);
    DrawIndexedText(dc, SurfaceFont(), left + width - 24, bottom - 36 + 10 * k, colourIndex, units[k]);
  }
  char bias[32];
  FormatFixed2(bias, sizeof bias, r.tip_bias);
  const int source = r.source_mode;
  // The range check keeps source_mode inside g_channelNames; an unknown source leaves the channel
  // empty but the title is still drawn.
  const char* channel = source == 99                                ? r.ExSourceLabel
                        : source >= 0 && source < kChannelNameCount ? g_channelNames[source]
                                                                    : "";
  const std::string title = std::string("Image: '") + r.buffername + "', " + channel + ", " + bias + "[V] Bias, " +
                            (r.scan_dir ? "right-left" : "left-right");
  const int textHeight = QFontMetrics(SurfaceFont()).height();
  // The surface picture already covers this row, so a band one text height tall is blanked before
  // the title goes on it.
  FillRectIndexed(dc, left + 1, top, left + width - 1, top + textHeight, 0);
  TextItem item;
  item.left = left;
  item.top = top;
  item.right = left + width;
  item.bottom = bottom;
  item.x = left + 2;
  item.y = top;
  item.colorIndex = colourIndex;
  item.text = title.c_str();
  item.clip = 1;
  DrawTextItem(dc, &SurfaceFont(), item);
}

// The whole buffer as a small 2-D picture in the lower left corner of the frame.
void DrawBirdsViewInset(QPainter& dc, const BufferRecord& r, const Frame3DRect& rect)
{
  const int left = static_cast<int>(rect.x), bottom = static_cast<int>(rect.bottom);
  const int width = static_cast<int>(rect.width), height = static_cast<int>(rect.height);
  if (r.view3d_draw_ax) {
    dc.setPen(QPen(QColor(ColorTableRgb(1)), 0));
    DrawHorizontalLine(dc, left + 3, bottom - 5, left + 20);
    DrawVerticalLineIndexed(dc, left + 3, bottom - 5, bottom - 25, 1);
    for (const auto& [x, y, text] : {std::tuple{left + 24, bottom - 8, "X"}, std::tuple{left, bottom - 33, "Y"}}) {
      TextItem item;
      item.left = left;
      item.top = bottom - height;
      item.right = left + width;
      item.bottom = bottom;
      item.x = x;
      item.y = y;
      item.colorIndex = 1;
      item.text = text;
      item.clip = 1;
      DrawTextItem(dc, &SurfaceFont(), item);
    }
  }
  // Drawn before the samples are checked, so a buffer without samples still shows an empty
  // outline. For a width of 600 it spans left + 7 to left + 110 around a picture 100 pixels wide.
  FrameRectIndexed(dc, left + 7, bottom - 7, left + 10 + width / 6, bottom - 10 - height / 6, 255);
  if (!r.samples || r.samples_x <= 0 || r.samples_y <= 0) return;
  const SurfaceCodes codes = ComputeSurfaceCodes(r);
  // Widened before multiplying, so that a large buffer's product does not overflow 32 bits.
  const uint64_t count = static_cast<uint64_t>(r.samples_x) * static_cast<uint64_t>(r.samples_y);
  // A failed allocation gives null instead of throwing; the outline then stays empty and a message
  // is raised.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[count]);
  if (!pixels) {
    ShowWarningAfterDrawing("FATAL: NO SPACE FOR PREPMAP HANDLE");
    return;
  }
  for (uint64_t i = 0; i < count; ++i) {
    // For height data, a sample of 150 with low 100, scale 0.5 and y_mod_ampl 1 gives 25. Fourier
    // samples have no low subtracted.
    const double v = r.fft_flag == 1 ? r.samples[i] * 2.0 * codes.scale * r.view3d_heightfrac * 0.01
                                     : (static_cast<double>(r.samples[i]) - codes.low) * codes.scale * r.y_mod_ampl;
    // NaN is replaced first because std::clamp would pass it on and converting it to an integer is
    // undefined. The rest is held in 2 to 242, so a sample at the display low becomes 2.
    pixels[i] = static_cast<uint8_t>(std::clamp(std::isnan(v) ? 2.0 : v, 2.0, 242.0));
  }
  StretchPicture(dc, nullptr, pixels.get(), r.samples_x, r.samples_y,
                 QRect(left + 8, bottom - 8 - height / 6, width / 6, height / 6));
}

}  // namespace

Frame3DRect CompositionFrameRect(int window)
{
  const float* w = SurfaceWindowEntry(window);
  return Frame3DRect{w[2], w[3], w[4], w[5]};
}

// Takes its place from the window table. The first and last pixel columns of the frame's width are
// spared: x 100 and width 300 fill from 101 to 399.
void ClearTileCaptionStrip(QPainter& dc, int window)
{
  const Frame3DRect f = CompositionFrameRect(window);
  const int left = static_cast<int>(f.x), bottom = static_cast<int>(f.bottom);
  FillRectColor(dc, left + 1, bottom, left + static_cast<int>(f.width) - 1, bottom + 32, g_dialogColor);
}

void Render3DSurface(QPainter& dc, int buffer, const Frame3DRect& rect, int quality, bool reuse)
{
  if (!g_frameBuffer) return;
  const BufferRecord& r = BufferAt(buffer);
  const SurfaceRenderResult result = RenderSurfaceFrame(r, rect, quality == 1 ? 1 : 0, reuse, g_frameBuffer);
  // After a refused or failed render nothing is painted, so the tile keeps what it showed.
  if (!result.rendered) return;
  const Viewport3D& port = result.viewport;
  if (port.right - port.left > 2 && port.bottom - port.top > 2) {
    // The QImage wraps g_frameBuffer without copying it, so the buffer has to stay in place until
    // drawImage is done. The palette is built anew each time, so a changed colour table also
    // reaches a reused frame.
    QImage frame(g_frameBuffer, kFrameWidth, kFrameHeight, kFrameWidth, QImage::Format_Indexed8);
    QList<QRgb> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = ColorTableRgb(i);
    frame.setColorTable(palette);
    // Leaves out the viewport's outermost pixels: bounds 0 to 100 copy columns 1 to 99.
    const QRect inside(port.left + 1, port.top + 1, port.right - port.left - 1, port.bottom - port.top - 1);
    dc.drawImage(inside.topLeft(), frame, inside);
  }
  SurfaceView view;
  if (result.indicatorDrawn) {
    // The letters stand 30 units out on their axes, Z at 32, and are shifted by the offset that
    // the render reported for its indicator.
    view.Setup(rect, port, r.view3d_xyzrot, r.view3d_lightrot, 5.5);
    view.ComputeDepthRange(30, 30, 30);
    view.SetScreenOffset(result.indicatorDx, result.indicatorDy);
    const double at[3][3] = {{30, 0, 0}, {0, 30, 0}, {0, 0, 32}};
    const char* letters[3] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
      const ScreenPoint p = view.Project(at[k][0], at[k][1], at[k][2]);
      DrawFittingText(dc, port, p.x, p.y, 1, letters[k]);
    }
  }
  if (r.view3d_draw_ax) {
    // The same view object is set up again, replacing the indicator's zoom of 5.5 and its small
    // box before the axes are projected.
    view.Setup(rect, port, r.view3d_xyzrot, r.view3d_lightrot, r.view3d_z_scaling);
    view.ComputeDepthRange(kLabelBoxHalf, kLabelBoxHalf, kLabelBoxHeight);
    Draw3DLabels(dc, buffer, view, rect, 1);
  }
  if (r.view3d_birds_view == 1) DrawBirdsViewInset(dc, r, rect);
}

void Render3DTile(QPainter& dc, int buffer, int quality, bool reuse)
{
  if (buffer < 0 || buffer >= MaxBuffers) return;
  const BufferRecord& r = BufferAt(buffer);
  if (!IsSquareBuffer(r)) {
    ShowWarningAfterDrawing("3d only on square data arrays possible.");
    return;
  }
  // Elements 16 to 19 are added to the frame's left, bottom, width and height to get the picture
  // area. It is filled before the render, which would otherwise be painted over.
  const float* w = SurfaceWindowEntry(r.tile_index);
  const int x = static_cast<int>(w[2] + w[16]), bottom = static_cast<int>(w[3] + w[17]);
  FillRectColor(dc, x, bottom - static_cast<int>(w[5] + w[19]), x + static_cast<int>(w[4] + w[18]), bottom,
                g_dialogColor);
  Render3DSurface(dc, buffer, CompositionFrameRect(r.tile_index), quality, reuse);
}

void Redraw3DView(int buffer, int quality)
{
  if (buffer < 0 || buffer >= MaxBuffers) return;
  // Without rows equal to columns the grid would read past the samples.
  if (!IsSquareBuffer(BufferAt(buffer))) {
    ShowWarning(nullptr, "3d only on square data arrays possible.");
    return;
  }
  // The check above comes first, so its message appears before the screen bitmap is opened for
  // painting. Passing false for reuse forces a new surface.
  PaintScreenBitmap([&](QPainter& dc) {
    Render3DSurface(dc, buffer, CompositionFrameRect(BufferAt(buffer).tile_index), quality, false);
  });
}

}  // namespace quorra
