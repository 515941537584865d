#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../data/buffer_test_support.h"
#include "app/file_list_commands.h"
#include "app/file_list_menus.h"
#include "app/main_bar_layout.h"
#include "app/services.h"
#include "app_test_env.h"
#include "control/group_enable.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/color_table.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "display/color_file.h"
#include "display/services.h"
#include "platform/dialog_service.h"
#include "platform/window_registry.h"
#include "program_folder_fixture.h"
#include "scripting/services.h"
#include "spectroscopy/services.h"

using namespace quorra;

namespace {

// The result refers into menus, so that vector must live as long as the reference is used; a
// temporary lasts to the end of the full expression. An unknown band throws and fails the test.
const FileListMenu& Menu(const std::vector<FileListMenu>& menus, const std::string& band)
{
  for (const FileListMenu& m : menus)
    if (band == m.band) return m;
  throw std::runtime_error("no band " + band);
}

// id, name, caption, group start, checked, enabled of every tool, as one line each.
std::vector<std::string> Lines(const FileListMenu& menu)
{
  std::vector<std::string> lines;
  // A tool without a name leaves two blanks, as in "35  Save". The marks come in the order G, C,
  // D, so a checked and disabled entry ends in " C D".
  for (const FileListTool& t : menu.tools)
    lines.push_back(std::to_string(t.id) + " " + t.name + " " + t.caption + (t.beginGroup ? " G" : "") +
                    (t.checked ? " C" : "") + (t.enabled ? "" : " D"));
  return lines;
}

// Saving and loading record the current script name at the moment of the call, so the list shows
// whether the name changed before or after each of them.
class ScriptEditorFake : public ScriptingServicesStandIn {
 public:
  void LoadScript() override { calls.push_back(std::string("load ") + g_settingsFileNames.script); }
  int RunScript(const char* name, int debug) override
  {
    calls.push_back("run " + std::string(name) + " " + std::to_string(debug));
    return 1;
  }
  int SaveIfChanged(int) override
  {
    calls.push_back(std::string("save ") + g_settingsFileNames.script);
    return 1;
  }
  std::vector<std::string> calls;
};

// The main window's folder menus, counted.
struct FolderMenus : ShellServicesStandIn {
  void BuildFolderMenus() override { ++rebuilds; }
  int rebuilds = 0;
};

// The colour editor's save of a changed table, counted.
struct ColorEditor : DisplayServicesStandIn {
  void SaveColors() override { ++saves; }
  int saves = 0;
};

// The spectroscopy pages' clamp after a scanner switch and the viewer frames' plot menus.
struct Viewers : SpectroscopyServicesStandIn {
  bool ClampParameters(int slot) override { return clamp ? clamp(slot) : false; }
  bool IsPlotMenuShown(int slot) override { return menuShown ? menuShown(slot) : false; }
  void FillPlotMenu(int slot, const std::vector<std::string>& names, int firstId) override
  {
    if (fill) fill(slot, names, firstId);
  }
  // A test sets just the callbacks it needs; an empty one answers false, or ignores the fill.
  std::function<bool(int)> clamp;
  std::function<bool(int)> menuShown;
  std::function<void(int, const std::vector<std::string>&, int)> fill;
};

class FileListMenus : public test::BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    quorra_test::SetProgramFolderText(dir_.path());
    SetDefaultSettingsFileNames();
    // A global that disables entries, cleared so that a test starts with them enabled.
    g_highVoltageOn = 0;
    RegisterShellServices(&mainWindow_);
    RegisterDisplayServices(&colorEditor_);
    RegisterSpectroscopyServices(&viewers_);
  }
  void TearDown() override
  {
    // Must happen here, before the members the services point to are destroyed.
    ResetAllServices();
    ResetWindowRegistry();
    BufferTest::TearDown();
  }
  QString Path(const char* relative) const { return dir_.path() + "/" + relative; }

  QTemporaryDir dir_;
  FolderMenus mainWindow_;
  ColorEditor colorEditor_;
  Viewers viewers_;
  const int& rebuilds_ = mainWindow_.rebuilds;
};

