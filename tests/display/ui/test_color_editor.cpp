// The Color Editor window: generated tables and "Undo ", lines drawn with the mouse in line mode,
// closing with changes answered No, and the graph's curves, axes and label.
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "../../data/buffer_test_support.h"
#include "../../platform/folder_files.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../text_recording_device.h"
#include "app/file_list_commands.h"
#include "commands/unsaved_work.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "display/color_editing.h"
#include "display/color_file.h"
#include "display/services.h"
#include "display/ui/color_editor.h"
#include "display/ui/display_services.h"
#include "platform/ansi_text.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/window_registry.h"
#include "widgets_app_support.h"

using namespace quorra;

namespace {

class ColorEditorTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApplication();
    BufferTest::SetUp();
    CopyField(g_programFolder, (folder_.path().toStdString() + "/").c_str());
    SetDefaultSettingsFileNames();
    InitDefaultColorTable();
    std::copy(std::begin(g_colorTable), std::end(g_colorTable), g_colorTableBackup);
    g_colorTableChanged = 0;
    editor_.reset(CreateColorEditor(nullptr));
    editor_->resize(800, 400);
    editor_->show();
  }
  void TearDown() override
  {
    editor_.reset();
    g_colorTableChanged = 0;
    BufferTest::TearDown();
  }
  template <typename W>
  W* Control(int id) const
  {
    return editor_->findChild<W*>(QString::number(id));
  }
  // A left click at a point of the graph's curve area (1 pixel margin, 16 pixels of colour strip).
  void ClickGraph(int x, int y)
  {
    QWidget* graph = editor_->findChild<QWidget*>(QStringLiteral("122"));
    const QPointF at(x + 1, y + 16);
    QMouseEvent press(QEvent::MouseButtonPress, at, graph->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, graph->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(graph, &press);
    QApplication::sendEvent(graph, &release);
  }

  QTemporaryDir folder_;
  std::unique_ptr<QWidget> editor_;
};

TEST_F(ColorEditorTest, RainbowThenUndoRestoresTheLoadedTable)
{
  EXPECT_EQ(RegisteredWindow(WindowId::ColorEditor), editor_.get());
  EXPECT_FALSE(Control<QPushButton>(1114)->isEnabled());
  Control<QPushButton>(118)->click();
  EXPECT_EQ(g_colorTable[2].green, 10);
  EXPECT_EQ(g_colorTableChanged, 1);
  ASSERT_TRUE(Control<QPushButton>(1114)->isEnabled());
  Control<QPushButton>(1114)->click();
  EXPECT_EQ(g_colorTable[2].green, g_colorTableBackup[2].green);
  EXPECT_EQ(g_colorTableChanged, 0);
  EXPECT_FALSE(Control<QPushButton>(1114)->isEnabled());
}

TEST_F(ColorEditorTest, LineModeJoinsThreeClicksWithTwoRamps)
{
  Control<QRadioButton>(125)->setChecked(true);
  Control<QPushButton>(115)->click();  // all channels
  QWidget* graph = editor_->findChild<QWidget*>(QStringLiteral("122"));
  const int w = graph->width() - 2, h = graph->height() - 17;
  // Entries at x = 0 and the middle and right end; values top, bottom, top.
  ClickGraph(0, 0);
  ClickGraph(w / 2, h - 1);
  ClickGraph(w - 1, 0);
  const int middle = GraphEntryAt(w / 2, w);
  EXPECT_EQ(g_colorTable[2].red, 255);
  EXPECT_EQ(g_colorTable[middle].blue, 0);
  EXPECT_EQ(g_colorTable[GraphEntryAt(w - 1, w)].green, 255);
  // Half way down the first ramp.
  const int quarter = (2 + middle) / 2;
  EXPECT_NEAR(g_colorTable[quarter].red, 128, 3);
}

TEST_F(ColorEditorTest, ClosingWithChangesAnsweredNoRestoresTheTable)
{
  TestMessageService boxes;
  ScopedMessageService scoped(boxes);
  boxes.QueueAnswer(7);
  Control<QPushButton>(113)->click();  // invert
  ASSERT_NE(g_colorTable[2].red, g_colorTableBackup[2].red);
  editor_->close();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to keep the changes you made ?");
  EXPECT_EQ(g_colorTable[2].red, g_colorTableBackup[2].red);
  EXPECT_EQ(g_colorTableChanged, 0);
  EXPECT_FALSE(editor_->isVisible());
}

