/*
 * Changes the curves and settings of a spectroscopy page on a tool click and builds the texts that
 * describe them. ApplyTool is the centre: it saves an undo copy, lets a curve helper rewrite
 * points in place, marks the buffer changed and returns what the window still has to do. Buffer
 * numbers are flat: a letter index plus kSpectroscopyLetters times the channel, so the selected
 * plot decides which block is touched. The output names and the sweep information read the profile
 * codes, the labels and the tags stored with the current buffer. The cell and pulse functions turn
 * page fields into controller words, bounded values or script runs.
 */
#include "spectroscopy/page_tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "control/controller_base.h"
#include "platform/cformat.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"
#include "scripting/services.h"
#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_refresh.h"

namespace quorra {
namespace {

// Control numbers of outputs 1, 2 and 3, in that order; an output number minus one is the index.
constexpr int kOutputControls[3] = {1, 5, 8};

SpectroscopyPoint* SelectedShownPoints(SpectroscopyPage& page)
{
  // Each buffer keeps two halves of kMaxSweepPoints points in one array, and shownHalf picks the
  // second. Callers may index the result from 0 as if it were a whole curve.
  return page.buffers[SelectedCurveBuffer(page)].points + (page.shownHalf ? kMaxSweepPoints : 0);
}

void SetZeroBelowLimit(SpectroscopyPage& page)
{
  SpectroscopyPoint* p = SelectedShownPoints(page);
  const int n = PointsPerSweep(page);
  // The comparison is strict, so a point exactly at the limit stays. With a limit of 0.5, -0.3
  // becomes 0 and 0.5 is kept; a limit of 0 changes nothing.
  for (int i = 0; i < n; ++i)
    if (std::fabs(p[i].y) < page.zero_interval) p[i].y = 0;
}

// Averages y over an inclusive run of buffer letters within one channel. Unlike the curve tools it
// starts at the first half, whatever shownHalf says.
void AverageBufferRange(SpectroscopyPage& page, int channel)
{
  int first = page.arithSources[0], last = page.arithSources[1];
  // The sources may come in either order: C and A (2 and 0) are swapped to 0..2, so three buffers
  // are summed and divided by 3.
  if (first > last) std::swap(first, last);
  if (first == last) return;
  const int n = PointsPerSweep(page);
  const int base = kSpectroscopyLetters * channel;
  const SpectroscopyPoint* from = page.buffers[first + base].points;
  SpectroscopyPoint* to = page.buffers[page.arithDestination + base].points;
  for (int i = 0; i < n; ++i) {
    // The sum for point i is finished before point i of the destination is written, and later
    // points never read it again. That lets the destination be one of the averaged buffers.
    float sum = 0;
    for (int b = first; b <= last; ++b) sum += page.buffers[b + base].points[i].y;
    to[i].y = sum / static_cast<float>(last - first + 1);
    // Only y is averaged; x, direction and validity come from the lowest buffer of the range.
    to[i].x = from[i].x;
    to[i].direction = from[i].direction;
    to[i].valid = from[i].valid;
  }
}

}  // namespace

bool MedianCurve(SpectroscopyPage& page)
{
  const int n = PointsPerSweep(page);
  if (n < 3) return false;  // the ends are extrapolated from the two points beside them
  SpectroscopyPoint* p = SelectedShownPoints(page);
  // The filter works in place, so the left neighbour has already been filtered when a point is
  // taken. For y = 0, 9, 1, 2, 3 the second point becomes the median of 0, 9, 1, which is 1, and
  // the third the median of 1, 1, 2, again 1.
  for (int i = 1; i <= n - 3; ++i) {
    float v[3] = {p[i - 1].y, p[i].y, p[i + 1].y};
    std::sort(v, v + 3);
    p[i].y = v[1];
  }
  // Each end is put on the straight line through its two inner neighbours, after the loop so that
  // the filtered values count. Neighbours 4 and 6 give a first point of 2.
  p[0].y = 2 * p[1].y - p[2].y;
  p[n - 1].y = 2 * p[n - 2].y - p[n - 3].y;
  return true;
}

void RunBufferArithmetic(SpectroscopyPage& page)
{
  const int current = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  // The current buffer is saved even when the operator turns out to write nothing.
  SaveUndo(page, current);
  const int c = std::clamp(page.selectedPlot, 0, 2);
  // Sources and destination are held as letters only; adding the base moves all three to the
  // channel of the selected plot.
  const int base = kSpectroscopyLetters * c;
  const char op = page.arithOperator;
  // The destination becomes current: its undo copy is what Undo then gives back.
  const bool writes =
      op == '+' || op == '-' || op == '*' || op == '/' || (op == 't' && page.arithSources[0] != page.arithSources[1]);
  // The second copy is taken before any point is written, and skipped when the destination is the
  // current buffer, whose copy already exists.
  if (writes && page.arithDestination != current) SaveUndo(page, page.arithDestination);
  if (op == '+' || op == '-' || op == '*' || op == '/') {
    CombineBuffers(page, page.arithSources[0] + base, page.arithSources[1] + base, page.arithDestination + base, op);
    MarkCurvesChanged(page, page.arithDestination + base);
    SelectBuffer(page, page.arithDestination);
  } else if (op == 't') {
    // Averaging a buffer with itself leaves the destination and the current buffer as they are.
    // The same condition is part of `writes` and has to stay in step with it.
    if (page.arithSources[0] == page.arithSources[1]) return;
    AverageBufferRange(page, c);
    MarkCurvesChanged(page, page.arithDestination + base);
    SelectBuffer(page, page.arithDestination);
  }
}

// The layout ids 0, 2 and 3 tested here are the ones ApplyTool stores for these tools, so a new
// layout needs a matching case in both.
bool PlotToolChecked(const SpectroscopyPage& page, int tool)
{
  switch (tool) {
    case kToolSinglePlot:
      return page.split_plot_id == 0;
    case kToolSplitPlot:
      return page.split_plot_id == 2;
    case kToolSplitPlot3:
      return page.split_plot_id == 3;
    default:
      return false;
  }
}

ToolOutcome ApplyTool(SpectroscopyPage& page, int tool)
{
  // A flat index with the channel included, as MarkCurvesChanged and CombineBuffers take it,
  // whereas SaveUndo gets the plain letter index below.
  const int b = SelectedCurveBuffer(page);
  // The undo copy is the current buffer's, with the channels the plots show: the one that Undo
  // restores, whichever plot the tool works on.
  const int current = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  switch (tool) {
    case kToolOpen:
    case kToolSave:
    case kToolSaveAs:
    case kToolPrint:
      return ToolOutcome::kWindowCommand;
    case kToolNamePP:
      page.file_incr = page.file_incr ? 0 : 1;
      return ToolOutcome::kRefresh;
    case kToolSmooth:
      SaveUndo(page, current);
      SmoothCurve(page);
      MarkCurvesChanged(page, b);
      return ToolOutcome::kRedrawPlots;
    case kToolMedian:
      SaveUndo(page, current);
      // MedianCurve refuses a curve of fewer than 3 points, and then the buffer is not marked as
      // changed. The background tool follows the same pattern.
      if (MedianCurve(page)) MarkCurvesChanged(page, b);
      return ToolOutcome::kRedrawPlots;
    case kToolBackground:
      SaveUndo(page, current);
      if (SubtractZeroCurrent(page)) MarkCurvesChanged(page, b);
      return ToolOutcome::kRedrawPlots;
    case kToolMirrorX:
    case kToolMirrorY:
      SaveUndo(page, current);
      page.sweepRunning = 0;
      // The curve is both sources and the destination, so the operation works in place; the case
      // of the letter selects the axis, 'i' for X and 'I' for Y.
      CombineBuffers(page, b, b, b, tool == kToolMirrorX ? 'i' : 'I');
      MarkCurvesChanged(page, b);
      return ToolOutcome::kRedrawPlots;
    case kToolSetZero:
      SaveUndo(page, current);
      SetZeroBelowLimit(page);
      MarkCurvesChanged(page, b);
      return ToolOutcome::kRedrawPlots;
    case kToolArithmetic:
      RunBufferArithmetic(page);
      return ToolOutcome::kRefresh;
    case kToolSinglePlot:
    case kToolSplitPlot:
    case kToolSplitPlot3:
      page.split_plot_id = tool == kToolSinglePlot ? 0 : tool == kToolSplitPlot ? 2 : 3;
      return ToolOutcome::kArrangePlots;
    case kToolCell:
      // The state is a character, not a number: '1' turns to '0', and anything else turns to '1'.
      // A view-only page still flips its own state, but SendECControl then sends no word.
      page.digitalStates[1] = page.digitalStates[1] == '1' ? '0' : '1';
      SendECControl(page);
      return ToolOutcome::kCellSwitched;
    default:
      return ToolOutcome::kNothing;
  }
}

void TakeToolText(SpectroscopyPage& page, int tool, const char* text)
{
  // Only the first character counts, so "c" and "C" both give buffer 2, and the operator text "to"
  // is stored as 't', the letter RunBufferArithmetic tests for averaging. A null text leaves the
  // page untouched.
  if (!text) return;
  switch (tool) {
    case kToolArithSource1:
      page.arithSources[0] = ToUpperLetter(text[0]) - 'A';
      break;
    case kToolArithSource2:
      page.arithSources[1] = ToUpperLetter(text[0]) - 'A';
      break;
    case kToolArithDest:
      page.arithDestination = ToUpperLetter(text[0]) - 'A';
      break;
    case kToolArithOperator:
      page.arithOperator = text[0];
      break;
    default:
      break;
  }
}

std::string ToolText(const SpectroscopyPage& page, int tool)
{
  // Clamped so that an index outside the alphabet still shows a letter: -1 reads as A and 40 as Z.
  // The stored index is not corrected.
  const auto letter = [](int buffer) { return std::string(1, char('A' + std::clamp(buffer, 0, 25))); };
  switch (tool) {
    case kToolArithSource1:
      return letter(page.arithSources[0]);
    case kToolArithSource2:
      return letter(page.arithSources[1]);
    case kToolArithDest:
      return letter(page.arithDestination);
    case kToolArithOperator:
      return page.arithOperator == '-' ? "-" : page.arithOperator == '+' ? "+" : "to";
    case kToolLimit:
      return FormatC("%0.2f", double(page.zero_interval));
    default:
      return std::string();
  }
}

bool CursorRangeText(const SpectroscopyPage& page, std::string& text)
{
  // The checks come before the text is cleared, so a false result leaves the caller's string as it
  // was.
  const int n = PointsPerSweep(page);
  const int a = page.cursors[0], b = page.cursors[1];
  // A cursor that was never placed, or left behind by fewer points per sweep, has no range.
  if (a < 0 || b < 0 || a >= n || b >= n) return false;
  const SpectroscopyPoint* p = ShownPoints(page, std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1));
  text.clear();
  // Both cursors are included and may stand in either order: 7 and 4 give points 4 to 7. Invalid
  // points are skipped, so the result can be true with an empty text.
  for (int i = std::min(a, b); i <= std::max(a, b); ++i)
    if (p[i].valid) text += FormatC("%e \t%e\n", double(p[i].x), double(p[i].y));
  return true;
}

