/*
 * Limits servo, bias, pulse and input settings, stores them in the buffer records or
 * g_scanSettings, and passes those the controller needs to g_controller. Paired functions convert
 * values to slider positions or displayed units and back. The Apply functions clamp, store through
 * ForServoGroup, send for the one buffer given and return the value kept. Where a zero calibration
 * divisor would spoil a setting, RefuseZeroDivisor warns and the setter returns nullopt with
 * nothing changed. The last two functions tell from the swept control's code whether a running
 * sweep takes the servo groups or the bias.
 */
#include "control/servo_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "control/controller_base.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/servo_scale.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/deferred_action.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

float g_biasScale = 1.0f;

namespace {

// Names whose zero value was reported and not usable since.
std::set<std::string> g_reportedZeroDivisors;

bool UsableServoDivisor(float divisor)
{
  return divisor != 0.0f && std::isfinite(divisor);
}

// Calls fn(index, record) on the buffer and, when it is grouped (and `shared`), on every buffer of its group
// from the first while the id matches.
template <typename Fn>
void ForServoGroup(int buffer, bool shared, Fn fn)
{
  if (!shared || !IsBufferGrouped(buffer)) {
    fn(buffer, BufferAt(buffer));
    return;
  }
  int first = 0;
  FindGroupFirstBuffer(buffer, first);
  const int32_t id = BufferAt(buffer).Group_id;
  // The members of a group must lie next to each other, as the walk ends at the first buffer with
  // another id.
  for (int b = first; b < MaxBuffers && BufferAt(b).Group_id == id; ++b) fn(b, BufferAt(b));
}

// The settings stored for the group in buffer mode 0 only (a bias series keeps its own).
bool ServoSharedInBufferMode0()
{
  return g_scanSettings.buffer_mode == 0;
}

int32_t ServoSliderPosition(double p)
{
  // Converting a NaN or a value beyond int32_t to an integer is undefined, so both are caught
  // here. The slider's own travel is not enforced.
  if (!std::isfinite(p)) return 0;
  return static_cast<int32_t>(std::clamp(p, -1.0e6, 1.0e6));
}

float LimitServoGain(float gain)
{
  // Exactly 0 is kept because it means off; a tiny gain such as 0.0002 is raised to 0.001, the
  // bottom of the gain slider.
  return gain == 0.0f ? 0.0f : std::clamp(gain, 0.001f, 100.0f);
}

float ApplyServoGain(int buffer, float gain, int letter, bool* switched)
{
  gain = LimitServoGain(gain);
  // Read before the store, which overwrites the gains this comparison needs.
  const bool wasOff = ServoIsOff(BufferAt(buffer));
  ForServoGroup(buffer, true, [&](int, BufferRecord& r) { (letter == 'g' ? r.i_servo_gain : r.p_servo_gain) = gain; });
  g_controller->DefineFloatParameter(buffer, letter, gain);
  if (switched) *switched = wasOff != ServoIsOff(BufferAt(buffer));
  return gain;
}

}  // namespace

// True means the caller must give up. A usable value forgets the earlier report, so a later zero
// under the same name warns again.
bool RefuseZeroDivisor(float value, const char* name)
{
  if (UsableServoDivisor(value)) {
    g_reportedZeroDivisors.erase(name);
    return false;
  }
  // The name is recorded before the message box opens, so further refusals under that name stay
  // silent.
  if (g_reportedZeroDivisors.insert(name).second)
    ShowWarning(MainFrameWindow(),
                FormatC("The calibration value %s is 0: the setting cannot be applied.", name).c_str());
  return true;
}

void ResetZeroDivisorWarnings()
{
  g_reportedZeroDivisors.clear();
}

int32_t GainSliderPosition(float gain)
{
  // Five decades share 1000 steps: gain 0.001 gives 0, 1 gives 600 and 100 gives 1000. Gain 0 also
  // shows at 0, yet GainFromSlider turns position 0 into 0.001, so the slider alone cannot express
  // off.
  return gain > 0.0f ? ServoSliderPosition(200.0 * std::log10(gain) + 600.0) : 0;
}

float GainFromSlider(int32_t position)
{
  return static_cast<float>(std::pow(10.0, position * 0.005 - 3.0));
}

