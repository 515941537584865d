/*
 * Turns a page's kind, profile, gain and display mode into the limits, scale factors and input
 * names that its plots and outputs use. Setting up writes defaults and fills the input table,
 * which channel selection then reads to tell a real input from none. The scaling pass derives
 * limits and factors afresh and can be repeated, while a gain change carries existing values over
 * to the new unit, once per change. Both use the same clamping helper, and both reach the other
 * live page through g_spectroscopyPages.
 */
#include "spectroscopy/page_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/buffer_window_utils.h"
#include "display/tile_drawing.h"
#include "platform/cformat.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/services.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra {
namespace {

// The input member is the index into the page's inputChannels, not the row's position: the rows
// jump from 5 to 16.
struct InputDefault {
  int input;
  const char* name;
  const char* unit;
  char symbol;
};
// Input 2 is named by the microscope mode (FillInputChannels).
constexpr InputDefault kInputDefaults[] = {
    {0, "Vec", "V", 'V'},      {1, "Iec", "nA", 'I'},    {2, "Aux In", "V", 'V'}, {3, "Aux BNC", "V", 'V'},
    {4, "Current", "nA", 'I'}, {5, "Verror", "V", 'V'},  {16, "Aux 3", "V", 'V'}, {17, "Aux 4", "V", 'V'},
    {18, "Aux 5", "V", 'V'},   {19, "Aux 6", "V", 'V'},  {20, "Aux 7", "V", 'V'}, {21, "Aux 8", "V", 'V'},
    {22, "Aux 9", "V", 'V'},   {23, "Aux 10", "V", 'V'},
};

// The zero fill and the limit of size - 1 keep the result terminated: "Friction" into 4 bytes
// gives "Fri". The size must be at least 1, since size - 1 would wrap at 0.
void CopyText(char* to, size_t size, const char* from)
{
  std::memset(to, 0, size);
  std::strncpy(to, from, size - 1);
}

// The second character is read only after an 'S', so an empty code is simply no Z output. "S3" is
// not one either.
bool IsZOutput(const char* code)
{
  return code[0] == 'S' && (code[1] == '2' || code[1] == '4' || code[1] == '5' || code[1] == '6');
}

// Max output over the control's (gain-scaled) maximum; 1.0 when either is 0.
float ScaleFactorOf(const SpectroscopyPage& page, int control)
{
  // With a maximum output of 10 and a control maximum of 5 the factor is 2. The fallback of 1 also
  // avoids a division by zero.
  const float max = GetControlMax(page, control);
  const float output = page.profile.maxOutput[control];
  return (max != 0 && output != 0) ? output / max : 1.0f;
}

// The limits of a second or third channel by its input.
void InputChannelLimits(const SpectroscopyPage& page, int input, float& low, float& high)
{
  // Inputs without a rule below, including 99 for none, get -10 to 10.
  float bound = 10.0f;
  if (input == 4) {
    static constexpr float kInputGains[5] = {1, 2, 4, 8, 16};
    const BufferRecord* image = CurrentImage();
    const float g = image ? kInputGains[std::clamp(image->Prog_inp_gain, 0, 4)] : 1.0f;
    // The image's gain entry is an index, not a factor: index 3 means 8, so a volt input spans 10
    // / 8 = 1.25 either way. In any other unit the conversion coefficient is applied as well.
    bound = page.inputChannels[4].unit[0] == 'V' ? 10.0f / g : 10.0f * page.convers_coeff / g;
  } else if (input == 1 && page.pageKind == 0 && page.started && g_spectroscopyPages[1]) {
    // Input 1 carries the electrochemistry page's current, so its limit comes from that page. Only
    // the maximum is taken, and the range is made symmetric below.
    bound = GetControlMax(*g_spectroscopyPages[1], kFirstInputControl);
  }
  low = -bound;
  high = bound;
}

void ClampRange(float& low, float& high, float limitLow, float limitHigh, float gap)
{
  // A range of 20 to 30 within -10 to 10 first becomes 20 to 10, and a gap of 0.1 then makes it
  // 9.9 to 10. Equal ends pass unchanged, which is why ChangeGain tests for them again.
  low = std::max(low, limitLow);
  high = std::min(high, limitHigh);
  if (low > high) low = high - gap;
}

void UpdateChannelLimits(SpectroscopyPage& page, int channel, int input, float& low, float& high)
{
  // The channel's limits are stored on the page first, because the clamp on the next line reads
  // them from there.
  InputChannelLimits(page, input, page.yLimitLow[channel], page.yLimitHigh[channel]);
  ClampRange(low, high, page.yLimitLow[channel], page.yLimitHigh[channel], 0.1f);
}

// The swept output's allowed range follows the gain only while the profile is gain dependent.
void UpdateOutputRange(SpectroscopyPage& page)
{
  const int c = page.sweep_index;
  if (!page.gainDependence || (c != 1 && c != 5 && c != 8)) return;
  page.outputRangeLow = GetControlMin(page, c);
  page.outputRangeHigh = GetControlMax(page, c);
}

// A value of a gain-dependent control rescaled and kept within [low, high].
float Rescale(float value, float f, float low, float high)
{
  // std::clamp requires its lower bound not to exceed the upper one. If the limits arrive
  // inverted, both bounds become high and so does the result.
  return std::clamp(value * f, std::min(low, high), high);
}

}  // namespace

