#pragma once
// The second and third stages of start-up: data and controller (settings-file names, folders,
// work blocks, tool frames, the start-up file, the controller definition, connection or VIEW mode,
// the preference set) and preferences (microscope definition, repairs of loaded values, sample
// memory, first controller parameters, window compositions).
namespace quorra {

// 1 when start-up may go on, 0 when the program must end.
int StartupDataAndController();
void StartupPreferences();

}  // namespace quorra
