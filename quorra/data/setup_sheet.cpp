#include "data/setup_sheet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <strings.h>

#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/calibration_file.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "data/preference_sets.h"
#include "data/scan_settings.h"
#include "data/scanner_listing.h"
#include "data/services.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/update_dates.h"
#include "data/view_only_state.h"
#include "platform/file_name_check.h"
#include "platform/file_stream.h"
#include "platform/framework_calls.h"
#include "platform/input_request_dlg.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"

namespace quorra {

BufferRecord g_setupRecord = {};
SetupFileNames g_setupFileNames = {};
float g_setupDeflectionGain = 0.0f;
int32_t g_setupAcqVersionId = 0;
int32_t g_setupShowNoEnvList = 0;
int32_t g_setupAllowDualScreens = 0;
WindowComposition g_setupCompositions = {};

ApproachLimit g_approachLimits[kApproachValueCount] = {
    {0, 0}, {0, 0}, {0.0f, 10.0f}, {0.0f, 420.0f}, {1.0f, 1000.0f}, {0.1f, 10.0f}, {0, 0},
    {0, 0}, {0, 0}, {0, 0},        {1.0f, 100.0f}, {1.0f, 100.0f},  {0, 0},        {0, 0},
    {0, 0}, {0, 0}, {0, 0},        {0, 0},         {0, 0},          {0, 0}};

int32_t g_setupChangedMisc = 0;
int32_t g_setupChangedMicroscope = 0;
int32_t g_setupChangedScanner = 0;
int32_t g_setupChangedController = 0;
int32_t g_setupOpen = 0;
SetupRestartChoice g_setupRestartChoice;
int32_t g_profileModificationMode = 0;

namespace {

constexpr int kStickSlip = 4;
constexpr int kDcMotor = 3;

}  // namespace

float* LiveRow()
{
  return g_approachParameters[0].values;
}

// The stick-slip device drives its ramp from the approach device's own supply when bits 2 and 3
// of approach value 5 are set.
bool StickSlipOnOwnSupply(const float* row)
{
  return static_cast<int>(row[0]) == kStickSlip && (static_cast<int>(row[5]) & 0xC) == 0xC;
}

// ---- Microscope page ----

std::vector<std::string> ListMicroscopeFiles()
{
  CScannerListDlg listing;
  listing.extension = "mic";
  std::vector<std::string> names = listing.ListScannerFiles();
  for (std::string& name : names) name.resize(name.size() - 4);
  return names;
}

int FindNameIgnoringCase(const std::vector<std::string>& names, const char* current)
{
  for (size_t i = 0; i < names.size(); ++i) {
    if (strcasecmp(names[i].c_str(), current) == 0) return static_cast<int>(i);
  }
  return -1;
}

int SetupDeviceEnabled(int code)
{
  switch (code) {
    case 1:
      return g_setupSettings.Enable_Inchwrm != 0;
    case 2:
      return g_setupSettings.Enable_3Step != 0;
    case 3:
      return g_setupSettings.Enable_DCmotor != 0;
    case 4:
      return g_setupSettings.Enable_StickSl != 0;
    case 5:
      return g_setupSettings.Enable_Custom != 0;
    case 6:
      return g_setupSettings.Enable_Stmotor != 0;
    default:
      return 0;
  }
}

int WorkingDevice()
{
  return static_cast<int>(g_setupApproach.values[0]);
}

namespace {

// The file a NEW name writes: its folder, any cut the file's reader makes, and its suffix.
std::string NewDefinitionFile(NewDefinition kind, char mode, const char* name)
{
  switch (kind) {
    case NewDefinition::Controller:
      return DefinitionFileFor(name);
    case NewDefinition::Scanner:
      return CalibrationFilePath(mode, name);
    case NewDefinition::Microscope:
      break;
  }
  return MicroscopePath(name);
}

const char* NewDefinitionPrompt(NewDefinition kind)
{
  switch (kind) {
    case NewDefinition::Controller:
      return "Please enter name for the new definition file";
    case NewDefinition::Scanner:
      return "Please enter name for the new scanner definition file";
    case NewDefinition::Microscope:
      break;
  }
  return "Please enter name for the new approach definition file";
}

}  // namespace

std::string AskNewDefinitionName(NewDefinition kind, char mode)
{
  std::snprintf(g_inputRequestDlg.m_title, sizeof g_inputRequestDlg.m_title, "Tarvix");
  std::snprintf(g_inputRequestDlg.m_prompt, sizeof g_inputRequestDlg.m_prompt, "%s", NewDefinitionPrompt(kind));
  g_inputRequestDlg.m_answer[0] = '\0';
  for (;;) {
    if (g_inputRequestDlg.DoModal() == 27 || g_inputRequestDlg.m_answer[0] == '\0') return {};
    // The name becomes a file in "Hardware/": a folder part would write elsewhere (and the start-up
    // file's reader refuses one), and a character a file name cannot hold would make no file at all.
    char checked[sizeof g_inputRequestDlg.m_answer];
    std::snprintf(checked, sizeof checked, "%s", g_inputRequestDlg.m_answer);
    if (!IsPlainName(g_inputRequestDlg.m_answer) || !IsValidFileName(checked)) {
      ShowWarning(nullptr, "Character not allowed for Windows file name!");
      return {};
    }
    const std::string typed = g_inputRequestDlg.m_answer;
    const std::string own = NewDefinitionFile(kind, mode, typed.c_str());
    const std::string written = FileWrittenFor(own);
    // A file of that name may hold hours of someone's work: it is replaced only when they say so,
    // and No brings the name back to be changed (the box still holds it).
    if (!ExistingFileFor(written).empty() && ConfirmOverwrite(written.c_str()) != kIdYes) continue;
    // The name spelt as the file it writes (less its suffix of four characters), so that it names
    // that file and no other spelling of it.
    const std::string file = written.substr(written.rfind('/') + 1);
    return file.substr(0, file.size() - 4);
  }
}

int AskNewMicroscopeName()
{
  // The name becomes a file below "Hardware/" when the sheet is closed with OK.
  const std::string name = AskNewDefinitionName(NewDefinition::Microscope);
  if (name.empty()) return 0;
  CopyField(g_setupFileNames.microscope, name.c_str());
  g_setupChangedMicroscope = 1;
  return 1;
}

void ChooseWorkingDevice(int code)
{
  if (WorkingDevice() == code) return;
  g_setupApproach.values[0] = static_cast<float>(code);
  g_setupChangedMicroscope = 1;
}

void SetMicroscopeElectronics(int type)
{
  g_setupApproach.values[7] = type == 1 ? 1.0f : 0.0f;
  g_setupChangedMicroscope = 1;
}

void SetApproachValue(int value, float number)
{
  g_setupChangedMicroscope = 1;
  if (value == 5 && WorkingDevice() == kStickSlip) return;
  g_setupApproach.values[value] = number;
}

void SetSetupDeflectionGain(float gain)
{
  g_setupDeflectionGain = gain;
  g_setupChangedMicroscope = 1;
}

int SetCheckOrIncrementalRange(float& number)
{
  g_setupChangedMicroscope = 1;
  if (WorkingDevice() == kDcMotor) {
    const bool changed = LimitTypedApproachValue(11, number);
    g_setupApproach.values[11] = number;
    return changed ? 1 : 0;
  }
  const BufferRecord& current = CurrentRecord();
  const float maximum = 0.5f * current.range_z * current.calibration.values[kCalZSens] / 10.0f;
  float range = number;
  if (range < 0.0f) range = 1.0f;
  if (range > maximum) range = maximum;
  g_setupApproach.values[14] = range;
  const int changed = range != number ? 1 : 0;
  number = range;
  return changed;
}

namespace {

// The limits OK holds approach value `value` to for the working device: the ramp amplitudes and the
// phase delay of the inchworm and of any code but 2 to 6 (the shown maximum of the phase delay is a
// tenth of the one enforced), the DC motor's checks and samples; none for the others.
std::optional<ApproachLimit> HeldApproachLimits(int value)
{
  const int device = WorkingDevice();
  if (device < 2 || device > 6) {
    if (value == 4) return ApproachLimit{g_approachLimits[4].minimum, 10.0f * g_approachLimits[4].maximum};
    if (value == 2 || value == 3) return g_approachLimits[value];
  }
  if (device == kDcMotor && (value == 10 || value == 11)) return g_approachLimits[value];
  return std::nullopt;
}

bool LimitTo(float& number, const ApproachLimit& limits)
{
  const float before = number;
  if (number < limits.minimum) number = limits.minimum;
  if (number > limits.maximum) number = limits.maximum;
  return number != before;
}

}  // namespace

std::vector<int> ClampApproachValues()
{
  std::vector<int> clamped;
  for (int value : {4, 3, 2, 10, 11})
    if (const std::optional<ApproachLimit> limits = HeldApproachLimits(value))
      if (LimitTo(g_setupApproach.values[value], *limits)) clamped.push_back(value);
  return clamped;
}

bool LimitTypedApproachValue(int value, float& number)
{
  const std::optional<ApproachLimit> limits = HeldApproachLimits(value);
  return limits && LimitTo(number, *limits);
}

bool IsRefusedStepLength(int value, float number)
{
  const int device = WorkingDevice();
  return value == 2 && (device == 2 || device == 6) && !(number > 0.0f);
}

bool ApplyMicroscopePage(std::vector<int>& clamped)
{
  const ApproachParameters liveRow = g_approachParameters[0];
  const float liveGain = g_deflectionGain;
  g_approachParameters[0] = g_setupApproach;
  g_deflectionGain = g_setupDeflectionGain;
  if (g_controller) g_controller->DefineApproach(0, 0);
  // A new name chosen with NEW waits for OK, which writes the file under it: the file in use keeps
  // its values rather than taking those meant for the new one.
  bool written = true;
  if (strcasecmp(g_setupFileNames.microscope, g_settingsFileNames.microscopeDefinition) == 0)
    written = SaveMicroscopeFile(*g_bufferTable[0], g_settingsFileNames.microscopeDefinition) == 0;
  g_approachParameters[0] = liveRow;
  g_deflectionGain = liveGain;
  clamped = ClampApproachValues();
  return written;
}

bool SetupFilesWritable()
{
  std::vector<std::string> paths;
  if (g_setupChangedMicroscope) paths.push_back(MicroscopePath(g_setupFileNames.microscope));
  if (g_setupChangedScanner)
    paths.push_back(CalibrationFilePath(g_bufferTable[0]->op_mode, g_setupFileNames.scannerCalibration));
  if (g_setupChangedController) paths.push_back(DefinitionPath(g_setupFileNames.controllerDefinition));
  for (const std::string& path : paths) {
    std::string reason;
    if (!CanWriteFile(path, &reason)) {
      ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
      return false;
    }
  }
  return true;
}

void CheckValueTexts(char mode, char subMode, std::string& checks, std::string& samples)
{
  if (mode == 'S') {
    checks = "#times computer checks that tunnel position has been reached, before alerting user and stopping.";
    samples = "#samples averaged during check for tunneling";
  } else if (mode == 'A' && subMode == 'M') {
    checks = "#times computer checks that amplitude has been reached, before alerting user and stopping.";
    samples = "#samples averaged during check for amplitude";
  } else if (mode == 'A') {
    checks = "#times computer checks that deflection has been reached, before alerting user and stopping.";
    samples = "#samples averaged during check for deflection";
  } else {
    checks.clear();
    samples.clear();
  }
}

// ---- Misc options page ----

int FileTypeEntry(const ScanSettings& settings)
{
  return (settings.SaveAsASCII ? 2 : 0) + (settings.Combine_files == 0 ? 1 : 0);
}

void SetFileTypeEntry(ScanSettings& settings, int entry)
{
  if (entry < 0 || entry > 3) return;
  settings.Combine_files = (entry & 1) ? 0 : 1;
  settings.SaveAsASCII = entry >= 2 ? 1 : 0;
  g_setupChangedMisc = 1;
}

namespace {

int SetCheckedFileName(char* field, size_t size, const char* text)
{
  CopyField(field, size, text);
  if (IsValidFileName(field)) {
    g_setupChangedMisc = 1;
    return 1;
  }
  ShowWarning(RegisteredWindow(WindowId::SetupSheet), "Character not allowed for Windows file name!");
  return 0;
}

}  // namespace

int SetDefaultFileName(const char* text)
{
  return SetCheckedFileName(g_setupSettings.Default_name, sizeof g_setupSettings.Default_name, text);
}

int SetStartupScriptName(const char* text)
{
  return SetCheckedFileName(g_setupSettings.env_startup_script, sizeof g_setupSettings.env_startup_script, text);
}

void SetShowPreferenceList(bool ticked)
{
  g_setupShowNoEnvList = ticked ? 0 : 1;
  g_setupChangedMisc = 1;
}

void SetGraphicsCorrection(bool ticked)
{
  g_setupCompositions.Graphics_contr = ticked ? 1 : 0;
  g_setupChangedMisc = 1;
}

void ToggleAcModeSupport()
{
  g_setupSettings.ACmode_enable = g_setupSettings.ACmode_enable ? 0 : 1;
  g_setupChangedController = 1;
}

void ToggleDualScreens()
{
  g_setupAllowDualScreens = g_setupAllowDualScreens ? 0 : 1;
  g_setupChangedController = 1;
}

void SetWeeklyUpdateCheck(bool ticked)
{
  g_updateDates[1] = ticked ? g_updateDates[0] + 8.0 : 0.0;
  g_setupChangedController = 1;
}

void ResetToolbarsAsked()
{
  if (AskYesNo(
          RegisteredWindow(WindowId::SetupSheet),
          "This will reset the toolbars\nincluding all the changes you may have made!\nDo you want to proceed ?") !=
      kIdYes)
    return;
  // The main bar's and the Data Buffers window's layouts of the current set (version digits 5, 3).
  const std::string folder = PreferenceSetFolder(g_settingsFileNames.preferenceSet);
  for (const char* file : {"Main53.tb", "Images53.tb"}) {
    const std::string path = folder + file;
    // Every deletion that fails is reported, also for a file the set never saved.
    if (std::remove(path.c_str()) != 0) ShowFrameworkMessage("Unable to delete Images.tb file");
  }
  g_resetToolbars = 1;
}

}  // namespace quorra
