/*
 * Draws a buffer's cross-section line on its picture and the matching plot in its window's profile
 * area: a line profile, the power spectrum of a row or column, or the distribution of the codes.
 * PickCrossSectionAtPoint turns a mouse line into sample positions and keeps them in
 * g_tileCrossSections; DrawStored replays such a record, both right after the pick and on a
 * redraw. The views with a line move it first, even when no profile area is shown, then let
 * DrawProfileFrame clear the area and return the rectangle for the curve. The pixels under a line
 * are kept per window and must be restored before the next line is drawn.
 */
#include "display/cross_section_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <QImage>
#include <QPolygon>

#include "analysis/profiles.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/length_unit.h"
#include "display/marker_lines.h"
#include "display/rendering.h"
#include "display/sample_values.h"
#include "display/tile_drawing.h"
#include "platform/ansi_text.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/pixel_font.h"

namespace quorra {

// Indexed by buffer, while the line cursors are indexed by window (tile_index). The kind decides
// what DrawStored replays: 0 to 2 a line profile, 3 a row's spectrum, 5 a column's spectrum, 4 the
// distribution, and -1 nothing.
TileCrossSection g_tileCrossSections[kTileCrossSectionCount];

namespace {

// Profile-view kinds of the titles and axes.
enum ViewKind : int {
  kViewNone = -1,
  kViewHorizontal = 0,
  kViewVertical = 1,
  kViewFree = 2,
  kViewDistribution = 3,
  // These values index the names in ViewName, where 4 is the autocorrelation text, hence the step
  // from 3 to 5. They must not be mixed up with the kinds of TileCrossSection, in which 3 and 5
  // are the spectra and 4 is the distribution.
  kViewHorizontalSpectrum = 5,
  kViewVerticalSpectrum = 6,
};
const char* ViewName(int view)
{
  static const char* const kNames[] = {
      "Horizontal Cross Section", "Vertical Cross Section",   "Cross Section",         "Data Distribution",
      "Autocorrelation Function", "Horizontal Powerspectrum", "Vertical Powerspectrum"};
  return view >= 0 && view < 7 ? kNames[view] : "";
}

// Marker lines save and restore single pixels and so need the image itself. The device type is
// checked before the cast; a painter on another kind of device gives null.
QImage* PictureOf(QPainter& dc)
{
  QPaintDevice* device = dc.device();
  return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

bool IsShown2D(int buffer)
{
  // The index is checked before the table is read. The positive sample counts required below are
  // what lets the callers divide by samples_x and samples_y without a check of their own.
  if (buffer < 0 || buffer >= MaxBuffers || buffer >= LoadBufferCount()) return false;
  const BufferRecord& r = *g_bufferTable[buffer];
  return r.on_screen && r.view3d_draw_mode < 1 && r.samples_x > 0 && r.samples_y > 0 && r.samples;
}

// The window's profile area, when the window shows one at least one pixel wide.
struct ProfileArea {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool shown = false;
};
ProfileArea ProfileAreaOf(int buffer)
{
  ProfileArea a;
  const BufferRecord& r = *g_bufferTable[buffer];
  // A buffer without a window keeps the default of not shown. The buffer index itself is not
  // checked here, so callers pass one that IsShown2D has accepted.
  if (r.tile_index < 0 || r.tile_index >= kWindowsPerComposition) return a;
  const TileGeometry g = GetTileGeometry(buffer);
  return ProfileArea{g.profileX, g.profileTop, g.profileRight, g.profileBottom, g.profileShown};
}

// Sample point -> window point, kept at least one pixel inside the picture.
TilePoint InsidePicture(int buffer, int column, int row)
{
  const TileRect t = GetPictureArea(buffer);
  TilePoint p = SampleToTilePoint(buffer, column, row);
  // std::clamp needs its upper bound not below its lower one. The inner std::max ensures this for
  // a tiny picture: with left 10 and right 11 both bounds become 11.
  p.x = std::clamp(p.x, t.x + 1, std::max(t.x + 1, t.right - 1));
  p.y = std::clamp(p.y, t.top + 1, std::max(t.top + 1, t.bottom - 1));
  return p;
}

// The buffer's line cursor moved onto the sample line (c0, r0)-(c1, r1). A print or a copy gets
// the line drawn as it looks on screen, and the screen's cursor stays where it is with the pixels
// it saved there.
void MoveLineCursor(QPainter& dc, int buffer, int c0, int r0, int c1, int r1)
{
  const int w = g_bufferTable[buffer]->tile_index;
  if (w < 0 || w >= kLineCursorCount) return;
  const TilePoint a = InsidePicture(buffer, c0, r0), b = InsidePicture(buffer, c1, r1);
  if (!PaintsScreenPicture(dc)) {
    dc.save();
    dc.setPen(QPen(QColor(ColorTableRgb(254)), 0));
    dc.drawLine(a.x, a.y, b.x, b.y);
    dc.restore();
    return;
  }
  QImage* image = PictureOf(dc);
  if (!image) return;
  // The old line goes first. Otherwise the new line would save pixels of the old one where they
  // cross and paint them back when it is removed itself.
  RestoreMarkerLine(*image, g_lineCursorList[w]);
  g_lineCursorList[w] = &g_lineCursors[w];
  DrawMarkerLine(*image, &g_lineCursors[w], a.x, a.y, b.x, b.y, ColorTableRgb(254), 0);
}

double PixelNmX(const BufferRecord& r)
{
  // The absolute value keeps the pixel size positive for a negative scan length. 500 nm over 250
  // samples give 2 nm.
  return std::fabs(static_cast<double>(r.length_x) / r.samples_x);
}
double PixelNmY(const BufferRecord& r)
{
  return std::fabs(static_cast<double>(r.length_y) / r.samples_y);
}

// A value of a code in the buffer's unit, with that unit.
float CodeValue(const BufferRecord& r, int32_t code, char* unit)
{
  float v = 0.0f;
  RawToValue(r, r.source_mode, code, v, 1);
  GetBufferUnits(r, v, unit);
  return v;
}

// The distribution's value axis has its own reading of a code: heights in plain Angstrom, the
// other types by their fixed full scales, without the renderer's unit choice.
double DistributionCodeValue(const BufferRecord& r, int32_t c, char* unit)
{
  const int32_t type = r.source_mode;
  // Tested before the type, so a Fourier buffer reads in percent whatever its source mode. Code
  // 32768 is 0 % and code 0 is -50 %.
  if (r.fft_flag == 1) {
    std::snprintf(unit, 16, "%%");
    return (c - 32768.0) * 100.0 / 65536.0;
  }
  if (IsHeightType(type)) {
    std::snprintf(unit, 16, "\xC5");
    return c * 2.0 * r.calibration.values[kCalZSens] * r.servo_range / 65536.0;
  }
  float ignored = 0.0f;
  GetBufferUnits(r, ignored, unit);
  const double coefficient = r.calibration.values[kCalConversion];
  // These types have their zero at code 32768, the two types below at code 0. With a coefficient
  // of 1, code 49152 gives 5 here and 15 there.
  if (type == 2 || type == 6 || type == 15) return (c - 32768.0) * coefficient * 20.0 / 65536.0;
  if (type == 3 || type == 4) return c * coefficient * 20.0 / 65536.0;
  if (type == kScriptDataType) return c;
  return c / 3276.8;
}

struct PlotRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  // Width and height are distances between edge pixels, so left + Width() is still the right edge
  // and not one past it.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// Clears the profile area and draws the title and the axes; returns where the curve goes.
struct FrameRequest {
  int view = kViewNone;
  double xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;
  const char* xUnit = "";
  const char* yUnit = "";
  std::string title;
};
PlotRect DrawProfileFrame(QPainter& dc, const ProfileArea& a, const FrameRequest& f)
{
  dc.save();
  dc.fillRect(QRect(a.left, a.top, a.right - a.left + 1, a.bottom - a.top + 1), QColor(ColorTableRgb(0)));
  // The margins leave room for the title and the axis labels: an area from 0 to 300 across gives a
  // plot from 44 to 290. DrawDistributionView subtracts the same 44 + 10 to find its plot width,
  // so both must change together.
  PlotRect p{a.left + 44, a.top + 16, a.right - 10, a.bottom - 22};
  // Too small for axes: the area has been cleared, and the curve gets all of it without title or
  // labels.
  if (p.Width() < 16 || p.Height() < 16) {
    dc.restore();
    return PlotRect{a.left, a.top, a.right, a.bottom};
  }
  const QFont font = PixelFont(DisplayTileFonts().label);
  const QRgb ink = ColorTableRgb(1);
  if (!f.title.empty()) {
    const QString text = AnsiToQString(f.title);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    // A title wider than the area is left out altogether rather than cut.
    if (width <= a.right - a.left) {
      dc.setFont(font);
      dc.setPen(QColor(ink));
      dc.drawText((a.left + a.right - width) / 2, a.top + metrics.ascent() + 1, text);
    }
  }
  HorizontalAxis h;
  h.left = a.left, h.top = p.bottom, h.right = a.right, h.bottom = a.bottom;
  h.textFont = &font;
  h.textColor = ink;
  h.startX = p.left, h.axisY = p.bottom, h.endX = p.right, h.farY = p.top;
  h.low = static_cast<float>(f.xFrom), h.high = static_cast<float>(f.xTo);
  h.unit = f.xUnit;
  h.rightEnd = true;
  DrawHorizontalAxis(dc, &font, h);
  // The axis structures hold pointers to this pen and to the font above, so both must live until
  // the drawing calls return.
  const QPen pen{QColor(ink)};
  VerticalAxis v;
  v.axisPen = &pen;
  v.textColor = ink;
  v.axisX = p.left, v.bottomY = p.bottom, v.gridEndX = p.right, v.topY = p.top;
  v.low = static_cast<float>(f.yFrom), v.high = static_cast<float>(f.yTo);
  v.unit = f.yUnit;
  v.clip = true;
  DrawVerticalAxis(dc, &font, v);
  dc.restore();
  return p;
}

void DrawCurve(QPainter& dc, const QPolygon& curve)
{
  if (curve.size() < 2) return;
  dc.save();
  dc.setPen(QPen(QColor(ColorTableRgb(1)), 1));
  dc.drawPolyline(curve);
  dc.restore();
}

// The value axis of a buffer: its display window in its unit (a shared unit text for both ends).
struct ValueRange {
  int32_t rawLow = 0, rawHigh = 0;
  float low = 0, high = 0;
  char unit[16] = {};
};
ValueRange DisplayRange(const BufferRecord& r)
{
  ValueRange v;
  v.rawLow = DisplayLowRaw(r);
  v.rawHigh = DisplayHighRaw(r);
  // The high end's unit text is discarded; the axis is labelled with the one of the low end. The
  // raw codes stay in the result because curves are scaled in codes, not in display units.
  char other[16] = {};
  v.low = CodeValue(r, v.rawLow, v.unit);
  v.high = CodeValue(r, v.rawHigh, other);
  return v;
}

void DrawStored(QPainter& dc, int buffer)
{
  const TileCrossSection& s = g_tileCrossSections[buffer];
  const BufferRecord& r = *g_bufferTable[buffer];
  switch (s.kind) {
    case 3:
    case 5:
      DrawSpectrumProfileView(dc, s.kind, buffer, s.x0, s.y0);
      break;
    case 4:
      // The limits are read at drawing time, not stored with the record, so a replay follows a
      // display window changed since the pick.
      DrawDistributionView(dc, buffer, DisplayLowRaw(r), DisplayHighRaw(r));
      break;
    case 0:
    case 1:
    case 2:
      // DrawLineProfileView moves the cursor itself when its last argument is true; without a
      // profile area only the line on the picture is left to draw.
      if (ProfileAreaOf(buffer).shown)
        DrawLineProfileView(dc, buffer, s.x0, s.y0, s.x1, s.y1, true);
      else
        MoveLineCursor(dc, buffer, s.x0, s.y0, s.x1, s.y1);
      break;
    default:
      break;
  }
}

int Clamp(int v, int n)
{
  // With n of 0 the upper bound stays at 0, which keeps std::clamp valid and gives 0.
  return std::clamp(v, 0, std::max(n - 1, 0));
}

}  // namespace

void ForgetCrossSections(int buffer)
{
  // Only the kind is reset, which is enough for DrawStored to skip the record. A negative buffer
  // resets all records.
  for (int b = 0; b < kTileCrossSectionCount; ++b)
    if (buffer < 0 || b == buffer) g_tileCrossSections[b].kind = -1;
}

void EraseCrossSectionMarkers(QImage& image)
{
  for (int w = 0; w < kLineCursorCount; ++w) RestoreMarkerLine(image, g_lineCursorList[w]);
  // The records go together with the lines, or the next redraw would draw them again.
  ForgetCrossSections(-1);
}

void RemoveLineCursor(QImage& image, int buffer)
{
  if (buffer < 0 || buffer >= MaxBuffers) return;
  const int w = g_bufferTable[buffer]->tile_index;
  if (w >= 0 && w < kLineCursorCount) {
    RestoreMarkerLine(image, g_lineCursorList[w]);
    g_lineCursorList[w] = nullptr;
  }
  // Done even when the buffer has no window, because the record belongs to the buffer and not to
  // the window.
  ForgetCrossSections(buffer);
}

int PickCrossSectionAtPoint(QPainter& dc, int kind, int x, int y, int x2, int y2, bool allWindows)
{
  if (g_scanSettings.showno_scales) return 0;
  const int picked = BufferAtPoint(x, y);
  if (!IsShown2D(picked)) return 0;
  const TileRect t = GetPictureArea(picked);
  int ax = x, ay = y, bx = x2, by = y2;
  // A horizontal line uses only y and a vertical one only x; the ends are put on the picture's
  // edges, so x2 and y2 count for the other kinds alone.
  if (kind == 0) ax = t.x, bx = t.right, ay = by = y;
  if (kind == 1) ax = bx = x, ay = t.bottom, by = t.top;
  auto inside = [&](int px, int py) { return px >= t.x && px <= t.right && py >= t.top && py <= t.bottom; };
  // One end outside the picture cancels the pick before any record is changed, so earlier cross
  // sections stay.
  if (!inside(ax, ay) || !inside(bx, by)) return 0;
  const BufferRecord& p = *g_bufferTable[picked];
  const SamplePosition s0 = TilePointToSample(picked, ax, ay), s1 = TilePointToSample(picked, bx, by);
  // Relative positions, so that every buffer takes the line at the same place of its own picture.
  const double u0 = static_cast<double>(Clamp(s0.column, p.samples_x)) / p.samples_x;
  const double v0 = static_cast<double>(Clamp(s0.row, p.samples_y)) / p.samples_y;
  const double u1 = static_cast<double>(Clamp(s1.column, p.samples_x)) / p.samples_x;
  const double v1 = static_cast<double>(Clamp(s1.row, p.samples_y)) / p.samples_y;
  for (int b = 0; b < MaxBuffers; ++b) {
    if ((!allWindows && b != picked) || !IsShown2D(b)) continue;
    const BufferRecord& r = *g_bufferTable[b];
    const int cols = r.samples_x, rows = r.samples_y;
    TileCrossSection& c = g_tileCrossSections[b];
    c.kind = kind;
    // Column 128 of 256 is position 0.5 and becomes column 256 in a buffer of 512 columns.
    c.x0 = Clamp(static_cast<int>(u0 * cols), cols);
    c.y0 = Clamp(static_cast<int>(v0 * rows), rows);
    c.x1 = Clamp(static_cast<int>(u1 * cols), cols);
    c.y1 = Clamp(static_cast<int>(v1 * rows), rows);
    // Scaling alone would not reach the last sample of a finer buffer: column 255 of 256 maps to
    // 510 of 512, not 511. Full-width and full-height lines therefore get their ends set directly.
    if (kind == 0) c.x0 = 0, c.x1 = cols - 1;
    if (kind == 1) c.y0 = 0, c.y1 = rows - 1;
    DrawStored(dc, b);
  }
  return 1;
}

int RedrawCrossSectionView(QPainter& dc, int buffer, bool allWindows)
{
  if (g_scanSettings.showno_scales || buffer < 0) return 0;
  for (int b = 0; b < MaxBuffers; ++b)
    if ((allWindows || b == buffer) && IsShown2D(b)) DrawStored(dc, b);
  // 1 means that the request was valid, not that something was drawn: buffers that are not shown
  // or have no stored cross section are passed over.
  return 1;
}

void DrawTileCrossSection(QPainter& dc, int buffer)
{
  if (g_scanSettings.showno_scales || !IsShown2D(buffer)) return;
  const ProfileArea a = ProfileAreaOf(buffer);
  if (!a.shown) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  const ValueRange v = DisplayRange(r);
  FrameRequest f;
  // Dividing by 10 brings the start into the unit of length_x: a start of 250 with a length of 100
  // runs from 25 to 125 nm. Only the frame is drawn here, without a curve.
  f.xFrom = r.start_x / 10.0;
  f.xTo = r.start_x / 10.0 + r.length_x;
  f.xUnit = "nm";
  f.yFrom = v.low, f.yTo = v.high;
  f.yUnit = v.unit;
  DrawProfileFrame(dc, a, f);
}

void DrawLineProfileView(QPainter& dc, int buffer, int x0, int y0, int x1, int y1, bool cursor)
{
  if (g_scanSettings.showno_scales || !IsShown2D(buffer)) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  x0 = Clamp(x0, r.samples_x), x1 = Clamp(x1, r.samples_x);
  y0 = Clamp(y0, r.samples_y), y1 = Clamp(y1, r.samples_y);
  // Comes before the test for the profile area, so the line on the picture moves even in a window
  // that shows no plot.
  if (cursor) MoveLineCursor(dc, buffer, x0, y0, x1, y1);
  const ProfileArea a = ProfileAreaOf(buffer);
  if (!a.shown) return;
  const double nmX = PixelNmX(r), nmY = PixelNmY(r);
  const double dx = (x1 - x0) * nmX, dy = (y1 - y0) * nmY;
  const ValueRange v = DisplayRange(r);
  FrameRequest f;
  // A line of a single point counts as horizontal, because equal rows are tested first.
  f.view = y0 == y1 ? kViewHorizontal : x0 == x1 ? kViewVertical : kViewFree;
  if (f.view == kViewHorizontal)
    f.title = FormatC("%s at y=%0.1fnm", ViewName(f.view), y0 * nmY);
  else if (f.view == kViewVertical)
    f.title = FormatC("%s at x=%0.1fnm", ViewName(f.view), x0 * nmX);
  else
    f.title = FormatC("%s %0.1f,%0.1f to %0.1f,%0.1f nm", ViewName(f.view), x0 * nmX, y0 * nmY, x1 * nmX, y1 * nmY);
  f.yFrom = v.low, f.yTo = v.high;
  f.yUnit = v.unit;
  char lengthUnit[16] = {};
  if (r.fft_flag == 1 && f.view != kViewFree) {
    // A Fourier picture's rows and columns run over frequencies, zero in the middle.
    const double fmax = 256.0 * r.line_freq;
    f.xFrom = -fmax, f.xTo = fmax;
    f.xUnit = "Hz";
  } else {
    // Both distances are already in nm, so pixels that are not square are measured correctly: 30
    // nm across and 40 nm down are 50 nm, or 500 on the axis.
    f.xTo = 10.0 * std::sqrt(dx * dx + dy * dy);  // the line's length in Angstrom
    f.xUnit = "\xC5";
    if (IsHeightData(r) && r.drawmode == 3) {
      // Derivative heights have no unit of their own: the end further from zero chooses the
      // length unit, and both ends take its scale.
      float reach = static_cast<float>(std::max(std::fabs(v.low), std::fabs(v.high)));
      const float before = reach;
      FormatLengthUnit(reach, lengthUnit);
      // FormatLengthUnit rescales reach in place, and the ratio to its old value carries over to
      // both ends. If 2000 became 200, the factor would be 0.1 and a low end of -500 would become
      // -50. A reach of zero has no ratio and keeps 1.
      const double factor = before != 0.0f ? reach / before : 1.0;
      f.yFrom = v.low * factor, f.yTo = v.high * factor;
      f.yUnit = lengthUnit;
    }
  }
  const PlotRect p = DrawProfileFrame(dc, a, f);
  // Equal limits would divide by zero in the scale below. Lines of at most two steps in total,
  // such as (10, 10) to (11, 11), also get the frame without a curve.
  if (v.rawHigh == v.rawLow || std::abs(x1 - x0) + std::abs(y1 - y0) <= 2) return;
  // Pixels per code: a plot 200 high over 20000 codes gives 0.01, so a value 5000 codes above the
  // low limit lies 50 pixels above the bottom.
  const double scale = static_cast<double>(p.Height()) / (static_cast<double>(v.rawHigh) - v.rawLow);
  // The samples along the marker line's own path, so that the plot follows the green line.
  std::vector<ProfileSample> walk;
  WalkMarkerLinePath(x0, y0, x1, y1, std::numeric_limits<int>::max(), [&](int c, int row, int) {
    walk.push_back({Clamp(c, r.samples_x), Clamp(row, r.samples_y)});
  });
  std::vector<int32_t> values;
  // The heights are counted from rawLow, so that zero falls on the bottom of the plot. Heights
  // below it turn negative and are held at the edge when the curve is built.
  if (r.drawmode == 3) {
    // The derivative picture's profile shows the heights themselves.
    for (const ProfileSample& s : walk)
      values.push_back(static_cast<int32_t>(r.samples[static_cast<size_t>(s.row) * r.samples_x + s.column]) - v.rawLow);
  } else {
    // The profile beside the picture shows the values the picture is drawn from.
    values = ProfileValues(r, walk, v.rawLow, f.view == kViewHorizontal ? 0 : 2, true);
  }
  QPolygon curve;
  const int n = static_cast<int>(values.size());
  // The points are spread over the full width: five values on 200 pixels fall at 0, 50, 100, 150
  // and 200. The 64-bit product keeps a long line from overflowing, and the divisor is at least 1
  // for a single value.
  for (int i = 0; i < n; ++i) {
    const double py =
        std::clamp(p.bottom - values[i] * scale, static_cast<double>(p.top), static_cast<double>(p.bottom));
    curve << QPoint(p.left + static_cast<int>(static_cast<int64_t>(i) * p.Width() / std::max(n - 1, 1)),
                    static_cast<int>(py));
  }
  DrawCurve(dc, curve);
}

void DrawSpectrumProfileView(QPainter& dc, int kind, int buffer, int column, int row)
{
  if (g_scanSettings.showno_scales || !IsShown2D(buffer)) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  const bool horizontal = kind == 3;
  const int cols = r.samples_x, rows = r.samples_y;
  // A row is checked against the rows and a column against the columns.
  const bool usable = horizontal ? row >= 1 && row <= rows - 1 : column >= 1 && column <= cols - 1;
  // Row or column 0 and positions past the end leave the cursor where it was; the plot then shows
  // only its title and axes.
  if (usable) {
    if (horizontal)
      MoveLineCursor(dc, buffer, 0, row, cols - 1, row);
    else
      MoveLineCursor(dc, buffer, column, 0, column, rows - 1);
  }
  const ProfileArea a = ProfileAreaOf(buffer);
  if (!a.shown) return;
  FrameRequest f;
  f.view = horizontal ? kViewHorizontalSpectrum : kViewVerticalSpectrum;
  f.title = horizontal ? FormatC("%s at y=%0.1fnm", ViewName(f.view), row * PixelNmY(r))
                       : FormatC("%s at x=%0.1fnm", ViewName(f.view), column * PixelNmX(r));
  // The factor 256 applies to rows only: a line_freq of 2 gives -512 to 512 Hz for a row and -2 to
  // 2 Hz for a column.
  const double fmax = horizontal ? 256.0 * r.line_freq : r.line_freq;
  f.xFrom = -fmax, f.xTo = fmax;
  f.xUnit = "Hz";
  f.yFrom = 0, f.yTo = 100;
  f.yUnit = "%";
  // Must return before the samples are read, since the row or column may lie outside the buffer.
  if (!usable) {
    DrawProfileFrame(dc, a, f);
    return;
  }
  // The whole row or column, however long: imported lines can exceed any fixed line block.
  std::vector<double> line;
  const int n = horizontal ? cols : rows;
  line.reserve(n);
  for (int i = 0; i < n; ++i)
    line.push_back(horizontal ? r.samples[static_cast<size_t>(row) * cols + i]
                              : r.samples[static_cast<size_t>(i) * cols + column]);
  const std::array<double, 256> power = LinePowerSpectrum(line, SpectrumScaling::ResampledOnly);
  const auto [lo, hi] = std::minmax_element(power.begin(), power.end());
  const PlotRect p = DrawProfileFrame(dc, a, f);
  // A nearly flat spectrum gets no curve, which also keeps the division below away from zero.
  if (*hi - *lo <= 1.0) return;
  QPolygon curve;
  // The smallest power lies on the bottom and the largest on the top: between 20 and 120, a power
  // of 70 is drawn at half height. Dividing by 255 puts the last of the 256 points on the right
  // edge.
  for (int k = 0; k < 256; ++k)
    curve << QPoint(p.left + k * p.Width() / 255,
                    static_cast<int>(p.bottom - (power[k] - *lo) * p.Height() / (*hi - *lo)));
  DrawCurve(dc, curve);
}

void DrawDistributionView(QPainter& dc, int buffer, int32_t lowCode, int32_t highCode)
{
  if (g_scanSettings.showno_scales || !IsShown2D(buffer)) return;
  const BufferRecord& r = *g_bufferTable[buffer];
  const ProfileArea a = ProfileAreaOf(buffer);
  if (!a.shown) return;
  // Limits in either order are accepted, and equal ones are widened so that the axis has an
  // extent: 1000 and 1000 become 1000 to 1002.
  int32_t low = std::clamp(lowCode, 0, 65535), high = std::clamp(highCode, 0, 65535);
  if (low > high) std::swap(low, high);
  if (low == high) high = low + 2;
  FrameRequest f;
  f.view = kViewDistribution;
  f.title = ViewName(f.view);
  char unit[16] = {}, other[16] = {};
  f.xFrom = DistributionCodeValue(r, low, unit);
  f.xTo = DistributionCodeValue(r, high, other);
  f.xUnit = unit;
  f.yUnit = "%";
  // A partly filled buffer counts only whole lines: 2600 valid samples at 256 per line are 10
  // lines. Less than one line gives the empty frame.
  const int64_t lines = r.partial_data ? LoadValidCount(r) / r.samples_x : r.samples_y;
  if (lines <= 0) {
    DrawProfileFrame(dc, a, f);
    return;
  }
  if (!g_histogramCurrent[buffer]) BuildRenderedHistogram(r);
  const std::vector<uint32_t> histogram(g_lineAccumulator, g_lineAccumulator + 65536);
  const int width = std::max(a.right - a.left - 54, 1);
  const std::vector<DistributionBar> bars = DistributionBars(histogram, low, high, width, false);
  uint64_t peak = 0;
  for (const DistributionBar& b : bars) peak = std::max(peak, b.count);
  // No sample has a code within the limits, so there is no peak to scale the bars by.
  if (peak == 0) {
    DrawProfileFrame(dc, a, f);
    return;
  }
  // The axis ends at the share of the highest bar: a peak of 512 among 100 lines of 256 samples is
  // 2 %.
  f.yTo = 100.0 * static_cast<double>(peak) / (static_cast<double>(lines) * r.samples_x);
  const PlotRect p = DrawProfileFrame(dc, a, f);
  dc.save();
  dc.setPen(QPen(QColor(ColorTableRgb(1)), 1));
  const double span = std::max<double>(high - low, 1);
  for (const DistributionBar& b : bars) {
    const int x = p.left + static_cast<int>(b.bin * p.Width() / span);
    // Bars are scaled to the peak, and the highest one ends two pixels below the top of the plot.
    const int top = std::max(p.bottom - static_cast<int>(static_cast<double>(b.count) / peak * p.Height()), p.top + 2);
    dc.drawLine(x, p.bottom, x, top);
  }
  dc.restore();
}

}  // namespace quorra
