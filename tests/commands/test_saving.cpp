// Saving acquired groups: the file forms, member suffixes of split sets, numbered names, the
// overwrite question, the "Save As" dialog and the save scheduled while a scan runs.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../app/app_test_env.h"
#include "../data/buffer_test_support.h"
#include "../data/switch_recording_controller.h"
#include "../file_write_failure.h"
#include "commands/acquired_data_saving.h"
#include "commands/deferred_actions.h"
#include "commands/open_commands.h"
#include "control/acquisition_timers.h"
#include "control/buffer_assign_panel.h"
#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/header_values.h"
#include "data/view_only_state.h"
#include "display/buffer_window_commands.h"
#include "display/services.h"
#include "folder_changes.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "scripting/automation_object.h"

namespace quorra::test {
namespace {

namespace fs = std::filesystem;

// The files a save puts first in the Data Buffers window's recent-file list.
struct RecentFiles : DisplayServicesStandIn {
  std::vector<std::string> added;
  void AddRecentFile(const char* path) override { added.push_back(path); }
};

class SavingTest : public BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    g_controller = &switch_;
    ResetDeferredActions();
    StoreScanning(0);
    ClearComments();
    dir_ = fs::temp_directory_path() / ("quorra_saving_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    savedFolder_ = g_dataFolder;
    SetDataFolder(dir_.string() + "/");
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_x = 4;
      Buffer(b).samples_y = 4;
      Name(b, "scan001");
    }
    ASSERT_EQ(AllocateBufferMemory(), 1);
    switch_.calls.clear();
  }
  void TearDown() override
  {
    RegisterDisplayServices(nullptr);
    g_dataFolder = savedFolder_;
    ResetDeferredActions();
    fs::remove_all(dir_);
    BufferTest::TearDown();
  }
  void SetDataFolder(const std::string& directory)
  {
    std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", directory.c_str());
  }
  void Name(int b, const char* name) { std::snprintf(Buffer(b).buffername, sizeof Buffer(b).buffername, "%s", name); }
  void Groups(std::vector<int> ids)
  {
    int b = 0;
    for (int id : ids) Buffer(b++).Group_id = id;
    for (; b < MaxBuffers; ++b) Buffer(b).Group_id = b + 100;
  }
  void Form(int combine, int ascii, int splitOnce)
  {
    g_scanSettings.Combine_files = combine;
    g_scanSettings.SaveAsASCII = ascii;
    g_scanSettings.save_split_once = splitOnce;
  }
  std::vector<std::string> Files() const
  {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  int Save(int buffer, int increment)
  {
    int advanced = -1;
    SaveGroupToDataFile(advanced, buffer, increment);
    return advanced;
  }

  SwitchRecordingController switch_;
  RecentFiles recent_;
  TestFileDialogService dialogs_;
  ScopedFileDialogService scopedDialogs_{dialogs_};
  fs::path dir_;
  DataFolder savedFolder_{};
};

TEST_F(SavingTest, MemberSuffixFollowsTheBufferIndex)
{
  struct Case {
    int buffer, groupSize;
    const char* expected;
  } cases[] = {{0, 3, "a'1"}, {2, 3, "a'3"}, {1, 3, "a'2"}, {3, 3, "a'1"}, {5, 1, "a"}, {29, 30, "a'30"}};
  for (const Case& c : cases) {
    std::string name = "a";
    AppendGroupMemberSuffix(name, c.buffer, c.groupSize);
    EXPECT_EQ(name, c.expected) << c.buffer << " of " << c.groupSize;
  }
}

TEST_F(SavingTest, SplitGroupSavesOneSetPerMemberAndAdvancesTheName)
{
  Groups({0, 0, 0});
  Form(0, 0, 0);
  g_scanSettings.file_auto_nbr = 1;
  EXPECT_EQ(SaveDataCommand(235, nullptr), 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"scan001'1.STD", "scan001'1.STP", "scan001'2.STD", "scan001'2.STP",
                                               "scan001'3.STD", "scan001'3.STP"}));
  for (int b = 0; b < 3; ++b) EXPECT_STREQ(Buffer(b).buffername, "scan002");
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SavingTest, FormsAndNames)
{
  struct Case {
    const char* name;
    int combine, ascii, splitOnce;
    std::vector<std::string> files;
    int splitOnceAfter;
  } cases[] = {
      {"scan001", 0, 0, 0, {"scan001.STD", "scan001.STP"}, 0},  // one-buffer group: no apostrophe
      {"scan001", 1, 0, 0, {"scan001.STP"}, 0},
      {"scan001", 1, 1, 0, {"scan001.DAT"}, 0},
      {"scan001", 1, 1, 1, {"scan001.DAT", "scan001.STP"}, 1},  // split text keeps the split form
      {"probe.old", 1, 0, 0, {"probe.STP"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    Name(0, c.name);
    Form(c.combine, c.ascii, c.splitOnce);
    EXPECT_EQ(Save(0, 1), 0);
    EXPECT_EQ(Files(), c.files);
    EXPECT_EQ(g_scanSettings.save_split_once, c.splitOnceAfter);
    EXPECT_STREQ(Buffer(0).buffername, c.name);  // no numbering without file_auto_nbr
  }
}

// Grid data are written only as one binary file: the spectra go nowhere else. Also after "Split
// Binary" was chosen for another group, which leaves the split form set with the one-file setting.
TEST_F(SavingTest, GridDataIsSavedAsOneBinaryFile)
{
  struct Case {
    const char* form;
    int combine, ascii, splitOnce;
  } cases[] = {{"split text", 0, 1, 1}, {"split binary chosen once", 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    boxes_.Clear();
    Buffer(0).source_mode = 9;
    Form(c.combine, c.ascii, c.splitOnce);
    Save(0, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "SPS, FlexGrid and Script-generated data will be saved in binary ONE FILE format."});
    EXPECT_EQ(Files(), std::vector<std::string>{"scan001.STP"});
    EXPECT_EQ(g_scanSettings.Combine_files, 1);
    EXPECT_EQ(g_scanSettings.SaveAsASCII, 0);
    EXPECT_EQ(g_scanSettings.save_split_once, 0);
  }
}

// A grid group with two height-data buffers (0 grid topography, 2 topography, 1 current between
// them): the grid lines follow "line_freq" in the block of each height buffer and in no other,
// the spectra are appended once after the samples, and the reopened file puts the grid on the
// last block that carries the lines, buffer 2.
TEST_F(SavingTest, EveryHeightBlockOfAGridGroupCarriesTheGridLines)
{
  Groups({0, 0, 0});
  Buffer(0).source_mode = 9;
  Buffer(1).source_mode = 2;
  Buffer(2).source_mode = 1;
  for (int b = 0; b < 3; ++b) StoreValidCount(Buffer(b), 16);
  SpsGridInfo& g = g_gridSpectroscopy;
  const SpsGridInfo savedGrid = g;
  g.points = 3;
  g.count = 2;
  g.mode = 11;
  g.step = 2;
  for (int i = 0; i < 7; ++i) g.sweep[i] = 0.5f * static_cast<float>(i);
  std::snprintf(g.text1, sizeof g.text1, "V");
  std::snprintf(g.text2, sizeof g.text2, "nA");
  std::vector<SpectroscopyPoint> records(6);
  for (int i = 0; i < 6; ++i) records[i] = SpectroscopyPoint{0.25f * i, -2.0f * i, 100.0f + i, 0, {}, 1};
  g_spsDataArray.points = records.data();
  g_spsDataArray.recordCount = 6;
  Form(1, 0, 0);

  EXPECT_EQ(SaveDataCommand(235, nullptr), 1);
  g_spsDataArray.points = nullptr;
  g_spsDataArray.recordCount = 0;
  EXPECT_TRUE(BoxTexts().empty());
  const std::string bytes = ReadBytes((dir_ / "scan001.STP").string());
  const std::string grid =
      "\r\nbulkdata      2 100 0 3 2 11 2 0\r\n"
      "bulksweepinfo 2 0.000000 0.500000 1.000000 1.500000 2.000000 2.500000 3.000000 V nA\r\n"
      "co_window_lo  ";
  std::vector<std::string> blocks;  // each buffer's block, from its "buffer_id" line to the next
  for (size_t at = bytes.find("\r\nbuffer_id     "); at != std::string::npos;) {
    const size_t next = bytes.find("\r\nbuffer_id     ", at + 1);
    blocks.push_back(bytes.substr(at, (next == std::string::npos ? bytes.find("\r\nlast_entry") : next) - at));
    at = next;
  }
  ASSERT_EQ(blocks.size(), 3u);
  for (int b = 0; b < 3; ++b) {
    const size_t at = blocks[b].find(grid);
    if (b == 1) {
      EXPECT_EQ(blocks[b].find("bulk"), std::string::npos) << "the current buffer's block";
      continue;
    }
    ASSERT_NE(at, std::string::npos) << "block " << b;
    EXPECT_EQ(blocks[b].rfind("\r\nline_freq     ", at), blocks[b].rfind("\r\n", at - 1)) << "block " << b;
  }
  const size_t data = bytes.find("Data_section  \r\n") + 16;
  EXPECT_EQ(bytes.size(), data + 3 * 16 * 2 + 6 * 20) << "three images, then the spectra once";

  g = SpsGridInfo{};
  int count = 0;
  ASSERT_EQ(LoadFileIntoBuffers(nullptr, 0, "", g_dataFolder.directory, "scan001", count), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(g_spsDataArray.bufferIndex, 2);
  EXPECT_EQ(g.mode, 11);
  EXPECT_EQ(g.step, 2);
  ASSERT_NE(g_spsDataArray.points, nullptr);
  ASSERT_GE(g_spsDataArray.recordCount, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(g_spsDataArray.points[i].y, -2.0f * i) << i;
    EXPECT_EQ(g_spsDataArray.points[i].valid, 1u) << i;
  }
  delete[] g_spsDataArray.points;
  g_spsDataArray.points = nullptr;
  g_spsDataArray.recordCount = 0;
  g_spsDataArray.bufferIndex = -1;
  g = savedGrid;
}

TEST_F(SavingTest, OverwriteQuestionAnswers)
{
  struct Case {
    std::vector<int> answers;  // message boxes; the dialog is cancelled
    bool overwritten;
  } cases[] = {{{6}, true}, {{2}, false}, {{7}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers.front());
    boxes_.Clear();
    {
      std::ofstream(dir_ / "scan001.STP") << "old";
    }
    for (int a : c.answers) boxes_.QueueAnswer(a);
    Form(1, 0, 0);
    Save(0, 1);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().front(), (dir_ / "scan001.STP").string() +
                                      " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?");
    EXPECT_EQ(fs::file_size(dir_ / "scan001.STP") != 3, c.overwritten);
  }
}

// The name typed into Save As stands for the file of any letter case that the save replaces: the
// question names that file as it stands, and Yes replaces it without making a second one.
TEST_F(SavingTest, TheSaveAsQuestionNamesTheFileYesReplaces)
{
  const struct {
    const char* existing;
    const char* typed;
    int filter;
  } cases[] = {{"grid1.STP", "GRID1", 1}, {"Grid2.dat", "GRID2.DAT", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_.Clear();
    {
      std::ofstream(dir_ / c.existing) << "old";
    }
    FileDialogResult result;
    result.accepted = true;
    result.paths = {(dir_ / c.typed).string()};
    result.filterIndex = c.filter;
    dialogs_.QueueResult(result);
    boxes_.QueueAnswer(6);
    EXPECT_EQ(SaveDataCommand(236, nullptr), 1);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{(dir_ / c.existing).string() +
                                       " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?"});
    // Its header names it as written.
    std::ifstream in(dir_ / c.existing, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("\nfilename      " + (dir_ / c.existing).string() + "\r\n"), std::string::npos)
        << bytes.substr(0, 120);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"Grid2.dat", "grid1.STP"}));
}

