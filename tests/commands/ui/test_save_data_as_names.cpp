// "Save Data As..." of the Data Buffers window through the real save dialog: the name typed there
// stands for the files the save writes, and the save's own question names the very file whose
// bytes then change, also where two files differ only in letter case.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../app/ui/ui_test_env.h"
#include "../../data/buffer_test_support.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../folder_changes.h"
#include "commands/acquired_data_saving.h"
#include "data/comments_text.h"
#include "data/data_folder.h"
#include "display/buffer_window_commands.h"
#include "platform/file_dialog_service.h"

namespace quorra::test {
namespace {

namespace fs = std::filesystem;

constexpr int kYes = 6, kNo = 7, kCancel = 2;

class SaveDataAsNamesTest : public BufferTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    BufferTest::SetUp();
    root_ = fs::temp_directory_path() / ("quorra_save_as_names_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    savedFolder_ = g_dataFolder;
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_x = 4;
      Buffer(b).samples_y = 4;
    }
    ASSERT_EQ(AllocateBufferMemory(), 1);
    ClearComments();
  }
  void TearDown() override
  {
    g_dataFolder = savedFolder_;
    fs::remove_all(root_);
    BufferTest::TearDown();
  }
  // Every file under the two folders ("d/..." the data folder, "o/..." another) and its bytes.
  FolderFiles Files() const { return ReadFolders({{"d", root_ / "d"}, {"o", root_ / "o"}}); }

  fs::path root_;
  DataFolder savedFolder_{};
};

// Each row: the files there before ("d/" the data folder the dialog shows, "o/" a folder the
// operator moves the dialog to), the file form preselected, the name typed (nullptr keeps the
// proposed "scan001"), the answer to the save's question, the file it must name, and the files
// whose bytes change or that are new afterwards. No and Cancel change no byte in either folder.
TEST_F(SaveDataAsNamesTest, TheQuestionNamesTheFileTheSaveReplaces)
{
  struct Row {
    std::vector<const char*> existing;
    int combine, ascii;
    const char* typed;
    bool moved;
    int answer;  // 0: no question expected
    const char* asked;
    std::vector<std::string> changed;  // files that stood there before
    std::vector<std::string> created;
  };
  const Row rows[] = {
      {{"d/scan001.STP"}, 1, 0, nullptr, false, kYes, "d/scan001.STP", {"d/scan001.STP"}, {}},
      {{"d/grid1.STP", "d/GRID1.STP"}, 1, 0, "grid1", false, kYes, "d/grid1.STP", {"d/grid1.STP"}, {}},
      {{"d/grid1.STP", "d/GRID1.STP"}, 1, 0, "GRID1", false, kYes, "d/GRID1.STP", {"d/GRID1.STP"}, {}},
      // Typed exactly as a file stands, with the form's own suffix: that file, not its twin.
      {{"d/grid1.stp", "d/GRID1.STP"}, 1, 0, "grid1.stp", false, kYes, "d/grid1.stp", {"d/grid1.stp"}, {}},
      {{"d/Grid2.STP"}, 1, 0, "GRID2", false, kYes, "d/Grid2.STP", {"d/Grid2.STP"}, {}},
      {{"d/Grid2.STP"}, 1, 0, "grid2.stp", false, kYes, "d/Grid2.STP", {"d/Grid2.STP"}, {}},
      // A dotted name is cut at its first '.': the file of the cut name is asked about and written.
      {{"d/x.STP", "d/x.01"}, 1, 0, "x.01", false, kYes, "d/x.STP", {"d/x.STP"}, {}},
      {{"d/x.2024"}, 1, 0, "x.2024", false, 0, nullptr, {}, {"d/x.STP"}},
      // The text form writes ".DAT" as the writer spells it.
      {{"d/grid3.dat", "d/grid3.DAT"}, 1, 1, "grid3", false, kYes, "d/grid3.DAT", {"d/grid3.DAT"}, {}},
      // A split binary set: its samples file is the one asked about; header new, no comment file.
      {{"d/set1.std", "d/set1.STD"}, 0, 0, "set1", false, kYes, "d/set1.STD", {"d/set1.STD"}, {"d/set1.STP"}},
      // The folder the dialog was moved to becomes the data folder.
      {{"d/grid1.STP", "o/grid1.STP", "o/GRID1.STP"}, 1, 0, "grid1", true, kYes, "o/grid1.STP", {"o/grid1.STP"}, {}},
      {{"d/grid1.STP", "d/GRID1.STP"}, 1, 0, "grid1", false, kNo, "d/grid1.STP", {}, {}},
      {{"d/grid1.STP", "d/GRID1.STP"}, 1, 0, "grid1", false, kCancel, "d/grid1.STP", {}, {}},
      {{"d/grid1.STP", "o/grid1.STP", "o/GRID1.STP"}, 1, 0, "grid1", true, kCancel, "o/grid1.STP", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.typed ? row.typed : "(proposed)") + " answer " + std::to_string(row.answer) + " " +
                 row.existing.front());
    fs::remove_all(root_);
    fs::create_directories(root_ / "d");
    fs::create_directories(root_ / "o");
    for (const char* file : row.existing) WriteBytes((root_ / file).string(), std::string("old ") + file);
    std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", ((root_ / "d").string() + "/").c_str());
    for (int b = 0; b < MaxBuffers; ++b)
      std::snprintf(Buffer(b).buffername, sizeof Buffer(b).buffername, "%s", "scan001");
    g_scanSettings.Combine_files = row.combine;
    g_scanSettings.SaveAsASCII = row.ascii;
    g_scanSettings.save_split_once = 0;
    const FolderFiles before = Files();

    quorra_test::TypingFileDialogService dialogs;
    ScopedFileDialogService scoped(dialogs);
    if (!row.typed)
      dialogs.QueueProposed();
    else if (row.moved)
      dialogs.QueueTypedIn(QString::fromStdString((root_ / "o").string()), QString::fromLatin1(row.typed));
    else
      dialogs.QueueTyped(QString::fromLatin1(row.typed));
    // After No the save asks for a new name; that dialog is cancelled.
    boxes_.Clear();
    if (row.answer) boxes_.QueueAnswer(row.answer);
    RunBufferMenuCommand(kMenuSaveDataAs, nullptr);

    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.front().boxes, std::vector<std::string>{}) << "the dialog itself asks nothing";
    std::vector<std::string> expectedBoxes;
    if (row.asked)
      expectedBoxes.push_back((root_ / row.asked).string() +
                              " already exists!\nOverwrite old file(Yes), Assign new name(No) or Cancel ?");
    EXPECT_EQ(BoxTexts(), expectedBoxes);

    const FolderChanges changes = CompareFolders(before, Files());
    EXPECT_EQ(changes.gone, std::vector<std::string>{});
    EXPECT_EQ(changes.changed, row.changed);
    EXPECT_EQ(changes.created, row.created);
  }
}

}  // namespace
}  // namespace quorra::test
