/*
 * Keeps the start-up state as lines of a key and its value. Saving gathers the whole text in
 * memory and then writes it in one call, while loading walks the lines and puts each known key
 * straight into its destination. The scan settings and window composition come from the caller;
 * file names, update date, data folders and histories are shared globals that both directions use.
 * A load changes only what its lines mention, so defaults have to be set before it:
 * InitSettingsDefaults run afterwards would overwrite the loaded values in the live settings.
 */
#include "data/startup_file.h"

#include <cstring>
#include <string>

#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/update_dates.h"
#include "data/window_layout.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"

namespace quorra {

int32_t g_showNoEnvList = 0;
int32_t g_allowDualScreens = 0;
DataFolder g_ivDataFolder = {};
DataFolder g_ecDataFolder = {};
char g_ivFileHistory[kFileHistoryCount][kFileHistoryPathSize] = {};
char g_ecFileHistory[kFileHistoryCount][kFileHistoryPathSize] = {};

namespace {

// The three parts are joined as they stand, so a non-empty directory must already end with its
// separator.
std::string StartupPath(const char* drive, const char* directory)
{
  return ResolvePathCase(std::string(drive) + directory + "startup.sta");
}

// Drive and directory go out as one string, which SplitDataFolder takes apart again on loading.
// All four history slots are written with their index, so an unused slot gives a line with a
// number and no path.
void WriteFolderAndHistory(SettingsText& text, const char* folderKey, const DataFolder& folder, const char* historyKey,
                           const char (&history)[kFileHistoryCount][kFileHistoryPathSize])
{
  text.Entry(folderKey, std::string(folder.drive) + folder.directory);
  for (int i = 0; i < kFileHistoryCount; ++i) text.Entry(historyKey, FormatC("%i %s", i, history[i]));
}

void ReadHistoryLine(const char* line, char (&history)[kFileHistoryCount][kFileHistoryPathSize])
{
  // The index comes from the file, so anything outside 0 to 3 is dropped before it can address the
  // array.
  int32_t index = LeadingIntC(TextValue(line));
  if (index < 0 || index >= kFileHistoryCount) return;
  // The path runs to the line end (blanks included), up to the entry's own size.
  static_assert(kFileHistoryPathSize == 260, "the scan width below is the entry size less its terminator");
  char path[kFileHistoryPathSize] = {};
  // The skipped number is not counted, so a result of 1 means that a path was read. A line with
  // only an index leaves that slot as it was.
  if (ScanC(TextValue(line), "%*i %259[^\n]", path) == 1) CopyField(history[index], path);
}

// Takes a file name from a line when it is a plain name; anything that could lead outside the
// settings folders leaves the previous name.
void ReadPlainName(const char* line, char (&name)[256])
{
  const char* value = TextValue(line);
  if (IsPlainName(value)) CopyField(name, value);
}

}  // namespace

// For example, "C:\data\iv\run1.dat" gives drive "C:" and directory "\data\iv\". Whatever follows
// the last separator counts as a file name, so "C:\data\iv" gives only "\data\".
void SplitDataFolder(const char* path, DataFolder& folder)
{
  std::string text(path);
  std::string drive;
  if (text.size() >= 2 && text[1] == ':') {
    drive = text.substr(0, 2);
    text.erase(0, 2);
  }
  size_t end = text.find_last_of("/\\");
  // Without any separator the directory becomes empty; otherwise end + 1 keeps the separator,
  // which lets a file name be appended directly.
  text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  CopyField(folder.drive, drive.c_str());
  CopyField(folder.directory, text.c_str());
}

int SaveStartupFile(BufferRecord**, const ScanSettings& settings, const WindowComposition& compositions,
                    const char* drive, const char* directory)
{
  const SettingsFileNames& names = g_settingsFileNames;
  SettingsText text;
  text.Line("ZU RORA");
  text.Entry("software", "RA2002R 5.3");
  text.Entry("StartFileVers", "5.0");
  text.Entry("Cntr_def_file", names.controllerDefinition);
  text.Entry("Env_file", names.preferenceSet);
  text.Entry("Micr_def_file", names.microscopeDefinition);
  text.Int("Graphics_contr", compositions.Graphics_contr);
  text.Bool("ShowNoEnvList", g_showNoEnvList);
  // Both are always stored as on: a later read switches them on whatever they were.
  text.Entry("average_input", "TRUE");
  text.Entry("smooth_scan", "TRUE");
  text.Bool("allow2screens", g_allowDualScreens);
  text.Entry("next_update", FormatC("%lf", g_updateDates[1]));
  // An empty script name writes no line, so a later load leaves the script name already in its
  // settings.
  if (settings.startup_script[0] != '\0') text.Entry("StartupScript", settings.startup_script);
  WriteFolderAndHistory(text, "IVdatafolder", g_ivDataFolder, "IVfileHistory", g_ivFileHistory);
  WriteFolderAndHistory(text, "ECdatafolder", g_ecDataFolder, "ECfileHistory", g_ecFileHistory);
  // The closing key must come last: LoadStartupFile stops there and reports a file without it as
  // cut short.
  text.KeyAlone("last_entry");
  return WriteSettingsFile(StartupPath(drive, directory), text) ? 0 : 1;
}

int LoadStartupFile(BufferRecord**, ScanSettings& settings, WindowComposition& compositions, const char* drive,
                    const char* directory, bool basicsOnly)
{
  SettingsLineReader reader(StartupPath(drive, directory));
  if (!reader.IsOpen()) return 1;
  SettingsFileNames& names = g_settingsFileNames;
  for (;;) {
    // Values taken from earlier lines stay in place when the file ends early; nothing is rolled
    // back.
    if (!reader.Next()) return 2;
    const char* line = reader.Line();
    if (IsEndMarker(line)) break;
    if (KeyIs(line, "Cntr_def_file")) {
      ReadPlainName(line, names.controllerDefinition);
      StripShortExtension(names.controllerDefinition);
    } else if (KeyIs(line, "Env_file")) {
      ReadPlainName(line, names.preferenceSet);
    } else if (KeyIs(line, "Micr_def_file")) {
      ReadPlainName(line, names.microscopeDefinition);
    } else if (KeyIs(line, "Graphics_contr")) {
      compositions.Graphics_contr = IntValue(line);
    } else if (KeyIs(line, "ShowNoEnvList")) {
      if (!basicsOnly) g_showNoEnvList = BoolValue(line);
    } else if (KeyIs(line, "average_input")) {
      settings.average_input = BoolValue(line);
    } else if (KeyIs(line, "smooth_scan")) {
      settings.smooth_scan = BoolValue(line);
    } else if (KeyIs(line, "allow2screens")) {
      g_allowDualScreens = BoolValue(line);
    } else if (KeyIs(line, "next_update")) {
      ScanC(TextValue(line), "%lf", &g_updateDates[1]);
    } else if (KeyIs(line, "StartupScript")) {
      CopyField(settings.startup_script, TextValue(line));
    } else if (basicsOnly) {
      // The position of this branch matters: keys tested above it are handled in both modes, those
      // below only in a full load. ShowNoEnvList stands above it and therefore carries its own
      // check.
      continue;
    } else if (KeyIs(line, "IVdatafolder")) {
      SplitDataFolder(TextValue(line), g_ivDataFolder);
    } else if (KeyIs(line, "IVfileHistory")) {
      ReadHistoryLine(line, g_ivFileHistory);
    } else if (KeyIs(line, "ECdatafolder")) {
      SplitDataFolder(TextValue(line), g_ecDataFolder);
    } else if (KeyIs(line, "ECfileHistory")) {
      ReadHistoryLine(line, g_ecFileHistory);
    }
  }
  return 0;
}

void InitSettingsDefaults()
{
  ScanSettings& s = g_scanSettings;
  s.auto_adj_time = 60;
  s.auto_optimize_period = 60;
  s.SingleScan = 1;
  s.up_dwn_toggle = 0;
  s.auto_adjust = 0;
  s.auto_optimize = 0;
  s.incr_scan_buf = 0;
  s.revolve_buf = 0;
  s.file_auto_nbr = 0;
  s.file_auto_sav = 0;
  s.tip_restore = 0;
  s.tip_lift = 0;
  s.Start_center_z = 0;
  s.Start_maxservo = 0;
  s.showno_scales = 0;
  s.show_imageid = 0;
  s.show_time = 0;
  s.Origin_lowleft = 1;
  s.Smooth_bias_ad = 0;
  s.OverscanXPrcnt = 0.0f;
  s.OverscanYPrcnt = 0.0f;
  s.sl_turnaround = 0;
  s.Scanrange_log = 1;
  // Together with SaveAsASCII = 0 this makes FileTypeEntry return 0 + 0 = 0, the "Binary" entry.
  s.Combine_files = 1;
  s.apr_autostart = 0;
  s.apr_center = 0;
  s.smooth_scan = 1;
  s.average_input = 1;
  s.scan_restart_flag = 1;
  s.SaveAsASCII = 0;
  s.save_split_once = 0;
  s.Default_name[0] = '\0';
  s.startup_script[0] = '\0';
  s.env_startup_script[0] = '\0';
  s.ACmode_enable = 0;
  s.apr_switch_d = 1;
  s.adjust_screen = 0;
  s.adjust_group = 0;
  s.rotate_relatv = 0;
  s.hold_slow = 0;
  s.pulse_length = 10.0f;
  s.pulse_bias = 0.0f;
  s.pulse_dz = 0.0f;
  s.multiple_cs = 1;
  s.scope_mult = -1.0f;
  s.scope_hrz_div = 1;
  s.scope_offset = 0.0f;
  s.pzd_stop_na = 1.0f;
  s.show_points = 1;
  s.crosshair_crs = 0;
  s.zoom_square = 1;
  s.ScanPreset = 1;
  // This has to stay last, because each bank receives the whole structure as it stands here,
  // including any field not set above.
  for (ScanSettings& bank : g_modeSettings) bank = s;
}

}  // namespace quorra
