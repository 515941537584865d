// The viewers' file operations on a page: quick and asked saves, opening into a buffer, the switch
// to VIEW mode on a refused file, the transfer beside image data files, the profile switch; and
// the slot search, the menu states and the printed page's layout.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../file_write_failure.h"
#include "commands/acquired_data_saving.h"
#include "commands/view_mode.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/scan_settings.h"
#include "data/view_only_state.h"
#include "display/buffer_window_commands.h"
#include "display/undo_files.h"
#include "file_fixture.h"
#include "platform/cformat.h"
#include "platform/dialog_service.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_service.h"
#include "resources/program_folder_defaults.h"
#include "spectroscopy/active_cursor.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/print_layout.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/viewer_slots.h"

namespace quorra::test {
namespace {

// Fixture for the tests that save, open and transfer page files. It builds on the root folder, the
// live page and the message service of FileTest, and scripts the two dialog services, so a test
// queues the operator's answers beforehand and afterwards reads which requests were made. The
// state it changes is global, which is why SetUp and TearDown mirror each other.
class ViewerFileTest : public FileTest {
 protected:
  void SetUp() override
  {
    FileTest::SetUp();
    // A quick save takes its folder from entry 0 of this table, so pointing it at root keeps
    // unasked saves inside the test folder. The path ends with a slash, because names are appended
    // to root directly throughout.
    std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());
    std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
    // The switch to VIEW mode writes this process-wide flag and one test sets it to 1, so the
    // value found here is put back in TearDown.
    previousViewOnly = g_viewOnly;
    g_viewOnly = 0;
    InstallFileDialogService(&dialogs);
    InstallDialogService(&boxes);
  }
  void TearDown() override
  {
    // The services point at members of this fixture; they are taken out before the fixture goes
    // away, or the next caller would reach a destroyed object.
    InstallFileDialogService(nullptr);
    InstallDialogService(nullptr);
    g_viewOnly = previousViewOnly;
    std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
    FileTest::TearDown();
  }
  bool Exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(root + name)); }
  // Compares the whole path, letter case included, with the entries of list 0. The recent list of
  // the other page kind is not looked at, so a false here says nothing about that one.
  bool InRecentList(const std::string& path) const
  {
    for (const auto& entry : g_spectroscopyRecentFiles[0])
      if (path == entry) return true;
    return false;
  }

  // foreign.ivs: one curve (y 0.75 at its first point) saved under the profile "other".
  void WriteFileOfAnotherProfile() const
  {
    // The profile file has to exist before LoadProfile can find it by its bare name "other". A
    // failing ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on without foreign.ivs.
    ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/other.pro"), 0);
    auto other = std::make_unique<SpectroscopyPage>();
    ASSERT_EQ(LoadProfile(*other, "other"), 0);
    // The profile name carried by the page, not the name of the data file, is what makes
    // foreign.ivs foreign to a live page that runs on "iv".
    std::strcpy(other->profileName, "other");
    other->buffers[0].points[0] = {0.25f, 0.75f, 0, 0, {}, 1};
    other->data_channels = 2;
    ASSERT_EQ(SaveDataFile(*other, root + "foreign.ivs", true, 0, false), 0);
  }

  TestFileDialogService dialogs;
  TestDialogService boxes;
  int32_t previousViewOnly = 0;
};

// With file_incr set, a successful save counts the trailing number up, scan001 to scan002, ready
// for the next one. The second save therefore goes to scan002.ivs, which does not exist yet, and
// raises no overwrite question.
TEST_F(ViewerFileTest, QuickSaveWritesIntoTheLastFolderAndCountsTheNameUp)
{
  FillY(0, {1, 2, 3, 4});
  std::strcpy(page->fileNames[0], "scan001");
  page->file_incr = 1;
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::Written);
  EXPECT_TRUE(Exists("scan001.ivs"));
  EXPECT_STREQ(page->fileNames[0], "scan002");
  EXPECT_TRUE(dialogs.requests.empty()) << "a named buffer is saved without asking";

  // With automatic saving the name is left for the sweep's completion.
  page->auto_save = 1;
  // The name still reads scan002 after this save although file_incr is 1: auto_save suppresses the
  // counting here, since counting in both places would skip a number.
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::Written);
  EXPECT_STREQ(page->fileNames[0], "scan002");
}

TEST_F(ViewerFileTest, RefusedOverwriteAsksForANameAndCancellingSavesNothing)
{
  FillY(0, {1, 2});
  std::strcpy(page->fileNames[0], "scan001");
  // The file content is a marker: as long as it reads "old", neither the refused overwrite nor the
  // cancelled dialog has touched the file.
  WriteBytes(root + "scan001.ivs", "old");
  page->auto_save = 1;
  // Answers are used up in the order the boxes appear. No to the overwrite leads to the question
  // about automatic saving, and No there leads on to the file dialog; swapping the two lines would
  // only go unnoticed because both answers are No.
  messages.QueueAnswer(kIdNo);  // overwrite?
  messages.QueueAnswer(kIdNo);  // automatic saving off?
  // No path was queued for the file dialog, so it counts as cancelled. The outcome is Cancelled
  // and not WriteFailed, and automatic saving stays as it was, unlike after a failed write.
  EXPECT_EQ(SavePageData(*page, 0, false, nullptr), SaveOutcome::Cancelled);
  EXPECT_EQ(ReadBytes(root + "scan001.ivs"), "old");
  ASSERT_EQ(messages.Boxes().size(), 2u);
  EXPECT_EQ(messages.Boxes()[1].text, "Do you want to turn 'AUTO SAVE' OFF ?");
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Save Spectroscopy Files");
  EXPECT_TRUE(dialogs.requests[0].saveDialog);
  EXPECT_TRUE(dialogs.requests[0].folderMustExist) << "the chosen folder must exist";
  EXPECT_EQ(page->auto_save, 1);

  // A name chosen in the dialog becomes the buffer's name and the kind's folder.
  QDir(QString::fromStdString(root)).mkdir("other");
  // The accepted path is taken apart: "other/" with its closing slash becomes the folder of later
  // quick saves, and "curve" without its extension becomes the buffer's name. The file is new, so
  // no overwrite answer is needed.
  dialogs.QueueAccept({root + "other/curve.ivs"});
  EXPECT_EQ(SavePageData(*page, 0, true, nullptr), SaveOutcome::Written);
  EXPECT_STREQ(page->fileNames[0], "curve");
  EXPECT_EQ(std::string(g_spectroscopyLastFolder[0]), root + "other/");
  EXPECT_TRUE(Exists("other/curve.ivs"));
}

