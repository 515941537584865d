#pragma once
// The ESD approach: the extra Z drive voltage on DAC output 6, its limits, and the ramp commands
// that extend it until tunnelling current appears or retract it. GUI-free; UI thread only.
#include <cstdint>
#include <optional>

namespace quorra {

// The ESD voltage last sent to output 6, and its limits (-max_z_volt .. +max_z_volt of the
// current buffer once the page takes them; -10 .. 10 before).
// The ESD voltage itself is the value last sent to DAC output 6 (EsdVoltage()).
struct EsdState {
  float minimum = -10.0f;
  float maximum = 10.0f;
  uint8_t senseFlag = 1;  // 1 while "Reverse Sense" is clear
};
extern EsdState g_esd;

// The value last sent to output 6, by this page or the inchworm page's Z offset.
float EsdVoltage();
// Takes the limits from the current buffer's max_z_volt.
void TakeEsdLimits();
// Counts of a voltage on the 4096-step scale: trunc(v x 2048 / maximum).
int32_t EsdCounts(float volts);
// A voltage within the limits is sent (counts kept within -2047 .. 2047) and kept; one outside
// them changes nothing. Refused, with one warning, while the maximum is 0. True when sent.
bool SetEsdVoltage(float volts);
// At a reached set-point a shown ESD page sets its kept voltage again, unless that is 0 V.
void ReapplyEsdVoltageAtSetpoint();
// Scroll bar position 0 .. 1000 of the voltage, and the voltage of a position.
int32_t EsdScrollPosition(float volts);
float EsdVoltageFromScroll(int32_t position);

// The ramp's time per step in us: the ramp's whole-volt span on the 4096-step scale over
// aux_dwell seconds. Nothing (and one warning) when the span is below 1 V or the limits coincide.
std::optional<float> EsdStepTime();
void ResetEsdWarnings();  // tests

// "Check for Tunneling" (mode 4), "Auto Check and Retract" (mode 3), "Retract", "STOP". A ramp
// that cannot be timed sends nothing; false then.
bool EsdCheckForTunneling(bool retractIfNone);
bool EsdRetract();
void EsdStop();

// Ramp start or end typed by the operator: kept only within the limits. True when taken.
bool SetEsdRampStart(float volts);
bool SetEsdRampEnd(float volts);

}  // namespace quorra
