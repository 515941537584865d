#include "spectroscopy/ui/spectroscopy_plot_area.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "display/axis_drawing.h"
#include "platform/cformat.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/plot_layout.h"

namespace quorra {
namespace {

const QColor kPlotBackground(230, 230, 230);
const QColor kGridPen(150, 150, 150);

QColor ColorOf(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QString Latin(const std::string& text) { return QString::fromLatin1(text.c_str()); }

// Decade labels of a logarithmic axis from 1e-6 to 1e+6.
const char* DecadeLabel(int d) {
  static const char* const kLabels[13] = {"1e-6", "1e-5", "1e-4", "1e-3", "0.01", "0.1", "1",
                                          "10",   "100",  "1000", "1e+4", "1e+5", "1e+6"};
  return d >= -6 && d <= 6 ? kLabels[d + 6] : "";
}

}  // namespace

CSpectroscopyPlotArea::CSpectroscopyPlotArea(SpectroscopyPage& page, int channel, QWidget* parent)
    : QWidget(parent), m_page(page), m_channel(channel) {
  setMinimumSize(420, 120);
  static const char* const kNames[3] = {"X vs. Y plot", "2nd channel plot", "3rd channel plot"};
  setAccessibleName(kNames[std::clamp(channel, 0, 2)]);
}

void CSpectroscopyPlotArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRect area(50, 0, width() - 50, height() - 30);
  painter.fillRect(area, kPlotBackground);
  SpectroscopyPage& page = m_page;
  const int c = m_channel;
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
  DrawFrame(painter, area, xLow, xHigh, yLow, yHigh);
  if (logAxis && (yLow <= 0 || yHigh <= 0)) return;  // no curves over a limit at or below zero

  const QColor curveColor = page.curveColorIndex == 254 ? QColor(0, 200, 0) : QColor(255, 0, 0);
  const bool overlay = page.overlay != 0;
  for (int k = 0; k < kSpectroscopyLetters; ++k) {
    const int buffer = k + kSpectroscopyLetters * c;
    if (buffer == current) continue;
    if (!overlay || !page.overlayFlags[k]) continue;
    const QColor color = ColorOf(page.overlayColors[k]);
    DrawBuffer(painter, area, buffer, color, color, xLow, xHigh, yLow, yHigh, logAxis);
  }
  DrawBuffer(painter, area, current, QColor(0, 0, 255), curveColor, xLow, xHigh, yLow, yHigh, logAxis);
}

void CSpectroscopyPlotArea::DrawFrame(QPainter& painter, const QRect& area, float xLow, float xHigh, float yLow,
                                      float yHigh) {
  const SpectroscopyPage& page = m_page;
  const int c = m_channel;
  painter.setPen(Qt::black);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
  const QFont font = this->font();
  const QPen gridPen(kGridPen);
  HorizontalAxis h;
  h.left = area.left(), h.top = area.bottom(), h.right = area.right(), h.bottom = height();
  h.textFont = &font;
  h.textColor = qRgb(0, 200, 0);
  h.startX = area.left(), h.axisY = area.bottom(), h.endX = area.right(), h.farY = area.top();
  h.gridPen = page.draw_grid ? &gridPen : nullptr;
  h.low = xLow, h.high = xHigh;
  h.rightEnd = true;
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
    DrawVerticalAxis(painter, &font, v);
  } else {
    // The limits were checked when chosen; one that is no decade counts as decade 0 here.
    int dmin = 0, dmax = 0;
    DecadeIndex(yLow, dmin);
    DecadeIndex(yHigh, dmax);
    if (dmin != dmax) {
      painter.setPen(Qt::black);
      painter.drawLine(50, area.top(), 50, area.bottom());
      const double decadeHeight = double(area.height()) / (dmax - dmin);
      for (int d = dmin; d <= dmax; ++d) {
        const int y = area.bottom() - int((d - dmin) * decadeHeight);
        painter.setPen(page.draw_grid ? kGridPen : QColor(0, 0, 0));
        painter.drawLine(page.draw_grid ? area.right() : 44, y, 50, y);
        painter.setPen(QColor(0, 0, 255));
        painter.drawText(QRect(0, y - 7, 42, 14), Qt::AlignRight | Qt::AlignVCenter, DecadeLabel(d));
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
  // Heading: the channel's quantity against the x display's name and unit.
  const char* yName = c == 0   ? page.profile.labels[kFirstInputControl]
                      : c == 1 ? page.inputChannels[std::clamp(page.aux_input_id, 0, kInputChannels - 1)].name
                               : page.inputChannels[std::clamp(page.ch3_input_id, 0, kInputChannels - 1)].name;
  painter.setPen(Qt::black);
  painter.drawText(QRect(50, area.top() + 2, area.width(), 16), Qt::AlignHCenter,
                   Latin(FormatC("%s vs %s [%s]", yName, page.profile.labels[4], GetUnitText(page, 4).c_str())));
}

void CSpectroscopyPlotArea::DrawBuffer(QPainter& painter, const QRect& area, int buffer, const QColor& up,
                                       const QColor& down, float xLow, float xHigh, float yLow, float yHigh,
                                       bool logAxis) {
  if (xHigh == xLow) return;
  double vLow = yLow, vSpan = yHigh - yLow;
  if (logAxis) {
    vLow = std::log10(yLow);
    vSpan = std::log10(yHigh) - vLow;
  }
  if (vSpan == 0) return;
  const SpectroscopyPage& page = m_page;
  const SpectroscopyPoint* points = page.buffers[buffer].points + (page.shownHalf ? kMaxSweepPoints : 0);
  const int n = PointsPerSweep(page);
  QPoint previous;
  bool havePrevious = false;
  for (int i = 0; i < n; ++i) {
    const SpectroscopyPoint& p = points[i];
    const int x = int((p.x - xLow) * (area.width() - 1) / (xHigh - xLow)) + area.left() + 1;
    if (!p.valid || x <= area.left() + 1 || x >= area.right() - 1) {
      havePrevious = false;
      continue;
    }
    const double v = logAxis ? (p.y > 0 ? std::log10(double(p.y)) : 0.0) : double(p.y);
    const int y = std::clamp(area.bottom() - int((v - vLow) * area.height() / vSpan), area.top() + 1, area.bottom() - 1);
    const QPoint at(x, y);
    painter.setPen(p.direction ? down : up);
    if (page.connect_line == 1 && havePrevious) painter.drawLine(previous, at);
    else painter.drawLine(x, y - 1, x, y + 1);
    previous = at;
    havePrevious = true;
  }
}

}  // namespace quorra