bool CopyCursorRangeToClipboard(const SpectroscopyPage& page)
{
  std::string text;
  // A missing cursor range ends the test early, so the clipboard call is not made and its content
  // is not replaced in that case.
  if (!CursorRangeText(page, text) || !CopyTextToClipboard(text.c_str(), nullptr)) {
    ShowWarning(nullptr, "unable to copy to clipboard");
    return false;
  }
  return true;
}

// Packs gain and switches into one small number. Gain 10 is entry 3 and gives 12; with the
// characters "01" bit 1 adds 2, so the word is 14.
int ECControlWord(float gain, const char* characters)
{
  static constexpr float kGains[8] = {0.01f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f};
  // A gain that matches no entry keeps code 0, the same code as 0.01. The tolerance bands cannot
  // overlap, as neighbouring gains differ by a factor of ten.
  int code = 0;
  // The gain is a float that went through files and arithmetic: 0.1 must still find its code.
  for (int k = 0; k < 8; ++k)
    if (std::fabs(gain - kGains[k]) <= kGains[k] * 1e-4f) code = 4 * k;
  // The digits '0' and '1' differ in their lowest bit, so masking with 1 gives the switch state. A
  // null pointer or a string that ends early leaves the bits at 0 and is not read past its
  // terminator.
  const int bit0 = characters && characters[0] ? (characters[0] & 1) : 0;
  const int bit1 = characters && characters[0] && characters[1] ? (characters[1] & 1) : 0;
  return code | bit1 << 1 | bit0;
}

