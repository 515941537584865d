#pragma once
// The length of one forward and backward scan line in points, which the line rate is kept
// proportional to when overscan or the scanner's hysteresis change.
namespace quorra {

// 2 x samples_x x (1 + 0.02 x OverscanXPrcnt + 0.01 x hysteresis x) for live buffer `buffer`.
double PointsPerLineTrip(int buffer);

}  // namespace quorra
