#pragma once
// The values of the "AC Mode Controls" window that the preference file stores, and what the
// preference file asks of that window. The window installs g_acModeWindow when it exists.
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

class CACModeDlg {
public:
    virtual ~CACModeDlg() = default;
    // Reads every value back from the AC-mode control into g_acModeValues; 0 when all were read,
    // -1 when the control raised an error.
    virtual int ReadParameters() = 0;
    // Connects the control and writes the stored values to it.
    virtual void Connect() = 0;
};
extern CACModeDlg* g_acModeWindow;

}  // namespace quorra
