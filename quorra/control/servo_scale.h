#pragma once
// Small shared pieces of the servo display: the set-point scale of a buffer by its preamplifier
// and input-stage gain, the centre of the servo window, the Z history that meter updates feed,
// and the geometry of the Z position bar with its servo window and the monitor gauge's limits.
#include <cstdint>

namespace quorra {

struct BufferRecord;

// The set-point control's range of a buffer: linear from minimum to full scale, logarithmic over
// the decades minExponent .. maxExponent (the exponents do not depend on the input gain).
struct SetpointScale {
  double fullScale;
  double minimum;
  double minExponent;
  double maxExponent;
};
SetpointScale SetpointScaleOf(const BufferRecord& record);
// The same for the current buffer.
double SetpointFullScale();
double SetpointMinimum();
double SetpointMinExponent();
double SetpointMaxExponent();

// Centre of the servo window in volts: z_bias with a normal servo sense (exactly 1.0), else the
// full Z range minus z_bias (the Z axis mirrored).
float ZCentre(const BufferRecord& record);
float ZCentre(int buffer);

// The last ten Z positions (volts); kEmptyZSlot marks a slot not filled since the last emptying.
inline constexpr float kEmptyZSlot = 999999.0f;
struct ZHistory {
  float values[10];
  int32_t index;
};
extern ZHistory g_zHistory;
// Empties every slot and leaves the index where it is.
void ClearZHistory();
// One meter update: with the servo active and the high voltage on, the Z position of the reading
// (zReading x servo_range x 0.1 + ZCentre, the reading being -10 .. 10 V) goes into the next slot;
// otherwise the history is emptied, so the next activation starts afresh. Returns the position.
float FeedZHistory(const BufferRecord& record, float zReading, bool servoActive, bool highVoltageOn);

// Colour-table indexes of the bar.
inline constexpr int kZBarBackground = 248, kZHistoryColor = 243, kZMarkerColor = 255, kZMarkerAtEdgeColor = 246,
                     kServoWindowColor = 254, kServoWindowCutColor = 253,
                     kServoWindowIdleColor = 255;  // the window while the servo does not hold the tip

// The bar spans x = left + 20 .. left + width - 20 of its control; x of a voltage on it. A zero
// Z range gives no bar: callers test ZBarUsable first.
bool ZBarUsable(int width, float zRange);
int32_t ZBarX(float volts, int left, int width, float zRange);

// What the servo window bar shows: nothing when the window lies wholly outside the bar.
struct ServoWindowBar {
  bool shown = false;
  int32_t lo = 0, hi = 0;
  int32_t color = kServoWindowColor;  // kServoWindowCutColor when an end was cut to the bar
};
ServoWindowBar ComputeServoWindowBar(int left, int width, float halfWidth, float centre, float zRange);

// What the Z part shows: the history band between the smallest and largest stored value (cut to
// the bar) and the two-pixel marker of z, at the nearest end and in the edge colour when z lies
// at or beyond the servo window's edges or outside the bar.
struct ZMarkerBar {
  bool bandShown = false;
  int32_t bandLo = 0, bandHi = 0;
  bool markerShown = false;
  int32_t markerX = 0;
  int32_t markerColor = kZMarkerColor;
};
ZMarkerBar ComputeZMarkerBar(int left, int width, float z, float centre, float halfWidth, float zRange,
                             const ZHistory& history);

// The signal monitor gauge's limits for the servo window.
struct GaugeLimits {
  float minimum, maximum;
};
GaugeLimits ServoGaugeLimits(float servoSense, float centre, float halfWidth, float zRange);

}  // namespace quorra
