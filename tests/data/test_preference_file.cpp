// The preference file "Preferences.env".
#include <cstdio>
#include <cstring>
#include <memory>

#include <QDir>
#include <QTemporaryDir>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/line_trip.h"
#include "control/services.h"
#include "data/ac_mode_values.h"
#include "data/calibration_file.h"
#include "data/color_table.h"
#include "data/data_folder.h"
#include "data/header_values.h"
#include "data/preference_file.h"
#include "data/scanner_listing.h"
#include "display/color_file.h"
#include "display/services.h"
#include "platform/window_registry.h"
#include "settings_test_support.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::test {
namespace {

class FakeAcModeWindow : public ControlServicesStandIn {
 public:
  int AcModeReadParameters() override { return 0; }
  void AcModeConnect() override
  {
    ++connects;
    // The values are copied at the moment of the call, so a test can see whether they were in
    // place before the controller was connected.
    handed = g_acModeValues;
  }
  int connects = 0;
  AcModeValues handed{};  // what the controller is given on connecting
};

class PreferenceFileTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    SettingsTest::SetUp();
    // A load of the current version looks for the scanner files its set names, and a missing one
    // would end in a prompt instead of a result.
    WriteScannerFiles();
    for (int i = 0; i < kBufferRecordCount; ++i) {
      Buffer(i).op_mode = 'S';
      Buffer(i).view3d_color_mode = 2;
    }
    // Boxes raised during the set-up are dropped, so that tests can compare the whole list of
    // boxes.
    boxes_.Clear();
  }

  void TearDown() override
  {
    // The page belongs to the test body and is already destroyed here, so the global pointer to it
    // must go before the base class tears down. The same holds for the services and windows below.
    g_spectroscopyPages[1] = nullptr;
    RegisterControlServices(nullptr);
    ResetWindowRegistry();
    SettingsTest::TearDown();
  }

  // Returns 0 for a completed load, 1 for a failed one and -1 when no scanner was chosen. The
  // current buffer comes back through loadedCurrent, which is first set to -5 so that a value left
  // over from an earlier load cannot pass for a new one.
  int Load(bool takeMode = true)
  {
    loadedCurrent = -5;
    return LoadEnvironmentFile(g_bufferTable, g_scanSettings, "default", loadedCurrent, 0, ".env", takeMode);
  }
  int Save() { return SaveEnvironmentFile(g_bufferTable, g_scanSettings, "default", ".env", 1); }

  // A file with the version line, the given lines and the end marker.
  void PutPreferences(const std::string& lines)
  {
    // The version line is the current one, so no message about an obsolete file appears. Tests of
    // other versions or of broken files write the whole text themselves.
    Put("Preferences/default/Preferences.env", "ZU RORA\r\nEnvFileVers   5.2\r\n" + lines + "last_entry    \r\n");
  }

  int32_t loadedCurrent = -5;
};

// Every record of the three banks different, within the values a load keeps as they are.
void FillKnownBanks()
{
  for (int bank = 0; bank < 4; ++bank) {
    for (int i = 0; i < MaxBuffers; ++i) {
      BufferRecord& r = *g_bufferTable[bank * MaxBuffers + i];
      // The base value names its place: bank 2, buffer 7 gives 207, so its setpoint is 209.5. With
      // 30 buffers to a bank the ranges of two banks do not meet, and a record read into the wrong
      // bank shows at once.
      const float v = bank * 100.0f + i;
      CopyText(r.buffername, FormatC("name %i/%i", bank, i).c_str());
      // Groups must not fall from one buffer to the next, or the load would renumber them and
      // raise a box. Here buffers 0 to 2 are in group 0, buffers 3 to 5 in group 1, and so on.
      r.Group_id = i / 3;
      r.tip_bias = v + 0.25f;
      r.force_setpnt = v + 0.5f;
      r.BiasAppliedTo = i % 3;
      r.Transient_dely = v + 0.75f;
      r.samples_y = 64 + i;
      r.samples_x = 128 + bank;
      r.nextscan_dir = i % 2;
      r.start_x = v + 1.25f;
      r.length_x = 0.5f + i;
      r.start_y = v + 1.5f;
      r.length_y = 0.25f + i;
      r.line_freq = 1.0f + i;
      r.co_window_lo = v;
      r.co_window_hi = v + 40.0f;
      r.y_mod_offset = v + 2.25f;
      // Starts at 0.5 because a load raises very small amplitudes, such as 0.001, to 0.01, and the
      // round trip would then differ.
      r.y_mod_ampl = 0.5f + i;
      r.setpoint = v + 2.5f;
      r.tilt_angle_zx = v + 2.75f;
      r.tilt_angle_zy = v + 3.25f;
      r.z_bias = v + 3.5f;
      // Starts at 1 because a load turns a tiny gain such as 0.0005 into 0.
      r.i_servo_gain = 1.0f + i;
      r.p_servo_gain = 0.0f;
      r.servo_range = v + 3.75f;
      r.view3d_height = v + 4.25f;
      r.view3d_z_scaling = v + 4.5f;
      r.view3d_lightfrac = v + 4.75f;
      r.view3d_heightfrac = v + 5.25f;
      for (int k = 0; k < 3; ++k) {
        r.view3d_lightrot[k] = v + k + 5.5f;
        r.view3d_xyzrot[k] = v + k + 8.5f;
      }
      r.view3d_resolution = i;
      r.view3d_color_mode = 2;
      // Buffers 0 and 1 get -2 and -1, so the round trip covers negative numbers as well.
      r.view3d_draw_mode = i - 2;
      r.rt_smooth = i % 2;
      r.rt_median = (i + 1) % 2;
      // Alternates between 1 and 2, the two collect modes a load keeps. Another number would come
      // back as 1.
      r.next_collect_mode = 1 + i % 2;
      // Buffer 7 of each bank holds script data, so that the ExSource fields take part in the
      // round trip. The others alternate between types 1 and 2.
      r.source_mode = i == 7 ? kScriptDataType : (i % 2 ? 2 : 1);
      r.modulation = v + 0.125f;
      r.modulationHigh = v + 0.375f;
      CopyText(r.line_descript, "DBDBDBDB");
      r.scan_rot = v + 0.625f;
      r.square_scan = i % 2;
      r.stm_log_on = 1;
      r.low_Ve_range = 0;
      r.view3d_draw_ax = static_cast<int8_t>(i % 7);
      r.view3d_birds_view = 1;
      // Stays within 0 to 3, because a load changes draw mode 6 into 0 and sets hist_equal
      // instead.
      r.drawmode = i % 4;
      r.linefit_order = i % 3;
      r.DisplayTiltX = v + 0.875f;
      r.DisplayTiltY = v + 1.125f;
      r.scale_mode = i % 2;
      r.Input_filter = v + 1.375f;
      r.Prog_inp_gain = i % 4;
      // Starts at 25, since a threshold of 0 would be read back as 5.
      r.histogr_thresh = 25.0f + i;
      r.driftcorrectX = v + 1.625f;
      r.driftcorrectY = v + 1.875f;
      r.driftcorrectO = i % 2;
      r.ExSourceMode = i;
      CopyText(r.ExSourceLabel, "script label");
      CopyText(r.ExSourceZUnit, "pA");
      r.ExSourceZFac = 2.0f;
      r.ExSourceZBiP = 1;
      // The live bank's filter histories stay empty: a load does not move them into the
      // live buffers, so only the stored banks carry theirs through a round trip.
      for (int k = 0; k < 8; ++k) r.filter_history[k] = bank == 0 ? 0 : static_cast<uint8_t>(k + i);
      r.filter_history_index = bank == 0 ? 0 : i % 8;
    }
  }
}

