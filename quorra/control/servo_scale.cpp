/*
 * Turns buffer records and meter readings into set-point ranges, servo-window positions in volts
 * and bar geometry in pixels. Meter updates enter through FeedZHistory, which keeps positions in
 * the shared g_zHistory ring; ComputeZMarkerBar takes its band from the history handed to it. Both
 * bar functions place voltages with ZBarX once ZBarUsable has accepted the width and the Z range.
 */
#include "control/servo_scale.h"

#include <algorithm>
#include <cmath>

#include "control/controller_state.h"
#include "data/buffer_banks.h"

namespace quorra {

ZHistory g_zHistory = {{kEmptyZSlot, kEmptyZSlot, kEmptyZSlot, kEmptyZSlot, kEmptyZSlot, kEmptyZSlot, kEmptyZSlot,
                        kEmptyZSlot, kEmptyZSlot, kEmptyZSlot},
                       0};

SetpointScale SetpointScaleOf(const BufferRecord& record)
{
  const float c = record.calibration.values[kCalConversion];
  const double g = InputStageGain(record.Prog_inp_gain);
  // The conversion value picks a decade: 1 to below 10 gives full scale 10, minimum 0.001 and
  // exponents -3 to 1; values below 0.1 keep these defaults.
  double full = 0.1, minimum = 0.00001, minExponent = -5.0;
  if (c >= 100.0f) {
    full = 1000.0, minimum = 0.1, minExponent = -1.0;
  } else if (c >= 10.0f) {
    full = 100.0, minimum = 0.01, minExponent = -2.0;
  } else if (c >= 1.0f) {
    full = 10.0, minimum = 0.001, minExponent = -3.0;
  } else if (c >= 0.1f) {
    full = 1.0, minimum = 0.0001, minExponent = -4.0;
  }
  // Four decades above the smallest exponent, whatever the input gain.
  if (g == 0.0) return {1.0, 0.0, minExponent, minExponent + 4.0};
  // A gain of 10 turns a full scale of 10 into 1 and a minimum of 0.001 into 0.0001.
  return {full / g, minimum / g, minExponent, minExponent + 4.0};
}

double SetpointFullScale()
{
  return SetpointScaleOf(CurrentRecord()).fullScale;
}
double SetpointMinimum()
{
  return SetpointScaleOf(CurrentRecord()).minimum;
}
double SetpointMinExponent()
{
  return SetpointScaleOf(CurrentRecord()).minExponent;
}
double SetpointMaxExponent()
{
  return SetpointScaleOf(CurrentRecord()).maxExponent;
}

float ZCentre(const BufferRecord& record)
{
  if (record.calibration.values[kCalServoSense] == 1.0f) return record.z_bias;
  return record.range_z - record.z_bias;
}

float ZCentre(int buffer)
{
  return ZCentre(BufferAt(buffer));
}

void ClearZHistory()
{
  std::fill(std::begin(g_zHistory.values), std::end(g_zHistory.values), kEmptyZSlot);
}

float FeedZHistory(const BufferRecord& record, float zReading, bool servoActive, bool highVoltageOn)
{
  // A reading of 5 with servo_range 40 and centre 100 gives 5 x 40 x 0.1 + 100 = 120 V.
  const float z = zReading * record.servo_range * 0.1f + ZCentre(record);
  if (!servoActive || !highVoltageOn) {
    ClearZHistory();
    return z;
  }
  g_zHistory.values[g_zHistory.index] = z;
  g_zHistory.index = (g_zHistory.index + 1) % 10;
  return z;
}

bool ZBarUsable(int width, float zRange)
{
  return width > 40 && zRange > 0.0f && std::isfinite(zRange);
}

int32_t ZBarX(float volts, int left, int width, float zRange)
{
  // With left 0, width 240 and zRange 200, 50 V lands at 20 + 50 x 200 / 200 = 70.
  const double x = left + 20 + static_cast<double>(volts) * (width - 40) / zRange;
  // Far-off voltages only need their side of the bar.
  return static_cast<int32_t>(std::clamp(x, -1.0e6, 1.0e6));
}

ServoWindowBar ComputeServoWindowBar(int left, int width, float halfWidth, float centre, float zRange)
{
  ServoWindowBar bar;
  if (!ZBarUsable(width, zRange)) return bar;
  const int32_t start = left + 20, end = left + width - 20;
  bar.lo = static_cast<int32_t>(ZBarX(centre - halfWidth, left, width, zRange) + 0.02);
  bar.hi = ZBarX(centre + halfWidth, left, width, zRange);
  // A window narrower than a pixel still gets one pixel of width.
  if (bar.lo == bar.hi) bar.hi = bar.lo + 1;
  // Tested before the cut, which would otherwise pull an outside window onto the end of the bar.
  if (bar.hi < start || bar.lo > end) return bar;
  if (bar.lo < start) bar.lo = start, bar.color = kServoWindowCutColor;
  if (bar.hi > end) bar.hi = end, bar.color = kServoWindowCutColor;
  bar.shown = true;
  return bar;
}

ZMarkerBar ComputeZMarkerBar(int left, int width, float z, float centre, float halfWidth, float zRange,
                             const ZHistory& history)
{
  ZMarkerBar bar;
  if (!ZBarUsable(width, zRange)) return bar;
  const int32_t start = left + 20, end = left + width - 20;
  // The start values are reversed, so an empty ring leaves lowest above highest and no band is
  // shown.
  float lowest = kEmptyZSlot, highest = -kEmptyZSlot;
  for (float v : history.values) {
    if (v == kEmptyZSlot) continue;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  // The band shows as soon as one value is stored: it spans the values the ring holds.
  if (lowest <= highest) {
    bar.bandShown = true;
    bar.bandLo = std::clamp(ZBarX(lowest, left, width, zRange), start, end);
    bar.bandHi = std::clamp(ZBarX(highest, left, width, zRange), start, end);
  }
  bar.markerShown = true;
  const int32_t x = ZBarX(z, left, width, zRange);
  bar.markerX = std::clamp(x, start, end) - 1;
  // The uncut x is tested, because markerX has already been pulled onto the bar.
  const bool atEdge = z <= centre - halfWidth || z >= centre + halfWidth - 1.0f || x < start || x > end;
  bar.markerColor = atEdge ? kZMarkerAtEdgeColor : kZMarkerColor;
  return bar;
}

GaugeLimits ServoGaugeLimits(float servoSense, float centre, float halfWidth, float zRange)
{
  // Limits count from mid-range: zRange 200, centre 120 and half width 10 give 10 and 30, or -10
  // and -30 when mirrored.
  if (servoSense == 1.0f) return {centre - halfWidth - zRange / 2.0f, centre + halfWidth - zRange / 2.0f};
  return {zRange / 2.0f - (centre - halfWidth), zRange / 2.0f - (centre + halfWidth)};
}

}  // namespace quorra
