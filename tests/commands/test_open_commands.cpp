// The open and import commands: files chosen in the dialog or named by a path go into the live
// buffers from the current one on, split sets load whole and form a group, raw files are sized and
// decoded by the import options, pictures are pasted, and every failure gives its message.
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>

#include "../data/buffer_test_support.h"
#include "../platform/fifo_stall.h"
#include "analysis/services.h"
#include "app/services.h"
#include "app/shell_state.h"
#include "commands/open_commands.h"
#include "control/line_trip.h"
#include "data/buffer_contrast.h"
#include "data/buffer_data.h"
#include "data/buffer_record.h"
#include "data/channel_names.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/raw_import.h"
#include "data/settings_names.h"
#include "display/recent_files.h"
#include "display/services.h"
#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/file_dialog_service.h"
#include "platform/program_folder.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::test {
namespace {

namespace fs = std::filesystem;

// The "Optimizing" page's boxes as a test sets them, and what the commands asked of the page.
class OptimizingPageFake : public DisplayServicesStandIn {
 public:
  // Answers for the "adjust all on screen" box; a test sets the plain field behind it before it
  // runs a command.
  bool AdjustAllOnScreen() override { return onScreen; }
  bool AdjustAllInGroup() override { return inGroup; }
  // Counts the calls that tick the box. Unticking adds 0 and takes nothing back, so three opens
  // that each tick it leave 3.
  void SetAdjustAllInGroup(bool checked) override { ticked += checked ? 1 : 0; }
  // The window puts the file first in its list.
  void AddRecentFile(const char* path) override { quorra::AddRecentFile(path); }
  bool onScreen = false;
  bool inGroup = false;
  int ticked = 0;
};

// Every test gets its own folder, fresh settings and scripted dialogs. SetUp puts the global state
// the commands read into known values, and the helpers write data files and queue dialog answers.
// A file is written from buffer 0 at the size the buffers have at that moment, so a test sizes the
// buffers, writes its files, and only then fills the buffers it wants to watch.
class OpenCommandTest : public BufferTest {
 protected:
  void SetUp() override
  {
    // The base class comes first: SizeBuffers below works on the buffer records.
    BufferTest::SetUp();
    // The process number and the test's name keep tests that run at the same time in different
    // processes out of each other's folder.
    dir_ = fs::temp_directory_path() / ("quorra_open_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run under the same name goes first, so a test for a missing file
    // can't find an old one.
    fs::remove_all(dir_);
    // This subfolder has the name given to the preference set below.
    fs::create_directories(dir_ / "Preferences" / "default");
    // The closing slash matters: Path and the save calls append a file name to this text without
    // adding a separator.
    folder_ = dir_.string() + "/";
    CopyText(g_programFolder, folder_.c_str());
    CopyText(g_settingsFileNames.preferenceSet, "default");
    // The data folder starts empty, so what a test later reads there was put there by the command
    // or by the test itself.
    CopyText(g_dataFolder.drive, "");
    CopyText(g_dataFolder.directory, "");
    // The menu is global and outlives a test. Tests read its first entries by position, so no
    // older entry may remain.
    for (QString& entry : g_recentFileMenu) entry.clear();
    g_viewOnly = 1;  // most tests start in the view-only state; one enters it
    // These switches are global too. A test that needs another value sets it after this, and the
    // next SetUp brings the common values back.
    g_loadAllImages = true;
    g_fitDiskData = false;
    g_forceContrastAdjust = true;
    g_rawImportOptions = RawImportOptions{};
    ClearComments();
    // Square buffers: the open command makes every buffer as high as it is wide.
    SizeBuffers(4, 4);
    // The registry gets the address of a fixture member, which is why TearDown resets the services
    // while the fixture still exists.
    RegisterDisplayServices(&optimizing_);
  }
  void TearDown() override
  {
    // First of all the registered pointers go, then the window pointer, which a test may have
    // aimed at one of its own local objects.
    ResetAllServices();
    SetMainFrameWindow(nullptr);
    fs::remove_all(dir_);
    BufferTest::TearDown();
  }

  // Every live buffer rows x columns with memory, empty.
  void SizeBuffers(int rows, int columns)
  {
    // Sets the sizes in all records before the memory is allocated once for the lot. Names, groups
    // and display windows are not touched here.
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_y = rows;
      Buffer(b).samples_x = columns;
    }
    // The assertion ends only this helper when it fails; the calling test would run on.
    ASSERT_EQ(AllocateBufferMemory(), 1);
  }

  // Writes buffer 0, named and filled with `value`, as the one-file data file `name`.
  void WriteDataFile(const char* name, uint16_t value, const std::string& folder = {})
  {
    BufferRecord& r = Buffer(0);
    r.op_mode = 'S';
    CopyText(r.buffername, name);
    for (int i = 0; i < r.samples_x * r.samples_y; ++i) r.samples[i] = value;
    // The whole image counts as valid, for instance 16 samples in a 4 x 4 buffer.
    StoreValidCount(r, r.samples_x * r.samples_y);
    int first = 0;
    int last = 0;
    // Without a folder of its own the file goes into the test's folder. A folder given here needs
    // its closing slash as well.
    const std::string target = folder.empty() ? folder_ : folder;
    ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                             target.c_str(), name, -1),
              1);
    // Empties what was just saved, so a value found later in a buffer came from a load.
    ClearBuffers();
  }

  // Empties name, samples and valid count of every buffer. Sizes, groups, draw modes and display
  // windows stay as they are, so a test that depends on those sets them itself.
  void ClearBuffers()
  {
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = Buffer(b);
      r.buffername[0] = 0;
      // Clears as many words as the record's size gives, so the size must not be larger than the
      // allocated block. A buffer without memory is passed over.
      if (r.samples) std::memset(r.samples, 0, sizeof(uint16_t) * r.samples_x * r.samples_y);
      StoreValidCount(r, 0);
    }
  }

  std::string Path(const std::string& name) const { return folder_ + name; }

  // Queues one accepted dialog with these names in this order. A dialog that opens with nothing
  // queued counts as cancelled, which the cancel tests rely on.
  void SelectInDialog(const std::vector<std::string>& names)
  {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(Path(name));
    files_.QueueAccept(paths);
  }

  fs::path dir_;
  std::string folder_;
  OptimizingPageFake optimizing_;
  // The services stand before the scoped objects that install them: members are built in this
  // order and destroyed in reverse, so an installed service outlives its installation.
  TestFileDialogService files_;
  ScopedFileDialogService scopedFiles_{files_};
  TestDialogService dialogs_;
  ScopedDialogService scopedDialogs_{dialogs_};
};

// Without "Force Contrast Adjust" an opened image keeps the display window its file holds: the
// file saved again carries the same window, also at the top of the height range.
TEST_F(OpenCommandTest, OpenedImageSavedAgainKeepsItsDisplayWindow)
{
  // With forcing on, the open would fit the window anew and the file's values would be lost.
  g_forceContrastAdjust = false;
  SizeBuffers(8, 8);  // enough lines for an automatic contrast
  // Collects the lines that begin with "co_window", in file order and as text, so the two files
  // are compared exactly as written, without rounding.
  const auto windowLines = [](const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("co_window", 0) == 0) lines.push_back(line);
    return lines;
  };
  BufferRecord& r = Buffer(0);
  r.source_mode = 1;
  r.drawmode = 0;
  r.fft_flag = 0;
  // The range must be computed before the window, which is set as a part of it: a full range of
  // 400 would give a window from 100 to 400.
  ComputeBufferZRange(r);
  ASSERT_GT(r.z_full_max, 0.0f);
  r.co_window_lo = 0.25f * r.z_full_max;
  r.co_window_hi = r.z_full_max;
  for (int i = 0; i < 64; ++i) r.samples[i] = static_cast<uint16_t>(i * 1040 + 15);  // 15 to 65535
  StoreValidCount(r, 64);
  int first = 0;
  int last = 0;
  ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           folder_.c_str(), "window", -1),
            1);
  const std::vector<std::string> saved = windowLines(Path("window.STP"));
  // Two lines, the low and the high end. The count also makes sure that the last comparison is not
  // between two empty lists.
  ASSERT_EQ(saved.size(), 2u);
  ClearBuffers();
  // The record's own window is wiped, so the values in the second file can only have come through
  // the first one.
  r.co_window_lo = r.co_window_hi = 0.0f;

  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, Path("window.STP").c_str()), 0);
  ASSERT_EQ(first, 0);
  ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           folder_.c_str(), "again", -1),
            1);
  EXPECT_EQ(windowLines(Path("again.STP")), saved);
}

