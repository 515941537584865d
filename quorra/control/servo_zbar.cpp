#include "control/servo_zbar.h"

#include <vector>

#include <QPainter>
#include <QPointer>

#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "control/servo_scale.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "platform/window_service.h"

namespace quorra {
namespace {

constexpr int kZBarControl = 248;

// Rows counted from the control's bottom edge: the Z part lies above the servo window, as the
// control's tool tip tells the operator ("Top bar: current Z", "Bottom bar: servo range").
constexpr int kZBarZTop = 14, kZBarZBottom = 8, kZBarWindowTop = 6, kZBarWindowBottom = 3;

// One rectangle the bar fills, in the colour it is filled with.
struct ZBarFill {
  QRect rect;
  QRgb color;
  bool operator==(const ZBarFill&) const = default;
};
// A whole drawing of the bar: the servo window's rows, then the Z part's, in the order filled.
using ZBarPicture = std::vector<ZBarFill>;

void AddZBarRows(ZBarPicture& picture, int x0, int x1, int top, int bottom, int height, int colorIndex)
{
  picture.push_back({QRect(QPoint(x0, height - top), QPoint(x1, height - bottom)), ColorTableRgb(colorIndex)});
}

// The newest value of the history, or nothing while it is empty (servo inactive or high voltage
// off since the last meter update).
bool NewestZOfHistory(float& z)
{
  z = g_zHistory.values[(g_zHistory.index + 9) % 10];
  return z != kEmptyZSlot;
}

void AddServoWindowPart(ZBarPicture& picture, int width, int height, const ServoWindowBar& bar)
{
  AddZBarRows(picture, 20, width - 20, kZBarWindowTop, kZBarWindowBottom, height, kZBarBackground);
  if (bar.shown) AddZBarRows(picture, bar.lo, bar.hi, kZBarWindowTop, kZBarWindowBottom + 1, height, bar.color);
}

void AddZPart(ZBarPicture& picture, int width, int height, const BufferRecord& r)
{
  AddZBarRows(picture, 20, width - 20, kZBarZTop, kZBarZBottom, height, kZBarBackground);
  float z = 0.0f;
  if (!ZBarUsable(width, r.range_z) || !NewestZOfHistory(z)) return;
  const ZMarkerBar bar = ComputeZMarkerBar(0, width, z, ZCentre(r), r.servo_range, r.range_z, g_zHistory);
  if (bar.bandShown)
    AddZBarRows(picture, bar.bandLo, bar.bandHi, kZBarZTop - 1, kZBarZBottom + 1, height, kZHistoryColor);
  if (bar.markerShown)
    AddZBarRows(picture, bar.markerX, bar.markerX + 1, kZBarZTop - 1, kZBarZBottom, height, bar.markerColor);
}

// The bar is drawn on every meter reply, ten times a second while the program sits idle. The last
// drawing is remembered with the surface's cache key as it left it (the key changes whenever anything
// paints on the surface, the offset scale below the bar included): the same picture on an untouched
// surface is not drawn again. A drawing that leaves the pixels as they were repaints nothing.
struct DrawnZBar {
  qint64 surfaceKey = 0;
  ZBarPicture picture;
};
DrawnZBar g_drawnZBar;

// Finding a control by its id walks every child of the page, which costs more than the whole bar;
// the bar's control lives as long as its page, so it is looked up once for each page.
WindowHandle ZBarControlOf(WindowService& service, WindowHandle page)
{
  static QPointer<QObject> knownPage, knownControl;
  static const WindowService* knownService = nullptr;
  if (!page) return nullptr;
  if (knownPage != page || knownService != &service || !knownControl) {
    knownPage = page;
    knownService = &service;
    knownControl = service.Control(page, kZBarControl);
  }
  return knownControl;
}

template <typename Compose>
void PaintZBarControl(WindowHandle page, Compose compose)
{
  WindowService& service = CurrentWindowService();
  const WindowHandle control = ZBarControlOf(service, page);
  QImage* surface = control ? service.Surface(control) : nullptr;
  if (!surface || surface->format() == QImage::Format_Indexed8 || surface->height() < kZBarZTop) return;
  ZBarPicture picture;
  compose(picture, surface->width(), surface->height());
  if (surface->cacheKey() == g_drawnZBar.surfaceKey && picture == g_drawnZBar.picture) return;
  const QImage before = surface->copy();
  {
    QPainter dc(surface);
    for (const ZBarFill& fill : picture) dc.fillRect(fill.rect, QColor(fill.color));
  }
  g_drawnZBar = {surface->cacheKey(), std::move(picture)};
  if (*surface != before) service.SurfaceChanged(control);
}

}  // namespace

void DrawZBar(WindowHandle page, int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  PaintZBarControl(page, [&](ZBarPicture& picture, int width, int height) { AddZPart(picture, width, height, r); });
}

void DrawServoWindowBar(WindowHandle page, float halfWidth, float centre, float zRange)
{
  int32_t color = kServoWindowColor;
  const BufferRecord& current = BufferAt(g_currentBuffer);
  PaintZBarControl(page, [&](ZBarPicture& picture, int width, int height) {
    const ServoWindowBar bar = ComputeServoWindowBar(0, width, halfWidth, centre, zRange);
    color = bar.color;
    AddServoWindowPart(picture, width, height, bar);
    AddZPart(picture, width, height, current);
  });
  // The signal monitor's Z gauge marks the same window.
  if (ReadMeterState().servoState == 0 || g_highVoltageOn == 0) color = kServoWindowIdleColor;
  const GaugeLimits limits =
      ServoGaugeLimits(CurrentRecord().calibration.values[kCalServoSense], centre, halfWidth, zRange);
  control().ShowServoWindowOnGauge(limits.minimum, limits.maximum, color);
}

void DrawServoZBar(WindowHandle page, int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  DrawServoWindowBar(page, r.servo_range, ZCentre(r), r.range_z);
}

}  // namespace quorra
