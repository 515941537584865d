/*
 * Derives what a spectroscopy page displays, such as captions, slider ranges, menu entries and the
 * shown, enabled and checked state of its controls, from the page and its profile. FillComboRanges
 * comes first after a change of gain, calibration or profile: it writes computed limits and units
 * into the page's own profile, and the captions and range bars then read them back. The two Select
 * functions and UpdateControlVisibility also write to the page, while the remaining public
 * functions take it as const and return plain values. The live globals for the current image
 * buffer, the electronics and the two pages feed in as well, so the same page can give different
 * results when those change.
 */
#include "spectroscopy/page_refresh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "platform/cformat.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/plot_texts.h"
#include "spectroscopy/print_layout.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace quorra {
namespace {

// The read stops at size, so a field that fills its whole array without a terminating zero still
// yields exactly its own characters.
std::string FieldText(const char* field, size_t size)
{
  return std::string(field, strnlen(field, size));
}

// A 'T' in the code of control 1 means the sweep runs over time instead of an output. The callers
// then drop the sweep range, the link control and the direction choices.
bool TimeAxisOutput(const SpectroscopyPage& page)
{
  return page.profile.codes[1][0] == 'T';
}

// Builds the menu text from the signal name n, the one-letter x symbol c and an already derived
// unit u. Code 1 with "I", 'V' and "nA/V" gives "dI/dV [nA/V]". Code 9 has no case of its own and
// falls to the default, as would a number outside the table.
std::string DerivativeText(int code, const std::string& n, char c, const std::string& u)
{
  const char* N = n.c_str();
  const char* U = u.c_str();
  switch (code) {
    case 0:
      return FormatC("%s [%s]", N, U);
    case 1:
      return FormatC("d%s/d%c [%s]", N, c, U);
    case 2:
      return FormatC("dln%s/dln%c [%s]", N, c, U);
    case 3:
      return FormatC("d%s/d%c over %s/%c [%s]", N, c, N, c, U);
    case 4:
      return FormatC("d%s/d%c over %s [%s]", N, c, N, U);
    case 5:
      return FormatC("d%s/d%c over %c [%s]", N, c, c, U);
    case 6:
      // \xB2 is the superscript two of Latin-1. A hex escape swallows every hex digit that follows
      // it, so the next character must not be a digit or a letter from a to f.
      return FormatC("d\xB2%s/d%c\xB2 [%s]", N, c, U);
    case 7:
      return FormatC("%s/%c [%s]", N, c, U);
    case 8:
      return FormatC("dln%s/d%c [%s]", N, c, U);
    default:
      return FormatC("(dln%s/d%c)\xB2[%s]", N, c, U);
  }
}

// Limits and mode belong together, since RangeBarPosition reads a positive mode as a logarithmic
// scale spanning that many decades. The computed ranges here are linear: they pass -1 for a range
// symmetric about zero and 0 for one that starts at zero.
void SetControlRange(SpectroscopyPage& page, int control, float low, float high, int mode)
{
  page.profile.minimum[control] = low;
  page.profile.maximum[control] = high;
  page.profile.modes[control] = mode;
}

void SetControlUnit(SpectroscopyPage& page, int control, const char* unit)
{
  // Clearing the field first removes the tail of a longer old unit, and copying one character less
  // than the size keeps the last byte zero.
  std::memset(page.profile.units[control], 0, sizeof page.profile.units[control]);
  std::strncpy(page.profile.units[control], unit, sizeof page.profile.units[control] - 1);
}

// Takes over limits, mode and unit but not the label, so the target control keeps its own name and
// stays offered or hidden as before.
void CopyControl(SpectroscopyPage& page, int to, int from)
{
  SetControlRange(page, to, page.profile.minimum[from], page.profile.maximum[from], page.profile.modes[from]);
  std::memcpy(page.profile.units[to], page.profile.units[from], sizeof page.profile.units[to]);
}

// Control 3 measuring the current input: its range follows the input gain of the current image
// buffer. A page without a known conversion keeps the profile's range.
void SetCurrentInputRange(SpectroscopyPage& page)
{
  if (page.profile.codes[kFirstInputControl][1] != '1') return;
  static constexpr float kInputGains[5] = {1, 2, 4, 8, 16};
  const BufferRecord* image =
      g_currentBuffer >= 0 && g_currentBuffer < kBufferRecordCount ? g_bufferTable[g_currentBuffer] : nullptr;
  // The stored gain is an index into the table, not a factor: index 3 means a gain of 8. The clamp
  // keeps an odd index from an image record inside the five entries, and without a current image
  // the gain counts as 1.
  const float g = image ? kInputGains[std::clamp(image->Prog_inp_gain, 0, 4)] : 1.0f;
  const float r = page.profile.units[kFirstInputControl][0] == 'V' ? 10.0f / g : page.convers_coeff * 20.0f * 0.5f / g;
  if (r <= 0) return;
  SetControlRange(page, kFirstInputControl, -r, r, -1);
  SetControlUnit(page, kFirstInputControl, "nA");
  // Control 6 mirrors the input's range and unit, so it has to be copied after both have been set.
  CopyControl(page, 6, kFirstInputControl);
}

// Replaces the name and plot symbol of one input but leaves its unit, which SetInputUnit sets
// separately. The input number is used as an index without a check.
void SetInput(SpectroscopyPage& page, int input, const char* name, char symbol)
{
  InputChannelEntry& entry = page.inputChannels[input];
  std::memset(entry.name, 0, sizeof entry.name);
  std::strncpy(entry.name, name, sizeof entry.name - 1);
  entry.symbol = symbol;
}

void SetInputUnit(SpectroscopyPage& page, int input, const char* unit)
{
  InputChannelEntry& entry = page.inputChannels[input];
  std::memset(entry.unit, 0, sizeof entry.unit);
  std::strncpy(entry.unit, unit, sizeof entry.unit - 1);
}

}  // namespace