// A split set is written under its members' names: the question names the member's file that is
// there already, and Cancel leaves it as it was.
TEST_F(SavingTest, ASplitSetAsksAboutAnExistingMembersFile)
{
  Groups({0, 0, 0});
  Form(0, 0, 0);
  {
    std::ofstream(dir_ / "scan001'2.STD") << "old";
  }
  boxes_.QueueAnswer(2);
  Save(0, 1);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{(dir_ / "scan001'2.STD").string() +
                                     " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?"});
  EXPECT_EQ(Files(), std::vector<std::string>{"scan001'2.STD"});
  EXPECT_EQ(fs::file_size(dir_ / "scan001'2.STD"), 3u);
}

// "Split Text" writes the set's header as an ".STP": a one-file binary image of that name is asked
// about, and No (then a cancelled dialog) or Cancel keeps it byte for byte.
TEST_F(SavingTest, SplitTextAsksAboutAnImageInTheHeadersName)
{
  Name(0, "probe");
  Form(1, 0, 0);
  ASSERT_EQ(Save(0, 1), 0);
  const std::string image = (dir_ / "probe.STP").string();
  std::ifstream in(image, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(before.find("Data_section"), std::string::npos);
  for (const int answer : {7, 2}) {
    SCOPED_TRACE(answer);
    boxes_.Clear();
    boxes_.QueueAnswer(answer);
    FileDialogResult result;
    result.accepted = true;
    result.paths = {(dir_ / "probe").string()};
    result.filterIndex = 4;  // Split Text
    dialogs_.QueueResult(result);
    SaveDataCommand(236, nullptr);
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{(dir_ / "probe.STP").string() +
                                       " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?"});
    std::ifstream in2(image, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the image's bytes changed";
    EXPECT_EQ(Files(), std::vector<std::string>{"probe.STP"});
  }
}

// A "Text File" save writes only the .DAT of its name. Beside a binary image of that name alone it
// overwrites nothing and asks nothing; once the .DAT is there the question names that file, and Yes
// replaces it while the binary image stays byte for byte.
TEST_F(SavingTest, ATextFileSaveNamesTheTextFileItReplaces)
{
  Name(0, "both");
  const auto image = [&](int first) {
    for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(first + i);
  };
  const auto saveAs = [&](int filter) {
    FileDialogResult result;
    result.accepted = true;
    result.paths = {(dir_ / "both").string()};
    result.filterIndex = filter;
    dialogs_.QueueResult(result);
    return SaveDataCommand(236, nullptr);
  };
  const auto bytes = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto textFileHolds = [&](int first) {
    for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = 0;
    int count = 0;
    ASSERT_EQ(LoadFileIntoBuffers(nullptr, 0, "", g_dataFolder.directory, "both.DAT", count), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Buffer(0).samples[i], first + i) << i;
  };

  image(100);
  ASSERT_EQ(saveAs(1), 1);  // Binary File
  const std::string binary = bytes(dir_ / "both.STP");
  ASSERT_NE(binary.find("Data_section"), std::string::npos);

  image(200);
  EXPECT_EQ(saveAs(2), 1);  // Text File, beside the binary image only
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(Files(), (std::vector<std::string>{"both.DAT", "both.STP"}));
  textFileHolds(200);

  image(300);
  boxes_.QueueAnswer(6);    // Yes
  EXPECT_EQ(saveAs(2), 1);  // Text File again: now the .DAT is there
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{(dir_ / "both.DAT").string() +
                                     " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?"});
  EXPECT_EQ(Files(), (std::vector<std::string>{"both.DAT", "both.STP"}));
  EXPECT_TRUE(bytes(dir_ / "both.STP") == binary) << "the binary image's bytes changed";
  textFileHolds(300);
}

