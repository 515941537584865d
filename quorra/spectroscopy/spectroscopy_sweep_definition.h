#pragma once
// The sweep record of a spectroscopy page: what a page hands to the controller for a fast or a
// slow sweep, plus the per-buffer counters and curve-pending flags that the reply pump shares
// with the page.
#include <cstdint>

namespace quorra {

struct SpectroscopySweepDefinition {
  uint8_t command = 0;        // 1 start, 0 stop, 2 continue, 255 update, 254 grid set-up
  uint8_t inputChannel = 0;   // digit of the Y input control
  uint8_t outputChannel = 0;  // digit of the driven output ('1' the bias output)
  uint8_t reverse = 0;
  uint8_t secondChannel = 0;  // fast: second input code; slow: paired output digit
  uint8_t zMode = 0;          // fast: 0, 1 or 5 (Z closed loop); slow: 7
  uint8_t thirdChannel = 0;
  uint8_t feedback = 0;
  float buffer = 0;  // current curve buffer as a float
  float averagingMode = 0;
  float averages = 0;
  float points = 0;
  float start = 0;
  float end = 0;
  float timePerPoint = 0;  // microseconds
  float repeat = 0;        // fast: dz steps + 1; slow: value of the paired output
  float liveValue = 0;
  float liveReadings[2] = {0, 0};
  int32_t averagingWord = 0;
  int32_t sweepCounters[78] = {};
  uint8_t curvePending[78] = {};
  float dz = 0;
  float limit = 0;
  uint8_t thirdInputCode = 0;
  int32_t pre_sweep_dly = 0;
};

// Exchanges two values in place: a falling sweep's start and end are turned round with it.
inline void SwapFloats(float& a, float& b)
{
  const float t = a;
  a = b;
  b = t;
}

}  // namespace quorra
