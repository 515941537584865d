/*
 * Writes and reads the text file that keeps one preference set. SaveEnvironmentFile first brings
 * the bank of the current mode up to date with the live settings, then writes common lines,
 * approach parameters and one section per mode. LoadEnvironmentFile passes each line down a chain
 * of small readers that share a LoadState, fills the banks and only then makes one bank live.
 * Writer and readers share the option and buffer tables, so a key added there is handled in both
 * directions. A load changes many globals as it goes and does not undo them itself;
 * PreferenceSnapshot copies them beforehand so that a caller can put them back.
 */
#include "data/preference_file.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "app/services.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/line_trip.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/ac_mode_values.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/color_table.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/filter_history.h"
#include "data/header_values.h"
#include "data/microscope_file.h"
#include "data/mode_banks.h"
#include "data/scan_settings.h"
#include "data/scanner_listing.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/color_file.h"
#include "display/services.h"
#include "platform/cformat.h"
#include "platform/file_name_check.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/page_settings.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Written as "show_tip_icon", set again by a load and kept in PreferenceSnapshot.
int32_t g_showTipIcon = 0;

namespace {

// Values of the "mode_section" lines, indexed by mode as ModeIndex counts them. ReadSectionLine
// compares the whole value, so a changed spelling here makes existing files abort the load.
constexpr const char* kSectionNames[3] = {"STM", "AFM", "ACAFM"};

// ---- Mode options ----------------------------------------------------------------------------

enum class Kind { Int, Bool, Float };

// Ties a key of the file to a member of ScanSettings by its byte offset, so that one loop can
// write or read all mode options.
struct OptionField {
  const char* key;
  Kind kind;
  size_t offset;
};
// The key is the member's own name turned into text. Renaming a member of ScanSettings therefore
// changes the file format, and files already written lose that option.
#define QUORRA_OPTION(key, kind)                  \
  {                                               \
#key, Kind::kind, offsetof(ScanSettings, key) \
  }
// The order here is the order in the file; the reader looks keys up by name and does not depend on
// it. Kind::Bool options are accessed as int32_t just like Kind::Int; only the text form differs.
constexpr OptionField kOptions[] = {
    QUORRA_OPTION(ScanPreset, Int),      QUORRA_OPTION(up_dwn_toggle, Bool),   QUORRA_OPTION(auto_adjust, Bool),
    QUORRA_OPTION(incr_scan_buf, Bool),  QUORRA_OPTION(file_auto_nbr, Bool),   QUORRA_OPTION(file_auto_sav, Bool),
    QUORRA_OPTION(revolve_buf, Bool),    QUORRA_OPTION(auto_adj_time, Int),    QUORRA_OPTION(adjust_screen, Bool),
    QUORRA_OPTION(adjust_group, Bool),   QUORRA_OPTION(rotate_relatv, Bool),   QUORRA_OPTION(hold_slow, Bool),
    QUORRA_OPTION(tip_restore, Bool),    QUORRA_OPTION(tip_lift, Bool),        QUORRA_OPTION(Start_center_z, Bool),
    QUORRA_OPTION(Start_maxservo, Bool), QUORRA_OPTION(Origin_lowleft, Bool),  QUORRA_OPTION(Smooth_bias_ad, Bool),
    QUORRA_OPTION(Scanrange_log, Bool),  QUORRA_OPTION(OverscanXPrcnt, Float), QUORRA_OPTION(OverscanYPrcnt, Float),
    QUORRA_OPTION(sl_turnaround, Bool),  QUORRA_OPTION(apr_autostart, Bool),   QUORRA_OPTION(apr_center, Bool),
    QUORRA_OPTION(apr_switch_d, Bool),   QUORRA_OPTION(pulse_bias, Float),     QUORRA_OPTION(pulse_length, Float),
    QUORRA_OPTION(pulse_dz, Float),      QUORRA_OPTION(multiple_cs, Bool),     QUORRA_OPTION(always_copy, Bool),
    QUORRA_OPTION(scope_mult, Float),    QUORRA_OPTION(scope_hrz_div, Int),    QUORRA_OPTION(scope_offset, Float),
    QUORRA_OPTION(pzd_stop_na, Float),   QUORRA_OPTION(showno_scales, Bool),   QUORRA_OPTION(show_imageid, Bool),
    QUORRA_OPTION(show_time, Bool),      QUORRA_OPTION(zoom_square, Bool),     QUORRA_OPTION(crosshair_crs, Bool),
};
#undef QUORRA_OPTION

// Reaches a member through its offset. T has to be the type the member really has, and nothing
// checks this: the kind in the table row decides which T the callers use.
template <typename T>
T& FieldAt(void* base, size_t offset)
{
  return *reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}
template <typename T>
const T& FieldAt(const void* base, size_t offset)
{
  return *reinterpret_cast<const T*>(static_cast<const char*>(base) + offset);
}

// ---- Buffer blocks ---------------------------------------------------------------------------

// How a buffer field is stored; the read rules of the few fields with their own repair follow
// in ReadBufferLine.
enum class BufferKind { Float, Int, Byte, SignedByte, BoolByte, BoolWord, Length, Window, TimeConstant, Text };

// The same idea as OptionField for a member of BufferRecord, with kinds that also stand for a
// conversion between the stored and the written value.
struct BufferField {
  const char* key;
  BufferKind kind;
  size_t offset;
  bool read;  // false for the fields a load does not take back
};
// Key and member are given separately because they can differ: "3D_height" is no valid C++ name,
// and "collect_mode" is kept in next_collect_mode.
#define QUORRA_FIELD(key, field, kind)                         \
  {                                                            \
    key, BufferKind::kind, offsetof(BufferRecord, field), true \
  }
// A field that is written but skipped on load. ReadBufferLine still recognises its key and leaves
// the record as it is.
#define QUORRA_WRITTEN(key, field, kind)                        \
  {                                                             \
    key, BufferKind::kind, offsetof(BufferRecord, field), false \
  }
// The block after "buffer_id", "buffername" and "Group_id", in writer order, up to the
// script-data lines.
constexpr BufferField kBufferFields[] = {
    QUORRA_FIELD("tip_bias", tip_bias, Float),
    QUORRA_FIELD("force_setpnt", force_setpnt, Float),
    QUORRA_FIELD("BiasAppliedTo", BiasAppliedTo, Int),
    QUORRA_FIELD("Transient_dely", Transient_dely, Float),
    QUORRA_FIELD("samples_y", samples_y, Int),
    QUORRA_FIELD("samples_x", samples_x, Int),
    QUORRA_FIELD("nextscan_dir", nextscan_dir, Int),
    QUORRA_FIELD("start_x", start_x, Float),
    QUORRA_FIELD("length_x", length_x, Length),
    QUORRA_FIELD("start_y", start_y, Float),
    QUORRA_FIELD("length_y", length_y, Length),
    QUORRA_FIELD("line_freq", line_freq, Float),
    QUORRA_FIELD("co_window_lo", co_window_lo, Window),
    QUORRA_FIELD("co_window_hi", co_window_hi, Window),
    QUORRA_FIELD("y_mod_offset", y_mod_offset, Float),
    QUORRA_FIELD("y_mod_ampl", y_mod_ampl, Float),
    QUORRA_FIELD("setpoint", setpoint, Float),
    QUORRA_WRITTEN("time_constant", time_constant, TimeConstant),
    QUORRA_FIELD("tilt_angle_zx", tilt_angle_zx, Float),
    QUORRA_FIELD("tilt_angle_zy", tilt_angle_zy, Float),
    QUORRA_FIELD("z_bias", z_bias, Float),
    QUORRA_FIELD("i_servo_gain", i_servo_gain, Float),
    QUORRA_FIELD("p_servo_gain", p_servo_gain, Float),
    QUORRA_FIELD("servo_range", servo_range, Float),
    QUORRA_FIELD("3D_height", view3d_height, Float),
    QUORRA_FIELD("3D_z_scaling", view3d_z_scaling, Float),
    QUORRA_FIELD("3D_lightfrac", view3d_lightfrac, Float),
    QUORRA_FIELD("3D_heightfrac", view3d_heightfrac, Float),
    QUORRA_FIELD("3D_lightrot_x", view3d_lightrot[0], Float),
    QUORRA_FIELD("3D_lightrot_y", view3d_lightrot[1], Float),
    QUORRA_FIELD("3D_lightrot_z", view3d_lightrot[2], Float),
    QUORRA_FIELD("3D_xyzrot_x", view3d_xyzrot[0], Float),
    QUORRA_FIELD("3D_xyzrot_y", view3d_xyzrot[1], Float),
    QUORRA_FIELD("3D_xyzrot_z", view3d_xyzrot[2], Float),
    QUORRA_FIELD("3D_resolution", view3d_resolution, Int),
    QUORRA_WRITTEN("3D_color_mode", view3d_color_mode, Int),
    QUORRA_FIELD("3D_draw_mode", view3d_draw_mode, Int),
    QUORRA_FIELD("rt_smooth", rt_smooth, BoolByte),
    QUORRA_FIELD("rt_median", rt_median, BoolByte),
    QUORRA_FIELD("collect_mode", next_collect_mode, Int),
    QUORRA_FIELD("source_mode", source_mode, Int),
    QUORRA_FIELD("modulation", modulation, Float),
    QUORRA_FIELD("modulationHigh", modulationHigh, Float),
    QUORRA_FIELD("line_descript", line_descript, Text),  // read: handled by name
    QUORRA_FIELD("scan_rot", scan_rot, Float),
    QUORRA_FIELD("square_scan", square_scan, BoolByte),
    QUORRA_FIELD("stm_log_on", stm_log_on, BoolByte),
    QUORRA_WRITTEN("low_Ve_range", low_Ve_range, BoolByte),
    QUORRA_FIELD("3D_draw_ax", view3d_draw_ax, SignedByte),
    QUORRA_FIELD("3D_birds_view", view3d_birds_view, BoolByte),
    QUORRA_FIELD("drawmode", drawmode, Int),
    QUORRA_FIELD("linefit_order", linefit_order, Int),
    QUORRA_FIELD("DisplayTiltX", DisplayTiltX, Float),
    QUORRA_FIELD("DisplayTiltY", DisplayTiltY, Float),
    QUORRA_FIELD("scale_mode", scale_mode, Int),
    QUORRA_FIELD("Input_filter", Input_filter, Float),
    QUORRA_FIELD("Prog_inp_gain", Prog_inp_gain, Int),
    QUORRA_FIELD("histogr_thresh", histogr_thresh, Float),
    QUORRA_FIELD("driftcorrectX", driftcorrectX, Float),
    QUORRA_FIELD("driftcorrectY", driftcorrectY, Float),
    QUORRA_FIELD("driftcorrectO", driftcorrectO, BoolWord),
};
#undef QUORRA_FIELD
#undef QUORRA_WRITTEN

// Rows and columns size the sample memory: a value outside this range is not taken.
constexpr int32_t kMaxSamplesPerAxis = 8192;
// Has to equal the length of g_storedPoints: CopyArray takes one length for both sides, so a
// mismatch does not compile.
constexpr int kStoredPointCount = 26;

}  // namespace

