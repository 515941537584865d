#pragma once
// The second and third stages of start-up: data and controller (settings-file names, folders,
// work blocks, tool frames, the start-up file, the controller definition, connection or VIEW mode,
// the preference set) and preferences (microscope definition, repairs of loaded values, sample
// memory, first controller parameters, window compositions).
#include <functional>

namespace quorra {

// The controller definition file chooser that start-up offers when the named definition cannot be
// read: 0 with the chosen file's path and name (without extension), -1 when nothing was chosen.
// The program uses the file dialog; an unattended run and the tests put their own in place.
using DefinitionChooser = std::function<int(char (&path)[255], char (&name)[255])>;
void SetDefinitionChooser(DefinitionChooser chooser);

// 1 when start-up may go on, 0 when the program must end.
int StartupDataAndController();
void StartupPreferences();

// Takes down the wait cursor that start-up put up before the start-up file was read, showing the
// cursor it covered again; a later call, or one after start-up ended early, leaves any other
// override cursor alone.
void RestoreStartupCursor();

}  // namespace quorra
