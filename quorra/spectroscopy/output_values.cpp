#include "spectroscopy/output_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "control/controller_base.h"
#include "control/scan_area.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/deferred_action.h"
#include "data/microscope_file.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace quorra {

bool ApplyLiveParameterChange(const SpectroscopySweepDefinition& record)
{
  const float value = record.liveValue;
  if (g_currentBuffer < 0 || g_currentBuffer >= MaxBuffers || !g_bufferTable[g_currentBuffer]) return false;
  BufferRecord& image = *g_bufferTable[g_currentBuffer];
  switch (record.outputChannel) {
    case '1': {
      // The bias of the whole group, in the controller's units of the scanner's bias range; a value
      // beyond that range (or a scanner without one) is not sent. The Servo page shows the bias kept.
      const float maxBias = image.calibration.values[kCalMaxBias];
      const bool sent = maxBias > 0.0f && std::fabs(value) <= maxBias;
      if (sent) {
        ForEachGroupMember(g_currentBuffer, [value](BufferRecord& m) { m.tip_bias = value; });
        g_controller->DefineFloatParameter(g_currentBuffer, 't', value * 10.0f / maxBias);
        g_controller->DefineDataSources();
        PostDeferredAction(5, 4);
      }
      control().ShowServoBias();
      return sent;
    }
    case '2':
    case '4':
      // The Z offset: '2' for the whole group, '4' for the current buffer alone. These digits are
      // not the set-point: the value is a volt within the Z range that goes out as 'z' (a set-point
      // would need DefineSetpoint's count conversion), and the Servo page's offset readouts follow.
      g_controller->DefineFloatParameter(g_currentBuffer, 'z', value);
      if (record.outputChannel == '2')
        ForEachGroupMember(g_currentBuffer, [value](BufferRecord& m) { m.z_bias = value; });
      else
        image.z_bias = value;
      control().ShowControllerServoOffset();
      control().RedrawServoZBar();
      return true;
    case '0':
      g_controller->SetDac(3, value);
      return true;
    case '7':
      g_controller->SetDac(9, value);
      return true;
    case '8':
      g_controller->SetDac(10, value);
      return true;
    case '9':
      g_controller->SetDac(11, value);
      return true;
    default:
      g_controller->SetDac(0, value);
      return true;
  }
}

bool OutputSendsTipBias(const SpectroscopyPage& page, int control)
{
  if (control != 1 && control != 5 && control != 8) return false;
  const char letter = page.profile.codes[control][0];
  return (letter == 'U' || letter == 'A' || letter == 'S') && page.profile.codes[control][1] == '1';
}

bool SendLiveValue(SpectroscopyPage& page)
{
  if (page.viewOnly) return false;
  return ApplyLiveParameterChange(page.sweep);
}

namespace {

// A bias sent by one live page reaches the other, which shows it (and on the electrochemistry page
// moves the output that follows).
void FollowOnOtherLivePage(const SpectroscopyPage& page, char digit, float liveValue)
{
  if (digit != '1' && digit != '3') return;
  const int other = page.pageKind == 1 ? 0 : 1;
  SpectroscopyPage* target = g_spectroscopyPages[other];
  if (!target || target == &page || g_spectroscopyPages[page.pageKind == 1 ? 1 : 0] != &page) return;
  // The other page's outputs may send its bias back; that one goes no further.
  static bool following = false;
  if (following) return;
  following = true;
  if (digit == '1')
    TakeOutsideBias(*target, liveValue);
  else
    TakeOutsideOutput1(*target, liveValue);
  following = false;
  spectroscopy().RefreshPage(other);
}

}  // namespace

namespace {

// Sends the fixed value of control 1, 5 or 8 by its code; false when its code sends nothing.
bool SendOutputValue(SpectroscopyPage& page, int control)
{
  const char letter = page.profile.codes[control][0];
  const char digit = page.profile.codes[control][1];
  float v = control == 1 ? GetOutput1Value(page) : page.controlValues[control];
  if (page.profile.formulaKind[control] == 4) v *= page.profile.formulaFactor[control];
  const bool channelDigit = digit >= '1' && digit <= '7';
  const bool sLetter = letter == 'S';
  if (!(letter == 'U' || letter == 'A' || sLetter)) return false;
  // Output 1 coded S sends any digit; the others only to the controller's output channels.
  if (!(control == 1 && sLetter) && !channelDigit) return false;
  page.sweep.liveValue = (control == 8 && sLetter) ? v : v * page.scaleFactors[control];
  page.sweep.outputChannel = static_cast<uint8_t>(digit);
  const bool sent = SendLiveValue(page);
  if (!page.viewOnly && control == 1 && sLetter) FollowOnOtherLivePage(page, digit, page.sweep.liveValue);
  return sent;
}

}  // namespace

