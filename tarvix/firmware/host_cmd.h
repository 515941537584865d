// Command dispatcher of the simulated controller and the handlers it owns: activation, output DACs
// with calibration and ramping, pulses, digital lines, high voltage, test mode, buffer parameters,
// input calibration and the periodic meter reply.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "firmware/hardware.h"

namespace firmware {

using Command = std::array<int32_t, kCommandSlotWords>;

constexpr int kDACIds = 11;
constexpr int kNoInputSlot = 20;
// One ramp step: 1/12,500 of full scale.
constexpr float kRampStep = 671.08856f;

// Microscope mode letter ('S', 'A', 'M'); also written by the library's buffer-parameter export,
// which runs on the caller's thread.
extern std::atomic<int32_t> gMode;
extern int32_t HVenabled;
extern int32_t gRampDAC;
struct DACCalibration {
  float offset;  // DAC units
  float gain;
};
extern DACCalibration gDACCalibration[kDACIds];
extern float gCurrentDACValue[12];
extern int32_t gDigitalLines[2];

// Words in a command with this code, the code included; 0 for a code the controller does not know.
int32_t CommandLength(int32_t code);
void HandleCommand(Command command);

void SetOutputDAC(unsigned dac, float value);
void ChangeOutputDAC(unsigned dac, float value);
// Last uncalibrated value set for a DAC id; 0 for ids that have none.
float CurrentDACValue(int32_t dac);
int32_t GetMode();
int ConvertChannel(int32_t inputId);
// Digital lines 1 and 2: 0 off, 1 on, 2 toggle.
void SetDigitalLine(int32_t line, int32_t value);
void Suspend();
void DisableMeter();
void DoMeterSlice();

// Power-on values of the module; the DAC calibrations and the high-voltage flag are also set up
// again at every start of the main loop.
void ResetHostCmd();
void InitDACCalibration();

}  // namespace firmware