// Yes to keeping the changes, then Cancel in the save dialog: the edited table stays, and stays
// unsaved, whether the window was closed or another colour file chosen; the end asks about it.
TEST_F(ColorEditorTest, YesThenCancelInTheSaveDialogKeepsTheEditsUnsaved)
{
  ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Colors")));
  ASSERT_EQ(SaveColorTable("warm"), 1);  // the default table, as a file to choose
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"closing the editor", [&] { editor_->close(); }},
      {"choosing another colour file",
       [&] {
         InstallDisplayServices();
         SelectColorTable("warm");
         RegisterDisplayServices(nullptr);
       }},
  };
  for (const auto& [what, leave] : ways) {
    SCOPED_TRACE(what);
    TestMessageService boxes;
    ScopedMessageService scoped(boxes);
    TestFileDialogService dialogs;  // nothing queued: the dialog is cancelled
    ScopedFileDialogService scopedDialogs(dialogs);
    CopyField(g_settingsFileNames.colorTable, "grey");
    InitDefaultColorTable();
    std::copy(std::begin(g_colorTable), std::end(g_colorTable), g_colorTableBackup);
    g_colorTableChanged = 0;
    ASSERT_NE(g_colorTable[2].red, g_colorTable[242].red);
    editor_->show();
    Control<QPushButton>(113)->click();  // invert: entry 2 takes entry 242's colour
    boxes.QueueAnswer(kIdYes);

    leave();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to keep the changes you made ?");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "save color table");
    EXPECT_EQ(g_colorTableChanged, 1);
    EXPECT_EQ(g_colorTable[2].red, g_colorTableBackup[242].red);
    EXPECT_EQ(g_colorTable[2].blue, g_colorTableBackup[242].blue);
    EXPECT_STREQ(g_settingsFileNames.colorTable, "grey");
    EXPECT_NE(CloseQuestion().find("\nUnsaved Color Editor changes (color table) will be lost."), std::string::npos);
  }
}

// Save Colors As takes the colour file a name stands for: the proposed name, one typed without
// ".col", and the file's name in another letter case with and without its suffix all reach
// warm.col. The dialog asks once, naming warm.col; Yes replaces it with the edited table and makes
// no second file of another case.
TEST_F(ColorEditorTest, SaveColorsAsReplacesTheFileANameStandsFor)
{
  ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Colors")));
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  QAction* saveAs = nullptr;
  for (QAction* menu : editor_->findChild<QMenuBar*>()->actions()) {
    for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>{})
      if (item->text() == QLatin1String("Save Colors As...")) saveAs = item;
  }
  ASSERT_NE(saveAs, nullptr);
  const QString colors = folder_.path() + QStringLiteral("/Colors/");
  const char* const typedNames[] = {nullptr, "warm", "WARM.COL", "Warm"};  // nullptr: the proposed name
  for (const char* typed : typedNames) {
    SCOPED_TRACE(typed ? typed : "the proposed name");
    InitDefaultColorTable();
    ASSERT_EQ(SaveColorTable("warm"), 1);
    CopyField(g_settingsFileNames.colorTable, typed ? "grey" : "warm");
    std::copy(std::begin(g_colorTable), std::end(g_colorTable), g_colorTableBackup);
    Control<QPushButton>(113)->click();  // invert
    const std::vector<uint8_t> edited = ColorFileBytes();
    if (typed)
      dialogs.QueueTyped(QString::fromLatin1(typed), {QMessageBox::Yes});
    else
      dialogs.QueueProposed({QMessageBox::Yes});

    saveAs->trigger();

    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Save Color Table");
    EXPECT_EQ(dialogs.runs.back().boxes,
              std::vector<std::string>{"warm.col already exists.\nDo you want to replace it?"});
    QFile written(colors + QStringLiteral("warm.col"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), edited);
    EXPECT_STREQ(g_settingsFileNames.colorTable, "warm");
    EXPECT_EQ(g_colorTableChanged, 0);
    EXPECT_EQ(QDir(colors).entryList(QDir::Files), QStringList{"warm.col"});
  }
}