// The set name is a folder under Preferences in the program folder. No separator is put after
// g_programFolder, so it has to end with one.
std::string PreferenceFilePath(const char* setName)
{
  return ResolvePathCase(std::string(g_programFolder) + "Preferences/" + setName + "/Preferences.env");
}

// ---- Writer ----------------------------------------------------------------------------------

void WriteEnvOptionSection(SettingsText& text, int modeIndex)
{
  // Reads the bank, not the live settings, so the caller has to copy the live settings into the
  // bank of the current mode first.
  const ScanSettings& bank = g_modeSettings[modeIndex];
  for (const OptionField& option : kOptions) {
    switch (option.kind) {
      case Kind::Int:
        text.Int(option.key, FieldAt<int32_t>(&bank, option.offset));
        break;
      case Kind::Bool:
        text.Bool(option.key, FieldAt<int32_t>(&bank, option.offset));
        break;
      case Kind::Float:
        text.Float(option.key, FieldAt<float>(&bank, option.offset));
        break;
    }
  }
}

// Writes one buffer block. index is the number within the bank and goes into the file; bankOffset
// picks the bank in the table, so the same ids recur in every mode section.
void WriteEnvBufferSection(SettingsText& text, int index, int bankOffset, BufferRecord** table)
{
  const BufferRecord& r = *table[bankOffset + index];
  text.Int("buffer_id", index);
  text.Entry("buffername", r.buffername);
  text.Int("Group_id", r.Group_id);
  // Decides whether the colour window is written in scaled units; see the Window case.
  const bool height = IsHeightType(r.source_mode);
  for (const BufferField& field : kBufferFields) {
    switch (field.kind) {
      // Does not use the offset: line_descript is the one text field in the table. Another Text
      // row would write line_descript under its own key.
      case BufferKind::Text:
        text.Entry(field.key, r.line_descript);
        break;
      case BufferKind::Float:
        text.Float(field.key, FieldAt<float>(&r, field.offset));
        break;
      case BufferKind::Int:
        text.Int(field.key, FieldAt<int32_t>(&r, field.offset));
        break;
      case BufferKind::Byte:
        text.Int(field.key, FieldAt<uint8_t>(&r, field.offset));
        break;
      case BufferKind::SignedByte:
        text.Int(field.key, FieldAt<int8_t>(&r, field.offset));
        break;
      case BufferKind::BoolByte:
        text.Bool(field.key, FieldAt<uint8_t>(&r, field.offset));
        break;
      case BufferKind::BoolWord:
        text.Bool(field.key, FieldAt<int32_t>(&r, field.offset));
        break;
      case BufferKind::Length:
        // Lengths are ten times larger in the file than in memory: 12.5 is written as 125, and
        // ReadBufferLine multiplies by 0.1 to get 12.5 back.
        text.Float(field.key, FieldAt<float>(&r, field.offset) * 10.0f);
        break;
      case BufferKind::Window:
        // For height data the window is written multiplied by z_unit_factor. A low end of 3 with a
        // factor of 2 becomes 6 in the file; LoadEnvironmentFile divides by the factor once the
        // scanner calibration is loaded. Other data types are written unscaled.
        text.Float(field.key, FieldAt<float>(&r, field.offset) * (height ? r.z_unit_factor : 1.0f));
        break;
      case BufferKind::TimeConstant:
        // Comes from the global value, not from the record, so each block of the file carries the
        // same number.
        text.Float(field.key, g_timeConstant);
        break;
    }
  }
  // These lines exist only for script data. The source_mode line written above tells a load which
  // type the block has.
  if (r.source_mode == kScriptDataType) {
    text.Int("ExSourceMode", r.ExSourceMode);
    text.Entry("ExSourceLabel", r.ExSourceLabel);
    text.Entry("ExSourceZUnit", r.ExSourceZUnit);
    text.Float("ExSourceZFac", r.ExSourceZFac);
    text.Bool("ExSourceZBiP", r.ExSourceZBiP);
  }
  // The line holds the ring index, the count 8 and then the codes. ReadBufferLine scans by
  // position, so the count has to stay between index and codes although its value is not used.
  std::string history = FormatC("%s %2i %2i", "FilterHistory ", r.filter_history_index, 8);
  for (uint8_t code : r.filter_history) history += FormatC(" %2i", code);
  text.Line(history);
}