// A curve file that cannot be written (Save, Save As, Auto Save) is said with the file and the
// system's reason; automatic saving goes off, the file that was there stays byte for byte, and
// nothing looks saved: the curves stay unsaved, the numbered name does not advance and no recent
// entry names the file.
TEST_F(ViewerFileTest, AFailedWriteTurnsAutomaticSavingOffAndSaysSo)
{
  // Each row is one way to save and one way to fail. The first two rows fail because the folder
  // cannot be entered; the three others have a good folder and an old file, and fail once the
  // bytes are written. The reason is the system's own text, which ends the message.
  struct Case {
    const char* what;
    const char* folder;  // below the root
    bool askName, autoSave, oldFile, diskFull;
    std::string reason;
  } cases[] = {
      {"Auto Save into a missing folder", "missing/", false, true, false, false, "No such file or directory"},
      {"Save into a folder that is a file", "plain/", false, false, false, false, "Not a directory"},
      {"Save over a file on a full disk", "", false, false, true, true, "File too large"},
      {"Auto Save over a file on a full disk", "", false, true, true, true, "File too large"},
      {"Save As over a file on a full disk", "", true, false, true, true, "File too large"},
  };
  // A plain file of this name makes "plain/scan001.ivs" fail with "Not a directory", a different
  // system error from that of a folder that does not exist.
  WriteBytes(root + "plain", "a file, not a folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    FillY(0, {1, 2});
    // Both flags start at unsaved and the recent list starts empty, so a save that wrongly reports
    // success shows up as a changed flag or a new entry, whatever the previous row left behind.
    page->dataSaved[0] = page->dataSaved[1] = 0;
    std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
    std::strcpy(page->fileNames[0], "scan001");
    page->file_incr = 1;
    page->auto_save = c.autoSave ? 1 : 0;
    const std::string path = root + c.folder + "scan001.ivs";
    std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", (root + c.folder).c_str());
    if (c.oldFile) {
      WriteBytes(path, "old curves");
      // Where the old file exists the overwrite is agreed to, so that the save gets as far as
      // writing. With automatic saving on a second question follows; No keeps it on, which makes
      // the failed write itself the thing that turns it off below.
      messages.QueueAnswer(kIdYes);                 // overwrite
      if (c.autoSave) messages.QueueAnswer(kIdNo);  // leave Auto Save on
    }
    if (c.askName) dialogs.QueueAccept({path});

    SaveOutcome outcome = SaveOutcome::Written;
    {
      // The limit holds for the whole process while the object lives, so the inner block ends it
      // before anything else is written. The 10 bytes of "old curves" are on disk already; a curve
      // file needs more than 16 bytes and stops partway, which stands for a full disk.
      std::unique_ptr<FileSizeLimit> full = c.diskFull ? std::make_unique<FileSizeLimit>(16) : nullptr;
      outcome = SavePageData(*page, 0, c.askName, nullptr);
    }

    EXPECT_EQ(outcome, SaveOutcome::WriteFailed);
    EXPECT_EQ(page->auto_save, 0);
    ASSERT_FALSE(messages.Boxes().empty());
    // The last box is the one to read, because in the rows with an old file the overwrite question
    // comes before it. The path appears twice: once in the program's sentence and once in the
    // system's reason.
    EXPECT_EQ(messages.Boxes().back().text, "The file could not be saved: " + path +
                                                ".\nNote: Autosave has been turned off.\nUnable to write " + path +
                                                ": " + c.reason);
    if (c.oldFile) {
      EXPECT_EQ(ReadBytes(path), "old curves");
    }
    EXPECT_EQ(page->dataSaved[0], 0) << "the curves are not saved";
    EXPECT_STREQ(page->fileNames[0], "scan001") << "the name does not advance";
    EXPECT_FALSE(InRecentList(path));
    // Three rows use the same path, so the file is removed to let each row begin from what its own
    // flags ask for. Where the folder was unusable there is nothing to remove and the call has no
    // effect.
    QFile::remove(QString::fromStdString(path));
  }
}

TEST_F(ViewerFileTest, OpeningIntoABufferTakesTheDataFileOfTheNameAndNamesTheBuffer)
{
  FillY(0, {0.5f, 1.5f, 2.5f});
  std::strcpy(page->fileNames[0], "curve");
  ASSERT_EQ(SaveDataFile(*page, root + "curve.ivs", true, 0, false), 0);
  auto viewer = Viewer();
  int select = -1;
  // The path asks for curve.txt, which does not exist; the extension is replaced by the page's own
  // and curve.ivs is loaded. The curve was saved from buffer 0 but lands in buffer 4, the one
  // asked for.
  EXPECT_EQ(OpenPageDataFile(*viewer, 4, root + "curve.txt", &select, nullptr), 0);
  EXPECT_STREQ(viewer->fileNames[4], "curve");
  EXPECT_FLOAT_EQ(viewer->buffers[4].points[1].y, 1.5f);
  EXPECT_EQ(viewer->buffers[0].points[1].valid, 0u) << "the single curve goes to the buffer asked for";
  EXPECT_TRUE(InRecentList(root + "curve.ivs"));

  // A name with two extensions loses both: "scan.bak.txt" names buffer C "scan" and loads the
  // file of the path with its own extension replaced, scan.bak.ivs (one without a name of its own).
  ASSERT_EQ(SaveDataFile(*page, root + "scan.bak.ivs", true, 0, false), 0);
  std::string bytes = ReadBytes(root + "scan.bak.ivs");
  // The saved file carries the name "curve" from its page, which would hide the name derived from
  // the path. Erasing from the newline before "filename " up to, but not including, the newline
  // that ends it removes exactly that one line and leaves its neighbours intact.
  const size_t line = bytes.find("\nfilename ");
  ASSERT_NE(line, std::string::npos);
  bytes.erase(line, bytes.find('\n', line + 1) - line);
  WriteBytes(root + "scan.bak.ivs", bytes);
  EXPECT_EQ(OpenPageDataFile(*viewer, 2, root + "scan.bak.txt", &select, nullptr), 0);
  EXPECT_STREQ(viewer->fileNames[2], "scan");
  EXPECT_FLOAT_EQ(viewer->buffers[2].points[2].y, 2.5f);
}

TEST_F(ViewerFileTest, AFileOfAnotherProfileSwitchesToViewModeAndLoadsIntoTheViewOnlyPage)
{
  WriteFileOfAnotherProfile();

  // The program is in the view-only state already, so the live page's own switch is what is seen.
  g_viewOnly = 1;
  // Buffer -1 asks for no particular buffer, so the curve returns to buffer 0, where it was saved.
  // The result is 0 although the page was switched: the mismatch of the profiles is a way to
  // success, not an error.
  EXPECT_EQ(OpenPageDataFile(*page, -1, root + "foreign.ivs", nullptr, nullptr), 0);
  // Two services are watched: the short notice about the switch arrives at the dialog service, in
  // boxes, while an error arrives at the message service, in messages. The unreadable file further
  // down checks the opposite pair.
  ASSERT_EQ(boxes.dialogs.size(), 1u);
  EXPECT_EQ(boxes.dialogs[0].message.text,
            "Parameters in file don't match currently used ones. Switching to View Mode.");
  EXPECT_FALSE(boxes.dialogs[0].message.controlsShown);
  EXPECT_EQ(boxes.dialogs[0].message.flashSeconds, 2);
  EXPECT_EQ(page->viewOnly, 1);
  EXPECT_STREQ(page->profileName, "other");
  EXPECT_FLOAT_EQ(page->buffers[0].points[0].y, 0.75f);

  // An unreadable file fails with its box and no switch.
  WriteBytes(root + "broken.ivs", "nothing of a data file\n");
  // The first half left the page in view-only state; it is made live again, so that a switch
  // caused by the broken file would be seen.
  page->viewOnly = 0;
  boxes.dialogs.clear();
  EXPECT_LT(OpenPageDataFile(*page, -1, root + "broken.ivs", nullptr, nullptr), 0);
  EXPECT_TRUE(boxes.dialogs.empty());
  EXPECT_FALSE(messages.Boxes().empty());
  EXPECT_EQ(page->viewOnly, 0);
}

// A viewer has no output of its own to apply: opened and saved again under another folder, its
// file holds every line of the file it opened, output 1 included, also on a tunnelling page that
// leaves output 1 of a file unread.
TEST_F(ViewerFileTest, AFileOpenedInAViewerAndSavedAgainKeepsItsLines)
{
  page->microscopeLetter = 'S';
  // Both members hold 0.5, and the two lines searched for below are written from this state. The
  // value differs from the 0.25 given to the viewer later, so the saved file shows whose value
  // went into it.
  page->controlValues[1] = 0.5f;
  page->imageOutput1Value = 0.5f;
  FillY(0, {1, 2, 3, 4});
  page->user_channels = 4;
  page->out_dspl_high = 10.0f;  // within what the viewer's reading allows
  std::strcpy(page->fileNames[0], "curve");
  ASSERT_EQ(SaveDataFile(*page, root + "curve.ivs", true, 0, false), 0);
  const std::string original = ReadBytes(root + "curve.ivs");
  // These checks guard the comparison at the end: if the first save did not write the output
  // lines, two files that both lack them would still compare equal.
  ASSERT_NE(original.find("output1_value 0.500000\n"), std::string::npos);
  ASSERT_NE(original.find("iv_out_value  0.500000\n"), std::string::npos);

  auto viewer = Viewer();
  // If the second save took the viewer's control value, the file would say 0.250000 where the
  // original says 0.500000, and the comparison of lines would fail.
  viewer->controlValues[1] = 0.25f;  // what the viewer's own control holds
  int select = -1;
  ASSERT_EQ(OpenPageDataFile(*viewer, -1, root + "curve.ivs", &select, nullptr), 0);
  ASSERT_EQ(viewer->microscopeLetter, 'S');
  QDir(QString::fromStdString(root)).mkdir("again");
  dialogs.QueueAccept({root + "again/curve.ivs"});
  ASSERT_EQ(SavePageData(*viewer, 0, true, nullptr), SaveOutcome::Written);
  // Comparing lists of lines instead of one long string makes a failure point at the differing
  // line. Nothing is lost by it: a carriage return would stay at the end of its line and empty
  // lines are kept.
  const auto lines = [](const std::string& bytes) {
    std::vector<std::string> out;
    for (const QByteArray& line : QByteArray::fromStdString(bytes).split('\n')) out.push_back(line.toStdString());
    return out;
  };
  EXPECT_EQ(lines(ReadBytes(root + "again/curve.ivs")), lines(original));
}

