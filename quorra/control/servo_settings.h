#pragma once
// The servo settings of the buffers as the Servo Control window and scripts change them: each
// setter limits the value, stores it into the buffer record (and into its group where the
// setting is shared), sends it to the controller and returns what was stored, so that the page
// only shows it. Slider positions (0 to 1000) convert both ways here. UI thread only.
#include <cstdint>
#include <optional>

namespace quorra {

struct BufferRecord;

// A calibration value that a setting divides by. When it is 0 (or not a number) the setting is
// refused: one warning names it and nothing is divided or sent; the warning comes again only
// after the value was usable in between.
bool RefuseZeroDivisor(float value, const char* name);
void ResetZeroDivisorWarnings();

// Slider positions and back. A divisor of 0 gives position 0 (display only; setters refuse).
int32_t GainSliderPosition(float gain);  // 200 log10(gain) + 600, 0 for a gain of 0 or below
float GainFromSlider(int32_t position);  // 10^(position x 0.005 - 3)
int32_t SetpointSliderPosition(float setpoint, const BufferRecord& record, bool logarithmic);
float SetpointFromSlider(int32_t position, const BufferRecord& record, bool logarithmic);
int32_t ServoRangeSliderPosition(float range, float zRange);
float ServoRangeFromSlider(int32_t position, float zRange);
int32_t ServoOffsetSliderPosition(const BufferRecord& record);
float ServoOffsetFromSlider(int32_t position, const BufferRecord& record);
int32_t BiasSliderPosition(float bias, float biasScale, float maxBias);
float BiasFromSlider(int32_t position, float biasScale, float maxBias);
int32_t ForceSliderPosition(float value, bool acMode);  // (force + 10) x 50, or amplitude x 100
float ForceFromSlider(int32_t position, bool acMode);

// The servo range's limits: 1 V up to half the Z range; a Z range below 2 V lowers the bottom
// limit to the top one instead of crossing them.
struct RangeLimits {
  float lo, hi;
};
RangeLimits ServoRangeLimits(float zRange);

// The offset field's value: the distance of ZCentre from the middle of the Z range in the Z
// display unit; and the volts of a typed value (mirrored with an inverse servo sense).
float ShownServoOffset(const BufferRecord& record);
std::optional<float> ServoOffsetFromShown(const BufferRecord& record, float shown);
// The range field's value in the Z display unit, and the volts of a typed one.
float ShownServoRange(const BufferRecord& record);
std::optional<float> ServoRangeFromShown(const BufferRecord& record, float shown);

// The bias scale of the bias slider: 1.0, or 0.1 with "10%".
extern float g_biasScale;

// Setters of the Servo page. Those returning an optional refuse (nothing stored or sent) when a
// divisor they need is 0. `switched` reports whether the gain turned the servo on or off.
float ApplyIntegralGain(int buffer, float gain, bool* switched = nullptr);
float ApplyProportionalGain(int buffer, float gain, bool* switched = nullptr);
std::optional<float> ApplyServoRange(int buffer, float range);
std::optional<float> ApplyServoOffset(int buffer, float offset);
float ApplyCurrentSetpoint(int buffer, float setpoint);
std::optional<float> ApplyTipBias(int buffer, float bias);
float ApplyForceSetpoint(int buffer, float value);
float StoreForceSetpoint(int buffer, float value);
bool ServoIsOff(const BufferRecord& record);

// The live point-spectroscopy and electrochemistry pages whose windows exist take the bias as their
// first output value; with `pointPageAlways` the point page takes it whether or not its window is up
// (the parameters sent for a buffer), the electrochemistry page still only with its window.
void ShowBiasOnLivePages(float bias, bool pointPageAlways = false);

// "Servo Off": the gains saved per buffer when the servo was switched off (-1 nothing saved).
struct SavedServoGains {
  float integral[30];
  float proportional[30];
};
void ForgetSavedGains(SavedServoGains& saved);
// Box set: saves the gains of every member of the buffer's group (unless the buffer has saved
// gains already), then both gains of the buffer, and with them its group, become 0.
void SwitchServoOff(SavedServoGains& saved, int buffer);
// Box cleared: every member of the group that has saved gains gets its own back, the buffer's
// are sent, and the saved entries of the group are forgotten; without saved gains the present
// ones are applied again.
void SwitchServoOn(SavedServoGains& saved, int buffer);

// The Advanced page's settings.
float SetPulseBias(int buffer, float value);     // within +-Parameter_22
float SetPulseDuration(float value);             // 0 .. 65535 us
float SetPulseLift(int buffer, float dz);        // within +- the Z range in Angstrom
int32_t SetAutoOptimizePeriod(int32_t seconds);  // at least 1 s; the buffer parameters carry it
// "Sample" (0) or "Probe" (1) for the buffer (and its group in buffer mode 0); true when
// BiasAppliedTo of the buffer changed, which is when the caller reverses the bias.
bool SetBiasAppliedTo(int buffer, int32_t target);
// The input-stage gain index 0..4 of the buffer (and its group): sent, and the set-point kept
// inside the new set-point range and sent again.
void SetInputGain(int buffer, int32_t index);
// The low-pass filter (kHz) of the buffer (and its group), sent as 'u'.
void SetInputFilter(int buffer, float kiloHertz);

// The inchworm page's Z offset: limited to +-max_z_volt and sent to DAC output 6 as
// int(v x 2048 / max_z_volt) within -2047 .. 2047. Refused (nothing sent) for a zero maximum.
std::optional<float> SetZOffset(float volts, float maxZVolt);

// What a running spectroscopy sweep takes over from the Servo page. The range, gain and set-point
// scales are blanked while the live point-spectroscopy page sweeps a control coded 'M' (a motion),
// "S2" or "S6", or "S1" or "S3" with the servo off during the sweep. The bias is hidden while that
// page sweeps "S1" or "S2", or the electrochemistry page sweeps an output of digit '1'.
bool SweepTakesServoGroups();
bool SweepTakesBias();

}  // namespace quorra