// A set saved again under its name leaves none of the older set's files that the new one lacks:
// the reopened set has the new comment (none) and the new samples.
TEST_F(SavingTest, ASetSavedAgainReopensAsTheNewSet)
{
  struct Case {
    const char* what;
    int asciiBefore, asciiAfter;
    const char* commentBefore;
  } cases[] = {{"comment emptied", 0, 0, "old note"}, {"binary, then text", 0, 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    Name(0, "set");
    Form(0, c.asciiBefore, 0);
    SetCommentsText(c.commentBefore);
    for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = 100;
    ASSERT_EQ(Save(0, 1), 0);
    ClearComments();
    for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(200 + i);
    boxes_.QueueAnswer(6);  // overwrite
    Form(0, c.asciiAfter, 0);
    ASSERT_EQ(Save(0, 1), 0);
    ClearComments();  // as the open command does
    for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = 0;
    int count = 0;
    ASSERT_EQ(LoadFileIntoBuffers(nullptr, 0, "", g_dataFolder.directory, "set", count), 1);
    EXPECT_EQ(CommentsText(), "");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Buffer(0).samples[i], 200 + i) << i;
  }
}

// "Save As" of a one-file image over a split set of its name, each form over each: every name the
// saved image is opened by afterwards (x.STP and x.DAT chosen in the Open dialog, the recent-file
// entries the two saves made, a script's LoadDataFile of the bare name) gives one whole image,
// header, samples and comment from a single save. The text file replaces an older text set's
// samples, so that set's header and comment go with them; an older binary set keeps its samples
// and stays whole, the image of the bare name beside a text file as a binary file would be. The
// names are found in any letter case.
TEST_F(SavingTest, AOneFileSaveOverASplitSetOpensAsOneImageUnderEveryName)
{
  RecentFiles& recent = recent_;
  RegisterDisplayServices(&recent);
  programState.Set(g_loadAllImages, true);
  programState.Set(g_fitDiskData, false);
  programState.Set(g_viewOnly, 1);  // the open command then needs no switch of state
  // The old image: samples 100 + i, sum 16 x 100 + (0 + ... + 15) = 1720, bias 0.25, a comment.
  // The new one: samples 5000 + 3i, sum 16 x 5000 + 3 x 120 = 80360, bias 1.75, no comment.
  const auto image = [&](int start, int step, float bias) {
    for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(start + step * i);
    Buffer(0).tip_bias = bias;
  };
  const auto saveAs = [&](const char* name, int filter) {
    FileDialogResult result;
    result.accepted = true;
    result.paths = {(dir_ / name).string()};
    result.filterIndex = filter;
    dialogs_.QueueResult(result);
    return SaveDataCommand(236, nullptr);
  };
  struct Case {
    const char* what;
    int setFilter;        // 3 "Split Binary", 4 "Split Text"
    const char* setName;  // the name the set was saved under
    bool lowerCase;       // the set's files renamed to lower case afterwards
    int fileFilter;       // 1 "Binary File", 2 "Text File", saved as "x"
    bool asked;           // the overwrite question comes (Yes)
    std::vector<std::string> files;
    // Which image each name opens, N new or O old: x.STP chosen, x.DAT chosen, LoadDataFile "x",
    // then the recent entries of the set's save and of the file's save.
    const char* opened;
  } cases[] = {
      {"text file over a text set", 4, "x", false, 2, true, {"x.DAT"}, "NNNNN"},
      {"text file over a text set saved as X", 4, "X", false, 2, true, {"X.DAT"}, "NNNNN"},
      {"text file over a text set in lower case", 4, "x", true, 2, true, {"x.dat"}, "NNNNN"},
      {"text file over a binary set", 3, "x", false, 2, false, {"x.DAT", "x.STD", "x.STP", "x.TXT"}, "ONOON"},
      {"text file over a binary set in lower case",
       3,
       "x",
       true,
       2,
       false,
       {"x.DAT", "x.std", "x.stp", "x.txt"},
       "ONOON"},
      {"binary file over a text set", 4, "x", false, 1, true, {"x.DAT", "x.STP", "x.TXT"}, "NNNNN"},
      {"binary file over a binary set", 3, "x", false, 1, true, {"x.STD", "x.STP", "x.TXT"}, "NNNNN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    boxes_.Clear();
    recent.added.clear();
    Groups({0});
    g_currentBuffer = 0;
    image(100, 1, 0.25f);
    SetCommentsText("old tip");
    ASSERT_EQ(saveAs(c.setName, c.setFilter), 1);
    if (c.lowerCase) {
      for (const std::string& name : Files()) {
        std::string lower = name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        fs::rename(dir_ / name, dir_ / lower);
      }
    }
    image(5000, 3, 1.75f);
    ClearComments();
    if (c.asked) boxes_.QueueAnswer(6);  // Yes
    ASSERT_EQ(saveAs("x", c.fileFilter), 1);
    EXPECT_EQ(BoxTexts().size(), c.asked ? 1u : 0u);
    EXPECT_EQ(Files(), c.files);
    ASSERT_EQ(recent.added.size(), 2u);

    struct Route {
      std::string chosen;  // in the Open dialog
      std::string path;    // given to the command
    } names[] = {
        {"x.STP", ""}, {"x.DAT", ""}, {"", (dir_ / "x").string()}, {"", recent.added[0]}, {"", recent.added[1]}};
    for (size_t n = 0; n < std::size(names); ++n) {
      SCOPED_TRACE(names[n].chosen + names[n].path);
      const bool isNew = c.opened[n] == 'N';
      boxes_.Clear();
      image(0, 0, 0.0f);
      ClearComments();
      if (!names[n].chosen.empty()) dialogs_.QueueAccept({(dir_ / names[n].chosen).string()});
      EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, names[n].path.empty() ? nullptr : names[n].path.c_str()),
                0);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
      int sum = 0;
      for (int i = 0; i < 16; ++i) sum += Buffer(0).samples[i];
      EXPECT_EQ(sum, isNew ? 80360 : 1720);
      EXPECT_EQ(Buffer(0).tip_bias, isNew ? 1.75f : 0.25f) << "the header's";
      EXPECT_EQ(CommentsText(), isNew ? "" : "old tip");
    }
  }
  ClearComments();
}

