#pragma once
// The values of the "AC Mode Controls" window that the preference file stores, and what the
// preference file asks of that window through the control services.
#include <cstdint>

namespace quorra {

// The members start at the window's start values: a preference set without AC keys connects the
// controller with these, so it never gets a zero frequency or drive.
struct AcModeValues {
  float frequency = 25.0f;
  float driveAmplitude = 10.0f;
  float phaseGain = 1.0f;
  float phaseOffset = 0.0f;
  int16_t port = 1;
  float frequencyIncrement = 1.0f;
  float driveIncrement = 0.01f;
  int32_t thresholds[8] = {};  // 60, 125, 250, 500, 1k, 2k, 5k and 10k
  int32_t macFlag = 0;
};
extern AcModeValues g_acModeValues;

}  // namespace quorra
