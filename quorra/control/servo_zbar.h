#pragma once
// The Z position bar of the Servo page (drawn into the page's control 248 below its offset scale):
// the servo window, and above it the Z history band and the Z marker.
#include "platform/window_handle.h"

namespace quorra {

// The servo window of the buffer (servo_range around ZCentre, over its full Z range), then the
// Z part from the history the meter updates fed, then the same window on the signal monitor's Z
// gauge. Paints only; nothing is recorded here.
void DrawServoZBar(WindowHandle page, int buffer);
void DrawServoWindowBar(WindowHandle page, float halfWidth, float centre, float zRange);
void DrawZBar(WindowHandle page, int buffer);

}  // namespace quorra