// From the live state with an image in the buffers the switch first asks whether to keep it;
// Cancel leaves the program live and the live page as it was: the file is not opened.
TEST_F(ViewerFileTest, AFileOfAnotherProfileIsNotOpenedWhenTheSwitchToViewModeIsCancelled)
{
  WriteFileOfAnotherProfile();
  const int32_t count = LoadBufferCount();
  InitBufferRecords();
  StoreBufferCount(1);
  // 16 valid values in the first image buffer are what make the program ask about keeping the
  // data. With empty buffers there would be no question, and the queued Cancel would have nothing
  // to answer.
  StoreValidCount(*g_bufferTable[0], 16);
  // The live curve starts at 0.5 and the foreign file at 0.75, so the value read at the end tells
  // whether any of the file reached the page.
  FillY(0, {0.5f});
  messages.QueueAnswer(kIdCancel);

  // The page is meant to be left alone on Cancel, so the question has to come before the load. The
  // checks after this call cover both states: the program's flag and the page's own flag with its
  // profile and curve.
  EXPECT_NE(OpenPageDataFile(*page, -1, root + "foreign.ivs", nullptr, nullptr), 0);

  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Do you want to keep data currently in buffers");
  EXPECT_EQ(g_viewOnly, 0);
  EXPECT_EQ(page->viewOnly, 0) << "the live page stays live";
  EXPECT_STREQ(page->profileName, "iv");
  EXPECT_FLOAT_EQ(page->buffers[0].points[0].y, 0.5f);
  InitBufferRecords();
  StoreBufferCount(count);
}

// A recorder whose data are not saved, as the transfer meets it.
class UnsavedRecorder : public SpectroscopyServicesStandIn {
 public:
  bool IsRecordingSaved(int) override { return false; }
  // Notes the path and reports success without writing a file, so the tests check the path asked
  // for and not a recording on disk.
  int SaveRecorderData(int, const std::string& path) override
  {
    saved.push_back(path);
    return 0;
  }
  std::vector<std::string> saved;
};

TEST_F(ViewerFileTest, TransferWritesUnsavedDataBesideTheImageFileAndTellsNothingToSaveFromAFailure)
{
  FillY(0, {1, 2});
  page->dataSaved[0] = 0;
  UnsavedRecorder recorder;
  RegisterSpectroscopyServices(&recorder);
  char path[256];
  std::snprintf(path, sizeof path, "%simg.STP", root.c_str());
  // The path is read and written: it goes in as the image file img.STP and comes back as img.xt1,
  // the recording's file. The curves' name is made the same way, by putting the page's extension
  // in place of .STP.
  EXPECT_EQ(TransferPageFile(*page, 1, path, sizeof path), 0);
  EXPECT_TRUE(Exists("img.ivs"));
  EXPECT_EQ(recorder.saved, std::vector<std::string>{root + "img.xt1"});
  EXPECT_EQ(std::string(path), root + "img.xt1");
  RegisterSpectroscopyServices(nullptr);

  // Saved data: nothing to write, which is not a failure.
  std::snprintf(path, sizeof path, "%sagain.STP", root.c_str());
  // The first transfer marked the curves saved and the recorder is no longer registered, so
  // neither part has work left. The caller gets a value of its own for this case and can tell it
  // from the negative result of the missing folder below.
  EXPECT_EQ(TransferPageFile(*page, 1, path, sizeof path), kNothingToTransfer);
  EXPECT_FALSE(Exists("again.ivs"));
  page->dataSaved[0] = 0;
  std::snprintf(path, sizeof path, "%smissing/img.STP", root.c_str());
  EXPECT_LT(TransferPageFile(*page, 1, path, sizeof path), 0);
  // "a.STP" with its terminating null takes 6 of the 8 bytes, so the incoming path fits; the call
  // is still expected to answer -1. The other calls pass an array of 256.
  char shortPath[8] = "a.STP";
  EXPECT_EQ(TransferPageFile(*page, 1, shortPath, sizeof shortPath), -1);
}

// Logs which page's recorder the image file's save and load reach, in order.
class RecorderOrderLog : public SpectroscopyServicesStandIn {
 public:
  bool IsRecordingSaved(int) override { return false; }
  // Returns 0 so that the caller goes on to the next page. The slot number stands in the text
  // before the path, so one list shows both the order of the pages and the file each was given.
  int SaveRecorderData(int slot, const std::string& path) override
  {
    calls.push_back(FormatC("save %d ", slot) + path);
    return 0;
  }
  int LoadRecorderData(int slot, const std::string& path) override
  {
    calls.push_back(FormatC("load %d ", slot) + path);
    return 0;
  }
  std::vector<std::string> calls;
};

TEST_F(ViewerFileTest, ImageFileSaveAndLoadReachTheElectrochemistryPageBeforeThePointPage)
{
  InitBufferRecords();
  g_scanSettings = ScanSettings{};
  // The sizes have to be set before the memory is allocated, as the allocation is for these
  // dimensions. 4 by 4 gives the 16 values counted as valid in buffer 0 below.
  for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->samples_x = g_bufferTable[b]->samples_y = 4;
  ASSERT_EQ(AllocateBufferMemory(), 1);
  g_bufferTable[0]->op_mode = 'S';
  StoreValidCount(*g_bufferTable[0], 16);

  // Both live pages hold unsaved curves.
  FillY(0, {1, 2});
  page->dataSaved[0] = 0;
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->pageKind = 1;
  // The slot number is what the recorder calls receive, so this page's entries in the log begin
  // with "save 1" and "load 1", while those of the point page show slot 0.
  ec->viewerSlot = 1;
  std::strcpy(ec->profileName, "iv");
  ec->dataSaved[0] = 1;  // only its recorder has something to write
  // The table holds plain pointers to pages owned by this test. The former entries are put back at
  // the end, before ec is destroyed, so that no later save reaches a page that is gone.
  SpectroscopyPage* kept[2] = {g_spectroscopyPages[0], g_spectroscopyPages[1]};
  g_spectroscopyPages[0] = page.get();
  g_spectroscopyPages[1] = ec.get();
  RecorderOrderLog log;
  RegisterSpectroscopyServices(&log);

  int first = 0, last = 0;
  EXPECT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           root.c_str(), "img", -1),
            1);
  EXPECT_TRUE(Exists("img.ivs"));
  first = 0;
  int loadedLast = 0;
  EXPECT_EQ(DataFileEngine(nullptr, kLoadDataFile, first, loadedLast, true, false, g_bufferTable, g_scanSettings, "",
                           root.c_str(), "img.STP", -1),
            1);
  // In both directions slot 1 comes before slot 0. The extension tells the recordings apart:
  // img.xts belongs to the page of kind 1 and img.xt1 to the page of kind 0, so two recordings
  // beside one image do not overwrite each other.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"save 1 " + root + "img.xts", "save 0 " + root + "img.xt1",
                                                 "load 1 " + root + "img.xts", "load 0 " + root + "img.xt1"}));

  RegisterSpectroscopyServices(nullptr);
  g_spectroscopyPages[0] = kept[0];
  g_spectroscopyPages[1] = kept[1];
  FreeBufferMemory();
}

