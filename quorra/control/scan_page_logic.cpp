/*
 * Turns requested scan settings into values the scanner and controller can hold. The length, speed
 * and rotation setters limit or round the request first, then write it through the buffer's group.
 * Speed, rotation and the full range go to the controller at once, while new lengths wait for a
 * deferred action. Record starts are in Angstrom and lengths in nm, hence the factors of 10 and
 * 0.1.
 */
#include "control/scan_page_logic.h"

#include <algorithm>
#include <cmath>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/line_trip.h"
#include "control/scan_area.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/deferred_action.h"
#include "data/view_only_state.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

constexpr double kMarginShrink = 0.020202020202020204;  // 2 / 99, as in the largest-area rule
constexpr int32_t kDeferredSendArea = 5;

// Centred origin: the length around centre c (nm) shortened so that the area with margins of o
// percent ends inside the range, and then so that it starts at or after 0.
double FitCentredUpper(double c, double length, double range, double o)
{
  const double s = c - length / 2.0;
  // The test reduces to s + length + margin > range, the numerator to 2 * (range - c). With c =
  // 800, length = 400, range = 1000 and o = 10 the area would end at 1040; the length becomes 400
  // / 1.202 = 332.8, ending at 999.7.
  if (s - o * length * 0.01 + (1.0 + 0.02 * o) * length > range)
    length = (2.0 * (range - s) - length) / (1.0 + o * kMarginShrink);
  return length;
}
double FitCentredLower(double c, double length, double o)
{
  const double s = c - length / 2.0;
  // The bracket equals 2 * c. With c = 100, length = 300 and o = 10 the margin would start at -80;
  // the length becomes 200 * 0.8 = 160 and the margin starts at 4.
  if (s - o * length * 0.01 < 0.0) length = (2.0 * s + length) * (1.0 - 0.02 * o);
  return length;
}

// The group takes the buffer's starts and lengths.
void ShareArea(int buffer)
{
  const BufferRecord& r = BufferAt(buffer);
  ForEachGroupMember(buffer, [&](BufferRecord& m) {
    m.start_x = r.start_x;
    m.start_y = r.start_y;
    m.length_x = r.length_x;
    m.length_y = r.length_y;
  });
}

// ... and the area goes out at the next timer tick.
void ShareAreaAndSchedule(int buffer)
{
  ShareArea(buffer);
  PostDeferredAction(1, kDeferredSendArea);
  UpdatePointCounts();
}

bool SpeedComputable(int buffer)
{
  return PointsPerLineTrip(buffer) > 0.0 && g_hardwareInfo.frequency > 0.0f;
}

int ApplyScanSpeed(int buffer, const ScanSpeed& speed)
{
  const float rate = static_cast<float>(speed.rate);
  ForEachGroupMember(buffer, [&](BufferRecord& m) { m.line_freq = rate; });
  UpdatePointCounts();
  g_controller->DefineScan(-1);
  g_controller->DefineFloatParameter(buffer, 'n', rate);
  return 1;
}

int RefuseSpeed()
{
  ShowWarning(MainFrameWindow(),
              "Scan speed not changed: the buffer has no points per line or the controller clock is 0.");
  return 0;
}

}  // namespace

double MaxLineRate(double p, double f)
{
  double maximum = 1.0 / (p * f * 1e-6);
  if (maximum < 1.0) {
    maximum = 1.0;
  } else if (maximum > 1000.0) {
    // n is the smallest whole number of clock units that keeps the rate at or below 1000. With p =
    // 512 and f = 1, one unit gives 1953 lines/s, so n = 2 and the maximum is 976.6.
    const double n = std::ceil(1e6 / (p * 1000.0) / f);
    maximum = 1e6 / (p * f * n);
  }
  return maximum;
}

int32_t TicksPerPoint(double p, double f, double linesPerSecond)
{
  const double r = linesPerSecond > 0.0 ? linesPerSecond : 0.1;
  // The ticks are never negative: adding a half rounds them.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  return static_cast<int32_t>(1e6 / (p * r) / f + 0.5);
}

ScanSpeed ScanSpeedForTicks(double p, double f, double ticks)
{
  ScanSpeed s;
  // StepScanSpeed can pass a fractional count: this field drops the fraction, while the rate below
  // is computed from the full value.
  s.ticks = static_cast<int32_t>(ticks);
  s.maximum = MaxLineRate(p, f);
  // No whole unit per point would be an infinite rate: the fastest one then.
  const double actual = ticks > 0.0 ? 1e6 / (p * f * ticks) : s.maximum;
  s.rate = actual < 0.1 ? 0.1 : std::min(actual, s.maximum);
  return s;
}