// Channel 0 is the profile's first measured input and takes its text from the profile, while
// channels 1 and 2 look up the input chosen for them in the page's input table. An input id
// outside that table gives two empty strings rather than an old text.
void ChannelNameAndUnit(const SpectroscopyPage& page, int channel, std::string& name, std::string& unit)
{
  if (channel == 0) {
    name = FieldText(page.profile.labels[kFirstInputControl], sizeof page.profile.labels[0]);
    unit = GetUnitText(page, kFirstInputControl);
    return;
  }
  const int input = channel == 1 ? page.aux_input_id : page.ch3_input_id;
  if (input < 0 || input >= kInputChannels) {
    name.clear();
    unit.clear();
    return;
  }
  name = FieldText(page.inputChannels[input].name, sizeof page.inputChannels[input].name);
  unit = FieldText(page.inputChannels[input].unit, sizeof page.inputChannels[input].unit);
}

// Stricter than ControlOffered: a leading '-' is enough to count as no label. A control labelled
// "-Z" is therefore offered but has no label here, whereas "-" alone fails both tests.
// SweepRangeCaption depends on the difference.
bool HasControlLabel(const SpectroscopyPage& page, int control)
{
  if (control < 0 || control >= kProfileControls) return false;
  const char* label = page.profile.labels[control];
  return label[0] != 0 && label[0] != '-';
}

// Only an empty label or one that is exactly "-" takes a control away. The comparison is bounded
// by the field size because the label may fill its array.
bool ControlOffered(const SpectroscopyPage& page, int control)
{
  if (control < 0 || control >= kProfileControls) return false;
  const char* label = page.profile.labels[control];
  return label[0] != 0 && std::strncmp(label, "-", sizeof page.profile.labels[control]) != 0;
}

// Input id 99 is no real input but the "x vs t" entry that ChannelMenuEntries adds for the second
// channel, so the recorder's plot can only be plot 1.
bool RecorderPlotSelected(const SpectroscopyPage& page)
{
  return page.selectedPlot == 1 && page.aux_input_id == 99;
}