namespace {
// Holds no view-only test, which is why SwitchCellOnAtStart calls it directly and other callers go
// through SendECControl. Without a controller nothing is sent.
void SendCellWord(const SpectroscopyPage& page)
{
  if (g_controller) g_controller->DefineBoolParameter(19, ECControlWord(page.y_gain, page.digitalStates));
}
}  // namespace

// A page that only shows a file never drives the live cell, whoever asks (tool, script, file, profile).
void SendECControl(const SpectroscopyPage& page)
{
  if (!page.viewOnly) SendCellWord(page);
}

// The controller's own start-up switches the cell on, also while the pages show a file.
void SwitchCellOnAtStart()
{
  SpectroscopyPage* ec = g_spectroscopyPages[1];
  if (!ec) return;
  // Set before the word is built, because bit 1 is taken from this character.
  ec->digitalStates[1] = '1';
  SendCellWord(*ec);
}

float ClampPulseHeight(const SpectroscopyPage& page, int output, float value, bool& clamped)
{
  // An output number outside 1..3 is moved to the nearest one, so the table is not read past its
  // ends; output 2 looks up control 5.
  const int control = kOutputControls[std::clamp(output, 1, 3) - 1];
  const float high = GetControlMax(page, control), low = GetControlMin(page, control);
  const float result = value > high ? high : value < low ? low : value;
  clamped = result != value;
  return result;
}