// With p = 1000 and f = 1, asking for 3 lines/s gives 333 units and 3.003 lines/s; asking for 5000
// rounds to 0 units and gets the maximum, 1000.
ScanSpeed ScanSpeedForRate(double p, double f, double linesPerSecond)
{
  return ScanSpeedForTicks(p, f, TicksPerPoint(p, f, linesPerSecond));
}

int SetScanSpeed(int buffer, float linesPerSecond)
{
  if (!SpeedComputable(buffer)) return RefuseSpeed();
  return ApplyScanSpeed(buffer, ScanSpeedForRate(PointsPerLineTrip(buffer), g_hardwareInfo.frequency, linesPerSecond));
}

int StepScanSpeed(int buffer, int direction)
{
  const float rate = BufferAt(buffer).line_freq;
  if (!SpeedComputable(buffer) || rate <= 0.0f) return RefuseSpeed();
  const double p = PointsPerLineTrip(buffer);
  const double f = g_hardwareInfo.frequency;
  // The current count is worked back from the stored rate. With p = 1000, f = 1 and 100 lines/s it
  // is 10: direction +1 gives 11 units and 90.9 lines/s, -1 gives 9 and 111.1.
  double ticks = 1e6 / (p * rate) / f + (direction > 0 ? 1.0 : -1.0);
  if (ticks <= 0.0) ticks = 1.0;
  return ApplyScanSpeed(buffer, ScanSpeedForTicks(p, f, ticks));
}

double TipSpeed(int buffer)
{
  return 2.0 * BufferAt(buffer).line_freq * BufferAt(buffer).length_x;
}

float MinScanLength()
{
  // On the logarithmic slider 1 nm is position 0, and a length of 0 has no logarithm.
  return g_scanSettings.Scanrange_log ? 1.0f : 0.0f;
}

void SetScanLength(int buffer, float lengthNm)
{
  BufferRecord& r = BufferAt(buffer);
  const double rangeX = r.range_x * 0.1, rangeY = r.range_y * 0.1;
  const double oX = EffectiveOverscanX(), oY = EffectiveOverscanY();
  double l = std::max(lengthNm, MinScanLength());
  const bool centred = !g_scanSettings.Origin_lowleft;
  if (!r.square_scan && centred) {
    // The centre comes from the old start and length, so it is taken before either is overwritten.
    // A start of 3000 Angstrom and 400 nm give c = 500 nm; a new length of 600 nm, if it fits,
    // starts at 2000 Angstrom.
    const double c = r.length_x / 2.0 + r.start_x * 0.1;
    l = FitCentredLower(c, FitCentredUpper(c, l, rangeX, oX), oX);
    r.start_x = static_cast<float>(10.0 * (c - l / 2.0));
    r.length_x = static_cast<float>(l);
  } else if (!r.square_scan) {
    float lx = static_cast<float>(l);
    ClampLowerLeftLengthX(r.start_x * 0.1, &lx, rangeX);
    r.length_x = lx;
  } else if (centred) {
    const double cx = r.length_x / 2.0 + r.start_x * 0.1;
    const double cy = r.length_y / 2.0 + r.start_y * 0.1;
    // One length passes all four limits. Each can only shorten it, and a shorter area around the
    // same centre still meets the limits already applied.
    l = FitCentredUpper(cx, l, rangeX, oX);
    l = FitCentredUpper(cy, l, rangeY, oY);
    l = FitCentredLower(cx, l, oX);
    l = FitCentredLower(cy, l, oY);
    r.start_x = static_cast<float>(10.0 * (cx - l / 2.0));
    r.start_y = static_cast<float>(10.0 * (cy - l / 2.0));
    r.length_x = r.length_y = static_cast<float>(l);
  } else {
    float lx = static_cast<float>(l), ly = static_cast<float>(l);
    ClampLowerLeftLengthX(r.start_x * 0.1, &lx, rangeX);
    ClampLowerLeftLengthY(r.start_y * 0.1, &ly, rangeY);
    // Each axis is limited from its own start; the smaller result fits both and keeps the area
    // square.
    r.length_x = r.length_y = std::min(lx, ly);
  }
  ShareAreaAndSchedule(buffer);
}

void SetScanLengthY(int buffer, float lengthNm)
{
  BufferRecord& r = BufferAt(buffer);
  const double rangeY = r.range_y * 0.1;
  const double oY = EffectiveOverscanY();
  double l = std::max(lengthNm, MinScanLength());
  if (!g_scanSettings.Origin_lowleft) {
    const double c = r.length_y / 2.0 + r.start_y * 0.1;
    l = FitCentredLower(c, FitCentredUpper(c, l, rangeY, oY), oY);
    r.start_y = static_cast<float>(10.0 * (c - l / 2.0));
    r.length_y = static_cast<float>(l);
  } else {
    float ly = static_cast<float>(l);
    ClampLowerLeftLengthY(r.start_y * 0.1, &ly, rangeY);
    r.length_y = ly;
  }
  ShareAreaAndSchedule(buffer);
}