// A text image written beside a binary image of its name opens as itself: chosen in the dialog or
// from the recent-file entry its save made, and again from the entry that opening it made. The
// binary image still opens as itself, and the text samples of a split set open the set.
TEST_F(OpenCommandTest, ATextImageOpensAsItselfBesideABinaryImageOfItsName)
{
  WriteDataFile("probe", 100);  // probe.STP
  // The same helper now writes text, which gives the file the other extension and leaves probe.STP
  // beside it.
  g_scanSettings.SaveAsASCII = 1;
  WriteDataFile("probe", 200);  // probe.DAT
  // Sample 0 is 300, while the two single images hold 100 and 200, so the first sample alone tells
  // which file was opened.
  Buffer(0).samples[0] = 300;
  StoreValidCount(Buffer(0), 16);
  int first = 0;
  int last = 0;
  ASSERT_EQ(DataFileEngine(nullptr, kSaveSplitSet, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           folder_.c_str(), "set", -1),
            1);  // set.STP with text samples set.DAT
  // The opens below run with the text setting off, so the text file has to be recognised by its
  // own name.
  g_scanSettings.SaveAsASCII = 0;
  // Each save puts its file at the top of the list. The split set was saved last and holds entry
  // 0, which moves probe.DAT to entry 1.
  const std::string recentOfSave = g_recentFileMenu[1].toStdString();
  ASSERT_EQ(recentOfSave, Path("probe.DAT"));
  // Each row uses either the dialog or a path and leaves the other empty. The expected entry keeps
  // the .DAT extension for a text file, while the binary image is listed without one.
  struct Case {
    const char* what;
    std::string chosen;  // in the dialog
    std::string path;    // given to the command
    uint16_t sample;
    std::string recent;
  } cases[] = {{"chosen in the dialog", "probe.DAT", "", 200, Path("probe.DAT")},
               {"the entry of its save", "", recentOfSave, 200, Path("probe.DAT")},
               {"the entry of its opening", "", Path("probe.DAT"), 200, Path("probe.DAT")},
               {"the binary image chosen", "probe.STP", "", 100, Path("probe")},
               {"a split text set's samples chosen", "set.DAT", "", 300, Path("set.DAT")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The samples go back to 0 before each open, so a load that did nothing can't pass with the
    // value of the row before.
    ClearBuffers();
    if (!c.chosen.empty()) SelectInDialog({c.chosen});
    EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, c.path.empty() ? nullptr : c.path.c_str()), 0);
    EXPECT_EQ(Buffer(0).samples[0], c.sample);
    EXPECT_EQ(g_recentFileMenu[0].toStdString(), c.recent);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(OpenCommandTest, OpenWithPathEntersViewOnlyAndLoadsTheGoldenSplitSet)
{
  // The set is spread over files with one base name, so they are copied together under a new one.
  // The golden files themselves stay untouched.
  for (const char* ext : {".STP", ".STD", ".TXT"})
    fs::copy_file(kGoldenDataFiles / (std::string("split_set") + ext), dir_ / (std::string("golden") + ext));
  g_viewOnly = 0;
  // A copy of the record is changed, not buffer 5. Building the channel table from it leaves the
  // names of the other operating mode behind, so the name checked below must have been set by the
  // load.
  BufferRecord afm = Buffer(5);
  afm.op_mode = 'A';
  BuildChannelNameTable(afm);
  // All buffers start in one group, so group 1 for buffer 1 shows that the open has split them.
  for (int b = 0; b < MaxBuffers; ++b) Buffer(b).Group_id = 0;

  // With smoothing and averaging both off, the counts computed from the settings are 1 and 1.
  // Starting from 0 shows that they really were computed.
  g_scanSettings.smooth_scan = g_scanSettings.average_input = 0;
  g_pointCounts = {0, 0};  // no count the computation can give

  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, Path("golden.STP").c_str()), 0);

  EXPECT_EQ(g_viewOnly, 1);
  EXPECT_EQ(g_pointCounts.smoothing, 1) << "the scan's point counts are computed again";
  EXPECT_EQ(g_pointCounts.averaging, 1);
  EXPECT_STREQ(Buffer(0).buffername, "gold(111) topography");
  // The golden ramp climbs by 4099 from 1, so sample 11 is 45090. Steps above 255 would show a
  // swapped or lost byte.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Buffer(0).samples[i], static_cast<uint16_t>(i * 4099 + 1)) << i;
  EXPECT_EQ(LoadValidCount(Buffer(0)), 12);
  EXPECT_EQ(LoadValidCount(Buffer(1)), 0) << "a split set holds one image";
  EXPECT_STREQ(g_channelNames[2], "Current") << "names of the loaded STM data";
  EXPECT_EQ(g_recentFileMenu[0].toStdString(), Path("golden"));
  // Drive and directory are stored apart; joined they must give the folder of the opened file,
  // with its closing slash.
  EXPECT_EQ(std::string(g_dataFolder.drive) + g_dataFolder.directory, folder_);
  EXPECT_EQ(CommentsText().substr(0, 14), "Au(111) in UHV");
  EXPECT_EQ(Buffer(1).Group_id, 1) << "every buffer its own group";
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
}

TEST_F(OpenCommandTest, SplitSetMembersLoadIntoConsecutiveBuffersAsOneGroup)
{
  // The third character of the name is used as a character code, not as a digit: '1' is 49, so the
  // members hold 4900, 5000 and 5100.
  for (const char* member : {"a'1", "a'2", "a'3"}) WriteDataFile(member, static_cast<uint16_t>(member[2] * 100));
  WriteDataFile("b", 7);
  // Names and first samples are listed from the current buffer on; an empty name with sample 0
  // stands for a buffer that stays empty. In the second row the set fills buffers 0 to 2, the
  // skipped member uses up buffer 3, and b lands in buffer 4. In the last row buffers 28 and 29
  // take two members, the third finds no room, and b is not loaded either, with one message for
  // both.
  struct Case {
    const char* what;
    std::vector<std::string> selected;
    bool loadAll;
    int current;
    std::vector<std::string> names;  // buffers current, current + 1, ...
    std::vector<uint16_t> firstSample;
    std::vector<std::string> boxes;
  } cases[] = {
      {"one member loads the set", {"a'1.STP"}, true, 0, {"a", "a", "a", "", ""}, {4900, 5000, 5100, 0, 0}, {}},
      {"a second member of a loaded set is skipped and leaves a buffer out",
       {"a'1.STP", "a'3.STP", "b.STP"},
       true,
       0,
       {"a", "a", "a", "", "b"},
       {4900, 5000, 5100, 0, 7},
       {}},
      {"without load-all a member is one file", {"a'2.STP"}, false, 0, {"a", "", ""}, {5000, 0, 0}, {}},
      {"the set stops at the last buffer",
       {"a'1.STP", "b.STP"},
       true,
       28,
       {"a", "a"},
       {4900, 5000},
       {"out of buffers"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearBuffers();
    boxes_.Clear();
    g_currentBuffer = c.current;
    // Combined files switch load-all on by themselves, so this must be off for the row that loads
    // a single member.
    g_scanSettings.Combine_files = 0;
    g_loadAllImages = c.loadAll;
    SelectInDialog(c.selected);
    EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), 0);
    EXPECT_EQ(g_bufferCount, 30) << "every buffer its own group, as many as the memory holds";
    for (size_t n = 0; n < c.names.size(); ++n) {
      const BufferRecord& r = Buffer(c.current + static_cast<int>(n));
      EXPECT_EQ(r.buffername, c.names[n]) << n;
      EXPECT_EQ(r.samples[0], c.firstSample[n]) << n;
      // Members of the set carry the number of the buffer the set began in; other buffers carry
      // their own. Starting at 28, buffer 29 belongs to group 28, while b in buffer 4 is group 4.
      // The name tells them apart because the apostrophe and number are cut from it on loading.
      const int32_t group = r.buffername[0] == 'a' ? c.current : c.current + static_cast<int32_t>(n);
      EXPECT_EQ(r.Group_id, group) << n;
    }
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
}

TEST_F(OpenCommandTest, SplitSetMembersLoadResampledWhenFittingIsOn)
{
  // Members of 2 x 2 samples; buffer 0 is 2 x 4, so making every buffer its own group makes
  // buffers 1 to 29 4 x 4 while their blocks still hold 2 x 4 samples.
  SizeBuffers(2, 2);
  for (const char* member : {"m'1", "m'2"}) WriteDataFile(member, static_cast<uint16_t>(member[2] * 100));
  SizeBuffers(2, 4);
  // With fitting on, the size difference is settled by resampling, and no question about
  // reconfiguring the buffers comes up.
  g_fitDiskData = true;
  g_currentBuffer = 0;
  SelectInDialog({"m'1.STP"});
  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), 0);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  // A constant image stays constant when it is enlarged.
  struct Case {
    int buffer;
    int rows;
    int columns;
    uint16_t value;
  } cases[] = {{0, 2, 4, 4900}, {1, 4, 4, 5000}};
  // 4900 and 5000 are the character codes of '1' and '2' times 100. Every sample is compared, so
  // an area that the enlargement left unfilled would show.
  for (const Case& c : cases) {
    const BufferRecord& r = Buffer(c.buffer);
    EXPECT_STREQ(r.buffername, "m") << c.buffer;
    // The sizes are asserted, not just expected, because the comparison below reads rows x columns
    // samples from the buffer.
    ASSERT_EQ(r.samples_y, c.rows) << c.buffer;
    ASSERT_EQ(r.samples_x, c.columns) << c.buffer;
    EXPECT_EQ(LoadValidCount(r), c.rows * c.columns) << c.buffer;
    EXPECT_EQ(std::vector<uint16_t>(r.samples, r.samples + c.rows * c.columns),
              std::vector<uint16_t>(c.rows * c.columns, c.value))
        << c.buffer;
    EXPECT_EQ(r.Group_id, 0) << c.buffer;
  }
  EXPECT_STREQ(Buffer(2).buffername, "") << "the set ends at its last member";
}