// Every field the file carries, compared one by one.
void ExpectSameFileFields(const BufferRecord& a, const BufferRecord& b, const std::string& where)
{
  SCOPED_TRACE(where);
  EXPECT_STREQ(a.buffername, b.buffername);
// The macro puts the field's name into the failure message. Comparing whole records would not do,
// because they also hold members that a load sets by itself, such as fft_flag.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
  SAME(Group_id);
  SAME(tip_bias);
  SAME(force_setpnt);
  SAME(BiasAppliedTo);
  SAME(Transient_dely);
  SAME(samples_y);
  SAME(samples_x);
  SAME(nextscan_dir);
  SAME(start_x);
  SAME(length_x);
  SAME(start_y);
  SAME(length_y);
  SAME(line_freq);
  SAME(co_window_lo);
  SAME(co_window_hi);
  SAME(y_mod_offset);
  SAME(y_mod_ampl);
  SAME(setpoint);
  SAME(tilt_angle_zx);
  SAME(tilt_angle_zy);
  SAME(z_bias);
  SAME(i_servo_gain);
  SAME(p_servo_gain);
  SAME(servo_range);
  SAME(view3d_height);
  SAME(view3d_z_scaling);
  SAME(view3d_lightfrac);
  SAME(view3d_heightfrac);
  SAME(view3d_lightrot[0]);
  SAME(view3d_lightrot[1]);
  SAME(view3d_lightrot[2]);
  SAME(view3d_xyzrot[0]);
  SAME(view3d_xyzrot[1]);
  SAME(view3d_xyzrot[2]);
  SAME(view3d_resolution);
  SAME(view3d_color_mode);
  SAME(view3d_draw_mode);
  SAME(rt_smooth);
  SAME(rt_median);
  SAME(next_collect_mode);
  SAME(source_mode);
  SAME(modulation);
  SAME(modulationHigh);
  SAME(scan_rot);
  SAME(square_scan);
  SAME(stm_log_on);
  SAME(low_Ve_range);
  SAME(view3d_draw_ax);
  SAME(view3d_birds_view);
  SAME(drawmode);
  SAME(linefit_order);
  SAME(DisplayTiltX);
  SAME(DisplayTiltY);
  SAME(scale_mode);
  SAME(Input_filter);
  SAME(Prog_inp_gain);
  SAME(histogr_thresh);
  SAME(driftcorrectX);
  SAME(driftcorrectY);
  SAME(driftcorrectO);
  SAME(filter_history_index);
#undef SAME
  EXPECT_STREQ(a.line_descript, b.line_descript);
  EXPECT_EQ(std::memcmp(a.filter_history, b.filter_history, 8), 0);
  // FillKnownBanks gives these fields to all records, but they are compared only where the record
  // holds script data. For other types a difference here is no failure.
  if (a.source_mode == kScriptDataType) {
    EXPECT_EQ(a.ExSourceMode, b.ExSourceMode);
    EXPECT_STREQ(a.ExSourceLabel, b.ExSourceLabel);
    EXPECT_STREQ(a.ExSourceZUnit, b.ExSourceZUnit);
    EXPECT_EQ(a.ExSourceZFac, b.ExSourceZFac);
    EXPECT_EQ(a.ExSourceZBiP, b.ExSourceZBiP);
  }
}

