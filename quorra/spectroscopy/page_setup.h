#pragma once
// A page set up for its kind and the microscope mode: its defaults, the names and units of the
// controller inputs, the per-control scale factors and the plot limits that follow from the
// profile, the calibration, the display mode and the amplifier gain.
#include <vector>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// The defaults of a fresh page of `kind` in viewer slot `slot`, every curve buffer emptied, and the
// input table of the microscope mode that image buffer 0 records. The window hides what the kind
// does not offer; a settings file read afterwards overrides these values.
void SetUpPageForKind(SpectroscopyPage& page, int kind, int slot);
// The cursor and baseline pairs on points 10 and 20 (apart, so both marks and the line between
// them show), the raw half shown and the plot title showing again.
void ResetPlotMarks(SpectroscopyPage& page);
// The plot state a page starts with once its settings are loaded: the marks above, and the
// controller's sweep stopped with the page's sweep definition.
void InitPlotState(SpectroscopyPage& page);

// The controls (by id) a page of the kind does not offer: the electrochemistry page has no
// feedback, averaging, sweeps at different Z, limit or smoothing controls; the point-spectroscopy
// page no pulses, cursor directions or baseline.
std::vector<int> ControlsHiddenForKind(int kind);

// Input names by the microscope mode of image buffer 0 (input 2 is "Phase", "Friction" or
// "Aux In"); the page keeps the mode letters.
void FillInputChannels(SpectroscopyPage& page);

// Scale factors of the nine controls and the y limits of the three channels. Plot ranges are only
// narrowed into their limits, so running it twice changes nothing.
void UpdateScaleFactors(SpectroscopyPage& page);

// The input of the second (1) or third (2) channel, 99 or an unnamed input for none; the plot
// layout follows (one, two or three plots). The electrochemistry page keeps its second channel on.
void SelectChannelInput(SpectroscopyPage& page, int channel, int input);

// Amplifier gain of a gain combo item: 0.1, 1, 10, 100, 1000, and 10000 for any other item.
float GainOfItem(int item);
// The gain combo: the new gain rescales the gain-dependent sweep range, dwell value, fixed outputs
// and the current buffer's shown curve (their units move one prefix step at 1,000). Outputs that
// changed are sent again. Nothing happens while the profile's gain dependence is off.
void ChangeGain(SpectroscopyPage& page, int item);

// Decade exponent of a log-axis limit: -3 .. 5 for 0.001 .. 100000; false for any other value.
bool DecadeIndex(float value, int& decade);
// A log limit chosen or typed in the lower (upper) combo of the channel: read as a float (1.0 when
// unreadable), taken only when it stays below (above) the other limit; false when refused. A value
// that is no decade is taken too: the plot says "invalid" when it draws the axis.
bool SetLogLimit(SpectroscopyPage& page, int channel, bool upper, const char* text);

}  // namespace quorra