TEST_F(FileListMenus, ListsEachFolderInNameOrderWithItsIdsNamesCaptionsAndGroups)
{
  for (const char* f : {"Preferences/beta/Preferences.env", "Preferences/Alpha/Preferences.env",
                        "Preferences/.hidden/x", "Hardware/wide.afm", "Hardware/B.STM", "Hardware/a.stm",
                        "Hardware/old.stm.bak", "Room.des", "lab.des", "Colors/Thermal.col", "Scripts/z.vbs",
                        "Scripts/A.VBS", "Scripts/m.js", "Scripts/calscript.exe", "Scripts/notes.txt"})
    quorra_test::TouchFile(Path(f));
  QDir().mkpath(Path("Hardware/dir.stm"));                 // a folder is no scanner
  quorra_test::TouchFile(Path("Preferences/plain-file"));  // a file is no set
  // The current names differ in case from the files on disk, "BETA" against "beta", to show that
  // the check mark ignores case.
  CopyField(g_settingsFileNames.preferenceSet, "BETA");
  CopyField(g_settingsFileNames.scannerCalibration, "b");
  CopyField(g_settingsFileNames.desktop, "room");
  CopyField(g_settingsFileNames.colorTable, "thermal");
  CopyField(g_settingsFileNames.script, "m.js");
  // Mode 'S' makes the scanner list take the .stm files; 'A', further down, takes the .afm files.
  g_bufferTable[0]->op_mode = 'S';

  const std::vector<FileListMenu> menus = BuildFileListMenus();
  ASSERT_EQ(menus.size(), 5u);
  EXPECT_STREQ(menus[0].band, "MEV");
  EXPECT_STREQ(menus[4].band, "MST");
  // The listing begins with ".", so no set entry starts a group or is called "ENV1".
  EXPECT_EQ(Lines(Menu(menus, "MEV")),
            (std::vector<std::string>{"35  Save", "34  Save As...", "20001 ENV Alpha", "20002 ENV beta C"}));
  // Extensions match in either case and "a" sorts before "B". "old.stm.bak" is left out because
  // its last extension counts.
  EXPECT_EQ(Lines(Menu(menus, "MSC")), (std::vector<std::string>{"20065 STM a G", "20066 STM B C"}));
  EXPECT_EQ(Lines(Menu(menus, "MDE")),
            (std::vector<std::string>{"126  Save", "37  Save As...", "20129 DESK1 lab G", "20130 DESK1 Room C"}));
  EXPECT_EQ(Lines(Menu(menus, "MCO")), (std::vector<std::string>{"3  Edit...", "20193 COLORS1 Thermal G C"}));
  // Scripts come in three groups, .vbs, .js and .exe, each sorted by itself and starting with a
  // separator, while the ids run on across the groups. "notes.txt" is no script and takes no id.
  EXPECT_EQ(Lines(Menu(menus, "MST")),
            (std::vector<std::string>{"87  Edit...", "20259 SCRIPT1 A.VBS G", "20260 SCRIPT1 z.vbs",
                                      "20261 SCRIPT1 m.js G C", "20262 SCRIPT1 calscript.exe G"}));

  // The scanner list follows buffer 0's mode and starts at the same id.
  g_bufferTable[0]->op_mode = 'A';
  EXPECT_EQ(Lines(Menu(BuildFileListMenus(), "MSC")), (std::vector<std::string>{"20065 AFM wide G"}));
}