// A save of the image buffers hands its file to the live page in the mode its form asks. A file the
// operator saves, as one file or as a split set, takes the page's unsaved curves and its recording
// beside it, marks the curves saved and lists the curves' file. The temporary copy kept on the way
// into VIEW mode and the undo copy take the curves beside them as the program's own copies: the
// curves stay unsaved, no recording goes with them and nothing enters the recent files.
TEST_F(ViewerFileTest, ASaveHandsItsFileToTheLivePageInTheModeOfItsForm)
{
  InitBufferRecords();
  const int32_t count = LoadBufferCount();
  StoreBufferCount(1);
  g_scanSettings = ScanSettings{};
  for (int b = 0; b < MaxBuffers; ++b) {
    g_bufferTable[b]->samples_x = g_bufferTable[b]->samples_y = 4;
    g_bufferTable[b]->Group_id = b + 100;  // every buffer a group of its own
  }
  ASSERT_EQ(AllocateBufferMemory(), 1);
  g_bufferTable[0]->op_mode = 'S';
  StoreValidCount(*g_bufferTable[0], 16);
  // The buffer's name becomes the base of the files saved from it, which is where scan001.ivs and
  // scan001.xt1 in the first two rows come from.
  std::strcpy(g_bufferTable[0]->buffername, "scan001");
  const DataFolder keptFolder = g_dataFolder;
  g_dataFolder = DataFolder{};
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", root.c_str());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "Undo")));
  const int32_t undoCount = g_undoCount;
  // The undo copy is numbered from this counter. Starting at 0 makes the next copy number 1 and
  // its file Undo/UNDO1.ivs, whatever earlier tests did; the Undo folder is made above so that the
  // copy can be written.
  g_undoCount = 0;
  SpectroscopyPage* kept[2] = {g_spectroscopyPages[0], g_spectroscopyPages[1]};
  g_spectroscopyPages[0] = page.get();
  g_spectroscopyPages[1] = nullptr;
  RecorderOrderLog log;
  RegisterSpectroscopyServices(&log);

  // savedAfter is used twice: it is the flag expected on the curves, and 1 also means that the
  // curves' file must stand in the recent list. The two go together in all four rows. An empty
  // recorder list means that the recorder must not be called at all.
  struct Case {
    const char* what;
    std::function<void()> save;
    const char* curves;  // the curves' file, below the program folder
    int32_t savedAfter;
    std::vector<std::string> recorder;
  } cases[] = {
      {"Save Data as one file",
       [] {
         g_scanSettings.Combine_files = 1;
         SaveDataCommand(235, nullptr);
       },
       "scan001.ivs",
       1,
       {"save 0 " + root + "scan001.xt1"}},
      {"Save Data as a split set",
       [] {
         g_scanSettings.Combine_files = 0;
         SaveDataCommand(235, nullptr);
       },
       "scan001.ivs",
       1,
       {"save 0 " + root + "scan001.xt1"}},
      {"the undo copy", [] { BackupForUndo(0, 1); }, "Undo/UNDO1.ivs", 0, {}},
      {"the copy kept on the way into VIEW mode",
       [this] {
         // Without this answer the function could not go on to write: it asks first whether the
         // data are to be kept. "templ" is the stem of the name, and buffer 0 turns it into
         // templ0.
         messages.QueueAnswer(kIdYes);  // keep the data in the buffers
         EXPECT_EQ(KeepBuffersInTempFiles("templ"), 1);
       },
       "templ0.ivs",
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first two rows write the same curves' file. Removing it beforehand makes the check of
    // its existence prove that this row wrote it, and avoids a question about overwriting it.
    QDir(QString::fromStdString(root)).remove("scan001.ivs");
    std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
    FillY(0, {1, 2});
    page->dataSaved[0] = 0;
    log.calls.clear();

    c.save();

    EXPECT_TRUE(Exists(c.curves));
    EXPECT_EQ(page->dataSaved[0], c.savedAfter);
    EXPECT_EQ(log.calls, c.recorder);
    EXPECT_EQ(InRecentList(root + c.curves), c.savedAfter == 1);
  }

  RegisterSpectroscopyServices(nullptr);
  g_spectroscopyPages[0] = kept[0];
  g_spectroscopyPages[1] = kept[1];
  g_undoCount = undoCount;
  g_dataFolder = keptFolder;
  FreeBufferMemory();
  InitBufferRecords();
  StoreBufferCount(count);
}

// Recorders whose recordings are not saved; a recording is written as a recorder writes it,
// through the checked write, with bytes of its own.
class WritingRecorders : public SpectroscopyServicesStandIn {
 public:
  bool IsRecordingSaved(int) override { return false; }
  int SaveRecorderData(int slot, const std::string& path) override
  {
    FileStream file;
    // The parts run from left to right and stop at the first failure, so Commit is reached only
    // after a successful open and write. The conditional applies to the whole chain: 0 if all
    // three succeed, otherwise -1.
    return file.OpenChecked(path, false) && file.Write(FormatC("recording %d", slot)) && file.Commit() ? 0 : -1;
  }
};

// Save Data of the image buffers puts the unsaved curves and the unsaved recording of the live pages
// beside the image file, the electrochemistry page's first. Each of those files that is there
// already is asked about, named as the write lands on it (the spelling found where no file has the
// page's own), and Yes replaces exactly that file while No leaves it; nothing else changes but the
// image file.
TEST_F(ViewerFileTest, SaveDataAsksAboutEachPageFileItPutsBesideTheImageAndWritesThatFile)
{
  InitBufferRecords();
  const int32_t count = LoadBufferCount();
  StoreBufferCount(1);
  g_scanSettings = ScanSettings{};
  g_scanSettings.Combine_files = 1;
  for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->samples_x = g_bufferTable[b]->samples_y = 4;
  ASSERT_EQ(AllocateBufferMemory(), 1);
  g_bufferTable[0]->op_mode = 'S';
  StoreValidCount(*g_bufferTable[0], 16);
  std::strcpy(g_bufferTable[0]->buffername, "img");
  state.Keep(g_currentBuffer);
  g_currentBuffer = 0;
  const DataFolder keptFolder = g_dataFolder;
  // A folder of its own keeps the other files of the test, such as those under Plots, out of the
  // snapshots, so a whole folder can be compared before and after a save.
  const std::string box = root + "box/";
  g_dataFolder = DataFolder{};
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", box.c_str());
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->pageKind = 1;
  ec->viewerSlot = 1;
  std::strcpy(ec->profileName, "iv");
  SpectroscopyPage* kept[2] = {g_spectroscopyPages[0], g_spectroscopyPages[1]};
  g_spectroscopyPages[0] = page.get();
  WritingRecorders recorders;
  RegisterSpectroscopyServices(&recorders);
  // Maps each file name to its bytes. Hidden files are included, so a temporary file left behind
  // under a dotted name would also show up as a difference.
  const auto snapshot = [&box] {
    std::map<std::string, std::string> files;
    for (const QString& name : QDir(QString::fromStdString(box)).entryList(QDir::Files | QDir::Hidden))
      files[name.toStdString()] = ReadBytes(box + name.toStdString());
    return files;
  };

  // answers and asked run in parallel. Where IMG.XT1 and img.xt1 both exist, the exact spelling
  // wins and the other is neither asked about nor changed; where IMG.IVS stands alone, it is asked
  // about and written under that spelling. A file not there before is written without a question,
  // as img.ivs is in the third row. The rows with two spellings need a file system that tells
  // letter case apart.
  const struct {
    bool ecPage;
    std::vector<const char*> files;  // there before the save
    std::vector<int> answers;
    std::vector<const char*> asked;    // the files named, in order
    std::vector<const char*> written;  // beside img.STP
  } rows[] = {
      {false, {"img.ivs", "img.xt1"}, {kIdYes, kIdYes}, {"img.ivs", "img.xt1"}, {"img.ivs", "img.xt1"}},
      {false, {"img.ivs", "img.xt1"}, {kIdNo, kIdNo}, {"img.ivs", "img.xt1"}, {}},
      {false, {"img.xt1"}, {kIdNo}, {"img.xt1"}, {"img.ivs"}},
      {false, {"IMG.IVS", "Img.Xt1"}, {kIdYes, kIdYes}, {"IMG.IVS", "Img.Xt1"}, {"IMG.IVS", "Img.Xt1"}},
      {false, {"IMG.XT1", "img.xt1"}, {kIdYes}, {"img.xt1"}, {"img.ivs", "img.xt1"}},
      {true,
       {"img.ech", "IMG.XTS", "img.ivs", "img.xt1"},
       {kIdYes, kIdNo, kIdNo, kIdYes},
       {"img.ech", "IMG.XTS", "img.ivs", "img.xt1"},
       {"img.ech", "img.xt1"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.files.front()) + (row.ecPage ? " with the electrochemistry page" : ""));
    ASSERT_TRUE(QDir(QString::fromStdString(box)).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(box)));
    // Each file begins with a text that contains its own name, so a replaced file is recognised by
    // its content even though its name stays the same.
    for (const char* file : row.files) WriteBytes(box + file, std::string("kept ") + file);
    const std::map<std::string, std::string> before = snapshot();
    g_spectroscopyPages[1] = row.ecPage ? ec.get() : nullptr;
    FillY(0, {1, 2});
    page->dataSaved[0] = 0;
    // The cleared flag is what gives this page curves to write, although no curve was ever filled
    // in: a page just made has nothing to transfer. It has to be cleared in each row, since a
    // successful save sets it.
    ec->dataSaved[0] = 0;
    messages.Clear();
    for (int answer : row.answers) messages.QueueAnswer(answer);

    RunBufferMenuCommand(kMenuSaveData, nullptr);

    std::vector<std::string> asked, expectedAsked;
    for (const MessageBoxRequest& request : messages.Boxes()) asked.push_back(request.text);
    for (const char* file : row.asked) expectedAsked.push_back(box + file + " already exists! Overwrite ?");
    // The lists are compared whole, so a missing question, an extra one, a different order or any
    // other message box fails the row.
    EXPECT_EQ(asked, expectedAsked);
    const std::map<std::string, std::string> after = snapshot();
    // The expected folder starts as the old one and takes over the new bytes of the image file and
    // of the files listed as written. The comparison at the end therefore fails for a file that
    // was changed, added or lost without being listed, which includes a file answered with No.
    std::map<std::string, std::string> expected = before;
    ASSERT_EQ(after.count("img.STP"), 1u);
    expected["img.STP"] = after.at("img.STP");
    for (const char* file : row.written) {
      EXPECT_EQ(after.count(file), 1u) << file;
      // Skips the lookups below, because at() would throw for a file that is absent; the miss has
      // been recorded by the check just above.
      if (after.count(file) == 0) continue;
      EXPECT_NE(after.at(file), std::string("kept ") + file);
      expected[file] = after.at(file);
    }
    EXPECT_EQ(after, expected);
  }

  RegisterSpectroscopyServices(nullptr);
  g_spectroscopyPages[0] = kept[0];
  g_spectroscopyPages[1] = kept[1];
  g_dataFolder = keptFolder;
  FreeBufferMemory();
  InitBufferRecords();
  StoreBufferCount(count);
}