TEST_F(OpenCommandTest, AnImageEnlargedBeyondTheExpandLimitIsReportedAndStillOpened)
{
  // A line of 500 samples opened into a buffer of 1100 samples a line with fitting on: the
  // enlargement takes at most 1024 a side, says so for rows and columns, and the file opens.
  SizeBuffers(1, 500);
  WriteDataFile("wide", 700);
  SizeBuffers(1, 1100);
  g_fitDiskData = true;
  g_currentBuffer = 0;
  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, Path("wide.STP").c_str()), 0);
  // Both messages are expected in this order, one from each direction of the enlargement, and
  // neither ends the load.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Error in 'expand' parameter: NewSamplesPerLine",
                                                  "Error in 'expand_one_column' parameter: SamplesPerLine"}));
  EXPECT_STREQ(Buffer(0).buffername, "wide");
  EXPECT_EQ(Buffer(0).samples_x, 1100);
  // The count covers the full width of the buffer, not just the 1024 samples the enlargement can
  // give.
  EXPECT_EQ(LoadValidCount(Buffer(0)), 1100);
  EXPECT_EQ(g_recentFileMenu[0].toStdString(), Path("wide"));
}

TEST_F(OpenCommandTest, MissingFilesAreReported)
{
  // The wording depends on the way in: a path is reported without its extension, a dialog choice
  // with it. Both return -1.
  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, Path("absent.STP").c_str()), -1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"absent not found"});

  boxes_.Clear();
  SelectInDialog({"absent.STP"});
  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), -1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"absent.STP not found"});

  // LoadData takes the file name from the current buffer's name, inside the data folder only.
  const std::string data = folder_ + "data/";
  fs::create_directories(data);
  WriteDataFile("scan", 42, data);
  WriteDataFile("outside", 43);
  CopyText(g_dataFolder.directory, data.c_str());
  // The second name leads to a file that does exist, so its "file not found" comes from the rule
  // about the folder and not from the disk. Load Data returns 0 even when it finds no file.
  for (const char* name : {"absent", "../outside"}) {
    boxes_.Clear();
    CopyText(Buffer(0).buffername, name);
    EXPECT_EQ(OpenDataFileCommand(kLoadDataCommand, nullptr, nullptr), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"file not found"}) << name;
  }
  // Entering the view-only state empties the names; the current one survives to name the file.
  boxes_.Clear();
  g_viewOnly = 0;
  // Buffer 2 instead of 0 shows that both the name and the destination follow the current buffer.
  g_currentBuffer = 2;
  CopyText(Buffer(2).buffername, "scan");
  EXPECT_EQ(OpenDataFileCommand(kLoadDataCommand, nullptr, nullptr), 0);
  EXPECT_EQ(g_viewOnly, 1);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  EXPECT_EQ(Buffer(2).samples[0], 42);
}

// Sets the state the dialog request is built from, lets the dialog be cancelled and then reads the
// recorded request. A cancel is no failure, so the command returns 0.
TEST_F(OpenCommandTest, OpenDialogRequestAndCancel)
{
  QObject mainWindow;
  SetMainFrameWindow(&mainWindow);
  CopyText(g_dataFolder.directory, folder_.c_str());
  g_recentFileMenu[0] = QString::fromStdString(Path("last"));
  // This setting preselects the text filter. The index counts from 1, so 2 is the second filter,
  // while the default extension remains STP.
  g_scanSettings.SaveAsASCII = 1;
  g_scanSettings.Combine_files = 1;
  // Off on purpose: combined files must turn it on before the dialog appears, even though the
  // dialog is then cancelled.
  g_loadAllImages = false;

  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), 0);

  // Asserted because the next step takes the first request by index.
  ASSERT_EQ(files_.requests.size(), 1u);
  const FileDialogRequest& r = files_.requests[0];
  EXPECT_EQ(r.title, "Open Data File");
  EXPECT_EQ(r.owner, &mainWindow);
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].caption, "Data files(*.STP)");
  EXPECT_EQ(r.filters[0].pattern, "*.STP");
  EXPECT_EQ(r.filters[1].caption, "ASCII Data files(*.DAT)");
  EXPECT_EQ(r.filters[1].pattern, "*.DAT");
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(r.defaultExtension, "STP");
  EXPECT_EQ(r.initialFolder, folder_);
  EXPECT_EQ(r.initialName, Path("last"));
  EXPECT_TRUE(r.multipleSelection);
  EXPECT_TRUE(r.mustExist);
  EXPECT_TRUE(g_loadAllImages) << "combined files load whole sets";
  // The window is disabled first and enabled again afterwards. A missing second call would leave
  // the main window dead after the dialog.
  const std::vector<std::pair<WindowHandle, bool>> locked = {{&mainWindow, false}, {&mainWindow, true}};
  EXPECT_EQ(dialogs_.enableCalls, locked) << "windows disabled around the dialog";
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(OpenCommandTest, ImportDialogRequests)
{
  // The raw import proposes a file name made from the buffer's name; the buffer gets one here so
  // there is something to see.
  CopyText(Buffer(0).buffername, "probe");
  // Nothing is queued, so both dialogs are cancelled and only their requests remain to be looked
  // at.
  EXPECT_EQ(OpenDataFileCommand(kImportRawDataCommand, nullptr, nullptr), 0);
  EXPECT_EQ(OpenDataFileCommand(kImportImageCommand, nullptr, nullptr), 0);
  ASSERT_EQ(files_.requests.size(), 2u);
  const FileDialogRequest& raw = files_.requests[0];
  EXPECT_EQ(raw.title, "Import Raw Data File");
  ASSERT_EQ(raw.filters.size(), 1u);
  EXPECT_EQ(raw.filters[0].caption, "All(*.*)");
  EXPECT_EQ(raw.defaultExtension, "");
  EXPECT_EQ(raw.initialName, "probe.std");
  EXPECT_EQ(raw.panel, "LOADALIEN");
  const FileDialogRequest& image = files_.requests[1];
  EXPECT_EQ(image.title, "Import Image");
  ASSERT_EQ(image.filters.size(), 3u);
  EXPECT_EQ(image.filters[2].caption, "TIFF(*.tif)");
  EXPECT_EQ(image.filters[2].pattern, "*.tif");
  EXPECT_EQ(image.defaultExtension, "BMP");
  EXPECT_TRUE(image.multipleSelection);
}

