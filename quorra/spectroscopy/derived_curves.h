#pragma once
// The derived half of a curve buffer (slopes, logarithmic and normalised derivatives) and the
// unit texts and axis labels that follow from the display mode.
#include <string>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Display-mode combo codes 0..9 as mode and sub-mode; a code of 0, 1 or 2 keeps the sub-mode.
// Sets all three channels alike. Returns false for an unknown code.
bool SetDisplayModeCode(SpectroscopyPage& page, int code);
// The combo code of a mode and sub-mode (0 for any combination the combo does not offer), and the
// mode and sub-mode of a code (sub-mode -1 where the code keeps it).
int DisplayModeCode(int mode, int subMode);
void DisplayModeOfCode(int code, int& mode, int& subMode);

// Derived value of one arriving point (backward difference at i), with the selected channel's mode.
void ComputeDerivedPoint(SpectroscopyPage& page, int buffer, int index);
// The slope curve (forward differences) into the derived half.
void ComputeSlopeCurve(SpectroscopyPage& page, int buffer);
// The whole derived half of a buffer with channel c's mode and sub-mode.
void ComputeDerivedCurve(SpectroscopyPage& page, int buffer, int channel);

// Unit text of a curve shown in `mode`/`subMode` with measured unit uY and swept unit uX; false
// (and `out` unchanged) for an undefined mode or sub-mode.
bool FormatDerivedUnit(std::string& out, int mode, int subMode, const std::string& uY, const std::string& uX);
// Axis label with the quantity names Y and X and the unit text.
bool FormatDerivedLabel(std::string& out, int mode, int subMode, const std::string& y, const std::string& x,
                        const std::string& unit);

}  // namespace quorra
