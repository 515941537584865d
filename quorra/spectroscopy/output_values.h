#pragma once
// Fixed output values of a spectroscopy page: the value of control 1, 5 or 8 sent to the
// controller through the live value of the page's sweep record.
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Sends the record's live value by its output channel digit: '1' the bias of the current image
// buffer (refused beyond the scanner's maximum bias), '2' and '4' its set-point, '0', '7', '8',
// '9' and any other digit the controller's DAC channels 3, 9, 10, 11 and 0. False when refused.
bool ApplyLiveParameterChange(const SpectroscopySweepDefinition& record);

// The fixed value of control 1, 5 or 8 (ApplyOutput1, 2, 3); false when nothing was sent.
bool ApplyOutput(SpectroscopyPage& page, int control);

}  // namespace quorra
