#pragma once
// What a click on an entry of a file-list menu does: switch the scanner calibration, load a
// desktop, a colour table or run a script. Window work of other parts goes through their services.
#include <string>

namespace quorra {

// The texts of the adjustment warning after a scanner switch, from ClampScanAreasToRange's mask.
std::string ScannerAdjustmentText(int mask, bool saved = true);

// Scanner calibration entry: `caption` names the file, `extension` is the entry's name ("STM" or
// "AFM").
void SelectScannerCalibration(const char* caption, const char* extension);
// Desktop entry: loads "<caption>.des" from the program folder.
void SelectDesktop(const char* caption);
// Colour table entry: does nothing while no colour table is current.
void SelectColorTable(const char* caption);
// Script entry: does nothing while no script is current.
void SelectScript(const char* caption);

// The profile lists of the two live viewers, each only while its frame shows its menu.
void BuildPlotMenu();

}  // namespace quorra