// Colour tables are saved into "Colors/" whatever folder the dialog shows (the Color menu lists that
// folder), the name cut at its first "." and given ".col", by Save Colors As and by Yes to keeping
// the changes. The dialog asks before replacing the file really written, named with its folder when
// it showed another; Yes writes the edited table there and changes no other file, No changes no
// byte in either folder. Of two files that differ only in case, the one typed is written.
TEST_F(ColorEditorTest, SavingColorsAsksAboutAndWritesTheFileOfTheColorsFolder)
{
  const QString colors = folder_.path() + QStringLiteral("/Colors/");
  ASSERT_TRUE(QDir().mkpath(colors));
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString other = elsewhere.path();
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  TestMessageService boxes;
  ScopedMessageService scopedBoxes(boxes);
  QAction* saveAs = nullptr;
  QAction* save = nullptr;
  for (QAction* menu : editor_->findChild<QMenuBar*>()->actions()) {
    for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>{}) {
      if (item->text() == QLatin1String("Save Colors As...")) saveAs = item;
      if (item->text() == QLatin1String("Save Colors")) save = item;
    }
  }
  ASSERT_TRUE(saveAs && save);
  const struct {
    bool keepChanges;   // "Save Colors", Yes to keeping the changes; else "Save Colors As..."
    bool moved;         // the dialog is first moved to the other folder
    const char* typed;  // nullptr: the proposed name, the colour file in use "default"
    const char* written;
    bool existed;
    const char* name;  // the colour file in use after: the written file's name cut at its first "."
  } cases[] = {
      {false, false, nullptr, "default.col", true, "default"},
      {false, true, "default", "default.col", true, "default"},
      {true, true, "default", "default.col", true, "default"},
      {false, true, "DEFAULT.col", "default.col", true, "default"},
      {false, false, "default.v2", "default.col", true, "default"},
      {true, false, "default.v2", "default.col", true, "default"},
      {false, false, "x.2024", "x.col", true, "x"},
      {false, false, "DEFAULT", "default.col", true, "default"},
      {false, false, "Default.COL", "default.col", true, "default"},
      {false, false, "x.COL", "x.COL", true, "x"},
      {false, false, "x", "x.col", true, "x"},
      {false, true, "x.COL", "x.COL", true, "x"},
      {false, false, "fresh.01", "fresh.col", false, "fresh"},
      {true, true, "fresh", "fresh.col", false, "fresh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keepChanges ? "Save Colors, " : "Save Colors As, ") + (c.moved ? "elsewhere: " : "") +
                 (c.typed ? c.typed : "the proposed name"));
    for (const char* name : {"default.col", "x.col", "x.COL"}) {
      QFile file(colors + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("kept ") + name);
    }
    QFile::remove(colors + "fresh.col");
    const std::string written = (colors + QLatin1String(c.written)).toStdString();
    const std::string question =
        (c.moved ? written : std::string(c.written)) + " already exists.\nDo you want to replace it?";
    const auto run = [&](QMessageBox::StandardButton answer) {
      CopyField(g_settingsFileNames.colorTable, "default");
      InitDefaultColorTable();
      std::copy(std::begin(g_colorTable), std::end(g_colorTable), g_colorTableBackup);
      g_colorTableChanged = 0;
      Control<QPushButton>(113)->click();  // invert
      const QString typed = QString::fromLatin1(c.typed ? c.typed : "");
      if (c.moved)
        dialogs.QueueTypedIn(other, typed, {answer});
      else if (c.typed)
        dialogs.QueueTyped(typed, {answer});
      else
        dialogs.QueueProposed({answer});
      boxes.Clear();
      if (c.keepChanges) boxes.QueueAnswer(kIdYes);
      (c.keepChanges ? save : saveAs)->trigger();
      std::vector<std::string> asked;
      for (const MessageBoxRequest& box : boxes.Boxes()) asked.push_back(box.text);
      if (c.keepChanges) {
        EXPECT_EQ(asked, std::vector<std::string>{"Do you want to keep the changes you made ?"});
        asked.clear();
      }
      for (const std::string& text : dialogs.runs.back().boxes) asked.push_back(text);
      return asked;
    };
    const std::map<std::string, std::string> before = quorra_test::FilesBelow({folder_.path(), other});
    if (c.existed) {
      EXPECT_EQ(run(QMessageBox::No), std::vector<std::string>{question});
      EXPECT_EQ(quorra_test::ChangedFiles(before, quorra_test::FilesBelow({folder_.path(), other})),
                std::vector<std::string>{});
      EXPECT_EQ(g_colorTableChanged, 1);  // the edits stay unsaved
      EXPECT_STREQ(g_settingsFileNames.colorTable, "default");
    }
    EXPECT_EQ(run(QMessageBox::Yes), c.existed ? std::vector<std::string>{question} : std::vector<std::string>{});
    const std::vector<uint8_t> edited = ColorFileBytes();
    std::map<std::string, std::string> after = quorra_test::FilesBelow({folder_.path(), other});
    EXPECT_EQ(quorra_test::ChangedFiles(before, after), std::vector<std::string>{written});
    EXPECT_TRUE(after[written] == std::string(edited.begin(), edited.end()));  // the edited table
    EXPECT_STREQ(g_settingsFileNames.colorTable, c.name);
    EXPECT_EQ(g_colorTableChanged, 0);
  }
}

