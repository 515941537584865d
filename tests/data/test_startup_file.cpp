// The start-up file and the setting defaults.
#include <cstring>

#include "data/startup_file.h"
#include "data/update_dates.h"
#include "settings_test_support.h"

namespace quorra::test {
namespace {

// Tests writing and reading startup.sta through the program's global settings. FillKnownStartup
// gives the globals recognisable values and ClearStartup empties them, so whatever a test finds
// after Load came from the file. Save and Load pass those same globals to the code under test,
// while PutStartup supplies hand-written files for reader cases that Save would not produce. The
// last test leaves the file aside and checks that the defaults reach the live settings and the
// three mode banks.
class StartupFileTest : public SettingsTest {
 protected:
  void FillKnownStartup()
  {
    ClearStartup();
    CopyField(g_settingsFileNames.controllerDefinition, "sim");
    CopyField(g_settingsFileNames.preferenceSet, "default");
    CopyField(g_settingsFileNames.microscopeDefinition, "head 1");
    g_windowCompositions.Graphics_contr = 3;
    g_showNoEnvList = 1;
    g_allowDualScreens = 0;
    g_updateDates[1] = 46000.5;
    CopyField(g_scanSettings.startup_script, "start.vbs");
    // The folder and a file name contain blanks, so the round trip fails if the reader ends a path
    // at the first blank.
    SplitDataFolder("/data/iv files/", g_ivDataFolder);
    SplitDataFolder("/data/ec/", g_ecDataFolder);
    CopyField(g_ivFileHistory[0], "/data/iv files/a b.ivs");
    CopyField(g_ivFileHistory[1], "/data/iv files/c.ivs");
    CopyField(g_ecFileHistory[0], "/data/ec/e.ech");
  }

  void ClearStartup()
  {
    // The cases with refused names rely on these defaults: an empty controller definition, and
    // "default" for the other two names.
    SetDefaultSettingsFileNames();
    g_windowCompositions.Graphics_contr = 0;
    g_showNoEnvList = 0;
    g_updateDates[1] = 0.0;
    g_scanSettings.startup_script[0] = '\0';
    g_ivDataFolder = {};
    g_ecDataFolder = {};
    std::memset(g_ivFileHistory, 0, sizeof g_ivFileHistory);
    std::memset(g_ecFileHistory, 0, sizeof g_ecFileHistory);
  }

  // Returns 0 on success, 1 when there is no file and 2 when the closing last_entry line is
  // missing.
  int Load(bool basicsOnly = false)
  {
    return LoadStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder, basicsOnly);
  }
  int Save() { return SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder); }

  void PutStartup(const std::string& lines) { Put("startup.sta", "ZU RORA\r\n" + lines + "last_entry    \r\n"); }
};

TEST_F(StartupFileTest, GoldenFileAndRoundTripFromClearedState)
{
  FillKnownStartup();
  ASSERT_EQ(Save(), 0);
  ExpectGolden("startup.sta", "startup.sta");
  const std::string first = Get("startup.sta");
  // Without this, values left from FillKnownStartup would hide a setting that is saved but never
  // read back.
  ClearStartup();
  ASSERT_EQ(Load(), 0);
  EXPECT_STREQ(g_ivFileHistory[0], "/data/iv files/a b.ivs");
  EXPECT_STREQ(g_ivDataFolder.directory, "/data/iv files/");
  ASSERT_EQ(Save(), 0);
  EXPECT_EQ(Get("startup.sta"), first);
}

TEST_F(StartupFileTest, ReaderRules)
{
  struct Case {
    const char* what;
    std::string lines;
    bool basicsOnly;
    std::function<void()> check;
  };
  // In the last case the key, index and blanks take 16 characters and the path 1 + 230 = 231, so
  // the line is 247 long.
  const std::vector<Case> cases = {
      {"definition extension removed", "Cntr_def_file sim.def\r\n", false,
       [] { EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "sim"); }},
      {"long extension kept", "Cntr_def_file sim.defs\r\n", false,
       [] { EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "sim.defs"); }},
      {"both averaging flags read on", "average_input TRUE\r\nsmooth_scan   TRUE\r\n", false,
       [] {
         EXPECT_EQ(g_scanSettings.average_input, 1);
         EXPECT_EQ(g_scanSettings.smooth_scan, 1);
       }},
      {"history index 4 ignored", "IVfileHistory 4 /x.ivs\r\n", false,
       [] {
         // Looks at every entry, so an index wrapped into another slot fails too.
         for (const auto& entry : g_ivFileHistory) EXPECT_STREQ(entry, "");
       }},
      {"basics only leaves the history", "IVfileHistory 0 /x.ivs\r\nShowNoEnvListTRUE\r\n", true,
       [] {
         EXPECT_STREQ(g_ivFileHistory[0], "");
         EXPECT_EQ(g_showNoEnvList, 0);
       }},
      {"no start-up script line keeps it empty", "Env_file      other\r\n", false,
       [] {
         EXPECT_STREQ(g_scanSettings.startup_script, "");
         // Shows that the file was really read, so the empty script is not the result of a load
         // that did nothing.
         EXPECT_STREQ(g_settingsFileNames.preferenceSet, "other");
       }},
      {"a definition name with a folder part is refused", "Cntr_def_file ../../tmp/lab.def\r\n", false,
       [] { EXPECT_STREQ(g_settingsFileNames.controllerDefinition, ""); }},
      {"a set name with a folder part is refused", "Env_file      ../../etc\r\nMicr_def_file a/b\r\n", false,
       [] {
         EXPECT_STREQ(g_settingsFileNames.preferenceSet, "default");
         EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "default");
       }},
      {"a long history path is read whole", "ECfileHistory 2 /" + std::string(230, 'p') + "\r\n", false,
       [] { EXPECT_EQ(std::strlen(g_ecFileHistory[2]), 231u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearStartup();
    PutStartup(c.lines);
    // Refused names and ignored indexes still count as a successful load.
    ASSERT_EQ(Load(c.basicsOnly), 0);
    c.check();
  }
}

TEST_F(StartupFileTest, FailuresAndOmittedScriptLine)
{
  EXPECT_EQ(Load(), 1);
  Put("startup.sta", "ZU RORA\r\nEnv_file      cut\r\n");
  EXPECT_EQ(Load(), 2);
  // Values read before the cut stay in the globals despite the error code.
  EXPECT_STREQ(g_settingsFileNames.preferenceSet, "cut");
  g_scanSettings.startup_script[0] = '\0';
  ASSERT_EQ(Save(), 0);
  EXPECT_EQ(Get("startup.sta").find("StartupScript"), std::string::npos);
}

TEST_F(StartupFileTest, DefaultsReachAllThreeModeBanks)
{
  // These values differ from the defaults expected below, so InitSettingsDefaults must overwrite
  // them.
  g_scanSettings.Combine_files = 0;
  g_scanSettings.scope_mult = 5.0f;
  g_modeSettings[2].ScanPreset = 7;
  InitSettingsDefaults();
  // The braced list copies the banks, so it has to be built after the defaults are set.
  for (const ScanSettings& bank : {g_scanSettings, g_modeSettings[0], g_modeSettings[1], g_modeSettings[2]}) {
    EXPECT_EQ(bank.Combine_files, 1);
    EXPECT_EQ(bank.scope_mult, -1.0f);
    EXPECT_EQ(bank.ScanPreset, 1);
    EXPECT_EQ(bank.apr_switch_d, 1);
    EXPECT_EQ(bank.zoom_square, 1);
  }
}

}  // namespace
}  // namespace quorra::test