// Starts from a default bar and fills in what the group needs. The recorder may be null, but when
// its plot is selected the X and Y groups then leave before setting limits or values, so a caller
// showing that plot has to pass it.
RangeBar PageRangeBar(const SpectroscopyPage& page, int group, const RecorderDisplayRange* recorder)
{
  RangeBar bar;
  const auto linear = [&](int control, float value) {
    bar.shown = ControlOffered(page, control);
    bar.caption = OutputCaption(page, control);
    bar.low = GetControlMin(page, control);
    bar.high = GetControlMax(page, control);
    bar.value = value;
    bar.mode = page.profile.modes[control];
  };
  const bool timeSweep = TimeAxisOutput(page);
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  switch (group) {
    case kBarTimeAxis:
      // A time sweep names the axis by its label over the gain-scaled range, any other sweep by
      // label and unit over the profile's own decades.
      linear(0, page.dwell_time);
      if (timeSweep) {
        bar.caption = FieldText(page.profile.labels[0], sizeof page.profile.labels[0]);
      } else {
        bar.caption = TimeAxisCaption(page);
        bar.low = page.profile.minimum[0];
        bar.high = page.profile.maximum[0];
      }
      break;
    case kBarOutput1:
      linear(1, GetOutput1Value(page));
      break;
    case kBarOutput2:
      linear(5, page.controlValues[5]);
      break;
    case kBarOutput3:
      linear(8, page.controlValues[8]);
      break;
    case kBarSweepRange:
      bar.shown = !timeSweep && (ControlOffered(page, 1) || ControlOffered(page, 2));
      bar.caption = SweepRangeCaption(page);
      bar.low = page.outputRangeLow;
      bar.high = page.outputRangeHigh;
      bar.value = page.output_low;
      bar.value2 = page.output_high;
      bar.pair = true;
      bar.mode = page.profile.modes[1];
      bar.colorIndex = 254;
      break;
    case kBarYRange:
      bar.caption = "Y Axis:";
      bar.pair = true;
      if (RecorderPlotSelected(page)) {
        if (!recorder) break;
        bar.shown = true;
        bar.low = recorder->lowerLimit;
        bar.high = recorder->upperLimit;
        bar.value = recorder->displayMinimum;
        // displayRange is a width and not an upper limit: a minimum of 2 with a range of 3 puts
        // the upper handle at 5.
        bar.value2 = recorder->displayMinimum + recorder->displayRange;
        bar.color = recorder->color;
        break;
      }
      // A logarithmic axis is set with its decade combos instead.
      bar.shown = !IsLogAxis(page, channel);
      bar.low = page.yLimitLow[channel];
      bar.high = page.yLimitHigh[channel];
      bar.value = ChannelRangeValues(page, channel).yLow;
      bar.value2 = ChannelRangeValues(page, channel).yHigh;
      bar.mode = page.profile.modes[kFirstInputControl];
      bar.colorIndex = 252;
      break;
    case kBarXRange:
      if (RecorderPlotSelected(page)) {
        if (!recorder) break;
        // The recorded time shown, over four decades from 1 s.
        bar.shown = true;
        bar.caption = "X Axis: time [sec]";
        // With a positive mode the limits are decade exponents, so 0 to 4 stands for 1 s to 10000
        // s, while the value stays in plain seconds. With 500 of 2000 samples shown and 600 s
        // retained the value is 150 s. An empty recorder gives 0 instead of a division by zero.
        bar.low = 0;
        bar.high = 4;
        bar.mode = 4;
        bar.value = recorder->capacity > 0 ? recorder->shownCount * recorder->retainedSeconds / recorder->capacity : 0;
        break;
      }
      bar.shown = true;
      // A bias sweep names the side the bias went to, as the plot's heading does.
      bar.caption = FormatC("X Axis: %s [%s]", GetCurveXName(page, LiveBiasTarget(), g_corvan2Electronics != 0).c_str(),
                            GetUnitText(page, 4).c_str());
      // The electrochemistry page spans control 4 as the page computes it: a time sweep's length,
      // a gain-dependent range times the gain.
      bar.low = page.pageKind == 0 ? page.outputRangeLow : GetControlMin(page, 4);
      bar.high = page.pageKind == 0 ? page.outputRangeHigh : GetControlMax(page, 4);
      bar.value = ChannelRangeValues(page, channel).xLow;
      bar.value2 = ChannelRangeValues(page, channel).xHigh;
      bar.pair = true;
      bar.mode = page.profile.modes[4];
      bar.colorIndex = 254;
      break;
    default:
      break;
  }
  return bar;
}

// Maps a value to 0..1000 along the bar. On a linear bar from -10 to 10 the value 5 gives 15 *
// 1000 / 20 = 750; on a logarithmic bar with low 0 and mode 4 the value 100 gives 2 * 1000 / 4 =
// 500. Values beyond the ends stick to them, and equal linear limits or a logarithmic value of
// zero or less give 0.
int RangeBarPosition(const RangeBar& bar, float value)
{
  double position = 0;
  if (bar.mode > 0) {
    position = value > 0 ? (std::log10(double(value)) - bar.low) * 1000.0 / bar.mode : 0.0;
  } else if (bar.high != bar.low) {
    position = (double(value) - bar.low) * 1000.0 / (double(bar.high) - bar.low);
  }
  return int(std::clamp(position, 0.0, 1000.0));
}

// Automatic saving takes over naming, so it disables the tools and shows numbering as checked even
// when file_incr is off. A view-only page loses just the numbering menu, not the save menu.
FileToolStates FileToolState(const SpectroscopyPage& page)
{
  FileToolStates states;
  states.toolsEnabled = page.auto_save == 0;
  states.numberingChecked = page.auto_save != 0 || page.file_incr != 0;
  states.numberingMenuEnabled = page.auto_save == 0 && page.viewOnly == 0;
  states.saveAsMenuEnabled = page.auto_save == 0;
  return states;
}

bool SweepChoiceShown(const SpectroscopyPage& page, int control, bool fix)
{
  if (control != 1 && control != 5 && control != 8) return false;
  const uint8_t allowed = fix ? page.profile.fixAllowed[control] : page.profile.sweepAllowed[control];
  return allowed != 0 && (g_corvan2Electronics != 0 || page.profile.corvan2Only[5] == 0);
}