TEST_F(ColorEditorTest, CurvesStepTwoPixelsAndLeaveOutTheSegmentsAtTheBorders)
{
  QWidget* graph = editor_->findChild<QWidget*>(QStringLiteral("122"));
  // Inner width 480 (w = 2 pixels per entry), curve height 256 (one pixel per value step).
  graph->setFixedSize(482, 273);
  for (int i = 2; i <= 242; ++i) g_colorTable[i] = {0, 0, 0};
  g_colorTable[100] = {200, 0, 0};
  for (int i = 238; i <= 242; ++i) g_colorTable[i] = {255, 0, 0};
  const QImage picture = graph->grab().toImage();
  const QColor red(ColorTableRgb(kDrawRed));
  // Entry 100: x = trunc(100 w + 1) = 201 to 203 at y = bottom (271) - 200.
  for (int x = 201; x <= 203; ++x) EXPECT_EQ(picture.pixelColor(x, 71), red) << x;
  EXPECT_NE(picture.pixelColor(199, 71), red);
  EXPECT_NE(picture.pixelColor(205, 71), red);
  // Value 255 lies at y = 271 - 255 = 16. Entry 238 ends at x = 479, short of the right border
  // (481); entry 239 would reach it, and 240 to 242 lie past it: none of them is drawn.
  EXPECT_EQ(picture.pixelColor(477, 16), red);
  EXPECT_EQ(picture.pixelColor(479, 16), red);
  EXPECT_NE(picture.pixelColor(480, 16), red);
  EXPECT_NE(picture.pixelColor(481, 16), red);
  for (int x = 0; x < 476; ++x) ASSERT_NE(picture.pixelColor(x, 16), red) << x;
}

TEST_F(ColorEditorTest, GraphAxesShowTheDisplayWindowAndTheLabelTheZUnit)
{
  BufferRecord& r = *g_bufferTable[g_currentBuffer];
  std::strcpy(r.z_unit, "nm");
  r.co_window_lo = 1000.0f;
  r.co_window_hi = 1500.0f;
  QWidget* panel = editor_->findChild<QWidget*>(QStringLiteral("122"))->parentWidget();
  test::TextRecordingDevice device(panel->width(), panel->height());
  panel->render(&device);
  const QStringList& texts = device.Texts();
  const std::string all = texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("Height of surface features(Z-window)[nm]"))) << all;
  // Up: 0 to 100 with "%"; across: 0 to the window's width 500, not its ends, without a unit.
  for (const char* label : {"%", "50", "0", "400"})
    EXPECT_TRUE(texts.contains(QLatin1String(label))) << label << ": " << all;
  for (const char* label : {"1000", "1400", "1500"})
    EXPECT_FALSE(texts.contains(QLatin1String(label))) << label << ": " << all;
  EXPECT_EQ(texts.count(QStringLiteral("%")), 1) << all;
  EXPECT_EQ(ColorGraphLabel("A"), "Height of surface features(Z-window)[A ]");
}

// What a control shows at a point, as the screen would paint it now.
QColor Shown(QWidget* control, int x, int y)
{
  return control->grab().toImage().pixelColor(x, y);
}