TEST_F(FileListMenus, SetAndScannerEntriesFollowViewOnlyAndHighVoltage)
{
  quorra_test::TouchFile(Path("Preferences/default/Preferences.env"));
  quorra_test::TouchFile(Path("Hardware/s1.stm"));
  CopyField(g_settingsFileNames.preferenceSet, "default");
  CopyField(g_settingsFileNames.scannerCalibration, "s1");
  g_bufferTable[0]->op_mode = 'S';
  struct Case {
    int viewOnly, highVoltage;
    const char* save;  // the "Save" entry
    const char* set;
    const char* scanner;
  };
  // High voltage disables the set and scanner entries but leaves "Save" usable and the check marks
  // in place. View-only disables all three and takes the check marks away as well.
  const Case cases[] = {
      {0, 0, "35  Save", "20001 ENV default C", "20065 STM s1 G C"},
      {0, 1, "35  Save", "20001 ENV default C D", "20065 STM s1 G C D"},
      {1, 0, "35  Save D", "20001 ENV default D", "20065 STM s1 G D"},
  };
  for (const Case& c : cases) {
    g_viewOnly = c.viewOnly;
    g_highVoltageOn = c.highVoltage;
    const std::vector<FileListMenu> menus = BuildFileListMenus();
    const std::vector<std::string> sets = Lines(Menu(menus, "MEV"));
    EXPECT_EQ(sets[0], c.save) << c.viewOnly << c.highVoltage;
    EXPECT_EQ(sets[1], "34  Save As...");
    EXPECT_EQ(sets[2], c.set) << c.viewOnly << c.highVoltage;
    EXPECT_EQ(Lines(Menu(menus, "MSC")), std::vector<std::string>{c.scanner}) << c.viewOnly << c.highVoltage;
  }
}

TEST_F(FileListMenus, ASetListedFirstIsEnv1AndListsStopAtTheirLastId)
{
  // '-' is 0x2D and '.' is 0x2E, so this folder comes ahead of the "." entry and becomes the first
  // one listed.
  QDir().mkpath(Path("Preferences/-first"));  // sorts before "."
  QDir().mkpath(Path("Preferences/second"));
  // 70 files of each kind are more than any of the three lists can hold, so each must be cut.
  for (int i = 0; i < 70; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Colors/c%02d.col", i);
    quorra_test::TouchFile(Path(name));
    std::snprintf(name, sizeof name, "d%02d.des", i);
    quorra_test::TouchFile(Path(name));
    // 40 .vbs files come first and leave room for 26 .js files, so the cut falls inside the second
    // group, after s65.js.
    std::snprintf(name, sizeof name, "Scripts/s%02d.%s", i, i < 40 ? "vbs" : "js");
    quorra_test::TouchFile(Path(name));
  }
  const std::vector<FileListMenu> menus = BuildFileListMenus();
  EXPECT_EQ(Lines(Menu(menus, "MEV"))[2], "20001 ENV1 -first G");
  EXPECT_EQ(Lines(Menu(menus, "MEV"))[3], "20002 ENV second");
  // An entry past its range would reach the next list's command.
  const FileListMenu& desktops = Menu(menus, "MDE");
  // Two fixed entries and 64 files, with ids 20129 to 20192; the colours begin at 20193.
  EXPECT_EQ(desktops.tools.size(), 2u + 64u);
  EXPECT_EQ(desktops.tools.back().id, 20192);
  const FileListMenu& colors = Menu(menus, "MCO");
  // One fixed entry and 66 files, with ids 20193 to 20258; the scripts begin at 20259.
  EXPECT_EQ(colors.tools.size(), 1u + 66u);
  EXPECT_EQ(colors.tools.back().id, 20258);
  const FileListMenu& scripts = Menu(menus, "MST");
  EXPECT_EQ(scripts.tools.size(), 1u + 66u);
  EXPECT_EQ(scripts.tools.back().id, 20324);
  EXPECT_EQ(scripts.tools.back().caption, "s65.js");
}

