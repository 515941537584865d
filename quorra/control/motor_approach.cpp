#include "control/motor_approach.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/services.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/scan_start.h"
#include "control/servo_scale.h"
#include "control/servo_settings.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/scan_settings.h"
#include "display/tool_geometry.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"

namespace quorra {

namespace {

float& MotorParameter(int index)
{
  return g_approachParameters[0].values[index];
}

int MotorDevice()
{
  return static_cast<int>(MotorParameter(0));
}

bool IsStepperDevice()
{
  return MotorDevice() == 2 || MotorDevice() == 6;
}

// A stepper's travel is in µm only with a step length above 0 to count its steps by; with none (or a
// negative one from a microscope file, which would turn the travel around) it is kept as typed.
bool TravelInMicrometres()
{
  return IsStepperDevice() && MotorParameter(2) > 0.0f;
}

void SendMotor(int command)
{
  g_controller->DefineApproach(g_approachDirection.load(), command);
}

}  // namespace

bool IsDcMotorDevice()
{
  return MotorDevice() == 3;
}

int ConfirmStopScan()
{
  if (!LoadScanning()) return 1;
  if (AskYesNo(MainFrameWindow(), "This will stop your scan. Do you want to continue?") != 6) return 2;
  StopScan(0);
  return 1;
}

bool TurnHighVoltageOn()
{
  if (g_highVoltageOn) return false;
  // Without a controller to take it the relay stays off, and so must the high-voltage flag.
  if (!OnlineGateOpen() || g_controllerAbsent.load() != 0) return false;
  g_controller->SetRelay(1);
  g_highVoltageOn = 1;
  g_acquisitionTimers.contactReported = 0;  // no contact is known on a voltage just switched on
  EnableGroupOnController(g_currentBuffer);
  shell().BuildFolderMenus();
  return true;
}

bool TurnHighVoltageOff()
{
  if (!g_highVoltageOn) return false;
  g_controller->SetRelay(0);
  g_controller->SetRelay(-1);
  g_highVoltageOn = 0;
  g_acquisitionTimers.contactReported = 0;
  shell().BuildFolderMenus();
  UpdateScanControlWindow();
  return true;
}

bool MotorApproach::Approach()
{
  if (ConfirmStopScan() == 2) return false;
  if (TurnHighVoltageOn()) movement = kMotorMoveNone;
  if (g_scanSettings.apr_center) {
    const BufferRecord& b = CurrentRecord();
    MoveTipTo(b.samples_x / 2, b.samples_y / 2, 0);
  }
  g_approachDirection = 1;
  movement = kMotorMoveClose;
  g_controller->DefineSetpoint(g_currentBuffer, g_scanSettings.pzd_stop_na);
  g_controller->SendBufferParameters(g_currentBuffer);
  MotorParameter(1) = MotorParameter(17);
  g_controller->DefineApproach(1, '1');
  return true;
}

bool MotorApproach::Withdraw()
{
  if (ConfirmStopScan() == 2) return false;
  g_approachDirection = 1;
  movement = kMotorMoveOpen;
  MotorParameter(1) = MotorParameter(18);
  g_controller->DefineApproach(1, '2');
  return true;
}

std::optional<int> MotorApproach::ManualMove(bool close)
{
  g_approachDirection = 0;
  movement = close ? kMotorMoveClose : kMotorMoveOpen;
  MotorParameter(1) = MotorParameter(close ? 17 : 18);
  if (IsDcMotorDevice()) {
    g_controller->DefineApproach(0, close ? 'u' : '2');
    g_approachState = -1;
    // A travel read from a settings file is held within what the timer takes as well.
    return static_cast<int>(std::clamp(MotorParameter(8), 0.0f, kLongestTravelSeconds) * 1000.0f);
  }
  if (MotorParameter(8) >= 1.0f) {
    g_controller->DefineApproach(0, 'E');
    g_controller->DefineApproach(0, close ? '1' : '2');
    g_approachState = -1;
  }
  return std::nullopt;
}

void MotorApproach::MoveTimeElapsed()
{
  if (!IsDcMotorDevice()) return;
  SendMotor('0');
  movement = kMotorMoveNone;
}

void MotorApproach::Stop()
{
  const int direction = g_approachDirection.load();
  g_controller->DefineApproach(direction, '0');
  g_controller->DefineSetpoint(g_currentBuffer, CurrentRecord().setpoint);
  const bool withdrawing = IsDcMotorDevice() ? movement == kMotorMoveOpen : g_approachState.load() == 2;
  if (direction != 0 && withdrawing) TurnHighVoltageOff();
  movement = kMotorMoveNone;
}

float MotorApproach::SetSpeedPercent(float percent, int parameter, uint16_t kind, int state)
{
  const float p = std::clamp(percent, 0.0f, 100.0f);
  MotorParameter(parameter) =
      IsDcMotorDevice() ? MotorParameter(19) * p * 0.01f : 1e6f / (p * 0.01f * MotorParameter(19) + 1.0f);
  // While the motor moves that way each setting goes out, the same speed again included: the
  // controller may have changed its own speed since (a stop, a device switch).
  const bool moving = IsDcMotorDevice() ? movement == kind : g_approachState.load() == state;
  if (moving) {
    MotorParameter(1) = MotorParameter(parameter);
    SendMotor(0);
  }
  return p;
}

float MotorApproach::SetApproachSpeedPercent(float percent)
{
  return SetSpeedPercent(percent, 17, kMotorMoveClose, 1);
}

float MotorApproach::SetWithdrawSpeedPercent(float percent)
{
  return SetSpeedPercent(percent, 18, kMotorMoveOpen, 2);
}

namespace {

// Showing a stored speed also passes the speed to use now (parameter 1) on to the controller, so
// what the page shows and what the motor runs at agree after every refresh. It never warns: a speed
// it cannot show is left blank, and the warning comes when the operator sets a speed.
std::optional<float> StoredSpeedPercent(int parameter)
{
  SendMotor(0);
  const float maximum = MotorParameter(19);
  const float speed = MotorParameter(parameter);
  if (maximum == 0.0f || !std::isfinite(maximum)) return std::nullopt;
  if (IsDcMotorDevice()) return speed / maximum * 100.0f;
  if (speed == 0.0f || !std::isfinite(speed)) return std::nullopt;
  return (1e6f / speed - 1.0f) / maximum * 100.0f;
}

}  // namespace

std::optional<float> MotorApproach::ApproachSpeedPercent()
{
  return StoredSpeedPercent(17);
}
std::optional<float> MotorApproach::WithdrawSpeedPercent()
{
  return StoredSpeedPercent(18);
}

int MotorApproach::FramedButton() const
{
  const int state = g_approachState.load();
  const bool manual = g_approachDirection.load() == 0;
  if (state == 1) return manual ? 1043 : 187;
  if (state == 2) return manual ? 1044 : 188;
  if (IsDcMotorDevice() && manual) {
    if (movement == kMotorMoveClose) return 1043;
    if (movement == kMotorMoveOpen) return 1044;
  }
  return 0;
}

std::string TravelText(float shown)
{
  return ReadableNumberText(FormatC("%0.1f", double(shown)));
}

float LongestShownTravel()
{
  // Steps so long that the most of them are beyond a float show at most the largest float.
  if (TravelInMicrometres())
    return static_cast<float>(
        std::min(double(MotorParameter(2)) * kMostTravelSteps, double(std::numeric_limits<float>::max())));
  return IsDcMotorDevice() ? kLongestTravelSeconds : kMostTravelSteps;
}

TravelShown SetTravel(int parameter, float value)
{
  TravelShown t;
  if (TravelInMicrometres()) {
    // The field is in µm: its limits are said in µm, with the steps they are.
    const float perStep = MotorParameter(2);
    const float steps = value / perStep + 0.4f;
    if (steps < 1.0f) {
      t.stored = 1.0f;
      t.limited = FormatC("a travel is at least %s \xB5m (one step)", MessageNumberText(perStep).c_str());
    } else if (steps > kMostTravelSteps) {
      t.stored = kMostTravelSteps;
      t.limited =
          FormatC("a travel is at most %s \xB5m (%.0f steps of %s \xB5m)", TravelText(perStep * t.stored).c_str(),
                  double(kMostTravelSteps), MessageNumberText(perStep).c_str());
    } else {
      t.stored = static_cast<float>(static_cast<int32_t>(steps));
    }
    t.showBack = true;
    t.shown = perStep * t.stored;
  } else {
    t.stored = value;
    const float most = IsDcMotorDevice() ? kLongestTravelSeconds : kMostTravelSteps;
    if (value < 0.0f && !IsStepperDevice()) {
      t.stored = 1.0f;
      t.limited = IsDcMotorDevice() ? "a travel below 0 s is taken as 1 s" : "a travel below 0 is taken as 1 step";
    } else if (value > most) {
      t.stored = most;
      t.limited = IsDcMotorDevice() ? "a travel is at most 2147483 s" : "a travel is at most 2147483520 steps";
    }
    if (!t.limited.empty()) {
      t.showBack = true;
      t.shown = t.stored;
    }
  }
  MotorParameter(parameter) = t.stored;
  t.unit = TravelUnit();
  return t;
}

const char* TravelUnit()
{
  return TravelInMicrometres() ? " \xB5m" : IsDcMotorDevice() ? " s" : " steps";
}

float ShownTravel(int parameter)
{
  return TravelInMicrometres() ? MotorParameter(2) * MotorParameter(parameter) : MotorParameter(parameter);
}

StopAtResult SetStopAt(float value)
{
  const BufferRecord& b = CurrentRecord();
  float lo = 0.0f;
  float hi = 0.999f;
  if (b.op_mode == 'S') {
    lo = static_cast<float>(SetpointMinimum());
    hi = static_cast<float>(SetpointFullScale());
  } else if (b.sub_mode != 'M') {
    hi = b.calibration.values[kCalMaxBias];
    lo = -hi;
  }
  StopAtResult r{std::clamp(value, lo, hi), false, lo, hi};
  r.limited = r.value != value;
  g_scanSettings.pzd_stop_na = r.value;
  if (g_approachState.load() == 1) {
    g_controller->DefineSetpoint(g_currentBuffer, r.value);
    g_controller->SendBufferParameters(g_currentBuffer);
  }
  return r;
}

void SelectMotor(int motor)
{
  MotorParameter(3) = static_cast<float>(motor);
  SendMotor(0);
}

void ResetCoarsePosition()
{
  SendMotor('V');
  ZeroCoarseZPosition();
}

}  // namespace quorra