// A raw file of 16-bit words 0, 1, 2, ... after `header` bytes of 0xEE, least significant byte
// first (or most significant first with `bigEndian`).
std::string RawWords(int header, int count, bool bigEndian = false)
{
  std::string bytes(header, '\xEE');
  for (int i = 0; i < count; ++i) {
    const char lo = static_cast<char>(i & 0xFF);
    const char hi = static_cast<char>((i >> 8) & 0xFF);
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}

// Every row writes the same raw.bin anew, sets its options and imports the file through the
// dialog. The options differ from each other in one or two fields, so a failing row points to the
// step that went wrong.
TEST_F(OpenCommandTest, RawImportSizesAndDecodes)
{
  // The buffers start smaller than any of the files, so the side of 64 has to come from the
  // import.
  SizeBuffers(8, 8);
  struct Case {
    const char* what;
    std::string bytes;
    RawImportOptions options;
    int32_t side;                        // columns and rows of the imported buffers
    std::vector<uint16_t> firstSamples;  // of buffer 0, samples 0 .. 2
    std::vector<uint16_t> secondImage;   // of buffer 1, samples 0 .. 1 (empty: untouched)
  };
  // The side is found from the file: 8192 bytes are 4096 words, which make one image of 64 x 64.
  RawImportOptions autoWords;
  autoWords.autoResolution = 1;
  autoWords.sixteenBits = 1;
  autoWords.skipBytes = 0;
  // Here the size is fixed and the samples are single bytes. A header byte read as a sample would
  // give 238 instead of 0.
  RawImportOptions bytes64;
  bytes64.columns = bytes64.rows = 64;
  bytes64.skipBytes = 10;
  RawImportOptions swapped = autoWords;
  swapped.swapBytes = 1;
  // Signed words are moved up by 32768, so that the smallest signed value becomes 0: the stored 0,
  // 1, 2 arrive as 32768, 32769, 32770.
  RawImportOptions signedWords = autoWords;
  signedWords.signedData = 1;
  // After the 8192 header bytes come 8192 words. One square image of them would have a side of 90;
  // expected are two images of side 64, the second beginning with word 4096.
  RawImportOptions digitalInst = autoWords;
  digitalInst.layout = 1;
  digitalInst.skipBytes = 8192;
  RawImportOptions text64 = bytes64;
  text64.ascii = 1;
  text64.skipBytes = 0;
  std::string textFile;
  // The values start at 300 because that doesn't fit into a byte, so a text read as 8-bit data
  // can't give the expected samples.
  for (int i = 0; i < 64 * 64; ++i) textFile += std::to_string(i + 300) + "\r\n";
  std::string byteFile(10, '\xEE');
  // The low byte of the counter: the values run from 0 to 255 and begin again, 16 times over the
  // image.
  for (int i = 0; i < 64 * 64; ++i) byteFile += static_cast<char>(i & 0xFF);
  const Case cases[] = {
      {"auto resolution 16 bits", RawWords(0, 64 * 64), autoWords, 64, {0, 1, 2}, {}},
      {"8 bits after a header", byteFile, bytes64, 64, {0, 1, 2}, {}},
      {"decimal text", textFile, text64, 64, {300, 301, 302}, {}},
      {"swapped bytes", RawWords(0, 64 * 64, true), swapped, 64, {0, 1, 2}, {}},
      {"signed values offset", RawWords(0, 64 * 64), signedWords, 64, {32768, 32769, 32770}, {}},
      {"two images after the preset header",
       RawWords(8192, 2 * 64 * 64),
       digitalInst,
       64,
       {0, 1, 2},
       {64 * 64, 64 * 64 + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir_ / "raw.bin", c.bytes);
    g_rawImportOptions = c.options;
    SelectInDialog({"raw.bin"});
    ASSERT_EQ(OpenDataFileCommand(kImportRawDataCommand, nullptr, nullptr), 0);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_EQ(Buffer(0).samples_x, c.side);
    EXPECT_EQ(Buffer(0).samples_y, c.side);
    EXPECT_EQ(std::vector<uint16_t>(Buffer(0).samples, Buffer(0).samples + 3), c.firstSamples);
    EXPECT_EQ(LoadValidCount(Buffer(0)), c.side * c.side);
    // The buffer is named after the file without its extension.
    EXPECT_STREQ(Buffer(0).buffername, "raw");
    if (!c.secondImage.empty()) {
      ASSERT_EQ(Buffer(1).samples_x, c.side);
      EXPECT_EQ(std::vector<uint16_t>(Buffer(1).samples, Buffer(1).samples + 2), c.secondImage);
      // The options still held their default width of 512 when the import began, so 64 is the
      // result of the automatic sizing.
      EXPECT_EQ(g_rawImportOptions.columns, 64) << "the computed size stays in the options";
    }
  }
}

TEST_F(OpenCommandTest, PicturesArePastedIntoConsecutiveBuffers)
{
  QImage picture(3, 2, QImage::Format_RGB32);
  // Red and green are the same in all pixels and blue differs in each: 1, 11, 21 in the top row
  // and 31, 41, 51 below. The samples therefore show which colour was used and where each pixel
  // went.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.setPixel(x, y, qRgb(200, 100, 10 * (y * 3 + x) + 1));
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("pic.one.bmp")), "BMP"));
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("second.bmp")), "BMP"));
  // The first picture goes into the current buffer and the second into the one after it. The
  // missing third file is reported and does not undo the others.
  g_currentBuffer = 1;
  SelectInDialog({"pic.one.bmp", "second.bmp", "absent.bmp"});
  EXPECT_EQ(OpenDataFileCommand(kImportImageCommand, nullptr, nullptr), 0);
  for (int b : {1, 2}) {
    const BufferRecord& r = Buffer(b);
    // The picture's top row is the last sample row; each sample 64 x blue.
    const std::vector<uint16_t> expected = {0,       0,       0,       0, 0,      0,       0,       0,
                                            64 * 31, 64 * 41, 64 * 51, 0, 64 * 1, 64 * 11, 64 * 21, 0};
    EXPECT_EQ(std::vector<uint16_t>(r.samples, r.samples + 16), expected) << b;
    // The whole 4 x 4 buffer counts as valid, including the places the 3 x 2 picture does not
    // cover, which are 0.
    EXPECT_EQ(LoadValidCount(r), 16);
    EXPECT_EQ(r.partial_data, 0);
  }
  // The name ends at the first dot, so "pic.one.bmp" becomes "pic" and not "pic.one".
  EXPECT_STREQ(Buffer(1).buffername, "pic");
  EXPECT_STREQ(Buffer(2).buffername, "second");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"File not found: " + Path("absent.bmp")});
}

// Fills buffer b with a ramp of valid samples and a display window that no fit gives.
void FillRamp(BufferRecord& r)
{
  // In an 8 x 8 buffer the ramp runs from 1000 to 32500. The values stay within 16 bits up to
  // sample 129; a larger buffer would wrap around.
  for (int i = 0; i < r.samples_x * r.samples_y; ++i) r.samples[i] = static_cast<uint16_t>(1000 + 500 * i);
  StoreValidCount(r, r.samples_x * r.samples_y);
  // Both numbers are exact as floats, so the tests may compare with == and != to see whether the
  // window was replaced.
  r.co_window_lo = -1.25f;
  r.co_window_hi = 1.5f;
}

// Each row saves an image with one pair of draw modes and opens it again. Levelling is expected
// only when both drawmode is 4 and view3d_draw_mode is 1; the display window is fitted whenever
// forcing is on, levelled or not.
TEST_F(OpenCommandTest, LoadedBuffersAreLevelledAndTheirContrastFitted)
{
  SizeBuffers(8, 8);
  std::vector<int> levelled;
  std::array<int32_t, 9> options{};
  // A class declared inside a function can't use the function's local variables, so the results
  // are reached through pointers set before the toolbox is registered.
  struct Toolbox : AnalysisServicesStandIn {
    std::vector<int>* levelled = nullptr;
    std::array<int32_t, 9>* options = nullptr;
    void LevelFlatten(int buffer, int scope, const std::array<int32_t, 9>& o) override
    {
      // Buffer and scope go into one number: buffer 0 with scope 1 is recorded as 1, buffer 2 with
      // scope 1 would be 21.
      levelled->push_back(buffer * 10 + scope);
      *options = o;
    }
  } toolbox;
  toolbox.levelled = &levelled;
  toolbox.options = &options;
  RegisterAnalysisServices(&toolbox);
  struct Case {
    int drawmode;
    int view3d;
    bool force;
    bool levelled;
  } cases[] = {{4, 1, true, true}, {0, 1, false, false}, {4, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawmode * 100 + c.view3d * 10 + c.force);
    BufferRecord& r = Buffer(0);
    // Filled again for each row, because an earlier row may have replaced the window by a fitted
    // one.
    FillRamp(r);
    r.drawmode = c.drawmode;
    r.view3d_draw_mode = c.view3d;
    r.source_mode = 2;  // a window of other than height data is stored as written
    int first = 0;
    int last = 0;
    ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                             folder_.c_str(), "lv", -1),
              1);
    levelled.clear();
    g_forceContrastAdjust = c.force;
    EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, Path("lv.STP").c_str()), 0);
    EXPECT_EQ(levelled, c.levelled ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_EQ(r.co_window_lo != -1.25f, c.force) << "display window fitted only when forced";
  }
  // The first row is the one that levels, so these are the values of its call; the other rows
  // leave them alone.
  EXPECT_EQ(options, (std::array<int32_t, 9>{0, 1, 1, 237, 1, 0, 1, 1, 0}));
  EXPECT_EQ(optimizing_.ticked, 3) << "load-all ticks \"adjust all buffers in group\"";
  // The toolbox is a local object and ends before TearDown runs, so it is taken out of the
  // registry here.
  RegisterAnalysisServices(nullptr);
}

// The main window's Enable tool depends on which group holds the controller: Open Data asks for it
// again once the file's image is in its buffer, not only when view-only is entered before the load.
TEST_F(OpenCommandTest, TheEnableToolIsAskedForAgainWithTheLoadedImage)
{
  SizeBuffers(8, 8);
  WriteDataFile("en", 321);
  // The log notes how many samples are valid at the moment of each call, which turns the order of
  // refresh and load into numbers: 0 before the load, 64 after it. It reads the global table
  // because a local class can't call the fixture's accessors.
  struct EnableToolLog : ShellServicesStandIn {
    std::vector<int> loadedAtRefresh;  // buffer 0's valid samples at each refresh
    void UpdateEnableTool() override { loadedAtRefresh.push_back(LoadValidCount(*g_bufferTable[0])); }
  } shellLog;
  RegisterShellServices(&shellLog);
  // The live state is needed: entering view-only from it causes the first of the two refreshes.
  g_viewOnly = 0;
  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, Path("en.STP").c_str()), 0);
  ASSERT_EQ(LoadValidCount(Buffer(0)), 64);
  // Reading the first or last element of an empty list is undefined, so the test stops here if
  // nothing was logged.
  ASSERT_FALSE(shellLog.loadedAtRefresh.empty());
  EXPECT_EQ(shellLog.loadedAtRefresh.front(), 0) << "entering view-only refreshes it before the load";
  EXPECT_EQ(shellLog.loadedAtRefresh.back(), 64) << "and the load refreshes it with the image in place";
  RegisterShellServices(nullptr);
}

