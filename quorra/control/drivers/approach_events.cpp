// The approach events that the in-program drivers' reply loops handle themselves, where the pump
// leaves them to the Buffer Assignment window: the servo engaged, the high voltage off, the stops,
// each with the driver's own words.
#include "control/acquisition_timers.h"
#include "control/drivers/in_program_drivers.h"
#include "control/esd_approach.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "platform/message_boxes.h"

namespace quorra {

// The initializer is positional, so the order must match the members of ApproachEventTexts: the
// STM wording stands before the AFM wording for the engaged servo and for the crash, then come the
// two texts shared by both modes.
const ApproachEventTexts kLinkApproachTexts = {
    "TUNNEL POSITION REACHED - SERVO ACTIVE",           "FORCE SETPOINT REACHED - SERVO ACTIVE",
    "TIP CRASH DETECTED - CAN NOT ADVANCE ANY FURTHER", "FORCE LIMIT EXCEEDED - CAN NOT ADVANCE ANY FURTHER",
    "ESD RAMP DONE - NO TUNNEL CURRENT DETECTED",       "TIME LIMIT EXCEEDED"};

const ApproachEventTexts kFireWireApproachTexts = {"TUNNEL POSITION REACHED - SERVO ACTIVE",
                                                   "FORCE SETPOINT REACHED - SERVO ACTIVE",
                                                   "TIP CRASH DETECTED - unable to advance any further",
                                                   "FORCE LIMIT EXCEEDED - unable to advance any further",
                                                   "ESD RAMP DONE - NO TUNNEL CURRENT DETECTED",
                                                   "ACQUISITION DSP TIME LIMIT EXCEEDED"};

void HandleDriverApproachEvent(int32_t state, const ApproachEventTexts& texts)
{
  // Taken from the current buffer's own mode, so the wording follows the buffer selected when the
  // event arrives.
  const bool afm = g_bufferTable[g_currentBuffer]->op_mode == 'A';
  switch (state) {
    case 4:
    case 8:
      // The ESD voltage and the bias go out before the scan page or the scan start, so an
      // automatic scan begins with the current buffer's bias already sent.
      ReapplyEsdVoltageAtSetpoint();
      SendBufferBiasSettings(g_currentBuffer);
      if (g_scanSettings.apr_autostart || g_scanSettings.apr_switch_d) control().ShowScanPage();
      // An automatic scan takes the place of the message. With only apr_switch_d set, the scan
      // page opens and the message still appears.
      if (g_scanSettings.apr_autostart)
        control().StartScan(1);
      else
        ShowWarning(nullptr, afm ? texts.servoActiveAfm : texts.servoActiveStm);
      break;
    case 5:
      // This state shows no text.
      if (MotorApproachDevice()) control().TurnHighVoltageOff();
      break;
    case 6:
      ShowWarning(nullptr, afm ? texts.crashAfm : texts.crashStm);
      break;
    case 7:
      ShowWarning(nullptr, texts.esdDone);
      break;
    case 9:
      ShowWarning(nullptr, texts.timeLimit);
      break;
    default:
      break;
  }
  // Reached for states without a case as well, so each call ends by showing the change.
  ShowApproachChange();
}

}  // namespace quorra