TEST_F(ViewerFileTest, ANewPageHasNothingToWriteBesideAnImageFileOrItsUndoCopy)
{
  // A page that has neither measured nor read anything since it was made.
  auto fresh = std::make_unique<SpectroscopyPage>();
  std::strcpy(fresh->profileName, "iv");
  // Mode 1 is the transfer beside an image file the operator saves, mode 4 the one beside an undo
  // copy. Both have to recognise the untouched page, or an empty curve file would appear beside
  // each image.
  for (int mode : {1, 4}) {
    char path[256];
    std::snprintf(path, sizeof path, "%simage%d.STP", root.c_str(), mode);
    EXPECT_EQ(TransferPageFile(*fresh, mode, path, sizeof path), kNothingToTransfer) << "mode " << mode;
    EXPECT_FALSE(Exists(FormatC("image%d.ivs", mode))) << "mode " << mode;
  }
  EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(ViewerFileTest, UndoTransferWritesSilentlyKeepsTheSavedFlagAndStaysOutOfTheRecentList)
{
  FillY(0, {1, 2});
  page->dataSaved[0] = 0;
  std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
  char path[256];
  std::snprintf(path, sizeof path, "%sUNDO1.STP", root.c_str());
  // Mode 4 returns 0 and writes the file just as mode 1 does; the difference lies in the checks
  // that follow. If it marked the curves saved, the operator could close the page without being
  // asked and lose them.
  EXPECT_EQ(TransferPageFile(*page, 4, path, sizeof path), 0);
  EXPECT_TRUE(Exists("UNDO1.ivs"));
  EXPECT_EQ(page->dataSaved[0], 0) << "the operator's data are still unsaved";
  EXPECT_FALSE(InRecentList(root + "UNDO1.ivs"));
  EXPECT_TRUE(messages.Boxes().empty());
}

// Closing a page writes its settings into the preference set's settings file. That file holds no
// curves, so curves not yet saved stay unsaved (and are asked about); a data file marks them saved.
TEST_F(ViewerFileTest, SavingTheSettingsLeavesUnsavedCurvesUnsavedAndADataFileMarksThemSaved)
{
  state.Keep(g_settingsFileNames);
  const std::string set = root + "Preferences/kept/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(set)));
  std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "kept");
  FillY(0, {1, 2});
  page->dataSaved[0] = page->dataSaved[1] = 0;
  const std::string settings = PageSettingsPath(*page, DataFileExtension(*page));
  // rfind with position 0 tests for a prefix. The settings path must lie in the prepared
  // preference set; the ASSERT stops the test before the next call could write a settings file
  // anywhere else.
  ASSERT_EQ(settings.rfind(set, 0), 0u) << settings;
  SavePageEpilog(*page);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(settings))) << "the settings were written";
  EXPECT_TRUE(messages.Boxes().empty());
  EXPECT_EQ(page->dataSaved[0], 0);
  EXPECT_EQ(page->dataSaved[1], 0);
  EXPECT_TRUE(HoldsUnsavedCurves(*page));

  ASSERT_EQ(SaveDataFile(*page, root + "curve.ivs", true, 0, false), 0);
  EXPECT_EQ(page->dataSaved[0], 1);
  // Only buffer 0 was filled, yet the second flag is set too: one data file covers the page's
  // buffers together, so after it nothing is left that would count as unsaved.
  EXPECT_EQ(page->dataSaved[1], 1);
  EXPECT_FALSE(HoldsUnsavedCurves(*page));
}

// The page's recorder as the profile switch reaches it: whether it holds a recording never saved,
// and what it was asked to do, with the number of boxes raised by then.
class SwitchedRecorder : public SpectroscopyServicesStandIn {
 public:
  explicit SwitchedRecorder(const TestMessageService& boxes) : boxes_(boxes) {}
  // One flag feeds both answers, so the recorder knows two states: a recording that was never
  // saved, or no recording at all, which also counts as saved.
  bool HasRecording(int) override { return unsaved; }
  bool IsRecordingSaved(int) override { return !unsaved; }
  void StopRecording(int) override { Log("StopRecording"); }
  int SaveRecorderFile(int, const std::string&) override
  {
    Log("SaveRecorderFile");
    return 0;
  }
  void LoadRecorderFile(int, const std::string&) override { Log("LoadRecorderFile"); }
  bool unsaved = false;
  std::vector<std::string> asked;

 private:
  // Adds the number of boxes raised so far, for example "StopRecording after 1". An entry ending
  // in 0 where a question was due would mean that the recorder was touched before the operator had
  // answered.
  void Log(const char* what) { asked.push_back(std::string(what) + " after " + std::to_string(boxes_.Boxes().size())); }
  const TestMessageService& boxes_;
};

