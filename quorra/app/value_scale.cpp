/*
 * Turns a value and its limits into a scroll position and shows it as a group of box text, scroll
 * bar, scale picture and caption. DrawValueScale and DrawColorRangeBar each draw a whole group,
 * but mark values off the scale differently. Both look controls up through FindControl, which
 * gives null for an absent one, and draw the scale through PaintControl on the control's own
 * surface. On logarithmic scales the limits are powers of ten, while the values are plain numbers.
 */
#include "app/value_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "app/gdi_primitives.h"
#include "data/color_table.h"
#include "platform/ansi_text.h"
#include "platform/axis_drawing.h"
#include "platform/compact_value_format.h"
#include "platform/number_format.h"
#include "platform/number_text.h"
#include "platform/pixel_font.h"
#include "platform/window_service.h"

namespace quorra {
namespace {

WindowHandle FindControl(WindowHandle dialog, int id)
{
  return dialog && id >= 0 ? CurrentWindowService().Control(dialog, id) : nullptr;
}

template <typename Draw>
void PaintControl(WindowHandle control, Draw draw)
{
  WindowService& service = CurrentWindowService();
  QImage* surface = control ? service.Surface(control) : nullptr;
  // QPainter cannot draw on an indexed image, so such a surface is left alone like a missing one,
  // and no change is reported.
  if (!surface || surface->format() == QImage::Format_Indexed8) return;
  {
    // The inner block ends the painter before SurfaceChanged, so the drawing is complete when the
    // service hears of it.
    QPainter dc(surface);
    draw(dc, surface->width(), surface->height());
  }
  service.SurfaceChanged(control);
}

// Decade labels from 1e-6 to 1e+6.
constexpr const char* kDecadeLabels[13] = {"1e-6", "1e-5", "1e-4", "1e-3", "0.01", "0.1", "1",
                                           "10",   "100",  "1000", "1e+4", "1e+5", "1e+6"};

void DrawLogScale(QPainter& dc, const QFont* font, int width, int height, float min, float max, int decades)
{
  dc.fillRect(QRect(0, 0, width, height + 2), QColor(g_dialogColor));
  dc.setFont(PixelFont(font ? *font : dc.font()));
  const QColor color(ColorTableRgb(249));
  dc.setPen(QPen(color, 1));
  DrawHorizontalLine(dc, 20, 0, width - 16);
  const QFontMetrics metrics(dc.font());
  // The limits are exponents, so k steps through whole decades. Ticks outside 1e-6 to 1e+6 are
  // still drawn but get no label, as the label table ends there.
  for (int k = static_cast<int>(min); k <= max; ++k) {
    // With min -2, 4 decades and a width of 440, k = 0 gives 2 * 400 / 4 + 20 = 220, the middle of
    // the picture.
    const int x = static_cast<int>((k - min) * (width - 40) / decades + 20);
    DrawVerticalLine(dc, x + 2, 0, 3);
    if (k < -6 || k > 6) continue;
    const QString label = QString::fromLatin1(kDecadeLabels[k + 6]);
    dc.drawText(x - metrics.horizontalAdvance(label) / 2, 4 + metrics.ascent(), label);
  }
}

// An axis from min to max across the picture, 20 pixels in from each side, on the dialog colour.
void DrawLinearScale(QPainter& dc, const QFont* font, int width, int height, float min, float max, QRgb textColor)
{
  // The axis holds only the address of this brush, so the brush must stay alive until
  // DrawHorizontalAxis returns.
  const QBrush background{QColor(g_dialogColor)};
  HorizontalAxis axis;
  axis.left = 0;
  axis.right = width;
  axis.textFont = font;
  axis.background = &background;
  axis.textColor = textColor;
  axis.startX = 20;
  axis.endX = width - 20;
  axis.low = min;
  axis.high = max;
  axis.spacingFactor = 3.0f;
  dc.fillRect(QRect(0, 0, width, height), background);
  DrawHorizontalAxis(dc, font, axis);
}

// The text in the display font at the top of a control, horizontally centred (never left of 0).
void DrawCenteredText(WindowHandle dialog, int id, const char* text, QRgb color)
{
  // The painting below dereferences the display font, so it has to exist first; it is created only
  // when there is none yet.
  if (!g_displayFont) CreateDisplayFont();
  PaintControl(FindControl(dialog, id), [&](QPainter& dc, int width, int) {
    dc.setFont(PixelFont(*g_displayFont));
    const QString qtext = AnsiToQString(text ? text : "");
    const QFontMetrics metrics(dc.font());
    const int x = std::max(0, (width - metrics.horizontalAdvance(qtext)) / 2);
    dc.setPen(QColor(color));
    dc.drawText(x, metrics.ascent(), qtext);
  });
}

}  // namespace

void SetDlgItemValue(WindowHandle dialog, int id, float value)
{
  const WindowHandle control = FindControl(dialog, id);
  if (!control) return;
  char text[kValueTextSize];
  // The formatter takes a pointer; giving it the by-value parameter keeps the caller's number out
  // of its reach.
  FormatValue(&value, text);
  CurrentWindowService().SetText(control, text);
}

void SetDlgItemValueCompact(WindowHandle dialog, int id, float value, int mode)
{
  const WindowHandle control = FindControl(dialog, id);
  if (!control) return;
  char text[kValueTextSize];
  ScanCntrlFormatValue(&value, text, mode);
  CurrentWindowService().SetText(control, text);
}

int32_t ValueScalePosition(float value, float min, float max, int decades)
{
  const double v = value, lo = min, hi = max;
  double position;
  if (hi == lo) {
    // No range to divide: the value is either at (or below) the scale's start or past it.
    position = decades >= 1 ? (std::log10(v) > lo ? 1000.0 : 0.0) : (v > lo ? 1000.0 : 0.0);
  } else if (decades >= 1) {
    // For limits -2 and 2 over 4 decades, the value 10 gives 1 * 1000 / 4 - 250 * -2 = 750. The
    // two terms agree only when decades equals max - min.
    position = std::log10(v) * 1000.0 / (hi - lo) - (1000.0 / decades) * lo;
  } else {
    // For limits 0 and 200, the value 50 gives 50 * 1000 / 200 = 250.
    position = (v - lo) * 1000.0 / (hi - lo);
  }
  // Far-off positions only need their side of the scale; keep them inside the integer range.
  if (std::isnan(position)) return 0;
  // The clamp also makes infinities castable: a logarithmic value of 0 ends at -1000000. NaN, from
  // a negative value, would pass through it and is caught above.
  return static_cast<int32_t>(std::clamp(position, -1.0e6, 1.0e6));
}

void DrawValueScale(WindowHandle dialog, const QFont* font, const ControlGroup& group, float min, float max,
                    float value1, float value2, const char* caption, int decades)
{
  WindowService& service = CurrentWindowService();
  const bool logarithmic = decades >= 1;

  if (const WindowHandle captionControl = FindControl(dialog, group.caption)) {
    // DrawCenteredText paints only the glyphs, so the old caption must be wiped first or both
    // would show.
    FillWindowClient(captionControl, g_dialogColor);
    DrawCenteredControlText(dialog, group.caption, caption, 252);
  }

  PaintControl(FindControl(dialog, group.scale), [&](QPainter& dc, int width, int height) {
    if (logarithmic)
      DrawLogScale(dc, font, width, height, min, max, decades);
    else
      DrawLinearScale(dc, font, width, height, min, max, ColorTableRgb(249));
  });

  const struct {
    int32_t box, bar;
    float value;
  } pairs[2] = {{group.valueBox, group.scrollBar, value1}, {group.valueBox2, group.scrollBar2, value2}};
  for (const auto& pair : pairs) {
    const WindowHandle box = FindControl(dialog, pair.box);
    const WindowHandle bar = FindControl(dialog, pair.bar);
    // A pair may have only a box or only a bar; it is passed over only when both are absent.
    if (!box && !bar) continue;
    const int32_t position = ValueScalePosition(pair.value, min, max, decades);
    char text[kValueTextSize];
    float shown = pair.value;
    // The thumb is clamped but the position is not, because the texts below need to know which
    // side was overrun. On a linear scale of 0 to 200, the value 300 gives position 1500 and thumb
    // 1000, while the box still shows the number.
    int32_t thumb = std::clamp(position, 0, 1000);
    // Tested before the position, since a value of 0 would otherwise read "<<<<" and a negative
    // one, whose position is 0, would be shown as a number.
    if (logarithmic && pair.value <= 0.0f) {
      std::strcpy(text, "OFF");
      thumb = 0;
    } else if (logarithmic && position > 1000) {
      std::strcpy(text, ">>>>");
    } else if (logarithmic && position < 0) {
      std::strcpy(text, "<<<<");
    } else {
      FormatValue(&shown, text);
    }
    if (bar) {
      service.Show(bar, true);
      // The range is set before the thumb, so that the position is given on the 0 to 1000 scale.
      service.SetScrollRange(bar, 0, 1000);
      service.SetScrollPos(bar, thumb);
    }
    if (box) service.SetText(box, text);
  }
}

void BlankControlGroup(WindowHandle dialog, const ControlGroup& group, const char* caption)
{
  WindowService& service = CurrentWindowService();
  PaintControl(FindControl(dialog, group.scale), [](QPainter& dc, int width, int height) {
    dc.fillRect(QRect(0, 0, width, height + 4), QColor(g_dialogColor));
  });
  if (const WindowHandle captionControl = FindControl(dialog, group.caption))
    service.SetText(captionControl, caption ? caption : "");
  // Neither drawing function enables controls again, so drawing the group anew does not undo this.
  for (int32_t id : {group.valueBox, group.valueBox2, group.scrollBar, group.scrollBar2, group.scale, group.caption})
    if (const WindowHandle control = FindControl(dialog, id)) service.Enable(control, false);
}

void DrawCenteredControlText(WindowHandle dialog, int id, const char* text, int colorIndex)
{
  DrawCenteredText(dialog, id, text, ColorTableRgb(colorIndex));
}

void DrawColorRangeBar(WindowHandle dialog, const QFont* font, const ControlGroup& ids, float low, float high,
                       float value1, float value2, const char* title, int decades, QRgb titleColor)
{
  WindowService& service = CurrentWindowService();
  // On a hidden dialog nothing is updated, not even texts and thumbs, so the group has to be drawn
  // again once the dialog is visible.
  if (!dialog || !service.IsVisible(dialog)) return;
  const bool logarithmic = decades > 0;
  // Logarithmic positions are log10(v) * k + offset: from exponent -2 over 4 decades, k is 250 and
  // offset 500, so the value 10 lands at 750.
  const double k = logarithmic ? 1000.0 / decades : 1000.0 / (static_cast<double>(high) - low);
  const double offset = logarithmic ? -k * low : 0.0;

  if (const WindowHandle titleField = FindControl(dialog, ids.caption)) {
    // Wiped even without a title, so a null or empty one leaves the field blank.
    FillWindowClient(titleField, g_dialogColor);
    if (title && *title) DrawCenteredText(dialog, ids.caption, title, titleColor);
  }
  PaintControl(FindControl(dialog, ids.scale), [&](QPainter& dc, int width, int height) {
    if (logarithmic) {
      DrawLogScale(dc, font, width, height, low, high, decades);
      return;
    }
    DrawLinearScale(dc, font, width, height, low, high, qRgb(48, 48, 48));
  });

  const struct {
    int32_t text, bar;
    float value;
  } values[2] = {{ids.valueBox, ids.scrollBar, value1}, {ids.valueBox2, ids.scrollBar2, value2}};
  for (const auto& v : values) {
    // Must come before the test for negative ids, which would turn -1 into control 1 and hide it.
    if (v.text == -1) continue;
    const WindowHandle bar = FindControl(dialog, v.bar);
    if (v.text < 0) {
      // A value the caller leaves out: its field and bar are hidden.
      if (const WindowHandle text = FindControl(dialog, -v.text)) service.Show(text, false);
      if (bar) service.Show(bar, false);
      continue;
    }
    const WindowHandle text = FindControl(dialog, v.text);
    char shown[kNumberTextSize];
    double position = 0.0;
    if (logarithmic && v.value <= 0.0f) {
      // The position keeps its starting 0, so the thumb rests at the left end.
      std::strcpy(shown, "OFF");
    } else {
      position = logarithmic ? std::log10(static_cast<double>(v.value)) * k + offset
                             : (static_cast<double>(v.value) - low) * k;
      float value = v.value;
      FormatValueText(&value, shown);
      // A linear value outside the limits, or a position off the scale, reads "Range" at the end.
      const bool below = logarithmic ? position < 0.0 : v.value < low;
      // Linear scales compare the value itself, logarithmic ones the position; a value exactly on
      // a limit counts as inside. In the example above, 1000 gives 1250 and reads "Range" with the
      // thumb at 1000.
      const bool above = logarithmic ? position > 1000.0 : v.value > high;
      // A NaN position fails both comparisons, so it is tested separately; it reads "Range" with
      // the thumb at 0 and never reaches the integer cast.
      if (below || above || std::isnan(position)) {
        std::strcpy(shown, "Range");
        position = above ? 1000.0 : 0.0;
      }
    }
    if (bar) {
      service.Show(bar, true);
      service.SetScrollRange(bar, 0, 1000);
      service.SetScrollPos(bar, static_cast<int>(position));
    }
    if (text) {
      service.Show(text, true);
      service.SetText(text, shown);
    }
  }
}

void DrawColorRangeBarIndexed(WindowHandle dialog, const QFont* font, const ControlGroup& ids, float low, float high,
                              float value1, float value2, const char* title, int decades, int colorIndex)
{
  // The index goes through FixedIndexRgb, not ColorTableRgb as in DrawCenteredControlText, so one
  // index need not give the same colour in both.
  DrawColorRangeBar(dialog, font, ids, low, high, value1, value2, title, decades, FixedIndexRgb(colorIndex));
}

}  // namespace quorra
