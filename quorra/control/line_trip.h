#pragma once
// The length of one forward and backward scan line in points, which the line rate is kept
// proportional to when overscan or the scanner's hysteresis change.
#include <cstdint>

namespace quorra {

// 2 x samples_x x (1 + 0.02 x OverscanXPrcnt + 0.01 x hysteresis x) for live buffer `buffer`.
double PointsPerLineTrip(int buffer);

// Samples the controller takes per scan point: for "Smooth Scan" and for "Max # Samples" of the
// Advanced Scan page, each 1 while its switch is off.
struct PointCounts {
  int32_t smoothing = 1;
  int32_t averaging = 1;
};
extern PointCounts g_pointCounts;

// Recomputes g_pointCounts for the current buffer: half of the controller clock units one point
// takes at its line rate, 1 to 50. Called after every change of size, speed, resolution,
// overscan or controller frequency.
void UpdatePointCounts();

}  // namespace quorra
