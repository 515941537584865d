// The viewers' file operations on a page: quick and asked saves, opening into a buffer, the switch
// to VIEW mode on a refused file, the transfer beside image data files, the profile switch; and
// the slot search, the menu states and the printed page's layout.
#include <gtest/gtest.h>

#include <QDir>

#include <set>

#include "data/view_only_state.h"
#include "file_fixture.h"
#include "platform/dialog_service.h"
#include "platform/file_dialog_service.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/print_layout.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/viewer_slots.h"

namespace quorra::test {
namespace {

class ViewerFileTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());
    std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
    previousViewOnly = g_viewOnly;
    g_viewOnly = 0;
    InstallFileDialogService(&dialogs);
    InstallDialogService(&boxes);
  }
  void TearDown() override {
    InstallFileDialogService(nullptr);
    InstallDialogService(nullptr);
    g_viewOnly = previousViewOnly;
    std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
    FileTest::TearDown();
  }
  bool Exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(root + name)); }
  bool InRecentList(const std::string& path) const {
    for (const auto& entry : g_spectroscopyRecentFiles[0])
      if (path == entry) return true;
    return false;
  }

  TestFileDialogService dialogs;
  TestDialogService boxes;
  int32_t previousViewOnly = 0;
};

TEST_F(ViewerFileTest, QuickSaveWritesIntoTheLastFolderAndCountsTheNameUp) {
  FillY(0, {1, 2, 3, 4});
  std::strcpy(page->fileNames[0], "scan001");
  page->file_incr = 1;
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::Written);
  EXPECT_TRUE(Exists("scan001.ivs"));
  EXPECT_STREQ(page->fileNames[0], "scan002");
  EXPECT_TRUE(dialogs.requests.empty()) << "a named buffer is saved without asking";

  // With automatic saving the name is left for the sweep's completion.
  page->auto_save = 1;
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::Written);
  EXPECT_STREQ(page->fileNames[0], "scan002");
}

TEST_F(ViewerFileTest, RefusedOverwriteAsksForANameAndCancellingSavesNothing) {
  FillY(0, {1, 2});
  std::strcpy(page->fileNames[0], "scan001");
  WriteBytes(root + "scan001.ivs", "old");
  page->auto_save = 1;
  messages.QueueAnswer(kIdNo);  // overwrite?
  messages.QueueAnswer(kIdNo);  // automatic saving off?
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::Cancelled);
  EXPECT_EQ(ReadBytes(root + "scan001.ivs"), "old");
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.Boxes()[1].text, "Do you want to turn 'AUTO SAVE' OFF ?");
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Save Spectroscopy Files");
  EXPECT_TRUE(dialogs.requests[0].saveDialog);
  EXPECT_EQ(page->auto_save, 1);

  // A name chosen in the dialog becomes the buffer's name and the kind's folder.
  QDir(QString::fromStdString(root)).mkdir("other");
  dialogs.QueueAccept({root + "other/curve.ivs"});
  EXPECT_EQ(SavePageData(*page, 0, true, nullptr), SaveOutcome::Written);
  EXPECT_STREQ(page->fileNames[0], "curve");
  EXPECT_EQ(std::string(g_spectroscopyLastFolder[0]), root + "other/");
  EXPECT_TRUE(Exists("other/curve.ivs"));
}

TEST_F(ViewerFileTest, AFailedWriteTurnsAutomaticSavingOffAndSaysSo) {
  FillY(0, {1, 2});
  std::strcpy(page->fileNames[0], "scan001");
  std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", (root + "missing/").c_str());
  page->auto_save = 1;
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::WriteFailed);
  EXPECT_EQ(page->auto_save, 0);
  ASSERT_FALSE(messages.Boxes().empty());
  EXPECT_EQ(messages.Boxes().back().text, "The file could not be saved: " + root +
                                              "missing/scan001.ivs.\nNote: Autosave has been turned off.");
}

