#include "control/servo_zbar.h"

#include <QPainter>

#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/servo_scale.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "display/color_table.h"
#include "platform/window_service.h"

namespace quorra {
namespace {

constexpr int kZBarControl = 248;

// FillZBarRows counted from the control's bottom edge: the Z part lies above the servo window, as the
// control's tool tip tells the operator ("Top bar: current Z", "Bottom bar: servo range").
constexpr int kZBarZTop = 14, kZBarZBottom = 8, kZBarWindowTop = 6, kZBarWindowBottom = 3;

template <typename Draw>
void PaintZBarControl(WindowHandle page, Draw draw) {
  WindowService& service = CurrentWindowService();
  const WindowHandle control = page ? service.Control(page, kZBarControl) : nullptr;
  QImage* surface = control ? service.Surface(control) : nullptr;
  if (!surface || surface->format() == QImage::Format_Indexed8 || surface->height() < kZBarZTop) return;
  // Each meter reply draws the bar again; the control is repainted only when its pixels changed,
  // so that a program sitting idle does not redraw an unchanged bar many times a second.
  const QImage before = surface->copy();
  {
    QPainter dc(surface);
    draw(dc, surface->width(), surface->height());
  }
  if (*surface != before) service.SurfaceChanged(control);
}

void FillZBarRows(QPainter& dc, int x0, int x1, int top, int bottom, int height, int colorIndex) {
  dc.fillRect(QRect(QPoint(x0, height - top), QPoint(x1, height - bottom)), QColor(ColorTableRgb(colorIndex)));
}

// The newest value of the history, or nothing while it is empty (servo inactive or high voltage
// off since the last meter update).
bool NewestZOfHistory(float& z) {
  z = g_zHistory.values[(g_zHistory.index + 9) % 10];
  return z != kEmptyZSlot;
}

}  // namespace

void DrawZBar(WindowHandle page, int buffer) {
  const BufferRecord& r = BufferAt(buffer);
  PaintZBarControl(page, [&](QPainter& dc, int width, int height) {
    FillZBarRows(dc, 20, width - 20, kZBarZTop, kZBarZBottom, height, kZBarBackground);
    float z = 0.0f;
    if (!ZBarUsable(width, r.range_z) || !NewestZOfHistory(z)) return;
    const ZMarkerBar bar = ComputeZMarkerBar(0, width, z, ZCentre(r), r.servo_range, r.range_z, g_zHistory);
    if (bar.bandShown) FillZBarRows(dc, bar.bandLo, bar.bandHi, kZBarZTop - 1, kZBarZBottom + 1, height, kZHistoryColor);
    if (bar.markerShown) FillZBarRows(dc, bar.markerX, bar.markerX + 1, kZBarZTop - 1, kZBarZBottom, height, bar.markerColor);
  });
}

void DrawServoWindowBar(WindowHandle page, float halfWidth, float centre, float zRange) {
  int32_t color = kServoWindowColor;
  PaintZBarControl(page, [&](QPainter& dc, int width, int height) {
    FillZBarRows(dc, 20, width - 20, kZBarWindowTop, kZBarWindowBottom, height, kZBarBackground);
    const ServoWindowBar bar = ComputeServoWindowBar(0, width, halfWidth, centre, zRange);
    color = bar.color;
    if (bar.shown) FillZBarRows(dc, bar.lo, bar.hi, kZBarWindowTop, kZBarWindowBottom + 1, height, bar.color);
  });
  DrawZBar(page, g_currentBuffer);
  // The signal monitor's Z gauge marks the same window.
  if (ReadMeterState().servoState == 0 || g_highVoltageOn == 0) color = kServoWindowIdleColor;
  const GaugeLimits limits =
      ServoGaugeLimits(CurrentRecord().calibration.values[kCalServoSense], centre, halfWidth, zRange);
  control().ShowServoWindowOnGauge(limits.minimum, limits.maximum, color);
}

void DrawServoZBar(WindowHandle page, int buffer) {
  const BufferRecord& r = BufferAt(buffer);
  DrawServoWindowBar(page, r.servo_range, ZCentre(r), r.range_z);
}

}  // namespace quorra
