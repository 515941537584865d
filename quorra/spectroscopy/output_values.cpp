#include "spectroscopy/output_values.h"

#include <cmath>

#include "control/controller_base.h"
#include "control/scan_parameter_handoff.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"

namespace quorra {

bool ApplyLiveParameterChange(const SpectroscopySweepDefinition& record) {
  const float value = record.liveValue;
  if (g_currentBuffer < 0 || g_currentBuffer >= kBufferRecordCount || !g_bufferTable[g_currentBuffer]) return false;
  BufferRecord& image = *g_bufferTable[g_currentBuffer];
  switch (record.outputChannel) {
    case '1': {
      const float maxBias = image.calibration.values[kCalMaxBias];
      if (maxBias > 0 && std::fabs(value) > maxBias) return false;
      image.tip_bias = value;
      SendBufferBias(g_currentBuffer);
      return true;
    }
    case '2':
    case '4':
      image.setpoint = value;
      g_controller->DefineSetpoint(g_currentBuffer, value);
      return true;
    case '0': g_controller->SetDac(3, value); return true;
    case '7': g_controller->SetDac(9, value); return true;
    case '8': g_controller->SetDac(10, value); return true;
    case '9': g_controller->SetDac(11, value); return true;
    default: g_controller->SetDac(0, value); return true;
  }
}

bool ApplyOutput(SpectroscopyPage& page, int control) {
  if (control != 1 && control != 5 && control != 8) return false;
  const char letter = page.profile.codes[control][0];
  const char digit = page.profile.codes[control][1];
  float v = page.controlValues[control];
  if (page.profile.formulaKind[control] == 4) v *= page.profile.formulaFactor[control];
  const bool channelDigit = digit >= '1' && digit <= '7';
  const bool sLetter = letter == 'S';
  if (!(letter == 'U' || letter == 'A' || sLetter)) return false;
  // Output 1 coded S sends any digit; the others only to the controller's output channels.
  if (!(control == 1 && sLetter) && !channelDigit) return false;
  page.sweep.liveValue = (control == 8 && sLetter) ? v : v * page.scaleFactors[control];
  page.sweep.outputChannel = static_cast<uint8_t>(digit);
  const bool sent = ApplyLiveParameterChange(page.sweep);
  if (control == 5 && (page.profile.formulaKind[1] == 1 || page.profile.formulaKind[1] == 2)) ApplyOutput(page, 1);
  return sent;
}

}  // namespace quorra