// A refused control leaves the page untouched. On success the output range is read again for the
// new control, because the sweep-range bar, and on the point-spectroscopy page the X-axis bar,
// take their limits from it.
bool SelectSweptControl(SpectroscopyPage& page, int control)
{
  if (!SweepChoiceShown(page, control, false)) return false;
  page.sweep_index = control;
  page.outputRangeLow = GetControlMin(page, control);
  page.outputRangeHigh = GetControlMax(page, control);
  return true;
}

// UpdateControlVisibility runs after the assignment and may undo it: with fewer than two outputs
// offered it sets fixed_index back to -1, although the result is still true.
bool SelectFixedControl(SpectroscopyPage& page, int control)
{
  if (!SweepChoiceShown(page, control, true)) return false;
  page.fixed_index = control;
  UpdateControlVisibility(page);
  return true;
}

// Lower limits from 0.01, upper ones from 0.1, one entry a decade.
const char* const kLogMinEntries[8] = {"0.01", "0.1", "1", "10", "100", "1000", "10000", "100000"};
const char* const kLogMaxEntries[7] = {"0.1", "1", "10", "100", "1000", "10000", "100000"};

// The offsets follow from where each list starts. The minimum list begins at 0.01, two decades
// below 1, so decade 0 is item 2; the maximum list begins at 0.1, so decade 0 is item 1. A limit
// that is no decade, or lies below the first entry, gives -1 for no selection. Changing the first
// entry of a list means changing its offset here.
void LogComboSelection(const SpectroscopyPage& page, int channel, int& minItem, int& maxItem)
{
  channel = std::clamp(channel, 0, 2);
  int low = 0, high = 0;
  minItem = DecadeIndex(page.input_low_log[channel], low) && low + 2 >= 0 ? low + 2 : -1;
  maxItem = DecadeIndex(page.input_hi_log[channel], high) && high + 1 >= 0 ? high + 1 : -1;
}

// The choice applies to display mode 2 with sub-mode 7, unless the recorder's plot covers that
// channel. Option B12 of the profile shows it in either case.
bool LogCheckShown(const SpectroscopyPage& page)
{
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  const bool squaredLogSlope = page.displayMode[channel] == 2 && page.displaySubMode[channel] == 7;
  return (squaredLogSlope && !RecorderPlotSelected(page)) || page.profile.options[11] != 0;
}

// The three tables run in parallel, so an input added to one needs an entry in the others and a
// larger loop count. The command ids cannot be computed from the input number, since the second
// channel's ids skip values and are not in order. Entries that cannot be used are still listed,
// which keeps the menu's layout constant.
std::vector<ChannelMenuEntry> ChannelMenuEntries(const SpectroscopyPage& page, int channel, bool interfaceBoard)
{
  static constexpr int kInputs[14] = {0, 1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 22, 23};
  static constexpr int kSecondIds[14] = {32883, 32884, 32885, 32886, 32887, 32889, 32890,
                                         32891, 32892, 32893, 32896, 32894, 32895, 32913};
  static constexpr int kThirdIds[14] = {32899, 32900, 32901, 32902, 32903, 32904, 32905,
                                        32906, 32907, 32908, 32909, 32910, 32911, 32914};
  const bool second = channel == 1;
  const bool on = second ? page.store_aux != 0 : page.ch3_enabled != 0;
  const int selected = second ? page.aux_input_id : page.ch3_input_id;
  std::vector<ChannelMenuEntry> entries;
  for (int i = 0; i < 14; ++i) {
    const InputChannelEntry& input = page.inputChannels[kInputs[i]];
    // Inputs from 16 up need the interface board. The selection mark does not depend on that or on
    // the channel being switched on, so a disabled menu still shows which input is set.
    entries.push_back({second ? kSecondIds[i] : kThirdIds[i], kInputs[i], FieldText(input.name, sizeof input.name),
                       on && (kInputs[i] < 16 || interfaceBoard), selected == kInputs[i]});
  }
  if (second) entries.push_back({32912, 99, "x vs t", on, selected == 99});
  return entries;
}

// Lists the derived curves the profile permits with a 'Y', so positions in the list and codes
// differ: with codes 0, 1 and 7 permitted, code 7 is the third entry. Callers have to match on the
// stored code.
std::vector<DerivativeEntry> DerivativeEntries(const SpectroscopyPage& page, int channel)
{
  channel = std::clamp(channel, 0, 2);
  std::string name, unitY;
  ChannelNameAndUnit(page, channel, name, unitY);
  const std::string unitX = GetUnitText(page, 4);
  const char c = page.profile.xSymbol[0];
  std::vector<DerivativeEntry> entries;
  for (int code = 0; code < 10; ++code) {
    if (page.profile.displayModes[code] != 'Y') continue;
    int mode = 0, subMode = 0;
    DisplayModeOfCode(code, mode, subMode);
    std::string unit;
    // A display mode without a sub-mode comes back with a negative one, which is passed on as 0
    // for the unit.
    FormatDerivedUnit(unit, mode, subMode < 0 ? 0 : subMode, unitY, unitX);
    entries.push_back({code, DerivativeText(code, name, c, unit)});
  }
  return entries;
}

