/*
 * Carries the setup sheet from opening to its effects on the running program. Opening copies the
 * live settings into a working set for the sheet and notes scan positions and points per line trip
 * under the old calibration. Closing either drops the working set or applies it, with the change
 * flags choosing which groups are copied and which files are written. Applying stops a running
 * scan first, brings in the calibration, then recomputes what depends on it, and starts the scan
 * again last. A choice that needs a restart is handled only after the sheet has closed.
 */
#include "commands/setup_sheet_sequence.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/enable_all_windows.h"
#include "app/services.h"
#include "commands/mode_switch.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/line_trip.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_assign_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/calibration_file.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "data/services.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/setup_sheet.h"
#include "data/startup_file.h"
#include "data/view_only_state.h"
#include "platform/app_windows.h"
#include "platform/message_boxes.h"
#include "platform/text_helpers.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"
#include "spectroscopy/services.h"

namespace quorra {

namespace {

// Where each buffer's scan area lay when the sheet opened, so a calibration change keeps it there.
float g_keptAreaX[MaxBuffers];
float g_keptAreaY[MaxBuffers];
double g_keptPointsPerLineTrip = 0.0;

// With the origin at the lower left the position is the area's start; otherwise it is the distance
// of the area's centre from the centre of the range. Start and range count in tenths of the unit
// of length: start 1000, length 200 and range 10000 give 100 + 0.5 * (200 - 1000) = -300, the
// area's centre at 200 against the range's at 500.
float KeptPosition(float start, float length, float range)
{
  if (g_scanSettings.Origin_lowleft != 0) return 0.1f * start;
  return 0.1f * start + 0.5f * (length - 0.1f * range);
}

// Inverse of KeptPosition, given the new length and range. A kept -300 with length 200 and a range
// grown to 12000 gives (-300 + 500) * 10 = 2000: the centre is now at 300, still 300 below the
// range's centre at 600.
float RestoredStart(float kept, float length, float range)
{
  if (g_scanSettings.Origin_lowleft != 0) return kept * 10.0f;
  return (kept - 0.5f * (length - 0.1f * range)) * 10.0f;
}

bool AnyChangeFlag()
{
  return g_setupChangedMisc || g_setupChangedMicroscope || g_setupChangedScanner || g_setupChangedController;
}

void ClearChangeFlags()
{
  g_setupChangedMisc = 0;
  g_setupChangedMicroscope = 0;
  g_setupChangedScanner = 0;
  g_setupChangedController = 0;
}

void CopyMiscGroup()
{
  g_showNoEnvList = g_setupShowNoEnvList;
  g_scanSettings.SaveAsASCII = g_setupSettings.SaveAsASCII;
  g_scanSettings.Combine_files = g_setupSettings.Combine_files;
  CopyField(g_scanSettings.Default_name, g_setupSettings.Default_name);
  CopyField(g_scanSettings.startup_script, g_setupSettings.startup_script);
  CopyField(g_scanSettings.env_startup_script, g_setupSettings.env_startup_script);
  g_windowCompositions.Graphics_contr = g_setupCompositions.Graphics_contr;
  g_bufferAssignState.settingsChanged = 1;
  UpdateScanControlWindow();
}

void CopyControllerFields()
{
  g_scanSettings.Enable_DCmotor = g_setupSettings.Enable_DCmotor;
  g_scanSettings.Enable_Stmotor = g_setupSettings.Enable_Stmotor;
  g_scanSettings.Enable_3Step = g_setupSettings.Enable_3Step;
  g_scanSettings.Enable_Inchwrm = g_setupSettings.Enable_Inchwrm;
  g_scanSettings.Enable_StickSl = g_setupSettings.Enable_StickSl;
  g_scanSettings.Enable_Custom = g_setupSettings.Enable_Custom;
  g_allowDualScreens = g_setupAllowDualScreens;
  g_acqVersionId = g_setupAcqVersionId;
  const bool acWindow = RegisteredWindow(WindowId::AcMode) != nullptr;
  // Without a registered AC mode window the live ACmode_enable keeps its value, whatever the sheet
  // holds. Switching off hides the window; switching on connects only when a controller is
  // present.
  if (acWindow && g_setupSettings.ACmode_enable != g_scanSettings.ACmode_enable) {
    g_scanSettings.ACmode_enable = g_setupSettings.ACmode_enable;
    if (g_scanSettings.ACmode_enable == 0) {
      if (RegisteredWindow(WindowId::AcMode)) CurrentWindowService().Show(RegisteredWindow(WindowId::AcMode), false);
    } else if (g_controllerAbsent.load() == 0) {
      control().AcModeConnect();
    }
  }
}

// Step 7: the line rate follows the points of a line trip, so the time per point stays.
void RescaleLineRate()
{
  // Counted anew under the calibration now in the buffers, against the count taken when the sheet
  // opened. A zero or negative count on either side leaves the rate alone, which also keeps the
  // division below valid.
  const double now = PointsPerLineTrip(g_currentBuffer);
  if (now <= 0.0 || g_keptPointsPerLineTrip <= 0.0) return;
  BufferRecord& current = CurrentRecord();
  // Points per trip times line rate stays constant: 500 points at 2 lines per second become 1000
  // points at 1, both 1000 points per second.
  current.line_freq = static_cast<float>(current.line_freq * (g_keptPointsPerLineTrip / now));
  if (!IsBufferGrouped(g_currentBuffer)) return;
  // The buffers of a group share one line rate. The walk starts at the group's first buffer and
  // ends at the first differing Group_id, so it relies on a group lying in consecutive buffers.
  int first = g_currentBuffer;
  FindGroupFirstBuffer(g_currentBuffer, first);
  for (int b = first; b < MaxBuffers && g_bufferTable[b]->Group_id == current.Group_id; ++b)
    g_bufferTable[b]->line_freq = current.line_freq;
}

void ApplyChanges()
{
  // Remembered for the end of the method: a scan is started again only if one was running on
  // entry.
  const bool restartScan = LoadScanning() != 0;
  if (restartScan) {
    if (g_controller) g_controller->DefineScan(0);
    SleepSeconds(2);
  }
  spectroscopy().StopSweeps();
  if (g_setupChangedMisc) CopyMiscGroup();
  if (g_setupChangedController) CopyControllerFields();

  BufferRecord& record0 = *g_bufferTable[0];
  // record0 refers to the live buffer, so the mode is copied out here, before any step can alter
  // it, for the comparison SwitchMicroscopeMode makes near the end.
  const char oldMode = record0.op_mode;
  const char oldSub = record0.sub_mode;
  // Has to be worked out before the next line stores the sheet's approach row.
  const int deviceChanged = g_setupApproach.values[0] != LiveRow()[0] ? 1 : 0;
  g_approachParameters[0] = g_setupApproach;

  const int check = ValidateCalibrationValues(g_setupRecord);
  // Results -1 and -3 leave every buffer's calibration as it was, and clearing the flags makes the
  // microscope, scanner and controller blocks below pass without writing their files. Result -2
  // only warns, and the values are still copied to all buffers.
  if (check == -1 || check == -3) {
    ShowWarning(MainFrameWindow(), check == -1 ? "X or Y coefficients invalid (evaluate to negative(!) scan range), "
                                                 "all changes ignored!"
                                               : "X,Y or Z coefficients invalid : 0.0, all changes ignored!");
    ClearChangeFlags();
  } else {
    if (check == -2) ShowWarning(MainFrameWindow(), "conversion coefficient adjusted to minimum of 0.01");
    for (int b = 0; b < MaxBuffers; ++b) CopyBufferCalibration(g_setupRecord, *g_bufferTable[b]);
  }
  RescaleLineRate();

  if (g_setupChangedMicroscope) {
    g_deflectionGain = g_setupDeflectionGain;
    g_corvan2Electronics = LiveRow()[7] == 1.0f ? 1 : 0;
    CopyField(g_settingsFileNames.microscopeDefinition, g_setupFileNames.microscope);
    // A file that could not be written (the failure said) stays marked changed, so the next
    // save at shut-down tries it again.
    if (SaveMicroscopeFile(record0, g_settingsFileNames.microscopeDefinition) != 0)
      g_settingsChanged |= kApproachChanged;
    g_bufferAssignState.settingsChanged = 1;
    // Each live page takes its profile again, and its recorder lists the inputs anew.
    for (int slot : {0, 1}) {
      spectroscopy().ReloadProfile(slot);
      spectroscopy().RenewPage(slot);
    }
    // The reloaded profile may change the electrochemistry sweep's units and range.
    spectroscopy().ShowSweepRange(1);
    SendBufferBias(g_currentBuffer);
  }
  if (!g_viewOnly) spectroscopy().UpdateCalibration(0);
  if (g_setupChangedScanner) {
    CopyField(g_settingsFileNames.scannerCalibration, g_setupFileNames.scannerCalibration);
    if (SaveCalibrationFile(record0, g_scanSettings, g_settingsFileNames.scannerCalibration) != 0)
      g_settingsChanged |= kCalibrationChanged;
    spectroscopy().UpdateScaleFactors(0);
  }
  if (g_setupChangedController) {
    CopyField(g_settingsFileNames.controllerDefinition, g_setupFileNames.controllerDefinition);
    g_ioCalibration = g_setupIoCalibration;
    if (SaveControllerDefinition(record0, g_scanSettings, g_settingsFileNames.controllerDefinition) != 0)
      g_settingsChanged |= kControllerChanged;
    if (control().IsApproachPageVisible() && StickSlipOnOwnSupply(LiveRow())) control().RunApproachScript();
  }
  if (g_setupChangedScanner) {
    for (int b = 0; b < MaxBuffers; ++b) {
      // The order matters: RestoredStart needs the length and range as they stand after
      // InitBufferScanRange, while the kept position dates from before the change.
      BufferRecord& r = *g_bufferTable[b];
      InitBufferScanRange(r);
      r.start_x = RestoredStart(g_keptAreaX[b], r.length_x, r.range_x);
      r.start_y = RestoredStart(g_keptAreaY[b], r.length_y, r.range_y);
    }
    control().RepaintMonitor();
  }
  SwitchMicroscopeMode(oldMode, oldSub, record0.op_mode, record0.sub_mode, deviceChanged, nullptr);
  int mask = 0;
  // Runs after the starts were put back, since an area kept at its old position may no longer fit
  // a range that has shrunk.
  if (ClampScanAreasToRange(mask))
    ShowWarning(MainFrameWindow(), "Scan area moved\nto accommodate changes in calibration.");
  spectroscopy().ApplyOutput2(1);
  if (restartScan && g_controller) g_controller->DefineScan(1);
}

}  // namespace

void OpenSetupSheet()
{
  g_setupDeflectionGain = g_deflectionGain;
  g_setupApproach = g_approachParameters[0];
  g_setupRecord = *g_bufferTable[0];
  g_setupIoCalibration = g_ioCalibration;
  CopyField(g_setupFileNames.scannerCalibration, g_settingsFileNames.scannerCalibration);
  CopyField(g_setupFileNames.microscope, g_settingsFileNames.microscopeDefinition);
  CopyField(g_setupFileNames.controllerDefinition, g_settingsFileNames.controllerDefinition);

  // Approach values 2 and 3 may run from 0 to twice the maximum voltage of whichever supply drives
  // the approach: a maximum of 150 gives a limit of 300.
  const float rampMaximum = StickSlipOnOwnSupply(LiveRow()) ? 2.0f * g_ioCalibration.ApprDevMaxV
                                                            : 2.0f * CurrentRecord().calibration.values[kCalMaxZVolt];
  for (int v : {2, 3}) {
    g_approachLimits[v].minimum = 0.0f;
    g_approachLimits[v].maximum = rampMaximum;
  }

  g_setupShowNoEnvList = g_showNoEnvList;
  g_setupAllowDualScreens = g_allowDualScreens;
  g_setupRecord = *g_bufferTable[0];
  g_setupSettings = g_scanSettings;
  g_setupCompositions = g_windowCompositions;
  g_setupAcqVersionId = g_acqVersionId;

  ClearChangeFlags();
  g_setupOpen = 1;
  EnableAllWindows(0);

  // Taken for all buffers while the old ranges still stand; ApplyChanges overwrites them, and the
  // positions could not be recovered afterwards.
  for (int b = 0; b < MaxBuffers; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    g_keptAreaX[b] = KeptPosition(r.start_x, r.length_x, r.range_x);
    g_keptAreaY[b] = KeptPosition(r.start_y, r.length_y, r.range_y);
  }
  g_keptPointsPerLineTrip = PointsPerLineTrip(g_currentBuffer);
}

void CloseSetupSheet(int endedWithOk)
{
  bool apply = endedWithOk != 0;
  // The question is whether to discard, so any answer other than Yes applies the changes. Ending
  // with OK applies without asking, even when no change flag is set.
  if (!apply && AnyChangeFlag())
    apply = AskYesNo(MainFrameWindow(), "Do you want to discard the changes you made ?") != kIdYes;
  if (apply) ApplyChanges();
  UpdateScanControlWindow();
  ComputeBufferZRange(CurrentRecord());
  EnableAllWindows(1);
  // ApplyChanges leaves this flag set unless the calibration was rejected, so it can still be
  // tested here; the flags are next cleared when the sheet opens again.
  if (!g_viewOnly && g_setupChangedMicroscope) spectroscopy().ApplyOutput1(0);
  g_setupOpen = 0;
  shell().BuildFolderMenus();
}

void EndForRestartChoice()
{
  // Copied and reset at once, so that a choice that ends in one of the early returns below is not
  // acted on a second time.
  const SetupRestartChoice choice = g_setupRestartChoice;
  g_setupRestartChoice = {};
  if (choice.kind == SetupRestartChoice::kDefinition) {
    // The next start takes the new name from the start-up file: when that cannot be written (the
    // failure said) the program goes on with the definition it has rather than ending for nothing.
    char before[sizeof g_settingsFileNames.controllerDefinition];
    CopyField(before, g_settingsFileNames.controllerDefinition);
    CopyField(g_settingsFileNames.controllerDefinition, choice.definition);
    if (SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder) != 0) {
      CopyField(g_settingsFileNames.controllerDefinition, before);
      return;
    }
  } else if (choice.kind == SetupRestartChoice::kInterface) {
    // The interface is only written: this run keeps the one it connected with. Unwritten, the
    // choice would be lost with the restart, so the program goes on as it is.
    const int32_t running = g_interfaceType;
    // The new type is set only for the duration of the write and taken back before the result is
    // checked, so the running value returns on success and failure alike.
    g_interfaceType = choice.interfaceType;
    const int failed =
        SaveControllerDefinition(*g_bufferTable[0], g_scanSettings, g_settingsFileNames.controllerDefinition);
    g_interfaceType = running;
    if (failed != 0) return;
  } else {
    return;
  }
  shell().EndProgram();
}

void RunSetupSheet()
{
  g_setupRestartChoice = {};
  OpenSetupSheet();
  // Must not return before the sheet has ended, as its result decides whether the changes are
  // applied. The restart choice comes after closing, so the definition file name it works with is
  // the one just applied.
  const int ok = data().ShowSetupSheet();
  CloseSetupSheet(ok);
  EndForRestartChoice();
}

}  // namespace quorra