// Can run again after a mode change: every entry is reset first, so inputs outside the table, such
// as 6 to 15, get no name and SelectChannelInput treats them as none. The reset also undoes the
// unit that ChangeGain writes to input 1, returning it to "nA".
void FillInputChannels(SpectroscopyPage& page)
{
  const BufferRecord* first = g_bufferTable[0];
  page.microscopeLetter = first && first->op_mode ? first->op_mode : 'S';
  page.subModeLetter = first && first->sub_mode ? first->sub_mode : '0';
  const char* input2 = page.microscopeLetter != 'A' ? "Aux In" : page.subModeLetter == 'M' ? "Phase" : "Friction";
  for (InputChannelEntry& entry : page.inputChannels) entry = {};
  for (const InputDefault& d : kInputDefaults) {
    InputChannelEntry& entry = page.inputChannels[d.input];
    CopyText(entry.name, sizeof entry.name, d.input == 2 ? input2 : d.name);
    CopyText(entry.unit, sizeof entry.unit, d.unit);
    entry.symbol = d.symbol;
  }
}

std::vector<int> ControlsHiddenForKind(int kind)
{
  if (kind == 1)
    return {1701, 1421, 120, 238, 117, 237, 113, 1463, 1863, 1465, 1619, 1400, 1399, 1404, 119, 116, 1801, 1154, 1214};
  return {1096, 1861, 1235, 189, 217, 218, 1231, 1232, 1233, 1700, 1702, 1692, 1693, 1855, 222};
}

void ResetPlotMarks(SpectroscopyPage& page)
{
  page.cursors[0] = page.baselineCursors[0] = 10;
  page.cursors[1] = page.baselineCursors[1] = 20;
  page.shownHalf = 0;
  page.titleSuppressed = 0;
}

void InitPlotState(SpectroscopyPage& page)
{
  ResetPlotMarks(page);
  // Whatever a settings file did or did not load, the controller starts from a stopped sweep.
  DefineSweep(page, kSweepStop);
}

