#pragma once
// The program folder, the names of the settings files in use and the flags that say which of them
// changed. Every settings folder lies below the program folder ("Hardware/", "Preferences/", ...).
#include <cstdint>
#include <string>

namespace quorra {

struct SettingsFileNames {
  char script[256];                // "Script_file"
  char preferenceSet[256];         // "Env_file"
  char scannerCalibration[256];    // the live mode's scanner calibration
  char stmCalibration[256];        // scanner of the STM bank
  char afmCalibration[256];        // scanner of the AFM bank
  char acAfmCalibration[256];      // scanner of the AC-AFM bank
  char desktop[256];               // may hold a sub-folder, such as "Defaults/"
  char controllerDefinition[256];  // "Cntr_def_file"
  char microscopeDefinition[256];  // "Micr_def_file", "Apr_def_file"
  char colorTable[256];            // "Color_file"
  char approachScript[256];        // "Appr_script" of the microscope definition
};

extern SettingsFileNames g_settingsFileNames;

// The program folder with its trailing separator.
extern char g_programFolder[256];

// Bits of g_settingsChanged: files that shut-down writes while the bit is set.
inline constexpr int32_t kCalibrationChanged = 1;
inline constexpr int32_t kApproachChanged = 2;
inline constexpr int32_t kControllerChanged = 4;  // the controller definition
extern int32_t g_settingsChanged;

// The default names start-up gives before any file is read.
void SetDefaultSettingsFileNames();

// The scanner calibration name of a mode bank (0 STM, 1 AFM, 2 AC-AFM).
char* BankCalibrationName(int modeIndex);

// A name read from a file that later becomes part of a path: accepted only without a folder
// separator, drive colon or "..", so that a settings file cannot steer a write outside its folder.
bool IsPlainName(const char* name);

// Program folder + sub-folder + name. A missing file is looked for case-insensitively (within the
// sub-folder) so that names written on a case-blind system still meet their files.
std::string ProgramFilePath(const char* subFolder, const std::string& name);

}  // namespace quorra