int SelectedDerivativeCode(const SpectroscopyPage& page, int channel)
{
  channel = std::clamp(channel, 0, 2);
  return DisplayModeCode(page.displayMode[channel], page.displaySubMode[channel]);
}

// Offers the directions the sweep can take. On the electrochemistry page a Z output (S4, S5 or S6)
// loses the plain Up and Down, and slow sweeps add the two cycles. On the point-spectroscopy page
// the list is empty for a time sweep or when neither control 1 nor 2 is offered. The texts must
// stay equal to those of DirectionText, or DirectionOfText will not recognise a chosen entry.
std::vector<std::string> DirectionEntries(const SpectroscopyPage& page)
{
  const int32_t* options = page.profile.options;  // B1 .. B12
  std::vector<std::string> entries;
  if (page.pageKind == 1) {
    const char* code = page.profile.codes[1];
    const bool zOutput = code[0] == 'S' && (code[1] == '4' || code[1] == '5' || code[1] == '6');
    if (!zOutput) entries = {"Up", "Down"};
    if (options[5]) entries.push_back("Loop");
    if (page.slowSweep) {
      entries.push_back("Cycle Up");
      entries.push_back("Cycle Down");
    }
    return entries;
  }
  if (TimeAxisOutput(page) || !(ControlOffered(page, 1) || ControlOffered(page, 2))) return entries;
  if (options[6]) entries = {"Up", "Down"};
  if (options[5]) entries.push_back("Loop");
  return entries;
}

const char* DirectionText(int sweepDirection)
{
  switch (sweepDirection) {
    case kSweepUp:
      return "Up";
    case kSweepCycleUp:
      return "Cycle Up";
    case kSweepCycleDown:
      return "Cycle Down";
    case kSweepLoop:
      return "Loop";
    default:
      return "Down";
  }
}

// Compares against DirectionText itself, so both directions of the conversion share one set of
// words. The match is exact, and an unknown text leaves sweepDirection as it was.
bool DirectionOfText(const std::string& text, int& sweepDirection)
{
  for (int direction : {kSweepUp, kSweepDown, kSweepCycleUp, kSweepCycleDown, kSweepLoop}) {
    if (text == DirectionText(direction)) {
      sweepDirection = direction;
      return true;
    }
  }
  return false;
}

// 0.1 has no exact float value, hence the window around it, while the other gains are whole
// numbers that compare exactly. Item 5 takes whatever is left.
int GainComboItem(float gain)
{
  if (gain > 0.099f && gain < 0.11f) return 0;
  if (gain == 1.0f) return 1;
  if (gain == 10.0f) return 2;
  if (gain == 100.0f) return 3;
  if (gain == 1000.0f) return 4;
  return 5;
}

// The three outputs get a name that can depend on where the bias is applied, other controls their
// profile label. The control number indexes the profile unchecked and must be a valid one.
std::string OutputCaption(const SpectroscopyPage& page, int control)
{
  const bool output = control == 1 || control == 5 || control == 8;
  const std::string name = output ? GetSweptOutputName(page, control, LiveBiasTarget(), g_corvan2Electronics != 0)
                                  : FieldText(page.profile.labels[control], sizeof page.profile.labels[control]);
  return FormatC("%s [%s]", name.c_str(), GetUnitText(page, control).c_str());
}

std::string SweepEndNotice(const SpectroscopyPage& page)
{
  const int c = page.sweep_index;
  if (page.pageKind != 1 || page.sweepRunning) return {};
  if ((c != 1 && c != 5 && c != 8) || page.profile.codes[c][0] == 'T') return {};
  const int n = PointsPerSweep(page);
  if (n < 1) return {};
  // A sweep run to its end leaves the output at its last point; one stopped on its way (STOP, a
  // limit) where the last point it stored put it, which is the last valid point of the pass.
  const SpectroscopyPoint* points = page.buffers[std::clamp(page.currentBuffer, 0, 25)].points;
  // With 100 points a finished sweep reads point 99. If it was stopped after storing point 41, the
  // search walks down from 99 to 41. Should no point be valid it ends at 0, and the validity test
  // below returns an empty text.
  int at = n - 1;
  if (!page.sweepDone)
    while (at > 0 && !points[at].valid) --at;
  const SpectroscopyPoint& last = points[at];
  // The exact comparison is intended for a value that was copied, not computed: once the output is
  // set to something else the notice disappears. An output that ended at the sweep's reference
  // needs no notice either.
  if (!last.valid || page.controlValues[c] != last.commanded || last.commanded == page.sweepReference) return {};
  return FormatC("Sweep ended: %s left at %.3f", OutputCaption(page, c).c_str(), page.controlValues[c]);
}

