#include "control/servo_zbar.h"

#include <QPainter>

#include "control/servo_scale.h"
#include "data/buffer_banks.h"
#include "display/color_table.h"
#include "platform/window_service.h"

namespace quorra {
namespace {

constexpr int kZBarControl = 248;

// Rows counted from the control's bottom edge: the Z part lies above the servo window, as the
// control's tool tip tells the operator ("Top bar: current Z", "Bottom bar: servo range").
constexpr int kZTop = 14, kZBottom = 8, kWindowTop = 6, kWindowBottom = 3;

template <typename Draw>
void PaintBar(WindowHandle page, Draw draw) {
  WindowService& service = CurrentWindowService();
  const WindowHandle control = page ? service.Control(page, kZBarControl) : nullptr;
  QImage* surface = control ? service.Surface(control) : nullptr;
  if (!surface || surface->format() == QImage::Format_Indexed8 || surface->height() < kZTop) return;
  {
    QPainter dc(surface);
    draw(dc, surface->width(), surface->height());
  }
  service.SurfaceChanged(control);
}

void Rows(QPainter& dc, int x0, int x1, int top, int bottom, int height, int colorIndex) {
  dc.fillRect(QRect(QPoint(x0, height - top), QPoint(x1, height - bottom)), QColor(ColorTableRgb(colorIndex)));
}

// The newest value of the history, or nothing while it is empty (servo inactive or high voltage
// off since the last meter update).
bool NewestZ(float& z) {
  z = g_zHistory.values[(g_zHistory.index + 9) % 10];
  return z != kEmptyZSlot;
}

}  // namespace

void DrawZBar(WindowHandle page, int buffer) {
  const BufferRecord& r = BufferAt(buffer);
  PaintBar(page, [&](QPainter& dc, int width, int height) {
    Rows(dc, 20, width - 20, kZTop, kZBottom, height, kZBarBackground);
    float z = 0.0f;
    if (!ZBarUsable(width, r.range_z) || !NewestZ(z)) return;
    const ZMarkerBar bar = ComputeZMarkerBar(0, width, z, ZCentre(r), r.servo_range, r.range_z, g_zHistory);
    if (bar.bandShown) Rows(dc, bar.bandLo, bar.bandHi, kZTop - 1, kZBottom + 1, height, kZHistoryColor);
    if (bar.markerShown) Rows(dc, bar.markerX, bar.markerX + 1, kZTop - 1, kZBottom, height, bar.markerColor);
  });
}

void DrawServoWindowBar(WindowHandle page, float halfWidth, float centre, float zRange) {
  PaintBar(page, [&](QPainter& dc, int width, int height) {
    Rows(dc, 20, width - 20, kWindowTop, kWindowBottom, height, kZBarBackground);
    const ServoWindowBar bar = ComputeServoWindowBar(0, width, halfWidth, centre, zRange);
    if (bar.shown) Rows(dc, bar.lo, bar.hi, kWindowTop, kWindowBottom + 1, height, bar.color);
  });
}

void DrawServoZBar(WindowHandle page, int buffer) {
  const BufferRecord& r = BufferAt(buffer);
  DrawServoWindowBar(page, r.servo_range, ZCentre(r), r.range_z);
  DrawZBar(page, buffer);
}

}  // namespace quorra
