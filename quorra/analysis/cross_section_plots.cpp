/*
 * Draws line profiles, power spectra and value distributions into a canvas image and records the
 * plotted points in the table behind ProfilePoints. A main curve first has DrawAxes wipe the image
 * and draw the scales. An overlay only adds its curve, so it must follow the main curve, whose
 * plot positions and end marker it leaves alone. Axes and curves both take their geometry from
 * GetPlotArea, which keeps them aligned. A QImage takes one active painter at a time, so DrawAxes
 * must return before a curve opens its own.
 */
#include "analysis/cross_section_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>
#include <QPolygon>

#include "analysis/cross_section_export.h"
#include "analysis/profiles.h"
#include "app/gdi_primitives.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "display/length_unit.h"
#include "display/rendering.h"
#include "display/sample_values.h"
#include "display/tile_drawing.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"

namespace quorra {

CrossSectionLine g_crossSectionLine;

// A tool without a case here gets the horizontal profile.
int CrossSectionKindOfTool(int mouseTool)
{
  switch (mouseTool) {
    case 102:
      return kVerticalProfile;
    case 103:
      return kFreeProfile;
    case 107:
      return kDistribution;
    case 1001:
      return kHorizontalSpectrum;
    case 1002:
      return kVerticalSpectrum;
    default:
      return kHorizontalProfile;
  }
}

namespace {

// Indexed by plot kind, which equals the profile kind only for 0 to 2. Here 3 is the distribution
// and 5 and 6 are the spectra, so PlotDistribution and PlotPowerSpectrum pass these numbers to
// DrawAxes instead of the profile constants.
constexpr const char* kPlotNames[7] = {
    "Horizontal Cross Section", "Vertical Cross Section",   "Cross Section",         "Data Distribution",
    "Autocorrelation Function", "Horizontal Powerspectrum", "Vertical Powerspectrum"};

const QFont& AxisFont()
{
  return DisplayTileFonts().label;
}

int32_t Trunc(double v)
{
  // The negated comparison also catches NaN. The limits keep the cast inside int32_t, outside of
  // which it is undefined. Fractions are cut towards zero: 3.9 gives 3 and -3.9 gives -3.
  if (!(v > -2.0e9)) return -2000000000;
  return v < 2.0e9 ? static_cast<int32_t>(v) : 2000000000;
}

bool HoldsSpectrum(const BufferRecord& record)
{
  return record.fft_flag == 1;
}

// The scale of the display window's limits: heights carry the record's Z factor.
double WindowZ(const BufferRecord& record)
{
  return IsHeightData(record) ? record.z_unit_factor : 1.0;
}

std::string NameOfBuffer(const BufferRecord& record)
{
  return std::string(record.buffername, strnlen(record.buffername, sizeof record.buffername));
}

void Axes(QPainter& dc, const PlotArea& a, float xLow, float xHigh, const char* xUnit, float yLow, float yHigh,
          const char* yUnit, bool frequency)
{
  const QPen pen(QColor(ColorTableRgb(1)), 1);
  const QBrush face{QColor(g_dialogColor)};
  // The labels stand on the button face, not on the plot: the plot's text colour (white on the
  // delivered table) would vanish there, so they take black, or white on a dark face.
  const QRgb labels = qGray(g_dialogColor) < 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
  HorizontalAxis h;
  h.textFont = &AxisFont();
  h.background = &face;
  h.textColor = labels;
  h.startX = a.x0;
  // Matches the width in GetPlotArea: x0 + width is x1 - 2, where the last point of a line profile
  // lands.
  h.endX = a.x1 - 2;
  h.axisY = a.y0;
  h.farY = a.y0;
  h.low = xLow;
  h.high = xHigh;
  h.unit = xUnit;
  h.signFlag = frequency;
  DrawHorizontalAxis(dc, &AxisFont(), h);
  VerticalAxis v;
  v.axisPen = &pen;
  v.background = &face;
  v.textColor = labels;
  v.axisX = a.x0;
  v.gridEndX = a.x0;
  v.bottomY = a.y0;
  v.topY = a.y1;
  v.low = yLow;
  v.high = yHigh;
  v.unit = yUnit;
  DrawVerticalAxis(dc, &AxisFont(), v);
}

// A buffer value range shown in its own unit.
float InBufferUnit(int buffer, float value, char* unit)
{
  GetBufferUnitsByIndex(buffer, value, unit);
  return value;
}

}  // namespace

PlotArea GetPlotArea(const QImage& image)
{
  // The margins of 50 pixels at the left and 20 at the bottom hold the axis labels. Pixel rows
  // grow downwards, so the base line y0 is larger than the top y1. An image of 400 by 220 pixels
  // gives x0 = 50, y0 = 200 and width = 348.
  PlotArea a;
  a.x0 = 50;
  a.y0 = image.height() - 20;
  a.x1 = image.width();
  a.y1 = 0;
  a.width = a.x1 - a.x0 - 2;
  return a;
}

void DrawAxes(PlotCanvas& canvas, int plotKind, int buffer, float xLow, float xHigh, float yLow, float yHigh, float p1x,
              float p1y, float p2x, float p2y)
{
  // An empty value range cannot be scaled. Returning before anything is painted leaves the former
  // picture and titles in place.
  if (yLow == yHigh || canvas.image.isNull() || buffer < 0 || buffer >= MaxBuffers) return;
  const PlotArea a = GetPlotArea(canvas.image);
  canvas.groupCaption =
      plotKind == 3 || plotKind == 5 || plotKind == 6 ? "Coordinates in Cross-section" : "Coordinates on Image";
  QPainter dc(&canvas.image);
  dc.fillRect(0, 0, a.x0, canvas.image.height(), QColor(g_dialogColor));
  dc.fillRect(a.x0, 0, canvas.image.width() - a.x0, canvas.image.height(), QColor(ColorTableRgb(0)));
  // An unknown plot kind ends here with a wiped image, but without axes or a new title.
  if (plotKind < 0 || plotKind > 6) return;
  const BufferRecord& record = BufferAt(buffer);
  const std::string title =
      FormatC("%s of Image '%s' in Buffer #%i", kPlotNames[plotKind], NameOfBuffer(record).c_str(), buffer + 1);
  switch (plotKind) {
    case 0:
    case 5:
      // Positions arrive in Angstrom and the titles show nm: 1250 becomes 125.0nm.
      canvas.title = FormatC("%s at y=%0.1fnm", title.c_str(), p1y * 0.1);
      break;
    case 1:
    case 6:
      canvas.title = FormatC("%s at x=%0.1fnm", title.c_str(), p1x * 0.1);
      break;
    case 2:
      canvas.title =
          FormatC("%s %0.1f,%0.1f to %0.1f,%0.1f nm", title.c_str(), p1x * 0.1, p1y * 0.1, p2x * 0.1, p2y * 0.1);
      break;
    default:
      canvas.title = title;
      break;
  }
  char xUnit[16] = {}, yUnit[16] = {};
  const float xRange = xHigh - xLow, yRange = yHigh - yLow;
  if (plotKind == 3) {
    // The axis counts from 0 at the low limit, not from the value of that limit. PlotDistribution
    // stores the x of its points the same way, so cursors and axis agree.
    const float high = InBufferUnit(buffer, xRange, xUnit);
    if (HoldsSpectrum(record)) std::snprintf(xUnit, sizeof xUnit, "%%");
    Axes(dc, a, 0.0f, high, xUnit, 0.0f, yRange, "Smpl", false);
  } else if (plotKind <= 1 && HoldsSpectrum(record)) {
    // PlotLineProfile measures the line of a spectrum buffer in Hz already. A line across the full
    // width is about 256 * line_freq long, which is the frequency at either end of the axis.
    Axes(dc, a, -xRange, xRange, "Hz", yLow, yHigh, "%", true);
  } else if (plotKind == 5 || plotKind == 6) {
    // The range is shown in the buffer's unit while the axis keeps its "%" label.
    const float f = plotKind == 6 ? record.line_freq : record.line_freq * 256.0f;
    Axes(dc, a, -f, f, "Hz", 0.0f, InBufferUnit(buffer, yRange, yUnit), "%", true);
  } else {
    float length = xRange;
    FormatLengthUnit(length, xUnit);
    if (plotKind == 4) {
      Axes(dc, a, 0.0f, length, xUnit, 0.0f, InBufferUnit(buffer, yRange, yUnit), "%", false);
      return;
    }
    const int32_t type = record.source_mode;
    if (IsHeightType(type) && record.drawmode == kDrawDerivative) {
      // Slopes may be negative, so the axis keeps both limits, and one divisor chosen from the
      // range serves both. Limits of -1250 and 1250 have a range of 2500, which selects 10 and
      // gives an axis from -125 to 125 nm.
      double s = 1.0;
      const char* unit = " \xC5";
      if (yRange >= 100000.0f)
        s = 10000.0, unit = "\xB5m";
      else if (yRange >= 1000.0f)
        s = 10.0, unit = "nm";
      Axes(dc, a, 0.0f, length, xUnit, float(yLow / s), float(yHigh / s), unit, false);
    } else if (IsHeightType(type) || (type == kScriptDataType && !record.ExSourceZBiP)) {
      // This axis starts at 0 because PlotLineProfile stores the values of such data relative to
      // the low limit of the display window.
      const float high = InBufferUnit(buffer, yRange, yUnit);
      Axes(dc, a, 0.0f, length, xUnit, 0.0f, high, yUnit, false);
    } else {
      float low = yLow, high = yHigh;
      InBufferUnit(buffer, low, yUnit);
      InBufferUnit(buffer, high, yUnit);
      Axes(dc, a, 0.0f, length, xUnit, low, high, yUnit, false);
    }
  }
}

LineProfileResult PlotLineProfile(PlotCanvas& canvas, int buffer, int kind, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2, bool overlay)
{
  LineProfileResult result;
  if (buffer < 0 || buffer >= MaxBuffers || canvas.image.isNull()) return result;
  const BufferRecord& record = BufferAt(buffer);
  const int32_t columns = record.samples_x, rows = record.samples_y;
  if (columns <= 0 || rows <= 0 || !record.samples) return result;
  const bool spectrum = HoldsSpectrum(record);
  double xStep, yStep;
  if (spectrum) {
    xStep = yStep = double(record.line_freq) * 256.0 / columns;
  } else {
    xStep = std::fabs(double(record.length_x) * 10.0 / columns);
    yStep = std::fabs(double(record.length_y) * 10.0 / rows);
  }
  const int32_t dx = x2 - x1, dy = y2 - y1;
  result.lineLength = float(std::sqrt(std::pow(dx * xStep, 2) + std::pow(dy * yStep, 2)));
  const double z = WindowZ(record);
  // The window limits are converted to codes so that each sample can be placed by a plain
  // difference of codes.
  const int32_t low = ValueToRaw(record, float(z * record.co_window_lo));
  const int32_t high = ValueToRaw(record, float(z * record.co_window_hi));
  const std::vector<ProfileSample> walk = WalkProfileLine(x1, y1, x2, y2, columns, rows);
  const int32_t n = int32_t(walk.size());
  result.pointCount = n;
  // Two points or fewer are not drawn. Length and count are already set in the result, while image
  // and table stay untouched.
  if (n <= 2) return result;
  if (!overlay)
    DrawAxes(canvas, kind, buffer, 0.0f, result.lineLength, float(z * record.co_window_lo),
             float(z * record.co_window_hi), float(x1 * xStep), float(y1 * yStep), float(x2 * xStep),
             float(y2 * yStep));
  // Equal codes would make perCode below divide by zero. The result still carries the length and
  // the count.
  if (high == low) return result;
  const std::vector<int32_t> values = ProfileValues(record, walk, low, kind);
  if (int32_t(values.size()) != n) return result;  // no work block for the flattened values: nothing to draw
  const PlotArea a = GetPlotArea(canvas.image);
  const double perCode = double(a.y0 - a.y1) / (double(high) - low);
  // n points have n - 1 gaps between them. With a width of 348 and 175 points the step is 2
  // pixels, and the last point falls on x0 + 348, the end of the axis.
  const double pixelStep = double(a.width) / (n - 1);
  // Values relative to the display window serve heights and one-sided script data; the rest
  // keep the absolute code.
  const int32_t type = record.source_mode;
  const bool relative =
      record.drawmode != kDrawDerivative && (IsHeightData(record) || (type == kScriptDataType && !record.ExSourceZBiP));
  std::vector<ProfilePoint>& points = ProfilePoints();
  QPainter dc(&canvas.image);
  dc.setPen(QPen(QColor(ColorTableRgb(overlay ? 251 : 1)), 1));
  QPoint previous;
  for (int32_t k = 0; k < n; ++k) {
    const ProfileSample& p = walk[size_t(k)];
    const int32_t v = values[size_t(k)];
    // The values are relative to low. Where the absolute code is wanted, low is added back in 64
    // bits so that the sum cannot overflow.
    float x = float(p.column), y = float(p.row), value = float(relative ? v : int64_t(v) + low);
    if (spectrum) {
      // Frequency grows from the middle of the line to both ends. With line_freq 2 and n = 256,
      // point 128 is 0 Hz, point 192 is 64 * 2 * 512 / 256 = 256 Hz and point 0 is 512 Hz. The
      // value is the share of the full code range: 32768 gives 50 percent.
      x = float(std::abs(k - n / 2) * double(record.line_freq) * 512.0 / n);
      value = float(record.samples[size_t(p.row) * size_t(columns) + size_t(p.column)] * 100.0 / 65536.0);
    }
    ProfilePoint& point = points[size_t(k)];
    // A spectrum buffer's positions are the same for both curves.
    if (!overlay || spectrum) {
      point.x = x;
      point.y = y;
    }
    if (overlay) {
      point.overlayX = x;
      point.overlayY = y;
      point.overlayValue = value;
    } else {
      point.value = value;
    }
    // Codes below the window are drawn on the base line and codes above it at the top edge. Only
    // the drawing is limited; the table keeps the value as it is.
    const int32_t plotY = std::clamp(Trunc(a.y0 - std::max(v, 0) * perCode), a.y1, a.y0);
    const int32_t plotX = Trunc(k * pixelStep + a.x0);
    const QPoint here(plotX, plotY);
    if (k > 0) dc.drawLine(previous, here);
    previous = here;
    if (!overlay) {
      point.plotX = plotX;
      point.plotY = plotY;
    }
  }
  // Entries of an earlier, longer curve may follow, so the end must be marked. A curve that fills
  // the table has no room for a marker and needs none, as readers stop at the table's end.
  if (n < kProfilePointCount && !overlay) points[size_t(n)].plotX = -1;
  return result;
}

bool PlotPowerSpectrum(PlotCanvas& canvas, int kind, int buffer, int32_t x, int32_t y, bool overlay)
{
  if (buffer < 0 || buffer >= MaxBuffers || canvas.image.isNull()) return false;
  const BufferRecord& record = BufferAt(buffer);
  if (record.drawmode != 0 && record.drawmode != 4 && record.drawmode != 6) return false;
  const int32_t columns = record.samples_x, rows = record.samples_y;
  if (!record.samples || columns <= 0 || rows <= 0) return false;
  const SamplePosition s = TilePointToSample(buffer, x, y);
  std::vector<double> line;
  if (kind == kHorizontalSpectrum) {
    // Row 0 is refused along with rows outside the buffer, and the column test below treats column
    // 0 the same way.
    if (s.row < 1 || s.row > rows - 1) return false;
    for (int32_t c = 0; c < columns; ++c) line.push_back(record.samples[size_t(s.row) * size_t(columns) + size_t(c)]);
  } else {
    if (s.column < 1 || s.column > columns - 1) return false;
    for (int32_t r = 0; r < rows; ++r) line.push_back(record.samples[size_t(r) * size_t(columns) + size_t(s.column)]);
  }
  const std::array<double, 256> p = LinePowerSpectrum(line, SpectrumScaling::EveryLine);
  const double maxP = *std::max_element(p.begin(), p.end()), minP = *std::min_element(p.begin(), p.end());
  const TileRect tile = GetPictureArea(buffer);
  // The spread must exceed 1.0 because later steps divide by it; the negated form refuses NaN too.
  // The test stands before DrawAxes, so a refused request leaves the former plot in place.
  if (!(y > tile.top && y < tile.bottom) || !(maxP - minP > 1.0)) return false;
  if (!overlay) {
    const double c = kind == kHorizontalSpectrum ? s.row * double(record.length_y) * 10.0 / rows
                                                 : s.column * double(record.length_x) * 10.0 / columns;
    // The position is passed as both p1x and p1y, because the title of plot kind 5 reads the y and
    // that of kind 6 the x. The x range of 0 to 1 has no effect, as DrawAxes derives the frequency
    // axis of these kinds from line_freq.
    DrawAxes(canvas, kind == kHorizontalSpectrum ? 5 : 6, buffer, 0.0f, 1.0f, 0.0f, 100.0f, float(c), float(c), 0.0f,
             0.0f);
  }
  const double binWidth = kind == kHorizontalSpectrum ? 2.0 * record.line_freq : record.line_freq / 128.0;
  const PlotArea a = GetPlotArea(canvas.image);
  const double perUnit = (a.y0 - a.y1) / (maxP - minP);
  // Divided by 256 and not 255, so that bin 128, which is 0 Hz, stands in the middle of the axis.
  const double pixelStep = a.width / 256.0;
  if (maxP == 0.0) return false;
  std::vector<ProfilePoint>& points = ProfilePoints();
  QPainter dc(&canvas.image);
  dc.setPen(QPen(QColor(ColorTableRgb(overlay ? 251 : 1)), 1));
  QPoint previous;
  for (int k = 0; k < 256; ++k) {
    const double v = p[size_t(k)] - minP;
    const QPoint here(Trunc(k * pixelStep + a.x0), std::clamp(Trunc(a.y0 - v * perUnit), a.y1, a.y0));
    if (k > 0) dc.drawLine(previous, here);
    previous = here;
    ProfilePoint& point = points[size_t(k)];
    // Bins are scaled between the smallest and the largest, which become 0 and 100 whatever the
    // absolute power. With bins from 10 to 50, a bin of 20 gives 10 * 100 / 40 = 25.
    const float fx = float(std::abs(k - 128) * binWidth), fv = float(v * 100.0 / (maxP - minP));
    if (overlay) {
      point.overlayX = fx;
      point.overlayY = float(s.row);
      point.overlayValue = fv;
    } else {
      point.x = fx;
      point.y = float(s.row);
      point.value = fv;
      point.plotX = here.x();
      point.plotY = here.y();
    }
  }
  if (!overlay) points[256].plotX = -1;
  return true;
}

int32_t PlotDistribution(PlotCanvas& canvas, int buffer, int32_t lowCode, int32_t highCode, bool withAxes,
                         bool showAllChannels)
{
  if (canvas.image.isNull() || buffer < 0 || buffer >= MaxBuffers) return 0;
  int32_t low = std::clamp(lowCode, 0, 65535), high = std::clamp(highCode, 0, 65535);
  if (low > high) std::swap(low, high);
  // Several steps below divide by high - low, so equal limits are spread: 300 and 300 become 300
  // to 302.
  if (low == high) high = low + 2;
  BufferRecord& record = BufferAt(buffer);
  // A code is worth (code - c0) * unit, with both chosen by the kind of data. With the default
  // unit, codes 16384 to 49152 span 32768 * 20 / 65536 = 10, so the axis runs from 0 to 10.
  double unit = 20.0 / 65536.0, c0 = 0.0;
  const int32_t type = record.source_mode;
  if (HoldsSpectrum(record)) {
    unit = 100.0 / 65536.0, c0 = 32768.0;
  } else if (IsHeightType(type)) {
    unit = 2.0 * record.calibration.values[kCalZSens] * record.servo_range / 65536.0;
    c0 = record.drawmode == kDrawDerivative ? 32768.0 : 0.0;
  } else if (type == 2 || type == 6 || type == 15) {
    unit = record.calibration.values[kCalConversion] * 20.0 / 65536.0, c0 = 32768.0;
  } else if (type == 3 || type == 4) {
    unit = record.calibration.values[kCalConversion] * 20.0 / 65536.0;
  } else if (type == kScriptDataType) {
    unit = 1.0, c0 = record.ExSourceZBiP ? 32768.0 : 0.0;
  }
  const float lowValue = float((low - c0) * unit), highValue = float((high - c0) * unit);
  PlotArea a = GetPlotArea(canvas.image);
  if (!withAxes) {
    // Without axes the plot needs no label margins and fills the image up to a border of two
    // pixels.
    a.x0 = 2, a.y0 = canvas.image.height() - 2, a.x1 = canvas.image.width() - 2, a.y1 = 2;
    a.width = a.x1 - a.x0 - 1;
  }
  // A partly loaded record counts whole rows only: 1000 valid samples at 256 per row give 3. Less
  // than one row clears the image and returns 0.
  const int32_t lines =
      record.partial_data && record.samples_x > 0 ? LoadValidCount(record) / record.samples_x : record.samples_y;
  const auto clear = [&canvas] { canvas.image.fill(QColor(ColorTableRgb(0))); };
  if (lines <= 0 || !record.samples) {
    clear();
    return 0;
  }
  // The counts are read from the shared g_lineAccumulator, so a rebuild has to come before the
  // copy. A buffer number beyond the flag array has no flag to consult and is rebuilt on each
  // call.
  if (buffer >= int(std::size(g_histogramCurrent)) || !g_histogramCurrent[buffer]) BuildRenderedHistogram(record);
  const std::vector<uint32_t> histogram(std::begin(g_lineAccumulator), std::end(g_lineAccumulator));
  const std::vector<DistributionBar> bars = DistributionBars(histogram, low, high, a.width, showAllChannels);
  uint64_t most = 0;
  for (const DistributionBar& bar : bars) most = std::max(most, bar.count);
  // Without a count in the range there is no height to scale by, and perSample would divide by
  // zero. The point table keeps its former contents on this path.
  if (most == 0) {
    clear();
    return 0;
  }
  const int32_t bins = high - low + 1;
  // Spreads the offsets 0 to high - low over width - 1 pixels, so the bar at the high limit still
  // falls inside the plot.
  const double step = double(a.width - 1) / (high - low);
  std::vector<ProfilePoint>& points = ProfilePoints();
  if (withAxes) {
    DrawAxes(canvas, 3, buffer, lowValue, highValue, 0.0f, float(most), 0.0f, 0.0f, 0.0f, 0.0f);
    // There may be fewer bars than codes, and old entries would follow them, so the whole table is
    // marked as ended first. The bare form skips this and the storing below, which leaves the
    // points of another plot intact.
    for (ProfilePoint& p : points) p.plotX = -1;
    points[0].y = 0.0f;
  } else {
    clear();
  }
  const double perSample = double(a.y0 - a.y1) / double(most);
  QPainter dc(&canvas.image);
  dc.setPen(QPen(QColor(ColorTableRgb(1)), 1));
  size_t entry = 0;
  for (const DistributionBar& bar : bars) {
    const int32_t px = Trunc(bar.bin * step + a.x0);
    // The tallest bar would reach the top edge, so bars stop two pixels below it. The stored value
    // keeps the real count.
    const int32_t top = std::max(Trunc(a.y0 - double(bar.count) * perSample), a.y1 + 2);
    dc.drawLine(px, a.y0, px, top);
    if (withAxes && entry < points.size()) {
      ProfilePoint& p = points[entry++];
      p.x = float((double(highValue) - lowValue) * bar.bin / (high - low));
      p.value = float(bar.count);
      p.plotX = px;
      p.plotY = top;
    }
  }
  if (withAxes && entry < points.size()) points[entry].plotX = -1;
  if (!withAxes) {
    const double z = WindowZ(record);
    dc.setPen(QPen(QColor(ColorTableRgb(253)), 1));
    for (const float limit : {record.co_window_lo, record.co_window_hi}) {
      const int32_t code = ValueToRaw(record, float(z * limit));
      // The limits of the display window are marked at their place between low and high. With
      // codes 0 to 1000, x0 = 2 and width 255, code 500 gives 129.5 and is drawn at 129; a limit
      // outside the plot is left out.
      const double mark = a.x0 + (double(code) - low) * a.width / (high - low);
      if (mark >= a.x0 && mark <= a.x1) dc.drawLine(Trunc(mark), a.y0, Trunc(mark), a.y1);
    }
  }
  return bins;
}

void DrawTipMarkerBlank(QPainter& dc, int32_t tipX, int32_t tipY)
{
  // A pin: a round head above a point that touches the sample.
  dc.save();
  dc.setPen(QPen(QColor(0, 0, 0), 1));
  dc.setBrush(QColor(255, 255, 255));
  // The head must be painted after the point. Its filled circle reaches from 26 to 10 pixels above
  // the tip and so covers the upper edge of the triangle at 12.
  dc.drawPolygon(QPolygon({QPoint(tipX, tipY), QPoint(tipX - 5, tipY - 12), QPoint(tipX + 5, tipY - 12)}));
  dc.drawEllipse(QPoint(tipX, tipY - 18), 8, 8);
  dc.restore();
}

void DrawPointMarker(QPainter& dc, int32_t tipX, int32_t tipY, int cursor)
{
  // The blank pin comes first, because its filled head would cover the digit.
  DrawTipMarkerBlank(dc, tipX, tipY);
  dc.save();
  dc.setPen(QColor(ColorTableRgb(cursor == 0 ? 254 : 253)));
  dc.setFont(AxisFont());
  // drawText takes the base line of the text, so the font's ascent is added to bring the digit
  // down into the head.
  dc.drawText(QPoint(tipX - 2, tipY - 20 + QFontMetrics(AxisFont()).ascent() - 4), cursor == 0 ? "1" : "2");
  dc.restore();
}

}  // namespace quorra