// A 'U' code marks a control given per unit of the swept output, so its unit is joined with that
// output's: "s" and "V" read as [s/V].
std::string TimeAxisCaption(const SpectroscopyPage& page)
{
  if (page.profile.codes[0][0] != 'U') return OutputCaption(page, 0);
  const std::string label = FieldText(page.profile.labels[0], sizeof page.profile.labels[0]);
  return FormatC("%s [%s/%s]", label.c_str(), GetUnitText(page, 0).c_str(),
                 GetUnitText(page, SweptControl(page)).c_str());
}

std::string SweepRangeCaption(const SpectroscopyPage& page)
{
  const int swept = SweptControl(page);
  if (!HasControlLabel(page, 2)) return OutputCaption(page, swept);
  const std::string label = FieldText(page.profile.labels[2], sizeof page.profile.labels[2]);
  return FormatC("%s [%s]", label.c_str(), GetUnitText(page, swept).c_str());
}

// Besides reporting the groups to show, this changes the page: it picks the curve colour and
// resets the sweep choice when there is none to make.
ControlGroups UpdateControlVisibility(SpectroscopyPage& page)
{
  page.curveColorIndex = page.profile.codes[4][0] == 'F' ? 254 : 253;
  ControlGroups groups;
  const int outputs = int(ControlOffered(page, 1)) + int(ControlOffered(page, 5)) + int(ControlOffered(page, 8));
  groups.sweepChoice = outputs >= 2;
  if (!groups.sweepChoice) {
    // With at most one output offered, control 1 is the swept one and -1 means none is held fixed.
    // An earlier choice from a profile with more outputs would otherwise remain in force.
    page.sweep_index = 1;
    page.fixed_index = -1;
  }
  groups.timeAxis = ControlOffered(page, 0);
  groups.output1 = ControlOffered(page, 1);
  groups.output2 = ControlOffered(page, 5);
  groups.output3 = ControlOffered(page, 8);
  groups.sweepRange = !TimeAxisOutput(page) && (ControlOffered(page, 1) || ControlOffered(page, 2));
  return groups;
}

// The code of control 1 decides the ranges: digit 1 follows the bias calibration, digits 2, 4, 5
// and 6 the Z range, and other codes keep the profile's limits. Input names and units come next,
// and the recorders and the other page last, since they use the ranges set before.
void FillComboRanges(SpectroscopyPage& page)
{
  const char letter = page.profile.codes[1][0];
  const char digit = page.profile.codes[1][1];
  const bool biasOrTime = letter == 'S' || letter == 'T';
  const int swept = SweptControl(page);
  if (biasOrTime && digit == '1') {
    // Without a calibration the bias limit is unknown and the profile's range stays.
    if (page.Parameter_22 > 0) {
      SetControlRange(page, 1, -page.Parameter_22, page.Parameter_22, -1);
      SetControlUnit(page, 1, "V");
      if (page.pageKind == 0 && letter != 'T') CopyControl(page, 4, 1);
    }
    SetCurrentInputRange(page);
    // Read only after the bias range has been set above, so that sweeping control 1 picks up the
    // new limits.
    page.outputRangeLow = GetControlMin(page, swept);
    page.outputRangeHigh = GetControlMax(page, swept);
  } else if (biasOrTime && (digit == '2' || digit == '4' || digit == '5' || digit == '6')) {
    const float zmax = ZOutputMaximum(page);
    if (zmax > 0) {
      SetControlRange(page, 1, 0.0f, zmax, 0);
      // Control 1 spans the whole Z range, the sweep and the X axis a window around zero. With a
      // maximum of 1000, digit 2 gives -20 to 20 and the other digits -500 to 500.
      const float h = zmax * (digit == '2' ? 0.02f : 0.5f);
      SetControlRange(page, 2, -h, h, -1);
      SetControlRange(page, 4, -h, h, -1);
      SetControlUnit(page, 1, page.zUnitText);
      page.outputRangeLow = -h;
      page.outputRangeHigh = h;
    }
    SetCurrentInputRange(page);
  } else {
    page.outputRangeLow = GetControlMin(page, swept);
    page.outputRangeHigh = GetControlMax(page, swept);
  }
  // Inputs 4 and 2 carry different signals in the two microscopes, and in AFM also depending on
  // the sub-mode, so their names and symbols are rewritten on each call.
  if (page.microscopeLetter == 'A') {
    SetInputUnit(page, 4, "V");
    const bool ac = page.subModeLetter == 'M';
    SetInput(page, 4, ac ? "Amplitude" : "Deflection", ac ? 'A' : 'D');
    SetInput(page, 2, ac ? "Phase" : "Friction", ac ? 'P' : 'F');
  } else {
    SetInputUnit(page, 4, "nA");
    SetInput(page, 4, "Current", 'V');
    SetInput(page, 2, "Aux In", 'I');
  }
  // The point-spectroscopy page shows the electrochemistry current in that page's unit.
  if (page.pageKind == 0 && g_spectroscopyPages[1] && g_spectroscopyPages[1] != &page)
    SetInputUnit(page, 1, GetUnitText(*g_spectroscopyPages[1], kFirstInputControl).c_str());
  // A view-only page ends here, leaving the recorders and the limits of the other page as they
  // are.
  if (page.viewOnly) return;
  // The recorders scale by the amplifier gain; the electrochemistry gain also decides how the
  // point-spectroscopy page plots the electrochemistry current it records.
  if (page.pageKind == 0) {
    spectroscopy().RescaleRecorder(page.viewerSlot);
    return;
  }
  SpectroscopyPage* points = g_spectroscopyPages[0];
  if (points && points != &page) spectroscopy().RescaleRecorder(0);
  spectroscopy().RescaleRecorder(page.viewerSlot);
  if (!points || points == &page) return;
  // The second plot follows this page's own second input, the third plot the other page's.
  if (page.aux_input_id == 1) {
    points->yLimitLow[1] = GetControlMin(page, kFirstInputControl);
    points->yLimitHigh[1] = GetControlMax(page, kFirstInputControl);
    SetInputUnit(*points, 1, GetUnitText(page, kFirstInputControl).c_str());
  }
  if (points->ch3_input_id == 1) {
    points->yLimitLow[2] = GetControlMin(page, kFirstInputControl);
    points->yLimitHigh[2] = GetControlMax(page, kFirstInputControl);
  }
  // Comes after the limits and unit of the other page have been changed, so that its refresh can
  // take them up.
  spectroscopy().RefreshPage(0);
}

}  // namespace quorra