bool ApplyOutput(SpectroscopyPage& page, int control)
{
  if (control != 1 && control != 5 && control != 8) return false;
  const bool sent = SendOutputValue(page, control);
  // An output 1 computed by formula 1 or 2 depends on output 2: it goes out again after every
  // change of output 2, whether output 2 itself could be sent or not.
  if (control == 5 && (page.profile.formulaKind[1] == 1 || page.profile.formulaKind[1] == 2)) ApplyOutput(page, 1);
  return sent;
}

void TakeOutsideBias(SpectroscopyPage& page, float value)
{
  if (page.profile.codes[1][1] != '1') return;
  page.controlValues[1] = value;
  if (page.pageKind != 1 || page.fixed_index <= 0 || page.sweep_index <= 0) return;
  const int fixed = page.fixed_index, sweep = page.sweep_index;
  const bool corvan2 = g_corvan2Electronics != 0;
  const float v5 = page.controlValues[5], v8 = page.controlValues[8];
  // The output that is neither swept nor fixed follows; one that would leave its limits stays.
  if ((fixed == 1 && sweep == 8) || (fixed == 8 && sweep == 1) || (fixed == 8 && sweep == 5)) {
    const float follow = corvan2 ? v8 - value : value + v8;
    if (follow < GetControlMin(page, 5) || follow > GetControlMax(page, 5)) return;
    page.controlValues[5] = follow;
    ApplyOutput(page, 5);
  } else {
    const float follow = corvan2 ? value + v5 : v5 - value;
    // Output 3 is held to its own limits, whatever the gain.
    if (follow < page.profile.minimum[8] || follow > page.profile.maximum[8]) return;
    page.controlValues[8] = follow;
    ApplyOutput(page, 8);
  }
}

void TakeOutsideOutput1(SpectroscopyPage& page, float value)
{
  if (page.profile.codes[1][1] != '3' || page.scaleFactors[1] == 0) return;
  page.controlValues[1] = value / page.scaleFactors[1];
}

void SyncBiasFromServo(SpectroscopyPage& page, float value)
{
  const char digit = page.profile.codes[1][1];
  if ((digit != '2' && digit != '4' && digit != '6') || page.scaleFactors[1] == 0) return;
  page.controlValues[1] = value / page.scaleFactors[1];
}

namespace {

// The gain factor a gain-dependent control's range follows, 1 when it follows none.
float GainFactor(const SpectroscopyPage& page, int control)
{
  if (!page.gainDependence || control < 0 || control >= kProfileControls || !page.profile.gainDependent[control])
    return 1.0f;
  return page.y_gain >= 1000.0f ? page.y_gain * 0.001f : page.y_gain;
}

// Length of a time sweep in seconds, by the time axis's letter.
bool TimeSweepLength(const SpectroscopyPage& page, float& seconds)
{
  if (page.profile.codes[1][0] != 'T') return false;
  const char letter = page.profile.codes[0][0];
  if (letter == 'C')
    seconds = static_cast<float>(page.data_channels) * page.dwell_time * 0.001f;
  else if (letter == 'S')
    seconds = page.dwell_time;
  else
    return false;
  return true;
}

}  // namespace

float GetControlMin(const SpectroscopyPage& page, int control)
{
  if (control < 0 || control >= kProfileControls) return 0.0f;
  return page.profile.minimum[control] * GainFactor(page, control);
}

float GetControlMax(const SpectroscopyPage& page, int control)
{
  if (control < 0 || control >= kProfileControls) return 0.0f;
  float seconds = 0;
  if (control == 4 && TimeSweepLength(page, seconds)) return seconds;
  return page.profile.maximum[control] * GainFactor(page, control);
}