int32_t SetpointSliderPosition(float setpoint, const BufferRecord& record, bool logarithmic)
{
  const SetpointScale scale = SetpointScaleOf(record);
  // Each decade takes 250 steps. With full scale 10 and minExponent -3, a set-point of 1 stands at
  // 750 here and at 100 on the linear scale.
  if (logarithmic) return setpoint > 0.0f ? ServoSliderPosition((std::log10(setpoint) - scale.minExponent) * 250.0) : 0;
  return scale.fullScale > 0.0 ? ServoSliderPosition(setpoint * 1000.0 / scale.fullScale) : 0;
}

float SetpointFromSlider(int32_t position, const BufferRecord& record, bool logarithmic)
{
  const SetpointScale scale = SetpointScaleOf(record);
  if (logarithmic) return static_cast<float>(std::pow(10.0, scale.minExponent + position * 0.004));
  return static_cast<float>(position * scale.fullScale / 1000.0);
}

int32_t ServoRangeSliderPosition(float range, float zRange)
{
  // The slider's 1000 steps cover half the Z range, the upper limit of ServoRangeLimits: range 50
  // of 200 stands at 500.
  return UsableServoDivisor(zRange) ? ServoSliderPosition(range * 2000.0 / zRange) : 0;
}

float ServoRangeFromSlider(int32_t position, float zRange)
{
  return position * zRange / 2000.0f;
}

int32_t ServoOffsetSliderPosition(const BufferRecord& record)
{
  return UsableServoDivisor(record.range_z) ? ServoSliderPosition(ZCentre(record) * 1000.0 / record.range_z) : 0;
}

float ServoOffsetFromSlider(int32_t position, const BufferRecord& record)
{
  // The slider holds the window centre, not z_bias. With range_z 200 and a mirrored axis, position
  // 250 is a centre of 50 V and so a z_bias of 150, which ServoOffsetSliderPosition turns back
  // into 250.
  const float v = position * record.range_z / 1000.0f;
  return record.calibration.values[kCalServoSense] == 1.0f ? v : record.range_z - v;
}

int32_t BiasSliderPosition(float bias, float biasScale, float maxBias)
{
  // The scale runs from minus to plus biasScale x maxBias, with zero bias at 500. For a maximum of
  // 10 and scale 1, 2.5 V gives 12.5 x 1000 / 20 = 625.
  const double span = 2.0 * biasScale * maxBias;
  return UsableServoDivisor(static_cast<float>(span))
             ? ServoSliderPosition((bias + biasScale * maxBias) * 1000.0 / span)
             : 0;
}

float BiasFromSlider(int32_t position, float biasScale, float maxBias)
{
  return position * (2.0f * biasScale * maxBias) / 1000.0f - biasScale * maxBias;
}

int32_t ForceSliderPosition(float value, bool acMode)
{
  // AC mode uses 0 to 10 over the 1000 steps, the other modes -10 to 10 with zero at 500.
  return ServoSliderPosition(acMode ? value * 100.0 : (value + 10.0) * 50.0);
}

float ForceFromSlider(int32_t position, bool acMode)
{
  return acMode ? position * 0.01f : position * 0.02f - 10.0f;
}

RangeLimits ServoRangeLimits(float zRange)
{
  const float hi = zRange / 2.0f;
  // The lower limit is 1 V, but drops to half the Z range when that is smaller, because std::clamp
  // needs lo not above hi.
  return {std::min(1.0f, hi), hi};
}

float ShownServoOffset(const BufferRecord& record)
{
  const float unit = record.z_unit_factor;
  if (!UsableServoDivisor(unit)) return 0.0f;
  // The shown offset counts from mid-range: range_z 200, centre 120, sensitivity 50 and unit
  // factor 10 give 20 x 50 / 10 = 100. ServoOffsetFromShown reverses this, then mirrors the centre
  // back into z_bias.
  return (ZCentre(record) - record.range_z / 2.0f) * record.calibration.values[kCalZSens] / unit;
}

std::optional<float> ServoOffsetFromShown(const BufferRecord& record, float shown)
{
  const float zSens = record.calibration.values[kCalZSens];
  if (RefuseZeroDivisor(zSens, "z_v_to_angs")) return std::nullopt;
  const float centre = shown / zSens * record.z_unit_factor + record.range_z / 2.0f;
  return record.calibration.values[kCalServoSense] == 1.0f ? centre : record.range_z - centre;
}

float ShownServoRange(const BufferRecord& record)
{
  const float unit = record.z_unit_factor;
  return UsableServoDivisor(unit) ? record.servo_range * record.calibration.values[kCalZSens] / unit : 0.0f;
}