TEST_F(ViewerFileTest, OpeningIntoABufferTakesTheDataFileOfTheNameAndNamesTheBuffer) {
  FillY(0, {0.5f, 1.5f, 2.5f});
  std::strcpy(page->fileNames[0], "curve");
  ASSERT_EQ(SaveDataFile(*page, root + "curve.ivs", true, 0, false), 0);
  auto viewer = Viewer();
  int select = -1;
  EXPECT_EQ(OpenPageDataFile(*viewer, 4, root + "curve.txt", &select, nullptr), 0);
  EXPECT_STREQ(viewer->fileNames[4], "curve");
  EXPECT_FLOAT_EQ(viewer->buffers[4].points[1].y, 1.5f);
  EXPECT_EQ(viewer->buffers[0].points[1].valid, 0u) << "the single curve goes to the buffer asked for";
  EXPECT_TRUE(InRecentList(root + "curve.ivs"));
}

TEST_F(ViewerFileTest, AFileOfAnotherProfileSwitchesToViewModeAndLoadsIntoTheViewOnlyPage) {
  ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/other.pro"), 0);
  auto other = std::make_unique<SpectroscopyPage>();
  ASSERT_EQ(LoadProfile(*other, "other"), 0);
  std::strcpy(other->profileName, "other");
  other->buffers[0].points[0] = {0.25f, 0.75f, 0, 0, {}, 1};
  other->data_channels = 2;
  ASSERT_EQ(SaveDataFile(*other, root + "foreign.ivs", true, 0, false), 0);

  // The program is in the view-only state already, so the live page's own switch is what is seen.
  g_viewOnly = 1;
  EXPECT_EQ(OpenPageDataFile(*page, -1, root + "foreign.ivs", nullptr, nullptr), 0);
  ASSERT_EQ(boxes.dialogs.size(), 1u);
  EXPECT_EQ(boxes.dialogs[0].message.text, "Parameters in file don't match currently used ones. Switching to View Mode.");
  EXPECT_FALSE(boxes.dialogs[0].message.controlsShown);
  EXPECT_EQ(boxes.dialogs[0].message.flashSeconds, 2);
  EXPECT_EQ(page->viewOnly, 1);
  EXPECT_STREQ(page->profileName, "other");
  EXPECT_FLOAT_EQ(page->buffers[0].points[0].y, 0.75f);

  // An unreadable file fails with its box and no switch.
  WriteBytes(root + "broken.ivs", "nothing of a data file\n");
  page->viewOnly = 0;
  boxes.dialogs.clear();
  EXPECT_LT(OpenPageDataFile(*page, -1, root + "broken.ivs", nullptr, nullptr), 0);
  EXPECT_TRUE(boxes.dialogs.empty());
  EXPECT_FALSE(messages.Boxes().empty());
  EXPECT_EQ(page->viewOnly, 0);
}

// A recorder whose data are not saved, as the transfer meets it.
class UnsavedRecorder : public SpectroscopyServicesStandIn {
 public:
  bool IsRecordingSaved(int) override { return false; }
  int SaveRecorderData(int, const std::string& path) override {
    saved.push_back(path);
    return 0;
  }
  std::vector<std::string> saved;
};

TEST_F(ViewerFileTest, TransferWritesUnsavedDataBesideTheImageFileAndTellsNothingToSaveFromAFailure) {
  FillY(0, {1, 2});
  page->dataSaved[0] = 0;
  UnsavedRecorder recorder;
  RegisterSpectroscopyServices(&recorder);
  char path[256];
  std::snprintf(path, sizeof path, "%simg.STP", root.c_str());
  EXPECT_EQ(TransferPageFile(*page, 1, path, sizeof path), 0);
  EXPECT_TRUE(Exists("img.ivs"));
  EXPECT_EQ(recorder.saved, std::vector<std::string>{root + "img.xt1"});
  EXPECT_EQ(std::string(path), root + "img.xt1");
  RegisterSpectroscopyServices(nullptr);

  // Saved data: nothing to write, which is not a failure.
  std::snprintf(path, sizeof path, "%sagain.STP", root.c_str());
  EXPECT_EQ(TransferPageFile(*page, 1, path, sizeof path), kNothingToTransfer);
  EXPECT_FALSE(Exists("again.ivs"));
  page->dataSaved[0] = 0;
  std::snprintf(path, sizeof path, "%smissing/img.STP", root.c_str());
  EXPECT_LT(TransferPageFile(*page, 1, path, sizeof path), 0);
  char shortPath[8] = "a.STP";
  EXPECT_EQ(TransferPageFile(*page, 1, shortPath, sizeof shortPath), -1);
}