TEST_F(FileListMenus, MissingFoldersLeaveOnlyTheFixedEntries)
{
  for (const FileListMenu& m : BuildFileListMenus()) {
    for (const FileListTool& t : m.tools) EXPECT_LT(t.id, 20001) << m.band;
    // A rebuild keeps only these entries, so the delivered bar puts nothing else in the list
    // menus: a command placed there would vanish at the first rebuild.
    std::vector<int> fixed, delivered;
    for (const FileListTool& t : m.tools) fixed.push_back(t.id);
    // The delivered ids are gathered in bar order, so the comparison covers the order as well as
    // the set of entries.
    for (const BarTool& t : MainBarTools())
      if (t.band == std::string(m.band)) delivered.push_back(t.id);
    EXPECT_EQ(delivered, fixed) << m.band;
  }
}

TEST_F(FileListMenus, LayoutFilesLieInTheSetFolderAndTheProgramFolder)
{
  // g_programFolder already ends in a slash, put there by SetProgramFolderText, so the relative
  // parts join directly.
  const std::string root = g_programFolder;
  EXPECT_EQ(FormatToolbarLayoutPath("lab"), root + "Preferences/lab/Main53.tb");
  EXPECT_EQ(FormatImagesToolbarLayoutPath("lab"), root + "Preferences/lab/Images53.tb");
  EXPECT_EQ(MasterToolbarLayoutPath(), root + "MainMaster.tb");
}

TEST_F(FileListMenus, ScriptEntryRunsTheScriptOnlyWhileAScriptIsCurrent)
{
  ScriptEditorFake editor;
  RegisterScriptingServices(&editor);
  TestDialogService dialogs;
  ScopedDialogService scoped(dialogs);
  QObject editorWindow;
  RegisterWindow(WindowId::ScriptEditor, &editorWindow);
  // The editor counts as open because the service reports its window visible. This decides whether
  // a choice also saves and loads the editor's script.
  dialogs.visibleWindows.insert(&editorWindow);

  // With no current script a choice does nothing: no call, no new name, no rebuild.
  g_settingsFileNames.script[0] = '\0';
  SelectScript("run.vbs");
  EXPECT_TRUE(editor.calls.empty());
  EXPECT_EQ(rebuilds_, 0);

  CopyField(g_settingsFileNames.script, "old.vbs");
  SelectScript("run.vbs");
  // The save still sees the old name and the load the new one, so the name has to change between
  // the two. Swapping them would store the edited text under the newly chosen script.
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"save old.vbs", "load run.vbs", "run run.vbs 0"}));
  EXPECT_STREQ(g_settingsFileNames.script, "run.vbs");
  EXPECT_EQ(rebuilds_, 1);

  editor.calls.clear();
  // With the editor hidden the script is run without a save or a load.
  dialogs.visibleWindows.clear();
  SelectScript("tool.exe");
  EXPECT_EQ(editor.calls, std::vector<std::string>{"run tool.exe 0"});
}

TEST_F(FileListMenus, ColorEntryLoadsTheTableOnlyWhileOneIsCurrent)
{
  QDir().mkpath(Path("Colors"));
  InitDefaultColorTable();
  // Marks the saved table: entry 100 has red 1 in the file and red 100 in the default table, so
  // this one value tells which table is loaded.
  g_colorTable[100] = ColorTableEntry{1, 2, 3};
  ASSERT_EQ(SaveColorTable("Warm"), 1);
  // Puts the default table back in memory, so that red 1 can later come only from reading the
  // file.
  InitDefaultColorTable();
  const int& saves = colorEditor_.saves;

  g_settingsFileNames.colorTable[0] = '\0';
  SelectColorTable("Warm");
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(g_colorTable[100].red, 100);

  CopyField(g_settingsFileNames.colorTable, "grey");
  SelectColorTable("Warm");
  // The table being left is passed to the colour editor's save once.
  EXPECT_EQ(saves, 1);
  EXPECT_STREQ(g_settingsFileNames.colorTable, "Warm");
  EXPECT_EQ(g_colorTable[100].red, 1);
  EXPECT_EQ(rebuilds_, 1);

  // A table that cannot be read leaves table and name; the reader reports it.
  SelectColorTable("Missing");
  EXPECT_STREQ(g_settingsFileNames.colorTable, "Warm");
  EXPECT_EQ(g_colorTable[100].red, 1);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_NE(BoxTexts()[0].find("not found"), std::string::npos);
}

