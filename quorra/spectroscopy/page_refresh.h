#pragma once
// What the page's refresh shows, decided without widgets: the entries of the derivative, direction,
// gain and points combo boxes, the captions of the parameter rows, which control groups the
// profile offers, and the control ranges that follow from output 1's code and the microscope mode.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Name and unit of the curve a channel shows: the Y input for the first, the chosen input for the
// second and third (both empty for no input).
void ChannelNameAndUnit(const SpectroscopyPage& page, int channel, std::string& name, std::string& unit);

// Derivative combo: one entry per display mode whose profile flag is 'Y', with its combo code, and
// the code of the channel's present mode.
struct DerivativeEntry {
  int code;
  std::string text;
};
std::vector<DerivativeEntry> DerivativeEntries(const SpectroscopyPage& page, int channel);
int SelectedDerivativeCode(const SpectroscopyPage& page, int channel);

// Direction combo: the directions the profile allows on this page kind, and the text of a
// sweep direction.
std::vector<std::string> DirectionEntries(const SpectroscopyPage& page);
const char* DirectionText(int sweepDirection);
// Sweep direction of a direction text; false for an unknown text.
bool DirectionOfText(const std::string& text, int& sweepDirection);

// Gain combo entry of a gain: 0.1, 1, 10, 100, 1000 by position, 5 for any other.
int GainComboItem(float gain);

// Captions of the parameter rows: "%s [%s]" of label and unit; the time axis of a speed ('U')
// also names the swept control's unit; the sweep range is named by control 2 or the swept control.
std::string OutputCaption(const SpectroscopyPage& page, int control);
std::string TimeAxisCaption(const SpectroscopyPage& page);
std::string SweepRangeCaption(const SpectroscopyPage& page);
// What the page says under its status when an electrochemistry sweep has run to its end, or was
// stopped, and left its swept output at the value of the last point it stored, away from where the
// sweep started it ("Sweep ended: Tip Bias [V] left at 10.000"), while the output stands there;
// empty otherwise.
std::string SweepEndNotice(const SpectroscopyPage& page);

// Control groups the profile offers: a group is shown when its control has a label other than "-".
struct ControlGroups {
  bool timeAxis = false;
  bool output1 = false, output2 = false, output3 = false;
  bool sweepRange = false;   // output 1 is no time axis and control 1 or 2 has a label
  bool sweepChoice = false;  // more than one output: the swept and fixed controls can be chosen
};
// Also sets the curve colour index and, with a single output, forces it to be the swept one.
ControlGroups UpdateControlVisibility(SpectroscopyPage& page);

// Ranges of controls 1 to 4 and 6 and the output control's range from output 1's code (a bias or
// a Z output), and the names of inputs 2 and 4 by the microscope mode.
void FillComboRanges(SpectroscopyPage& page);

// The input entries of the viewer's "2nd Channel" (channel 1) and "3rd Channel" (channel 2) menus:
// In1 to In6 (inputs 0 to 5), In7 to In14 (inputs 16 to 23) named by the page's inputs, and for the
// second channel "x vs t" (99, the recorder). Inputs 16 and up need the interface board; every
// entry needs its channel switched on; the channel's input is checked.
struct ChannelMenuEntry {
  int commandId;
  int input;
  std::string text;
  bool enabled;
  bool checked;
};
std::vector<ChannelMenuEntry> ChannelMenuEntries(const SpectroscopyPage& page, int channel, bool interfaceBoard);

// The coloured range bars of the page's control groups: each shows its caption, the limits of
// its parameter and where one value (or a pair) stands between them.
enum RangeBarGroup { kBarTimeAxis, kBarOutput1, kBarOutput2, kBarOutput3, kBarSweepRange, kBarYRange, kBarXRange };
inline constexpr int kRangeBarGroups = 7;
struct RangeBar {
  bool shown = false;
  std::string caption;
  float low = 0, high = 0;  // limits; with a mode above 0 the exponents of its decades
  float value = 0, value2 = 0;
  bool pair = false;  // value and value2 mark a range
  int mode = 0;       // above 0: logarithmic over that many decades from 10^low
  int colorIndex = 243;
  int64_t color = -1;  // 0x00BBGGRR in place of the colour index (a recorder slot's colour)
};
// The bar of a group as the selected plot and the profile show it. `recorder` is the window of the
// signal-versus-time recorder that the second plot shows while it has no input (null: none).
RangeBar PageRangeBar(const SpectroscopyPage& page, int group, const RecorderDisplayRange* recorder);
// Where a bar marks a value, 0 .. 1000.
int RangeBarPosition(const RangeBar& bar, float value);
// The second plot is selected while it shows the signal-versus-time recorder.
bool RecorderPlotSelected(const SpectroscopyPage& page);

// The file tools: "save", "saveas" and "NamePP" wait while automatic saving is on; "NamePP" and
// the menu's "Filename ++" are checked with automatic saving or file numbering; the menu's
// "Filename ++" is greyed with automatic saving or in the view-only layout, "Save Data As..."
// with automatic saving.
struct FileToolStates {
  bool toolsEnabled = true;
  bool numberingChecked = false;
  bool numberingMenuEnabled = true;
  bool saveAsMenuEnabled = true;
};
FileToolStates FileToolState(const SpectroscopyPage& page);