TEST_F(PreferenceFileTest, GoldenFileAndFieldByFieldRoundTripOfAllThreeBanks)
{
  auto ecPage = std::make_unique<SpectroscopyPage>();
  g_spectroscopyPages[1] = ecPage.get();
  // The writer remembers the live page's profile for the current mode (STM).
  CopyField(ecPage->profileName, "STM0_1");
  FakeAcModeWindow acWindow;
  RegisterControlServices(&acWindow);
  QObject acModeWindow;  // the load connects the controller only while the window exists
  // The window is needed for the save too: without it the writer leaves the AC-mode part out of
  // the file.
  RegisterWindow(WindowId::AcMode, &acModeWindow);
  g_acModeValues = {1234.5f, 0.25f, 2.5f, -1.5f, 3, 10.0f, 0.125f, {1, 2, 3, 4, 5, 6, 7, 8}, 1};

  FillKnownBanks();
  for (int m = 0; m < 3; ++m) {
    g_modeSettings[m].ScanPreset = m + 2;
    g_modeSettings[m].OverscanXPrcnt = m + 0.5f;
    g_modeSettings[m].crosshair_crs = m == 1;
    g_modeSettings[m].scope_hrz_div = m + 4;
    // Slot 0 of mode 1 becomes "AFM1_0". Slot 1 of mode 0 becomes "STM0_1", the same name the live
    // page carries, so the writer's update from that page leaves this table as filled.
    for (int slot = 0; slot < 2; ++slot)
      CopyField(g_modeProfileNames[slot][m], FormatC("%s%i_%i", m == 1 ? "AFM" : "STM", m, slot).c_str());
  }
  g_scanSettings.ScanPreset = 9;
  g_scanSettings.buffer_mode = 1;
  g_scanSettings.buffer_arg_1 = 3.0f;
  g_scanSettings.comp_entry = 4;
  g_scanSettings.ACmode_enable = 1;
  CopyField(g_scanSettings.Default_name, "sample");
  CopyField(g_scanSettings.env_startup_script, "setup.vbs");
  g_currentBuffer = 5;
  g_gridSpectroscopy.points = 200;
  g_gridSpectroscopy.count = 16;
  g_gridSpectroscopy.mode = 3;  // a grid mode that keeps the stored points
  g_gridSpectroscopy.step = 8;
  // Points 0 to 2 get a position, for example {20, 2} for point 2. The others have x = -1, which
  // marks a point as not set.
  for (int p = 0; p < 26; ++p) g_storedPoints[p] = {p < 3 ? p * 10 : -1, p};
  g_atomTrackHeader[0] = 1.5f;
  g_atomTrackHeader[1] = 2.25f;
  g_atomTrackHeader[2] = -3.0f;
  for (int i = 0; i < 4; ++i) g_esdRamp[i] = i + 0.5f;
  CopyField(g_dataFolder.directory, "/data/scans/");
  CopyField(g_settingsFileNames.script, "calscript");
  for (int row = 1; row < 8; ++row) {
    for (int e = 0; e < 20; ++e) g_approachParameters[row].values[e] = row * 100.0f + e + 0.5f;
    // Elements 10 and 11 are written but a load keeps the stored set's own.
    g_approachParameters[row].values[10] = kDefaultApproachParameters.values[10];
    g_approachParameters[row].values[11] = kDefaultApproachParameters.values[11];
  }
  // The numbers follow from the slot, so slot 24 has its right edge at 324. Every third slot,
  // starting with slot 0, goes without the shown flag, so both states are written.
  for (int slot = 0; slot < kDesktopSlotCount; ++slot)
    g_desktopLayout[slot] = {slot, slot + 1, slot + 300, slot + 200, slot % 3 ? kShownFlag : 0};

  ASSERT_EQ(Save(), 0);
  ExpectGolden("Preferences/default/Preferences.env", "Preferences.env");
  const std::string first = Get("Preferences/default/Preferences.env");
  // The expected values are copied before the reset below, because the load writes to the same
  // globals they come from.
  std::vector<BufferRecord> written(g_bufferRecords, g_bufferRecords + kBufferRecordCount);
  ScanSettings writtenBanks[3] = {g_modeSettings[0], g_modeSettings[1], g_modeSettings[2]};
  ApproachParameters writtenRows[8];
  std::memcpy(writtenRows, g_approachParameters, sizeof writtenRows);

  // Read into cleared state.
  InitBufferRecords();
  g_scanSettings = ScanSettings{};
  InitSettingsDefaults();
  for (ApproachParameters& row : g_approachParameters) row = kDefaultApproachParameters;
  std::memset(g_modeProfileNames, 0, sizeof g_modeProfileNames);
  g_acModeValues = {};
  g_gridSpectroscopy = SpsGridInfo{};
  std::memset(g_desktopLayout, 0, sizeof g_desktopLayout);
  g_dataFolder = {};
  g_currentBuffer = 0;
  g_scanSettings.ACmode_enable = 1;  // from the controller definition
  ASSERT_EQ(Load(), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(loadedCurrent, 5);
  for (int bank = 1; bank < 4; ++bank) {
    for (int i = 0; i < MaxBuffers; ++i)
      ExpectSameFileFields(Buffer(bank * MaxBuffers + i), written[bank * MaxBuffers + i],
                           FormatC("bank %i buffer %i", bank, i));
  }
  // The set was saved in STM mode, so after the load the live bank must match the STM bank as it
  // was written, which starts at MaxBuffers.
  for (int i = 0; i < MaxBuffers; ++i)
    ExpectSameFileFields(Buffer(i), written[MaxBuffers + i], FormatC("live buffer %i", i));
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(g_modeSettings[m].ScanPreset, writtenBanks[m].ScanPreset);
    EXPECT_EQ(g_modeSettings[m].OverscanXPrcnt, writtenBanks[m].OverscanXPrcnt);
    EXPECT_EQ(g_modeSettings[m].crosshair_crs, writtenBanks[m].crosshair_crs);
    EXPECT_STREQ(g_modeProfileNames[1][m], FormatC("%s%i_1", m == 1 ? "AFM" : "STM", m).c_str());
  }
  // Rows 3, 4 and 7 are the sets of devices 2, 3 and 6. Element 3 is expected back for device 2
  // only, which is why the loop passes over it in the other two rows.
  for (int row : {3, 4, 7}) {
    for (int e : {3, 8, 9, 13, 14, 15, 17, 18}) {
      if (e == 3 && row != 3) continue;
      EXPECT_EQ(g_approachParameters[row].values[e], writtenRows[row].values[e]) << row << " " << e;
    }
  }
  EXPECT_EQ(g_acModeValues.frequency, 1234.5f);
  EXPECT_EQ(g_acModeValues.thresholds[7], 8);
  EXPECT_EQ(acWindow.connects, 1);
  EXPECT_EQ(g_storedPoints[2].x, 20);
  EXPECT_EQ(g_desktopLayout[24].right, 324);
  EXPECT_STREQ(g_scanSettings.env_startup_script, "setup.vbs");
  EXPECT_EQ(g_scanSettings.buffer_arg_1, 3.0f);

  // The load only reports the current buffer. The global was set to 0 above, so without this line
  // the second file would name buffer 0 instead of 5.
  g_currentBuffer = loadedCurrent;
  ASSERT_EQ(Save(), 0);
  // Comparing the text of both files also covers values that are written but not compared one by
  // one above.
  EXPECT_EQ(Get("Preferences/default/Preferences.env"), first);
}

