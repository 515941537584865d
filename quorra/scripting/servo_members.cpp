// Servo, bias, pulses and the scanner calibration. Setters take the Servo page's own paths, so the
// page shows the values and the controller receives them; values that divide by the scanner's z
// sensitivity are refused while it is 0.
#include <cmath>

#include "control/controller_base.h"
#include "control/services.h"
#include "control/servo_settings.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "platform/app_windows.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"
#include "scripting/script_ticker.h"

namespace quorra::automation {

namespace {

const float* Cal()
{
  return CurrentRecord().calibration.values;
}
float ZSensitivity()
{
  return Cal()[kCalZSens];
}
bool HasZSensitivity()
{
  return ZSensitivity() != 0.0f && std::isfinite(ZSensitivity());
}
float ServoSense()
{
  return Cal()[kCalServoSense];
}
bool ServoOn()
{
  return !ServoIsOff(CurrentRecord());
}

Value GetTipBias(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().tip_bias);
}
// The servo values go through the Servo page's setters, so the page shows them; without the page
// they are not set.
void ApplyOnServoPage(ServoPageValue which, float value)
{
  control().ApplyServoPageValue(which, g_currentBuffer, value);
}

void PutTipBias(MemberCall& c)
{
  ApplyOnServoPage(kServoTipBias, c.Single(0));
}

Value GetZbiasMember(MemberCall&)
{
  return Value::MakeSingle(quorra::GetZbias());
}
void PutZbias(MemberCall& c)
{
  if (ServoOn())
    ShowWarning(MainFrameWindow(), "Script Error: SetZBias does not work when servo is ON");
  else
    g_controller->DefineFloatParameter(g_currentBuffer, 'Z', c.Single(0));
  c.self.lastZbias = c.Single(0);
}

Value GetZPosition(MemberCall&)
{
  const float s = ServoSense() == 1.0f ? 1.0f : -1.0f;
  return Value::MakeSingle(s * quorra::GetZbias() * ZSensitivity() * 0.1f);
}
void PutZPosition(MemberCall& c)
{
  if (ServoOn()) {
    ShowWarning(MainFrameWindow(), "Script Error: SetZPosition does not work when servo is ON");
    return;
  }
  if (!HasZSensitivity()) return;
  const float s = ServoSense() == 1.0f ? 1.0f : -1.0f;
  g_controller->DefineFloatParameter(g_currentBuffer, 'Z', s * c.Single(0) / (ZSensitivity() * 0.1f));
}

// The unit conversions of the values a script reads back run in double precision and are rounded to
// Single once: single-precision steps would add their own rounding, so that a range set to 6 nm
// would read 6.0000005.
Value GetServoRange(MemberCall&)
{
  return Value::MakeSingle(float(double(ZSensitivity()) * CurrentRecord().servo_range * 0.1));
}
void PutServoRange(MemberCall& c)
{
  if (!HasZSensitivity()) return;
  ApplyOnServoPage(kServoRangeValue, float(double(c.Single(0)) * 10.0 / ZSensitivity()));
}

double OffsetBase()
{
  return double(Cal()[11]) * 0.01 * Cal()[kCalMaxZVolt];
}
Value GetServoOffset(MemberCall&)
{
  return Value::MakeSingle(float((CurrentRecord().z_bias - OffsetBase()) * ZSensitivity() * 0.1 * ServoSense()));
}
void PutServoOffset(MemberCall& c)
{
  if (!HasZSensitivity()) return;
  ApplyOnServoPage(kServoOffsetValue, float(double(c.Single(0)) * 10.0 / ZSensitivity() * ServoSense() + OffsetBase()));
}

Value GetForceSetpoint(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().force_setpnt);
}
void PutForceSetpoint(MemberCall& c)
{
  ApplyOnServoPage(kServoForceSetpoint, c.Single(0));
}

Value GetCurrentSetpoint(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().setpoint);
}
void PutCurrentSetpoint(MemberCall& c)
{
  ApplyOnServoPage(CurrentRecord().stm_log_on ? kServoCurrentSetpointLog : kServoCurrentSetpoint, c.Single(0));
}

Value GetPulseBias(MemberCall&)
{
  return Value::MakeSingle(g_scanSettings.pulse_bias);
}
// The pulse values go through the pulse page, so that an open page shows what the script set.
void PutPulseBias(MemberCall& c)
{
  control().SetPagePulseBias(g_currentBuffer, c.Single(0));
}
// The duration is kept in microseconds; milliseconds convert in double precision, so that a set value
// reads back as it was given.
Value GetPulseDurationMS(MemberCall&)
{
  return Value::MakeSingle(float(g_scanSettings.pulse_length / 1000.0));
}
void PutPulseDurationMS(MemberCall& c)
{
  control().SetPagePulseDuration(g_currentBuffer, float(double(c.Single(0)) * 1000.0));
}
Value GetPulseDeltaZ(MemberCall&)
{
  return Value::MakeSingle(g_scanSettings.pulse_dz);
}
// The lift is kept within the Z range as a typed one is: the controller would turn a larger one into
// a DAC level without clipping.
void PutPulseDeltaZ(MemberCall& c)
{
  SetPulseLift(g_currentBuffer, c.Single(0));
  control().ShowPulseValues();
}

Value CallApplyTipPulse(MemberCall&)
{
  g_controller->ApplyTipPulse(g_scanSettings.pulse_length, g_scanSettings.pulse_bias);
  return Value::MakeShort(1);
}
Value CallApplyZPulse(MemberCall&)
{
  g_controller->ApplyZPulse(g_scanSettings.pulse_length, g_scanSettings.pulse_dz);
  return Value::MakeShort(1);
}

Value GetZServoLoop(MemberCall&)
{
  return Value::MakeBool(ServoOn());
}
// The servo is switched as the Servo page's "Servo Off" box does it; the script then waits about
// 100 ms for the loop to settle.
void PutZServoLoop(MemberCall& c)
{
  if (!RegisteredWindow(WindowId::ServoPage)) return;
  control().SetServoOff(!c.Bool(0));
  ApplyOnServoPage(kServoOffsetValue, CurrentRecord().z_bias);
  ScriptTicker::Instance().PauseScript(100);
  c.HoldReplyWhileSuspended();
}

Value CallClearCalibrationList(MemberCall&)
{
  return Value::MakeBool(true);
}

constexpr MemberHandler kServoMembers[] = {
    {7, GetTipBias, PutTipBias, nullptr},
    {33, GetZbiasMember, PutZbias, nullptr},
    {50, GetZServoLoop, PutZServoLoop, nullptr},
    {38, GetServoRange, PutServoRange, nullptr},
    {39, GetPulseBias, PutPulseBias, nullptr},
    {40, GetPulseDurationMS, PutPulseDurationMS, nullptr},
    {41, GetPulseDeltaZ, PutPulseDeltaZ, nullptr},
    {42, GetServoOffset, PutServoOffset, nullptr},
    {44, GetForceSetpoint, PutForceSetpoint, nullptr},
    {45, GetCurrentSetpoint, PutCurrentSetpoint, nullptr},
    {62, GetZPosition, PutZPosition, nullptr},
    {112, nullptr, nullptr, CallClearCalibrationList},
    {166, nullptr, nullptr, CallApplyTipPulse},
    {167, nullptr, nullptr, CallApplyZPulse},
};

}  // namespace

std::span<const MemberHandler> ServoMemberHandlers()
{
  return kServoMembers;
}

}  // namespace quorra::automation