namespace quorra {

// Returns null for an id that no rule has touched. The pointer refers into the map, so it must not
// outlive the states object.
const ControlState* PageControlStates::Find(int id) const
{
  const auto it = controls.find(id);
  return it == controls.end() ? nullptr : &it->second;
}

// Applies the rules in sequence to a map whose entries appear on first access, so a later rule
// overrides an earlier one for the same id. The page is only read, and the caller applies the
// result to its windows.
PageControlStates ComputeControlStates(const SpectroscopyPage& page)
{
  PageControlStates states;
  auto& c = states.controls;
  const int32_t* options = page.profile.options;  // B1 .. B12
  // Option numbers count from 1, so B(4) is options[3]. Functions that index the array directly,
  // such as DirectionEntries, use the number less one.
  const auto B = [&](int n) { return options[n - 1] != 0; };
  const bool ec = page.pageKind == 1;
  const bool slow = page.slowSweep != 0;
  const bool sweepAtZ = B(4) && page.sweep_arg_0 == 1.0f;
  // Sets visibility alone. The enabled and checked states keep their defaults unless a rule sets
  // them separately.
  const auto show = [&](std::initializer_list<int> ids, bool shown) {
    for (int id : ids) c[id].shown = shown;
  };
  const auto check = [&](int id, bool on) { c[id].checked = on ? 1 : 0; };

  // Sweeping needs a time axis, an output or a sweep range.
  const bool sweeps = ControlOffered(page, 0) || ControlOffered(page, 1) || ControlOffered(page, 2);
  show({kCtlStart, kCtlStop, kCtlLamp, kCtlSingleSweep}, sweeps);
  show({kCtlMultipleSweeps, kCtlBufferIncrement}, sweeps && !sweepAtZ);
  // Only the electrochemistry page resumes an idle sweep.
  show({kCtlContinue}, ec);
  check(kCtlSingleSweep, page.mult_sweep == 0);
  check(kCtlMultipleSweeps, page.mult_sweep != 0);
  // Single Up and Down sweeps of an electrochemistry cell have no repeats.
  c[kCtlMultipleSweeps].enabled = ec && (page.sweep_dir == kSweepUp || page.sweep_dir == kSweepDown) ? 0 : 1;
  check(kCtlBufferIncrement, page.buffer_incr != 0);

  const bool sweepRange = !TimeAxisOutput(page) && (ControlOffered(page, 1) || ControlOffered(page, 2));
  // The conditional covers everything after the colon: the electrochemistry page needs only B5,
  // the other page also a sweep range and no sweep at several Z positions.
  show({kCtlToggle}, ec ? B(5) : sweepRange && B(5) && !sweepAtZ);
  c[kCtlToggle].enabled = B(5) ? 1 : 0;
  check(kCtlToggle, page.toggle_sweep != 0);

  show({kCtlSweepAtZ, kCtlDzStep, kCtlDzSteps, kCtlDzStepCaption, kCtlDzStepsCaption}, B(4));
  check(kCtlSweepAtZ, page.sweep_arg_0 == 1.0f);
  states.setZeroTool = states.limitTool = B(4);
  states.backgroundTool = B(10);
  states.dzStepCaption = FormatC("delta Z[%c%c]", page.zUnitText[0], page.zUnitText[1]);

  show({kCtlAverage, kCtlAverages, kCtlAveragesCaption}, AveragingOffered(page));
  show({kCtlAveragingSpin}, false);
  check(kCtlAverage, page.averaging_mode == 1 || page.averaging_mode == 2);
  show({kCtlPreSweepDelay, kCtlPreSweepCaption}, !ec && B(11) && !slow);
  show({kCtlSmoothing, kCtlSmoothingCaption}, B(1));
  show({kCtlFeedback}, B(3));
  check(kCtlFeedback, page.IVservo_on != 0);

  // The limit of the measured input belongs to a Z output held by the feedback.
  const bool limit = page.profile.codes[1][1] == '6';
  show({kCtlLimitCaption, kCtlLimit, kCtlDeltaF}, limit);
  check(kCtlDeltaF, page.deltaFenabled != 0);
  states.limitCaption = FormatC("Limit [%s]", GetUnitText(page, kFirstInputControl).c_str());

  // The recorder's plot has no derived curves and no line through the cursors.
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  const bool recorder = RecorderPlotSelected(page);
  show({kCtlDerivative, kCtlCursorLine, kCtlCursorLineTitle, kCtlCursorLineCaption}, !recorder);
  show({kCtlCursorDirection1, kCtlCursorDirection2}, ec && !recorder);
  show({kCtlActive}, !ec && B(9) && !recorder);
  check(kCtlActive, page.active_cursor != 0);

  // Sums and integrals between the cursors mean nothing on a derived curve or a log axis.
  const bool log = IsLogAxis(page, channel);
  const bool readouts = recorder || (page.displayMode[channel] == 0 && !log);
  show({kCtlReadTime, kCtlReadIntegral, kCtlReadSumLabel, kCtlReadIntegralLabel, kCtlReadPartner}, readouts);
  check(kCtlBaseline, page.baseline_rel != 0);
  check(kCtlRelativeCursor, page.baserel_cursor != 0);
  if (ec) {
    // The electrochemistry page integrates down to its baseline and needs one.
    const bool integrate = readouts && page.baseline_rel != 0;
    for (int id : {kCtlIntegrate, kCtlRelativeCursor, kCtlBaselineCaption, kCtlBaselineEquation}) {
      c[id].shown = integrate;
      c[id].enabled = integrate ? 1 : 0;
    }
    show({kCtlBaseline}, !log);
  } else {
    show({kCtlIntegrate}, readouts);
  }
  show({kCtlZoomInY, kCtlZoomOutY, kCtlResetY, kCtlScaleY}, !log);

  // The plot caption names the selected one of several plots; "Adj. All" sets them all.
  show({kCtlPlotCaption, kCtlAdjustAll}, page.split_plot_id > 0);
  check(kCtlAdjustAll, page.AdjXAllPlots != 0);
  show({kCtlLink}, !TimeAxisOutput(page) && (ControlOffered(page, 1) || ControlOffered(page, 2)));
  check(kCtlLink, page.link_scale != 0);
  show({kCtlScaleSweep}, sweepRange);
  c[kCtlUndo].shown = true;
  c[kCtlUndo].enabled = UndoValid(page, std::clamp(page.currentBuffer, 0, 25)) ? 1 : 0;
  // Both overlay choices stay visible and are merely disabled while overlaying is off, with the
  // chosen mode still marked.
  for (int id : {kCtlOverlayPrevious, kCtlOverlaySelection}) {
    c[id].shown = true;
    c[id].enabled = page.overlay ? 1 : 0;
  }
  check(kCtlOverlayPrevious, page.overlay_mode == kOverlayPrevious);
  check(kCtlOverlaySelection, page.overlay_mode == kOverlaySelection);
  // Only a page that shows a file loads the image its curve was taken on.
  c[kCtlLoadImage].shown = true;
  c[kCtlLoadImage].enabled = page.viewOnly ? 1 : 0;
  // The pulses of outputs 2 and 3 need those outputs.
  show({kCtlPulse1, kCtlPulseHeight1}, ec);
  show({kCtlPulse2, kCtlPulseHeight2}, ec && ControlOffered(page, 5));
  show({kCtlPulse3, kCtlPulseHeight3}, ec && ControlOffered(page, 8));

  // Must stay last, because it hides what a page kind lacks whatever the rules above decided. A
  // rule placed after it could bring such a control back.
  for (int id : ControlsHiddenForKind(page.pageKind)) c[id].shown = false;
  return states;
}

}  // namespace quorra