float ClampPulseDuration(float value, bool& clamped)
{
  // A typed 0.05 comes back as 0.1 with `clamped` true; 0.1 itself comes back unchanged with
  // `clamped` false.
  const float result = std::clamp(value, 0.1f, 1000.0f);
  clamped = result != value;
  return result;
}

int RunPulseScript(SpectroscopyPage& page, int output)
{
  static const char* const kScripts[3] = {"pulseECtip.vbs", "pulseECaux.vbs", "pulseECaux2.vbs"};
  const float heights[3] = {page.pulse_ampl, page.pulse_ampl2, page.pulse_ampl3};
  const int k = std::clamp(output, 1, 3) - 1;
  // Stored before the script starts, so the chosen height is already on the page while the script
  // runs.
  page.pulseHeightToRun = heights[k];
  return scripting().RunScript(kScripts[k], 0);
}

float GetGainFreeValue(const SpectroscopyPage& page, int control)
{
  const int c = std::clamp(control, 0, kProfileControls - 1);
  const float value = page.controlValues[c];
  // The value is returned as stored unless the profile and this control both depend on the gain; a
  // gain of 0 also ends here, before the division.
  if (!page.gainDependence || !page.profile.gainDependent[c] || page.y_gain == 0) return value;
  // A value of 5 gives 0.05 at gain 100, but 0.5 at gain 10000, since the divisor there is 10. The
  // scale therefore changes at 1000.
  return page.y_gain >= 1000 ? value / (page.y_gain * 0.001f) : value / page.y_gain;
}

void ApplyOutputChannel3(SpectroscopyPage& page)
{
  // The first control coded for channel 3 wins, in the order 1, 5, 8. Its value is multiplied by
  // the control's scale factor before it enters the record.
  for (int c : kOutputControls) {
    if (page.profile.codes[c][1] != '3') continue;
    page.sweep.liveValue = GetGainFreeValue(page, c) * page.scaleFactors[c];
    break;
  }
  page.sweep.outputChannel = '3';
  SendLiveValue(page);
}

