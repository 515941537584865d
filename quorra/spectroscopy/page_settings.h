#pragma once
// What the settings files and the microscope mode switch keep of the live spectroscopy pages:
// the stored profile name of each mode, and the calibration hand-over after a load.
namespace quorra {

// Stored profile name of each live page (slot 0 point spectroscopy, 1 electrochemistry) for each
// microscope mode (0 STM, 1 AFM, 2 AC-AFM); the preference file keeps them.
inline constexpr int kProfileNameSize = 255;
extern char g_modeProfileNames[2][3][kProfileNameSize];

// Asks the existing live pages to take the new z calibration (the electrochemistry page only
// when `withElectrochemistry`).
void UpdatePagesCalibration(bool withElectrochemistry);

}  // namespace quorra
