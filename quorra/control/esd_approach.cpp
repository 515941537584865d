/*
 * Sets an extra voltage on DAC output 6 and starts, retracts and stops ramps of it. The limits in
 * g_esd bound the accepted voltages and set the scale of the conversions to counts and scroll
 * positions. Ramp start, end, dwell and step live in g_esdRamp. Both ramp commands first ask
 * EsdStepTime for the time per step and give up before touching the controller when it has none.
 */
#include "control/esd_approach.h"

#include <algorithm>
#include <cmath>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/services.h"
#include "control/servo_settings.h"
#include "data/buffer_banks.h"
#include "data/header_values.h"
#include "data/scan_settings.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"

namespace quorra {

EsdState g_esd;

namespace {

float& RampFrom()
{
  return g_esdRamp[0];
}
float& RampTo()
{
  return g_esdRamp[1];
}
float RampDwell()
{
  return g_esdRamp[2];
}
float RampStep()
{
  return g_esdRamp[3];
}

bool EsdWithinLimits(float volts)
{
  // A NaN fails both comparisons and so counts as outside the limits.
  return volts >= g_esd.minimum && volts <= g_esd.maximum;
}

// One warning per kind of untimed ramp until a ramp could be timed again.
bool g_esdRampWarned = false;

void SendRamp(int32_t mode, float stepTime)
{
  g_controller->CenterZ(mode, 6, g_esd.senseFlag, EsdCounts(RampFrom()), EsdCounts(RampTo()),
                        static_cast<int32_t>(stepTime), EsdCounts(RampStep()));
}

}  // namespace

float EsdVoltage()
{
  return g_dacOutputVolts[6];
}

void TakeEsdLimits()
{
  const float maxZ = CurrentRecord().calibration.values[kCalMaxZVolt];
  g_esd.minimum = -maxZ;
  g_esd.maximum = maxZ;
}

int32_t EsdCounts(float volts)
{
  // With a maximum of 10 V, 5 V gives 1024 counts. A maximum of 0 gives 0 counts instead of a
  // division by zero.
  return g_esd.maximum != 0.0f ? static_cast<int32_t>(volts * 2048.0f / g_esd.maximum) : 0;
}

bool SetEsdVoltage(float volts)
{
  if (RefuseZeroDivisor(g_esd.maximum, "max_z_volt")) return false;
  if (!EsdWithinLimits(volts)) return false;
  // The full maximum converts to 2048 counts, which the clamp lowers to 2047; the voltage kept
  // below is the one asked for.
  g_controller->SetDac(6, static_cast<float>(std::clamp(EsdCounts(volts), -2047, 2047)));
  g_dacOutputVolts[6] = volts;
  return true;
}

// Output 6 is also the inchworm page's Z offset: only the ESD page in use sends its voltage there.
void ReapplyEsdVoltageAtSetpoint()
{
  if (EsdVoltage() != 0.0f && control().IsEsdPageVisible()) control().ReapplyEsdVoltage();
}

int32_t EsdScrollPosition(float volts)
{
  const float span = g_esd.maximum - g_esd.minimum;
  return span > 0.0f ? static_cast<int32_t>((volts - g_esd.minimum) * 1000.0f / span) : 0;
}

float EsdVoltageFromScroll(int32_t position)
{
  // Undoes EsdScrollPosition for limits symmetric about 0: at -10 .. 10 V, position 500 gives 500
  // / 50 - 10 = 0 V.
  return g_esd.maximum != 0.0f ? position / (1000.0f / (2.0f * g_esd.maximum)) + g_esd.minimum : g_esd.minimum;
}

std::optional<float> EsdStepTime()
{
  const float span = std::fabs(std::trunc(RampFrom() - RampTo()));
  const float scale = g_esd.maximum - g_esd.minimum;
  if (span < 1.0f || !(scale > 0.0f)) {
    if (!g_esdRampWarned)
      ShowWarning(MainFrameWindow(),
                  FormatC("The ESD ramp from %g V to %g V spans less than 1 V: no ramp is sent.", RampFrom(), RampTo())
                      .c_str());
    g_esdRampWarned = true;
    return std::nullopt;
  }
  g_esdRampWarned = false;
  // From 0 to 10 V within -10 .. 10 V is 10 / 20 of 4096, so 2048 steps; a dwell of 2 s gives
  // about 977 us each.
  return RampDwell() / (span / scale * 4096.0f) * 1e6f;
}

bool EsdCheckForTunneling(bool retractIfNone)
{
  const std::optional<float> stepTime = EsdStepTime();
  if (!stepTime) return false;
  g_scanSettings.pzd_stop_na = CurrentRecord().setpoint;
  g_controller->SendBufferParameters(g_currentBuffer);
  // The inchworm functions keep their step period in this same slot, so a ramp replaces the manual
  // speed chosen there.
  g_approachParameters[0].values[1] = *stepTime;
  g_controller->DefineApproach(1, 49);
  SendRamp(retractIfNone ? 3 : 4, *stepTime);
  return true;
}

bool EsdRetract()
{
  const std::optional<float> stepTime = EsdStepTime();
  if (!stepTime) return false;
  SendRamp(1, *stepTime);
  return true;
}

void EsdStop()
{
  g_controller->DefineApproach(1, 48);
}

void ResetEsdWarnings()
{
  g_esdRampWarned = false;
}

bool SetEsdRampStart(float volts)
{
  if (!EsdWithinLimits(volts)) return false;
  RampFrom() = volts;
  return true;
}

bool SetEsdRampEnd(float volts)
{
  if (!EsdWithinLimits(volts)) return false;
  RampTo() = volts;
  return true;
}

}  // namespace quorra