TEST_F(SavingTest, NewNameChosenAfterNoSavesUnderIt)
{
  {
    std::ofstream(dir_ / "scan001.STP") << "old";
  }
  boxes_.QueueAnswer(7);
  dialogs_.QueueAccept({(dir_ / "other.stp").string()});
  Form(1, 0, 0);
  Save(0, 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"other.STP", "scan001.STP"}));
  EXPECT_STREQ(Buffer(0).buffername, "other");
  EXPECT_EQ(fs::file_size(dir_ / "scan001.STP"), 3u);
}

// The message names drive, folder and name, each after a blank: the data folder has no drive.
// A save that cannot be written is said with drive, folder and name, then the file that failed
// and the system's reason; the files that were there stay byte for byte (a split set replaces
// none of its files when one cannot be written), and the numbered name does not advance.
TEST_F(SavingTest, WriteFailureIsSaidWithItsReasonAndLosesNothing)
{
  const std::string folder = dir_.string() + "/";
  struct Case {
    const char* what;
    std::string dataFolder;
    int combine, ascii;
    const char* comment;
    std::vector<std::string> oldFiles;  // there before, each holding "old <name>"
    std::string folderAtName;           // a folder standing at this file's name
    bool diskFull;
    std::string failedFile, reason;
  } cases[] = {
      {"the data folder is missing",
       folder + "missing/",
       1,
       0,
       "",
       {},
       "",
       false,
       "missing/scan001.STP",
       "No such file or directory"},
      {"the data folder is a file", folder + "plain/", 1, 1, "", {}, "", false, "plain/scan001.DAT", "Not a directory"},
      {"the disk is full", folder, 1, 0, "", {"scan001.STP"}, "", true, "scan001.STP", "File too large"},
      {"a split set whose samples cannot be written",
       folder,
       0,
       0,
       "",
       {"scan001.STP"},
       "scan001.STD",
       false,
       "scan001.STD",
       "Is a directory"},
      {"a split set whose comment cannot be written",
       folder,
       0,
       0,
       "tip changed",
       {"scan001.STP"},
       "scan001.TXT",
       false,
       "scan001.TXT",
       "Is a directory"},
      {"a split set on a full disk",
       folder,
       0,
       1,
       "",
       {"scan001.STP", "scan001.DAT"},
       "",
       true,
       "scan001.STP",
       "File too large"},
  };
  {
    std::ofstream(dir_ / "plain") << "a file, not a folder";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    for (const std::string& name : c.oldFiles) std::ofstream(dir_ / name) << "old " << name;
    if (!c.folderAtName.empty()) fs::create_directories(dir_ / c.folderAtName);
    SetDataFolder(c.dataFolder);
    Form(c.combine, c.ascii, 0);
    g_scanSettings.file_auto_nbr = 1;
    SetCommentsText(c.comment);
    Name(0, "scan001");
    g_currentBuffer = 0;
    if (!c.oldFiles.empty()) boxes_.QueueAnswer(6);  // overwrite the old file

    {
      std::unique_ptr<FileSizeLimit> full = c.diskFull ? std::make_unique<FileSizeLimit>(16) : nullptr;
      EXPECT_EQ(SaveDataCommand(235, nullptr), -1) << "a save that failed to write";
    }

    const std::vector<std::string> texts = BoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "error writing  " + c.dataFolder + " scan001\nUnable to write " + folder + c.failedFile +
                                ": " + c.reason);
    for (const std::string& name : c.oldFiles) EXPECT_EQ(FileBytes((dir_ / name).string()), "old " + name) << name;
    EXPECT_STREQ(Buffer(0).buffername, "scan001");
    for (const std::string& name : c.oldFiles) fs::remove(dir_ / name);
    if (!c.folderAtName.empty()) fs::remove_all(dir_ / c.folderAtName);
    EXPECT_EQ(Files(), std::vector<std::string>{"plain"}) << "nothing left behind";
  }
  ClearComments();
}

