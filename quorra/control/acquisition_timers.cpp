#include "control/acquisition_timers.h"

#include <utility>

#include "analysis/services.h"
#include "app/services.h"
#include "commands/deferred_actions.h"
#include "control/acquisition_thread.h"
#include "control/controller_base.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/drivers/link_device.h"
#include "control/esd_approach.h"
#include "control/group_enable.h"
#include "control/pump_snapshot.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "control/servo_settings.h"
#include "control/sps_grid_data.h"
#include "data/buffer_assign_state.h"
#include "data/buffer_banks.h"
#include "data/preference_sets.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/message_boxes.h"
#include "scripting/services.h"

namespace quorra {

AcquisitionTimers g_acquisitionTimers;

bool MotorApproachDevice()
{
  const int device = static_cast<int>(g_approachParameters[0].values[0]);
  return device == 2 || device == 3 || device == 6;
}

namespace {

bool TipCrashed(const MeterState& m)
{
  return m.servoState != 0 && m.zVoltage >= 9.9f;
}

}  // namespace

bool PollTimerArmed(int32_t interfaceType)
{
  return interfaceType != 3 && interfaceType != 4;
}

std::string AcquisitionTimers::StatusLine() const
{
  const MeterState m = ReadMeterState();
  const bool hvOn = g_highVoltageOn != 0;
  std::string text;
  if (g_controllerAbsent.load() == 1) {
    text += "View Only: No Access to Controller. ";
  } else if (g_viewMode.load() == 1) {
    text += "Controller Not Ready";
  } else if (g_viewOnly == 1) {
    if (TipCrashed(m)) text += " Tip Crashed!";
    text += "Controller Locked";
  } else if (!GroupIsControllerEnabled(g_currentBuffer)) {
    if (TipCrashed(m)) text += "Tip Crashed!";
    if (!hvOn)
      text += "HV off - Approach to turn on";
    else if (control().ChangedBufferDiffers())
      text += "Scan Values Changed : Press to Activate>>";
    else
      text += " Controller Locked: Press >>";
  } else {
    const BufferRecord& b = CurrentRecord();
    if (LoadScanning() == 1) text += "Scan in Progress";
    if (TipCrashed(m)) text += " Tip Crashed!";
    if (!hvOn) text += " HV off - Approach to turn on";
    if (b.z_bias - b.servo_range / 2.0f <= 0.0f || b.z_bias + b.servo_range / 2.0f >= b.range_z)
      text += " Z out of Range!";
    // Nothing amiss after a contact the controller reported, with the high voltage on and the
    // servo's gains not off: the field keeps saying that the servo holds the set-point rather than
    // going blank once the report's box is closed (the controller reports the contact once, then
    // its approach is idle). Not while the motor moves, and never merely because the high voltage
    // is on (a stopped approach, a sweep that switched it on).
    const int32_t approach = g_approachState.load();
    if (text.empty() && contactReported && hvOn && !ServoIsOff(b) && approach != 1 && approach != 2)
      text = SetpointReachedText(b);
  }
  return text;
}

const char* SetpointReachedText(const BufferRecord& record)
{
  if (record.op_mode == 'S') return "Tunnel Current Setpoint Reached - Servo is Now Active";
  if (record.op_mode == 'A' && record.sub_mode == 'M') return "Amplitude Setpoint Reached - Servo is Now Active";
  return "Force Setpoint Reached - Servo is Now Active";
}

void AcquisitionTimers::OnTimer(int id)
{
  if (pendingLayout) {
    pendingLayout = 0;
    FitCompositionsToWindow();
    RedrawBufferWindow(g_currentBuffer, 1, 1);
  }
  if (id == kAcquisitionPollTimer) {
    if (g_viewMode.load() != 0) return;
    // On the PC-link interface the tick pumps only when the link's input-status register shows
    // data; that register belongs to the in-program driver, which is never current, so no link
    // device is open, it reads 0 and the worker thread stays the only caller of the pump.
    if (g_interfaceType == 2 && !(ReadLinkInputStatus() & 1)) return;
    if (!BeginPumpPass()) return;  // flash or firmware work has the link
    PublishPumpSnapshot();         // this pass runs here, on the UI thread
    g_controller->ProcessReplies();
    EndPumpPass();
    return;
  }
  if (id != kDisplayTimer) return;
  // What the UI thread changed without publishing (a buffer's options, view-only) reaches the
  // pump with the next heartbeat at the latest.
  PublishPumpSnapshot();
  if (!displayActive) return;

  control().RemoveTipIcons();
  BufferRecord& cur = CurrentRecord();
  if (blink && LoadScanning() == 1 && cur.driftcorrectO)
    control().MoveScanArea(g_currentBuffer, SafeDivide(cur.driftcorrectX, cur.x_unit_factor * 60.0f),
                           SafeDivide(cur.driftcorrectY, cur.y_unit_factor * 60.0f), 1, 1, 0);
  AdvanceScanFrame();
  ProcessDeferredAction(1);
  const bool scanning = LoadScanning() == 1;
  if (scanning && HasGridSpectroscopy(g_currentBuffer)) DrawStoredPointsOnWindow(g_currentBuffer);
  blink = !blink;
  if (scanning && blink) display().DrawSignalHistogram(g_currentBuffer);
  scripting().WatchScriptProcess(blink != 0 ? 1 : 0);
  // Every flag is taken, whichever were set: the panel's own edit, a setting of the preference set
  // changed elsewhere, the instrument windows' marks.
  const bool settingsChanged = std::exchange(g_bufferAssignState.settingsChanged, 0) != 0;
  const bool edited = control().TakeEditedFlags();
  if (editSeen || settingsChanged || edited) {
    editSeen = 0;
    g_layoutEditorChanged = 1;
    bufferInfoRefresh = 1;
    display().RefreshBufferInfo();
  }
  const std::string status = StatusLine();
  shell().UpdateStatusBar();
  shell().SetStatusText(status.c_str());
  if (g_viewMode.load() == 1 && !notReady) {
    notReady = 1;
    if (!g_controllerAbsent.load() && !g_viewOnly && g_interfaceType != 99)
      ShowError(nullptr, "Controller not ready -> Acquisition aborted");
    ClearControllerEnabledFlags();
    shell().UpdateEnableTool();
    control().DrawScanArea();
  }
  shell().PrintPendingWindow();
  // Lines that arrived since the last drawing, in any buffer of the group (the renderer knows which).
  display().DrawAcquiredLines();
  const MeterState m = ReadMeterState();
  control().DrawTipIcons(m.controllerLine, m.tipX, m.tipY, m.liveLine);
  if (blink) analysis().DrawCrossSectionReadoutPoints();
  if (control().AuxIoVisible()) {
    static constexpr int kMeterOfControl[12] = {2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 12; ++i) control().SetAuxIoDisplay(1488 + i, m.values[kMeterOfControl[i]] * (1.0 / 3276.8));
  }
}

void OnBufferAssignPrivateMessage(const PrivateMessage& message)
{
  if (message.lParam < 1) return;
  const BufferRecord& cur = CurrentRecord();
  const bool stm = cur.op_mode == 'S';
  const WindowHandle owner = MainFrameWindow();
  // The contact is known from its report until the motor moves again or the approach ends
  // otherwise; the idle state that follows every report leaves it as it is.
  if (message.approachState != 0 && message.approachState != 3)
    g_acquisitionTimers.contactReported = message.approachState == 4 || message.approachState == 8 ? 1 : 0;
  switch (message.approachState) {
    case 4:
    case 8:
      ReapplyEsdVoltageAtSetpoint();
      SendBufferBiasSettings(g_currentBuffer);
      if (g_scanSettings.apr_autostart || g_scanSettings.apr_switch_d) control().ShowScanPage();
      if (MotorApproachDevice()) control().ClearApproachMove();
      if (g_scanSettings.apr_autostart) control().StartScan(1);
      // The approach succeeded: a report, not a warning.
      else
        ShowInformation(owner, SetpointReachedText(cur));
      break;
    case 5:
      if (MotorApproachDevice()) control().TurnHighVoltageOff();
      break;
    case 6:
      if (MotorApproachDevice()) control().ClearApproachMove();
      ShowWarning(owner, stm ? "TIP CRASH DETECTED - unable to advance any further"
                             : "FORCE LIMIT EXCEEDED - unable to advance any further");
      break;
    case 7:
      ShowWarning(owner, "ESD RAMP DONE - NO TUNNEL CURRENT DETECTED");
      break;
    case 9:
      if (MotorApproachDevice()) control().ClearApproachMove();
      ShowWarning(owner, "ACQUISITION DSP TIME LIMIT EXCEEDED");
      break;
    default:
      break;
  }
  ShowApproachChange();
}

void ShowApproachChange()
{
  control().ShowApproachState();
  control().RefreshServoPage();
  control().UpdateStartButtons(g_currentBuffer);
  control().ShowResolution(g_currentBuffer);
}

void InstallBufferAssignMessageHandler()
{
  SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow, OnBufferAssignPrivateMessage);
}

}  // namespace quorra
