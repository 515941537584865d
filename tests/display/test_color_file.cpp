// Colour files: the exact bytes written, reading with its skipped lines, cut names and fixed
// colours, the missing-file message and the chooser, and the default table with its palette.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/work_blocks.h"
#include "color_folder_fixture.h"
#include "data/color_table.h"
#include "data/environment_chooser.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "display/color_file.h"
#include "platform/dialog_service.h"
#include "platform/message_service.h"

namespace quorra::test {
namespace {

// Gives each test the default table, an empty table name and services that record message boxes
// and dialogs instead of showing them. Tests write colour files with Put, run the loader or saver,
// then compare the global table, the bytes from Get or the texts from BoxTexts.
class ColorFileTest : public ColorFolderTest {
 protected:
  void SetUp() override
  {
    ColorFolderTest::SetUp();
    // The name is a global that outlives a test; the missing-file cases rely on finding it empty.
    std::memset(g_colorTableName, 0, sizeof g_colorTableName);
    InitDefaultColorTable();
  }

  void Put(const std::string& name, const std::string& bytes)
  {
    // Binary mode keeps the table's bytes 10 and 13 and the "\r\n" line ends unaltered. The
    // temporary stream closes at the end of the statement, so the file is complete before a load.
    std::ofstream(root_ + "Colors/" + name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name)
  {
    std::ifstream in(root_ + "Colors/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The 768 data bytes of a table whose entry i is (i, 255 - i, i / 2).
  static std::string Ramp()
  {
    std::string data;
    for (int channel = 0; channel < 3; ++channel) {
      // The channels follow one another: 256 reds, 256 greens, 256 blues. Entry 100 is therefore
      // spread over bytes 100, 356 and 612, with the values 100, 155 and 50.
      for (int i = 0; i < 256; ++i) data += static_cast<char>(channel == 0 ? i : channel == 1 ? 255 - i : i / 2);
    }
    return data;
  }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_.Boxes()) texts.push_back(box.text);
    return texts;
  }

  TestMessageService boxes_;
  // Must stay below boxes_: members are destroyed in reverse order, so the scope ends while its
  // service still exists. The dialog pair below follows the same order.
  ScopedMessageService scopedBoxes_{boxes_};
  TestDialogService dialogs_;
  ScopedDialogService scopedDialogs_{dialogs_};
};

TEST_F(ColorFileTest, WritesTheFileByteForByte)
{
  // The same entries as Ramp(), so Ramp() can serve as the expected data block.
  for (int i = 0; i < 256; ++i)
    g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)};
  CopyField(g_colorTableName, "gray");
  EXPECT_EQ(SaveColorTable("saved"), 1);
  // The header carries the table's name, "gray", not the file's, and no line break separates the
  // 768 data bytes from the last line.
  EXPECT_EQ(Get("saved.col"), "clut_name     gray\ncolor_table   256\n" + Ramp() + "last_entry    \n");
}

TEST_F(ColorFileTest, ReadsNameAndImageColoursButKeepsTheFixedOnes)
{
  // Extra lines before the table are skipped; a 20-character name keeps its first 11.
  Put("ramp.col", "ZU RORA\nclut_name     ABCDEFGHIJKLMNOPQRST\r\nsome other line\ncolor_table   256\n" + Ramp() +
                      "last_entry    \n");
  ASSERT_EQ(LoadColorTable("ramp", 0), 1);
  EXPECT_STREQ(g_colorTableName, "ABCDEFGHIJK");
  for (int i : {0, 1, 2, 128, 242}) {
    EXPECT_EQ(g_colorTable[i].red, i);
    EXPECT_EQ(g_colorTable[i].green, 255 - i);
    EXPECT_EQ(g_colorTable[i].blue, i / 2);
  }
  // The file holds (250, 5, 125) for this entry, so 195 in each channel shows that loading did not
  // take it over.
  EXPECT_EQ(g_colorTable[250].red, 195);
  EXPECT_EQ(g_colorTable[250].green, 195);
  EXPECT_EQ(g_colorTable[250].blue, 195);
  // A load fills the backup table too: 255 - 128 = 127.
  EXPECT_EQ(g_colorTableBackup[128].green, 127);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(ColorFileTest, SavedTableReadsBack)
{
  // Stops at 242 because a load does not take the later entries from the file. The products wrap
  // to a byte: entry 100 is (700 - 2 x 256, 300 - 256, 150) = (188, 44, 150).
  for (int i = 0; i < 243; ++i)
    g_colorTable[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(250 - i)};
  CopyField(g_colorTableName, "mixed");
  ColorTableEntry written[256];
  // Copied before InitDefaultColorTable overwrites the table, so the comparison below can only
  // succeed with values read from the file.
  std::memcpy(written, g_colorTable, sizeof written);
  SaveColorTable("mixed");
  InitDefaultColorTable();
  ASSERT_EQ(LoadColorTable("mixed", 1), 1);
  EXPECT_EQ(std::memcmp(written, g_colorTable, 243 * sizeof(ColorTableEntry)), 0);
  EXPECT_STREQ(g_colorTableName, "mixed");
}

TEST_F(ColorFileTest, MissingOrCutShortFilesLeaveTheTable)
{
  // 700 of the 768 bytes leave the reds and greens whole and cut the blues after 188, so a loader
  // that stored channels as it read them would be caught.
  Put("short.col", "clut_name     short\ncolor_table   256\n" + Ramp().substr(0, 700));
  Put("notable.col", "clut_name     notable\n");
  const std::string colors = root_ + "Colors/";
  struct Case {
    const char* name;
    int quiet;
    std::vector<std::string> boxes;
  };
  // The last case leads to the existing short.col, yet expects "not found" rather than "damaged":
  // a name with a path in it is refused before the contents matter.
  const Case cases[] = {
      {"absent", 0, {colors + "absent.col not found"}},
      {"absent", 1, {}},
      {"short", 0, {colors + "short.col damaged"}},
      {"notable", 1, {}},
      {"../Colors/short", 0, {colors + "../Colors/short.col not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    EXPECT_EQ(LoadColorTable(c.name, c.quiet), 0);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(g_colorTable[100].red, 100);
    // Green tells the tables apart: the default has 100 here and the ramp 155, while red is 100 in
    // both.
    EXPECT_EQ(g_colorTable[100].green, 100);
    EXPECT_STREQ(g_colorTableName, "");
  }
}

TEST_F(ColorFileTest, DefaultTableAndItsPalette)
{
  // The block is global and may already exist from an earlier test.
  if (!g_displayBitmapInfo) {
    ASSERT_TRUE(AllocateDisplayBitmapInfo());
  }
  // Spoiled on purpose, so the checks below show that the defaults are written again.
  g_colorTable[0] = g_colorTable[1] = {9, 9, 9};
  g_colorTable[250] = {1, 2, 3};
  InitDefaultColorTable();
  // Bytes add up as non-negative ints, so a zero sum means each of the three is zero.
  EXPECT_EQ(g_colorTable[0].red + g_colorTable[1].green + g_colorTable[1].blue, 0);
  for (int i : {2, 100, 242}) {
    EXPECT_EQ(g_colorTable[i].red, i);
    EXPECT_EQ(g_colorTable[i].blue, i);
  }
  const std::pair<int, ColorTableEntry> fixed[] = {
      {243, {0, 0, 0}},   {244, {104, 104, 200}}, {246, {255, 127, 0}}, {250, {195, 195, 195}}, {251, {255, 255, 0}},
      {252, {0, 0, 200}}, {253, {248, 0, 0}},     {254, {0, 248, 0}},   {255, {248, 248, 248}},
  };
  for (auto [index, colour] : fixed) {
    EXPECT_EQ(g_colorTable[index].red, colour.red) << index;
    EXPECT_EQ(g_colorTable[index].green, colour.green) << index;
    EXPECT_EQ(g_colorTable[index].blue, colour.blue) << index;
  }
  // The palette holds blue, green, red and a zero byte of each entry.
  const uint8_t* palette = g_displayBitmapInfo + 40;
  // Entry 244 is (104, 104, 200), stored with blue first as 200, 104, 104, 0.
  EXPECT_EQ(std::vector<uint8_t>(palette + 4 * 244, palette + 4 * 245), (std::vector<uint8_t>{200, 104, 104, 0}));
  EXPECT_EQ(palette[4 * 100], 100);

  // One fixed and one image entry are changed: UpdatePalette puts the fixed one back and carries
  // the other into the palette.
  g_colorTable[253] = {1, 1, 1};
  g_colorTable[7] = {10, 20, 30};
  UpdatePalette();
  EXPECT_EQ(g_colorTable[253].red, 248);
  EXPECT_EQ(std::vector<uint8_t>(palette + 4 * 7, palette + 4 * 8), (std::vector<uint8_t>{30, 20, 10, 0}));
}

TEST_F(ColorFileTest, MissingCurrentFileOffersTheColourFiles)
{
  // The file name and the name inside differ in case, which shows below that the file name is what
  // the settings take.
  Put("RAMP.col", "clut_name     ramp\ncolor_table   256\n" + Ramp() + "last_entry    \n");
  CopyField(g_settingsFileNames.colorTable, "gone");
  // Quiet: no chooser, nothing loaded.
  EXPECT_EQ(LoadCurrentColorTable(1), 0);
  EXPECT_TRUE(dialogs_.dialogs.empty());
  // Otherwise the chooser lists the colour files; the choice becomes the colour file in use.
  ASSERT_EQ(LoadCurrentColorTable(0), 1);
  ASSERT_EQ(dialogs_.dialogs.size(), 1u);
  EXPECT_EQ(dialogs_.dialogs[0].entries, std::vector<std::string>{"RAMP"});
  EXPECT_STREQ(g_settingsFileNames.colorTable, "RAMP");
  // 255 - 10 from the file; the default table would give 10.
  EXPECT_EQ(g_colorTable[10].green, 245);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  // An existing file loads without asking.
  EXPECT_EQ(LoadCurrentColorTable(0), 1);
  // Still the one dialog from before.
  EXPECT_EQ(dialogs_.dialogs.size(), 1u);
  // Closing the chooser without a choice keeps the table.
  CopyField(g_settingsFileNames.colorTable, "gone");
  DialogReply closed;
  closed.result = 2;
  // Without this queued reply the recording service picks an entry, as in the load above.
  dialogs_.QueueReply(closed);
  EXPECT_EQ(LoadCurrentColorTable(0), 0);
  EXPECT_STREQ(g_settingsFileNames.colorTable, "gone");
}

}  // namespace
}  // namespace quorra::test