TEST_F(FileListMenus, DesktopEntryTakesTheNameOnlyWhenTheFileLoads)
{
  CopyField(g_settingsFileNames.desktop, "before");
  SelectDesktop("absent");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"unable to load desktop file"});
  EXPECT_STREQ(g_settingsFileNames.desktop, "before");
  // The menus are rebuilt even though the load failed and the old name stayed.
  EXPECT_EQ(rebuilds_, 1);

  // This writer returns 0 for success, whereas SaveColorTable above returns 1.
  ASSERT_EQ(SaveDesktopFile("", g_programFolder, "Lab"), 0);
  SelectDesktop("Lab");
  // Still the one box from the failed load; a successful one adds none.
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_STREQ(g_settingsFileNames.desktop, "Lab");
  EXPECT_EQ(rebuilds_, 2);
}

TEST(ScannerAdjustment, NamesTheAdjustedItemsInOrder)
{
  // Bit 1 names X,Y, while 2 and 4 together name ServoRange and Z bias. Those two bring their own
  // leading blank, so a text without X,Y starts with one. Bit 64 adds no words.
  const struct {
    int mask;
    const char* text;
  } cases[] = {
      {1, "X,Y adjusted.\nYour current Preference File has been updated."},
      {1 | 64, "X,Y adjusted.\nYour current Preference File has been updated."},
      {2 | 4, " ServoRange Z bias adjusted.\nYour current Preference File has been updated."},
      {7, "X,Y ServoRange Z bias adjusted.\nYour current Preference File has been updated."},
  };
  for (const auto& c : cases) EXPECT_EQ(ScannerAdjustmentText(c.mask), c.text) << c.mask;
}

class ScannerEntry : public FileListMenus {
 protected:
  void SetUp() override
  {
    FileListMenus::SetUp();
    quorra_test::WriteProgramFolder(dir_.path());
    // WriteProgramFolder ends by freeing the buffer memory and leaves its last scanner mode in
    // record 0, so the records are set up and their memory allocated again before use.
    InitBufferRecords();
    StoreBufferCount(16);
    AllocateBufferMemory();
    g_settingsChanged = 0;
    BufferRecord& b0 = *g_bufferTable[0];
    // The mode pair under which WriteProgramFolder saved the AFM calibration loaded next.
    b0.op_mode = 'A';
    b0.sub_mode = '0';
    ASSERT_EQ(LoadCalibrationFile(g_bufferTable, g_settingsFileNames.afmCalibration, "AFM"), 0);
    // A second scanner with twice the x range.
    BufferRecord wide = b0;
    // Changes a copy: buffer 0 keeps the first scanner while the doubled one goes to the file
    // "wide".
    wide.calibration.values[kCalXSens0] *= 2.0f;
    ASSERT_EQ(SaveCalibrationFile(wide, g_scanSettings, "wide"), 0);
    CopyField(g_settingsFileNames.scannerCalibration, g_settingsFileNames.afmCalibration);
  }
};