// The "Swp" and "Fix" buttons of outputs 1, 2 and 3 (controls 1, 5 and 8): shown when the profile
// allows the output to be swept (fixed) and the electronics can do it; a shown button makes its
// control the swept (fixed) one. The swept control's limits become the output control's range.
bool SweepChoiceShown(const SpectroscopyPage& page, int control, bool fix);
bool SelectSweptControl(SpectroscopyPage& page, int control);
bool SelectFixedControl(SpectroscopyPage& page, int control);

// The log-scale combos of a logarithmic y axis: their entries, and the entries that show the
// channel's log limits (-1 for a limit that is no entry).
extern const char* const kLogMinEntries[8];
extern const char* const kLogMaxEntries[7];
void LogComboSelection(const SpectroscopyPage& page, int channel, int& minItem, int& maxItem);
// "Log" is offered for the (dlnY/dX)^2 display of a plot other than the recorder's, or by the
// profile.
bool LogCheckShown(const SpectroscopyPage& page);

// A control whose label names it in captions and read-outs: neither empty nor beginning with "-".
bool HasControlLabel(const SpectroscopyPage& page, int control);
// A control whose group the page shows: its label is anything but the lone "-" that marks an
// unused control, so a label such as "-5V" keeps its group while captions treat it as absent.
bool ControlOffered(const SpectroscopyPage& page, int control);

// Shown, enabled and check state of the page's option controls by control id, as the profile's
// options, the page kind, the selected plot and the page's switches decide them. A control the
// page's kind does not offer stays hidden whatever the profile says.
struct ControlState {
  bool shown = false;
  int enabled = -1;  // 0 or 1; -1 leaves it alone
  int checked = -1;  // 0 or 1 for a check box or radio button; -1 leaves it alone
};
enum PageControlId {
  kCtlStart = 315,
  kCtlStop = 107,
  kCtlContinue = 244,
  kCtlLamp = 1035,
  kCtlSingleSweep = 1164,
  kCtlMultipleSweeps = 1165,
  kCtlBufferIncrement = 1009,
  kCtlToggle = 316,
  kCtlAverage = 119,
  kCtlAverages = 116,
  kCtlAveragesCaption = 1801,
  kCtlAveragingSpin = 1154,
  kCtlPreSweepDelay = 1463,
  kCtlPreSweepCaption = 1863,
  kCtlSmoothing = 1465,
  kCtlSmoothingCaption = 1619,
  kCtlFeedback = 1421,
  kCtlActive = 1701,
  kCtlSweepAtZ = 120,
  kCtlDzStep = 117,
  kCtlDzSteps = 113,
  kCtlDzStepCaption = 238,
  kCtlDzStepsCaption = 237,
  kCtlLimitCaption = 1400,
  kCtlLimit = 1399,
  kCtlDeltaF = 1404,
  kCtlReadTime = 155,
  kCtlReadIntegral = 156,
  kCtlReadSumLabel = 157,
  kCtlReadIntegralLabel = 158,
  kCtlReadPartner = 214,
  kCtlIntegrate = 159,
  kCtlBaseline = 1692,
  kCtlRelativeCursor = 1693,
  kCtlBaselineCaption = 1855,
  kCtlBaselineEquation = 222,
  kCtlZoomInY = 150,
  kCtlZoomOutY = 153,
  kCtlResetY = 1160,
  kCtlScaleY = 148,
  kCtlDerivative = 207,
  kCtlCursorLine = 206,
  kCtlCursorLineTitle = 1852,
  kCtlCursorLineCaption = 1853,
  kCtlCursorDirection1 = 1700,
  kCtlCursorDirection2 = 1702,
  kCtlPlotCaption = 1802,
  kCtlAdjustAll = 1214,
  kCtlLink = 1213,
  kCtlScaleSweep = 1212,
  kCtlUndo = 1178,
  kCtlOverlayPrevious = kOverlayPrevious,
  kCtlOverlaySelection = kOverlaySelection,
  kCtlPulse1 = 1231,
  kCtlPulse2 = 1232,
  kCtlPulse3 = 1233,
  kCtlPulseHeight1 = 189,
  kCtlPulseHeight2 = 217,
  kCtlPulseHeight3 = 218,
  kCtlLoadImage = 1320,
};
struct PageControlStates {
  std::map<int, ControlState> controls;
  // Tools of band "BE": "SetZero" and "Limit" with option B4, "Background" with option B10.
  bool setZeroTool = false, limitTool = false, backgroundTool = false;
  std::string limitCaption;   // "Limit [%s]" with the measured input's unit
  std::string dzStepCaption;  // "delta Z[%s]" with the page's z unit
  // The state of a control, null for a control these rules leave alone.
  const ControlState* Find(int id) const;
};
PageControlStates ComputeControlStates(const SpectroscopyPage& page);

}  // namespace quorra
