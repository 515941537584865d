/*
 * Applies changes of resolution, tilt, overscan and scan shape to the buffer records and scan
 * settings, then brings the controller, the tip position and the display into line with them. The
 * setters that talk to the controller write the records or settings first and call g_controller
 * afterwards. Tilt, line rate and square shape go to the whole buffer group, while a resolution
 * change goes through SetAllBufferSizes to all buffers. ChangeResolution depends most on order:
 * data are saved or discarded, the buffers resized, the data loaded back, and only then are
 * points, line rate and windows updated.
 */
#include "control/advanced_scan_logic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "commands/view_mode.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/line_trip.h"
#include "control/scan_area.h"
#include "control/scan_page_logic.h"
#include "control/scan_parameter_handoff.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/message_boxes.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

int32_t g_holdXY = 0;

namespace {

constexpr int kUsbInterface = 3;
constexpr const char* kTempPrefix = "tmp";

// Stored points and the live point-spectroscopy page's positions scaled by newPoints / oldPoints.
void ScaleStoredPointsFrom(int oldPoints, int newPoints)
{
  // Zero or negative old points would make the factor below meaningless, and equal sizes need no
  // scaling.
  if (oldPoints <= 0 || oldPoints == newPoints) return;
  const double f = static_cast<double>(newPoints) / oldPoints;
  SpectroscopyPage* page = g_spectroscopyPages[0];
  for (int i = 0; i < 26; ++i) {
    StoredPoint& p = g_storedPoints[i];
    // An x of -1 marks an entry without a position, which must keep that value. Otherwise, going
    // from 256 to 512 points gives f = 2, and a point at (100, 30) moves to (200, 60).
    if (p.x == -1) continue;
    p.x = static_cast<int32_t>(std::lround(p.x * f));
    p.y = static_cast<int32_t>(std::lround(p.y * f));
    if (page) {
      SpectroscopyBufferInfo& info = page->bufferInfo[i];
      info.acq_tip_pos_x = static_cast<int16_t>(std::lround(info.acq_tip_pos_x * f));
      info.acq_tip_pos_y = static_cast<int16_t>(std::lround(info.acq_tip_pos_y * f));
    }
  }
}

}  // namespace

void ValidateResolution(int& points)
{
  const WindowHandle owner = MainFrameWindow();
  const int minimum = g_interfaceType == kUsbInterface ? 64 : 50;
  if (points < minimum) {
    points = minimum;
    ShowWarning(owner, "Input adjusted to minimum resolution.");
  }
  if (points > 1024) {
    points = 1024;
    ShowWarning(owner, "Input adjusted to maximum resolution.");
  }
  // Parity comes after the limits. Rounding up cannot pass the maximum, because the largest odd
  // value left is 1023, which becomes 1024.
  if (points % 2 != 0) {
    points += 1;
    ShowWarning(owner, "Input adjusted: only even # allowed.");
  }
}

void SetAllBufferSizes(int columns, int rows)
{
  {
    // The gate covers the settings and all records together, and the inner block releases it
    // before ReconfigureBuffers runs.
    std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
    g_scanSettings.uniform_groups = 1;
    g_scanSettings.buffer_mode = 0;
    g_scanSettings.buffer_arg_1 = 0;
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = BufferAt(b);
      r.samples_x = columns;
      r.samples_y = rows;
      // A count above the new size would reach past the buffer's samples: 262144 from 512 x 512 is
      // cut to 65536 for 256 x 256.
      if (LoadValidCount(r) > columns * rows) StoreValidCount(r, columns * rows);
    }
  }
  ReconfigureBuffers();
}

int ChangeResolution(int points)
{
  const int oldPoints = BufferAt(0).samples_x;
  if (points == oldPoints) return 0;
  if (LoadScanning()) {
    ShowWarning(MainFrameWindow(), "The resolution cannot change while a scan runs.\nStop the scan first.");
    return 0;
  }
  // Stays 0 on the bias series path, so nothing is loaded back there.
  int kept = 0;
  if (g_scanSettings.buffer_mode == 1) {
    if (AskYesNo(MainFrameWindow(), "Change in resolution will destroy all data. Do you want to continue ?") != kIdYes)
      return 0;
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = BufferAt(b);
      StoreDrawnCount(r, 0);
      StoreValidCount(r, 0);
      r.partial_data = 0;
      r.fft_flag = 0;
    }
  } else {
    kept = KeepBuffersInTempFiles(kTempPrefix);
    // A negative result ends the change while the sizes and the data in memory are still the old
    // ones.
    if (kept < 0) return 0;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  SetAllBufferSizes(points, points);
  if (kept > 0) RestoreBuffersFromTempFiles(kept, kTempPrefix);
  // The stored tip positions follow the new grid only once it is in place: scaled before the
  // question, a declined or failed change would leave them pointing at the wrong pixels.
  ScaleStoredPointsFrom(oldPoints, points);
  // The points of a line trip changed: the line rate is rounded again.
  SetScanSpeed(g_currentBuffer, CurrentRecord().line_freq);
  RedrawCurrentBuffer();
  RedrawBufferWindow(g_currentBuffer, 0, 0);
  UpdatePointCounts();
  display().RefreshBufferInfo();
  return 1;
}