// Writes the whole set and returns 0 on success, 1 when the file could not be written. It also
// changes state: the bank of the current mode takes the live values, and the approach row of the
// current device may be refreshed.
int SaveEnvironmentFile(BufferRecord** table, ScanSettings& settings, const char* setName, const char*,
                        int rememberNames)
{
  BufferRecord& record0 = *table[0];
  // Record 0 carries the mode of the live buffers; its letters choose the bank that the live
  // values belong to.
  const int current = ModeIndex(record0.op_mode, record0.sub_mode);
  SettingsFileNames& names = g_settingsFileNames;
  // Moves the scanner and profile names now in use into the slots of the current mode. It has to
  // come before the profile and Cal_file lines, which are written from those slots.
  if (rememberNames) {
    CopyField(BankCalibrationName(current), sizeof names.scannerCalibration, names.scannerCalibration);
    for (int slot = 0; slot < 2; ++slot) {
      // A page that was never created has no name to give, so the stored one stays.
      if (g_spectroscopyPages[slot])
        CopyField(g_modeProfileNames[slot][current], g_spectroscopyPages[slot]->profileName);
    }
  }
  // Takes the present window positions, so that WriteWindowPositions at the end writes where the
  // windows are now.
  CaptureWindowPositions();

  SettingsText text;
  text.Line("ZU RORA");
  text.Entry("software", "RA2002R 5.3");
  // LoadEnvironmentFile compares this text exactly and skips the scanner calibration step when it
  // differs. Change both places together.
  text.Entry("EnvFileVers", "5.2");
  text.Entry("op_mode", ModeText(record0.op_mode));
  const SpsGridInfo& grid = g_gridSpectroscopy;
  // Eight numbers read by position. The reader takes numbers 1, 2, 4, 5, 6 and 7 and ignores the
  // third and the last, which are fixed at 0 here.
  text.Entry("bulkdata",
             FormatC("%i %i %i %i %i %i %i %i", 2, grid.constant, 0, grid.points, grid.count, grid.mode, grid.step, 0));
  // All points are written, unused ones too, so a load of such a file finds positions and does not
  // compute them from the grid.
  for (int i = 0; i < kStoredPointCount; ++i)
    text.Entry("tip_pos_ext", FormatC("%i %i %i", i, g_storedPoints[i].x, g_storedPoints[i].y));
  text.Entry("atomtrackhdr",
             FormatC("%0.2f %0.2f %0.2f 0", static_cast<double>(g_atomTrackHeader[0]),
                     static_cast<double>(g_atomTrackHeader[1]), static_cast<double>(g_atomTrackHeader[2])));
  text.Entry("Apr_def_file", names.microscopeDefinition);
  const bool withEc = g_spectroscopyPages[1] != nullptr;
  // Rows are modes, columns are the two spectroscopy page slots. ReadProfileLine holds the same
  // table, and the two have to agree.
  const char* profileKeys[3][2] = {
      {"IVprofile", "ECprofile"}, {"IVprofile_AFM", "ECprofile_AFM"}, {"IVprof_ACAFM", "ECprof_ACAFM"}};
  for (int m = 0; m < 3; ++m) {
    text.Entry(profileKeys[m][0], g_modeProfileNames[0][m]);
    if (withEc) text.Entry(profileKeys[m][1], g_modeProfileNames[1][m]);
  }
  if (settings.env_startup_script[0] != '\0') text.Entry("StartupScript", settings.env_startup_script);
  // Has to follow "op_mode": the reader accepts 'M' only when the mode letter read so far is 'A'.
  text.Entry("sub_mode", std::string(1, record0.sub_mode));
  text.Int("buffer_mode", settings.buffer_mode);
  text.Int("Max_impl_buff", MaxBuffers);
  text.Int("Selected_buff", g_currentBuffer);
  text.Int("comp_entry", settings.comp_entry);
  const char* rampKeys[4] = {"aux_from", "aux_to", "aux_dwell", "aux_step"};
  for (int i = 0; i < 4; ++i) text.Float(rampKeys[i], g_esdRamp[i]);
  text.Entry("Color_file", names.colorTable);
  text.Entry("Desktop_file", names.desktop);
  text.Entry("Script_file", names.script);
  // Drive and folder are joined into one value; the reader splits them again by looking at the
  // first two characters.
  text.Entry("Data_path", std::string(g_dataFolder.drive) + g_dataFolder.directory);
  text.Bool("Combine_files", settings.Combine_files);
  text.Bool("SaveAsASCII", settings.SaveAsASCII);
  text.Entry("Default_name", settings.Default_name);
  text.Bool("fitdiskdata", g_fitDiskData ? 1 : 0);
  text.Bool("show_tip_icon", g_showTipIcon);

  // The AC-mode values are the AC Mode Controls window's to read back; where it was never made
  // (the program folder laid out by the build) there is nothing to ask and the part is left out.
  if (g_controllerAbsent.load() == 0 && RegisteredWindow(WindowId::AcMode) && control().AcModeReadParameters() == 0) {
    const AcModeValues& ac = g_acModeValues;
    text.Float("ACFrequency", ac.frequency);
    text.Float("ACDrive_ampl", ac.driveAmplitude);
    text.Float("ACPhase_gain", ac.phaseGain);
    text.Float("ACPhase_offst", ac.phaseOffset);
    text.Int("ACPort", ac.port);
    text.Float("ACFreq_incr", ac.frequencyIncrement);
    text.Float("ACDrive_incr", ac.driveIncrement);
    const char* thresholdKeys[8] = {"ACThreshld60", "ACThreshld125", "ACThreshld250", "ACThreshld500",
                                    "ACThreshld1k", "ACThreshld2k",  "ACThreshld5k",  "ACThreshld10k"};
    for (int i = 0; i < 8; ++i) text.Int(thresholdKeys[i], ac.thresholds[i]);
    text.Int("ACMACflag", ac.macFlag);
  }

  // Row 0 holds the parameters in use, and its element 0 is the device number. The stored
  // parameters of device n are in row n + 1, so device 6 uses row 7.
  float* live = g_approachParameters[0].values;
  const int device = static_cast<int>(live[0]);
  if (device == 6 || device == 3 || device == 2) {
    // Copies the parameters in use into the row of their device before the rows are written;
    // otherwise the file would get the values from before the last changes.
    for (int e : {3, 8, 9, 10, 11, 13, 14, 15, 17, 18}) g_approachParameters[device + 1].values[e] = live[e];
  }
  for (int tagged : {6, 3, 2}) {
    // Opens a group: the "appr_par_" lines that follow belong to this device until the next tag,
    // so the tag has to come first.
    text.Int("Appr_dev_tag", tagged);
    const float* row = g_approachParameters[tagged + 1].values;
    // Element 3 is written for device 2 alone.
    if (tagged == 2) text.Float("appr_par_3", row[3]);
    for (int e : {8, 9, 10, 11, 13, 14, 15, 17, 18}) text.Float(FormatC("appr_par_%i", e).c_str(), row[e]);
  }
  // Goes out as a whole number, so a fraction is cut off: 2.7 is written as 2. Without a buffer
  // mode the line is left out, and a load then keeps the 0 it starts with.
  if (settings.buffer_mode != 0) text.Int("buffer_arg_1", static_cast<int32_t>(settings.buffer_arg_1));

  // The current mode is written with its live values: its bank takes them first, whole records
  // this time (each bank record keeps its own index and owns no sample memory).
  g_modeSettings[current] = settings;
  // The banks follow the live records in the table: live records are 0 to MaxBuffers - 1, and the
  // bank of mode m starts at (m + 1) * MaxBuffers.
  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& bank = *table[(current + 1) * MaxBuffers + i];
    // Kept aside because the assignment of the whole record overwrites it.
    const int16_t index = bank.buffer_index;
    bank = *table[i];
    bank.buffer_index = index;
    // The assignment also copied the live record's pointers. Both are cleared so that the live
    // record alone refers to its sample memory.
    bank.samples = nullptr;
    bank.samples_handle = nullptr;
  }
  for (int m = 0; m < 3; ++m) {
    // Has to come first in the section: it tells the reader which bank the option and buffer lines
    // after it go to.
    text.Entry("mode_section", kSectionNames[m]);
    text.Entry("Cal_file", BankCalibrationName(m));
    WriteEnvOptionSection(text, m);
    for (int i = 0; i < MaxBuffers; ++i) WriteEnvBufferSection(text, i, (m + 1) * MaxBuffers, table);
  }
  WriteWindowPositions(text);
  // The end marker. A load that runs out of lines before finding it reports a read error, which is
  // how a file cut short is noticed.
  text.KeyAlone("last_entry");
  return WriteSettingsFile(PreferenceFilePath(setName), text) ? 0 : 1;
}