std::optional<float> ServoRangeFromShown(const BufferRecord& record, float shown)
{
  const float zSens = record.calibration.values[kCalZSens];
  if (RefuseZeroDivisor(zSens, "z_v_to_angs")) return std::nullopt;
  return shown * record.z_unit_factor / zSens;
}

bool ServoIsOff(const BufferRecord& record)
{
  // Both gains must be off; either one above 0 keeps the servo on.
  return record.i_servo_gain <= 0.0f && record.p_servo_gain <= 0.0f;
}

float ApplyIntegralGain(int buffer, float gain, bool* switched)
{
  return ApplyServoGain(buffer, gain, 'g', switched);
}

float ApplyProportionalGain(int buffer, float gain, bool* switched)
{
  return ApplyServoGain(buffer, gain, 'p', switched);
}

std::optional<float> ApplyServoRange(int buffer, float range)
{
  BufferRecord& own = BufferAt(buffer);
  if (RefuseZeroDivisor(own.range_z, "Z range")) return std::nullopt;
  const RangeLimits limits = ServoRangeLimits(own.range_z);
  range = std::clamp(range, limits.lo, limits.hi);
  const float old = own.servo_range;
  // Taken before the loop, which overwrites the old range in this buffer too. Going from 50 to 25
  // gives 0.5, so a colour window of -40 to 40 becomes -20 to 20. An old range of 0 leaves the
  // windows unscaled.
  const float factor = old != 0.0f ? range / old : 1.0f;
  ForServoGroup(buffer, true, [&](int, BufferRecord& r) {
    r.co_window_lo *= factor;
    r.co_window_hi *= factor;
    r.display_offset *= factor;
    r.servo_range = range;
    r.display_span = r.co_window_hi - r.co_window_lo;
  });
  RefreshZRangeViews();
  g_controller->DefineFloatParameter(buffer, 'f', range);
  PostRedrawAction(1, 4);
  return range;
}

std::optional<float> ApplyServoOffset(int buffer, float offset)
{
  const float zRange = BufferAt(buffer).range_z;
  if (RefuseZeroDivisor(zRange, "Z range")) return std::nullopt;
  offset = std::clamp(offset, 0.0f, zRange);
  // Unlike the other servo settings, the offset goes to every buffer, whatever its group.
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).z_bias = offset;
  g_controller->DefineFloatParameter(buffer, 'z', offset);
  g_controller->DefineDataSources();
  if (RegisteredWindow(WindowId::PointSpectroscopyPage)) spectroscopy().SyncBiasFromServo(0, offset);
  return offset;
}

float ApplyCurrentSetpoint(int buffer, float setpoint)
{
  const SetpointScale scale = SetpointScaleOf(BufferAt(buffer));
  // The limits depend on this buffer's preamplifier and input gain; the clamped result is then
  // given to the whole group.
  setpoint = static_cast<float>(std::clamp<double>(setpoint, scale.minimum, scale.fullScale));
  ForServoGroup(buffer, true, [&](int, BufferRecord& r) { r.setpoint = setpoint; });
  g_controller->DefineSetpoint(buffer, setpoint);
  return setpoint;
}

std::optional<float> ApplyTipBias(int buffer, float bias)
{
  const float maxBias = BufferAt(buffer).calibration.values[kCalMaxBias];
  if (RefuseZeroDivisor(maxBias, "Parameter_22 (maximum bias)")) return std::nullopt;
  const float limit = std::fabs(maxBias);
  bias = std::clamp(bias, -limit, limit);
  ForServoGroup(buffer, ServoSharedInBufferMode0(), [&](int, BufferRecord& r) { r.tip_bias = bias; });
  // The controller gets the bias as a share of 10: a maximum of 5 and a bias of 2 send 4. The
  // limit uses the absolute maximum, but the division keeps its sign, so a maximum of -5 sends -4.
  g_controller->DefineFloatParameter(buffer, 't', bias * 10.0f / maxBias);
  PostRedrawAction(1, 4);
  g_controller->DefineDataSources();
  ShowBiasOnLivePages(bias);
  return bias;
}

