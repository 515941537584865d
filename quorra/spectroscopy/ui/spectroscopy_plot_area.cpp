#include "spectroscopy/ui/spectroscopy_plot_area.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>

#include "data/microscope_file.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/plot_texts.h"
#include "spectroscopy/print_layout.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/ui/xt_recorder_window.h"

namespace quorra {
namespace {

const QColor kPlotBackground(230, 230, 230);
const QColor kGridPen(150, 150, 150);

QColor ColorOf(int32_t bgr)
{
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QString Latin(const std::string& text)
{
  return QString::fromLatin1(text.c_str());
}

// Decade labels of a logarithmic axis from 1e-6 to 1e+6.
const char* DecadeLabel(int d)
{
  static const char* const kLabels[13] = {"1e-6", "1e-5", "1e-4", "1e-3", "0.01", "0.1", "1",
                                          "10",   "100",  "1000", "1e+4", "1e+5", "1e+6"};
  return d >= -6 && d <= 6 ? kLabels[d + 6] : "";
}

// A curve along its pixels: lines between drawn points (a point not drawn breaks the line) or a
// short mark at each; falling points (by the points' direction) in `down`.
void DrawPixelCurve(QPainter& painter, const uint16_t (&pixels)[kSpectroscopyBufferPoints], int n, bool connect,
                    const SpectroscopyPoint* points, const QColor& up, const QColor& down)
{
  n = std::clamp(n, 0, kMaxSweepPoints);
  QPoint previous;
  bool havePrevious = false;
  for (int i = 0; i < n; ++i) {
    if (pixels[i] == kPixelNotDrawn) {
      havePrevious = false;
      continue;
    }
    const QPoint at(pixels[i], pixels[kMaxSweepPoints + i]);
    painter.setPen(points && points[i].direction ? down : up);
    if (connect && havePrevious)
      painter.drawLine(previous, at);
    else
      painter.drawLine(at.x(), at.y() - 1, at.x(), at.y() + 1);
    previous = at;
    havePrevious = true;
  }
}

}  // namespace

void DrawBufferCurve(QPainter& painter, const SpectroscopyPage& page, int buffer, const QRect& area, float xLow,
                     float xSpan, float yMin, float ySpan, bool logAxis, const QColor& up, const QColor& down,
                     uint16_t (&pixels)[kSpectroscopyBufferPoints])
{
  const PlotRect rect{area.left(), area.top(), area.right(), area.bottom()};
  CurvePixels(page, buffer, rect, xSpan, ySpan, xLow, yMin, logAxis, pixels);
  const SpectroscopyPoint* points = page.buffers[buffer].points + (page.shownHalf ? kMaxSweepPoints : 0);
  DrawPixelCurve(painter, pixels, kMaxSweepPoints, page.connect_line == 1, points, up, down);
}

CSpectroscopyPlotArea::CSpectroscopyPlotArea(SpectroscopyPage& page, int channel, QWidget* parent)
    : QWidget(parent), m_page(page), m_channel(channel)
{
  setMinimumSize(420, 120);
  static const char* const kNames[3] = {"X vs. Y plot", "2nd channel plot", "3rd channel plot"};
  setAccessibleName(kNames[std::clamp(channel, 0, 2)]);
}

void CSpectroscopyPlotArea::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  if (!isVisible()) {
    // Rendered elsewhere (a printout): drawn straight onto that device at its resolution.
    painter.fillRect(rect(), palette().window());
    DrawScene(painter, false, false);
    return;
  }
  if (m_picture.size() != size()) DrawPicture(true);
  painter.drawImage(0, 0, m_picture);
}

void CSpectroscopyPlotArea::DrawPlot(bool full)
{
  if (!isVisible()) {
    m_picture = QImage();  // drawn whole when it is painted next
    return;
  }
  DrawPicture(full);
  update();
  // One "invalid" for each limit that is no decade, when the plot first shows those limits: a
  // running sweep redraws with every point, and a box each time would leave the operator no way to
  // the limit combos. A drawing while the box is open (its own events) adds none.
  if (m_invalidLogLimits == 0) {
    m_reportedLimits.reset();
    return;
  }
  const std::pair<float, float> limits{m_drawn.yLow, m_drawn.yHigh};
  static bool warning = false;
  if (warning || m_reportedLimits == limits) return;
  m_reportedLimits = limits;
  warning = true;
  for (int k = 0; k < m_invalidLogLimits; ++k) ShowWarning(nullptr, "invalid");
  warning = false;
}

void CSpectroscopyPlotArea::DrawPicture(bool full)
{
  const bool quick =
      !full && !OverlayPresent(m_page) && !ShownRecorder() && m_picture.size() == size() && !m_picture.isNull();
  if (!quick) {
    m_picture = QImage(size(), QImage::Format_RGB32);
    m_picture.fill(palette().window().color());
  }
  QPainter painter(&m_picture);
  DrawScene(painter, quick, true);
}

CxtSpectroscopy* CSpectroscopyPlotArea::ShownRecorder() const
{
  // With "x vs t" as the second input the second plot shows the viewer's own recording.
  if (m_channel != 1 || m_page.aux_input_id != 99) return nullptr;
  return ViewerRecorder(m_page.viewerSlot);
}

void CSpectroscopyPlotArea::DrawScene(QPainter& painter, bool quick, bool remember)
{
  m_invalidLogLimits = 0;
  SpectroscopyPage& page = m_page;
  const int c = m_channel;
  const QRect area(50, 0, width() - 50, height() - 30);
  if (CxtSpectroscopy* recorder = ShownRecorder()) {
    m_drawn = {area, 0.0f, 0.0f, 0.0f, 1.0f, false};  // no x range: the page draws no marks of its own here
    if (remember) std::fill(std::begin(page.plotPixels[c]), std::end(page.plotPixels[c]), kPixelNotDrawn);
    // The recorder draws its cursors here only while this plot is the selected one.
    const bool selected = page.selectedPlot == 1;
    recorder->PaintPlot(painter, size(), selected, selected && page.IntegrateOn);
    return;
  }
  const int letter = std::clamp(page.currentBuffer, 0, 25);
  const int current = letter + kSpectroscopyLetters * c;
  PlotRanges ranges = ChannelRanges(page, c);
  float xLow = std::min(ranges.xLow, ranges.xHigh), xHigh = std::max(ranges.xLow, ranges.xHigh);
  if (xLow == xHigh) {
    xLow = std::min(page.output_low, page.output_high);
    xHigh = std::max(page.output_low, page.output_high);
  }
  // The plot shows its own y range: the operator sets it with the range controls and zoom.
  float yLow = ranges.yLow, yHigh = ranges.yHigh;
  const bool logAxis = IsLogAxis(page, c);
  if (logAxis) {
    yLow = page.input_low_log[c];
    yHigh = page.input_hi_log[c];
  }
  m_drawn = {area, xLow, xHigh, yLow, yHigh, logAxis};
  // The old curve goes before the frame is drawn over it again, so that axes and grid lines it
  // crossed stay whole.
  if (quick)
    RedrawStoredCurve(painter, kPlotBackground);
  else
    painter.fillRect(area, kPlotBackground);
  m_invalidLogLimits = DrawPlotFrame(painter);
  const bool curves = !(logAxis && (yLow <= 0 || yHigh <= 0));  // none over a limit at or below zero
  if (curves) {
    const QColor curveColor = page.curveColorIndex == 254 ? QColor(0, 200, 0) : QColor(255, 0, 0);
    // The current buffer and the overlaid ones in letter order: where curves run together the
    // later letter is seen.
    for (int k = 0; k < kSpectroscopyLetters; ++k) {
      const int buffer = k + kSpectroscopyLetters * c;
      if (buffer == current) {
        DrawBuffer(painter, area, current, QColor(0, 0, 255), curveColor, remember);
      } else if (page.overlay && !quick && page.overlayFlags[k]) {
        const QColor color = ColorOf(page.overlayColors[k]);
        DrawBuffer(painter, area, buffer, color, color, false);
      }
    }
  } else if (remember) {
    std::fill(std::begin(page.plotPixels[c]), std::end(page.plotPixels[c]), kPixelNotDrawn);
  }
}

int CSpectroscopyPlotArea::DrawPlotFrame(QPainter& painter) const
{
  int invalidLimits = 0;
  const QRect& area = m_drawn.area;
  const float xLow = m_drawn.xLow, xHigh = m_drawn.xHigh, yLow = m_drawn.yLow, yHigh = m_drawn.yHigh;
  const SpectroscopyPage& page = m_page;
  const int c = m_channel;
  painter.setPen(Qt::black);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  const QFont font = this->font();
  const QPen gridPen(kGridPen);
  HorizontalAxis h;
  // The labels may use the margin left of the axis: the first one stands centred on its start.
  h.left = 0, h.top = area.bottom(), h.right = width(), h.bottom = height();
  h.textFont = &font;
  h.textColor = qRgb(0, 200, 0);
  h.startX = area.left(), h.axisY = area.bottom(), h.endX = area.right(), h.farY = area.top();
  h.gridPen = page.draw_grid ? &gridPen : nullptr;
  h.low = xLow, h.high = xHigh;
  h.rightEnd = true;
  // Sweeps and currents run through zero: a value left of or below it always reads negative.
  h.minusAlways = true;
  DrawHorizontalAxis(painter, &font, h);
  if (!IsLogAxis(page, c)) {
    const QPen axisPen(QColor(0, 0, 255));
    VerticalAxis v;
    v.axisPen = &axisPen;
    v.textColor = qRgb(0, 0, 255);
    v.axisX = area.left(), v.bottomY = area.bottom(), v.gridEndX = area.right(), v.topY = area.top();
    v.gridPen = page.draw_grid ? &gridPen : nullptr;
    v.low = yLow, v.high = yHigh;
    v.clip = true;
    v.minusAlways = true;
    DrawVerticalAxis(painter, &font, v);
  } else {
    // A limit that is no decade (typed, or from a file) counts as decade 0 and is reported.
    int dmin = 0, dmax = 0;
    if (!DecadeIndex(yLow, dmin)) ++invalidLimits;
    if (!DecadeIndex(yHigh, dmax)) ++invalidLimits;
    if (dmin != dmax) {
      painter.setPen(Qt::black);
      painter.drawLine(50, area.top(), 50, area.bottom());
      const double decadeHeight = double(area.height()) / (dmax - dmin);
      const int labelHeight = QFontMetrics(font).height();
      for (int d = dmin; d <= dmax; ++d) {
        const int y = area.bottom() - int((d - dmin) * decadeHeight);
        painter.setPen(page.draw_grid ? kGridPen : QColor(0, 0, 0));
        painter.drawLine(page.draw_grid ? area.right() : 44, y, 50, y);
        painter.setPen(QColor(0, 0, 255));
        // Centred on its line, yet whole inside the plot: the top decade's label, whose line is
        // the plot's top edge, stands just below it.
        const int labelTop = std::clamp(y - labelHeight / 2, 0, std::max(0, height() - labelHeight));
        painter.drawText(QRect(0, labelTop, 42, labelHeight), Qt::AlignRight | Qt::AlignVCenter, DecadeLabel(d));
        if (d == dmax) break;
        // Minor lines at 2 .. 9 times the decade.
        painter.setPen(page.draw_grid ? kGridPen : QColor(0, 0, 0));
        for (int k = 2; k <= 9; ++k) {
          const int ym = y - int(std::log10(double(k)) * decadeHeight);
          painter.drawLine(page.draw_grid ? area.right() : 47, ym, 50, ym);
        }
      }
    }
  }
  // Heading: the channel's curve as the display mode derives it against the swept quantity.
  const std::string xName = GetCurveXName(page, LiveBiasTarget(), g_corvan2Electronics != 0);
  painter.setPen(Qt::black);
  painter.drawText(QRect(50, area.top() + 2, area.width(), 16), Qt::AlignHCenter,
                   Latin(FormatC("%s vs %s [%s]", GetYAxisLabel(page, c, xName).c_str(), xName.c_str(),
                                 GetUnitText(page, 4).c_str())));
  return invalidLimits;
}

void CSpectroscopyPlotArea::DrawBuffer(QPainter& painter, const QRect& area, int buffer, const QColor& up,
                                       const QColor& down, bool remember)
{
  const Drawn& d = m_drawn;
  double yMin = d.yLow, ySpan = double(d.yHigh) - d.yLow;
  if (d.logAxis) {
    yMin = std::log10(double(d.yLow));
    ySpan = std::log10(double(d.yHigh)) - yMin;
  }
  SpectroscopyPage& page = m_page;
  static uint16_t scratch[kSpectroscopyBufferPoints];
  uint16_t(&pixels)[kSpectroscopyBufferPoints] = remember ? page.plotPixels[m_channel] : scratch;
  DrawBufferCurve(painter, page, buffer, area, d.xLow, d.xHigh - d.xLow, float(yMin), float(ySpan), d.logAxis, up, down,
                  pixels);
}

void CSpectroscopyPlotArea::RedrawStoredCurve(QPainter& painter, const QColor& color)
{
  // The whole table: a curve drawn past the points per sweep is erased past them too.
  DrawPixelCurve(painter, m_page.plotPixels[m_channel], kMaxSweepPoints, m_page.connect_line == 1, nullptr, color,
                 color);
}

}  // namespace quorra