// Four buffers play four parts: 0 is the current one, 1 shares its group, 2 is the one on screen,
// and 3 is neither. The rows then show that the group box adds buffer 1, the screen box adds
// buffer 2, and the current buffer is fitted in each row although it is not on screen.
TEST_F(OpenCommandTest, AutomaticContrastFollowsTheOptimizingBoxes)
{
  SizeBuffers(8, 8);
  g_currentBuffer = 0;
  struct Case {
    bool onScreen;
    bool inGroup;
    std::vector<bool> adjusted;  // buffers 0 .. 3
  } cases[] = {
      {false, false, {true, false, false, false}},
      {false, true, {true, true, false, false}},
      {true, false, {true, false, true, false}},
  };
  for (const Case& c : cases) {
    // The window and the amplitude are set back in each round; otherwise a buffer fitted in one
    // row would still look fitted in the next.
    for (int b = 0; b < 4; ++b) {
      FillRamp(Buffer(b));
      Buffer(b).on_screen = b == 2;
      Buffer(b).Group_id = b < 2 ? 0 : b;
      // Any value other than 1 would do as a start: marking a buffer for re-rendering sets the
      // amplitude to 1, and 0.5 means it was left alone.
      Buffer(b).y_mod_ampl = 0.5f;
    }
    optimizing_.onScreen = c.onScreen;
    optimizing_.inGroup = c.inGroup;
    AutoAdjustBufferDisplays(0);
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(Buffer(b).co_window_lo != -1.25f, c.adjusted[b]) << c.onScreen << c.inGroup << " buffer " << b;
      // Whatever the boxes, the current buffer's group (0 and 1) is marked for re-rendering.
      EXPECT_EQ(Buffer(b).y_mod_ampl, b < 2 ? 1.0f : 0.5f) << " buffer " << b;
    }
  }
}

// What the user sees of every buffer: its size, group, name, valid samples and display window.
struct KeptBuffers {
  struct Kept {
    std::string name;
    int32_t columns, rows, group, valid;
    float low, high;
    std::vector<uint16_t> samples;
    // Compares the floats exactly. That suits the purpose: a value nobody touched is equal to the
    // last bit.
    bool operator==(const Kept&) const = default;
  };
  std::vector<Kept> buffers;
  int32_t count = 0;
  int32_t uniformGroups = 0;
  // Only the first entry is kept, which is enough to notice an added file, as new files go to the
  // top.
  std::string recent;
  std::string comments;
  std::vector<std::array<int32_t, 2>> storedPoints;
  bool operator==(const KeptBuffers&) const = default;

  static KeptBuffers Take()
  {
    KeptBuffers k;
    for (int b = 0; b < MaxBuffers; ++b) {
      const BufferRecord& r = *g_bufferTable[b];
      const int32_t valid = LoadValidCount(r);
      // Just the valid samples are copied. A buffer without memory gives an empty list, because
      // its length is then taken as 0 whatever the valid count says.
      k.buffers.push_back({r.buffername, r.samples_x, r.samples_y, r.Group_id, valid, r.co_window_lo, r.co_window_hi,
                           std::vector<uint16_t>(r.samples, r.samples + (r.samples ? valid : 0))});
    }
    k.count = g_bufferCount;
    k.uniformGroups = g_scanSettings.uniform_groups;
    k.recent = g_recentFileMenu[0].toStdString();
    k.comments = CommentsText();
    for (const StoredPoint& p : g_storedPoints) k.storedPoints.push_back({p.x, p.y});
    return k;
  }
};

// Goes through the fields one by one instead of comparing the two structures, so a failure names
// the buffer and the field. The samples are compared as a whole inside EXPECT_TRUE, which keeps
// thousands of values out of the failure text.
void ExpectKept(const KeptBuffers& before)
{
  const KeptBuffers now = KeptBuffers::Take();
  for (int b = 0; b < MaxBuffers; ++b) {
    const KeptBuffers::Kept& was = before.buffers[b];
    const KeptBuffers::Kept& is = now.buffers[b];
    EXPECT_EQ(is.name, was.name) << "buffer " << b;
    EXPECT_EQ(is.columns, was.columns) << "buffer " << b;
    EXPECT_EQ(is.rows, was.rows) << "buffer " << b;
    EXPECT_EQ(is.group, was.group) << "buffer " << b;
    EXPECT_EQ(is.valid, was.valid) << "buffer " << b;
    EXPECT_EQ(is.low, was.low) << "buffer " << b << ": display window refitted";
    EXPECT_EQ(is.high, was.high) << "buffer " << b;
    EXPECT_TRUE(is.samples == was.samples) << "buffer " << b << ": samples changed";
  }
  EXPECT_EQ(now.count, before.count) << "buffers in use";
  EXPECT_EQ(now.uniformGroups, before.uniformGroups);
  EXPECT_EQ(now.recent, before.recent) << "recent file list";
  EXPECT_EQ(now.comments, before.comments);
  EXPECT_TRUE(now.storedPoints == before.storedPoints) << "stored spectroscopy points";
}

// Buffers 0 to 3 of 8 x 8 samples hold named images, buffers 0 and 1 as one group; buffer 0 is a
// line-fitted 3-D view (an open levels it again).
void FillFourBuffers()
{
  // Every buffer first gets its own group, then buffer 1 is moved into group 0. An open that
  // splits the groups again would turn that 0 back into 1, and ExpectKept would see it.
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).Group_id = b;
  for (int b = 0; b < 4; ++b) {
    BufferRecord& r = BufferAt(b);
    FillRamp(r);
    // The ramps are alike in all four buffers, so the first sample carries the buffer's number and
    // shows whether an image was moved.
    r.samples[0] = static_cast<uint16_t>(b);
    CopyText(r.buffername, ("kept" + std::to_string(b)).c_str());
  }
  BufferAt(1).Group_id = 0;
  // This pair of modes is what makes an open level a buffer, so a needless levelling can't pass
  // unnoticed.
  BufferAt(0).drawmode = 4;
  BufferAt(0).view3d_draw_mode = 1;
  g_scanSettings.uniform_groups = 0;
  // List, comments and points get values of their own as well; had they been empty, a command that
  // emptied them would leave no trace.
  g_recentFileMenu[0] = "/data/earlier";
  SetCommentsText("notes of the images");
  g_storedPoints[0] = {3, 5};
  g_storedPoints[25] = {7, 2};
}

// Keeps the number of each levelled buffer and ignores scope and options: these tests ask whether
// levelling took place at all.
struct LevelRecorder : AnalysisServicesStandIn {
  std::vector<int> levelled;
  void LevelFlatten(int buffer, int, const std::array<int32_t, 9>&) override { levelled.push_back(buffer); }
};

TEST_F(OpenCommandTest, DeclinedReconfigurationChangesNothingAndAsksOncePerFileOrSet)
{
  // Files of 4 x 4 samples: a single one and a split set of two members.
  SizeBuffers(4, 4);
  WriteDataFile("other", 7);
  WriteDataFile("s'1", 11);
  WriteDataFile("s'2", 12);
  LevelRecorder toolbox;
  RegisterAnalysisServices(&toolbox);
  const std::string question =
      "Scan resolution of image on disk is different from buffer!\nDo you want to reconfigure buffers ?\n"
      "Images in other buffers will be erased.";
  struct Case {
    const char* what;
    std::vector<std::string> selected;
    size_t questions;  // each answered No
  } cases[] = {
      {"one file", {"other.STP"}, 1},
      {"a member of a split set", {"s'1.STP"}, 1},
      {"two members of one split set", {"s'1.STP", "s'2.STP"}, 1},
      {"a file and a split set", {"other.STP", "s'1.STP"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sizes and images are set up again for each row, and the copy is taken last, just before the
    // command.
    SizeBuffers(8, 8);
    FillFourBuffers();
    boxes_.Clear();
    toolbox.levelled.clear();
    const KeptBuffers before = KeptBuffers::Take();
    // One No for each expected question. A further question would show up in the list of box
    // texts.
    for (size_t n = 0; n < c.questions; ++n) boxes_.QueueAnswer(kIdNo);
    SelectInDialog(c.selected);
    // Declining is the user's choice and not a failure, so the result is 0.
    EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(c.questions, question)) << "asked, nothing else said";
    ExpectKept(before);
    EXPECT_TRUE(toolbox.levelled.empty()) << "buffer levelled again";
  }
  // Taken out before the local recorder goes out of scope.
  RegisterAnalysisServices(nullptr);
}

TEST_F(OpenCommandTest, ADeclinedFileLeavesItsBufferToTheNextSelectedFile)
{
  // The order counts: each file takes the size valid when it is written, and FillFourBuffers comes
  // after both because writing a file empties the buffers.
  SizeBuffers(4, 4);
  WriteDataFile("other", 7);
  SizeBuffers(8, 8);
  WriteDataFile("fits", 5);
  FillFourBuffers();
  g_currentBuffer = 2;
  boxes_.Clear();
  boxes_.QueueAnswer(kIdNo);
  SelectInDialog({"other.STP", "fits.STP"});
  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), 0);
  EXPECT_EQ(BoxTexts().size(), 1u) << "only the declined file asks";
  // The declined file does not use up buffer 2. Had it done so, "fits" would have gone to buffer 3
  // and replaced "kept3".
  EXPECT_STREQ(BufferAt(2).buffername, "fits");
  EXPECT_EQ(BufferAt(2).samples[0], 5) << "the file that fits goes into the current buffer";
  EXPECT_STREQ(BufferAt(3).buffername, "kept3");
  EXPECT_EQ(BufferAt(3).samples[0], 3) << "the next buffer keeps its image";
}