// The new profile's settings empty the page's curves and reload its recorder: curves or a
// recording never saved are named in one question before anything changes; Cancel keeps the
// profile, the curves and the recorder untouched, OK switches.
TEST_F(ViewerFileTest, SwitchingProfileAsksBeforeDiscardingUnsavedWorkAndListsTheSettingsLoaded)
{
  const std::string set = root + "Preferences/test/";
  QDir().mkpath(QString::fromStdString(set));
  std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "test");
  ASSERT_EQ(SaveProfile(DefaultIvProfile(), root + "Plots/second.pro"), 0);
  auto second = std::make_unique<SpectroscopyPage>();
  ASSERT_EQ(LoadProfile(*second, "second"), 0);
  std::strcpy(second->profileName, "second");
  // 300 is a marker: the page can have this number of channels after the switch only if the
  // settings file second.ivs was really loaded.
  second->data_channels = 300;
  ASSERT_EQ(SaveDataFile(*second, set + "second.ivs", false, 0, false), 0);
  SwitchedRecorder recorder(messages);
  RegisterSpectroscopyServices(&recorder);
  // A failing ASSERT returns from the middle of the test. The destructor still runs then, and
  // because the guard is declared after the recorder it runs before the recorder is destroyed.
  struct Unregister {
    ~Unregister() { RegisterSpectroscopyServices(nullptr); }
  } unregister;

  EXPECT_EQ(SwitchPageProfile(*page, "IV", nullptr), -1) << "the same profile in another letter case";

  struct Case {
    const char* what;
    bool curvesSaved, recordingUnsaved;
    const char* question;  // null: nothing to ask
  };
  const Case cases[] = {
      {"curves never saved", false, false,
       "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nSwitch the profile anyway ?"},
      {"curves saved, a recording never saved", true, true,
       "Unsaved signal-versus-time recordings will be lost.\nSwitch the profile anyway ?"},
      {"curves saved, no recording", true, false, nullptr},
  };
  const std::vector<std::string> switched = {"StopRecording after 1", "SaveRecorderFile after 1",
                                             "LoadRecorderFile after 1"};
  for (const Case& c : cases) {
    for (const int answer : {kIdCancel, kIdOk}) {
      // A case without a question has nothing to cancel, so it is run once, with OK as the answer
      // that leads to the checks of a completed switch.
      if (!c.question && answer == kIdCancel) continue;
      SCOPED_TRACE(std::string(c.what) + (answer == kIdOk ? ", OK" : ", Cancel"));
      // A completed switch leaves the page on "second", and asking for the same profile again
      // returns -1. A new page on "iv" gives each run the same start.
      page = std::make_unique<SpectroscopyPage>();
      ASSERT_EQ(LoadProfile(*page, "iv"), 0);
      std::strcpy(page->profileName, "iv");
      FillY(0, {1, 2});
      page->dataSaved[0] = c.curvesSaved ? 1 : 0;
      recorder.unsaved = c.recordingUnsaved;
      recorder.asked.clear();
      messages.Clear();
      if (c.question) messages.QueueAnswer(answer);

      const int result = SwitchPageProfile(*page, "second", nullptr);

      const std::vector<MessageBoxRequest> boxes = messages.Boxes();
      if (c.question) {
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.question);
      }
      if (answer == kIdCancel) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_STREQ(page->profileName, "iv");
        EXPECT_EQ(page->buffers[0].points[0].valid, 1u);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(recorder.asked.empty()) << recorder.asked.front();
        continue;
      }
      EXPECT_EQ(result, 0);
      EXPECT_STREQ(page->profileName, "second");
      EXPECT_EQ(page->data_channels, 300);
      std::vector<std::string> expected = switched;
      if (!c.question)
        for (std::string& step : expected) step.back() = '0';
      EXPECT_EQ(recorder.asked, expected) << "the recorder is stopped and reloaded after the question";
      EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(set + "iv.ivs"))) << "the present settings are kept";
      EXPECT_TRUE(InRecentList(set + "second.ivs"))
          << "the new profile's settings file is loaded as a file of its kind";
      EXPECT_FALSE(InRecentList(set + "iv.ivs")) << "saving the settings lists nothing";
    }
  }
  std::memset(g_settingsFileNames.preferenceSet, 0, sizeof g_settingsFileNames.preferenceSet);
}

// Slots described by hand: which have a frame, which are hidden, which hold data.
class SlotTable : public ViewerSlotProbe {
 public:
  // The three sets are independent of each other, so a slot can hold data without having a frame;
  // the tests have to keep the combinations sensible themselves.
  bool HasFrame(int slot) const override { return framed.count(slot) != 0; }
  bool IsHidden(int slot) const override { return hidden.count(slot) != 0; }
  bool HoldsData(int slot) const override { return withData.count(slot) != 0; }
  std::set<int> framed, hidden, withData;
};

TEST_F(ViewerFileTest, FirstStartSettingsFilesCarryTheDefaultOverlayColours)
{
  // The files are written below root and read back with the ordinary loader, so the check covers
  // the text of the defaults and their reading together.
  ASSERT_TRUE(WriteDefaultSpectroscopyFiles(root, false));
  auto viewer = Viewer();
  int other = 0, select = 0;
  ASSERT_EQ(LoadDataFile(*viewer, root + "Preferences/default/STM IV spectroscopy.ivs", -1, &other, &select, true), 0);
  // A black, B red, D blue, Z light grey (250): colours as 0x00BBGGRR.
  EXPECT_EQ(viewer->overlayColors[0], 0x000000);
  // Overlay colours are indexed by letter, counting A as 0: B is 1, D is 3 and Z is 25. Red stands
  // in the lowest byte, and the 250 of the grey is FA in each of the three bytes.
  EXPECT_EQ(viewer->overlayColors[1], 0x0000FF);
  EXPECT_EQ(viewer->overlayColors[3], 0xFF0000);
  EXPECT_EQ(viewer->overlayColors[25], 0xFAFAFA);
}

TEST_F(ViewerFileTest, FirstStartSettingsFilesCarryThePagesStartingValues)
{
  // 200 points per sweep with a user count of 1000, dz 0.1 in 5 steps, log axes from 0.1 to 100,
  // an electrochemistry pulse of 1 s.
  ASSERT_TRUE(WriteDefaultSpectroscopyFiles(root, false));
  // A controller model of 200 or more takes a user count above 400 as it stands.
  const int32_t model = g_controllerModel;
  g_controllerModel = 300;
  for (int kind : {0, 1}) {
    const std::string name = DefaultProfileName(kind, 'S') + (kind == 1 ? ".ech" : ".ivs");
    SCOPED_TRACE(name);
    auto viewer = Viewer();
    // The kind is set before loading, because a viewer made by the fixture has to become an
    // electrochemistry page to read the .ech file as its own.
    viewer->pageKind = kind;
    int other = 0, select = 0;
    ASSERT_EQ(LoadDataFile(*viewer, root + "Preferences/default/" + name, -1, &other, &select, true), 0);
    EXPECT_EQ(viewer->data_channels, 200);
    EXPECT_EQ(viewer->user_channels, 1000);
    EXPECT_FLOAT_EQ(viewer->sweep_arg_1, 0.1f);
    EXPECT_FLOAT_EQ(viewer->sweep_arg_2, 5.0f);
    EXPECT_FLOAT_EQ(viewer->pulse_length_s, 1.0f);
    for (int plot = 0; plot < 3; ++plot) {
      EXPECT_FLOAT_EQ(viewer->input_low_log[plot], 0.1f) << plot;
      EXPECT_FLOAT_EQ(viewer->input_hi_log[plot], 100.0f) << plot;
    }
  }
  g_controllerModel = model;
}

TEST(ViewerSlots, TheSearchTakesTheFirstSlotOfTheKindThatIsEmptyHiddenOrWithoutData)
{
  SlotTable busy;
  // Starts with all 32 slots framed, visible and full, the state in which no search can succeed.
  // The rows below each free one or two slots from a copy of this table.
  for (int slot = 0; slot < 32; ++slot) busy.framed.insert(slot), busy.withData.insert(slot);
  EXPECT_EQ(FindFreeSlot(0, false, busy), -1);
  EXPECT_EQ(FindFreeSlot(1, true, busy), -1);

  // -1 in a slot column means that this change is not made: erasing -1 removes nothing, and
  // inserting it hides a slot number the table does not have. In these rows kind 0 is given even
  // slots and kind 1 odd ones, which is why freeing slot 6 does not help kind 1.
  struct Case {
    const char* what;
    int kind;
    bool viewOnly;
    int unframed;  // a slot without a viewer
    int hidden;    // a viewer that is hidden
    int noData;    // a visible viewer without data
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
    // A slot without a viewer cannot hold data, so both entries go. In the last row slot 20 has no
    // frame and slot 4 is visible but empty; 4 is taken, so the lower number decides and not the
    // reason why a slot is free.
    table.withData.erase(c.unframed);
    table.hidden.insert(c.hidden);
    table.withData.erase(c.noData);
    EXPECT_EQ(FindFreeSlot(c.kind, c.viewOnly, table), c.expected) << c.what;
  }
}

TEST(ViewerSlots, MenuStatesFollowTheVisiblePage)
{
  auto has = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  const ViewerMenuStates saving = MenuStatesFor(ViewerPage::Spectroscopy, false, true);
  EXPECT_TRUE(has(saving.greyed, kCmdSaveDataAs)) << "Save As waits while automatic saving is on";
  EXPECT_TRUE(has(saving.enabled, kCmdAutoSave));
  EXPECT_TRUE(has(saving.greyed, kCmdFilenameIncrement)) << "automatic saving numbers its own files";
  EXPECT_TRUE(has(MenuStatesFor(ViewerPage::Spectroscopy, false, false).enabled, kCmdFilenameIncrement));
  const ViewerMenuStates viewing = MenuStatesFor(ViewerPage::Spectroscopy, true, false);
  EXPECT_TRUE(has(viewing.enabled, kCmdSaveDataAs));
  EXPECT_TRUE(has(viewing.greyed, kCmdAutoSave)) << "a view-only page never saves automatically";
  EXPECT_TRUE(has(viewing.greyed, kCmdFilenameIncrement));
  // Automatic saving is on here too, yet Save As stays enabled: the rule that it waits for
  // automatic saving applies to the spectroscopy page and not to the recorder.
  const ViewerMenuStates recorder = MenuStatesFor(ViewerPage::Recorder, false, true);
  EXPECT_TRUE(has(recorder.enabled, kCmdSaveDataAs));
  EXPECT_TRUE(has(recorder.greyed, kCmdPrintData));
  const ViewerMenuStates buffers = MenuStatesFor(ViewerPage::MultiBuffer, false, false);
  EXPECT_TRUE(has(buffers.greyed, kCmdSaveAsText));
  // The whole list is compared, so on this page Save As must be the one enabled entry; an
  // additional one would fail the test as well.
  EXPECT_EQ(buffers.enabled, std::vector<int>{kCmdSaveDataAs});
}