void SetUpPageForKind(SpectroscopyPage& page, int kind, int slot)
{
  page.pageKind = kind;
  page.viewerSlot = slot;
  // Input 99 with the channel still on is the state SelectChannelInput also keeps for this kind.
  if (kind == 1) {
    page.store_aux = 1;
    page.aux_input_id = 99;
  }
  page.data_channels = 200;  // the user's own count keeps its value
  page.baseline_rel = page.baserel_cursor = 0;
  ClearAllBuffers(page);
  page.ascii_format = 0;
  // The plot index is clamped before it is used as a subscript. Only the selected plot's display
  // mode is reset.
  const int selected = std::clamp(page.selectedPlot, 0, 2);
  page.displayMode[selected] = page.displaySubMode[selected] = 0;
  page.multiBufferCount = 26;
  page.currentBuffer = 0;
  page.shownHalf = 0;
  page.store_all = 0;
  page.averaging_mode = 0;
  page.cycle_preset = 10;
  page.sweepRunning = 0;
  page.mult_sweep = 1;
  page.dwell_time = 10.0f;
  page.accu_factor_0 = 0.1f;
  page.accu_factor_1 = 0.9f;
  page.connect_line = 1;
  page.zero_interval = 0;
  for (int b = 0; b < kSpectroscopyLetters; ++b) {
    ClearBufferInfo(page.bufferInfo[b]);
    page.bufferInfo[b].acq_tip_pos_y = 0;
    page.bufferTags[b] = {0, 1};
  }
  std::fill(std::begin(page.overlayFlags), std::end(page.overlayFlags), 0);
  page.overlayFlags[0] = 1;
  RestoreDefaultOverlayColors(page);
  page.first_channel = 0;
  ResetPlotCache(page);
  FillInputChannels(page);
}

void UpdateScaleFactors(SpectroscopyPage& page)
{
  page.sweep.averagingWord = 0;
  const char letter = page.profile.codes[1][0];
  // This must precede the limits and factors below, which read the control ranges that these calls
  // may change.
  if (letter == 'T' || letter == 'S' || letter == 'M') FillComboRanges(page);
  if (letter == 'T') UpdateTimeAxis(page);
  page.yLimitLow[0] = GetControlMin(page, kFirstInputControl);
  page.yLimitHigh[0] = GetControlMax(page, kFirstInputControl);
  UpdateOutputRange(page);
  for (int c = 0; c < kProfileControls; ++c) page.scaleFactors[c] = ScaleFactorOf(page, c);
  if (IsZOutput(page.profile.codes[1]) && page.z_v_to_angs != 0) {
    // For a Z output the z calibration replaces the factors the loop just gave controls 1 and 2,
    // so this has to follow the loop. With a unit factor of 1 and 20 per volt the factor is 0.05,
    // and an image z_bias of 2 then gives an output value of 40.
    const float factor = page.zUnitFactor / page.z_v_to_angs;
    page.scaleFactors[1] = page.scaleFactors[2] = factor;
    const BufferRecord* image = CurrentImage();
    if (image && factor != 0) page.imageOutput1Value = image->z_bias / factor;
  }
  page.scaleFactors[kFirstInputControl] = ScaleFactorOf(page, kFirstInputControl);
  // Display modes 1 to 3 override the limits taken from the input control, so this comes after
  // them and before the plot range is narrowed.
  switch (page.displayMode[std::clamp(page.selectedPlot, 0, 2)]) {
    case 1:
      page.yLimitLow[0] = -1000.0f;
      page.yLimitHigh[0] = 1000.0f;
      break;
    case 2:
    case 3:
      page.yLimitLow[0] = -5000.0f;
      page.yLimitHigh[0] = 5000.0f;
      break;
    default:
      break;
  }
  // Limits of a page without its profile yet (an empty range) leave the plot alone; a range that
  // lies wholly outside the limits shows them all instead of collapsing to a line.
  if (page.yLimitLow[0] < page.yLimitHigh[0]) {
    page.input_low = std::max(page.input_low, page.yLimitLow[0]);
    page.input_high = std::min(page.input_high, page.yLimitHigh[0]);
    // A range of 20 to 30 with limits of -10 and 10 has become 20 to 10 here, so the plot goes
    // back to -10 to 10.
    if (page.input_low >= page.input_high) {
      page.input_low = page.yLimitLow[0];
      page.input_high = page.yLimitHigh[0];
    }
  }
  UpdateChannelLimits(page, 1, page.aux_input_id, page.aux_input_lo, page.aux_input_hi);
  UpdateChannelLimits(page, 2, page.ch3_input_id, page.ch3_input_lo, page.ch3_input_hi);
}