// Files that can't fill an image are turned away before anything in the buffers changes. The
// command returns 0 in each row; a message appears for a chosen size that doesn't fit and for a
// missing file, while the two automatic cases end silently.
TEST_F(OpenCommandTest, RawImportRefusals)
{
  SizeBuffers(8, 8);
  RawImportOptions fixed;
  fixed.columns = fixed.rows = 64;
  fixed.sixteenBits = 1;
  fixed.skipBytes = 0;
  RawImportOptions automatic = fixed;
  automatic.autoResolution = 1;
  struct Case {
    const char* what;
    std::string file;  // written as raw.bin unless empty
    RawImportOptions options;
    std::vector<std::string> boxes;
  } cases[] = {
      {"smaller than the chosen resolution",
       RawWords(0, 64 * 64 - 1),
       fixed,
       {"File size smaller than selected image resolution"}},
      {"automatic side below 64", RawWords(0, 64 * 64 - 1), automatic, {}},
      {"header longer than the file",
       RawWords(0, 10),
       [] {
         RawImportOptions o;
         o.autoResolution = 1;
         return o;
       }(),
       {}},
      {"file missing", "", fixed, {"File not found: " + dir_.string() + "/raw.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    // The file of the row before must go, or the row for a missing file would find it.
    fs::remove(dir_ / "raw.bin");
    if (!c.file.empty()) WriteBytes(dir_ / "raw.bin", c.file);
    g_rawImportOptions = c.options;
    FillFourBuffers();
    g_currentBuffer = 0;
    const KeptBuffers before = KeptBuffers::Take();
    SelectInDialog({"raw.bin"});
    EXPECT_EQ(OpenDataFileCommand(kImportRawDataCommand, nullptr, nullptr), 0);
    EXPECT_EQ(BoxTexts(), c.boxes);
    ExpectKept(before);
  }
}

// One table for failures and cancels of all four commands. Open Data returns -1 when a file can't
// be loaded and 0 when its dialog is cancelled; the imports and Load Data return 0 either way. In
// each row the buffers, groups, lists and comments must come out as they went in.
TEST_F(OpenCommandTest, FailedOpensAndImportsLeaveTheBuffersAsTheyWere)
{
  SizeBuffers(8, 8);
  // A data file of the buffers' size whose image block ends early.
  WriteDataFile("broken", 9);
  // The image block stands at the end of the file, so taking off three bytes shortens the samples
  // and leaves the header whole.
  const std::string whole = ReadBytes(Path("broken.STP"));
  WriteBytes(Path("broken.STP"), whole.substr(0, whole.size() - 3));
  // A picture file that holds no picture.
  WriteBytes(Path("garbage.bmp"), "BM this is no bitmap");
  // A text raw file of fewer values than the 64 x 64 samples asked for.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "1234\r\n";
  WriteBytes(Path("short.txt"), text);
  RawImportOptions textOptions;
  textOptions.ascii = 1;
  textOptions.columns = textOptions.rows = 64;
  textOptions.skipBytes = 0;

  struct Case {
    const char* what;
    int code;
    std::string path;      // given to Open Data, else chosen in the dialog
    std::string selected;  // chosen in the dialog; none cancels it
    int result;
    std::vector<std::string> boxes;
  } cases[] = {
      {"open a missing file", kOpenDataCommand, Path("absent.STP"), "", -1, {"absent not found"}},
      {"open a damaged file",
       kOpenDataCommand,
       "",
       "broken.STP",
       -1,
       {"Data file damaged: broken.STP is cut short, it ends before its images.\nFile load terminated."}},
      {"import a file that is no picture", kImportImageCommand, "", "garbage.bmp", 0, {"cannot get bitmap info"}},
      {"import a raw file that cannot be read",
       kImportRawDataCommand,
       "",
       "short.txt",
       0,
       {"File not found: " + Path("short.txt")}},
      {"load the current buffer's file, which is missing", kLoadDataCommand, "", "", 0, {"file not found"}},
      {"cancel Open Data", kOpenDataCommand, "", "", 0, {}},
      {"cancel the picture import", kImportImageCommand, "", "", 0, {}},
      {"cancel the raw import", kImportRawDataCommand, "", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizeBuffers(8, 8);
    FillFourBuffers();
    // For Load Data this means a file named "kept1", which was never written.
    g_currentBuffer = 1;
    g_rawImportOptions = textOptions;
    boxes_.Clear();
    const KeptBuffers before = KeptBuffers::Take();
    if (!c.selected.empty()) SelectInDialog({c.selected});
    // An empty path in the table is passed as null, which makes Open Data show its dialog.
    EXPECT_EQ(OpenDataFileCommand(c.code, nullptr, c.path.empty() ? nullptr : c.path.c_str()), c.result);
    EXPECT_EQ(BoxTexts(), c.boxes);
    ExpectKept(before);
  }
}

// Starts from one good file and makes each bad one by a single change, so every message belongs to
// exactly one kind of damage. The selected files all exist except the last, which keeps its plain
// "not found".
TEST_F(OpenCommandTest, AFileThatIsThereButCannotBeReadSaysWhatIsWrong)
{
  // A 200 x 200 image: 80,000 sample bytes after a header of a few thousand.
  SizeBuffers(200, 200);
  WriteDataFile("whole", 9);
  const std::string whole = ReadBytes(Path("whole.STP"));
  // The samples begin right after the end of the Data_section line; this is the offset of their
  // first byte.
  const size_t samples = whole.find('\n', whole.find("Data_section")) + 1;
  // 200 x 200 samples of two bytes are 80,000. The check makes sure that the image block is the
  // last thing in the file, so that the cut at 70,000 bytes falls inside it.
  ASSERT_EQ(whole.size(), samples + 80000);
  WriteBytes(Path("cut.STP"), whole.substr(0, 70000));
  WriteBytes(Path("alien.STP"), "not a data file\r\n");
  std::string foreign = whole;
  // The replacement has the same 11 characters as the original, so nothing after it moves and only
  // the program's mark differs.
  foreign.replace(foreign.find("RA2002R 5.3"), 11, "XY1999R 1.0");
  WriteBytes(Path("foreign.STP"), foreign);
  std::string comments = whole;
  // Adds this one line in front of the data section and no comment text to go with it.
  comments.insert(comments.find("Data_section"), "Comments      1500\r\n");
  WriteBytes(Path("comments.STP"), comments);
  // A split set whose sample file is missing.
  SizeBuffers(4, 4);
  WriteDataFile("set", 3);
  g_loadAllImages = true;
  int first = 0;
  int last = 0;
  BufferRecord& r = Buffer(0);
  CopyText(r.buffername, "set");
  ASSERT_EQ(DataFileEngine(nullptr, kSaveSplitSet, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           folder_.c_str(), "alone", -1),
            1);
  // The header file stays, so the set can still be chosen; only its samples are gone.
  fs::remove(dir_ / "alone.STD");

  struct Case {
    const char* selected;
    std::vector<std::string> boxes;
  } cases[] = {
      {"cut.STP", {"Data file damaged: cut.STP is cut short, it ends before its images.\nFile load terminated."}},
      {"alien.STP", {"file is not a quorra file"}},
      {"foreign.STP", {"foreign.STP is not a data file of this program.\nFile load terminated."}},
      {"comments.STP", {"Data file damaged: comments.STP has a damaged header.\nFile load terminated."}},
      {"alone.STP",
       {"Data file damaged: the sample file of alone.STP (.STD or .DAT) is missing.\nFile load terminated."}},
      {"absent.STP", {"absent.STP not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    boxes_.Clear();
    SelectInDialog({c.selected});
    EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), -1);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }

  // The current buffer's file, loaded by name.
  boxes_.Clear();
  CopyText(g_dataFolder.directory, folder_.c_str());
  // The name has no extension, and so the message says "cut" where the dialog's says "cut.STP".
  CopyText(Buffer(0).buffername, "cut");
  g_currentBuffer = 0;
  // Load Data returns 0 where Open Data gave -1 for the same damage; the message is the same kind.
  EXPECT_EQ(OpenDataFileCommand(kLoadDataCommand, nullptr, nullptr), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Data file damaged: cut is cut short, it ends before its images.\nFile load terminated."});
}

// Opening a named pipe for reading normally waits until a writer appears, and reading one waits
// until the writer sends something. The two rounds cover both waits. The pipe is expected to be
// treated like a file that isn't there.
TEST_F(OpenCommandTest, AFifoGivenToOpenDataNeitherStallsTheProgramNorLoads)
{
  for (const bool withWriter : {false, true}) {
    SCOPED_TRACE(withWriter ? "a writer that sends nothing" : "no writer");
    StallingFifo fifo(Path("pipe.STP"), withWriter);
    boxes_.Clear();
    int result = 0;
    // The command runs under a time limit and hands its result out through the captured variable.
    EXPECT_TRUE(fifo.FinishesPromptly(
        [&] { result = OpenDataFileCommand(kOpenDataCommand, nullptr, Path("pipe.STP").c_str()); }));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"pipe not found"});
  }
}

// The three files are meant for buffers 1, 2 and 3. Unlike a declined file in Open Data, a raw
// file that fails still uses up its place, so the good second file goes into buffer 2 and not into
// buffer 1.
TEST_F(OpenCommandTest, ARawFileThatCannotBeOpenedOrReadKeepsItsBufferAndTheNextFileTakesTheNext)
{
  SizeBuffers(8, 8);
  std::string values;
  for (int i = 0; i < 64 * 64; ++i) values += "1234\r\n";
  // Each value takes six bytes with its line end, so this cut falls between two values: the file
  // is short but not malformed.
  WriteBytes(Path("short.txt"), values.substr(0, 3000 * 6));  // 3000 of the 4096 values
  WriteBytes(Path("whole.txt"), values);
  FillFourBuffers();
  g_currentBuffer = 1;
  g_rawImportOptions.ascii = 1;
  g_rawImportOptions.columns = g_rawImportOptions.rows = 64;
  g_rawImportOptions.skipBytes = 0;
  boxes_.Clear();
  files_.QueueAccept({Path("short.txt"), Path("whole.txt"), Path("absent.txt")});
  EXPECT_EQ(OpenDataFileCommand(kImportRawDataCommand, nullptr, nullptr), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File not found: " + Path("short.txt"),
                                                  "File not found: " + Path("absent.txt")}));
  EXPECT_STREQ(BufferAt(1).buffername, "kept1") << "a file that cannot be read names no buffer";
  // The import asks for 64 x 64, so a width of 8 shows that the size was not left changed by the
  // failed file.
  EXPECT_EQ(BufferAt(1).samples_x, 8) << "the size it had before the file";
  EXPECT_EQ(BufferAt(1).samples[0], 1) << "its image stays";
  EXPECT_STREQ(BufferAt(2).buffername, "whole");
  ASSERT_EQ(BufferAt(2).samples_x, 64);
  // The last of the 4096 samples: the file was read to its end.
  EXPECT_EQ(BufferAt(2).samples[64 * 64 - 1], 1234);
  EXPECT_STREQ(BufferAt(3).buffername, "kept3") << "nor does a file that cannot be opened";
  EXPECT_EQ(BufferAt(3).samples[0], 3) << "and leaves its image";
}