std::string GetUnitText(const SpectroscopyPage& page, int control)
{
  if (control < 0 || control >= kProfileControls) return std::string();
  std::string unit(page.profile.units[control],
                   strnlen(page.profile.units[control], sizeof page.profile.units[control]));
  if (page.gainDependence && page.profile.gainDependent[control] && page.y_gain >= 1000.0f && !unit.empty()) {
    if (unit[0] == '\xB5')
      unit[0] = 'm';
    else if (unit[0] == 'n')
      unit[0] = '\xB5';
  }
  return unit;
}

void UpdatePageCalibration(SpectroscopyPage& page, const float (&calibration)[36])
{
  page.z_v_to_angs = calibration[kCalZSens];
  page.max_z_volt = calibration[kCalMaxZVolt];
  page.Parameter_11 = calibration[kCalScanPercent];
  page.Parameter_22 = calibration[kCalMaxBias];
  page.convers_coeff = calibration[kCalConversion];
  UpdateZRangeAndUnit(page);
  UpdateScaleFactors(page);
}

void UpdateZRangeAndUnit(SpectroscopyPage& page)
{
  page.zRange = 0.02f * page.Parameter_11 * page.max_z_volt;
  const float t = page.zRange * page.z_v_to_angs;
  const char* unit = t > 100000.0f ? "\xB5m" : t <= 1000.0f ? " \xC5" : "nm";
  page.zUnitFactor = t > 100000.0f ? 10000.0f : t <= 1000.0f ? 1.0f : 10.0f;
  std::strncpy(page.zUnitText, unit, sizeof page.zUnitText - 1);
}

namespace {

// The electrode potential that the swept output sets on an electrochemistry page, from the values
// of the outputs; false where the range is shown as swept.
bool ElectrodeRange(const SpectroscopyPage& page, float& low, float& high)
{
  const char* code1 = page.profile.codes[1];
  const bool zOutput = code1[0] == 'S' && std::strchr("2456", code1[1]) && code1[1];
  if (page.pageKind != 1 || zOutput || !HasControlLabel(page, 5) || !HasControlLabel(page, 8)) return false;
  const float L = page.output_low, H = page.output_high;
  const float v1 = page.controlValues[1], v5 = page.controlValues[5], v8 = page.controlValues[8];
  const int sweep = page.sweep_index, fixed = page.fixed_index;
  const BufferRecord* image =
      g_currentBuffer >= 0 && g_currentBuffer < kBufferRecordCount ? g_bufferTable[g_currentBuffer] : nullptr;
  const bool probe = image && image->BiasAppliedTo == 1;
  if (g_corvan2Electronics && probe) {
    if (sweep == 5 || fixed == 5) return false;
    if (sweep == 1)
      low = v8 - L, high = v8 - H;
    else if (sweep == 8)
      low = L - v1, high = H - v1;
    else
      return false;
  } else {
    if (sweep == 8 || fixed == 8) return false;
    if (!g_corvan2Electronics && sweep == 5)
      low = L - v1, high = H - v1;
    else if (!g_corvan2Electronics && sweep == 1)
      low = v5 - L, high = v5 - H;
    else if (sweep == 5)
      low = L + v1, high = H + v1;
    else if (sweep == 1)
      low = L + v5, high = H + v5;
    else
      return false;
  }
  low = std::clamp(low, -10.0f, 10.0f);
  high = std::clamp(high, -10.0f, 10.0f);
  return true;
}

}  // namespace

void UpdateSweepRangeDisplay(SpectroscopyPage& page)
{
  const float L = page.output_low, H = page.output_high;
  const int c = (page.sweep_index == 5 || page.sweep_index == 8) ? page.sweep_index : 1;
  const std::string sweptUnit = GetUnitText(page, c);
  if (page.profile.options[7] && !sweptUnit.empty() &&
      GetUnitText(page, kFirstInputControl).find(sweptUnit) != std::string::npos) {
    page.input_low = L;
    page.input_high = H;
    return;
  }
  float low = L, high = H;
  if (page.profile.codes[1][0] == 'T') {
    // A time sweep's axis is the sweep's length, for every plot.
    page.out_dspl_low = std::min(L, H);
    page.out_dspl_high = std::max(L, H);
    UpdateTimeAxis(page);
    return;
  }
  ElectrodeRange(page, low, high);
  page.out_dspl_low = std::min(low, high);
  page.out_dspl_high = std::max(low, high);
  page.aux_displ_lo = page.ch3_displ_lo = page.out_dspl_low;
  page.aux_displ_hi = page.ch3_displ_hi = page.out_dspl_high;
}

