// The default program folder: every file of a first start reads back with the program's readers,
// and the controller definition selects the simulated controller.
#include <memory>
#include <string>
#include <vector>

#include "control/controller_base.h"
#include "data/calibration_file.h"
#include "data/color_table.h"
#include "display/color_file.h"
#include "resources/program_folder_defaults.h"
#include "settings_test_support.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/sweep_run.h"

namespace quorra::test {
namespace {

class ProgramFolderDefaultsTest : public SettingsTest {};

TEST_F(ProgramFolderDefaultsTest, FirstStartFilesReadBackAndSelectTheSimulation)
{
  ASSERT_TRUE(WriteDefaultProgramFolder(root_, false, QUORRA_DELIVERED_FILES_DIR));
  for (const char* sub : {"Hardware", "Preferences/default", "Colors", "Firmware", "Defaults", "Scripts", "Undo"})
    EXPECT_TRUE(QDir(QString::fromStdString(root_ + sub)).exists()) << sub;

  // A fresh start, in the order start-up reads the files.
  InitBufferRecords();
  SetDefaultSettingsFileNames();
  g_interfaceType = 2;
  ASSERT_EQ(LoadStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder, false), 0);
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "simulation");
  ASSERT_EQ(LoadControllerDefinition(g_bufferTable, g_scanSettings, g_settingsFileNames.controllerDefinition), 0);
  EXPECT_EQ(g_interfaceType, 4);
  EXPECT_EQ(g_controllerAbsent.load(), 0);
  g_approachParameters[0] = kDefaultApproachParameters;
  for (int row = 1; row < 8; ++row) g_approachParameters[row] = ApproachParameters{};
  int32_t current = -1;
  ASSERT_EQ(
      LoadEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, current, 0, ".env", 1), 0);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(Buffer(0).op_mode, 'S');
  // The microscope drives the stepper motor the simulated controller moves, with working values
  // (speed, step size and travel are what an approach divides by or counts with).
  ASSERT_EQ(LoadMicroscopeFile(g_bufferTable, g_settingsFileNames.microscopeDefinition), 0);
  EXPECT_EQ(g_approachParameters[0].values[0], 6.0f);
  EXPECT_EQ(g_scanSettings.Enable_Stmotor, 1);
  for (int e : {2, 17, 19}) EXPECT_GT(g_approachParameters[0].values[e], 0.0f) << "approach value " << e;
  for (const char* folder : {"Preferences/default/", "Defaults/", ""})
    EXPECT_EQ(LoadLayoutFile(root_ + folder), 1) << folder;
  for (const char* bank : {"defaultAFM", "defaultACAFM"}) EXPECT_EQ(LoadCalibrationFile(g_bufferTable, bank, "AFM"), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(LoadDesktopFile("", g_programFolder, "default"), 0);
  EXPECT_EQ(g_desktopLayout[kDataBuffersSlot].shown, kShownFlag);
  // Even on a 1366 x 768 screen the shown windows lie below the main window's menu and tool rows
  // (60 pixels) and none covers another; the Data Buffers, Scan and Approach Control and Buffer
  // Assignment windows are among them.
  for (int slot : {kDataBuffersSlot, 1, 10}) EXPECT_TRUE(IsShownFlag(g_desktopLayout[slot].shown)) << "slot " << slot;
  for (int a = 0; a < kDesktopSlotCount; ++a) {
    const DesktopSlot& s = g_desktopLayout[a];
    if (!IsShownFlag(s.shown)) continue;
    EXPECT_TRUE(s.left >= 0 && s.top >= 60 && s.right <= 1366 && s.bottom <= 768) << "slot " << a;
    for (int b = a + 1; b < kDesktopSlotCount; ++b) {
      const DesktopSlot& t = g_desktopLayout[b];
      if (IsShownFlag(t.shown)) {
        EXPECT_TRUE(s.right <= t.left || t.right <= s.left || s.bottom <= t.top || t.bottom <= s.top)
            << "slots " << a << " and " << b;
      }
    }
  }
  EXPECT_EQ(g_windowCompositions.windows[0][0], 1.0f);
  // The colour file the preferences name is there with the grey table.
  g_colorTable[100] = {1, 2, 3};
  EXPECT_EQ(LoadColorTable(g_settingsFileNames.colorTable, 0), 1);
  EXPECT_EQ(g_colorTable[100].red, 100);
  EXPECT_EQ(g_colorTable[100].blue, 100);
  // Tile background black, texts and frames white.
  EXPECT_EQ(g_colorTable[0].red + g_colorTable[0].green + g_colorTable[0].blue, 0);
  EXPECT_EQ(g_colorTable[1].red + g_colorTable[1].green + g_colorTable[1].blue, 3 * 255);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// The AC Mode Controls window opens the frequency plot of the microscope mode from the preference
// set: on a first start each must load and sweep the AC-mode controller's frequency.
TEST_F(ProgramFolderDefaultsTest, EveryFrequencyPlotLoadsAndSweepsTheAcModeFrequency)
{
  ASSERT_TRUE(WriteDefaultProgramFolder(root_, false, QUORRA_DELIVERED_FILES_DIR));
  for (const char* name : {"STM Frequency Plot", "AFM Frequency Plot", "AFM ACmode Frequency Plot"}) {
    auto owned = std::make_unique<SpectroscopyPage>();  // too large for the stack
    SpectroscopyPage& page = *owned;
    CopyField(page.profileName, name);  // the window names the plot before it loads the file
    int otherChannel = 0, selected = 0;
    ASSERT_EQ(LoadDataFile(page, root_ + "Preferences/default/" + name + ".ivs", -1, &otherChannel, &selected, true), 0)
        << name;
    EXPECT_TRUE(IsAcFrequencySweep(page)) << name;
    EXPECT_EQ(page.output_low, 100.0f) << name;
    EXPECT_EQ(page.output_high, 200.0f) << name;
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// The pages that write the settings files are no viewers: nothing they load is said to a viewer's
// window (the live viewers are not even built yet) or sent to a controller.
TEST_F(ProgramFolderDefaultsTest, WritingTheFolderReachesNoViewerAndNoController)
{
  // The cell word of an electrochemistry page is the one thing a page sends by itself.
  struct CellWords : CControllerBase {
    std::vector<std::string> sent;
    void DefineBoolParameter(int32_t id, int32_t value) override
    {
      sent.push_back(std::to_string(id) + " " + std::to_string(value));
    }
  } controller;
  CControllerBase* saved = g_controller;
  g_controller = &controller;
  SpectroscopyServicesStandInObject().ClearCalls();
  const bool written = WriteDefaultProgramFolder(root_, false, QUORRA_DELIVERED_FILES_DIR);
  g_controller = saved;
  ASSERT_TRUE(written);
  EXPECT_EQ(SpectroscopyServicesStandInObject().Calls(), std::vector<std::string>{});
  EXPECT_EQ(controller.sent, std::vector<std::string>{});
}

TEST_F(ProgramFolderDefaultsTest, KeepsFilesAlreadyThere)
{
  ASSERT_TRUE(WriteDefaultProgramFolder(root_, false, QUORRA_DELIVERED_FILES_DIR));
  Put("Hardware/simulation.def", "changed by the operator");
  ASSERT_TRUE(WriteDefaultProgramFolder(root_, true, QUORRA_DELIVERED_FILES_DIR));
  EXPECT_EQ(Get("Hardware/simulation.def"), "changed by the operator");
}

}  // namespace
}  // namespace quorra::test