// ---- Reader ----------------------------------------------------------------------------------

namespace {

// What the line readers remember from one line to the next, since the meaning of many lines
// depends on an earlier one.
struct LoadState {
  BufferRecord** table;
  ScanSettings* settings;
  int32_t* currentBuffer;
  // When false, the "op_mode" and "sub_mode" lines are passed over and the mode of record 0 stays.
  bool takeMode;
  char mode;
  char subMode;
  // Set by "mode_section"; also gives the bank for SelectBuffer, which uses the live records while
  // it is still -1.
  int section = -1;      // -1 before any "mode_section"
  int record = 0;        // record the buffer lines go to
  int32_t bufferId = 0;  // the block's index within its bank
  // The last group taken in this section; groups may not fall from one block to the next.
  int32_t lastGroup = 0;
  // Makes the load end with a warning that groups were changed.
  bool groupAdjusted = false;
  bool bulkRead = false;
  // True once any "tip_pos_ext" line was seen; otherwise a grid load computes the positions
  // itself.
  bool pointsRead = false;
  int winposCount = 0;
  // Stays empty when the file has no "EnvFileVers" line, which then counts as an obsolete version.
  char version[16] = {};
};

// Options and the Cal_file name found before any section go to the first bank.
int OptionBank(const LoadState& s)
{
  return s.section < 0 ? 0 : s.section;
}

// Handles the lines that belong to no mode. Returns true when the key is known, even if the value
// was refused, so that no later reader sees the line.
bool ReadCommonLine(LoadState& s, const char* line)
{
  SettingsFileNames& names = g_settingsFileNames;
  ScanSettings& settings = *s.settings;
  if (KeyIs(line, "EnvFileVers")) {
    s.version[0] = '\0';
    // The width of 15 leaves room for the terminator in the 16 characters of version.
    ScanC(TextValue(line), "%15s", s.version);
  } else if (KeyIs(line, "op_mode")) {
    // Any value containing "AFM" gives 'A', all others 'S'. AC-AFM is told apart by the sub-mode
    // alone.
    if (s.takeMode) s.mode = std::strstr(TextValue(line), "AFM") ? 'A' : 'S';
  } else if (KeyIs(line, "bulkdata")) {
    char key[32];
    int32_t v[8] = {};
    ScanC(line, "%31s %i %i %i %i %i %i %i %i", key, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    SpsGridInfo& grid = g_gridSpectroscopy;
    grid.format = v[0];
    grid.constant = v[1];
    grid.points = v[3];
    grid.count = v[4];
    grid.mode = v[5];
    grid.step = v[6];
    s.bulkRead = true;
  } else if (KeyIs(line, "tip_pos_ext")) {
    int32_t index = -1, x = 0, y = 0;
    // The index has to be present and inside the array; missing coordinates stay 0.
    if (ScanC(TextValue(line), "%i %i %i", &index, &x, &y) >= 1 && index >= 0 && index < kStoredPointCount)
      g_storedPoints[index] = {x, y};
    s.pointsRead = true;
  } else if (KeyIs(line, "atomtrackhdr")) {
    int32_t unused = 0;
    ScanC(TextValue(line), "%f %f %f %i", &g_atomTrackHeader[0], &g_atomTrackHeader[1], &g_atomTrackHeader[2], &unused);
  } else if (KeyIs(line, "Apr_def_file") || KeyIs(line, "Desktop_file") || KeyIs(line, "fitdiskdata") ||
             KeyIs(line, "Max_impl_buff")) {
    // Read elsewhere or not at all.
  } else if (KeyIs(line, "StartupScript")) {
    CopyField(settings.env_startup_script, TextValue(line));
  } else if (KeyIs(line, "sub_mode")) {
    // The sub-mode 'M' is kept only together with mode 'A'; every other combination becomes '0'.
    if (s.takeMode) s.subMode = s.mode == 'A' && TextValue(line)[0] == 'M' ? 'M' : '0';
  } else if (KeyIs(line, "buffer_mode")) {
    settings.buffer_mode = IntValue(line);
  } else if (KeyIs(line, "Selected_buff")) {
    int32_t value = IntValue(line);
    // An index outside the live buffers is ignored, and the selection from before the load stays.
    if (value >= 0 && value < MaxBuffers) *s.currentBuffer = value;
  } else if (KeyIs(line, "comp_entry")) {
    int32_t value = IntValue(line);
    if (value >= 0 && value < kCompositionCount) settings.comp_entry = value;
  } else if (KeyIs(line, "aux_from")) {
    g_esdRamp[0] = FloatValue(line);
  } else if (KeyIs(line, "aux_to")) {
    g_esdRamp[1] = FloatValue(line);
  } else if (KeyIs(line, "aux_dwell")) {
    g_esdRamp[2] = FloatValue(line);
  } else if (KeyIs(line, "aux_step")) {
    g_esdRamp[3] = FloatValue(line);
  } else if (KeyIs(line, "Color_file")) {
    if (IsPlainName(TextValue(line))) {
      CopyField(names.colorTable, TextValue(line));
      // The table is loaded as soon as its name is known, so the colours change even if a later
      // line makes the load fail. PreferenceSnapshot keeps the colour table for this case.
      LoadCurrentColorTable(1);
    }
  } else if (KeyIs(line, "Script_file")) {
    if (IsPlainName(TextValue(line))) CopyField(names.script, TextValue(line));
  } else if (KeyIs(line, "Data_path")) {
    // The first two characters are the drive only where there is one ("C:", the network "\\",
    // or a letter whose colon the repair restores); a folder such as "/home/user/data/" has none.
    const char* value = TextValue(line);
    if (!*value) {
      // A set that names no folder (the delivered one): saves and the Save As dialogs would
      // otherwise land in the folder the program was started in, mostly its own.
      g_dataFolder.drive[0] = '\0';
      CopyField(g_dataFolder.directory, UserDataFolder().c_str());
    } else {
      const bool letter = std::isalpha(static_cast<unsigned char>(value[0])) != 0;
      const bool hasDrive = value[0] != '\0' && (value[1] == ':' || value[0] == '\\' || (letter && value[1] == '\\'));
      char drive[3] = {};
      // The array has three zeroed characters and at most two are copied, so the text stays
      // terminated. Its length then tells where the folder begins: "C:\data\" gives "C:" and
      // "\data\", "/data/" gives no drive and stays whole.
      if (hasDrive) std::strncpy(drive, value, 2);
      CopyField(g_dataFolder.drive, drive);
      CopyField(g_dataFolder.directory, value + std::strlen(drive));
      FixDriveLetter();
    }
  } else if (KeyIs(line, "Combine_files")) {
    settings.Combine_files = BoolValue(line);
  } else if (KeyIs(line, "SaveAsASCII")) {
    settings.SaveAsASCII = BoolValue(line);
  } else if (KeyIs(line, "Default_name")) {
    CopyField(settings.Default_name, TextValue(line));
    IsValidFileName(settings.Default_name);
  } else if (KeyIs(line, "show_tip_icon")) {
    g_showTipIcon = BoolValue(line);
  } else {
    return false;
  }
  return true;
}

// Takes the profile names of the three modes. A refused name still returns true: the line is used
// up and the name in the slot stays.
bool ReadProfileLine(const char* line)
{
  const char* keys[3][2] = {
      {"IVprofile", "ECprofile"}, {"IVprofile_AFM", "ECprofile_AFM"}, {"IVprof_ACAFM", "ECprof_ACAFM"}};
  for (int m = 0; m < 3; ++m) {
    for (int slot = 0; slot < 2; ++slot) {
      if (!KeyIs(line, keys[m][slot])) continue;
      // Without the second page its names are not taken, just as the writer leaves them out.
      if (slot == 1 && !g_spectroscopyPages[1]) return true;
      std::string value = TextValue(line);
      // Names are kept without their extension, so the last four characters are dropped:
      // "Sample.pro" becomes "Sample".
      if (value.find(".pro") != std::string::npos || value.find(".pec") != std::string::npos)
        value.resize(value.size() >= 4 ? value.size() - 4 : 0);
      if (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
      // Only plain names beginning with 'A' or 'S' are accepted.
      if (value.empty() || (value[0] != 'A' && value[0] != 'S') || !IsPlainName(value.c_str())) return true;
      CopyField(g_modeProfileNames[slot][m], value.c_str());
      return true;
    }
  }
  return false;
}

// Returns -1 for an unknown section value (the load aborts), 1 when the line was taken, else 0.
int ReadSectionLine(LoadState& s, const char* line)
{
  if (KeyIs(line, "mode_section")) {
    // Every section numbers its buffers and groups from the start again. Without this reset the
    // first blocks of a section would seem to fall behind the last group of the previous one.
    s.lastGroup = 0;
    const char* value = TextValue(line);
    for (int m = 0; m < 3; ++m) {
      // Compares the whole text, as "AFM" is also part of "ACAFM".
      if (std::strcmp(value, kSectionNames[m]) == 0) {
        s.section = m;
        return 1;
      }
    }
    return -1;
  }
  if (KeyIs(line, "Cal_file")) {
    if (IsPlainName(TextValue(line)))
      CopyField(BankCalibrationName(OptionBank(s)), sizeof g_settingsFileNames.stmCalibration, TextValue(line));
    return 1;
  }
  // Options go into the bank only; they become live when RestoreModeBank copies the bank of the
  // chosen mode.
  ScanSettings& bank = g_modeSettings[OptionBank(s)];
  for (const OptionField& option : kOptions) {
    if (!KeyIs(line, option.key)) continue;
    switch (option.kind) {
      case Kind::Int:
        FieldAt<int32_t>(&bank, option.offset) = IntValue(line);
        break;
      case Kind::Bool:
        FieldAt<int32_t>(&bank, option.offset) = BoolValue(line);
        break;
      case Kind::Float:
        FieldAt<float>(&bank, option.offset) = FloatValue(line);
        break;
    }
    return 1;
  }
  return 0;
}

// Fills the global AC-mode values directly. The keys have to match those SaveEnvironmentFile
// writes; a line that is absent leaves its value unchanged.
bool ReadAcModeLine(const char* line)
{
  AcModeValues& ac = g_acModeValues;
  struct FloatEntry {
    const char* key;
    float* value;
  };
  const FloatEntry floats[] = {
      {"ACFrequency", &ac.frequency},     {"ACDrive_ampl", &ac.driveAmplitude},    {"ACPhase_gain", &ac.phaseGain},
      {"ACPhase_offst", &ac.phaseOffset}, {"ACFreq_incr", &ac.frequencyIncrement}, {"ACDrive_incr", &ac.driveIncrement},
  };
  for (const FloatEntry& entry : floats) {
    if (KeyIs(line, entry.key)) {
      *entry.value = FloatValue(line);
      return true;
    }
  }
  if (KeyIs(line, "ACPort")) {
    ac.port = static_cast<int16_t>(IntValue(line));
    return true;
  }
  const char* thresholdKeys[8] = {"ACThreshld60", "ACThreshld125", "ACThreshld250", "ACThreshld500",
                                  "ACThreshld1k", "ACThreshld2k",  "ACThreshld5k",  "ACThreshld10k"};
  for (int i = 0; i < 8; ++i) {
    if (KeyIs(line, thresholdKeys[i])) {
      ac.thresholds[i] = IntValue(line);
      return true;
    }
  }
  if (KeyIs(line, "ACMACflag")) {
    ac.macFlag = IntValue(line);
    return true;
  }
  return false;
}

// Directs the following buffer lines to another record. The id counts within the bank: id 2 in
// section 0 means record MaxBuffers + 2.
void SelectBuffer(LoadState& s, int32_t v)
{
  s.bufferId = v;
  int index = v + (s.section < 0 ? 0 : (s.section + 1) * MaxBuffers);
  s.table[s.record]->image_id_ole = 0.0;
  // An id outside the table is ignored, and the lines that follow keep going to the record
  // selected before.
  if (index < 0 || index >= kBufferRecordCount) return;
  s.record = index;
  BufferRecord& r = *s.table[index];
  // Starting values for what the block may not set: the colour mode is never read back, and drift
  // correction and filter history would otherwise keep values from before the load.
  r.view3d_color_mode = 2;
  r.driftcorrectX = 0.0f;
  r.driftcorrectY = 0.0f;
  r.driftcorrectO = 0;
  ClearFilterHistory(index);
}

// Keeps group numbers inside the bank and in rising order. A negative number, or one below the
// last group, is replaced by the buffer's own index: block 4 with group 0 after group 2 becomes
// group 4.
void ReadGroup(LoadState& s, int32_t g)
{
  if (g < 0) {
    g = s.bufferId;
    s.groupAdjusted = true;
  }
  if (g >= MaxBuffers) {
    // Wraps a number that is too large, so MaxBuffers + 1 becomes 1. The result still has to pass
    // the order check below, which may replace it again.
    g %= MaxBuffers;
    s.groupAdjusted = true;
  }
  if (g < s.lastGroup) {
    g = s.bufferId;
    s.groupAdjusted = true;
  }
  s.table[s.record]->Group_id = g;
  s.lastGroup = g;
}

// Last reader in the chain: a key nobody knows ends up here, matches nothing and is ignored.
// Fields with special checks come first, the others are found in kBufferFields.
bool ReadBufferLine(LoadState& s, const char* line)
{
  BufferRecord& r = *s.table[s.record];
  if (KeyIs(line, "buffer_id")) {
    SelectBuffer(s, IntValue(line));
  } else if (KeyIs(line, "buffername")) {
    CopyField(r.buffername, TextValue(line));
  } else if (KeyIs(line, "Group_id")) {
    ReadGroup(s, IntValue(line));
  } else if (KeyIs(line, "line_descript")) {
    // Takes at most eight characters; the ninth element stays zero and ends the text.
    char text[9] = {};
    std::strncpy(text, TextValue(line), 8);
    CopyField(r.line_descript, text);
  } else if (KeyIs(line, "ExSourceMode")) {
    r.ExSourceMode = IntValue(line);
  } else if (KeyIs(line, "ExSourceLabel")) {
    CopyField(r.ExSourceLabel, TextValue(line));
  } else if (KeyIs(line, "ExSourceZUnit")) {
    CopyField(r.ExSourceZUnit, TextValue(line));
  } else if (KeyIs(line, "ExSourceZFac")) {
    r.ExSourceZFac = FloatValue(line);
  } else if (KeyIs(line, "ExSourceZBiP")) {
    r.ExSourceZBiP = BoolValue(line);
  } else if (KeyIs(line, "Parameter_18")) {
    FloatValueInto(line, r.calibration.values[18]);
  } else if (KeyIs(line, "samples_x") || KeyIs(line, "samples_y")) {
    int32_t value = IntValue(line);
    // A refused size leaves the record's earlier value in place, so 0 or 9000 does not change it.
    if (value >= 1 && value <= kMaxSamplesPerAxis) (KeyIs(line, "samples_x") ? r.samples_x : r.samples_y) = value;
  } else if (KeyIs(line, "source_mode")) {
    // The data type indexes the channel names: only the known types are taken.
    int32_t value = IntValue(line);
    // Types 3 and 4 are read as type 1.
    if (value == 3 || value == 4) value = 1;
    if ((value >= 0 && value < 30) || value == kScriptDataType) r.source_mode = value;
  } else if (KeyIs(line, "FilterHistory")) {
    char key[32];
    int32_t v[10] = {};
    ScanC(line, "%31s %i %i %i %i %i %i %i %i %i %i", key, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
          &v[8], &v[9]);
    // The index points into the ring of eight codes.
    r.filter_history_index = v[0] >= 0 && v[0] < 8 ? v[0] : 0;
    // v[0] is the index and v[1] the written count, so the eight codes start at v[2].
    for (int i = 0; i < 8; ++i) r.filter_history[i] = static_cast<uint8_t>(v[2 + i]);
  } else {
    for (const BufferField& field : kBufferFields) {
      if (!KeyIs(line, field.key)) continue;
      // Recognised but deliberately not taken.
      if (!field.read) return true;
      switch (field.kind) {
        case BufferKind::Float:
        case BufferKind::Window:
          // A window value of height data is still in the scaled units of the file here; the
          // factor is known only after the scanner calibration is loaded.
          FieldAt<float>(&r, field.offset) = FloatValue(line);
          break;
        case BufferKind::Length:
          FieldAt<float>(&r, field.offset) = FloatValue(line) * 0.1f;
          break;
        case BufferKind::Int:
          FieldAt<int32_t>(&r, field.offset) = IntValue(line);
          break;
        case BufferKind::Byte:
          FieldAt<uint8_t>(&r, field.offset) = static_cast<uint8_t>(IntValue(line));
          break;
        case BufferKind::SignedByte:
          FieldAt<int8_t>(&r, field.offset) = static_cast<int8_t>(IntValue(line));
          break;
        case BufferKind::BoolByte:
          FieldAt<uint8_t>(&r, field.offset) = static_cast<uint8_t>(BoolValue(line));
          break;
        case BufferKind::BoolWord:
          FieldAt<int32_t>(&r, field.offset) = BoolValue(line);
          break;
        case BufferKind::TimeConstant:
        case BufferKind::Text:
          break;
      }
      // Leaves the search with the new value stored, so that the repairs below see it.
      break;
    }
    // Repairs of the fields that have their own read rule.
    if (KeyIs(line, "force_setpnt") && s.section == 2 && r.force_setpnt < 0.0f)
      r.force_setpnt = 0.0f;
    else if (KeyIs(line, "y_mod_ampl") && r.y_mod_ampl < 0.01f)
      r.y_mod_ampl = 0.01f;
    else if (KeyIs(line, "i_servo_gain") && r.i_servo_gain < 0.001f)
      r.i_servo_gain = 0.0f;
    else if (KeyIs(line, "p_servo_gain") && r.p_servo_gain < 0.001f)
      r.p_servo_gain = 0.0f;
    else if (KeyIs(line, "histogr_thresh") && r.histogr_thresh <= 0.0f)
      r.histogr_thresh = 5.0f;
    else if (KeyIs(line, "drawmode") && (r.drawmode == 6 || r.drawmode == 5)) {
      // Draw modes 5 and 6 are translated into mode 0 with a separate flag: 6 turns hist_equal on,
      // 5 turns it off.
      r.hist_equal = r.drawmode == 6 ? 1 : 0;
      r.drawmode = 0;
    }
    return true;
  }
  return true;
}

}  // namespace

// Returns 0 when loaded, 1 when the file cannot be opened, ends early or names an unknown section,
// and -1 when no scanner is chosen for a missing calibration. An unexpected version only shows a
// message, and the load goes on. After 1 or -1 part of the state is already changed.
int LoadEnvironmentFile(BufferRecord** table, ScanSettings& settings, const char* setName, int32_t& currentBuffer, int,
                        const char*, int takeMode)
{
  LoadState s;
  s.table = table;
  s.settings = &settings;
  s.currentBuffer = &currentBuffer;
  s.takeMode = takeMode != 0;

  // This and the defaults below are set before the file is opened, so they change even when there
  // is no file.
  ClearStoredPoints();
  // Starting values for the stored devices; the file's "appr_par_" lines replace them where
  // present. Row 0, the parameters in use, is left alone.
  for (int row = 1; row <= 7; ++row) {
    g_approachParameters[row].values[8] = 20.0f;
    g_approachParameters[row].values[9] = 20.0f;
    g_approachParameters[row].values[14] = 200.0f;
  }
  control().ForgetServoDisplays();
  settings.env_startup_script[0] = '\0';
  // Starts from the mode of record 0 unless the caller wants the mode of the file.
  if (!s.takeMode && table[0]) {
    s.mode = table[0]->op_mode;
    s.subMode = table[0]->sub_mode;
  } else {
    s.mode = 0;
    s.subMode = '0';
  }

  SettingsLineReader reader(PreferenceFilePath(setName));
  if (!reader.IsOpen()) return 1;
  // The result starts as the present selection, which remains if the file gives no usable
  // "Selected_buff".
  currentBuffer = g_currentBuffer;
  ClearFilterHistory(0);
  settings.buffer_mode = 0;
  settings.buffer_arg_1 = 0.0f;
  settings.uniform_groups = 1;
  table[0]->low_Ve_range = 0;
  shell().SetWaitCursor(true);

  // Device of the "appr_par_" lines; 0 until a tag was read, and such lines are ignored until
  // then.
  int tag = 0;
  for (;;) {
    if (!reader.Next()) {
      reader.Close();
      // Every way out from here on has to turn the wait cursor off again.
      shell().SetWaitCursor(false);
      ShowWarning(nullptr, "Environment file read error:\nRead past end of file or incorrect line format");
      return 1;
    }
    const char* line = reader.Line();
    if (IsEndMarker(line)) break;
    // Each reader says whether it took the line, and the first that does ends the work on it.
    if (ReadCommonLine(s, line) || ReadProfileLine(line)) continue;
    int section = ReadSectionLine(s, line);
    if (section < 0) {
      reader.Close();
      shell().SetWaitCursor(false);
      ShowStopMessage(nullptr, "invalid section identifier, load aborted");
      return 1;
    }
    if (section > 0 || ReadAcModeLine(line)) continue;
    if (KeyIs(line, "Appr_dev_tag")) {
      int32_t value = IntValue(line);
      // With this range the row tag + 1 lies between 2 and 7, inside the eight rows of the array.
      // An invalid tag leaves the previous device selected.
      if (value >= 1 && value <= 6) tag = value;
      continue;
    }
    if (std::strncmp(line, "appr_par_", 9) == 0) {
      for (int e : {3, 6, 8, 9, 13, 14, 15, 17, 18}) {
        if (tag != 0 && KeyIs(line, FormatC("appr_par_%i", e).c_str()))
          g_approachParameters[tag + 1].values[e] = FloatValue(line);
      }
      // An element not in the list is dropped here and does not reach the buffer reader.
      continue;
    }
    if (KeyIs(line, "buffer_arg_1")) {
      settings.buffer_arg_1 = static_cast<float>(IntValue(line));
      continue;
    }
    if (KeyIs(line, "winpos")) {
      ReadWindowPosition(line, s.winposCount);
      continue;
    }
    ReadBufferLine(s, line);
  }
  reader.Close();

  RestoreWindowPositions();
  KeepWindowsOnDesktop();

  // Scanner files are loaded for a matching version only.
  if (std::strcmp(s.version, "5.2") != 0) {
    ShowStopMessage(nullptr, "File version obsolete, restore settings manually.");
  } else {
    const char* messages[3] = {
        "STM Scanner Calibration File not Found: %s. Please select ascanner from the following list.",
        "AFM Scanner Calibration File not Found: %s. Please select ascanner from the following list.",
        "AC AFM Scanner Calibration File not Found: %s. Please select ascanner from the following list."};
    // Each mode has its own scanner, so its calibration is loaded before the windows of that
    // mode's bank are converted.
    for (int m = 0; m < 3; ++m) {
      const char* extension = m == 0 ? "STM" : "AFM";
      char* name = BankCalibrationName(m);
      if (LoadCalibrationFile(table, name, extension) == 0) {
        for (int i = 0; i < MaxBuffers; ++i) {
          BufferRecord& bank = *table[(m + 1) * MaxBuffers + i];
          BufferRecord& live = *table[i];
          bank.z_unit_factor = live.z_unit_factor;
          // Undoes the scaling of the writer: 6 in the file with a factor of 2 becomes 3. A factor
          // of zero would divide by zero, so such a window stays as read.
          if (IsHeightType(bank.source_mode) && bank.z_unit_factor != 0.0f) {
            bank.co_window_lo /= bank.z_unit_factor;
            bank.co_window_hi /= bank.z_unit_factor;
          }
          ComputeBufferZRange(live);
        }
        continue;
      }
      const std::string chosen = ChooseScanner(FormatC(messages[m], name), extension);
      if (chosen.empty()) {
        // No scanner was chosen: the load stops before any bank is made live.
        shell().SetWaitCursor(false);
        return -1;
      }
      CopyField(name, sizeof g_settingsFileNames.stmCalibration, chosen.c_str());
    }
  }

  // Has to follow the window conversion above, because the bank's values are copied to the live
  // records as they are now.
  RestoreModeBank(s.mode, s.subMode, table);
  LoadScannerCalibrationForMode(s.mode, s.subMode, table);

  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& r = *table[i];
    // Keeps the window at least 0.1 wide: with 2.0 and 2.05 the upper end becomes 2.1. An upper
    // end below the lower one is repaired the same way.
    if (r.co_window_lo > r.co_window_hi - 0.1f) r.co_window_hi = r.co_window_lo + 0.1f;
  }
  control().ForgetMarkerLines();
  // Set before the loop below, which copies it from record 0 to the whole table.
  table[0]->sub_mode = s.subMode;
  SpsGridInfo& grid = g_gridSpectroscopy;
  for (int i = 0; i < kBufferRecordCount; ++i) {
    BufferRecord& r = *table[i];
    r.fft_flag = 0;
    r.sub_mode = table[0]->sub_mode;
    // Depends on the grid read from "bulkdata": type 9 becomes 24 for grid modes 3 and 5.
    if (r.source_mode == 9 && (grid.mode == 3 || grid.mode == 5)) r.source_mode = 24;
    // The first record that meets this sets the grid mode to 11, so the condition no longer holds
    // for later ones.
    if (r.source_mode == 9 && grid.mode == 0 && grid.step == 0) {
      grid.mode = 11;
      grid.step = 32;
    }
    if (r.next_collect_mode != 1 && r.next_collect_mode != 2) r.next_collect_mode = 1;
  }
  // Buffers 0 and 1 with different column counts mean the groups are not uniform. This needs the
  // live records, so it comes after RestoreModeBank.
  if (settings.buffer_mode != 0 && table[0]->samples_x != table[1]->samples_x) settings.uniform_groups = 0;

  LoadApproachParameters();
  if (g_controllerAbsent.load() == 0 && settings.ACmode_enable && RegisteredWindow(WindowId::AcMode))
    control().AcModeConnect();

  UpdatePointCounts();
  shell().SetWaitCursor(false);
  control().UpdateStartButtons(g_currentBuffer);
  display().ResetImageWindow();
  control().ApplySaveFolderAndIncrement();
  settings.show_points = 1;

  if (s.groupAdjusted) ShowWarning(nullptr, "Group structure in Preference File adjusted.");

  // Settles the stored points once the grid is final. A file without a "bulkdata" line skips this,
  // and the points it gave stay as read.
  if (s.bulkRead) {
    auto clearAndSend = []() {
      ClearStoredPoints();
      RedrawCurrentBufferWithPoints();
      RefreshControllerTipPositions();
    };
    if (grid.mode == 0) {
      clearAndSend();
    } else if (grid.mode == 3 || grid.mode == 5) {
      // Modes 3 and 5 use the positions of the file; only when it had none are they computed from
      // the grid.
      if (!s.pointsRead) {
        ComputeSpsGridPositions(grid.mode);
        return 0;
      }
      RefreshControllerTipPositions();
    } else {
      // Every other mode becomes 11 and starts without stored points.
      grid.mode = 11;
      clearAndSend();
    }
  }
  return 0;
}

// ---- Undoing a load ----------------------------------------------------------------------------

struct PreferenceSnapshot::State {
  ScanSettings settings;
  std::array<ScanSettings, 3> modeSettings;
  std::array<BufferRecord, kBufferRecordCount> records;
  SettingsFileNames names;
  DataFolder dataFolder;
  std::array<ColorTableEntry, 256> colorTable;
  std::array<char, sizeof g_colorTableName> colorTableName;
  std::array<StoredPoint, kStoredPointCount> storedPoints;
  std::array<ApproachParameters, 8> approach;
  SpsGridInfo grid;
  std::array<float, 3> atomTrack;
  std::array<float, 4> esdRamp;
  int32_t showTipIcon;
  char profileNames[2][3][kProfileNameSize];
  AcModeValues acMode;
  std::array<DesktopSlot, kDesktopSlotCount> desktop;
  CalibrationParameters scannerBlock;
};

namespace {

template <typename T, size_t N>
void CopyArray(T (&to)[N], const std::array<T, N>& from)
{
  std::memcpy(to, from.data(), sizeof to);
}
template <typename T, size_t N>
void CopyArray(std::array<T, N>& to, const T (&from)[N])
{
  std::memcpy(to.data(), from, sizeof from);
}

}  // namespace

// Copies the globals a load can change. The state is held by a shared pointer, so copying a
// snapshot is cheap and the copies refer to the same saved values.
PreferenceSnapshot PreferenceSnapshot::Take()
{
  auto s = std::make_shared<State>();
  s->settings = g_scanSettings;
  CopyArray(s->modeSettings, g_modeSettings);
  // Copies whole records, including their sample pointers, but not the samples. Restore does not
  // use those pointers.
  for (int i = 0; i < kBufferRecordCount; ++i) s->records[i] = *g_bufferTable[i];
  s->names = g_settingsFileNames;
  s->dataFolder = g_dataFolder;
  CopyArray(s->colorTable, g_colorTable);
  CopyArray(s->colorTableName, g_colorTableName);
  CopyArray(s->storedPoints, g_storedPoints);
  CopyArray(s->approach, g_approachParameters);
  s->grid = g_gridSpectroscopy;
  CopyArray(s->atomTrack, g_atomTrackHeader);
  CopyArray(s->esdRamp, g_esdRamp);
  s->showTipIcon = g_showTipIcon;
  std::memcpy(s->profileNames, g_modeProfileNames, sizeof s->profileNames);
  s->acMode = g_acModeValues;
  CopyArray(s->desktop, g_desktopLayout);
  s->scannerBlock = g_calibrationFileBlock;
  PreferenceSnapshot snapshot;
  snapshot.m_state = std::move(s);
  return snapshot;
}

// Puts the saved values back and refreshes windows, palette and pages only where something
// differs. The snapshot is left unchanged and can be restored again.
void PreferenceSnapshot::Restore() const
{
  const State& s = *m_state;
  {
    // Held while the records are replaced, so that other users of this lock do not meet a record
    // half written.
    std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
    for (int i = 0; i < kBufferRecordCount; ++i) {
      BufferRecord& live = *g_bufferTable[i];
      BufferRecord kept = s.records[i];
      // Sample memory may have been replaced since Take, so pointers and counts come from the live
      // record. The saved pointers could refer to memory that no longer exists.
      kept.samples = live.samples;
      kept.samples_handle = live.samples_handle;
      kept.valid_count = LoadValidCount(live);
      kept.drawn_count = LoadDrawnCount(live);
      live = kept;
    }
    g_scanSettings = s.settings;
  }
  CopyArray(g_modeSettings, s.modeSettings);
  g_settingsFileNames = s.names;
  g_dataFolder = s.dataFolder;
  CopyArray(g_storedPoints, s.storedPoints);
  CopyArray(g_approachParameters, s.approach);
  g_gridSpectroscopy = s.grid;
  CopyArray(g_atomTrackHeader, s.atomTrack);
  CopyArray(g_esdRamp, s.esdRamp);
  g_showTipIcon = s.showTipIcon;
  std::memcpy(g_modeProfileNames, s.profileNames, sizeof s.profileNames);
  g_acModeValues = s.acMode;

  // Compared before the copy; afterwards both sides would be equal and the palette would never be
  // updated.
  const bool colorsChanged = std::memcmp(g_colorTable, s.colorTable.data(), sizeof g_colorTable) != 0;
  CopyArray(g_colorTable, s.colorTable);
  CopyArray(g_colorTableName, s.colorTableName);
  if (colorsChanged) UpdatePalette();
  // A load that got as far as its scanner files has moved the tool windows and told the pages of
  // another scanner.
  const bool windowsMoved = std::memcmp(g_desktopLayout, s.desktop.data(), sizeof g_desktopLayout) != 0;
  CopyArray(g_desktopLayout, s.desktop);
  if (windowsMoved) RestoreWindowPositions();
  // Floats only, without padding: a change of any bit counts.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
  if (std::memcmp(&g_calibrationFileBlock, &s.scannerBlock, sizeof s.scannerBlock) != 0) {
    g_calibrationFileBlock = s.scannerBlock;
    // Tells the pages about the restored scanner, except in view-only mode.
    if (!g_viewOnly) UpdatePagesCalibration(true);
  }
}

}  // namespace quorra
