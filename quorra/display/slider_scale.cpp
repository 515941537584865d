/*
 * Turns values into slider positions and texts and shows them in a tool page's controls, under a
 * caption and a ruler. DrawSliderScale paints the ruler into its control's surface, then sends
 * each requested value through SliderScaleReading and hands the result to the slider, spin button
 * and edit field. The mode selects linear or decade mapping for ruler and reading alike, so the
 * bounds mean values in one case and exponents in the other.
 */
#include "display/slider_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "app/gdi_primitives.h"
#include "data/color_table.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/number_format.h"
#include "platform/pixel_font.h"
#include "platform/window_service.h"

namespace quorra {

namespace {

std::string GeneralValueText(float value)
{
  char text[kValueTextSize];
  FormatValue(&value, text);
  return text;
}

// The magnitude picks the decimals, so in format 0 the value 0.25 reads 0.250, 1.5 reads 1.50 and
// -2.5 reads -2.5.
std::string LinearSliderText(float v, int format)
{
  const double magnitude = std::fabs(static_cast<double>(v));
  if (format == 0)
    return FormatC(magnitude >= 2.0 ? "%0.1f" : magnitude >= 1.0 ? "%0.2f" : "%0.3f", static_cast<double>(v));
  if (format == 1 && magnitude < 0.1) return "0.0";
  return GeneralValueText(v);
}

// Decade labels of the logarithmic ruler, 1e-6 to 1e+6.
constexpr const char* kSliderDecades[13] = {"1e-6", "1e-5", "1e-4", "1e-3", "0.01", "0.1", "1",
                                            "10",   "100",  "1000", "1e+4", "1e+5", "1e+6"};

void DrawSliderRuler(QPainter& dc, const QFont* font, int width, int height, float minimum, float maximum, int mode)
{
  if (mode <= 0) {
    dc.fillRect(QRect(0, 0, width, height), QColor(g_dialogColor));
    const QPen pen(QColor(0, 0, 0), 1);
    dc.setPen(pen);
    HorizontalAxis axis;
    axis.right = width;
    axis.textFont = font;
    axis.startX = 20;
    axis.endX = width - 20;
    axis.low = minimum;
    axis.high = maximum;
    DrawHorizontalAxis(dc, font, axis);
    return;
  }
  dc.fillRect(QRect(0, 0, width, height + 4), QColor(g_dialogColor));
  const QColor color(ColorTableRgb(249));
  dc.setPen(QPen(color, 1));
  if (font) dc.setFont(PixelFont(*font));
  const QFontMetrics metrics(dc.font());
  // Whole pixels per decade between margins of 20: width 340 over 3 decades gives 100, so bounds
  // -2 to 1 put ticks at 20, 120, 220 and 320.
  const int pitch = (width - 40) / mode;
  for (int e = static_cast<int>(minimum); e <= maximum; ++e) {
    const int x = static_cast<int>((e - minimum) * pitch + 20);
    DrawVerticalLine(dc, x, 0, 3);
    // The label table starts at exponent -6, so -2 reads entry 4, "0.01"; a tick beyond the table
    // stays without a label.
    if (e < -6 || e > 6) continue;
    const QString text = QString::fromLatin1(kSliderDecades[e + 6]);
    dc.drawText(x - metrics.horizontalAdvance(text) / 2, 5 + metrics.ascent(), text);
  }
}

}  // namespace

SliderReading SliderScaleReading(float minimum, float maximum, float value, int mode, int format, int32_t range)
{
  SliderReading reading;
  const double v = value, lo = minimum, hi = maximum;
  if (mode > 0) {
    // Whole steps per decade: range 1000 over 3 decades gives 333, and a lower bound of -2 gives
    // offset 666, so the value 1 lands at 666 and 10 at 999.
    const int32_t k = range / mode;
    const int32_t offset = static_cast<int32_t>(-lo * k);
    // Tested before the logarithm, which has no finite result here; the position stays 0.
    if (v <= 0.0) {
      reading.text = "OFF";
      return reading;
    }
    reading.position = static_cast<int32_t>(std::log10(v) * k + offset);
    if (reading.position <= range + 10) {
      reading.text = GeneralValueText(value);
    } else {
      reading.position = range;
      reading.text = ">>>>";
    }
    return reading;
  }
  // An empty range has no positions to spread the value over; it stays at the start.
  const double k = hi > lo ? range / (hi - lo) : 0.0;
  if (v > hi) {
    reading.position = range;
    reading.text = ">>>>";
    return reading;
  }
  // On a scale from 0 to 5 the value 2.5 lands at 500 of 1000. A value below the minimum gets a
  // negative position; the limits keep the conversion to an integer defined.
  reading.position = static_cast<int32_t>(std::clamp((v - lo) * k, -1.0e9, 1.0e9));
  reading.text = v < lo ? "?" : LinearSliderText(value, format);
  return reading;
}

void DrawSliderScale(WindowHandle dialog, WindowHandle sliderA, WindowHandle spinA, WindowHandle sliderB,
                     WindowHandle spinB, const QFont* font, const SliderScaleIds& ids, float minimum, float maximum,
                     float valueA, float valueB, const char* label, int mode, int format, int32_t sliderRange)
{
  WindowService& service = CurrentWindowService();
  auto control = [&](int32_t id) { return dialog && id >= 0 ? service.Control(dialog, id) : nullptr; };
  // Without slider B both values use 1000 steps, whatever sliderRange says.
  const int32_t range = sliderB ? sliderRange : 1000;

  if (const WindowHandle caption = control(ids.label)) service.SetText(caption, label ? label : "");

  if (const WindowHandle ruler = control(ids.ruler)) {
    QImage* surface = service.Surface(ruler);
    // QPainter cannot draw on an indexed image. The inner block ends the painter before the change
    // is announced.
    if (surface && surface->format() != QImage::Format_Indexed8) {
      {
        QPainter dc(surface);
        DrawSliderRuler(dc, font, surface->width(), surface->height(), minimum, maximum, mode);
      }
      service.SurfaceChanged(ruler);
    }
  }

  const struct {
    int32_t edit;
    WindowHandle slider, spin;
    float value;
  } values[2] = {{ids.editA, sliderA, spinA, valueA}, {ids.editB, sliderB, spinB, valueB}};
  for (const auto& v : values) {
    // A negative edit id drops the whole value, its slider and spin button included.
    if (v.edit < 0) continue;
    const SliderReading reading = SliderScaleReading(minimum, maximum, v.value, mode, format, range);
    if (v.slider) service.SetScrollPos(v.slider, reading.position);
    if (v.spin) service.SetScrollPos(v.spin, static_cast<int16_t>(reading.position & 0xFFFF));
    if (const WindowHandle edit = control(v.edit)) service.SetText(edit, reading.text);
  }
}

}  // namespace quorra