TEST_F(ColorEditorTest, TheSwatchesShowEntriesZeroAndOneWheneverTheEditorIsDrawn)
{
  QWidget* background = Control<QWidget>(123);
  QWidget* labels = Control<QWidget>(127);
  const auto expectSwatches = [&](QColor zero, QColor one) {
    EXPECT_EQ(Shown(background, 12, 12), zero);
    EXPECT_EQ(Shown(labels, 12, 12), one);
  };
  // The default table has black background and labels.
  {
    SCOPED_TRACE("first show");
    expectSwatches(Qt::black, Qt::black);
  }
  {
    SCOPED_TRACE("White, then Undo");
    Control<QPushButton>(109)->click();
    expectSwatches(Qt::white, Qt::black);
    Control<QPushButton>(1114)->click();
    expectSwatches(Qt::black, Qt::black);
  }
  {
    SCOPED_TRACE("a colour file chosen in the main window");
    g_colorTable[0] = {10, 20, 30};
    g_colorTable[1] = {200, 100, 50};
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("Colors")));
    ASSERT_EQ(SaveColorTable("warm"), 1);
    InitDefaultColorTable();
    InstallDisplayServices();
    CopyField(g_settingsFileNames.colorTable, "grey");
    SelectColorTable("warm");
    RegisterDisplayServices(nullptr);
    expectSwatches(QColor(10, 20, 30), QColor(200, 100, 50));
  }
}

TEST_F(ColorEditorTest, TheGammaFieldShowsTheGammaWithTwoDecimals)
{
  QToolButton* up = nullptr;
  for (QToolButton* b : editor_->findChildren<QToolButton*>())
    if (b->accessibleName() == QStringLiteral("Gamma up")) up = b;
  ASSERT_NE(up, nullptr);
  QLineEdit* field = Control<QLineEdit>(1813);
  EXPECT_EQ(field->text(), QStringLiteral("1.00"));
  // Each step adds 0.1: 1.5 after five, 3.0 after twenty (a float a hair below 3).
  const std::pair<int, const char*> steps[] = {{5, "1.50"}, {15, "3.00"}};
  for (const auto& [count, text] : steps) {
    for (int i = 0; i < count; ++i) up->click();
    EXPECT_EQ(field->text(), QLatin1String(text));
  }
}

TEST_F(ColorEditorTest, TheDrawingChannelsButtonIsFramedInTheRedEntry)
{
  const int ids[4] = {110, 112, 114, 115};
  for (const int chosen : ids) {
    SCOPED_TRACE(chosen);
    Control<QPushButton>(chosen)->click();
    for (const int id : ids) {
      QPushButton* b = Control<QPushButton>(id);
      EXPECT_EQ(Shown(b, 0, b->height() / 2), QColor(ColorTableRgb(id == chosen ? 253 : 250))) << id;
    }
  }
}

TEST_F(ColorEditorTest, TheFirstPressOfAStrokeOnlyMarksWhereTheNextRampStarts)
{
  // Entry 2 (x = 0) at the top of the graph would be 255 in all channels.
  Control<QPushButton>(115)->click();
  const ColorTableEntry before = g_colorTable[2];
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    ClickGraph(0, 0);  // a click in freehand mode: a new stroke each time
    EXPECT_EQ(g_colorTable[2].red, before.red);
    EXPECT_EQ(g_colorTableChanged, 0);
    EXPECT_FALSE(Control<QPushButton>(1114)->isEnabled());
  }
  // In line mode the next click draws from the first: a ramp of one index sets it.
  Control<QRadioButton>(125)->setChecked(true);
  ClickGraph(0, 0);
  EXPECT_EQ(g_colorTable[2].red, before.red);
  ClickGraph(0, 0);
  EXPECT_EQ(g_colorTable[2].red, 255);
  EXPECT_EQ(g_colorTable[2].blue, 255);
  EXPECT_EQ(g_colorTableChanged, 1);
}

TEST_F(ColorEditorTest, OverTheEditorThePointerIsTheImageCursor)
{
  for (const int crosshair : {1, 0}) {
    g_scanSettings.crosshair_crs = crosshair;
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), editor_->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(editor_.get(), &enter);
    EXPECT_EQ(editor_->cursor().shape(), crosshair ? Qt::CrossCursor : Qt::ArrowCursor);
  }
}

}  // namespace