void SelectChannelInput(SpectroscopyPage& page, int channel, int input)
{
  // The order of the tests matters: the name is looked up only once the index is known to be
  // within the table.
  const bool none = input == 99 || input < 0 || input >= kInputChannels || !page.inputChannels[input].name[0];
  if (channel == 1) {
    page.aux_input_id = none ? 99 : input;
    page.store_aux = (!none || page.pageKind == 1) ? 1 : 0;
  } else if (channel == 2) {
    page.ch3_input_id = none ? 99 : input;
    page.ch3_enabled = none ? 0 : 1;
  }
  // The third channel decides first: while it is on the layout is 3, whether or not the second
  // channel has an input.
  page.split_plot_id = page.ch3_enabled ? 3 : page.aux_input_id != 99 ? 1 : 0;
}

float GainOfItem(int item)
{
  static constexpr float kGains[5] = {0.1f, 1.0f, 10.0f, 100.0f, 1000.0f};
  return item >= 0 && item < 5 ? kGains[item] : 10000.0f;
}

void ChangeGain(SpectroscopyPage& page, int item)
{
  if (!page.gainDependence) return;
  const float gain = GainOfItem(item);
  const float old = page.y_gain;
  // Only crossing 1000 changes the unit. Going from 100 to 1000 turns a value of 500 into 0.5, and
  // going back multiplies by 1000; a step from 10 to 100 leaves numbers as they are.
  const float f = (old < 1000.0f && gain >= 1000.0f) ? 0.001f : (old >= 1000.0f && gain < 1000.0f) ? 1000.0f : 1.0f;
  // The gain is stored before any limit is read, because the control limits below are scaled by
  // it.
  page.y_gain = gain;
  const int32_t* dependent = page.profile.gainDependent;
  // The cell's amplifier takes the new gain first; a page that shows a file leaves the cell alone.
  if (page.pageKind == 1) SendECControl(page);

  page.yLimitLow[0] = GetControlMin(page, kFirstInputControl);
  page.yLimitHigh[0] = GetControlMax(page, kFirstInputControl);
  if (dependent[kFirstInputControl]) {
    page.input_low = page.input_low * f;
    page.input_high = page.input_high * f;
    ClampRange(page.input_low, page.input_high, page.yLimitLow[0], page.yLimitHigh[0], 0.0001f);
    // ClampRange leaves equal ends alone, and a plot range of no height must not remain.
    if (page.input_low >= page.input_high) page.input_low = page.input_high - 0.0001f;
  }
  page.scaleFactors[kFirstInputControl] = ScaleFactorOf(page, kFirstInputControl);
  // Refreshes the swept output's range for the new gain; the sweep limits further down are clamped
  // to it.
  UpdateOutputRange(page);

  // The electrochemistry page's current is the point-spectroscopy page's input "Iec".
  SpectroscopyPage* sps = g_spectroscopyPages[0];
  if (page.pageKind == 1 && !page.viewOnly && sps && sps != &page) {
    for (int channel : {1, 2}) {
      const int input = channel == 1 ? sps->aux_input_id : sps->ch3_input_id;
      if (input != 1) continue;
      sps->yLimitLow[channel] = GetControlMin(page, kFirstInputControl);
      sps->yLimitHigh[channel] = GetControlMax(page, kFirstInputControl);
    }
    // The unit is copied even when neither channel shows input 1 now, so a later selection finds
    // the right one.
    CopyText(sps->inputChannels[1].unit, sizeof sps->inputChannels[1].unit,
             GetUnitText(page, kFirstInputControl).c_str());
  }
  // The recorders plot the amplified input; the electrochemistry gain also scales the current
  // that the point-spectroscopy page records.
  if (!page.viewOnly) {
    if (page.pageKind == 1 && sps && sps != &page) spectroscopy().RescaleRecorder(0);
    spectroscopy().RescaleRecorder(page.viewerSlot);
    // The refresh comes last, once the other page's limits, unit and recorder have been brought up
    // to date.
    if (page.pageKind == 1 && sps && sps != &page) spectroscopy().RefreshPage(0);
    // An image of the cell current shows it in the new unit.
    const BufferRecord* image = CurrentImage();
    if (page.pageKind == 1 && image && image->source_mode == 12) {
      RefreshZRangeViews();
      RedrawBufferWindow(g_currentBuffer, 0, 0);
      analysis().RedrawCrossSection();
    }
  }

  const int c = page.sweep_index;
  if ((c == 1 || c == 5 || c == 8) && dependent[c]) {
    page.output_low = Rescale(page.output_low, f, page.outputRangeLow, page.outputRangeHigh);
    page.output_high = Rescale(page.output_high, f, page.outputRangeLow, page.outputRangeHigh);
    if (page.output_low >= page.output_high) page.output_low = page.output_high - 0.0001f;
    // Control 0's limits are exponents of ten: a minimum of -1 and a maximum of 2 keep the dwell
    // time between 0.1 and 100.
    if (dependent[0]) {
      page.dwell_time =
          Rescale(page.dwell_time, f, std::pow(10.0f, GetControlMin(page, 0)), std::pow(10.0f, GetControlMax(page, 0)));
    }
    const int b = std::clamp(page.currentBuffer, 0, 25);
    // Each buffer holds two halves of kMaxSweepPoints points, and only the half on show is
    // converted.
    const int half = page.shownHalf ? kMaxSweepPoints : 0;
    bool rescaled = false;
    for (int i = 0; i < kMaxSweepPoints; ++i) {
      SpectroscopyPoint& p = page.buffers[b].points[half + i];
      if (!p.valid) continue;
      const float y = p.y * f;
      // Stays false when the factor is 1 or the stored values are all 0, so such a gain change
      // does not mark the curves as changed.
      rescaled |= y != p.y;
      p.y = y;
    }
    // The curve now differs from the file it came from.
    if (rescaled) MarkCurvesChanged(page, b);
  }

  for (int output : {1, 5, 8}) {
    if (!dependent[output]) continue;
    page.controlValues[output] =
        Rescale(page.controlValues[output], f, GetControlMin(page, output), GetControlMax(page, output));
    if (output == 8) continue;  // clamped only
    // On the point-spectroscopy page output 1 keeps its factor, which UpdateScaleFactors may have
    // taken from the z calibration.
    if (output == 5 || page.pageKind == 1) page.scaleFactors[output] = ScaleFactorOf(page, output);
    ApplyOutput(page, output);
  }
}

