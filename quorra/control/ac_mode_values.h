#pragma once
// The values of the "AC Mode Controls" window that the preference file stores, and what the
// preference file asks of that window through the control services.
#include <cstdint>

namespace quorra {

struct AcModeValues {
    float frequency;
    float driveAmplitude;
    float phaseGain;
    float phaseOffset;
    int16_t port;
    float frequencyIncrement;
    float driveIncrement;
    int32_t thresholds[8];  // 60, 125, 250, 500, 1k, 2k, 5k and 10k
    int32_t macFlag;
};
extern AcModeValues g_acModeValues;

}  // namespace quorra