TEST_F(OpenCommandTest, AnImportCancelledFromTheLiveStateLeavesTheLivePointsPutAside)
{
  // Entering the view-only state puts the live images and their points aside; cancelling the
  // import's dialog afterwards brings back neither.
  for (int code : {kImportImageCommand, kImportRawDataCommand}) {
    SCOPED_TRACE(code);
    // Set again in each round, because the first command leaves the program in the view-only
    // state.
    g_viewOnly = 0;
    g_storedPoints[0] = {3, 5};
    EXPECT_EQ(OpenDataFileCommand(code, nullptr, nullptr), 0);
    EXPECT_EQ(g_viewOnly, 1);
    // The point stored above is gone from the live list: -1 has taken the place of its 3.
    EXPECT_EQ(g_storedPoints[0].x, -1);
  }
}

// From the live state every open and import first asks whether to keep the images; Cancel ends the
// command there: the program stays live and nothing is loaded, put aside, emptied or moved.
TEST_F(OpenCommandTest, CancellingTheKeepQuestionFromTheLiveStateChangesNothing)
{
  SizeBuffers(8, 8);
  WriteDataFile("other", 7);
  // A folder that differs from the one holding other.STP. If the command went on, opening that
  // file would move the data folder there, and the check below would see it.
  const std::string elsewhere = folder_ + "elsewhere/";
  struct Case {
    const char* what;
    int code;
    std::string path;
    std::string selected;  // chosen in the dialog, which only Open Data shows before it asks
  } cases[] = {
      {"Open Data with a path", kOpenDataCommand, Path("other.STP"), ""},
      {"Open Data from the dialog", kOpenDataCommand, "", "other.STP"},
      {"Import Image", kImportImageCommand, "", ""},
      {"Import Raw Data", kImportRawDataCommand, "", ""},
      {"LoadData of the current buffer's file", kLoadDataCommand, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizeBuffers(8, 8);
    FillFourBuffers();
    g_currentBuffer = 1;
    // The current buffer bears the name of a real file, so the stop can't be blamed on a buffer
    // without a name.
    CopyText(BufferAt(1).buffername, "other");
    CopyText(g_dataFolder.directory, elsewhere.c_str());
    g_viewOnly = 0;
    boxes_.Clear();
    // The dialog service lives as long as the test and collects requests over all rows, so each
    // row starts its count at 0.
    files_.requests.clear();
    const KeptBuffers before = KeptBuffers::Take();
    if (!c.selected.empty()) SelectInDialog({c.selected});
    boxes_.QueueAnswer(kIdCancel);

    // The question's Cancel gives 0, as a cancelled dialog does.
    EXPECT_EQ(OpenDataFileCommand(c.code, nullptr, c.path.empty() ? nullptr : c.path.c_str()), 0);

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Do you want to keep data currently in buffers"});
    EXPECT_EQ(g_viewOnly, 0) << "the program stays live";
    // Just the row that chooses its file in the dialog has seen one by the time the question
    // comes; the imports must not show theirs afterwards.
    EXPECT_EQ(files_.requests.size(), c.selected.empty() ? 0u : 1u) << "no dialog after the Cancel";
    ExpectKept(before);
    EXPECT_EQ(std::string(g_dataFolder.directory), elsewhere);
    EXPECT_FALSE(fs::exists(dir_ / "templ0.STP")) << "nothing put aside";
  }
}

// In the view-only state an image changed there and a comment typed there are unsaved: Load Data,
// Import Image and Import Raw Data ask before a file takes their place (Load Data names the
// comment too: the file's comment replaces it). Cancel leaves everything; OK loads.
TEST_F(OpenCommandTest, LoadsInTheViewOnlyStateAskAboutAChangedImageAndATypedComment)
{
  SizeBuffers(8, 8);
  // The comment is there while the file is saved, so the file carries it, and loading it replaces
  // whatever was typed. Afterwards the comment is cleared from memory.
  SetCommentsText("from the file");
  WriteDataFile("other", 7);
  ClearComments();
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(qRgb(40, 40, 40));
  ASSERT_TRUE(picture.save(QString::fromStdString(Path("pic.bmp")), "BMP"));
  std::string raw;
  for (int i = 0; i < 64 * 64; ++i) raw += "5\r\n";
  WriteBytes(Path("raw.txt"), raw);
  RawImportOptions textOptions;
  textOptions.ascii = 1;
  textOptions.columns = textOptions.rows = 64;
  textOptions.skipBytes = 0;
  const std::string images = "Unsaved image data (image buffers)";
  struct Case {
    const char* what;
    int code;
    std::string selected;  // chosen in the dialog
    const char* action;
    bool namesComment;
  } cases[] = {
      {"Load Data", kLoadDataCommand, "", "Load Data", true},
      {"Import Image", kImportImageCommand, "pic.bmp", "Import Image", false},
      {"Import Raw Data", kImportRawDataCommand, "raw.txt", "Import Raw Data", false},
  };
  for (const Case& c : cases) {
    // Each command runs twice from the same start, first refused and then allowed.
    for (const int answer : {kIdCancel, kIdOk}) {
      SCOPED_TRACE(std::string(c.what) + (answer == kIdOk ? ", OK" : ", Cancel"));
      SizeBuffers(8, 8);
      FillFourBuffers();
      g_currentBuffer = 1;
      g_rawImportOptions = textOptions;
      CopyText(BufferAt(1).buffername, "other");
      CopyText(g_dataFolder.directory, folder_.c_str());
      // Buffers 0 to 3 are first noted as held in a file, then buffer 1 alone is marked changed.
      // In the other order the note would cover up the change.
      NoteBuffersInFile(0, 3);
      BufferAt(1).samples[5] = 4321;  // changed in the view-only state
      MarkBuffersChanged(1, 1);
      SetCommentsTypedSinceFile(true);  // the comment typed there
      boxes_.Clear();
      const KeptBuffers before = KeptBuffers::Take();
      if (!c.selected.empty()) SelectInDialog({c.selected});
      boxes_.QueueAnswer(answer);

      EXPECT_EQ(OpenDataFileCommand(c.code, nullptr, nullptr), 0);

      const std::vector<std::string> texts = BoxTexts();
      ASSERT_FALSE(texts.empty());
      const std::string& question = texts.front();
      // Searching backwards from position 0 can succeed only at the very start, so this checks how
      // the text begins.
      EXPECT_EQ(question.rfind(images, 0), 0u) << question;
      EXPECT_EQ(question.find("typed comments") != std::string::npos, c.namesComment) << question;
      const std::string tail = std::string("\n") + c.action + " anyway ?";
      // Keeps the subtraction in the next step from going below zero when the text is shorter than
      // the expected ending.
      ASSERT_GE(question.size(), tail.size());
      EXPECT_EQ(question.substr(question.size() - tail.size()), tail) << question;
      if (answer == kIdCancel) {
        EXPECT_EQ(texts.size(), 1u);
        ExpectKept(before);
        EXPECT_EQ(BufferAt(1).samples[5], 4321);
        EXPECT_TRUE(CommentsTypedSinceFile());
      } else {
        // The three files give 7, 64 x 40 = 2560 and 5 at this place, so the changed value 4321
        // can't come from any of them.
        EXPECT_NE(BufferAt(1).samples[5], 4321) << "the file took the buffer";
        // The buffer holds what the file holds now: nothing of it is left unsaved.
        EXPECT_EQ(IsBufferUnsaved(1), 0);
      }
    }
  }
}

// One image takes 512 x 512 x 2 = 524,288 bytes; ten need 5,242,880 and eight are 4,194,304. The
// load has to notice this before it resizes, erases or renames anything.
TEST_F(OpenCommandTest, SeriesBeyondTheSampleMemoryFailsBeforeAnythingChanges)
{
  // A split bias series of ten 512 x 512 images: the sample memory holds eight of them.
  std::string header =
      "ZU RORA\r\nsoftware      RA2002R 5.3\r\nop_mode       STM\r\nbuffer_id     0\r\nsamples_y     512\r\n"
      "samples_x     512\r\nbuffername    series\r\nbuffer_mode   1\r\nbuffer_arg_1  9\r\nbuffer_arg_2  512\r\n"
      "last_entry    \r\n";
  WriteBytes(Path("series.STP"), header);
  // The sample file has its full length, so the refusal is about memory and not about a file cut
  // short.
  WriteBytes(Path("series.STD"), std::string(10 * 512 * 512 * 2, '\x01'));
  SizeBuffers(8, 8);
  FillFourBuffers();
  const KeptBuffers before = KeptBuffers::Take();
  SelectInDialog({"series.STP"});
  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, nullptr), -1);
  const std::vector<std::string> boxes = BoxTexts();
  // The reader says why; the file is there, so no "not found" follows.
  ASSERT_EQ(boxes.size(), 1u);
  // Either text is accepted, since both report the same refusal at different points of the
  // allocation.
  EXPECT_TRUE(boxes[0] == "No data pointer found - file load terminated" ||
              boxes[0] == "No data handle found - file load terminated")
      << boxes[0];
  ExpectKept(before);
  EXPECT_EQ(g_scanSettings.buffer_mode, 0) << "the file's series mode stays out of the settings";
}