int CheckSweepRangeLimits(SpectroscopyPage& page)
{
  if (page.pageKind != 1 || page.profile.codes[1][0] == 'T') return 0;
  if (std::strcmp(page.profile.labels[5], "-") == 0 || std::strcmp(page.profile.labels[8], "-") == 0) return 0;
  if (page.fixed_index < 1 || page.sweep_index < 1) return 0;
  const float L = page.output_low, H = page.output_high;
  const float v1 = page.controlValues[1], v5 = page.controlValues[5], v8 = page.controlValues[8];
  const float pMin8 = page.profile.minimum[8], pMax8 = page.profile.maximum[8];
  const float gMin1 = GetControlMin(page, 1), gMax1 = GetControlMax(page, 1);
  const float gMin5 = GetControlMin(page, 5), gMax5 = GetControlMax(page, 5);
  const int sweep = page.sweep_index, fixed = page.fixed_index;
  bool low = false, high = false;
  float start = L, end = H;
  // Each row: whether an end leaves the limits of the output that follows, and the end that keeps it in.
  auto rule = [&](bool lowOut, float proposedStart, bool highOut, float proposedEnd) {
    low = lowOut;
    high = highOut;
    start = proposedStart;
    end = proposedEnd;
  };
  if (!g_corvan2Electronics) {
    if (sweep == 1 && fixed == 5)
      rule(v5 - L > pMax8, v5 - pMax8, v5 - H < pMin8, v5 - pMin8);
    else if (sweep == 1)
      rule(L + v8<gMin5, gMin5 - v8, H + v8> gMax5, gMax5 - v8);
    else if (sweep == 5 && fixed == 1)
      rule(L - v1<pMin8, pMin8 + v1, H - v1> pMax8, pMax8 + v1);
    else if (sweep == 5)
      rule(L - v8<gMin1, gMin1 + v8, H - v8> gMax1, gMax1 + v8);
    else if (fixed == 1)
      rule(L + v1<gMin5, gMin5 - v1, H + v1> gMax5, gMax5 - v1);
    else
      rule(v5 - L > gMax1, v5 - gMax1, v5 - H < gMin1, v5 - gMin1);
  } else {
    if (sweep == 1 && fixed == 5)
      rule(L + v5<pMin8, pMin8 - v5, H + v5> pMax8, pMax8 - v5);
    else if (sweep == 1)
      rule(v8 - L > gMax5, v8 - gMax5, v8 - H < gMin5, v8 - gMin5);
    else if (sweep == 5 && fixed == 1)
      rule(L + v1<pMin8, pMin8 - v1, H + v1> pMax8, pMax8 - v1);
    else if (sweep == 5)
      rule(v8 - L > gMax1, v8 - gMax1, v8 - H < gMin1, v8 - gMin1);
    else if (fixed == 1)
      rule(L - v1<gMin5, gMin5 + v1, H - v1> gMax5, gMax5 + v1);
    else
      rule(L - v5<gMin1, gMin1 + v5, H - v5> gMax1, gMax1 + v5);
  }
  if (low) {
    const std::string text = FormatC(
        "The Minimum allowed value during sweeping is %0.3f.\nWould you like to fix your sweep range?", double(start));
    if (AskOkCancel(nullptr, text.c_str()) != kIdOk) return -1;
    // Accepted as if typed: bounded, sent, and on the axes while "Scale" is on.
    ApplyParameter(page, kParamSweepStart, 0, 0, start, true);
  }
  if (high) {
    const std::string text = FormatC(
        "The Maximum allowed value during sweeping is %0.3f.\nWould you like to fix your sweep range?", double(end));
    if (AskOkCancel(nullptr, text.c_str()) != kIdOk) return -1;
    ApplyParameter(page, kParamSweepEnd, 0, 0, end, true);
  }
  return 0;
}

}  // namespace quorra