// The live pages show the bias as their first output.
void ShowBiasOnLivePages(float bias, bool pointPageAlways)
{
  // Slot 0 is the point page and slot 1 the EC page. pointPageAlways skips the window test for the
  // point page only.
  if (pointPageAlways || RegisteredWindow(WindowId::PointSpectroscopyPage)) spectroscopy().SetOutput1Value(0, bias);
  if (RegisteredWindow(WindowId::EcPage)) spectroscopy().SetOutput1Value(1, bias);
}

float ApplyForceSetpoint(int buffer, float value)
{
  const BufferRecord& own = BufferAt(buffer);
  const bool acMode = own.op_mode == 'A' && own.sub_mode == 'M';
  value = std::clamp(value, acMode ? 0.0f : -10.0f, 10.0f);
  ForServoGroup(buffer, ServoSharedInBufferMode0(), [&](int, BufferRecord& r) { r.force_setpnt = value; });
  const bool biasTarget = CurrentControllerSettingsInputs().biasTargetOption != 0;
  // Only op_mode 'A' with the bias-target option set uses output 8, where a value of 10 becomes
  // 524287. Otherwise the force goes out under 't', the letter ApplyTipBias also uses.
  if (!biasTarget || own.op_mode != 'A') {
    g_controller->DefineFloatParameter(buffer, 't', value);
    PostRedrawAction(1, 4);
  } else {
    g_controller->SetDac(8, value * 52428.7f);
  }
  return value;
}

float StoreForceSetpoint(int buffer, float value)
{
  // Stores without sending anything to the controller, and allows -10 to 10 in AC mode too, unlike
  // ApplyForceSetpoint.
  value = std::clamp(value, -10.0f, 10.0f);
  ForServoGroup(buffer, ServoSharedInBufferMode0(), [&](int, BufferRecord& r) { r.force_setpnt = value; });
  return value;
}

void ForgetSavedGains(SavedServoGains& saved)
{
  // -1 marks a buffer with nothing saved; LimitServoGain never returns it, so it cannot be
  // confused with a limited gain.
  std::fill(std::begin(saved.integral), std::end(saved.integral), -1.0f);
  std::fill(std::begin(saved.proportional), std::end(saved.proportional), -1.0f);
}

void SwitchServoOff(SavedServoGains& saved, int buffer)
{
  // A second switch-off must not save again, or the zeros now in the records would replace the
  // gains to be restored.
  if (saved.integral[buffer] == -1.0f) {
    ForServoGroup(buffer, true, [&](int b, BufferRecord& r) {
      saved.integral[b] = r.i_servo_gain;
      saved.proportional[b] = r.p_servo_gain;
    });
  }
  ApplyIntegralGain(buffer, 0.0f);
  ApplyProportionalGain(buffer, 0.0f);
}

void SwitchServoOn(SavedServoGains& saved, int buffer)
{
  // With nothing saved, the buffer's present gains are limited, spread over its group and sent
  // again.
  if (saved.integral[buffer] == -1.0f) {
    ApplyIntegralGain(buffer, BufferAt(buffer).i_servo_gain);
    ApplyProportionalGain(buffer, BufferAt(buffer).p_servo_gain);
    return;
  }
  // Each member gets its own gains back, not the current buffer's spread over the group.
  ForServoGroup(buffer, true, [&](int b, BufferRecord& r) {
    if (saved.integral[b] != -1.0f) {
      r.i_servo_gain = LimitServoGain(saved.integral[b]);
      r.p_servo_gain = LimitServoGain(saved.proportional[b]);
    }
    // Clearing the marks lets the next SwitchServoOff save fresh gains.
    saved.integral[b] = saved.proportional[b] = -1.0f;
  });
  // Sent after the loop so that the controller receives the restored gains of this buffer.
  g_controller->DefineFloatParameter(buffer, 'g', BufferAt(buffer).i_servo_gain);
  g_controller->DefineFloatParameter(buffer, 'p', BufferAt(buffer).p_servo_gain);
}

float SetPulseBias(int buffer, float value)
{
  // The pulse bias is one setting shared by all buffers; the given buffer only supplies the limit.
  const float limit = std::fabs(BufferAt(buffer).calibration.values[kCalMaxBias]);
  g_scanSettings.pulse_bias = std::clamp(value, -limit, limit);
  return g_scanSettings.pulse_bias;
}

float SetPulseDuration(float value)
{
  g_scanSettings.pulse_length = std::clamp(value, 0.0f, 65535.0f);
  return g_scanSettings.pulse_length;
}