float SetSampleTilt(int axis, int buffer, float degrees)
{
  if (std::fabs(degrees) > 45.0f) degrees = std::copysign(45.0f, degrees);
  // Snapping tiny angles to exactly 0 lets the comparison with 0.0f below recognise an untilted
  // sample.
  if (std::fabs(degrees) < 0.0001f) degrees = 0.0f;
  ForEachGroupMember(buffer, [&](BufferRecord& m) { (axis == 0 ? m.tilt_angle_zx : m.tilt_angle_zy) = degrees; });
  g_controller->SendBufferParameters(buffer);
  const BufferRecord& r = BufferAt(buffer);
  // Both axes must be level before the controller gets the tip_restore setting back. The setting
  // itself is not altered by a tilt, so it survives until then.
  if (r.tilt_angle_zx == 0.0f && r.tilt_angle_zy == 0.0f) {
    g_controller->DefineBoolParameter(2, g_scanSettings.tip_restore);
    if (!LoadScanning() && !g_scanSettings.tip_restore) g_scanSettings.scan_restart_flag = 1;
  } else {
    g_controller->DefineBoolParameter(2, 0);
  }
  return degrees;
}

bool SetOverscan(int axis, float percent)
{
  float& field = axis == 0 ? g_scanSettings.OverscanXPrcnt : g_scanSettings.OverscanYPrcnt;
  if (percent == field) return true;
  if (percent < 0.0f || percent > 10.0f) return false;
  const double before = PointsPerLineTrip(g_currentBuffer);
  field = percent;
  const double after = PointsPerLineTrip(g_currentBuffer);
  if (before > 0.0 && after > 0.0) {
    // Time per point is 1 / (rate * points per trip), so rate * points must stay constant: 2
    // lines/s at 1000 points become 1.6 at 1250.
    const float rate = static_cast<float>(CurrentRecord().line_freq * before / after);
    ForEachGroupMember(g_currentBuffer, [&](BufferRecord& m) { m.line_freq = rate; });
  }
  g_controller->DefineScan(-1);
  MoveTipToScanStart(g_currentBuffer);
  g_controller->SendBufferParameters(g_currentBuffer);
  int mask = 0;
  if (percent != 0.0f && ClampScanAreasToRange(mask))
    ShowWarning(MainFrameWindow(), "Scan area moved\nto accommodate overscan.");
  return true;
}

void ToggleScanSquare()
{
  BufferRecord& r = CurrentRecord();
  r.square_scan = r.square_scan ? 0 : 1;
  if (r.square_scan) {
    // Starts and ranges count in tenths of the length unit, hence the factor 0.1. The square's
    // side ends up as the smallest of both lengths and both rooms left.
    const float lx = std::min(r.length_x, r.range_y * 0.1f - r.start_y * 0.1f);
    const float ly = std::min(r.length_y, r.range_x * 0.1f - r.start_x * 0.1f);
    const float l = std::min(lx, ly);
    if (!g_scanSettings.Origin_lowleft) {
      // Half the lost length, in tenths, is 10 / 2 = 5 per unit: shrinking from 100 to 60 moves
      // the start by 200, which is 20 length units.
      r.start_x += 5.0f * (r.length_x - l);
      r.start_y += 5.0f * (r.length_y - l);
    }
    r.length_x = r.length_y = l;
  }
  const BufferRecord& c = r;
  ForEachGroupMember(g_currentBuffer, [&](BufferRecord& m) {
    m.square_scan = c.square_scan;
    m.length_x = c.length_x;
    m.length_y = c.length_y;
    // With the origin at the lower left the start did not move, so each member keeps its own.
    if (!g_scanSettings.Origin_lowleft) {
      m.start_x = c.start_x;
      m.start_y = c.start_y;
    }
  });
  MoveTipToScanStart(g_currentBuffer);
  RedrawBufferWindow(g_currentBuffer, 0, 0);
  g_controller->DefineScan(-1);
}

void ToggleTipHome()
{
  g_scanSettings.tip_restore = g_scanSettings.tip_restore ? 0 : 1;
  if (!g_scanSettings.tip_restore && !LoadScanning()) g_scanSettings.scan_restart_flag = 1;
  g_controller->DefineBoolParameter(2, g_scanSettings.tip_restore);
}

}  // namespace quorra
