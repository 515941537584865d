/*
 * Applies a microscope file or motor device chosen on the setup sheet to the live state at once.
 * Loading a file writes straight into the live values, so ChooseMicroscopeFile takes a snapshot
 * first and falls back on it, or on the previous file, when the choice cannot be used. Both
 * choices then rerun the mode switch with the mode unchanged, copy approach row 0 to the sheet's
 * state and flag the microscope as changed.
 */
#include "commands/microscope_choice.h"

#include <cstring>

#include "commands/mode_switch.h"
#include "data/buffer_banks.h"
#include "data/microscope_file.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/setup_sheet.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// The live state a microscope file load writes, kept so that a file that cannot be read leaves
// the previous one in use instead of a half-reset approach row and gain.
struct LiveMicroscopeState {
  ApproachParameters rows[8];
  float deflectionGain;
  int32_t corvan2;
  CalibrationParameters calibration0;
  char approachScript[256];

  void Take()
  {
    std::memcpy(rows, g_approachParameters, sizeof rows);
    deflectionGain = g_deflectionGain;
    corvan2 = g_corvan2Electronics;
    calibration0 = g_bufferTable[0]->calibration;
    CopyField(approachScript, g_settingsFileNames.approachScript);
  }
  void Restore() const
  {
    std::memcpy(g_approachParameters, rows, sizeof rows);
    g_deflectionGain = deflectionGain;
    g_corvan2Electronics = corvan2;
    g_bufferTable[0]->calibration = calibration0;
    CopyField(g_settingsFileNames.approachScript, approachScript);
  }
};

// Old and new letters are equal, so SwitchMicroscopeMode leaves the banks and images alone and
// runs only its refresh part.
void SwitchDeviceInPlace(int deviceChanged)
{
  const BufferRecord& record0 = *g_bufferTable[0];
  SwitchMicroscopeMode(record0.op_mode, record0.sub_mode, record0.op_mode, record0.sub_mode, deviceChanged, nullptr);
}

}  // namespace

MicroscopeChoice ChooseMicroscopeFile(const char* name)
{
  if (std::strcmp(name, g_settingsFileNames.microscopeDefinition) == 0) return MicroscopeChoice::Unchanged;
  char previous[256];
  CopyField(previous, g_settingsFileNames.microscopeDefinition);
  // Read before the load can overwrite the row; the comparison after it decides whether the device
  // changed.
  const float previousDevice = LiveRow()[0];
  LiveMicroscopeState before;
  before.Take();
  if (LoadMicroscopeFile(g_bufferTable, name) != 0) {
    before.Restore();
    ShowWarning(RegisteredWindow(WindowId::SetupSheet), "unable to load approach definition file");
    return MicroscopeChoice::LoadFailed;
  }
  if (!SetupDeviceEnabled(static_cast<int>(LiveRow()[0]))) {
    // The rejected file has already replaced the live values, so the previous one is read again;
    // the snapshot serves only if that fails.
    if (LoadMicroscopeFile(g_bufferTable, previous) != 0) before.Restore();
    ShowWarning(RegisteredWindow(WindowId::SetupSheet), "The approach device is not supported");
    g_setupChangedMicroscope = 1;
    g_setupDeflectionGain = g_deflectionGain;
    return MicroscopeChoice::DeviceNotSupported;
  }
  CopyField(g_settingsFileNames.microscopeDefinition, name);
  SwitchDeviceInPlace(LiveRow()[0] != previousDevice ? 1 : 0);
  // Copied after the switch, which can bring in the device's stored approach set.
  g_setupApproach = g_approachParameters[0];
  CopyField(g_setupFileNames.microscope, name);
  g_setupDeflectionGain = g_deflectionGain;
  g_setupChangedMicroscope = 1;
  return MicroscopeChoice::Loaded;
}

// The device that is already chosen is no change: a click on its button leaves nothing to save
// or discard.
void ChooseMotorDevice(int code)
{
  if (WorkingDevice() == code) return;
  g_setupChangedMicroscope = 1;
  // Stored while the row still carries the old device code, before the switch loads the new
  // device's set.
  StoreApproachParameters();
  LiveRow()[0] = static_cast<float>(code);
  SwitchDeviceInPlace(1);
  g_setupApproach = g_approachParameters[0];
}

}  // namespace quorra
