/*
 * Turns a rectangle picked on one group's image into the scan area of another group. Checks come
 * first, against the current buffer's scanner range and the source's area, so a refusal leaves the
 * target records as they were. After them the settings are copied, the picked part is resampled,
 * the new area is written to the target records and the controller is told. That last step has
 * four branches, chosen by whether a scan runs and which group the current buffer belongs to.
 */
#include "control/zoom_scan_area.h"

#include <cmath>

#include "app/group_names.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/group_enable.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/data_file.h"
#include "data/deferred_action.h"
#include "data/scan_parameter_sync.h"
#include "data/view_only_state.h"
#include "display/tile_drawing.h"
#include "platform/message_boxes.h"
#include "platform/ui_wait.h"

namespace quorra {

int g_zoomRestartPauseMs = 2000;

namespace {

// The first failed range check's text, or null when the rectangle fits the scanner.
const char* ZoomRangeFault(float xs, float ys, float xe, float ye, float maxX, float maxY)
{
  // Absolute lengths let a reversed rectangle pass the length tests, so the order tests at the end
  // name the real fault: xs 5 and xe 2 give xl 3, then xe<=xs.
  const float xl = std::fabs(xe - xs), yl = std::fabs(ye - ys);
  if (xs < 0.0f) return "SCAN RANGE xs<0";
  if (xs >= maxX) return "SCAN RANGE xs>=Max x";
  if (ys < 0.0f) return "SCAN RANGE ys<0";
  if (ys >= maxY) return "SCAN RANGE ys>=Max y";
  if (xe < 0.0f) return "SCAN RANGE xe<0";
  if (xe >= maxX) return "SCAN RANGE xe>=Max x";
  if (ye < 0.0f) return "SCAN RANGE ye<0";
  if (ye >= maxY) return "SCAN RANGE ye>=Max y";
  if (xl <= 1.0f) return "SCAN RANGE xl<minimum scan length";
  if (yl <= 1.0f) return "SCAN RANGE yl<minimum scan length";
  if (xe <= xs) return "SCAN RANGE xe<=xs";
  if (ye <= ys) return "SCAN RANGE ye<=ys";
  return nullptr;
}

// A null text refuses silently. Either way the deferred action is reset and the 0 is what the
// caller returns.
int RefuseZoom(const char* text)
{
  if (text) ShowError(nullptr, text);
  g_deferredAction.state = 0;
  return 0;
}

// Here the lengths are scaled by 10 as well as the starts, while the records keep lengths
// unscaled.
void SendNewArea(int buffer, float xs, float ys, float xl, float yl)
{
  g_controller->DefineNewScanArea(buffer, xs * 10.0f, ys * 10.0f, xl * 10.0f, yl * 10.0f);
}

}  // namespace

int SetScanAreaFromZoom(int square, float xs, float ys, float xe, float ye, int source, int target)
{
  const BufferRecord& current = *g_bufferTable[g_currentBuffer];
  const float maxX = current.range_x * 0.1f, maxY = current.range_y * 0.1f;
  if (const char* fault = ZoomRangeFault(xs, ys, xe, ye, maxX, maxY)) return RefuseZoom(fault);
  const float xl = std::fabs(xe - xs);
  // With `square` the width wins: a pick of 100 x 40 becomes 100 x 100.
  const float yl = square ? xl : std::fabs(ye - ys);

  // Everything that can refuse the zoom is decided before the target group changes.
  const BufferRecord& from = *g_bufferTable[source];
  const float sx = from.start_x * 0.1f, sy = from.start_y * 0.1f;
  if (xs < sx || ys < sy || xe > sx + from.length_x || ye > sy + from.length_y) return RefuseZoom(nullptr);
  float startX = xs, startY = ys;
  if (from.scan_rot != 0.0f) {
    // The centre of the pick is turned about the centre of the source area, then half the size is
    // taken off to get the start corner back. With a 100 x 100 source at 0,0 turned by 90 degrees,
    // the pick (60,40)-(80,60) has u 20 and v 0, and starts at (40,60).
    const double a = from.scan_rot * 0.017453292519944444;
    const double hx = from.length_x * 0.5, hy = from.length_y * 0.5;
    const double u = xs - sx + xl / 2.0 - hx, v = ys - sy + yl / 2.0 - hy;
    startX = static_cast<float>(u * std::cos(a) - v * std::sin(a) + hx + sx - xl / 2.0);
    startY = static_cast<float>(u * std::sin(a) + v * std::cos(a) + hy + sy - yl / 2.0);
  }
  // A square made of a wide rectangle, or a turned one, can reach past the scanner's range.
  if (const char* fault = ZoomRangeFault(startX, startY, startX + xl, startY + yl, maxX, maxY))
    return RefuseZoom(fault);

  const int n = GetGroupSize(source);
  // Samples are not copied here, because ResampleArea below fills the target with the picked part
  // only.
  CopyGroupScanSettings(source, target, n, false);
  if (g_viewOnly && n >= 2)
    for (int i = 1; i < n && target + i < MaxBuffers; ++i)
      g_bufferTable[target + i]->Group_id = g_bufferTable[target]->Group_id;

  const bool scanning = LoadScanning() != 0;
  // Group ids are compared only now, since the view-only step above may have changed them.
  const int32_t currentGroup = g_bufferTable[g_currentBuffer]->Group_id;
  const bool onTarget = g_bufferTable[target]->Group_id == currentGroup;
  const bool onSource = g_bufferTable[source]->Group_id == currentGroup;
  if (!(scanning && (onSource || onTarget)))
    for (int i = 0; i < n && source + i < MaxBuffers && target + i < MaxBuffers; ++i)
      ResampleArea(*g_bufferTable[source + i], *g_bufferTable[target + i], xs, ys, xe, ye);

  for (int i = 0; i < n && target + i < MaxBuffers; ++i) {
    BufferRecord& r = *g_bufferTable[target + i];
    r.start_x = startX * 10.0f;
    r.start_y = startY * 10.0f;
    r.length_x = xl;
    r.length_y = yl;
  }

  if (!scanning) {
    SetCurrentBuffer(target, false);
    SendNewArea(target, startX, startY, xl, yl);
    g_controller->DefineDataSources();
    PostDeferredAction(1, 2);
  } else if (onTarget) {
    SendNewArea(g_currentBuffer, startX, startY, xl, yl);
    g_controller->DefineDataSources();
    BufferRecord& r = *g_bufferTable[g_currentBuffer];
    // Only whole parts are compared, so 50.2 and 50.9 still count as square.
    if (static_cast<int32_t>(r.length_x) != static_cast<int32_t>(r.length_y)) r.square_scan = 0;
    PostDeferredAction(1, 1);
  } else if (onSource) {
    // The scan must stop before the current buffer changes. The target is then made current, given
    // its area and marked as enabled before the scan starts again.
    g_controller->DefineScan(0);
    WaitKeepingWindowsPainted(g_zoomRestartPauseMs);
    SyncGroupScanParameters();
    SetCurrentBuffer(target, false);
    SendNewArea(target, startX, startY, xl, yl);
    ClearControllerEnabledFlags();
    EnableGroupOnController(g_currentBuffer);
    UpdateScanControlWindow();
    g_controller->DefineDataSources();
    g_controller->DefineScan(1);
    PostDeferredAction(1, 2);
  } else {
    // The scan runs on a third group, so the current buffer stays and only the target's parameters
    // and window are refreshed.
    g_controller->SendBufferParameters(target);
    RedrawBufferWindow(target, 0, 0);
    g_deferredAction.state = 0;
  }
  PropagateGroupNames(g_bufferTable);
  UpdateScanControlWindow();
  return 1;
}

}  // namespace quorra