TEST_F(ViewerFileTest, UndoTransferWritesSilentlyKeepsTheSavedFlagAndStaysOutOfTheRecentList) {
  FillY(0, {1, 2});
  page->dataSaved[0] = 0;
  std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
  char path[256];
  std::snprintf(path, sizeof path, "%sUNDO1.STP", root.c_str());
  EXPECT_EQ(TransferPageFile(*page, 4, path, sizeof path), 0);
  EXPECT_TRUE(Exists("UNDO1.ivs"));
  EXPECT_EQ(page->dataSaved[0], 0) << "the operator's data are still unsaved";
  EXPECT_FALSE(InRecentList(root + "UNDO1.ivs"));
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(ViewerFileTest, SwitchingProfileAsksBeforeDiscardingUnsavedCurvesAndKeepsSettingsOutOfRecentFiles) {
  const std::string set = root + "Preferences/test/";
  QDir().mkpath(QString::fromStdString(set));
  std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "test");
  ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/second.pro"), 0);
  auto second = std::make_unique<SpectroscopyPage>();
  ASSERT_EQ(LoadProfile(*second, "second"), 0);
  std::strcpy(second->profileName, "second");
  second->data_channels = 300;
  ASSERT_EQ(SaveDataFile(*second, set + "second.ivs", false, 0, false), 0);

  EXPECT_EQ(SwitchPageProfile(*page, "IV", nullptr), -1) << "the same profile in another letter case";
  FillY(0, {1, 2});
  page->dataSaved[0] = 0;
  messages.QueueAnswer(kIdNo);
  EXPECT_EQ(SwitchPageProfile(*page, "second", nullptr), -1);
  EXPECT_STREQ(page->profileName, "iv");
  EXPECT_EQ(page->buffers[0].points[0].valid, 1u);

  messages.QueueAnswer(kIdYes);
  EXPECT_EQ(SwitchPageProfile(*page, "second", nullptr), 0);
  EXPECT_STREQ(page->profileName, "second");
  EXPECT_EQ(page->data_channels, 300);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(set + "iv.ivs"))) << "the present settings are kept";
  EXPECT_FALSE(InRecentList(set + "second.ivs"));
  std::memset(g_settingsFileNames.preferenceSet, 0, sizeof g_settingsFileNames.preferenceSet);
}

// Slots described by hand: which have a frame, which are hidden, which hold data.
class SlotTable : public ViewerSlotProbe {
 public:
  bool HasFrame(int slot) const override { return framed.count(slot) != 0; }
  bool IsHidden(int slot) const override { return hidden.count(slot) != 0; }
  bool HoldsData(int slot) const override { return withData.count(slot) != 0; }
  std::set<int> framed, hidden, withData;
};

