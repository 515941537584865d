#pragma once
// Horizontal and vertical axes with ticks and numeric labels, as value scales, plots and tiles
// draw them.
#include <cstdint>

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRgb>

namespace quorra {

struct HorizontalAxis {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // area; see DrawHorizontalAxis
  const QFont* textFont = nullptr;                   // labels are drawn only with a font
  const QBrush* background = nullptr;
  const QPen* gridPen = nullptr;
  const QPen* zeroLinePen = nullptr;
  QRgb textColor = qRgb(0, 0, 0);
  int32_t startX = 0, axisY = 0, endX = 0, farY = 0;
  float low = 0.0f, high = 0.0f;
  const char* unit = "";     // Windows-1252
  bool rightEnd = false;     // labels past the end are held back; labels clipped to the area
  bool signFlag = false;     // which labels of the negative side carry the minus sign
  bool minusAlways = false;  // every label of the negative side carries it, whatever the step
  bool noAxisLine = false;
  float marginFactor = 1.0f, heightFactor = 1.0f, spacingFactor = 1.0f;
};

// Draws the axis from low to high between startX and endX at axisY: the area (left and right
// become startX - 20 and endX + 20 unless rightEnd is set; top the axis, bottom the axis plus
// 20 x heightFactor) is filled with the background, the tick step is chosen from a table so the
// labels fit, every fifth tick is a labelled major tick. Ranges beyond +-100001 or narrower than
// 1e-5 draw no ticks. The painter's state is restored.
void DrawHorizontalAxis(QPainter& dc, const QFont* labelFont, const HorizontalAxis& axis);

struct VerticalAxis {
  const QPen* axisPen = nullptr;  // the axis line, ticks and labels are drawn only with it
  const QBrush* background = nullptr;
  const QPen* gridPen = nullptr;
  const QPen* zeroLinePen = nullptr;
  QRgb textColor = qRgb(0, 0, 0);
  int32_t axisX = 0, bottomY = 0, gridEndX = 0, topY = 0;
  float low = 0.0f, high = 0.0f;
  const char* unit = "";  // Windows-1252
  float tickSizeFactor = 1.0f, spacingFactor = 1.0f;
  bool clip = false;      // labels clipped to their cell
  bool signFlag = false;  // as on the horizontal axis
  bool minusAlways = false;
  // The widest a label may be, in pixels (0: no limit): when the font that is really drawn makes
  // a label wider, every label is drawn in that font narrowed until the widest fits.
  int32_t labelRoom = 0;
};

// Draws the axis from low (at bottomY) to high (at topY) at axisX with ticks to its left, labels
// right-aligned 6 pixels left of it (narrowed to labelRoom) and the unit above it. Ranges reaching +-1,000,000 draw
// nothing, ranges of 1e-5 or less only the axis line.
void DrawVerticalAxis(QPainter& dc, const QFont* labelFont, const VerticalAxis& axis);

}  // namespace quorra