TEST(ViewerPrinting, PlotsStackFromTheTopWithTheirLabelLines)
{
  // The plots run from top to bottom with channel 0 last, and a labelY of -1 means no label line.
  // A label stands 10 below the plot above it and its own plot starts 20 lower: with split 1 the
  // upper plot ends at 239, the label is at 249 and the next plot runs from 269 to 439.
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
  // 198 + 5 = 203 lies past the 200 points of the curve, so the read wraps to 203 - 200 = 3. The
  // second check, 10 + 5 = 15, stays inside and is not changed.
  EXPECT_EQ(CursorReadIndex(198, 5, 200), 3) << "the shifted read wraps past the curve's end";
  EXPECT_EQ(CursorReadIndex(10, 5, 200), 15);
}

TEST(ViewerSlots, SeveralChosenNamesAreOpenedInTheOrderTheSystemVersionCalls)
{
  using Names = std::vector<std::string>;
  // The rows show three orders. Version 5.1 moves the first name to the end, so a b c d becomes b
  // c d a. Version 5.0 exchanges the first and the last and leaves the middle, giving d b c a. The
  // other versions listed keep the order given, and a single name stays as it is.
  struct Case {
    int major, minor;
    Names chosen, opened;
  } cases[] = {
      {5, 1, {"a", "b", "c", "d"}, {"b", "c", "d", "a"}},
      {5, 1, {"a", "b"}, {"b", "a"}},
      {5, 0, {"a", "b", "c", "d"}, {"d", "b", "c", "a"}},
      {5, 0, {"a", "b", "c"}, {"c", "b", "a"}},
      {5, 0, {"a"}, {"a"}},
      {5, 1, {"a"}, {"a"}},
      {5, 2, {"a", "b", "c"}, {"a", "b", "c"}},
      {6, 1, {"a", "b", "c"}, {"a", "b", "c"}},
      {0, 0, {"a", "b", "c"}, {"a", "b", "c"}},
  };
  for (Case& c : cases) {
    // The names are reordered in place, so a copy is passed and the row keeps its chosen list.
    Names names = c.chosen;
    OrderChosenNames(names, c.major, c.minor);
    EXPECT_EQ(names, c.opened) << c.major << "." << c.minor << " with " << c.chosen.size() << " names";
  }
}

// Fixture for the printed text. It names the input channels 2 and 4, which the tests choose for
// the second and third plot, and gives them different units so that a label or a cursor line shows
// which channel it was made from.
class PrintedPageTest : public FileTest {
 protected:
  void SetUp() override
  {
    FileTest::SetUp();
    std::strcpy(page->inputChannels[2].name, "In3");
    std::strcpy(page->inputChannels[2].unit, "V");
    std::strcpy(page->inputChannels[4].name, "In5");
    std::strcpy(page->inputChannels[4].unit, "pA");
  }
  std::vector<PrintedLine> Lines() const
  {
    // Date and time are fixed texts handed in by the caller, so the printed lines do not depend on
    // when the test runs.
    return PrintedTextLines(*page, "Current vs Bias", "Bias", "01.02.2026", "10:20:30");
  }
  // The first line that starts with `prefix`.
  static const PrintedLine* Find(const std::vector<PrintedLine>& lines, const std::string& prefix)
  {
    // The pointer returned refers into the vector passed in, so the caller has to keep that
    // vector; the tests store the result of Lines() before they search it. A line shorter than the
    // prefix does not match.
    for (const PrintedLine& line : lines)
      if (line.text.compare(0, prefix.size(), prefix) == 0) return &line;
    return nullptr;
  }
};

// The label lines carry each channel's axis label, derived as the first channel's display mode says.
TEST_F(PrintedPageTest, LabelLinesCarryTheChannelsAxisLabel)
{
  page->split_plot_id = 3;
  page->aux_input_id = 2;
  page->ch3_input_id = 4;
  // Collects the labels over both modes: three lines in raw mode, then three for the slope, which
  // gives the six texts compared at the end. Split 3 is needed for all three channels to have a
  // label line.
  std::vector<std::string> labels;
  for (int mode : {0, 1}) {
    page->displayMode[0] = page->displayMode[1] = page->displayMode[2] = mode;
    for (const PrintedLine& line : Lines())
      if (line.text.find(" channel: ") != std::string::npos) labels.push_back(line.text);
  }
  // "%s [%s]" raw; "d%s/d%s [%s]" for the slope, its unit "uY/ uX", or " " when the two are equal.
  EXPECT_EQ(labels, (std::vector<std::string>{"3rd channel: In5 [pA]", "2nd channel: In3 [V]",
                                              "1st channel: Current [nA]", "3rd channel: dIn5/dBias [pA/ V]",
                                              "2nd channel: dIn3/dBias [ ]", "1st channel: dCurrent/dBias [nA/ V]"}));
}

TEST_F(PrintedPageTest, TextsFollowThePlotsOfEachSplit)
{
  // The text starts 12 below the last plot and goes on in steps of 12. With split 1 the plot ends
  // at 439, so the cursors stand at 451, 463, 475 and 487, "No data." at 499 and the comments at
  // 511. Each plotted channel has two cursor lines.
  struct Expect {
    const char* prefix;
    int x, y;  // y -1: the line must be missing
  };
  struct Case {
    int split;
    // 99 stands for a second input without a channel. Its two cursor lines are left out and the
    // rest moves up: with split 1 "No data." stands at 475, where "Cursor 3:" would otherwise be.
    int secondInput;
    std::vector<Expect> lines;
  } cases[] = {
      {0,
       2,
       {{"File: ", 300, 20},
        {"Plot: Current vs Bias", 300, 32},
        {"Date: 01.02.2026 10:20:30", 300, 44},
        {"Cursor 1:", 300, 481},
        {"Cursor 2:", 300, 493},
        {"Cursor 3:", 0, -1},
        {"No data.", 300, 505},
        {"Comments:", 300, 517},
        {"1st channel", 0, -1}}},
      {1,
       2,
       {{"1st channel: Current", 300, 249},
        {"2nd channel", 0, -1},
        {"Cursor 1:", 300, 451},
        {"Cursor 2:", 300, 463},
        {"Cursor 3:     0.000V,  0.000V", 300, 475},
        {"Cursor 4:", 300, 487},
        {"No data.", 600, 499},
        {"Comments:", 300, 511}}},
      {1,
       99,
       {{"1st channel: Current", 300, 249}, {"Cursor 2:", 300, 463}, {"Cursor 3:", 0, -1}, {"No data.", 600, 475}}},
      {2,
       99,
       {{"Signal versus Time", 300, 69},
        {"1st channel: Current", 300, 359},
        {"Cursor 1:", 300, 651},
        {"Cursor 3:", 0, -1},
        {"No data.", 600, 675}}},
      {3,
       2,
       {{"3rd channel: In5", 300, 69},
        {"2nd channel: In3", 300, 269},
        {"1st channel: Current", 300, 469},
        {"Cursor 1:", 300, 671},
        {"Cursor 5:     0.000V,  0.000pA", 300, 719},
        {"Cursor 6:", 300, 731},
        {"No data.", 600, 743},
        {"Comments:", 300, 755}}},
  };
  for (const Case& c : cases) {
    page->split_plot_id = c.split;
    page->aux_input_id = c.secondInput;
    page->ch3_input_id = 4;
    const std::vector<PrintedLine> lines = Lines();
    for (const Expect& e : c.lines) {
      const PrintedLine* line = Find(lines, e.prefix);
      // A line that is expected to be absent is settled first, because the ASSERT below would end
      // the test at a null pointer that is correct here.
      if (e.y < 0) {
        EXPECT_EQ(line, nullptr) << "split " << c.split << ": " << e.prefix;
        continue;
      }
      ASSERT_NE(line, nullptr) << "split " << c.split << ": " << e.prefix;
      EXPECT_EQ(line->x, e.x) << "split " << c.split << ": " << e.prefix;
      EXPECT_EQ(line->y, e.y) << "split " << c.split << ": " << e.prefix;
    }
  }
}

