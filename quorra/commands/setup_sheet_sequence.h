#pragma once
// The setup sheet's sequence: the working copies filled as it opens, the sheet shown, and as it
// closes the copies written back, the changed settings files saved and the controller, the
// spectroscopy pages and the windows updated, or the changes discarded.

namespace quorra {

// Sheet sequence: fill the copies, show the sheet, apply or discard. Main-window tool 36.
void RunSetupSheet();
// The steps before the sheet is shown (copies, limits, flags, windows disabled, areas kept).
void OpenSetupSheet();
// The steps after it closed: endedWithOk 1 applies; otherwise a set flag asks whether to discard.
void CloseSetupSheet(int endedWithOk);
// After the close: writes the definition file or interface chosen on the Controller Definition
// page for the next start and ends the program; nothing when none was chosen.
void EndForRestartChoice();

}  // namespace quorra