namespace {

bool CodedAs(const char* code, char letter, char digit)
{
  return code[0] == letter && code[1] == digit;
}

// The name an output goes by, by where the bias is applied (2 tip, 1 probe, other sample) and the
// electronics: a bias output 1 is named after the biased side, and an electrochemistry cell whose
// output 2 drives the reference names outputs 2 and 3 after what they drive. The live names come
// without the side on older electronics; the stored ones always name it.
std::string OutputName(const SpectroscopyPage& page, int control, int target, bool corvan2, bool stored)
{
  const SpectroscopyProfile& p = page.profile;
  // The length is bounded by the array size, so a label that fills its array without a terminator
  // is still read correctly.
  const auto label = [&](int c) { return std::string(p.labels[c], strnlen(p.labels[c], sizeof p.labels[c])); };
  const auto present = [&](int c) { return HasControlLabel(page, c); };
  if (control == 1) {
    // Output 1 counts as a bias only with code S1 or T1 and a label; otherwise its label is the
    // name, whatever the target.
    if (!(CodedAs(p.codes[1], 'S', '1') || CodedAs(p.codes[1], 'T', '1')) || !present(1)) return label(1);
    if (!stored && !corvan2) return "Tip Bias";
    return target == 2 ? "Tip Bias[V]" : target == 1 ? "Probe Bias" : "Sample Bias";
  }
  // Renaming outputs 2 and 3 needs an electrochemistry page whose control 1 is coded S1 and
  // control 5 S3.
  const bool cell = page.pageKind == 1 && CodedAs(p.codes[1], 'S', '1') && CodedAs(p.codes[5], 'S', '3');
  if (control == 5) {
    if (!cell) return label(5);
    // The labels are exchanged only when both exist and the target is the probe. Control 8 below
    // uses the same condition, so the two outputs swap together and do not end up with one label
    // twice.
    if (corvan2) return present(5) && present(8) && target == 1 ? label(8) : label(5);
    return present(5) && label(5).find("Probe") != std::string::npos ? "Tip Potential" : label(5);
  }
  if (control == 8) {
    if (!cell || !corvan2 || !present(8)) return label(8);
    return present(5) && target == 1 ? label(5) : label(8);
  }
  return "?";
}

}  // namespace

std::string GetOutput1Name(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2)
{
  return OutputName(page, 1, liveBiasTarget, corvan2, false);
}

std::string GetOutput2Name(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2)
{
  return OutputName(page, 5, liveBiasTarget, corvan2, false);
}

std::string GetOutput3Name(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2)
{
  return OutputName(page, 8, liveBiasTarget, corvan2, false);
}

std::string GetSweptOutputName(const SpectroscopyPage& page, int control, int liveBiasTarget, bool corvan2)
{
  // Control numbers are checked here, though OutputName would also answer "?" for others.
  return control == 1 || control == 5 || control == 8 ? OutputName(page, control, liveBiasTarget, corvan2, false) : "?";
}

std::string GetStoredOutputName(const SpectroscopyPage& page, int control)
{
  // The target comes from the tag of the current buffer, not from the live setting, so a stored
  // curve keeps its name when the bias is moved later.
  const int target = page.bufferTags[std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1)].biasTarget;
  return OutputName(page, control, target, page.fileMicroscopeType != 0, true);
}

std::string GetCurveSweepName(const SpectroscopyPage& page)
{
  // A time sweep goes by the label of control 0. Otherwise the label of control 2 has priority,
  // and only without one does the tagged sweep control decide.
  if (page.profile.codes[1][0] == 'T') return page.profile.labels[0];
  if (HasControlLabel(page, 2)) return page.profile.labels[2];
  const int swept = page.bufferTags[std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1)].sweepControl;
  return (swept == 1 || swept == 5 || swept == 8) ? GetStoredOutputName(page, swept) : "?";
}