TEST(ViewerSlots, TheSearchTakesTheFirstSlotOfTheKindThatIsEmptyHiddenOrWithoutData) {
  SlotTable busy;
  for (int slot = 0; slot < 32; ++slot) busy.framed.insert(slot), busy.withData.insert(slot);
  EXPECT_EQ(FindFreeSlot(0, false, busy), -1);
  EXPECT_EQ(FindFreeSlot(1, true, busy), -1);

  struct Case {
    const char* what;
    int kind;
    bool viewOnly;
    int unframed;   // a slot without a viewer
    int hidden;     // a viewer that is hidden
    int noData;     // a visible viewer without data
    int expected;
  } cases[] = {
      {"a slot without a frame", 0, false, 8, -1, -1, 8},
      {"a hidden viewer", 1, false, -1, 13, -1, 13},
      {"a visible viewer without data", 0, false, -1, -1, 30, 30},
      {"the live slot is never taken online", 0, false, -1, -1, 0, -1},
      {"in VIEW mode the live slot comes first", 1, true, -1, -1, 1, 1},
      {"a slot of the other kind does not count", 1, false, 6, -1, -1, -1},
      {"the lowest free slot wins", 0, false, 20, -1, 4, 4},
  };
  for (const Case& c : cases) {
    SlotTable table = busy;
    table.framed.erase(c.unframed);
    table.withData.erase(c.unframed);
    table.hidden.insert(c.hidden);
    table.withData.erase(c.noData);
    EXPECT_EQ(FindFreeSlot(c.kind, c.viewOnly, table), c.expected) << c.what;
  }
}

TEST(ViewerSlots, MenuStatesFollowTheVisiblePage) {
  auto has = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  const ViewerMenuStates saving = MenuStatesFor(ViewerPage::Spectroscopy, false, true);
  EXPECT_TRUE(has(saving.greyed, kCmdSaveDataAs)) << "Save As waits while automatic saving is on";
  EXPECT_TRUE(has(saving.enabled, kCmdAutoSave));
  const ViewerMenuStates viewing = MenuStatesFor(ViewerPage::Spectroscopy, true, false);
  EXPECT_TRUE(has(viewing.enabled, kCmdSaveDataAs));
  EXPECT_FALSE(has(viewing.enabled, kCmdAutoSave)) << "a view-only page never saves automatically";
  const ViewerMenuStates recorder = MenuStatesFor(ViewerPage::Recorder, false, true);
  EXPECT_TRUE(has(recorder.enabled, kCmdSaveDataAs));
  EXPECT_TRUE(has(recorder.greyed, kCmdPrintData));
  const ViewerMenuStates buffers = MenuStatesFor(ViewerPage::MultiBuffer, false, false);
  EXPECT_TRUE(has(buffers.greyed, kCmdSaveAsText));
  EXPECT_EQ(buffers.enabled, std::vector<int>{kCmdSaveDataAs});
}

TEST(ViewerPrinting, PlotsStackFromTheTopWithTheirLabelLines) {
  struct Expected {
    int split;
    std::vector<PrintedPlot> plots;
  } cases[] = {
      {0, {{0, -1, 69, 469}}},
      {1, {{1, -1, 69, 239}, {0, 249, 269, 439}}},
      {2, {{1, 69, 89, 349}, {0, 359, 379, 639}}},
      {3, {{2, 69, 89, 259}, {1, 269, 289, 459}, {0, 469, 489, 659}}},
  };
  for (const Expected& e : cases) {
    const std::vector<PrintedPlot> plots = PrintedPlots(e.split);
    ASSERT_EQ(plots.size(), e.plots.size()) << e.split;
    for (size_t i = 0; i < plots.size(); ++i) {
      EXPECT_EQ(plots[i].channel, e.plots[i].channel) << e.split << " plot " << i;
      EXPECT_EQ(plots[i].labelY, e.plots[i].labelY) << e.split << " plot " << i;
      EXPECT_EQ(plots[i].top, e.plots[i].top) << e.split << " plot " << i;
      EXPECT_EQ(plots[i].bottom, e.plots[i].bottom) << e.split << " plot " << i;
    }
  }
  EXPECT_EQ(CursorReadIndex(198, 5, 200), 3) << "the shifted read wraps past the curve's end";
  EXPECT_EQ(CursorReadIndex(10, 5, 200), 15);
}

}  // namespace
}  // namespace quorra::test