TEST_F(ScannerEntry, KeepsEachScanAreaWhereItWasAndTakesTheNewName)
{
  for (int lowLeft : {0, 1}) {
    SCOPED_TRACE(lowLeft);
    // The round before left "wide" loaded, so the first scanner is read again to give both rounds
    // the same starting range.
    ASSERT_EQ(LoadCalibrationFile(g_bufferTable, g_settingsFileNames.afmCalibration, "AFM"), 0);
    g_scanSettings.Origin_lowleft = lowLeft;
    BufferRecord& b3 = *g_bufferTable[3];
    const float oldRange = b3.range_x;
    b3.start_x = 0.0f;
    // range_x / 10 is the whole range, so this area covers half of it and also fits the wider
    // scanner.
    b3.length_x = b3.range_x / 20.0f;
    b3.start_y = 0.0f;
    b3.length_y = b3.range_y / 20.0f;
    SelectScannerCalibration("wide", "AFM");
    EXPECT_STREQ(g_settingsFileNames.scannerCalibration, "wide");
    EXPECT_FLOAT_EQ(b3.range_x, 2.0f * oldRange);
    // The middle stays put unless the origin is low left, where the corner does.
    EXPECT_FLOAT_EQ(b3.start_x, lowLeft ? 0.0f : (b3.range_x - oldRange) / 2.0f);
    // Only the x sensitivity was doubled, so y has nothing to correct.
    EXPECT_FLOAT_EQ(b3.start_y, 0.0f);
    // The area fits the new range, so nothing is limited and no message appears.
    EXPECT_TRUE(BoxTexts().empty());
    CopyField(g_settingsFileNames.scannerCalibration, g_settingsFileNames.afmCalibration);
  }
  // One rebuild for each of the two switches.
  EXPECT_EQ(rebuilds_, 2);
}

TEST_F(ScannerEntry, AMissingFileWarnsAndTheSwitchGoesOn)
{
  bool clamped[2] = {false, false};
  viewers_.clamp = [&](int slot) {
    clamped[slot] = true;
    // Only slot 1 reports a change, which brings up the EC message; slot 0 is asked too but adds
    // no text.
    return slot == 1;
  };
  SelectScannerCalibration("gone", "AFM");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to load scanner definition file",
                                                  "Some parameters for the EC\nhave been adjusted"}));
  // The new name is kept although its file could not be read, unlike desktops and colour tables,
  // which keep the old name.
  EXPECT_STREQ(g_settingsFileNames.scannerCalibration, "gone");
  EXPECT_TRUE(clamped[0] && clamped[1]);
  EXPECT_EQ(rebuilds_, 1);
}

// A scanner of half the range leaves a scan area outside it: the preference file takes the limited
// area, and the line says it was updated only when it was.
TEST_F(ScannerEntry, AnAdjustedAreaIsSaidUpdatedInThePreferenceFileOnlyWhenWritten)
{
  // Scanners of a half and a quarter of the range: each switch leaves the area outside the new range.
  for (const auto& [name, divisor] : {std::pair{"half", 2.0f}, std::pair{"quarter", 4.0f}}) {
    // Copied from buffer 0, which still has the first scanner, so both divisors apply to the same
    // starting range.
    BufferRecord smaller = *g_bufferTable[0];
    smaller.calibration.values[kCalXSens0] /= divisor;
    ASSERT_EQ(SaveCalibrationFile(smaller, g_scanSettings, name), 0);
  }
  const std::string env = PreferenceFilePath(g_settingsFileNames.preferenceSet);
  const struct {
    const char* scanner;
    bool writable;
  } steps[] = {{"half", true}, {"quarter", false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.scanner);
    BufferRecord& b0 = *g_bufferTable[0];
    // Set anew for each step: the first switch halves the range, and the area must fill the range
    // now in use to fall outside the next one. From a range of 100, the steps go to 50 and then to
    // 25.
    b0.start_x = 0.0f;
    b0.length_x = b0.range_x / 10.0f;  // the whole range of the scanner in use
    // Removes what an earlier step or the fixture wrote, so a regular file found afterwards comes
    // from this switch.
    std::filesystem::remove_all(env);
    if (!step.writable) std::filesystem::create_directories(env);  // a folder where the file would go
    boxes_.Clear();
    SelectScannerCalibration(step.scanner, "AFM");
    const std::vector<std::string> said = BoxTexts();
    ASSERT_FALSE(said.empty());
    if (step.writable) {
      EXPECT_EQ(said.front(), "X,Y adjusted.\nYour current Preference File has been updated.");
      EXPECT_TRUE(std::filesystem::is_regular_file(env));
    } else {
      ASSERT_GE(said.size(), 2u);
      // rfind with position 0 tests for a prefix; the reason after the colon is left uncompared.
      EXPECT_EQ(said[0].rfind("Unable to write " + env + ": ", 0), 0u) << said[0];
      // After the failed write the line still names what was adjusted but drops the sentence about
      // the updated file.
      EXPECT_EQ(said[1], "X,Y adjusted.");
    }
  }
  std::filesystem::remove_all(env);
}