std::string SweepInformation(const SpectroscopyPage& page)
{
  const int current = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  if (!HasData(page, current)) return "No data.\n";
  const SpectroscopyProfile& profile = page.profile;
  const bool timeAxis = profile.codes[1][0] == 'T';
  std::string text = "Sweep parameters:\n";
  if (!timeAxis)
    text += FormatC("%s sweep from %0.3f to %0.3f %s\n", GetCurveSweepName(page).c_str(), double(page.output_low),
                    double(page.output_high), GetUnitText(page, page.sweep_index).c_str());
  // Lists the outputs that were held during the sweep; the swept one is left out by its tag
  // because the range line above covers it.
  for (int c : kOutputControls)
    if (HasControlLabel(page, c) && page.bufferTags[current].sweepControl != c)
      text += FormatC("%s= %0.4f %s\n", GetStoredOutputName(page, c).c_str(), double(page.controlValues[c]),
                      GetUnitText(page, c).c_str());
  // Control 0 means one of three things: the length of a time sweep, a rate in swept units per
  // time unit for code 'U', or a plain labelled time. It stays empty when none applies.
  std::string timing;
  if (timeAxis)
    timing = FormatC("Sweep duration= %0.3f %s\n", double(page.dwell_time), GetUnitText(page, 0).c_str());
  else if (profile.codes[0][0] == 'U')
    timing = FormatC("%s= %0.3f %s/%s\n", profile.labels[0], double(page.dwell_time),
                     GetUnitText(page, page.sweep_index).c_str(), GetUnitText(page, 0).c_str());
  else if (HasControlLabel(page, 0))
    timing = FormatC("%s= %0.3f %s\n", profile.labels[0], double(page.dwell_time), GetUnitText(page, 0).c_str());
  // Labels can begin in lower case. The cast matters because toupper is undefined for negative
  // char values.
  if (!timing.empty()) timing[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(timing[0])));
  text += timing;
  if (page.averaging_mode == 2) text += FormatC("#Sweeps averaged:  %i\n", page.cycle_preset);
  text += FormatC("Datapoints= %i\n", page.data_channels);
  if (page.gainDependence) text += FormatC("Gain= %0.2f\n", double(page.y_gain));
  if (profile.options[10] && !page.slowSweep) text += FormatC("Pre-sweep delay= %i\n", page.sweep.pre_sweep_dly);
  if (profile.options[6] || profile.options[5] || page.slowSweep) {
    switch (page.sweep_dir) {
      case kSweepUp:
        text += "Sweep direction: Up\n";
        break;
      case kSweepCycleUp:
        text += "Sweep direction: Cycle Up\n";
        break;
      case kSweepCycleDown:
        text += "Sweep direction: Cycle Down\n";
        break;
      case kSweepLoop:
        text += "Sweep direction: Loop\n";
        break;
      default:
        text += "Sweep direction: Down\n";
        break;
    }
  }
  if (profile.options[3] && page.sweep_arg_0 == 1.0f) {
    std::string line = FormatC("Simult. Z sweep: delta Z[  ] %1.1f, #dz sweeps %1.0f\n", double(page.sweep_arg_1),
                               double(page.sweep_arg_2));
    // The unit goes in after formatting, over the two blanks between the brackets: "nm" gives
    // "delta Z[nm]", and a one-letter unit is padded with a space. The search succeeds because the
    // format itself contains the brackets.
    const size_t at = line.find("[  ]");
    line[at + 1] = page.zUnitText[0];
    line[at + 2] = page.zUnitText[0] ? page.zUnitText[1] : ' ';
    text += line;
  }
  if (profile.codes[1][1] == '6') {
    const float limit = page.input_limit;
    const float scaled = InputLimitRaw(page, limit);
    const float maxOutput = profile.maxOutput[kFirstInputControl];
    // The sign of maxOutput tells which end of the raw scale means no limit: 32767 and above for a
    // positive one, -32767 and below for a negative one.
    if ((maxOutput > 0 && scaled >= 32767) || (maxOutput < 0 && scaled <= -32767))
      text += "Limit: Off\n";
    else
      text += FormatC("Limit [%s]: %0.3f\n", GetUnitText(page, kFirstInputControl).c_str(), double(limit));
  }
  if (profile.options[2])
    text += page.IVservo_on ? "Feedback was ON during sweep.\n" : "Feedback was OFF during sweep.\n";
  const float v = page.softwareNumber;
  // The literals are floats because the number is one: a float 5.2 does not equal the double 5.2.
  // For these numbers the electronics name is left out.
  if (v <= 5.1f || v == 5.2f)
    text += FormatC("Profile: %s", page.profileName);
  else
    text += FormatC("Profile: %s, %s", page.profileName, page.fileMicroscopeType ? "Corvan2" : "Corvan1");
  return text;
}

}  // namespace quorra