int SizeDecades(float maxRange)
{
  float d = 0.0f;
  RoundToDecade(d, maxRange, 1.0f);
  return static_cast<int>(d);
}

int SizeSliderPosition(float length, float maxRange, bool logarithmic)
{
  if (length <= 0.0f || maxRange <= 0.0f) return 0;
  if (logarithmic) {
    const int d = SizeDecades(maxRange);
    // Truncation makes the way back slightly smaller: 100 nm on 3 decades is position 666, which
    // SizeFromSliderPosition turns into 99.5 nm. The test avoids dividing by 0 decades.
    return d > 0 ? static_cast<int>(std::log10(length) * 1000.0 / d) : 0;
  }
  return static_cast<int>(length * 10000.0 / maxRange);
}

float SizeFromSliderPosition(int position, float maxRange, bool logarithmic)
{
  if (logarithmic) return static_cast<float>(std::pow(10.0, position * SizeDecades(maxRange) / 1000.0));
  return static_cast<float>(position * maxRange * 0.1 / 1000.0);
}

void UseFullRange(int buffer)
{
  // The order matters: the group copies the area just computed, and the tip move then sends it
  // from the record.
  ComputeMaxScanLength(buffer);
  ShareArea(buffer);
  MoveTipToScanStart(buffer);
  RedrawBufferWindow(buffer, 0, 0);
}

float SetScanRotation(int buffer, float degrees)
{
  if (std::fabs(degrees) < 0.001f) degrees = 0.0f;
  degrees = std::clamp(degrees, -360.0f, 360.0f);
  ForEachGroupMember(buffer, [&](BufferRecord& m) { m.scan_rot = degrees; });
  g_controller->DefineFloatParameter(buffer, 'r', degrees);
  display().UpdateToolStates();
  return degrees;
}

void SetNextScanDirection(int direction)
{
  if (g_viewOnly) return;
  ForEachGroupMember(g_currentBuffer, [&](BufferRecord& m) { m.nextscan_dir = direction; });
  // ComputeStartButtons offers no continue while this is set, so it precedes the button update.
  g_scanSettings.scan_restart_flag = 1;
  control().UpdateStartButtons(g_currentBuffer);
  // When the group is not enabled, only the records hold the direction; SendBufferScanParameters
  // sends it from there as the same parameter.
  if (GroupIsControllerEnabled(g_currentBuffer)) g_controller->DefineBoolParameter(5, direction);
  PostRedrawAction(1, 1);
}

void ToggleScanDirection()
{
  if (g_viewOnly) return;
  g_scanSettings.up_dwn_toggle = g_scanSettings.up_dwn_toggle ? 0 : 1;
  g_controller->DefineBoolParameter(1, g_scanSettings.up_dwn_toggle);
  control().UpdateStartButtons(g_currentBuffer);
}

bool SetScanPreset(int scans)
{
  if (scans <= 0 && scans != -1) return false;
  g_scanSettings.ScanPreset = scans;
  return true;
}

StartButtonState ComputeStartButtons(int buffer)
{
  StartButtonState s;
  const BufferRecord& r = BufferAt(buffer);
  const bool scanning = LoadScanning() != 0;
  const int32_t approach = g_approachState.load();
  // Set ahead of the refusals, so "Up" and "Down" can be enabled while START is hidden.
  s.directionEnabled = !g_viewOnly && !scanning;
  // The first that holds says why no scan can start; a button that merely vanished told nothing.
  const struct {
    bool holds;
    const char* reason;
  } refusals[] = {
      {g_viewOnly != 0, "View only: File > Live to scan"},
      {g_viewMode.load() != 0, "Controller Not Ready"},
      {approach == 1 || approach == 2, "Approach in progress"},
      {!g_highVoltageOn, "HV off - Approach to turn on"},
      {!r.controller_enabled, "Controller Locked: press Enable"},
      {r.source_mode == kScriptDataType, "Script data in this buffer: no scan"},
      {r.source_mode == 10 && !scanning, "Scripted Scan: its script starts it"},
  };
  // The table's order decides which reason appears when several hold. The early return leaves
  // shown, stopPicture and continueEnabled false.
  for (const auto& refusal : refusals) {
    if (refusal.holds) {
      s.hiddenReason = refusal.reason;
      return s;
    }
  }
  s.shown = true;
  const bool idle = !scanning && !g_scanStartPending.load() && !g_frameComplete.load();
  s.stopPicture = !idle;
  s.continueEnabled = idle && !g_scanSettings.scan_restart_flag && !g_scanSettings.tip_restore &&
                      r.tilt_angle_zx == 0.0f && r.tilt_angle_zy == 0.0f;
  return s;
}

}  // namespace quorra
