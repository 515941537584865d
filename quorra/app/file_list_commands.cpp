#include "app/file_list_commands.h"

#include "app/file_list_menus.h"
#include "app/services.h"
#include "commands/deferred_actions.h"
#include "commands/mode_switch.h"
#include "commands/unsaved_work.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/calibration_file.h"
#include "data/microscope_file.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "display/color_file.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/ui_wait.h"
#include "platform/window_registry.h"
#include "scripting/services.h"
#include "spectroscopy/services.h"

namespace quorra {

namespace {

void RebuildAndFocus()
{
  shell().BuildFolderMenus();
  shell().FocusMainWindow();
}

// The middle of a scan area in the units the switch keeps it in, or its low-left corner when the
// origin is there; the scan range may change with the scanner, the kept point may not.
float KeptScanPosition(float start, float length, float range)
{
  return g_scanSettings.Origin_lowleft ? start / 10.0f : start / 10.0f + (length - range / 10.0f) / 2.0f;
}

float StartFromKept(float kept, float length, float range)
{
  return g_scanSettings.Origin_lowleft ? kept * 10.0f : (kept - (length - range / 10.0f) / 2.0f) * 10.0f;
}

}  // namespace

std::string ScannerAdjustmentText(int mask, bool saved)
{
  std::string text;
  if (mask & 1) text += "X,Y";
  if (mask & 2) text += " ServoRange";
  if (mask & 4) text += " Z bias";
  // A preference file that could not be written was said by its write; the line does not claim it.
  return text + (saved ? " adjusted.\nYour current Preference File has been updated." : " adjusted.");
}

void SelectScannerCalibration(const char* caption, const char* extension)
{
  // The new scanner's calibration goes into every record: an image never saved would be saved
  // with a calibration it was not scanned with.
  PreferenceLoadGuard guard;
  // The scanner in use is written first when a change of it waits for its write.
  if (!guard.Ask("Choose another scanner", kUnsavedImages | kAcquisitionRunning | kUnsavedCalibration)) return;
  WritePendingSettings(kUnsavedMicroscope);
  CopyField(g_settingsFileNames.scannerCalibration, caption);

  if (LoadScanning()) {
    g_controller->DefineScan(0);
    WaitKeepingWindowsPainted(2000);
  }
  ClearControllerEnabledFlags();
  shell().UpdateEnableTool();

  float keptX[MaxBuffers];
  float keptY[MaxBuffers];
  for (int i = 0; i < MaxBuffers; ++i) {
    const BufferRecord& b = *g_bufferTable[i];
    keptX[i] = KeptScanPosition(b.start_x, b.length_x, b.range_x);
    keptY[i] = KeptScanPosition(b.start_y, b.length_y, b.range_y);
  }

  const char oldLetter = g_bufferTable[0]->op_mode;
  const char oldSub = g_bufferTable[0]->sub_mode;
  if (LoadCalibrationFile(g_bufferTable, caption, extension) != 0)
    ShowWarning(MainFrameWindow(), "Unable to load scanner definition file");
  else
    guard.Loaded();
  int result = 0;
  SwitchMicroscopeMode(oldLetter, oldSub, g_bufferTable[0]->op_mode, g_bufferTable[0]->sub_mode, 0, &result);
  control().UpdateSignalMonitor();

  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& b = *g_bufferTable[i];
    b.start_x = StartFromKept(keptX[i], b.length_x, b.range_x);
    b.start_y = StartFromKept(keptY[i], b.length_y, b.range_y);
  }
  int mask = 0;
  if (ClampScanAreasToRange(mask)) {
    const bool saved =
        SaveEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, ".env", 1) == 0;
    ShowWarning(MainFrameWindow(), ScannerAdjustmentText(mask, saved).c_str());
  }
  if (spectroscopy().ClampParameters(0))
    ShowWarning(MainFrameWindow(), "Some parameters for the spectroscopy\nhave been adjusted");
  if (spectroscopy().ClampParameters(1))
    ShowWarning(MainFrameWindow(), "Some parameters for the EC\nhave been adjusted");
  if (!g_highVoltageOn) EnableGroupOnController(g_currentBuffer);

  UpdateScanControlWindow();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  spectroscopy().RefreshPage(0);
  control().UpdateSignalMonitor();
  RebuildAndFocus();
}

void SelectDesktop(const char* caption)
{
  if (LoadDesktopFile("", g_programFolder, caption) != 0) {
    ShowWarning(MainFrameWindow(), "unable to load desktop file");
    shell().BuildFolderMenus();
    return;
  }
  CopyField(g_settingsFileNames.desktop, caption);
  RebuildAndFocus();
  // Bring the current buffer into the visible tiles and redraw, now rather than at the next tick.
  PostDeferredAction(1, 6);
  ProcessDeferredAction(0);
}

void SelectColorTable(const char* caption)
{
  if (!g_settingsFileNames.colorTable[0]) return;
  display().SaveColors();
  // Edits kept but not written (the save dialog cancelled, or the file not written) stay in the
  // table: the chosen file does not replace them.
  if (FindUnsavedWork(kUnsavedColors) == 0 && LoadColorTable(caption, 0)) {
    CopyField(g_settingsFileNames.colorTable, caption);
    UpdatePalette();
    RedrawBufferWindow(g_currentBuffer, 0, 1);
  }
  if (display().IsColorEditorVisible()) display().RedrawColorEditor();
  RebuildAndFocus();
}

void SelectScript(const char* caption)
{
  if (!g_settingsFileNames.script[0]) return;
  const WindowHandle editor = RegisteredWindow(WindowId::ScriptEditor);
  const bool editorShown = editor && CurrentDialogService().IsWindowVisible(editor);
  if (editorShown) scripting().SaveIfChanged(1);
  CopyField(g_settingsFileNames.script, caption);
  if (editorShown) scripting().LoadScript();
  // The script editor runs scripts in the script host and starts ".exe" entries as programs.
  scripting().RunScript(g_settingsFileNames.script, 0);
  RebuildAndFocus();
}

void BuildPlotMenu()
{
  const bool acConnected = g_scanSettings.ACmode_enable && control().IsAcModeConnected();
  PlotMenuRange* ranges[2] = {&g_spsPlotMenuRange, &g_ecPlotMenuRange};
  for (int slot = 0; slot < 2; ++slot) {
    if (!spectroscopy().IsPlotMenuShown(slot)) continue;
    PlotMenuRange& range = *ranges[slot];
    range.end = range.first;
    const std::vector<std::string> names = ListPlotProfiles(slot, acConnected);
    spectroscopy().FillPlotMenu(slot, names, range.first);
    range.end = range.first + static_cast<int>(names.size());
  }
}

}  // namespace quorra
