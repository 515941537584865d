#pragma once
// Fixed output values of a spectroscopy page: the value of control 1, 5 or 8 sent to the
// controller through the live value of the page's sweep record.
#include <string>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Sends the record's live value by its output channel digit: '1' the bias of the current image
// buffer (refused beyond the scanner's maximum bias), '2' and '4' its set-point, '0', '7', '8',
// '9' and any other digit the controller's DAC channels 3, 9, 10, 11 and 0. False when refused.
bool ApplyLiveParameterChange(const SpectroscopySweepDefinition& record);

// Whether the fixed value of control 1, 5 or 8 goes out as the current group's tip bias (a code of
// letter 'U', 'A' or 'S' with digit '1').
bool OutputSendsTipBias(const SpectroscopyPage& page, int control);

// The page's live value goes out as above; a view-only page shows a file and sends nothing.
bool SendLiveValue(SpectroscopyPage& page);

// The fixed value of control 1, 5 or 8 (ApplyOutput1, 2, 3); false when nothing was sent.
bool ApplyOutput(SpectroscopyPage& page, int control);

// A value set outside the page reaches its output 1: a bias (control 1 of digit '1'; on an
// electrochemistry page with a fixed and a swept output the third output follows, or is left when
// it would leave its limits), a value in controller units (digit '3'), and the servo's z (digits
// '2', '4', '6'). A point-spectroscopy page and the electrochemistry page pass their biases on
// to each other this way.
void TakeOutsideBias(SpectroscopyPage& page, float value);
void TakeOutsideOutput1(SpectroscopyPage& page, float value);
void SyncBiasFromServo(SpectroscopyPage& page, float value);

// A control's range: the profile's, multiplied by the gain factor (a gain of 1,000 or more counts
// in thousands) when the gain option is on and the control is gain dependent. The X display of a
// time-axis profile spans the sweep's length in seconds.
float GetControlMin(const SpectroscopyPage& page, int control);
float GetControlMax(const SpectroscopyPage& page, int control);
// The unit of a control; a gain of 1,000 or more moves a gain-dependent unit's prefix one step up.
std::string GetUnitText(const SpectroscopyPage& page, int control);

// Takes the z calibration of an image buffer: z range and its unit, then the scale factors.
void UpdatePageCalibration(SpectroscopyPage& page, const float (&calibration)[36]);

// The z range from the page's scanner values (percent of the maximum z voltage) and the unit that
// suits it: "\xB5m" counted in 10,000 \xC5 above 100,000 \xC5, "nm" in 10 above 1,000, else " \xC5".
void UpdateZRangeAndUnit(SpectroscopyPage& page);

// The plots' x range from the sweep range: on an electrochemistry page with three outputs the
// potential of the electrode that the swept output sets (each end within +-10 V), in rising order;
// with profile option B8 and a measured unit containing the swept one, the first plot's y range.
void UpdateSweepRangeDisplay(SpectroscopyPage& page);

// Electrochemistry pages: the output that follows the sweep must stay within its limits over the
// whole range. Each end that would leave them is offered a corrected value (OK/Cancel); -1 when
// the operator declines, 0 otherwise (a point-spectroscopy page always passes).
int CheckSweepRangeLimits(SpectroscopyPage& page);

}  // namespace quorra
