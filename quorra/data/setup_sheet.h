#pragma once
// The setup sheet: the one modal place where the operator changes the hardware description. The
// pages edit working copies of the live records and raise change flags; only when the sheet is
// closed with OK (or the operator keeps the changes) are the copies written back, the changed
// settings files saved and the controller updated (commands/setup_sheet_sequence.h). The Microscope
// and Misc pages' logic lives here too; their windows and the sheet window are in data/ui/.
#include <cstdint>
#include <string>
#include <vector>

#include "data/buffer_record.h"
#include "data/window_layout.h"

namespace quorra {

// ---- Working copies (filled when the sheet opens) ----

struct SetupFileNames {
  char scannerCalibration[256];
  char microscope[256];
  char controllerDefinition[256];
};

extern BufferRecord g_setupRecord;  // copy of live record 0; its calibration is what OK applies
extern SetupFileNames g_setupFileNames;
extern float g_setupDeflectionGain;
extern int32_t g_setupAcqVersionId;
extern int32_t g_setupShowNoEnvList;
extern int32_t g_setupAllowDualScreens;
extern WindowComposition g_setupCompositions;
// g_setupSettings (data/scan_settings.h), g_setupIoCalibration (data/controller_definition.h) and
// g_setupApproach (data/microscope_file.h) are the other working copies.

// Permitted minimum and maximum of each approach value the Microscope page edits, by value number.
struct ApproachLimit {
  float minimum;
  float maximum;
};
inline constexpr int kApproachValueCount = 20;
extern ApproachLimit g_approachLimits[kApproachValueCount];

// Change groups: each raised by any edit of its fields, cleared when the sheet opens.
extern int32_t g_setupChangedMisc;
extern int32_t g_setupChangedMicroscope;
extern int32_t g_setupChangedScanner;
extern int32_t g_setupChangedController;

extern int32_t g_setupOpen;  // 1 while the sheet is open

// Another controller definition file or interface the operator confirmed on the Controller
// Definition page. It takes effect at the next start: the sheet closes first, with its own
// question about the changes made in it, and only then is the choice written and the program
// ended, so that nothing the close applies writes over the choice and nothing runs after the end.
struct SetupRestartChoice {
  enum Kind : int32_t { kNone, kDefinition, kInterface };
  Kind kind = kNone;
  char definition[256] = {};
  int32_t interfaceType = 0;
};
extern SetupRestartChoice g_setupRestartChoice;
extern int32_t g_profileModificationMode;  // set for the rest of the run by the access code

// The live approach row (device 0).
float* LiveRow();
// The stick-slip device drives its ramp from the approach device's own supply when bits 2 and 3
// of approach value 5 are set.
bool StickSlipOnOwnSupply(const float* row);

// ---- Microscope page ----

// Names of "Hardware/*.mic" without their extension, in listing order.
std::vector<std::string> ListMicroscopeFiles();
// Index of `current` in `names` ignoring case, -1 when absent.
int FindNameIgnoringCase(const std::vector<std::string>& names, const char* current);
// 1 when the working controller definition enables approach device `code`.
int SetupDeviceEnabled(int code);

// The files the setup sheet's NEW buttons make, each in "Hardware/" with its own suffix: a
// controller definition, a scanner calibration (of a record's microscope mode), an approach
// definition.
enum class NewDefinition { Controller, Scanner, Microscope };
// The NEW buttons' question for the name of a new file of `kind` (`mode`: the scanner record's
// mode). Where a file stands at the file the name writes, the operator is asked before it is
// replaced, and No asks for the name again with the one typed. The name spelt as the file it
// writes, or empty when cancelled, empty or refused (with its message) for holding a folder part.
std::string AskNewDefinitionName(NewDefinition kind, char mode = 'S');
// NEW: asks for a name; 1 when it became the working microscope name.
int AskNewMicroscopeName();
// The device code of the working approach row.
int WorkingDevice();
// Inchworm and ESD buttons (codes 1, 5): only the working code changes.
void ChooseWorkingDevice(int code);
void SetMicroscopeElectronics(int type);
// Edit of approach value `value` (2, 3, 4, 5, 10, 16, 19); value 5 is ignored for stick-slip.
void SetApproachValue(int value, float number);
void SetSetupDeflectionGain(float gain);
// Edit 112 when it loses focus. For the DC motor value 11, within its limits; otherwise the
// incremental range, limited to 1 .. half the current buffer's z travel in nm. Returns 1 when the
// entry was changed.
int SetCheckOrIncrementalRange(float& number);
// Clamps the working values before OK and after Apply; the value numbers that changed.
std::vector<int> ClampApproachValues();
// A number typed into the box of approach value `value`, brought within the limits OK holds the
// value to (none for the stepper devices' micrometres per step). True when that changed it.
bool LimitTypedApproachValue(int value, float& number);
// A stepper device's micrometres per step (value 2 of codes 2 and 6) is a length above 0: a step of
// none or of a negative length would turn the approach's travel into no steps or the wrong way.
// True when `number` is refused as that value; the reason is kStepLengthRefusal.
bool IsRefusedStepLength(int value, float number);
inline constexpr char kStepLengthRefusal[] = "a step length is above 0 \xB5m";
// The page's Apply: the working values go to the controller and into the microscope file in use,
// the live row and gain stay; with a new name from NEW waiting, no file is written (OK writes the
// new one). `clamped` receives the clamped value numbers. False when the file could not be
// written (the failure said).
bool ApplyMicroscopePage(std::vector<int>& clamped);
// Whether each file the sheet's OK will write for the raised change groups (microscope file,
// scanner calibration, controller definition, under their working names) can be written: the
// first that cannot is said with the system's reason and the result is false, so OK keeps the
// sheet open.
bool SetupFilesWritable();
// The two explanation texts of the DC motor's check values for the mode letters of record 0.
void CheckValueTexts(char mode, char subMode, std::string& checks, std::string& samples);

// ---- Misc options page ----

// File type entries 0 "Binary", 1 "Split Binary", 2 "Text", 3 "Split Text".
int FileTypeEntry(const ScanSettings& settings);
void SetFileTypeEntry(ScanSettings& settings, int entry);
// The default file name and start-up script edits: copied into the working settings; a name with
// a character not allowed in file names warns and leaves the flag alone. 1 when accepted.
int SetDefaultFileName(const char* text);
int SetStartupScriptName(const char* text);
void SetShowPreferenceList(bool ticked);
void SetGraphicsCorrection(bool ticked);
void ToggleAcModeSupport();
void ToggleDualScreens();
// Next update date: today + 8 days when ticked, 0 when not (live at once).
void SetWeeklyUpdateCheck(bool ticked);
// Asks, and on Yes deletes the current set's two tool-bar layout files and sets g_resetToolbars.
void ResetToolbarsAsked();

}  // namespace quorra
