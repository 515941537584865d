#pragma once
// The spectroscopy page's tool bar and the small entry points around it: curve tools, buffer
// arithmetic and its text tools, the numeric copy of the curve between the cursors, the
// electrochemistry cell control word, the pulse buttons and their edits, and the sweep
// information text. GUI-free: the page's window shows the results and redraws.
#include <string>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Tool ids of band "BE" that the page itself handles.
enum SpectroscopyTool : int {
  kToolMirrorX = 91,
  kToolMirrorY = 92,
  kToolBackground = 93,
  kToolInfo = 100,
  kToolMedian = 101,
  kToolNamePP = 102,
  kToolSmooth = 103,
  kToolArithmetic = 109,
  kToolArithOperator = 110,
  kToolArithSource1 = 111,
  kToolArithSource2 = 112,
  kToolArithDest = 113,
  kToolSetZero = 114,
  kToolLimit = 115,
  kToolSplitPlot = 116,
  kToolSplitPlot3 = 117,
  kToolSinglePlot = 118,
  kToolSaveAs = 2,
  kToolCell = 61,
  kToolOpen = 20001,
  kToolSave = 20003,
  kToolPrint = 20008,
};

// What the window has to do after a tool click the page model handled.
enum class ToolOutcome { kNothing, kRedrawPlots, kRefresh, kArrangePlots, kCellSwitched, kWindowCommand };
// The curve, arithmetic, layout and cell tools; open, save, save as and print come back as
// kWindowCommand for the window and viewer to carry out.
ToolOutcome ApplyTool(SpectroscopyPage& page, int tool);
// The plot layout tools "Single Plot" (118), "Split Plot" (116) and the three-way "Split Plot"
// (117): each is checked while the plots are laid out its way.
bool PlotToolChecked(const SpectroscopyPage& page, int tool);
// The text tools 110, 111, 112 and 113. The limit (115) is a typed number: the page's window
// takes it as it takes every typed number.
void TakeToolText(SpectroscopyPage& page, int tool, const char* text);
// What a text tool shows of the page: the operator ("-", "+" or "to"), a buffer's letter, or the
// limit with two decimals; empty for any other tool.
std::string ToolText(const SpectroscopyPage& page, int tool);

// Three-point median over the shown half of the selected curve; false (nothing changed) for a
// curve of fewer than 3 points.
bool MedianCurve(SpectroscopyPage& page);
// Buffer arithmetic of tool 109 (the undo copy first); the destination becomes current.
void RunBufferArithmetic(SpectroscopyPage& page);

// Lines "%e \t%e\n" of the valid points between the cursors (first channel, shown half); false
// when a cursor is none or outside the curve.
bool CursorRangeText(const SpectroscopyPage& page, std::string& text);
// Puts that text on the clipboard; "unable to copy to clipboard" when it cannot.
bool CopyCursorRangeToClipboard(const SpectroscopyPage& page);

// The cell control word: gain code (0.01 .. 100000 give 0 .. 28 in steps of 4, compared within a
// relative tolerance), bit 1 the cell switch (character 1), bit 0 character 0.
int ECControlWord(float gain, const char* characters);
// Sends that word as Boolean parameter 19 of the current controller; a view-only page sends nothing.
void SendECControl(const SpectroscopyPage& page);
// An online start switches the live electrochemistry page's cell on and sends its settings.
void SwitchCellOnAtStart();

// A pulse height typed for output 1, 2 or 3 (button 1, 2, 3) held within that output's range, and a
// pulse duration within 0.1 .. 1000 s; `clamped` tells whether the value changed.
float ClampPulseHeight(const SpectroscopyPage& page, int output, float value, bool& clamped);
float ClampPulseDuration(float value, bool& clamped);
// Pulse button 1, 2 or 3: the output's height becomes the height to run and its script runs
// through the script runner; the runner's result.
int RunPulseScript(SpectroscopyPage& page, int output);

// A control's value with the amplifier gain taken out (gain-dependent controls of a gain-dependent
// profile; a gain of 1000 or more counts in thousands).
float GetGainFreeValue(const SpectroscopyPage& page, int control);
// The output control (1, 5, 8) whose channel digit is '3' sends its gain-free value through the
// page's record as output 3; without one the record's previous value goes again.
void ApplyOutputChannel3(SpectroscopyPage& page);

// The names the outputs go by on the page (output 1 is control 1, output 2 control 5, output 3
// control 8): a bias output 1 is "Tip Bias", or on Corvan2 electronics named after the side the
// bias is applied to (`liveBiasTarget`: 2 tip, 1 probe, other sample); an electrochemistry cell
// with output 2 on the reference ("S3") swaps the names of outputs 2 and 3 for the probe, and
// without Corvan2 electronics calls a probe output 2 "Tip Potential". Any other output goes by its
// label. The swept output's name for control 1, 5 or 8, "?" for any other.
std::string GetOutput1Name(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2);
std::string GetOutput2Name(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2);
std::string GetOutput3Name(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2);
std::string GetSweptOutputName(const SpectroscopyPage& page, int control, int liveBiasTarget, bool corvan2);
// The same names for the current curve as it was stored: by the target kept with the curve and the
// electronics of the loaded file, a bias output 1 always named after its side.
std::string GetStoredOutputName(const SpectroscopyPage& page, int control);
// The swept quantity of the current curve.
std::string GetCurveSweepName(const SpectroscopyPage& page);
// The sweep information of the current curve, "No data.\n" for an empty one.
std::string SweepInformation(const SpectroscopyPage& page);

}  // namespace quorra
