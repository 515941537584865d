#pragma once
// What the page's refresh shows, decided without widgets: the entries of the derivative, direction,
// gain and points combo boxes, the captions of the parameter rows, which control groups the
// profile offers, and the control ranges that follow from output 1's code and the microscope mode.
#include <string>
#include <vector>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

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

// Control groups the profile offers: a group is shown when its control has a label other than "-".
struct ControlGroups {
  bool timeAxis = false;
  bool output1 = false, output2 = false, output3 = false;
  bool sweepRange = false;  // output 1 is no time axis and control 1 or 2 has a label
  bool sweepChoice = false; // more than one output: the swept and fixed controls can be chosen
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

// A control with a label other than "-".
bool HasControlLabel(const SpectroscopyPage& page, int control);

}  // namespace quorra