TEST_F(PrintedPageTest, CursorLinesReadTheShiftedPointAndKeepTheirLastValuesOutsideTheSweep)
{
  FillY(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (int i = 0; i < 10; ++i) page->buffers[0].points[i].x = 0.1f * i;
  page->cursors[0] = 2;
  page->cursors[1] = 5;
  // Shifts the reading of y by one point, while x is still taken at the cursor itself. Cursor 1 at
  // index 2 therefore shows x = 0.1 * 2 = 0.200 with y from index 3, which is 3.000; cursor 2 at
  // index 5 shows 0.500 and 6.000.
  page->first_channel = 1;
  std::vector<PrintedLine> lines = Lines();
  ASSERT_NE(Find(lines, "Cursor 1:"), nullptr);
  EXPECT_EQ(Find(lines, "Cursor 1:")->text, "Cursor 1:     0.200V,  3.000nA");
  EXPECT_EQ(Find(lines, "Cursor 2:")->text, "Cursor 2:     0.500V,  6.000nA");

  // Relative to the baseline y = 10 x, and a second cursor that left the sweep.
  page->baseline_rel = page->baserel_cursor = 1;
  // The baseline is evaluated at the unshifted x: 10 * 0.2 + 0 = 2, and 3 - 2 leaves the 1.000 nA
  // expected. With the x of the shifted point, 0.3, the result would be 0.
  page->baselineA = 10;
  page->baselineB = 0;
  // -1 is no point of the curve, so the second line reads nothing new and repeats the values
  // worked out just before it, those of cursor 1.
  page->cursors[1] = -1;
  lines = Lines();
  EXPECT_EQ(Find(lines, "Cursor 1:")->text, "Cursor 1:     0.200V,  1.000nA");
  EXPECT_EQ(Find(lines, "Cursor 2:")->text, "Cursor 2:     0.200V,  1.000nA");
}

TEST_F(PrintedPageTest, CommentsStandBesideTheirCaptionOneLineEach)
{
  // Mixes both kinds of line ending. If only the newline were taken as the separator, the first
  // line would keep a carriage return at its end and differ from the text expected below.
  std::strcpy(page->comments, "tip changed\r\nafter sweep 3\nok");
  const std::vector<PrintedLine> lines = Lines();
  const PrintedLine* caption = Find(lines, "Comments:");
  ASSERT_NE(caption, nullptr);
  // The comments are the last lines of the page, one entry for each of the three lines of text.
  // The first shares the caption's height and stands 70 to the right of it, at 370; the others
  // follow in steps of 12.
  const std::vector<PrintedLine> after(lines.end() - 3, lines.end());
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].text, "tip changed");
  EXPECT_EQ(after[0].x, 370);
  EXPECT_EQ(after[0].y, caption->y);
  EXPECT_EQ(after[1].text, "after sweep 3");
  EXPECT_EQ(after[1].y, caption->y + 12);
  EXPECT_EQ(after[2].text, "ok");
  EXPECT_EQ(after[2].y, caption->y + 24);
}

TEST_F(PrintedPageTest, HeadingWritesTheDisplayModeWithTheProfilesSymbols)
{
  // The sub-mode chooses among the forms of mode 2; for the other modes the rows leave it at 0.
  // Sub-mode 5 gives an entirely empty heading, without even the "vs" part. \xB2 is the
  // superscript two as a single Latin-1 byte.
  struct Case {
    int mode, subMode;
    const char* heading;
  } cases[] = {
      {0, 0, "Current vs Sample Bias"},
      {1, 0, "dI/dV vs Sample Bias"},
      {3, 0, "dlnI/dlnV vs Sample Bias"},
      {2, 0, "dI/dV over I/V vs Sample Bias"},
      {2, 1, "dI/dV over I vs Sample Bias"},
      {2, 2, "dI/dV over V vs Sample Bias"},
      {2, 3, "d\xB2I/dV\xB2 vs Sample Bias"},
      {2, 4, "I/V vs Sample Bias"},
      {2, 5, ""},
      {2, 6, "dlnI/dV vs Sample Bias"},
      {2, 7, "(dlnI/dV)\xB2 vs Sample Bias"},
  };
  // The heading follows the selected plot, so mode and sub-mode are set at index 1; a heading
  // built from index 0 would not change from row to row.
  page->selectedPlot = 1;
  for (const Case& c : cases) {
    page->displayMode[1] = c.mode;
    page->displaySubMode[1] = c.subMode;
    EXPECT_EQ(FormatPrintHeading(*page, "Sample Bias"), c.heading) << c.mode << "/" << c.subMode;
  }
}

TEST_F(PrintedPageTest, CurveXNameSaysWhereTheBiasGoes)
{
  // With data in the buffer the stored target decides and the live one is ignored: 0 is the
  // sample, 1 the probe, 2 the tip. Without data the live target decides, but only if corvan2 is
  // true. The last three rows leave the plain "Bias" although the stored target is the probe,
  // because the output or display code does not call for the longer name.
  struct Case {
    const char* what;
    const char* output1;
    const char* display;
    bool data;
    int stored, live;
    bool corvan2;
    const char* name;
  } cases[] = {
      {"stored on the probe", "S1", "X1", true, 1, 2, false, "Probe Bias"},
      {"stored on the sample", "S1", "X1", true, 0, 2, false, "Sample Bias"},
      {"stored on the tip", "S1", "X1", true, 2, 0, true, "Bias"},
      {"no data, live on the tip", "S1", "X1", false, 1, 2, true, "Bias"},
      {"no data, older electronics", "S1", "X1", false, 1, 1, false, "Bias"},
      {"no data, live on the probe", "S1", "X1", false, 0, 1, true, "Probe Bias"},
      {"no data, live on the sample", "S1", "X1", false, 1, 0, true, "Sample Bias"},
      {"a time axis", "T1", "X1", true, 1, 1, true, "Bias"},
      {"another output", "S2", "X1", true, 1, 1, true, "Bias"},
      {"display digit 7", "S1", "X7", true, 1, 1, true, "Bias"},
  };
  for (const Case& c : cases) {
    SetCode(*page, 1, c.output1);
    SetCode(*page, 4, c.display);
    // Empties the buffer first, since the curve of an earlier row would otherwise make a row
    // without data count as one with data.
    page->buffers[0] = {};
    if (c.data) FillY(0, {1, 2});
    page->bufferTags[0].biasTarget = c.stored;
    EXPECT_EQ(GetCurveXName(*page, c.live, c.corvan2), c.name) << c.what;
  }
}

TEST_F(PrintedPageTest, ActiveCursorSetsOutputOneFromCursorOnesPoint)
{
  // The first row fulfils all conditions and each later row breaks just one of them, so a failure
  // names the condition that was missed. The curve has 10 points, which makes cursor 10 the first
  // index past its end.
  struct Case {
    const char* what;
    int viewOnly, active, cursor;
    const char* output1;
    bool applied;
    float value;
  } cases[] = {
      {"applied", 0, 1, 4, "S1", true, 0.4f},
      {"a view-only page", 1, 1, 4, "S1", false, -1.0f},
      {"the active cursor off", 0, 0, 4, "S1", false, -1.0f},
      {"a cursor before the sweep", 0, 1, -1, "S1", false, -1.0f},
      {"a cursor past the sweep", 0, 1, 10, "S1", false, -1.0f},
      {"an AC-mode frequency sweep without its window", 0, 1, 4, "M1", false, -1.0f},
  };
  FillY(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // x grows by 0.1 per point, so cursor 4 stands for an output of 0.4. The output range of -2 to 2
  // set below contains all these values, so the range does not alter the result.
  for (int i = 0; i < 10; ++i) page->buffers[0].points[i].x = 0.1f * i;
  page->outputRangeLow = -2;
  page->outputRangeHigh = 2;
  for (const Case& c : cases) {
    // -1 does not occur among the x values 0 to 0.9, so finding it unchanged shows that nothing
    // was applied, not even the value of another point.
    page->controlValues[1] = -1.0f;
    page->viewOnly = c.viewOnly;
    page->active_cursor = c.active;
    page->cursors[0] = c.cursor;
    SetCode(*page, 1, c.output1);
    EXPECT_EQ(ApplyActiveCursorValue(*page), c.applied) << c.what;
    EXPECT_FLOAT_EQ(page->controlValues[1], c.value) << c.what;
  }
}

}  // namespace
}  // namespace quorra::test
