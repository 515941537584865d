/*
 * Carries the live state from one microscope mode to another and brings the controller, pages and
 * windows into line. Each letter pair folds into one key; when the keys differ,
 * SwitchMicroscopeMode stores the old mode's bank, restores the new one with its calibration,
 * empties the buffers and rescales the stored points. The refresh after that runs for equal keys
 * too, so a changed device or preference set takes the same path.
 */
#include "commands/mode_switch.h"

#include "analysis/services.h"
#include "app/services.h"
#include "commands/preference_set_commands.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "control/sps_grid_buffer.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/channel_names.h"
#include "data/microscope_file.h"
#include "data/mode_banks.h"
#include "data/scan_parameter_sync.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/page_actions.h"
#include "spectroscopy/page_settings.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

// Inside the switch AC-AFM is the single key 'M'.
char FoldMode(char mode, char subMode)
{
  return mode == 'A' && subMode == 'M' ? 'M' : mode;
}

// Counts from 1 so that 0 can stand for a letter without a bank. StoreOldMode subtracts 1 again:
// 'M' gives 3 and stores bank 2.
int BankOfKey(char key)
{
  return key == 'S' ? 1 : key == 'A' ? 2 : key == 'M' ? 3 : 0;
}

void StoreOldMode(char oldKey)
{
  int bank = BankOfKey(oldKey);
  if (bank == 0) return;
  StoreModeBank(bank - 1);
}

// Keeps the stored points at the same relative place when the image width changes: from 256 to 512
// columns r is 2 and (100, 50) becomes (200, 100). Both coordinates use the column ratio, and an x
// of -1 marks an unused entry.
void RescaleStoredPoints(int32_t oldColumns)
{
  float r = static_cast<float>(BufferAt(0).samples_x) / static_cast<float>(oldColumns);
  // The division above comes before this test for zero; in floating point it gives infinity or
  // NaN, which is dropped here.
  if (oldColumns == 0 || r == 1.0f) return;
  bool used = false;
  for (StoredPoint& point : g_storedPoints) {
    if (point.x == -1) continue;
    point.x = static_cast<int32_t>(static_cast<float>(point.x) * r);
    point.y = static_cast<int32_t>(static_cast<float>(point.y) * r);
    used = true;
  }
  if (used) RefreshControllerTipPositions();
}

}  // namespace

// The sub-mode counts only under 'A': two 'S' pairs with different sub-modes are the same mode.
bool ModeSwitchChangesMode(char oldMode, char oldSub, char newMode, char newSub)
{
  return FoldMode(oldMode, oldSub) != FoldMode(newMode, newSub);
}

void SwitchMicroscopeMode(char oldMode, char oldSub, char newMode, char newSub, int devicesChanged, int*)
{
  // The switch works on the Scan and Approach Control frame and all three approach pages of its
  // sheet; before they are built it does nothing.
  for (WindowId id :
       {WindowId::ScanControlFrame, WindowId::ApproachPage, WindowId::InchwormApproachPage, WindowId::EsdApproachPage})
    if (RegisteredWindow(id) == nullptr) return;
  char oldKey = FoldMode(oldMode, oldSub);
  char newKey = FoldMode(newMode, newSub);
  // Read before the bank restore and ReconfigureBuffers can change the width; RescaleStoredPoints
  // needs the old one.
  const int32_t oldColumns = BufferAt(0).samples_x;
  if (newKey != oldKey) {
    // Leave the old mode.
    spectroscopy().StopSweeps();
    // Buffer 0 already carries the new letters, so this tests the mode being entered, not the one
    // being left.
    if (BufferAt(0).op_mode == 'A') control().ForgetMarkerLines();
    SaveSpectroscopySettings();
    // The bank has to be chosen by oldKey, because buffer 0 no longer tells the old mode.
    StoreOldMode(oldKey);
    if (BufferAt(0).op_mode == 'A') {
      g_stmMode = 0;
      control().SetMonitorTitle(BufferAt(0).sub_mode == 'M' ? "Amplitude Signal Monitor" : "Deflection Signal Monitor");
    } else {
      g_stmMode = 1;
      control().SetMonitorTitle("Tunnel Signal Monitor");
    }

    // Enter the new mode.
    char mode = BufferAt(0).op_mode;
    // Held in locals so that the calibration load gets the same letters whatever the bank restore
    // writes into buffer 0.
    char sub = BufferAt(0).sub_mode;
    RestoreModeBank(mode, sub, g_bufferTable);
    LoadScannerCalibrationForMode(mode, sub, g_bufferTable);
    if (BufferAt(0).op_mode == 'A') {
      // Both AFM modes start with a zero setpoint in every buffer, whatever the bank held; STM
      // keeps the restored value.
      for (int i = 0; i < MaxBuffers; ++i) BufferAt(i).setpoint = 0.0f;
    }
    if (g_currentBuffer != 0) SetCurrentBuffer(0, false);
    ReconfigureBuffers();
    // All image data is dropped: the buffers now carry the new mode's parameters.
    for (int i = 0; i < g_bufferCount && i < MaxBuffers; ++i) StoreValidCount(BufferAt(i), 0);
    g_spsGridBuffer = -1;
    if (g_spectroscopyPages[0]) spectroscopy().UpdateCalibration(0);
    RescaleStoredPoints(oldColumns);
    LoadSpectroscopySettings(g_settingsFileNames.preferenceSet);
    // Needs a controller that is present and AC mode enabled; entering STM or plain AFM then turns
    // the switches off.
    if (g_controllerAbsent.load() == 0 && g_scanSettings.ACmode_enable) control().SetAcModeSwitches(newKey == 'M');
  }
  control().RepaintMonitor();
  int device = static_cast<int>(g_approachParameters[0].values[0]);
  // The device's stored approach set is live before the page chosen for it shows its values.
  if (devicesChanged && device >= 1 && device <= 6) LoadApproachParameters();
  control().UpdateApproachPages(devicesChanged, device);

  const BufferRecord& current = BufferAt(g_currentBuffer);
  // The checks concern STM with a device other than 2, 3, 5 and 6. They only warn: the values stay
  // as they are and the switch goes on.
  if (current.op_mode == 'S' && device != 2 && device != 3 && device != 5 && device != 6) {
    float bias = g_approachParameters[0].values[13];
    float maximum = current.calibration.values[22];
    if (bias < -maximum || bias > maximum) ShowWarning(nullptr, "APPROACH BIAS out of range, please correct");
    // The negated comparison also warns when the full scale equals the stop current or is NaN.
    if (!(SetpointFullScale(current) > g_scanSettings.pzd_stop_na))
      ShowWarning(nullptr, "STOP AT CURRENT for approach too high, please correct");
  }
  BuildChannelNameTable(BufferAt(g_currentBuffer));

  SyncGroupScanParameters();
  g_controller->SendBufferParameters(g_currentBuffer);
  SendBufferScanParameters(g_currentBuffer);
  g_controller->DefineDataSources();
  MoveTipToScanStart(g_currentBuffer);

  display().ResetImageWindow();
  // Also without a change of mode: another preference set brings other buffer groups.
  control().FillBufferTabs();
  shell().RefreshAllViews();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  shell().RefreshToolbars();
  if (WindowHandle crossSection = RegisteredWindow(WindowId::CrossSection);
      crossSection && CurrentDialogService().IsWindowVisible(crossSection))
    analysis().RedrawCrossSection();
  display().SetSignalLevelsHighLimit(g_currentBuffer, BufferAt(g_currentBuffer).co_window_hi);
}

}  // namespace quorra
