/*
 * Paints horizontal and vertical axes with ticks, labels, grid lines, a zero line and a unit. Both
 * functions order the ends of the range, derive a scale in pixels per unit and take the first,
 * finest row of the step table that leaves enough room. Ticks are whole multiples of that step
 * counted from value 0, and every fifth one is a candidate for a label. The painter's state is
 * saved before it is changed and must be restored on each way out.
 */
#include "platform/axis_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <QFontMetrics>

#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/pixel_font.h"

namespace quorra {
namespace {

// One tick distance. A fractional row also gives its step as mantissa / 10^decimals, so that
// labels can be built from whole numbers without rounding errors.
struct StepRow {
  double step;
  bool fractional;
  int mantissa;
  int decimals;
};

constexpr StepRow kSteps[] = {
    {1e-5, true, 1, 5},
    {2e-5, true, 2, 5},
    {5e-5, true, 5, 5},
    {1e-4, true, 1, 4},
    {2e-4, true, 2, 4},
    {5e-4, true, 5, 4},
    {0.001, true, 1, 3},
    {0.002, true, 2, 3},
    {0.005, true, 5, 3},
    {0.01, true, 1, 2},
    {0.02, true, 2, 2},
    {0.05, true, 5, 2},
    {0.1, true, 1, 1},
    {0.2, false, 0, 0},
    {0.5, true, 5, 1},
    {1, false, 0, 0},
    {2, false, 0, 0},
    {5, false, 0, 0},
    {10, false, 0, 0},
    {20, false, 0, 0},
    {40, false, 0, 0},
    {50, false, 0, 0},
    {100, false, 0, 0},
    {200, false, 0, 0},
    {400, false, 0, 0},
    {500, false, 0, 0},
    {1000, false, 0, 0},
    {2000, false, 0, 0},
    {4000, false, 0, 0},
    {5000, false, 0, 0},
    {10000, false, 0, 0},
    {20000, false, 0, 0},
    {40000, false, 0, 0},
    {50000, false, 0, 0},
    // The vertical axis goes on with these rows.
    {100000, false, 0, 0},
    {200000, false, 0, 0},
    {400000, false, 0, 0},
    {500000, false, 0, 0},
};
// Must equal the number of rows up to 50000; a row inserted before that point changes it.
constexpr int kHorizontalStepRows = 34;

// Label of tick i (i >= 0) of a row; `negative` for the ticks left of value 0.
std::string TickLabel(const StepRow& row, int i, bool negative, bool signFlag, bool minusAlways)
{
  if (i == 0) return "0";
  std::string text;
  if (row.fractional) {
    // Row 0.002 with i = 5 gives n = 10 and scale = 1000, hence "0.010"; the remainder is padded
    // with zeros to the row's decimals.
    const long long n = static_cast<long long>(row.mantissa) * i;
    long long scale = 1;
    for (int d = 0; d < row.decimals; ++d) scale *= 10;
    text = FormatC("%lld.%0*lld", n / scale, row.decimals, n % scale);
    if (negative && (!signFlag || minusAlways)) text = "-" + text;
  } else {
    text = FormatC("%.0f", std::round(row.step * i));
    if (negative && (signFlag || minusAlways)) text = "-" + text;
  }
  return text;
}

// The indexes k of the ticks k x step that stand inside lo .. hi, drawn at `pixelsPerUnit`. The
// count is bounded by the step choice. An end given as a float misses its multiple by a rounding
// error (0.002 is a little more than 2e-3): a tick within half a pixel of the end stands on the
// end's pixel and belongs to the axis.
struct TickRange {
  long long first, last;
};
TickRange TicksInside(double lo, double hi, double step, double pixelsPerUnit)
{
  // Half a pixel expressed in steps: with step 10 at 4 pixels per unit it is 0.0125.
  const double halfPixel = 0.5 / (step * std::fabs(pixelsPerUnit));
  return {static_cast<long long>(std::ceil(lo / step - halfPixel)),
          static_cast<long long>(std::floor(hi / step + halfPixel))};
}

}  // namespace

void DrawHorizontalAxis(QPainter& dc, const QFont* labelFont, const HorizontalAxis& axis)
{
  dc.save();
  dc.setFont(PixelFont(labelFont ? *labelFont : dc.font()));
  double lo = std::min(axis.low, axis.high);
  double hi = std::max(axis.low, axis.high);
  // A low end of at most 1 % of the high end is drawn as 0: for 0.5 .. 100 the axis starts at 0.
  if (std::fabs(hi) * 0.01 >= std::fabs(lo)) lo = 0.0;
  const QFontMetrics metrics(dc.font());
  const QString unit = AnsiToQString(axis.unit ? axis.unit : "");
  const int unitWidth = unit.isEmpty() ? 0 : metrics.horizontalAdvance(unit);
  const int h = metrics.height();
  const int labelY = axis.axisY + h / 3 - 1;
  // Beyond these limits nothing is drawn, not even the background.
  if (lo < -100001.0 || hi > 100001.0) {
    dc.restore();
    return;
  }
  QRect area(QPoint(axis.rightEnd ? axis.left : axis.startX - 20, axis.axisY),
             QPoint((axis.rightEnd ? axis.right : axis.endX + 20) - 1,
                    axis.axisY + static_cast<int>(20 * axis.heightFactor) - 1));
  if (axis.background) dc.fillRect(area, *axis.background);
  const bool withText = axis.textFont != nullptr;
  if (withText) {
    dc.setPen(QColor(axis.textColor));
    if (!axis.noAxisLine) dc.drawLine(axis.startX, axis.axisY, axis.endX, axis.axisY);
  }
  std::string suffix;
  // Very small ranges are drawn in thousandths: 0 .. 0.004 becomes 0 .. 4, and a tick at 1 reads
  // "1e-3". Label 0 gets no suffix.
  if (std::fabs(lo) < 0.01 && std::fabs(hi) < 0.01) {
    lo *= 1000.0;
    hi *= 1000.0;
    suffix = "e-3";
  }
  const double span = hi - lo;
  // Guards the division below. The background and axis line are already drawn and stay.
  if (std::fabs(span) <= 1e-5) {
    dc.restore();
    return;
  }
  const double scale = (axis.endX - axis.startX) / span;
  const StepRow* row = nullptr;
  for (int k = 0; k < kHorizontalStepRows; ++k) {
    const StepRow& r = kSteps[k];
    const double n = span / r.step;
    // Limits the number of ticks, whatever the width of the axis.
    if (n >= 1000) continue;
    const std::string digits = FormatC("%.*f", r.fractional ? r.decimals : 0, std::fabs(span));
    std::string plain;
    for (char c : digits)
      if (c != '.') plain += c;
    // Estimates a label's width from the digits of the span, with two dashes as margin.
    const int w = metrics.horizontalAdvance(QString::fromLatin1((plain + "--").c_str()));
    // With span 100, w = 30, spacing factor 5 and 400 pixels, step 1 would need 100 / 5 * 30 =
    // 600, step 2 needs 300 and is taken. If no row fits, the ticks and labels are left out.
    if (n / axis.spacingFactor * w < axis.endX - axis.startX) {
      row = &r;
      break;
    }
  }
  if (row) {
    if (axis.rightEnd) dc.setClipRect(area);
    // With the right-end flag the label that would run past the axis end waits for the loop's
    // end and is then set right-aligned at its tick, where it does not meet the labels before it.
    QString heldBack;
    int heldBackTick = 0;
    // Stands for "no label drawn yet", so that a held-back label passes the distance test below.
    int lastLabelEnd = std::numeric_limits<int>::min() / 2;
    const auto [first, last] = TicksInside(lo, hi, row->step, scale);
    for (long long k = first; k <= last; ++k) {
      // Counting from value 0 puts 0 on a labelled tick and makes both sides symmetrical, wherever
      // the axis starts.
      const int i = static_cast<int>(std::llabs(k));
      // With startX 50, lo -20, scale 4 and step 2, tick -5 (value -10) lands at 50 + 10 * 4 = 90.
      const int tx = static_cast<int>(std::lround(axis.startX + (k * row->step - lo) * scale));
      dc.setPen(QColor(axis.textColor));
      if (i % 5 != 0) {
        dc.drawLine(tx, axis.axisY, tx, axis.axisY + h / 5);
        continue;
      }
      dc.drawLine(tx, axis.axisY, tx, axis.axisY + h / 3);
      if (axis.gridPen) {
        dc.setPen(*axis.gridPen);
        dc.drawLine(tx, axis.axisY - 1, tx, axis.farY);
      }
      if (!withText) continue;
      std::string label = TickLabel(*row, i, k < 0, axis.signFlag, axis.minusAlways);
      if (i != 0) label += suffix;
      const QString qlabel = QString::fromLatin1(label.c_str());
      const int width = metrics.horizontalAdvance(qlabel);
      int lx = tx - width / 2 + 1;
      if (lx < axis.startX + 10 * axis.marginFactor) lx += static_cast<int>(2 * axis.marginFactor);
      // Keeps the room of the unit at the axis end free. As this test comes first, a label is held
      // back only on an axis without a unit.
      if (unitWidth > 0 && lx + width > axis.endX - unitWidth) continue;
      if (axis.rightEnd && lx + width > axis.endX) {
        // A later tick replaces an earlier one here, so at most one label is held back.
        heldBack = qlabel;
        heldBackTick = tx;
        continue;
      }
      dc.setPen(QColor(axis.textColor));
      dc.drawText(lx, labelY + metrics.ascent(), qlabel);
      lastLabelEnd = lx + width;
    }
    if (!heldBack.isEmpty()) {
      const int lx = heldBackTick - metrics.horizontalAdvance(heldBack);
      if (lx > lastLabelEnd + 5) {
        dc.setPen(QColor(axis.textColor));
        dc.drawText(lx, labelY + metrics.ascent(), heldBack);
      }
    }
    // The clip must end here, or it would cut the zero line, which runs to farY.
    dc.setClipping(false);
  }
  const double zeroX = axis.startX - lo * scale;
  // A zero on either end of the axis gets no line of its own.
  if (axis.zeroLinePen && zeroX > axis.startX && zeroX < axis.endX) {
    dc.setPen(*axis.zeroLinePen);
    const int zx = static_cast<int>(std::lround(zeroX));
    dc.drawLine(zx, axis.axisY + h / 3, zx, axis.farY);
  }
  if (withText && unitWidth > 0) {
    dc.setPen(QColor(axis.textColor));
    dc.drawText(axis.endX - unitWidth, labelY + metrics.ascent(), unit);
  }
  dc.restore();
}

void DrawVerticalAxis(QPainter& dc, const QFont* labelFont, const VerticalAxis& axis)
{
  const double lo = std::min(axis.low, axis.high);
  const double hi = std::max(axis.low, axis.high);
  // Returns before save(), so no restore() is due.
  if (lo <= -1000000.0 || hi >= 1000000.0) return;
  dc.save();
  const QFont face = PixelFont(labelFont ? *labelFont : dc.font());
  dc.setFont(face);
  const QFontMetrics metrics(face);
  const int h = metrics.height();
  const float t = axis.tickSizeFactor;
  if (axis.background) {
    dc.fillRect(QRect(QPoint(axis.axisX - static_cast<int>(50 * t), axis.topY - 5),
                      QPoint(axis.axisX - 1, axis.bottomY + static_cast<int>(5 * t) - 1)),
                *axis.background);
  }
  if (axis.axisPen) {
    dc.setPen(*axis.axisPen);
    dc.drawLine(axis.axisX, axis.bottomY, axis.axisX, axis.topY - 1);
  }
  const double span = hi - lo;
  if (std::fabs(span) <= 1e-5) {
    dc.restore();
    return;
  }
  const double scale = (axis.bottomY - axis.topY) / span;
  // Pixel rows grow downwards. With bottomY 200, scale 2 and lo -20, value 0 lies at 160 and value
  // 10 at 140.
  const double zeroY = axis.bottomY + lo * scale;
  const StepRow* row = nullptr;
  for (const StepRow& r : kSteps) {
    // Ticks must stand more than 5 / 1.4, about 3.6, pixels apart at spacing factor 1: at scale 2,
    // step 1 gives 2.8 and fails, step 2 gives 5.6 and is taken.
    if (r.step * scale * 1.4 > 5 * axis.spacingFactor) {
      row = &r;
      break;
    }
  }
  const QString unit = AnsiToQString(axis.unit ? axis.unit : "");
  // Without an axis pen there are no ticks, labels or unit; the background and zero line do not
  // depend on it.
  if (row && axis.axisPen) {
    // The top of a label must lie below this row. Without a unit it may rise up to 7 pixels above
    // the axis end; with one it stays about a text height lower.
    const int labelLimit = axis.topY + (unit.isEmpty() ? -7 : h - 7);
    // Named, not unpacked: the label lambdas below read the range.
    const TickRange ticks = TicksInside(lo, hi, row->step, scale);
    const long long first = ticks.first, last = ticks.last;
    auto labelOf = [&](long long k) {
      return QString::fromLatin1(
          TickLabel(*row, static_cast<int>(std::llabs(k)), k < 0, axis.signFlag, axis.minusAlways).c_str());
    };
    auto yOf = [&](long long k) { return static_cast<int>(std::lround(zeroY - k * row->step * scale)); };
    // Every fifth tick is labelled, unless its label would reach into the unit above the axis or
    // out of what the painter shows: a label stands whole or not at all.
    const QRectF shown = dc.worldTransform().inverted().mapRect(QRectF(dc.window()));
    const int shownTop = static_cast<int>(std::ceil(shown.top()));
    auto labelled = [&](long long k) {
      return std::llabs(k) % 5 == 0 && yOf(k) - h / 2 > labelLimit && yOf(k) - h / 2 >= shownTop;
    };
    QFont labelFace = face;
    if (axis.labelRoom > 0) {
      // Faces differ in width from machine to machine: the widest label is measured in the face
      // that is really drawn, and the face is narrowed until it fits the room.
      auto widest = [&] {
        // Measured anew on each call, because the loop below changes labelFace between calls.
        const QFontMetrics m(labelFace);
        int w = 0;
        for (long long k = first; k <= last; ++k)
          if (labelled(k)) w = std::max(w, m.horizontalAdvance(labelOf(k)));
        return w;
      };
      // Room 30 for a width of 40 gives stretch 75, then the result is measured again, as the real
      // width need not follow the stretch exactly. Taking off at least 1 makes the loop end; at 50
      // it stops even if the label is still too wide.
      for (int stretch = 100, w = widest(); w > axis.labelRoom && stretch > 50; w = widest()) {
        stretch = std::max(50, std::min(stretch - 1, stretch * axis.labelRoom / w));
        labelFace.setStretch(stretch);
      }
    }
    dc.setFont(labelFace);
    const QFontMetrics labelMetrics(labelFace);
    for (long long k = first; k <= last; ++k) {
      const int i = static_cast<int>(std::llabs(k));
      const int ty = yOf(k);
      dc.setPen(*axis.axisPen);
      if (i % 5 != 0) {
        dc.drawLine(axis.axisX - static_cast<int>(3 * t), ty, axis.axisX, ty);
        continue;
      }
      dc.drawLine(axis.axisX - static_cast<int>(5 * t), ty, axis.axisX, ty);
      if (axis.gridPen) {
        dc.setPen(*axis.gridPen);
        dc.drawLine(axis.axisX, ty, axis.gridEndX - 1, ty);
      }
      if (!labelled(k)) continue;
      const QString label = labelOf(k);
      const int width = labelMetrics.horizontalAdvance(label);
      const int top = ty - h / 2;
      // Right-aligned, ending 6 pixels left of the axis.
      const QRect cell(axis.axisX - width - 6, top, width, h);
      if (axis.clip) dc.setClipRect(cell);
      dc.setPen(QColor(axis.textColor));
      dc.drawText(cell.x(), cell.y() + labelMetrics.ascent(), label);
      dc.setClipping(false);
    }
    // The unit below is placed with the metrics of the unnarrowed face.
    dc.setFont(face);
  }
  if (axis.zeroLinePen && zeroY > axis.topY && zeroY < axis.bottomY) {
    dc.setPen(*axis.zeroLinePen);
    const int zy = static_cast<int>(std::lround(zeroY));
    dc.drawLine(axis.axisX - static_cast<int>(6 * t), zy, axis.gridEndX - 1, zy);
  }
  if (!unit.isEmpty() && axis.axisPen) {
    dc.setPen(QColor(axis.textColor));
    const int width = metrics.horizontalAdvance(unit);
    // Stands above the axis end, to the left of the line; labelLimit has kept labels out of this
    // place.
    dc.drawText(axis.axisX - h / 2 - width, axis.topY - 2 - metrics.descent(), unit);
  }
  dc.restore();
}

}  // namespace quorra
