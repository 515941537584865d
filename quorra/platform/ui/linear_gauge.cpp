/*
 * Paints a horizontal scale with ticks, labels, an optional marked window and a pointer. Setters
 * store their properties and call update(), which queues a repaint; SetValue and SetWindow skip
 * that when nothing changed. Setters that touch the caption, precision or value also refresh the
 * accessible texts through Describe. The paint event works out the whole layout anew from the
 * stored fields, so nothing needs to be set in a particular order.
 */
#include "platform/ui/linear_gauge.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace quorra {

// The stride starts at the smallest that clears a label plus 4 pixels, then grows until it divides
// the intervals. With 10 intervals of 20 pixels and labels of 50, ceil(54 / 20) gives 3, which
// grows to 5, so ticks 0, 5 and 10 are labelled. The search ends at `intervals` at the latest.
int GaugeLabelStride(int intervals, double tickPixels, int widestLabel)
{
  // Also keeps the clamp bounds in order and the result nonzero, since the caller takes a
  // remainder by it.
  if (intervals < 1) return 1;
  int stride = tickPixels > 0.0 ? static_cast<int>(std::ceil((widestLabel + 4) / tickPixels)) : intervals;
  stride = std::clamp(stride, 1, intervals);
  while (intervals % stride != 0) ++stride;
  return stride;
}

LinearGauge::LinearGauge(QWidget* parent) : QWidget(parent)
{
  setMinimumSize(180, 56);
  Describe();
}

void LinearGauge::SetLimits(double lower, double upper)
{
  m_lower = lower;
  m_upper = upper;
  update();
}

void LinearGauge::SetTickSpacing(double tick)
{
  m_tick = tick;
  update();
}

void LinearGauge::SetCaption(const QString& caption)
{
  m_caption = caption;
  Describe();
  update();
}

void LinearGauge::SetPrecision(int digits)
{
  m_precision = std::clamp(digits, 0, 9);
  Describe();
  update();
}

void LinearGauge::SetValue(double value)
{
  if (value == m_value) return;
  m_value = value;
  Describe();
  update();
}

void LinearGauge::SetColors(QColor pointer, QColor face, QColor text)
{
  m_pointer = pointer;
  m_face = face;
  m_text = text;
  update();
}

// The caption names the gauge for assistive tools; the description carries the reading.
void LinearGauge::SetWindow(double from, double to, QColor color)
{
  // The shown flag is tested first, so the first call takes effect even when its values equal the
  // fields' initial ones.
  if (m_windowShown && from == m_windowFrom && to == m_windowTo && color == m_windowColor) return;
  m_windowShown = true;
  m_windowFrom = from;
  m_windowTo = to;
  m_windowColor = color;
  update();
}

// Must run after each change to the caption, precision or value, or assistive tools keep the old
// text. The reading is the value as set, not clamped to the limits as the pointer is.
void LinearGauge::Describe()
{
  setAccessibleName(m_caption.isEmpty() ? QStringLiteral("gauge") : m_caption);
  setAccessibleDescription(QString::number(m_value, 'f', m_precision));
}

void LinearGauge::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and height, so the
  // shrink keeps the right and bottom border visible.
  const QRect face = rect().adjusted(0, 0, -1, -1);
  p.fillRect(face, m_face);
  p.setPen(m_text);
  p.drawRect(face);
  const QFontMetrics fm = fontMetrics();
  const double lo = std::min(m_lower, m_upper), hi = std::max(m_lower, m_upper);
  // Signed on purpose: with limits 10 and -10 the span is -20, so xOf puts 10 at the left and -10
  // at the right.
  const double span = m_upper - m_lower;
  const double tick = std::fabs(m_tick);
  // Whole-number ticks are labelled without decimals; the end labels must fit inside the face.
  const bool wholeTicks = tick > 0.0 && std::fmod(tick, 1.0) == 0.0 && std::fmod(lo, 1.0) == 0.0;
  const int labelDigits = wholeTicks ? 0 : std::min(m_precision, 2);
  const int endLabel = std::max(fm.horizontalAdvance(QString::number(lo, 'f', labelDigits)),
                                fm.horizontalAdvance(QString::number(hi, 'f', labelDigits)));
  // Half of an end label hangs outside the scale line, hence the margins; `right` stays beyond
  // `left` however narrow the widget.
  const int left = std::max(8, endLabel / 2 + 3),
            right = std::max(left + 1, width() - 1 - std::max(8, endLabel / 2 + 3));
  const int scaleY = fm.height() + 10;
  p.drawText(QRect(0, 2, width(), fm.height()), Qt::AlignHCenter, m_caption);
  p.drawLine(left, scaleY, right, scaleY);
  // xOf divides by the span, so with equal or non-finite limits only the face, caption and bare
  // line are drawn.
  if (!(std::isfinite(span)) || span == 0.0) return;
  auto xOf = [&](double v) { return left + static_cast<int>(std::lround((v - m_lower) / span * (right - left))); };
  // Ticks from the lower limit; a spacing that would crowd the scale draws only the ends.
  const bool ticks = tick > 0.0 && std::fabs(span) / tick <= 100.0;
  const int labelY = scaleY + 6 + fm.ascent();
  if (ticks) {
    // The small addend saves the last tick from rounding: 0.3 / 0.1 comes out just under 3 and
    // would floor to 2.
    const int intervals = static_cast<int>(std::floor((hi - lo) / tick + 1e-6));
    int widest = 0;
    for (int k = 0; k <= intervals; ++k)
      widest = std::max(widest, fm.horizontalAdvance(QString::number(lo + k * tick, 'f', labelDigits)));
    const int stride = GaugeLabelStride(intervals, std::fabs(tick / span) * (right - left), widest);
    for (int k = 0; k <= intervals; ++k) {
      const double v = lo + k * tick;
      const int x = xOf(v);
      p.drawLine(x, scaleY, x, scaleY + 4);
      if (k % stride != 0) continue;
      // Rounding can leave a tiny remainder at zero, which if negative could be labelled with a
      // minus sign.
      const QString label = QString::number(std::fabs(v) < tick * 1e-6 ? 0.0 : v, 'f', labelDigits);
      p.drawText(x - fm.horizontalAdvance(label) / 2, labelY, label);
    }
  } else {
    for (double v : {lo, hi}) p.drawLine(xOf(v), scaleY, xOf(v), scaleY + 4);
  }
  if (m_windowShown) {
    // The window lies on the scale line, cut to the scale's ends.
    const int a = xOf(std::clamp(std::min(m_windowFrom, m_windowTo), lo, hi));
    const int b = xOf(std::clamp(std::max(m_windowFrom, m_windowTo), lo, hi));
    // On a descending scale `a` lies right of `b`, so they are ordered again. Both corners belong
    // to the rectangle, so a window clamped to one point still shows a column one pixel wide.
    p.fillRect(QRect(QPoint(std::min(a, b), scaleY - 2), QPoint(std::max(a, b), scaleY + 2)), m_windowColor);
  }
  const double shown = std::clamp(m_value, lo, hi);
  const int x = xOf(shown);
  QPolygon pointer;
  pointer << QPoint(x, scaleY - 1) << QPoint(x - 5, scaleY - 8) << QPoint(x + 5, scaleY - 8);
  p.setBrush(m_pointer);
  p.setPen(m_pointer);
  p.drawPolygon(pointer);
}

}  // namespace quorra