class PlotProfiles : public FileListMenus {};

TEST_F(PlotProfiles, ProfilesFollowTheModeAndTheAcCondition)
{
  for (const char* f :
       {"Plots/STM_IV.pro", "Plots/AFM_phase_scan.pro", "Plots/afm_force.pro", "Plots/AFM_ACmode_amp.pro",
        "Plots/afm_frequency.pro", "Plots/STM_cv.pec", "Plots/stm_lower.pec", "Plots/AFM_ACmode_cv.pec"})
    quorra_test::TouchFile(Path(f));
  using V = std::vector<std::string>;
  // Slot 0 lists .pro files and slot 1 .pec files. Slot 0 finds its mode prefix in either case.
  // The ACmode files need sub mode 'M', and with sub mode '0' the frequency and phase scan files
  // need ac. View-only lists the files of all modes, though the phase scan still needs ac. The
  // unknown mode 'X' lists nothing.
  const struct {
    int slot;
    char mode, sub;
    int viewOnly;
    bool ac;
    V names;
  } cases[] = {
      {0, 'S', '0', 0, false, V{"STM_IV"}},
      {0, 'A', '0', 0, false, V{"afm_force"}},
      {0, 'A', '0', 0, true, V{"afm_force", "afm_frequency", "AFM_phase_scan"}},
      {0, 'A', 'M', 0, false, V{"AFM_ACmode_amp"}},
      {0, 'S', '0', 1, false, V{"AFM_ACmode_amp", "afm_force", "afm_frequency", "STM_IV"}},
      {0, 'S', '0', 1, true, V{"AFM_ACmode_amp", "afm_force", "afm_frequency", "AFM_phase_scan", "STM_IV"}},
      {1, 'S', '0', 0, false, V{"STM_cv"}},  // case-sensitive: "stm_lower" is not taken
      {1, 'A', 'M', 0, false, V{"AFM_ACmode_cv"}},
      {1, 'A', '0', 0, false, V{}},
      {1, 'A', '0', 1, false, V{"AFM_ACmode_cv", "STM_cv", "stm_lower"}},
      {0, 'X', '0', 0, true, V{}},
  };
  for (const auto& c : cases) {
    g_bufferTable[0]->op_mode = c.mode;
    g_bufferTable[0]->sub_mode = c.sub;
    g_viewOnly = c.viewOnly;
    EXPECT_EQ(ListPlotProfiles(c.slot, c.ac), c.names) << c.slot << c.mode << c.sub << c.viewOnly << c.ac;
  }
}

TEST_F(PlotProfiles, ARebuildNumbersTheItemsFrom10000Again)
{
  quorra_test::TouchFile(Path("Plots/STM_a.pro"));
  quorra_test::TouchFile(Path("Plots/STM_b.pro"));
  g_bufferTable[0]->op_mode = 'S';
  std::vector<std::pair<int, std::vector<std::string>>> fills;
  viewers_.menuShown = [](int slot) { return slot == 0; };
  viewers_.fill = [&](int, const std::vector<std::string>& names, int first) { fills.emplace_back(first, names); };
  BuildPlotMenu();
  // Built twice, because a counter that ran on would number the second menu from 10002.
  BuildPlotMenu();
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].first, 10000);
  EXPECT_EQ(fills[1].second, (std::vector<std::string>{"STM_a", "STM_b"}));
  EXPECT_EQ(g_spsPlotMenuRange.first, 10000);
  // The end is one past the last id: two profiles take 10000 and 10001.
  EXPECT_EQ(g_spsPlotMenuRange.end, 10002);
  EXPECT_EQ(g_ecPlotMenuRange.end, 10000);  // its frame is not shown: untouched
}

}  // namespace