// A preference set written before the AC-mode controller was fitted has no AC keys; the controller
// then gets the window's start values, not zeros (a zero drive and frequency would stop it).
TEST_F(PreferenceFileTest, ASetWithoutAcKeysConnectsTheAcControllerWithItsStartValues)
{
  FakeAcModeWindow acWindow;
  RegisterControlServices(&acWindow);
  QObject acModeWindow;
  RegisterWindow(WindowId::AcMode, &acModeWindow);
  // Both the enabled mode and the registered window are needed here for the load to connect the
  // controller.
  g_scanSettings.ACmode_enable = 1;
  PutPreferences("");
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(acWindow.connects, 1);
  const AcModeValues& v = acWindow.handed;
  EXPECT_EQ(v.frequency, 25.0f);
  EXPECT_EQ(v.driveAmplitude, 10.0f);
  EXPECT_EQ(v.phaseGain, 1.0f);
  EXPECT_EQ(v.phaseOffset, 0.0f);
  EXPECT_EQ(v.port, 1);
  EXPECT_EQ(v.frequencyIncrement, 1.0f);
  EXPECT_EQ(v.driveIncrement, 0.01f);
  for (int32_t threshold : v.thresholds) EXPECT_EQ(threshold, 0);
  EXPECT_EQ(v.macFlag, 0);
}