// "Save Data" of a split set, or of a text file, over the older set of its name, on a disk that fills
// up once the new header is written: the older set's files stay byte for byte (its header does not
// come to stand over the old samples and comment, nor go before the text file is whole), and where
// there was no older set no lone header is left.
TEST_F(SavingTest, ASaveThatFillsTheDiskLeavesTheOlderSetWhole)
{
  FreeBufferMemory();
  for (int b = 0; b < MaxBuffers; ++b) {
    Buffer(b).samples_x = 128;  // 32768 bytes binary, over 90000 as text lines
    Buffer(b).samples_y = 128;
  }
  ASSERT_EQ(AllocateBufferMemory(), 1);
  struct Case {
    const char* what;
    int asciiBefore;  // -1: no older set
    int combineAfter, asciiAfter;
    const char* failedFile;
  } cases[] = {{"binary over binary", 0, 0, 0, "scan001.STD"},
               {"text over binary", 0, 0, 1, "scan001.DAT"},
               {"binary over text", 1, 0, 0, "scan001.STD"},
               {"no older set", -1, 0, 0, "scan001.STD"},
               {"a text file over a text set", 1, 1, 1, "scan001.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
    boxes_.Clear();
    Name(0, "scan001");
    if (c.asciiBefore >= 0) {
      Form(0, c.asciiBefore, 0);
      Buffer(0).tip_bias = 0.25f;
      SetCommentsText("old tip");
      for (int i = 0; i < 128 * 128; ++i) Buffer(0).samples[i] = 100;
      ASSERT_EQ(SaveDataCommand(235, nullptr), 1);
    }
    std::vector<std::string> before;
    for (const std::string& name : Files()) before.push_back(name + ": " + FileBytes((dir_ / name).string()));

    Form(c.combineAfter, c.asciiAfter, 0);
    Buffer(0).tip_bias = 1.75f;
    SetCommentsText("new tip");
    for (int i = 0; i < 128 * 128; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(40000 + i);
    boxes_.Clear();
    if (c.asciiBefore >= 0) boxes_.QueueAnswer(6);  // overwrite
    {
      const FileSizeLimit full(16384);  // the header fits, the samples do not
      EXPECT_EQ(SaveDataCommand(235, nullptr), -1);
    }
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "error writing  " + dir_.string() + "/ scan001\nUnable to write " + dir_.string() +
                                     "/" + c.failedFile + ": File too large");
    std::vector<std::string> after;
    for (const std::string& name : Files()) after.push_back(name + ": " + FileBytes((dir_ / name).string()));
    EXPECT_EQ(after.size(), before.size()) << "files added or lost";
    EXPECT_TRUE(after == before) << "a file of the older set changed";
  }
  ClearComments();
}

// "Save As" renames the group and saves it under the new name, in the chosen folder and form, at
// once or, while a scan runs, at the end of the frame. A save that cannot be written is said as
// such; the buffers that still carry the name the command gave get their earlier names back (also
// after a second name chosen at the overwrite question), while a name given in between, another
// buffer's name, the data folder, the file form and a folder chosen for automatic saving stay as
// they are. The file that is not there does not enter the recent files. A "Save As" whose save was
// dropped gives nothing back when a later automatic save fails.
TEST_F(SavingTest, FailedSaveAsGivesBackOnlyItsOwnNamesAndAddsNoRecentFile)
{
  RecentFiles& recent = recent_;
  RegisterDisplayServices(&recent);
  programState.Keep(g_scanStartPending);
  programState.Keep(g_acquisitionTimers);
  {
    std::ofstream(dir_ / "plain") << "a file, not a folder";
  }
  const std::string before = dir_.string() + "/";
  const std::string sub = (dir_ / "sub").string() + "/";
  const std::string unwritable = (dir_ / "plain").string() + "/";
  const std::string overwrite = " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?";
  const std::string everyScan = "Save after EVERY SCAN to folder:\n";
  // The warning names drive, folder and name, then the file that could not be written and why.
  auto writeError = [&](const std::string& name, const std::string& file) {
    return "error writing  " + unwritable + " " + name + "\nUnable to write " + unwritable + file + ": Not a directory";
  };
  auto renameCurrentGroup = [](int buffer, const char* name) {
    g_currentBuffer = buffer;
    OnNameKillFocus(name);
    g_currentBuffer = 1;
  };
  struct Case {
    const char* what;
    std::vector<std::string> chosen;  // the paths the file dialogs answer, in order
    int combine, filter;
    std::vector<int> answers;  // of the message boxes
    bool scanning;
    std::function<void()> meanwhile;  // between the command and the frame's end
    std::vector<std::string> names;   // of buffers 0 to 2 afterwards
    std::string folderAfter;
    int32_t asciiAfter, splitOnceAfter;
    std::vector<std::string> recent;
    std::vector<std::string> boxes;
    int32_t scheduledAfter;
  } cases[] = {
      {"written",
       {sub + "chosen.STP"},
       1,
       2,
       {},
       false,
       {},
       {"chosen", "chosen", "scan001"},
       sub,
       1,
       0,
       {sub + "chosen.DAT"},  // a text file opens as itself from its entry
       {},
       0},
      {"one file cannot be written",
       {unwritable + "chosen.STP"},
       1,
       2,
       {},
       false,
       {},
       {"scan001", "scan001", "scan001"},
       unwritable,
       1,
       0,
       {},
       {writeError("chosen", "chosen.DAT")},
       0},
      {"a split set cannot be written",
       {unwritable + "chosen.STP"},
       0,
       3,
       {},
       false,
       {},
       {"scan001", "scan001", "scan001"},
       unwritable,
       0,
       1,
       {},
       {writeError("chosen'1", "chosen'1.STP")},
       0},
      {"the file exists, No, a new name that cannot be written",
       {sub + "chosen.STP", unwritable + "other.STP"},
       1,
       1,
       {7},
       false,
       {},
       {"scan001", "scan001", "scan001"},
       unwritable,
       0,
       0,
       {},
       {sub + "chosen.STP" + overwrite, writeError("other", "other.STP")},
       0},
      {"written at the frame's end",
       {sub + "chosen.STP"},
       1,
       2,
       {},
       true,
       {},
       {"chosen", "chosen", "scan001"},
       sub,
       1,
       0,
       {sub + "chosen.DAT"},  // a text file opens as itself from its entry
       {},
       0},
      {"cannot be written at the frame's end",
       {unwritable + "chosen.STP"},
       1,
       2,
       {},
       true,
       {},
       {"scan001", "scan001", "scan001"},
       unwritable,
       1,
       0,
       {},
       {writeError("chosen", "chosen.DAT")},
       0},
      {"cannot be written at the frame's end, another buffer renamed meanwhile",
       {unwritable + "chosen.STP"},
       1,
       2,
       {},
       true,
       [&] { renameCurrentGroup(2, "later"); },
       {"scan001", "scan001", "later"},
       unwritable,
       1,
       0,
       {},
       {writeError("chosen", "chosen.DAT")},
       0},
      {"cannot be written at the frame's end, the group renamed meanwhile",
       {unwritable + "chosen.STP"},
       1,
       2,
       {},
       true,
       [&] { renameCurrentGroup(1, "mine"); },
       {"mine", "mine", "scan001"},
       unwritable,
       1,
       0,
       {},
       {writeError("mine", "mine.DAT")},
       0},
      // The automatic-save folder answers No, then the folder browser: the save aims there and fails.
      // Automatic saving numbers the names: the current buffer's counts up and takes its group's name.
      {"an automatic-save folder that cannot be written chosen meanwhile",
       {sub + "chosen.STP", (dir_ / "plain").string()},
       1,
       2,
       {7},
       true,
       [] { OnStore(true); },
       {"scan001", "scan001", "scan001"},
       unwritable,
       1,
       0,
       {},
       {everyScan + sub + "  ?", writeError("chosen", "chosen.DAT")},
       1},
      // Dropped with "Cancel Save"; automatic saving is switched on between two frames of the series
      // and the frame's end schedules its save, which fails.
      {"dropped, then an automatic save cannot be written",
       {unwritable + "chosen.STP"},
       1,
       1,
       {6},
       true,
       [] {
         OnToolClick(51, nullptr);
         StoreScanning(0);
         g_scanStartPending = 1;
         OnStore(true);
         AdvanceScanFrame();
         EXPECT_EQ(g_autoSave.scheduled, 1) << "the automatic save";
         g_scanStartPending = 0;
         StoreScanning(1);
       },
       {"chosen", "chosen", "scan001"},
       unwritable,
       0,
       0,
       {},
       {everyScan + unwritable + "  ?", writeError("chosen", "chosen.STP")},
       1},
  };
  Groups({0, 0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    recent.added.clear();
    dialogs_.requests.clear();
    g_autoSave = AutoSave{};
    g_scanSettings.file_auto_nbr = 0;
    g_scanSettings.file_auto_sav = 0;
    fs::remove_all(dir_ / "sub");
    fs::create_directories(dir_ / "sub");
    // The chosen file is there already: the question comes, and No chooses another name.
    if (c.chosen.size() == 2 && !c.scanning) std::ofstream(dir_ / "sub" / "chosen.STP") << "old";
    SetDataFolder(before);
    for (int b : {0, 1, 2}) Name(b, "scan001");
    Form(c.combine, 0, 0);
    for (int answer : c.answers) boxes_.QueueAnswer(answer);
    for (const std::string& path : c.chosen) {
      FileDialogResult result;
      result.accepted = true;
      result.paths = {path};
      result.filterIndex = c.filter;
      dialogs_.QueueResult(result);
    }
    g_currentBuffer = 1;
    StoreScanning(c.scanning ? 1 : 0);

    // A save made now that failed to write says so; one waiting for the frame's end is scheduled.
    const bool failsNow = !c.scanning && !c.boxes.empty() && c.boxes.back().rfind("error writing", 0) == 0;
    EXPECT_EQ(SaveDataCommand(236, nullptr), failsNow ? -1 : 1);
    if (c.scanning) {
      EXPECT_EQ(g_autoSave.scheduled, 1);
      EXPECT_STREQ(Buffer(0).buffername, "chosen") << "the group is renamed at once";
      EXPECT_TRUE(recent.added.empty());
      if (c.meanwhile) c.meanwhile();
      g_frameComplete = 1;
      AdvanceScanFrame();
      StoreScanning(0);
      EXPECT_EQ(g_autoSave.scheduled, c.scheduledAfter);
    }

    EXPECT_EQ(dialogs_.requests.size(), c.chosen.size()) << "every dialog answer asked for";
    EXPECT_EQ(BoxTexts(), c.boxes);
    for (int b : {0, 1, 2}) EXPECT_EQ(Buffer(b).buffername, c.names[b]) << b;
    EXPECT_EQ(std::string(g_dataFolder.directory), c.folderAfter);
    EXPECT_EQ(g_scanSettings.SaveAsASCII, c.asciiAfter);
    EXPECT_EQ(g_scanSettings.save_split_once, c.splitOnceAfter);
    EXPECT_EQ(recent.added, c.recent);
  }
  RegisterDisplayServices(nullptr);
}

TEST_F(SavingTest, SaveDataWhileScanningSchedulesTheGroupOnce)
{
  Groups({0, 1, 1, 1});
  g_currentBuffer = 2;
  g_scanSettings.SingleScan = 1;
  StoreScanning(1);
  EXPECT_EQ(SaveDataCommand(235, nullptr), 1);
  EXPECT_EQ(g_autoSave.scheduled, 1);
  EXPECT_EQ(g_autoSave.buffer, 1);
  EXPECT_EQ(g_scanSettings.SingleScan, 0);
  g_currentBuffer = 0;
  EXPECT_EQ(SaveDataCommand(235, nullptr), 1);
  EXPECT_EQ(g_autoSave.buffer, 1);
  EXPECT_EQ(switch_.calls, std::vector<std::string>{"DefineBoolParameter 3 0"});
  EXPECT_TRUE(Files().empty());
}

TEST_F(SavingTest, RequestSavePicksTheBuffer)
{
  struct Case {
    int32_t bufferMode;
    int groupWise, expected;
  } cases[] = {{1, 1, 0}, {0, 1, 3}, {0, 0, 4}};
  Groups({0, 1, 2, 3, 3});
  for (const Case& c : cases) {
    g_currentBuffer = 4;
    g_scanSettings.buffer_mode = c.bufferMode;
    RequestSave(c.groupWise);
    EXPECT_EQ(g_autoSave.buffer, c.expected) << c.bufferMode << c.groupWise;
  }
}

TEST_F(SavingTest, SaveAsOffersTheFormsAndTakesNameFormAndFolder)
{
  struct Case {
    int combine, ascii, initialFilter, chosenFilter;
    int32_t asciiAfter, splitOnceAfter;
  } cases[] = {{1, 0, 1, 4, 1, 1}, {1, 1, 2, 3, 0, 1}, {0, 0, 3, 2, 1, 0}, {0, 1, 4, 1, 0, 0}};
  Groups({0, 0, 1});
  fs::create_directories(dir_ / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosenFilter);
    Name(0, "scan001");
    Name(1, "scan001");
    Form(c.combine, c.ascii, 0);
    FileDialogResult result;
    result.accepted = true;
    result.paths = {(dir_ / "sub" / "chosen.name.STP").string()};
    result.filterIndex = c.chosenFilter;
    dialogs_.QueueResult(result);
    g_currentBuffer = 1;
    EXPECT_EQ(SaveDataCommand(3, nullptr), 1);
    const FileDialogRequest& request = dialogs_.requests.back();
    EXPECT_EQ(request.title, "Save As");
    EXPECT_TRUE(request.saveDialog);
    EXPECT_FALSE(request.dialogAsksOverwrite) << "the save asks its own question about existing files";
    EXPECT_TRUE(request.folderMustExist) << "a name typed into a missing folder is not taken";
    ASSERT_EQ(request.filters.size(), 4u);
    EXPECT_EQ(request.filters[2].caption, "Split Binary(*.STD;*.TXT;*.STP)");
    EXPECT_EQ(request.filterIndex, c.initialFilter);
    EXPECT_EQ(g_scanSettings.SaveAsASCII, c.asciiAfter);
    EXPECT_EQ(g_scanSettings.save_split_once, c.splitOnceAfter);
    EXPECT_STREQ(Buffer(0).buffername, "chosen");
    EXPECT_STREQ(Buffer(1).buffername, "chosen");
    EXPECT_STREQ(Buffer(2).buffername, "scan001");
    EXPECT_EQ(std::string(g_dataFolder.directory), (dir_ / "sub").string() + "/");
    SetDataFolder(dir_.string() + "/");
  }
  EXPECT_TRUE(Files() == std::vector<std::string>{"sub"});
}

TEST_F(SavingTest, CancelledSaveAsChangesNothing)
{
  Form(0, 1, 1);
  Buffer(0).source_mode = 99;
  EXPECT_EQ(SaveDataCommand(236, nullptr), 0);
  ASSERT_EQ(dialogs_.requests.size(), 1u);
  EXPECT_EQ(dialogs_.requests[0].filters.size(), 1u);
  EXPECT_EQ(g_scanSettings.save_split_once, 1);
  EXPECT_EQ(g_scanSettings.SaveAsASCII, 1);
  EXPECT_STREQ(Buffer(0).buffername, "scan001");
  EXPECT_TRUE(Files().empty());
}

// The saves made without a dialog (the menu's "Save Data", a script's SaveData, the save at the
// end of a frame) over files whose names differ only in letter case: the question names the very
// file the save then replaces (or takes away, the comment file of a set without a comment), and
// No (the new-name dialog then cancelled) or Cancel changes no byte.
TEST_F(SavingTest, EverySaveAsksAboutTheFileItReplaces)
{
  quorra_test::EnsureCoreApp();
  automation::AutomationObject script;
  const struct {
    const char* what;
    std::function<void()> run;
  } routes[] = {
      {"Save Data", [] { RunBufferMenuCommand(kMenuSaveData, nullptr); }},
      {"script SaveData",
       [&script] {
         const automation::Reply reply = script.Dispatch({automation::Kind::Call, 0, "SaveData", {}});
         EXPECT_EQ(reply.status, automation::kOk);
       }},
      {"end of frame",
       [] {
         StoreScanning(1);
         RequestSave(1);
         g_frameComplete = 1;
         AdvanceScanFrame();
         StoreScanning(0);
         EXPECT_EQ(g_autoSave.scheduled, 0);
       }},
  };
  const struct {
    const char* name;
    int combine, ascii;
    std::vector<const char*> existing;
    int answer;
    const char* asked;
    std::vector<std::string> changed, created, gone;
  } rows[] = {
      {"grid1", 1, 0, {"grid1.STP", "GRID1.STP"}, 6, "grid1.STP", {"grid1.STP"}, {}, {}},
      {"GRID1", 1, 0, {"grid1.STP", "GRID1.STP"}, 6, "GRID1.STP", {"GRID1.STP"}, {}, {}},
      // Neither spelt as the writer spells it: the one the write finds, named as it stands.
      {"grid1", 1, 0, {"grid1.stp", "GRID1.STP"}, 6, "GRID1.STP", {"GRID1.STP"}, {}, {}},
      {"grid1", 1, 1, {"grid1.dat", "grid1.DAT"}, 6, "grid1.DAT", {"grid1.DAT"}, {}, {}},
      {"grid1", 0, 0, {"grid1.txt", "grid1.TXT"}, 6, "grid1.TXT", {}, {"grid1.STD", "grid1.STP"}, {"grid1.TXT"}},
      {"grid1", 1, 0, {"grid1.STP", "GRID1.STP"}, 7, "grid1.STP", {}, {}, {}},
      {"grid1", 0, 0, {"grid1.txt", "grid1.TXT"}, 2, "grid1.TXT", {}, {}, {}},
  };
  for (const auto& route : routes) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(route.what) + ": " + row.name + " " + row.existing.front() + " answer " +
                   std::to_string(row.answer));
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      for (const char* file : row.existing) WriteBytes((dir_ / file).string(), std::string("old ") + file);
      for (int b = 0; b < MaxBuffers; ++b) Name(b, row.name);
      Form(row.combine, row.ascii, 0);
      g_autoSave = AutoSave{};
      g_currentBuffer = 0;
      boxes_.Clear();
      boxes_.QueueAnswer(row.answer);
      const FolderFiles before = ReadFolders({{"", dir_}});

      route.run();

      EXPECT_EQ(BoxTexts(), std::vector<std::string>{(dir_ / row.asked).string() +
                                                     " already exists!\nOverwrite old file(Yes), Assign new "
                                                     "name(No) or Cancel ?"});
      const FolderChanges changes = CompareFolders(before, ReadFolders({{"", dir_}}));
      EXPECT_EQ(changes.changed, row.changed);
      EXPECT_EQ(changes.created, row.created);
      EXPECT_EQ(changes.gone, row.gone);
    }
  }
}

TEST_F(SavingTest, ConfirmOverwriteAsksYesNo)
{
  boxes_.QueueAnswer(7);
  EXPECT_EQ(ConfirmOverwrite("/x/a.ivd"), 7);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"/x/a.ivd already exists! Overwrite ?"});
}

}  // namespace
}  // namespace quorra::test