TEST(OpenCommandNames, ApostrophesAndDriveLetters)
{
  struct NameCase {
    const char* name;
    int apostrophe;
    const char* cut;
  } names[] = {
      {"", -1, ""},    {"plain", -1, "plain"}, {"set'12", 3, "set"}, {"set  '1", 5, "set"},
      {"'1", 0, "'1"}, {" '1", 1, " "},        {"a'b'c", 1, "a"},
  };
  for (const NameCase& c : names) {
    EXPECT_EQ(FindApostrophe(c.name), c.apostrophe) << c.name;
    BufferRecord r{};
    CopyText(r.buffername, c.name);
    CutNameAtApostrophe(r);
    EXPECT_STREQ(r.buffername, c.cut) << c.name;
  }
  EXPECT_EQ(FindApostrophe(nullptr), -1);

  // A letter followed by a backslash gets its colon and a message. A backslash followed by a colon
  // becomes two backslashes, the start of a network path, without a message. A correct drive and
  // an empty one stay as they are.
  struct DriveCase {
    const char* drive;
    const char* fixed;
    bool message;
  } drives[] = {{"c\\", "c:", true}, {"\\:", "\\\\", false}, {"d:", "d:", false}, {"", "", false}};
  for (const DriveCase& c : drives) {
    // A new service for each row, so the number of boxes counts from 0. These tests run without
    // the fixture and install what they need themselves.
    TestMessageService boxes;
    ScopedMessageService scoped(boxes);
    CopyText(g_dataFolder.drive, c.drive);
    FixDriveLetter();
    EXPECT_STREQ(g_dataFolder.drive, c.fixed) << c.drive;
    EXPECT_EQ(boxes.Boxes().size(), c.message ? 1u : 0u) << c.drive;
    if (c.message) {
      EXPECT_EQ(boxes.Boxes()[0].text, "Inconsistency in drive letter detected and fixed");
    }
  }
}

// Follows one pair of options and controls through the panel's life: filled from the defaults,
// changed by two presets, edited by hand and read back. Each step starts from what the one before
// has left.
TEST(RawImportPanelLogic, FillPresetsAndReadBack)
{
  RawImportOptions o;
  RawImportControls c;
  FillRawImportControls(o, c);
  EXPECT_TRUE(c.binary);
  EXPECT_FALSE(c.ascii);
  EXPECT_EQ(c.columns, "512");
  EXPECT_EQ(c.skipBytes, "256");
  EXPECT_FALSE(c.digitalInst || c.plainBinary) << "no preset chosen";

  // A preset keeps the typed size and the auto-resolution box and sets the rest.
  c.columns = "300";
  c.rows = "200";
  c.autoResolution = true;
  c.ascii = true;
  // The preset writes to both sides: the options get its values, and the controls are brought in
  // line with them. The text choice made just above is therefore switched back to binary.
  ApplyRawImportPreset(1, c, o);
  EXPECT_EQ(o.columns, 300);
  EXPECT_EQ(o.rows, 200);
  EXPECT_EQ(o.autoResolution, 1);
  EXPECT_EQ(o.layout, 1);
  EXPECT_EQ(o.ascii, 0);
  EXPECT_EQ(o.sixteenBits, 1);
  EXPECT_EQ(o.signedData, 1);
  EXPECT_EQ(o.skipBytes, 8192);
  EXPECT_TRUE(c.digitalInst);
  EXPECT_TRUE(c.binary);
  EXPECT_EQ(c.skipBytes, "8192");
  // The second preset replaces what the first one set, so the sign goes off and the skip returns
  // to 0, and the mark moves from one button to the other.
  ApplyRawImportPreset(2, c, o);
  EXPECT_EQ(o.signedData, 0);
  EXPECT_EQ(o.skipBytes, 0);
  EXPECT_TRUE(c.plainBinary);
  EXPECT_FALSE(c.digitalInst);

  c.skipBytes = "12x";
  // With neither preset marked, reading back gives layout 0; the 2 from the last preset must not
  // remain.
  c.plainBinary = false;
  c.swapBytes = true;
  ReadRawImportControls(c, o);
  EXPECT_EQ(o.skipBytes, 0) << "unreadable text gives 0";
  EXPECT_EQ(o.layout, 0);
  EXPECT_EQ(o.swapBytes, 1);

  // Blanks around a number are allowed, but anything else that is not a plain whole number gives
  // 0: a minus sign, letters, two numbers, no text, or a value beyond 2147483647, the largest for
  // 32 bits.
  struct Number {
    const char* text;
    int32_t value;
  } numbers[] = {{"512", 512}, {"  64 ", 64}, {"-3", 0}, {"", 0}, {"abc", 0}, {"1 2", 0}, {"99999999999", 0}};
  for (const Number& n : numbers) EXPECT_EQ(DialogNumber(n.text), n.value) << n.text;
}

}  // namespace
}  // namespace quorra::test