TEST_F(PreferenceFileTest, ReaderRepairsAndGroupChecks)
{
  struct Case {
    const char* what;
    std::string lines;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"lines before any section go to the live records and the STM options",
       "ScanPreset    7\r\nbuffer_id     2\r\ntip_bias      1.5\r\n",
       [this] {
         // Entry 0 of the mode settings belongs to STM, and Buffer(2) is in the live bank, since
         // no section line came before these values.
         EXPECT_EQ(g_modeSettings[0].ScanPreset, 7);
         EXPECT_EQ(Buffer(2).tip_bias, 1.5f);
       }},
      {"lengths carry ten times the field", "mode_section  AFM\r\nbuffer_id     0\r\nlength_x      1000.0\r\n",
       [this] { EXPECT_EQ(Buffer(60).length_x, 100.0f); }},
      {"repaired values",
       "buffer_id     1\r\nhistogr_thresh0\r\ni_servo_gain  0.0005\r\ny_mod_ampl    0.001\r\ndrawmode      6\r\n"
       "source_mode   3\r\n",
       [this] {
         // The key fills the 14 columns in front of the value, so "histogr_thresh0" is the key
         // with the value 0 directly behind it. That 0 becomes 5.
         EXPECT_EQ(Buffer(1).histogr_thresh, 5.0f);
         EXPECT_EQ(Buffer(1).i_servo_gain, 0.0f);
         EXPECT_EQ(Buffer(1).y_mod_ampl, 0.01f);
         // Draw mode 6 is split in two: the mode goes to 0 and histogram equalisation is switched
         // on.
         EXPECT_EQ(Buffer(1).drawmode, 0);
         EXPECT_EQ(Buffer(1).hist_equal, 1);
         EXPECT_EQ(Buffer(1).source_mode, 1);
       }},
      {"negative force in the AC-AFM section", "mode_section  ACAFM\r\nbuffer_id     0\r\nforce_setpnt  -2.0\r\n",
       [this] { EXPECT_EQ(Buffer(90).force_setpnt, 0.0f); }},
      {"group 31 becomes 1", "mode_section  STM\r\nbuffer_id     4\r\nGroup_id      31\r\n",
       [this] { EXPECT_EQ(Buffer(34).Group_id, 1); }},
      {"tip positions outside 0 to 25 ignored",
       "tip_pos_ext   26 5 5\r\ntip_pos_ext   -1 5 5\r\ntip_pos_ext   25 7 8\r\n",
       [] {
         // Index 25 is the last valid point and is taken. The lines for 26 and -1 are dropped
         // without disturbing a neighbour, so point 0 still counts as not set.
         EXPECT_EQ(g_storedPoints[25].x, 7);
         EXPECT_EQ(g_storedPoints[0].x, -1);
       }},
      {"more than 25 window positions",
       [] {
         std::string lines;
         for (int i = 0; i < 27; ++i) lines += FormatC("winpos        %i 0 10 10 9\r\n", i);
         return lines;
       }(),
       [] { EXPECT_EQ(g_desktopLayout[24].left, 24); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The records are reset for each case, so that a repaired value cannot be left over from the
    // case before.
    InitBufferRecords();
    PutPreferences(c.lines);
    ASSERT_EQ(Load(false), 0);
    c.check();
  }
  // A group below the last one of its section becomes the buffer's own index, with one warning.
  boxes_.Clear();
  PutPreferences(
      "mode_section  STM\r\nbuffer_id     3\r\nGroup_id      7\r\nbuffer_id     4\r\nGroup_id      5\r\n"
      "buffer_id     5\r\nGroup_id      2\r\n");
  ASSERT_EQ(Load(false), 0);
  // Group 7 is accepted for buffer 3. Buffer 4 asks for 5 and buffer 5 for 2, both lower than what
  // came before, so they get their own indexes 4 and 5. Two repairs still raise a single box.
  EXPECT_EQ(Buffer(33).Group_id, 7);
  EXPECT_EQ(Buffer(34).Group_id, 4);
  EXPECT_EQ(Buffer(35).Group_id, 5);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Group structure in Preference File adjusted."});
}

// "Data_path" holds the drive and the folder joined: only a path that starts with a drive keeps its
// first two characters apart as the drive, so a folder here stays whole (a drive of "/h" and a
// folder of "ome/user/data/" would be said that way in every save error).
TEST_F(PreferenceFileTest, DataPathTakesADriveOnlyWhereThereIsOne)
{
  struct Case {
    const char* value;
    const char* drive;
    const char* directory;
    std::vector<std::string> boxes;
  } cases[] = {
      {"/home/user/data/", "", "/home/user/data/", {}},
      {"data/", "", "data/", {}},
      {"C:\\data\\", "C:", "\\data\\", {}},
      {"\\\\server\\scans\\", "\\\\", "server\\scans\\", {}},
      {"c\\data\\", "c:", "data\\", {"Inconsistency in drive letter detected and fixed"}},
  };
  // A colon in second place or two leading backslashes mark a drive. For "c\data\" the first two
  // characters are cut off as well and the drive is rebuilt as "c:", so the folder becomes "data\"
  // without a leading backslash, and a box reports it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    boxes_.Clear();
    // Both parts are emptied first, so that a drive from the case before cannot be mistaken for
    // one read from this path.
    g_dataFolder = {};
    PutPreferences(std::string("Data_path     ") + c.value + "\r\n");
    ASSERT_EQ(Load(false), 0);
    EXPECT_STREQ(g_dataFolder.drive, c.drive);
    EXPECT_STREQ(g_dataFolder.directory, c.directory);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
  g_dataFolder = {};
}

// The Scan page and the Buffer Assignment window as a load refreshes them.
class RecordingControlWindows : public ControlServicesStandIn {
 public:
  void UpdateStartButtons(int buffer) override { startButtons.push_back(buffer); }
  void ApplySaveFolderAndIncrement() override { ++saveFolders; }
  std::vector<int> startButtons;
  int saveFolders = 0;
};

TEST_F(PreferenceFileTest, LoadTidiesTheRecordsRefreshesTheWindowsAndSettlesTheGrid)
{
  // Pads the key to 14 columns, where the reader expects the value to begin. A key of exactly 14
  // characters has no blank before its value.
  auto line = [](const char* key, const std::string& value) { return FormatC("%-14s%s\r\n", key, value.c_str()); };
  // Stored points A and B and a grid of mode 3; "bulkdata" carries format, constant, -, points per
  // spectrum, spectra, mode, grid step, -.
  const std::string twoPoints = line("tip_pos_ext", "0 10 20") + line("tip_pos_ext", "1 30 40");
  auto bulk = [&](int mode, int step) { return line("bulkdata", FormatC("2 100 0 200 0 %i %i 0", mode, step)); };
  struct Case {
    const char* what;
    bool takeMode;
    std::string lines;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"every record's FFT flag cleared, sub-mode of the chosen mode, collect mode 1 or 2", true,
       line("op_mode", "AFM") + line("sub_mode", "M") + line("mode_section", "STM") + line("buffer_id", "0") +
           line("collect_mode", "0") + line("buffer_id", "1") + line("collect_mode", "2") +
           line("mode_section", "ACAFM") + line("buffer_id", "3") + line("collect_mode", "7"),
       [this] {
         for (int i = 0; i < kBufferRecordCount; ++i) {
           EXPECT_EQ(Buffer(i).fft_flag, 0) << i;
           EXPECT_EQ(Buffer(i).sub_mode, 'M') << i;
         }
         // Collect modes 0 and 7 both come back as 1, while the 2 in the next record is kept.
         EXPECT_EQ(Buffer(30).next_collect_mode, 1);
         EXPECT_EQ(Buffer(31).next_collect_mode, 2);
         EXPECT_EQ(Buffer(93).next_collect_mode, 1);
         // Mode AFM with sub-mode M selects the AC-AFM bank, so live buffer 3 is a copy of buffer
         // 93.
         EXPECT_EQ(Buffer(3).next_collect_mode, 1) << "the AC-AFM bank made live";
       }},
      {"grid spectroscopy data of a 3 x 3 grid", false,
       bulk(3, 0) + twoPoints + line("mode_section", "STM") + line("buffer_id", "2") + line("source_mode", "9"),
       [this] {
         // Type 9 turns into 24 when the file describes a grid of mode 3. The change must be in
         // the stored record and in its live copy.
         EXPECT_EQ(Buffer(32).source_mode, 24);
         EXPECT_EQ(Buffer(2).source_mode, 24);
         EXPECT_EQ(g_gridSpectroscopy.mode, 3);
         EXPECT_EQ(g_storedPoints[1].x, 30) << "the file's points are kept";
       }},
      {"grid spectroscopy data without a grid become a grid of 32", false,
       bulk(0, 0) + twoPoints + line("mode_section", "AFM") + line("buffer_id", "4") + line("source_mode", "9"),
       [this] {
         EXPECT_EQ(Buffer(64).source_mode, 9);
         // Type 9 needs a grid, and the file gives mode 0 and step 0. The data type stays, and the
         // grid is set to mode 11 with step 32 instead.
         EXPECT_EQ(g_gridSpectroscopy.mode, 11);
         EXPECT_EQ(g_gridSpectroscopy.step, 32);
         EXPECT_EQ(g_storedPoints[0].x, -1) << "a grid mode other than 3 and 5 clears the points";
       }},
      {"grid mode 0 with no grid data clears the points and stays 0", false, bulk(0, 0) + twoPoints,
       [] {
         EXPECT_EQ(g_gridSpectroscopy.mode, 0);
         EXPECT_EQ(g_storedPoints[0].x, -1);
         EXPECT_EQ(g_storedPoints[1].x, -1);
       }},
      {"any other grid mode becomes 11", false, bulk(7, 4) + twoPoints,
       [] {
         EXPECT_EQ(g_gridSpectroscopy.mode, 11);
         // Only the mode is replaced. The step of 4 comes from the bulkdata line and is kept.
         EXPECT_EQ(g_gridSpectroscopy.step, 4);
         EXPECT_EQ(g_storedPoints[0].x, -1);
       }},
      {"no grid line leaves the grid and the points", false, twoPoints,
       [] {
         // This is the mode set before the load. Only a bulkdata line makes the load settle the
         // grid and clear points, so the two points from the file remain.
         EXPECT_EQ(g_gridSpectroscopy.mode, 7);
         EXPECT_EQ(g_storedPoints[0].x, 10);
         EXPECT_EQ(g_storedPoints[1].y, 40);
       }},
      {"buffers of one width in buffer mode keep uniform groups", false,
       line("buffer_mode", "1") + line("mode_section", "STM") + line("buffer_id", "0") + line("samples_x", "128") +
           line("buffer_id", "1") + line("samples_x", "128"),
       [] { EXPECT_EQ(g_scanSettings.uniform_groups, 1); }},
      {"buffers of two widths in buffer mode end uniform groups", false,
       line("buffer_mode", "1") + line("mode_section", "STM") + line("buffer_id", "0") + line("samples_x", "128") +
           line("buffer_id", "1") + line("samples_x", "256"),
       [] { EXPECT_EQ(g_scanSettings.uniform_groups, 0); }},
      {"two widths outside buffer mode keep uniform groups", false,
       line("mode_section", "STM") + line("buffer_id", "0") + line("samples_x", "128") + line("buffer_id", "1") +
           line("samples_x", "256"),
       [] { EXPECT_EQ(g_scanSettings.uniform_groups, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitBufferRecords();
    // The records start with the FFT flag set, and show_points starts at 0 below, so the values
    // expected afterwards must come from the load and not from the set-up.
    for (int i = 0; i < kBufferRecordCount; ++i) {
      Buffer(i).op_mode = 'S';
      Buffer(i).sub_mode = '0';
      Buffer(i).fft_flag = 1;
      Buffer(i).source_mode = 1;
      Buffer(i).next_collect_mode = 2;
    }
    g_gridSpectroscopy.mode = 7;
    g_gridSpectroscopy.step = 0;
    g_scanSettings.uniform_groups = 0;
    g_scanSettings.show_points = 0;
    g_currentBuffer = 2;
    RecordingControlWindows windows;
    RegisterControlServices(&windows);
    PutPreferences(c.lines);
    ASSERT_EQ(Load(c.takeMode), 0);
    RegisterControlServices(nullptr);
    c.check();
    EXPECT_EQ(windows.startButtons, std::vector<int>{2}) << "the Scan page's start buttons of the current buffer";
    EXPECT_EQ(windows.saveFolders, 1) << "the save folder and increment mode applied";
    EXPECT_EQ(g_scanSettings.show_points, 1);
  }
}

// What the windows and the controller are asked by a load, in order.
struct LoadLog : ControlServicesStandIn {
  std::vector<std::string>* log = nullptr;
  void ForgetServoDisplays() override { log->push_back("servo displays forgotten"); }
  void ForgetMarkerLines() override { log->push_back("marker lines forgotten"); }
};
struct ImageWindowLog : DisplayServicesStandIn {
  std::vector<std::string>* log = nullptr;
  void ResetImageWindow() override { log->push_back("image window reset"); }
};
struct TipController : CControllerBase {
  std::vector<std::string>* log = nullptr;
  void DefineTipPositions() override { log->push_back("tip positions sent"); }
};

// A load forgets what the Servo page showed before it reads, and the marker lines and the image
// window's tool, markers and cross sections after; it recomputes the averaging counts; and it
// settles the stored points by the grid mode read and sends them to the controller (a grid of
// mode 3 or 5 without stored points gets its grid positions).
TEST_F(PreferenceFileTest, LoadForgetsWhatTheWindowsShowedAndSendsTheTipPositions)
{
  auto line = [](const char* key, const std::string& value) { return FormatC("%-14s%s\r\n", key, value.c_str()); };
  const std::string twoPoints = line("tip_pos_ext", "0 10 20") + line("tip_pos_ext", "1 30 40");
  auto bulk = [&](int mode) { return line("bulkdata", FormatC("2 100 0 200 0 %i 0 0", mode)); };
  const std::vector<std::string> forgotten = {"servo displays forgotten", "marker lines forgotten",
                                              "image window reset"};
  // Builds the expected list: the three "forgotten" entries in their fixed order, then the given
  // number of sendings. sent(0) is just the first three.
  auto sent = [&](int times) {
    std::vector<std::string> log = forgotten;
    log.insert(log.end(), times, "tip positions sent");
    return log;
  };
  struct Case {
    const char* what;
    std::string lines;
    std::vector<std::string> log;
    int pointsSet;  // stored points with a position after the load
    int32_t firstX;
  };
  const Case cases[] = {
      {"no grid line: the points stay and nothing is sent", twoPoints, sent(0), 2, 10},
      {"grid mode 0: points cleared and sent", bulk(0) + twoPoints, sent(1), 0, -1},
      {"grid mode 3 with points: kept and sent", bulk(3) + twoPoints, sent(1), 2, 10},
      {"grid mode 5 with points: kept and sent", bulk(5) + twoPoints, sent(1), 2, 10},
      // 3 x 3 positions over 256 x 256 samples: the first in the middle of its cell, at x 42.
      {"grid mode 3 without points: the grid's nine positions, sent", bulk(3), sent(1), 9, 42},
      {"another grid mode: points cleared and sent", bulk(7) + twoPoints, sent(1), 0, -1},
  };
  // The clock frequency is changed for each case, so the whole record is kept here and put back at
  // the end for the tests that follow.
  const HardwareInfo hardware = g_hardwareInfo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InitBufferRecords();
    g_currentBuffer = 0;
    std::vector<std::string> log;
    LoadLog windows;
    windows.log = &log;
    ImageWindowLog image;
    image.log = &log;
    TipController controller;
    controller.log = &log;
    // The controller of this pass is a local object, so the former pointer is kept and restored
    // before the object goes out of scope.
    CControllerBase* const kept = g_controller;
    g_controller = &controller;
    RegisterControlServices(&windows);
    RegisterDisplayServices(&image);
    // A clock of 0 makes a point's time infinite: the most samples, 50, are averaged.
    g_hardwareInfo.frequency = 0;
    g_scanSettings.average_input = 1;
    // 7 is a count the load must replace. If it were still there afterwards, the averaging would
    // not have been recomputed.
    g_pointCounts.averaging = 7;
    PutPreferences(c.lines);

    // This is an EXPECT on purpose: an ASSERT would leave the function on failure, with the
    // globals still pointing at this pass's local objects.
    EXPECT_EQ(Load(false), 0);

    RegisterControlServices(nullptr);
    RegisterDisplayServices(nullptr);
    g_controller = kept;
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(g_pointCounts.averaging, 50);
    int set = 0;
    // A point counts as set when its x is not -1, the mark for an empty place.
    for (const StoredPoint& point : g_storedPoints) set += point.x != -1 ? 1 : 0;
    EXPECT_EQ(set, c.pointsSet);
    // For the grid of nine, a cell is 256 / 3, or about 85 samples, wide, so its middle falls at
    // 42.
    EXPECT_EQ(g_storedPoints[0].x, c.firstX);
  }
  g_hardwareInfo = hardware;
}

TEST_F(PreferenceFileTest, ValuesThatIndexOrNameThingsAreChecked)
{
  CopyField(g_settingsFileNames.stmCalibration, "default");
  g_scanSettings.comp_entry = 2;
  PutPreferences(
      "Selected_buff 40\r\ncomp_entry    12\r\nIVprofile     S/../x.pro\r\nScript_file   /etc/passwd\r\n"
      "mode_section  STM\r\nCal_file      ../../x\r\nbuffer_id     1\r\nsamples_x     0\r\nsamples_y     100000\r\n"
      "source_mode   45\r\nbuffer_id     2\r\nsource_mode   99\r\nExSourceLabel " +
      std::string(60, 'L') +
      "\r\nExSourceZUnit centimetre\r\nFilterHistory   9  8  1  2  3  4  5  6  7  8\r\n"
      "buffername    " +
      std::string(100, 'n') + "\r\n");
  // The values are noted before the load, because a refused size or type must leave the record
  // exactly as it was.
  const int32_t columns = Buffer(31).samples_x;
  const int32_t rows = Buffer(31).samples_y;
  const int32_t type = Buffer(31).source_mode;
  ASSERT_EQ(Load(false), 0);
  // 40 lies outside a bank of 30 buffers, so buffer 0 is chosen instead.
  EXPECT_EQ(loadedCurrent, 0);
  // 12 is refused and the earlier 2 remains.
  EXPECT_EQ(g_scanSettings.comp_entry, 2);
  EXPECT_STREQ(g_settingsFileNames.stmCalibration, "default");
  // Profile and calibration names containing "../" are not taken, so the names from before the
  // load stay in place.
  EXPECT_STREQ(g_modeProfileNames[0][0], "");
  EXPECT_STREQ(g_settingsFileNames.script, "calscript");
  EXPECT_EQ(Buffer(31).samples_x, columns);
  EXPECT_EQ(Buffer(31).samples_y, rows);
  EXPECT_EQ(Buffer(31).source_mode, type);
  // Type 99 ends up as script data, whereas type 45 above leaves the record's former type.
  EXPECT_EQ(Buffer(32).source_mode, kScriptDataType);
  // Texts that are too long are cut, not refused: 60 characters become 24, the unit "centimetre"
  // becomes "centim", and the buffer name of 100 characters keeps 63.
  EXPECT_EQ(std::strlen(Buffer(32).ExSourceLabel), 24u);
  EXPECT_STREQ(Buffer(32).ExSourceZUnit, "centim");
  // The line starts with 9 and 8, and neither can index eight entries, so the index falls back to
  // 0. The history bytes themselves are still read, down to the last one, 8.
  EXPECT_EQ(Buffer(32).filter_history_index, 0);
  EXPECT_EQ(Buffer(32).filter_history[7], 8);
  EXPECT_EQ(std::strlen(Buffer(32).buffername), 63u);
  EXPECT_STREQ(Buffer(2).buffername, Buffer(32).buffername);  // the STM bank made live
}

// A set that names no data folder (the delivered one has "Data_path" empty) saves to the user's
// documents folder, or to the home folder without one, never to the folder the program runs in; a
// named folder is taken as written.
TEST_F(PreferenceFileTest, ASetWithoutADataFolderSavesToTheUsersDocuments)
{
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // The environment belongs to the whole process, so both variables are kept and restored for
  // later tests. The configuration folder is redirected too, because on Linux Qt looks there for a
  // user's own choice of documents folder.
  const QByteArray keptHome = qgetenv("HOME"), keptConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
  const std::string root = home.path().toLocal8Bit().toStdString();
  struct Case {
    const char* line;
    bool documents;
    std::string folder;
  };
  const Case cases[] = {
      {"Data_path     \r\n", false, root + "/"},
      {"Data_path     \r\n", true, root + "/Documents/"},
      {"Data_path     /srv/scans/\r\n", true, "/srv/scans/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // The folder is created from the second case on and then stays, so the case without it has to
    // come first.
    if (c.documents) {
      ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
    }
    // A folder is set beforehand, so a load that left an empty Data_path alone would be seen to
    // keep "/program/".
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", "/program/");
    g_dataFolder.drive[0] = '\0';
    PutPreferences(c.line);
    ASSERT_EQ(Load(false), 0);
    EXPECT_EQ(std::string(g_dataFolder.drive) + g_dataFolder.directory, c.folder);
  }
  qputenv("HOME", keptHome);
  // A null value means the variable was not set at all, which is different from being set to an
  // empty text, so it is removed again.
  if (keptConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", keptConfig);
}

TEST_F(PreferenceFileTest, FailuresAndVersions)
{
  // No file has been written yet. That alone gives 1 and raises no box, unlike the damaged files
  // that follow.
  EXPECT_EQ(Load(), 1);
  EXPECT_TRUE(BoxTexts().empty());

  PutPreferences("mode_section  A-FM\r\n");
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"invalid section identifier, load aborted"});

  boxes_.Clear();
  // The missing last_entry line is what fails here. The older file further down has no "ZU RORA"
  // line either and still loads.
  Put("Preferences/default/Preferences.env", "EnvFileVers   5.2\r\nbuffer_mode   1\r\n");
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Environment file read error:\nRead past end of file or incorrect line format"});

  // An older version: its values stay, the scanner files are not looked for.
  boxes_.Clear();
  CopyField(g_settingsFileNames.stmCalibration, "absent");
  Put("Preferences/default/Preferences.env", "EnvFileVers   5.1\r\nbuffer_mode   1\r\nlast_entry    \r\n");
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(g_scanSettings.buffer_mode, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File version obsolete, restore settings manually."});
}

TEST_F(PreferenceFileTest, MissingScannerIsChosenFromTheListing)
{
  TestScannerListBackEnd listing;
  InstallScannerListBackEnd(&listing);
  PutPreferences("mode_section  AFM\r\nCal_file      gone\r\n");
  // No reply has been prepared for the listing, which counts as no choice, and the load gives up
  // with -1.
  EXPECT_EQ(Load(), -1);
  ASSERT_EQ(listing.messages.size(), 1u);
  EXPECT_EQ(listing.messages[0],
            "AFM Scanner Calibration File not Found: gone. Please select ascanner from the following list.");
  EXPECT_EQ(listing.shownEntries[0], (std::vector<std::string>{"defaultACAFM.afm", "defaultAFM.afm"}));

  // OK without a selection is no choice either.
  listing.replies = {{1, -1}};
  EXPECT_EQ(Load(), -1);

  // A reply is the button and the selected entry: 1 for OK, then index 1, which is
  // "defaultAFM.afm". The name is stored without its extension.
  listing.replies = {{1, 1}};
  EXPECT_EQ(Load(), 0);
  EXPECT_STREQ(g_settingsFileNames.afmCalibration, "defaultAFM");
  // The listing is a local object, so it is taken out before the test ends.
  InstallScannerListBackEnd(nullptr);
}

TEST_F(PreferenceFileTest, WriterAlwaysWritesPreferencesEnv)
{
  // The extension passed in is ".bak", yet the text is looked for under the usual name. On success
  // the writer returns 0.
  ASSERT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "default", ".bak", 0), 0);
  EXPECT_FALSE(Get("Preferences/default/Preferences.env").empty());
  // Written without a controller, or with one but no AC Mode Controls window to read the values
  // back from, the file has no AC-mode part; reading it leaves the values.
  FakeAcModeWindow acWindow;
  RegisterControlServices(&acWindow);
  ASSERT_EQ(Save(), 0);
  EXPECT_EQ(Get("Preferences/default/Preferences.env").find("ACFrequency"), std::string::npos);
  QObject acModeWindow;
  RegisterWindow(WindowId::AcMode, &acModeWindow);
  // The window now exists, so only the absent controller can keep the AC-mode part out of the
  // file.
  g_controllerAbsent = 1;
  ASSERT_EQ(Save(), 0);
  EXPECT_EQ(Get("Preferences/default/Preferences.env").find("ACFrequency"), std::string::npos);
  g_acModeValues.frequency = 77.0f;
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(g_acModeValues.frequency, 77.0f);
}

// A preference set that names a colour file brings its colours, not only its name; a file that is
// missing or reaches outside "Colors/" leaves the colours as they are, without a box.
TEST_F(PreferenceFileTest, ColorFileOfTheSetIsLoaded)
{
  QDir().mkpath(QString::fromStdString(Path("Colors")));
  InitDefaultColorTable();
  // Entry 100 is the marker: 1, 2, 3 in the saved file against 100 for red and blue in the default
  // table, so one look tells which table is loaded.
  g_colorTable[100] = ColorTableEntry{1, 2, 3};
  // Success is 1 here, while the save and load functions for preference sets return 0.
  ASSERT_EQ(SaveColorTable("Warm"), 1);
  struct Case {
    const char* name;
    uint8_t red100;
    const char* nameAfter;
  } cases[] = {{"Warm", 1, "Warm"}, {"Missing", 100, "Missing"}, {"../Warm", 100, "default"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table goes back to its defaults for each case, or the colours of "Warm" would still be
    // there when a later file is not read.
    InitDefaultColorTable();
    CopyField(g_settingsFileNames.colorTable, "default");
    PutPreferences(std::string("Color_file    ") + c.name + "\r\n");
    ASSERT_EQ(Load(false), 0);
    // The name "Missing" is taken over although there is no such file, but "../Warm" is refused
    // and the name stays "default".
    EXPECT_STREQ(g_settingsFileNames.colorTable, c.nameAfter);
    EXPECT_EQ(g_colorTable[100].red, c.red100);
    EXPECT_EQ(g_colorTable[100].blue, c.red100 == 1 ? 3 : 100);
    EXPECT_TRUE(BoxTexts().empty());
  }
}

}  // namespace
}  // namespace quorra::test