bool DecadeIndex(float value, int& decade)
{
  struct Band {
    float low, high;
    int decade;
  };
  // These fractions have no exact float form, so each is matched by a narrow open band: 0.1 falls
  // between 0.099 and 0.1001 and gives -1.
  static constexpr Band kFractions[] = {{0.00099f, 0.001001f, -3}, {0.0099f, 0.01001f, -2}, {0.099f, 0.1001f, -1}};
  for (const Band& band : kFractions) {
    if (value > band.low && value < band.high) {
      decade = band.decade;
      return true;
    }
  }
  static constexpr float kWhole[] = {1, 10, 100, 1000, 10000, 100000};
  // Whole powers of ten up to 100000 are exact in a float, so equality is enough. A value of 20
  // matches none, and the caller gets false with decade set to 0.
  for (int d = 0; d < 6; ++d) {
    if (value == kWhole[d]) {
      decade = d;
      return true;
    }
  }
  decade = 0;
  return false;
}

bool SetLogLimit(SpectroscopyPage& page, int channel, bool upper, const char* text)
{
  if (channel < 0 || channel > 2) return false;
  float value = 1.0f;
  if (ScanC(text, "%f", &value) != 1) value = 1.0f;
  // Any value is taken; one that is no decade is reported when the axis is drawn.
  float& low = page.input_low_log[channel];
  float& high = page.input_hi_log[channel];
  // Equal limits are refused too: with a lower limit of 1, an upper text of "1" is rejected and
  // "100" is taken. The 1.0 that stands in for unreadable text passes through the same test. A
  // refusal leaves both limits as they were.
  if (upper ? value <= low : value >= high) return false;
  (upper ? high : low) = value;
  return true;
}

}  // namespace quorra
