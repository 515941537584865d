// The Color Editor's table operations against entries worked out by hand, and saving: a saved file
// loads back byte for byte, a failed save keeps the changed flag and the file name in use.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../file_write_failure.h"
#include "app/services.h"
#include "color_folder_fixture.h"
#include "data/color_table.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "display/color_editing.h"
#include "display/color_file.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"

namespace quorra::test {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb Entry(int i)
{
  return {g_colorTable[i].red, g_colorTable[i].green, g_colorTable[i].blue};
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
  QFile out(QString::fromStdString(path));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void ExpectEntry(int i, Rgb expected)
{
  const Rgb e = Entry(i);
  EXPECT_EQ(e.r, expected.r) << "entry " << i;
  EXPECT_EQ(e.g, expected.g) << "entry " << i;
  EXPECT_EQ(e.b, expected.b) << "entry " << i;
}

class ColorEditingTest : public ColorFolderTest {
 protected:
  void SetUp() override
  {
    ColorFolderTest::SetUp();
    InitDefaultColorTable();
    g_colorTableChanged = 0;
  }
};

TEST_F(ColorEditingTest, GeneratedTablesHaveTheirHandEntries)
{
  MakeRainbowTable();
  // Five ramps of step 5: red rising green, ..., blue rising red to violet.
  struct Case {
    int entry;
    Rgb rgb;
  };
  for (const Case& c :
       {Case{2, {255, 10, 0}}, Case{50, {255, 250, 0}}, Case{51, {255, 255, 0}}, Case{101, {5, 255, 0}},
        Case{152, {0, 255, 250}}, Case{203, {0, 5, 255}}, Case{204, {0, 0, 255}}, Case{242, {190, 0, 255}}})
    ExpectEntry(c.entry, c.rgb);

  MakeGrayscaleTable(1.0f);
  ExpectEntry(2, {0, 0, 0});
  ExpectEntry(242, {255, 255, 255});
  ExpectEntry(122, {127, 127, 127});  // 120 x 1.0625 = 127.5
  MakeGrayscaleTable(2.0f);
  ExpectEntry(62, {127, 127, 127});  // 255 x (60 / 240)^0.5 = 127.5
  ExpectEntry(242, {255, 255, 255});

  AddContourLines();
  for (int entry : {2, 3, 22, 23, 222, 223}) ExpectEntry(entry, {255, 255, 255});
  ExpectEntry(4, {23, 23, 23});  // 255 x (2 / 240)^0.5 = 23.3
  EXPECT_NE(Entry(24).r, 255);
  EXPECT_NE(Entry(224).r, 255);
}

TEST_F(ColorEditingTest, InvertingTwiceRestoresTheTable)
{
  MakeRainbowTable();
  const std::vector<uint8_t> before = ColorFileBytes();
  InvertImageColors();
  ExpectEntry(2, {190, 0, 255});
  ExpectEntry(242, {255, 10, 0});
  InvertImageColors();
  EXPECT_EQ(ColorFileBytes(), before);
}

TEST_F(ColorEditingTest, RampsSetOneChannelOrAllBetweenTwoPoints)
{
  MakeGrayscaleTable(1.0f);
  DrawColorRamp(kDrawAll, 10, 0, 20, 100);
  ExpectEntry(15, {50, 50, 50});
  ExpectEntry(10, {0, 0, 0});
  ExpectEntry(20, {100, 100, 100});
  // Given from right to left in the red channel only; entries outside 2 .. 242 are pulled in.
  const Rgb before = Entry(100);
  DrawColorRamp(kDrawRed, 300, 200, 240, 0);
  ExpectEntry(242, {200, 255, 255});
  EXPECT_EQ(Entry(241).r, 100);
  EXPECT_EQ(Entry(240).r, 0);
  ExpectEntry(100, before);
  // One index takes the first point's value in every channel.
  DrawColorRamp(kDrawAll, 77, 33, 77, 99);
  ExpectEntry(77, {33, 33, 33});
  DrawColorRamp(kDrawBlue, 5, 7, 5, 0);
  EXPECT_EQ(Entry(5).b, 7);
}

TEST_F(ColorEditingTest, GammaStepsStayInsideZeroToTen)
{
  struct Case {
    float gamma;
    int delta;
    float expected;
  };
  for (const Case& c :
       {Case{1.0f, 1, 0.9f}, Case{1.0f, -1, 1.1f}, Case{0.1f, 1, 0.1f}, Case{9.95f, -1, 9.95f}, Case{9.85f, -1, 9.95f}})
    EXPECT_NEAR(StepGamma(c.gamma, c.delta), c.expected, 1e-5) << c.gamma << " " << c.delta;
}

TEST_F(ColorEditingTest, GraphPointsBecomeEntriesAndValues)
{
  EXPECT_EQ(GraphEntryAt(0, 482), 2);
  EXPECT_EQ(GraphEntryAt(241, 482), 122);  // 241 x 241 / 482 + 2 = 122.5
  EXPECT_EQ(GraphValueAt(0, 256), 255);
  EXPECT_EQ(GraphValueAt(255, 256), 0);
  EXPECT_EQ(GraphValueAt(300, 256), 0);
}

TEST_F(ColorEditingTest, SavedTableLoadsBackByteForByte)
{
  MakeRainbowTable();
  std::strcpy(g_colorTableName, "rainbow");
  g_colorTableChanged = 1;
  ASSERT_TRUE(SaveColorTableAs("rainbow", root_ + "Colors/rainbow.col"));
  EXPECT_EQ(g_colorTableChanged, 0);
  EXPECT_STREQ(g_settingsFileNames.colorTable, "rainbow");
  QFile file(QString::fromStdString(root_ + "Colors/rainbow.col"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray saved = file.readAll();
  InitDefaultColorTable();
  std::memset(g_colorTableName, 0, sizeof g_colorTableName);
  ASSERT_EQ(LoadColorTable("rainbow", 1), 1);
  ExpectEntry(242, {190, 0, 255});
  const std::vector<uint8_t> again = ColorFileBytes();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(again.data()), static_cast<int>(again.size())), saved);
}

// "Save Colors As" to a file that cannot be written says the file and the system's reason; the
// edits stay unsaved (the changed flag and the file name in use stay) and a file that was there
// stays byte for byte.
TEST_F(ColorEditingTest, FailedSaveWarnsAndKeepsTheChangedFlagAndFileName)
{
  const std::string file = root_ + "Colors/mine.col";
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool diskFull;
    std::string reason;
  } cases[] = {
      {"no colour folder", [&] { QDir(QString::fromStdString(root_ + "Colors")).removeRecursively(); }, false,
       "No such file or directory"},
      {"a folder at the name", [&] { QDir().mkpath(QString::fromStdString(file)); }, false, "Is a directory"},
      {"a full disk", [&] { WriteFileBytes(file, "old table"); }, true, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMessageService boxes;
    ScopedMessageService scoped(boxes);
    TestFileDialogService dialogs;
    ScopedFileDialogService scopedDialogs(dialogs);
    QDir().mkpath(QString::fromStdString(root_ + "Colors"));
    c.prepare();
    std::strcpy(g_settingsFileNames.colorTable, "default");
    g_colorTableChanged = 1;
    dialogs.QueueAccept({file});
    {
      std::unique_ptr<FileSizeLimit> full = c.diskFull ? std::make_unique<FileSizeLimit>(16) : nullptr;
      SaveColorsAs();
    }
    EXPECT_EQ(g_colorTableChanged, 1);
    EXPECT_STREQ(g_settingsFileNames.colorTable, "default");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Unable to save the color table mine.col\nUnable to write " + file + ": " + c.reason);
    if (c.diskFull) {
      EXPECT_EQ(FileBytes(file), "old table");
    }
    QDir(QString::fromStdString(file)).removeRecursively();
    QFile::remove(QString::fromStdString(file));
  }
}

// What the main window is asked to rebuild, and when: the file is on disk by then.
class FolderMenuRecorder : public ShellServicesStandIn {
 public:
  explicit FolderMenuRecorder(std::string file) : file_(std::move(file)) {}
  void BuildFolderMenus() override { builds.push_back(QFile::exists(QString::fromStdString(file_))); }
  std::vector<bool> builds;  // whether the saved file existed at each rebuild

 private:
  std::string file_;
};

TEST_F(ColorEditingTest, SaveColorsAsRebuildsTheColorMenuAfterSavingOrCancelling)
{
  const std::string file = root_ + "Colors/mine.col";
  FolderMenuRecorder shellWindow(file);
  RegisterShellServices(&shellWindow);
  TestFileDialogService dialogs;
  ScopedFileDialogService scopedDialogs(dialogs);
  dialogs.QueueAccept({file});
  SaveColorsAs();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Save Color Table");
  EXPECT_EQ(shellWindow.builds, std::vector<bool>{true});
  SaveColorsAs();  // cancelled
  EXPECT_EQ(shellWindow.builds, (std::vector<bool>{true, true}));
  RegisterShellServices(nullptr);
}

}  // namespace
}  // namespace quorra::test
