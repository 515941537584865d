#pragma once
// The switch between the three microscope modes: the live state goes into the old mode's bank, the
// new mode's bank is made live, and the controller, the pages and the windows follow it.

namespace quorra {

// The two letter pairs name different modes (AFM and AC-AFM differ by the sub-mode 'M'): a switch
// between them empties the buffers and the curves.
bool ModeSwitchChangesMode(char oldMode, char oldSub, char newMode, char newSub);

// Switches from the old mode to the new one (the caller has already written the new letters into
// live buffer 0). With equal keys only the refresh part runs. `result` is not used here.
void SwitchMicroscopeMode(char oldMode, char oldSub, char newMode, char newSub, int devicesChanged, int* result);

}  // namespace quorra