float SetPulseLift(int buffer, float dz)
{
  const BufferRecord& r = BufferAt(buffer);
  // Full Z range times sensitivity bounds the lift both ways: 200 V at 50 per volt allows -10000
  // to 10000.
  const float limit = std::fabs(r.range_z * r.calibration.values[kCalZSens]);
  g_scanSettings.pulse_dz = std::clamp(dz, -limit, limit);
  return g_scanSettings.pulse_dz;
}

int32_t SetAutoOptimizePeriod(int32_t seconds)
{
  g_scanSettings.auto_optimize_period = std::max<int32_t>(1, seconds);
  return g_scanSettings.auto_optimize_period;
}

bool SetBiasAppliedTo(int buffer, int32_t target)
{
  // Compared before the store and for this buffer alone; differences in other group members do not
  // count.
  const bool changed = BufferAt(buffer).BiasAppliedTo != target;
  ForServoGroup(buffer, ServoSharedInBufferMode0(), [&](int, BufferRecord& r) { r.BiasAppliedTo = target; });
  return changed;
}

void SetInputGain(int buffer, int32_t index)
{
  index = std::clamp<int32_t>(index, 0, 4);
  // The gain must be stored first, because SetpointScaleOf reads it from the record to find the
  // new set-point limits.
  ForServoGroup(buffer, true, [&](int, BufferRecord& r) { r.Prog_inp_gain = index; });
  g_controller->DefineBoolParameter(6, index);
  BufferRecord& own = BufferAt(buffer);
  const SetpointScale scale = SetpointScaleOf(own);
  const float kept = static_cast<float>(std::clamp<double>(own.setpoint, scale.minimum, scale.fullScale));
  // The group's set-points are overwritten only when this buffer's no longer fits. With conversion
  // 1 and a new stage gain of 10, full scale falls to 1, so a set-point of 5 becomes 1.
  if (kept != own.setpoint) ForServoGroup(buffer, true, [&](int, BufferRecord& r) { r.setpoint = kept; });
  g_controller->DefineSetpoint(buffer, own.setpoint);
}

void SetInputFilter(int buffer, float kiloHertz)
{
  ForServoGroup(buffer, true, [&](int, BufferRecord& r) { r.Input_filter = kiloHertz; });
  g_controller->DefineFloatParameter(buffer, 'u', kiloHertz);
}

std::optional<float> SetZOffset(float volts, float maxZVolt)
{
  if (RefuseZeroDivisor(maxZVolt, "max_z_volt")) return std::nullopt;
  const float limit = std::fabs(maxZVolt);
  volts = std::clamp(volts, -limit, limit);
  // With a maximum of 10, 5 V gives code 1024, while 10 V gives 2048 and is cut to 2047.
  // g_dacOutputVolts keeps the clamped volts, not the rounded code.
  const int32_t code = std::clamp(static_cast<int32_t>(volts * 2048.0f / maxZVolt), -2047, 2047);
  g_controller->SetDac(6, static_cast<float>(code));
  g_dacOutputVolts[6] = volts;
  return volts;
}

namespace {

// The code of the control the live page of the slot sweeps, empty while it does not sweep.
std::string SweptCode(int slot)
{
  const SpectroscopyPage* page = g_spectroscopyPages[slot];
  if (!page || spectroscopy().IsSweeping(slot) == 0) return {};
  // The index is checked before it selects a code, as the page may have no valid control chosen.
  if (page->sweep_index < 0 || page->sweep_index >= kProfileControls) return {};
  const char* code = page->profile.codes[page->sweep_index];
  // The length is bounded by the array, so a code that fills it without a terminating zero is
  // still read correctly.
  return std::string(code, strnlen(code, sizeof page->profile.codes[0]));
}

}  // namespace

bool SweepTakesServoGroups()
{
  const std::string code = SweptCode(0);
  if (code.empty()) return false;
  // These codes count whatever the servo setting; S1 and S3 count only while IVservo_on is 0. An
  // idle page gives an empty code and has already returned false.
  if (code[0] == 'M' || code == "S2" || code == "S6") return true;
  return (code == "S1" || code == "S3") && g_spectroscopyPages[0]->IVservo_on == 0;
}

bool SweepTakesBias()
{
  const std::string point = SweptCode(0);
  if (point == "S1" || point == "S2") return true;
  const std::string ec = SweptCode(1);
  // On slot 1 the second character decides, so the length is tested before it is read.
  return ec.size() >= 2 && ec[1] == '1';
}

}  // namespace quorra
