#include "app/value_scale.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/gdi_primitives.h"
#include "app/number_format.h"
#include "control/compact_value_format.h"
#include "display/axis_drawing.h"
#include "display/color_table.h"
#include "platform/ansi_text.h"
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
  if (!surface || surface->format() == QImage::Format_Indexed8) return;
  {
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
  for (int k = static_cast<int>(min); k <= max; ++k) {
    const int x = static_cast<int>((k - min) * (width - 40) / decades + 20);
    DrawVerticalLine(dc, x + 2, 0, 3);
    if (k < -6 || k > 6) continue;
    const QString label = QString::fromLatin1(kDecadeLabels[k + 6]);
    dc.drawText(x - metrics.horizontalAdvance(label) / 2, 4 + metrics.ascent(), label);
  }
}

}  // namespace

void SetDlgItemValue(WindowHandle dialog, int id, float value)
{
  const WindowHandle control = FindControl(dialog, id);
  if (!control) return;
  char text[kValueTextSize];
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
    position = std::log10(v) * 1000.0 / (hi - lo) - (1000.0 / decades) * lo;
  } else {
    position = (v - lo) * 1000.0 / (hi - lo);
  }
  // Far-off positions only need their side of the scale; keep them inside the integer range.
  if (std::isnan(position)) return 0;
  return static_cast<int32_t>(std::clamp(position, -1.0e6, 1.0e6));
}

void DrawValueScale(WindowHandle dialog, const QFont* font, const ControlGroup& group, float min, float max,
                    float value1, float value2, const char* caption, int decades)
{
  WindowService& service = CurrentWindowService();
  const bool logarithmic = decades >= 1;

  if (const WindowHandle captionControl = FindControl(dialog, group.caption)) {
    FillWindowClient(captionControl, g_dialogColor);
    DrawCenteredControlText(dialog, group.caption, caption, 252);
  }

  PaintControl(FindControl(dialog, group.scale), [&](QPainter& dc, int width, int height) {
    if (logarithmic) {
      DrawLogScale(dc, font, width, height, min, max, decades);
      return;
    }
    const QBrush background{QColor(g_dialogColor)};
    HorizontalAxis axis;
    axis.left = 0;
    axis.right = width;
    axis.textFont = font;
    axis.background = &background;
    axis.textColor = ColorTableRgb(249);
    axis.startX = 20;
    axis.endX = width - 20;
    axis.low = min;
    axis.high = max;
    axis.spacingFactor = 3.0f;
    dc.fillRect(QRect(0, 0, width, height), background);
    DrawHorizontalAxis(dc, font, axis);
  });

  const struct {
    int32_t box, bar;
    float value;
  } pairs[2] = {{group.valueBox, group.scrollBar, value1}, {group.valueBox2, group.scrollBar2, value2}};
  for (const auto& pair : pairs) {
    const WindowHandle box = FindControl(dialog, pair.box);
    const WindowHandle bar = FindControl(dialog, pair.bar);
    if (!box && !bar) continue;
    const int32_t position = ValueScalePosition(pair.value, min, max, decades);
    char text[kValueTextSize];
    float shown = pair.value;
    int32_t thumb = std::clamp(position, 0, 1000);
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
  for (int32_t id : {group.valueBox, group.valueBox2, group.scrollBar, group.scrollBar2, group.scale, group.caption})
    if (const WindowHandle control = FindControl(dialog, id)) service.Enable(control, false);
}

void DrawCenteredControlText(WindowHandle dialog, int id, const char* text, int colorIndex)
{
  if (!g_displayFont) CreateDisplayFont();
  PaintControl(FindControl(dialog, id), [&](QPainter& dc, int width, int) {
    dc.setFont(PixelFont(*g_displayFont));
    const QString qtext = AnsiToQString(text ? text : "");
    const QFontMetrics metrics(dc.font());
    const int x = std::max(0, (width - metrics.horizontalAdvance(qtext)) / 2);
    dc.setPen(QColor(ColorTableRgb(colorIndex)));
    dc.drawText(x, metrics.ascent(), qtext);
  });
}

}  // namespace quorra
