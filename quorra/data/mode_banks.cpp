/*
 * Keeps a separate set of options, buffer parameters and file names for each of three modes.
 * ModeIndex gives the mode's index, StoreModeBank saves the live state under it, and
 * RestoreModeBank brings part of it back. In g_bufferTable the live buffers come first and mode
 * index m uses bank m + 1 behind them. The mode being left must be stored before another is
 * restored, or its latest options are overwritten.
 */
#include "data/mode_banks.h"

#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "spectroscopy/page_settings.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

ImageCursor g_imageCursor = ImageCursor::Arrow;

namespace {

// The options a mode keeps for itself; every other live field carries over to the new mode.
constexpr int32_t ScanSettings::*kModeIntOptions[] = {
    &ScanSettings::SingleScan,     &ScanSettings::ScanPreset,     &ScanSettings::auto_adjust,
    &ScanSettings::up_dwn_toggle,  &ScanSettings::file_auto_nbr,  &ScanSettings::incr_scan_buf,
    &ScanSettings::revolve_buf,    &ScanSettings::file_auto_sav,  &ScanSettings::adjust_screen,
    &ScanSettings::auto_adj_time,  &ScanSettings::rotate_relatv,  &ScanSettings::adjust_group,
    &ScanSettings::tip_restore,    &ScanSettings::hold_slow,      &ScanSettings::auto_optimize,
    &ScanSettings::tip_lift,       &ScanSettings::Start_center_z, &ScanSettings::auto_optimize_period,
    &ScanSettings::Origin_lowleft, &ScanSettings::Start_maxservo, &ScanSettings::Scanrange_log,
    &ScanSettings::Smooth_bias_ad, &ScanSettings::sl_turnaround,  &ScanSettings::always_copy,
    &ScanSettings::multiple_cs,    &ScanSettings::apr_center,     &ScanSettings::apr_autostart,
    &ScanSettings::apr_switch_d,   &ScanSettings::scope_hrz_div,  &ScanSettings::showno_scales,
    &ScanSettings::show_imageid,   &ScanSettings::show_time,      &ScanSettings::zoom_square,
    &ScanSettings::crosshair_crs,
};
// A field added to ScanSettings carries over between modes until it is listed in the table of its
// type.
constexpr float ScanSettings::*kModeFloatOptions[] = {
    &ScanSettings::OverscanYPrcnt, &ScanSettings::OverscanXPrcnt, &ScanSettings::pulse_bias,
    &ScanSettings::pulse_dz,       &ScanSettings::pulse_length,   &ScanSettings::scope_mult,
    &ScanSettings::scope_offset,   &ScanSettings::pzd_stop_na,
};

BufferRecord& Live(int i)
{
  return *g_bufferTable[i];
}

BufferRecord& BankRecord(int bank, int i)
{
  // For mode index 2 the bank is 3, so its buffer 5 is entry 3 * MaxBuffers + 5.
  return *g_bufferTable[bank * MaxBuffers + i];
}

void MoveBufferParameters(const BufferRecord& source, BufferRecord& destination, bool full)
{
  destination.Group_id = source.Group_id;
  destination.samples_x = source.samples_x;
  destination.samples_y = source.samples_y;
  CopyDisplayParameters(source, destination);
  CopyScanParameters(source, destination, full);
}

}  // namespace

int ModeIndex(char mode, char subMode)
{
  // The sub-mode counts only under 'A'; every other mode shares index 0.
  if (mode != 'A') return 0;
  return subMode == 'M' ? 2 : 1;
}

void ClearStoredPoints()
{
  for (StoredPoint& point : g_storedPoints) point = {-1, 0};
}

void StoreModeBank(int modeIndex)
{
  // The whole structure is saved, although RestoreModeBank takes back only the fields in the two
  // option tables.
  g_modeSettings[modeIndex] = g_scanSettings;
  for (int i = 0; i < MaxBuffers; ++i) MoveBufferParameters(Live(i), BankRecord(modeIndex + 1, i), true);
  CopyField(BankCalibrationName(modeIndex), sizeof g_settingsFileNames.scannerCalibration,
            g_settingsFileNames.scannerCalibration);
  for (int slot = 0; slot < 2; ++slot) {
    // A page that does not exist leaves the name stored earlier for its slot untouched.
    if (g_spectroscopyPages[slot])
      CopyField(g_modeProfileNames[slot][modeIndex], g_spectroscopyPages[slot]->profileName);
  }
}

void RestoreModeBank(char mode, char subMode, BufferRecord**)
{
  int m = ModeIndex(mode, subMode);
  const ScanSettings& bank = g_modeSettings[m];
  for (auto field : kModeIntOptions) g_scanSettings.*field = bank.*field;
  for (auto field : kModeFloatOptions) g_scanSettings.*field = bank.*field;
  // Autostart forces this switch on even if the bank holds it off. It must follow the copy loops,
  // which load both fields and would undo it.
  if (g_scanSettings.apr_autostart) g_scanSettings.apr_switch_d = 1;
  // The cursor is not part of the bank; it is derived from the option just restored.
  g_imageCursor = g_scanSettings.crosshair_crs ? ImageCursor::Crosshair : ImageCursor::Arrow;
  // Modes other than these two get only the options, taken from bank index 0; buffers, calibration
  // name and profile names stay as they are.
  if (mode != 'S' && mode != 'A') return;
  int b = m + 1;
  for (int i = 0; i < MaxBuffers; ++i) {
    MoveBufferParameters(BankRecord(b, i), Live(i), false);
    Live(i).op_mode = mode;
    // The sub-mode is rebuilt from the index, not copied from the argument: 'M' under 'A' stays
    // 'M', and any other combination, 'S' with 'M' included, becomes '0'.
    Live(i).sub_mode = m == 2 ? 'M' : '0';
  }
  // The reverse of the copies in StoreModeBank; a missing page is again passed over.
  CopyField(g_settingsFileNames.scannerCalibration, BankCalibrationName(m));
  for (int slot = 0; slot < 2; ++slot) {
    if (g_spectroscopyPages[slot]) CopyField(g_spectroscopyPages[slot]->profileName, g_modeProfileNames[slot][m]);
  }
}

}  // namespace quorra
