// The "LOADFILE" panel on the offscreen platform: the option boxes, the preview of a data file
// with its spin, the box of split sets, files it does not preview, and a slideshow run to its end.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include "../../app/ui/ui_test_env.h"
#include "../../data/buffer_test_support.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "app/shell_state.h"
#include "commands/acquired_data_saving.h"
#include "commands/file_preview.h"
#include "commands/open_commands.h"
#include "commands/ui/file_preview_panel.h"
#include "control/acquisition_timers.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/raw_import.h"
#include "data/ui/raw_import_panel.h"
#include "display/color_file.h"
#include "display/recent_files.h"
#include "platform/print_service.h"
#include "platform/ui/qt_file_dialog_service.h"

namespace quorra::test {
namespace {

namespace fs = std::filesystem;

class FilePreviewPanelTest : public BufferTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    BufferTest::SetUp();
    dir_ = fs::temp_directory_path() / ("quorra_panel_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    folder_ = dir_.string();
    CopyText(g_dataFolder.drive, "");
    CopyText(g_dataFolder.directory, (folder_ + "/").c_str());
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_y = 32;
      Buffer(b).samples_x = 32;
    }
    ASSERT_EQ(AllocateBufferMemory(), 1);
    g_forceContrastAdjust = true;
    g_fitDiskData = true;
    g_loadAllImages = false;
    g_slidePeriodMs = 1000;
    g_previewImageMode = 0;
    InitDefaultColorTable();
  }
  void TearDown() override
  {
    fs::remove_all(dir_);
    BufferTest::TearDown();
  }

  // `images` live buffers written as one file, each a different slope, stamped `hoursAgo`.
  // A path typed into the dialog's name box and entered with Return.
  static void TypeIntoNameBox(QFileDialog& dialog, const std::string& path)
  {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(path));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(name, &enter);
    QApplication::processEvents();
  }
  void WriteFile(const char* name, int images, int hoursAgo)
  {
    for (int i = 0; i < images; ++i) {
      BufferRecord& r = Buffer(i);
      CopyText(r.buffername, name);
      r.op_mode = 'S';
      r.source_mode = i + 1;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          r.samples[y * 32 + x] = static_cast<uint16_t>(20000 + (i + 1) * (x * 200 + y * 50));
      StoreValidCount(r, 32 * 32);
    }
    int first = 0;
    int last = images - 1;
    ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                             (folder_ + "/").c_str(), name, -1),
              1);
    fs::last_write_time(fs::path(folder_) / (std::string(name) + ".STP"),
                        fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
  }

  FilePreviewPanel* OpenDialog(QFileDialog& dialog)
  {
    RegisterFilePreviewPanel();
    FileDialogRequest request;
    request.title = "Open Data File";
    request.filters = {{"Data files(*.STP)", "*.STP"}, {"ASCII Data files(*.DAT)", "*.DAT"}};
    request.initialFolder = folder_;
    request.panel = "LOADFILE";
    SetUpFileDialog(dialog, request);
    return dialog.findChild<FilePreviewPanel*>();
  }

  QString Text(FilePreviewPanel* panel, int id) { return static_cast<QLineEdit*>(panel->control(id))->text(); }

  fs::path dir_;
  std::string folder_;
};

// Open Data File and Import Image take the file a name stands for: the proposed name (Open Data
// File proposes the first recent entry, a path without its suffix), one typed without the suffix,
// and the file's name in another letter case with and without its suffix all load that file into
// the current buffer, without a word.
TEST_F(FilePreviewPanelTest, OpenDataFileAndImportImageTakeTheFileANameStandsFor)
{
  RegisterFilePreviewPanel();
  programState.Set(g_viewOnly, 1);  // the images on disk are shown: nothing to put aside first
  for (QString& entry : g_recentFileMenu) programState.Keep(entry);
  WriteFile("grid1", 1, 1);
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(qRgb(200, 100, 50));
  ASSERT_TRUE(picture.save(QString::fromStdString(folder_ + "/pic1.bmp"), "BMP"));
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  const struct {
    int command;
    const char* typed;  // nullptr: the proposed name
    const char* file;   // the file the name stands for
    const char* name;   // the buffer's name once loaded
  } cases[] = {
      {kOpenDataCommand, nullptr, "grid1.STP", "grid1"},     {kOpenDataCommand, "grid1", "grid1.STP", "grid1"},
      {kOpenDataCommand, "GRID1.stp", "grid1.STP", "grid1"}, {kOpenDataCommand, "Grid1", "grid1.STP", "grid1"},
      {kImportImageCommand, "pic1", "pic1.bmp", "pic1"},     {kImportImageCommand, "PIC1.BMP", "pic1.bmp", "pic1"},
      {kImportImageCommand, "Pic1", "pic1.bmp", "pic1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "the proposed name");
    boxes_.Clear();
    g_currentBuffer = 0;
    Buffer(0).buffername[0] = 0;
    StoreValidCount(Buffer(0), 0);
    for (QString& entry : g_recentFileMenu) entry.clear();
    AddRecentFile(folder_ + "/grid1");
    if (c.typed)
      dialogs.QueueTyped(QString::fromLatin1(c.typed));
    else
      dialogs.QueueProposed();
    EXPECT_EQ(OpenDataFileCommand(c.command, nullptr, nullptr), 0);
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
    EXPECT_EQ(dialogs.runs.back().result.paths, std::vector<std::string>{folder_ + "/" + c.file});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_STREQ(Buffer(0).buffername, c.name);
    EXPECT_GT(LoadValidCount(Buffer(0)), 0);
  }
}

// Import Raw Data proposes the current buffer's name with ".std" and adds no suffix to a name (its
// one filter takes every file): the proposed name and the file's name in another letter case with
// its suffix import raw1.std; a name without the suffix stands for a file of that very name,
// which the dialog says is not there, and the buffer stays as it was.
TEST_F(FilePreviewPanelTest, ImportRawDataTakesTheFileANameStandsFor)
{
  RegisterRawImportPanel();
  programState.Set(g_viewOnly, 1);
  programState.Keep(g_rawImportOptions);
  programState.Set(g_acquisitionTimers.displayActive, 1);  // the panel shows the options once started
  {
    std::ofstream raw(folder_ + "/raw1.std", std::ios::binary);
    raw << std::string(64 * 64 * 2, '\x11');
  }
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  const struct {
    const char* typed;  // nullptr: the proposed name
    bool imports;
  } cases[] = {{nullptr, true}, {"RAW1.STD", true}, {"Raw1.std", true}, {"raw1", false}, {"RAW1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "the proposed name");
    boxes_.Clear();
    g_rawImportOptions = RawImportOptions{};
    g_rawImportOptions.sixteenBits = 1;
    g_rawImportOptions.columns = 64;
    g_rawImportOptions.rows = 64;
    g_rawImportOptions.skipBytes = 0;
    g_currentBuffer = 0;
    CopyText(Buffer(0).buffername, c.typed ? "other" : "raw1");
    StoreValidCount(Buffer(0), 0);
    if (c.typed)
      dialogs.QueueTyped(QString::fromLatin1(c.typed));
    else
      dialogs.QueueProposed();
    EXPECT_EQ(OpenDataFileCommand(kImportRawDataCommand, nullptr, nullptr), 0);
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Import Raw Data File");
    EXPECT_EQ(dialogs.runs.back().boxes,
              c.imports
                  ? std::vector<std::string>{}
                  : std::vector<std::string>{std::string(c.typed) +
                                             "\nFile not found.\nPlease verify the correct file name was given."});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_STREQ(Buffer(0).buffername, c.imports ? "raw1" : c.typed ? "other" : "raw1");
    EXPECT_EQ(LoadValidCount(Buffer(0)) > 0, c.imports);
  }
}

// Save As of a binary file replaces the data file a name stands for: the proposed name (the
// buffer's), one typed without ".STP", and the file's name in another letter case with and without
// its suffix all reach grid1.STP. The save asks once, naming grid1.STP as it stands, and Yes
// replaces it without a second file.
TEST_F(FilePreviewPanelTest, SaveAsReplacesTheDataFileANameStandsFor)
{
  programState.Keep(g_scanSettings);
  g_scanSettings.Combine_files = 1;
  g_scanSettings.SaveAsASCII = 0;
  const fs::path file = fs::path(folder_) / "grid1.STP";
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  const char* const typedNames[] = {nullptr, "grid1", "GRID1.STP", "Grid1"};  // nullptr: the proposed name
  for (const char* typed : typedNames) {
    SCOPED_TRACE(typed ? typed : "the proposed name");
    WriteFile("grid1", 1, 1);
    const fs::file_time_type before = fs::last_write_time(file);
    CopyText(Buffer(0).buffername, typed ? "other" : "grid1");
    boxes_.Clear();
    boxes_.QueueAnswer(kIdYes);
    if (typed)
      dialogs.QueueTyped(QString::fromLatin1(typed));
    else
      dialogs.QueueProposed();
    EXPECT_EQ(SaveDataCommand(236, nullptr), 1);
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Save As");
    EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{file.string() + " already exists!\nOverwrite old file(Yes), "
                                                                   "Assign new name(No) or Cancel ?"});
    EXPECT_GT(fs::last_write_time(file), before);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"grid1.STP"});
  }
}

// The dialog as it first opens: the panel below the file list takes no rows from the list, and the
// two-line hint stands whole.
TEST_F(FilePreviewPanelTest, TheFileListKeepsItsRowsAndTheHintStandsWhole)
{
  const auto shownView = [](QFileDialog& d) -> QAbstractItemView* {
    for (auto* view : d.findChildren<QAbstractItemView*>())
      if (view->isVisible() && (view->objectName() == "listView" || view->objectName() == "treeView")) return view;
    return nullptr;
  };
  QFileDialog plain;
  FileDialogRequest request;
  request.title = "Open Data File";
  request.filters = {{"Data files(*.STP)", "*.STP"}};
  request.initialFolder = folder_;
  SetUpFileDialog(plain, request);
  plain.show();
  QApplication::processEvents();
  ASSERT_NE(shownView(plain), nullptr);
  const int plainRows = shownView(plain)->viewport()->height();

  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.show();
  QApplication::processEvents();
  ASSERT_NE(shownView(dialog), nullptr);
  EXPECT_GE(shownView(dialog)->viewport()->height(), plainRows);
  const QWidget* hint = panel->control(kPreviewHintId);
  EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the hint's second line is cut";
  EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.geometry()));
}

// An assistive tool (and a check driving the program from outside) finds the panel's text lines,
// the slideshow's picture buttons and its period by name.
TEST_F(FilePreviewPanelTest, ControlsWithoutTextCarryAccessibleNames)
{
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  QStringList unnamed;
  for (QWidget* w : panel->findChildren<QWidget*>()) {
    const auto* button = qobject_cast<QAbstractButton*>(w);
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;  // named as its spin box
    const bool textless = qobject_cast<QLineEdit*>(w) || (button && button->text().isEmpty());
    if (textless && w->accessibleName().isEmpty()) unnamed << w->objectName();
  }
  EXPECT_TRUE(unnamed.empty()) << unnamed.join(',').toStdString();
  EXPECT_EQ(panel->control(kSlideForwardId)->accessibleName(), "Slideshow forward");
  EXPECT_EQ(panel->control(kSlidePeriodId)->accessibleName(), "seconds per image");
}

TEST_F(FilePreviewPanelTest, PreviewSpinOptionsAndSplitSetBox)
{
  WriteFile("four", 4, 1);
  WriteFile("a'1", 1, 2);
  std::ofstream(dir_ / "x.txt") << "text";
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.resize(900, 700);
  dialog.show();
  QApplication::processEvents();

  auto* force = static_cast<QAbstractButton*>(panel->control(kPreviewForceContrastId));
  auto* loadAll = static_cast<QAbstractButton*>(panel->control(kPreviewLoadAllId));
  EXPECT_TRUE(force->isChecked());
  EXPECT_FALSE(loadAll->isChecked());
  EXPECT_EQ(Text(panel, kSlidePeriodId), "1.0");
  force->click();
  EXPECT_FALSE(g_forceContrastAdjust);
  EXPECT_FALSE(force->isChecked());

  panel->SelectionChanged(QString::fromStdString(folder_ + "/x.txt"));
  EXPECT_TRUE(panel->control(kPreviewHintId)->isVisible()) << "no preview of a text file";
  EXPECT_EQ(Text(panel, kPreviewNameId), "");

  panel->SelectionChanged(QString::fromStdString(folder_ + "/four.STP"));
  EXPECT_FALSE(panel->control(kPreviewHintId)->isVisible());
  EXPECT_FALSE(loadAll->isVisible());
  EXPECT_EQ(Text(panel, kPreviewNameId), "four");
  EXPECT_TRUE(Text(panel, kPreviewImagesId).startsWith("4 scans in file: "));
  EXPECT_TRUE(panel->control(kPreviewSpinId)->isVisible());
  EXPECT_EQ(panel->LastImage(), 3);
  for (int expected : {1, 2, 3, 3}) {
    panel->SpinChanged(-1);
    EXPECT_EQ(panel->PreviewImage(), expected);
  }
  for (int expected : {2, 1, 0, 0}) {
    panel->SpinChanged(1);
    EXPECT_EQ(panel->PreviewImage(), expected);
  }
  panel->SpinChanged(-1);
  QApplication::processEvents();
  const QImage shown = panel->control(kPreviewAreaId)->grab().toImage();
  EXPECT_NE(shown.pixel(5, shown.height() / 2), shown.pixel(shown.width() - 5, shown.height() / 2))
      << "a slope from left to right";
  panel->grab().save("/tmp/quorra_file_preview_panel.png");

  panel->SelectionChanged(QString::fromStdString(folder_ + "/a'1.STP"));
  EXPECT_TRUE(loadAll->isVisible()) << "a member of a split set offers the whole set";
  EXPECT_EQ(panel->LastImage(), 0);
  EXPECT_FALSE(panel->control(kPreviewSpinId)->isVisible());
  loadAll->click();
  EXPECT_TRUE(g_loadAllImages);
}

TEST_F(FilePreviewPanelTest, HighlightingADamagedFileSaysNoPreviewWithoutABox)
{
  WriteFile("good", 1, 1);
  const std::string whole = ReadBytes(folder_ + "/good.STP");
  WriteBytes(folder_ + "/cut.STP", whole.substr(0, whole.size() - 100));
  WriteBytes(folder_ + "/alien.STP", "not a data file\r\n");
  WriteBytes(folder_ + "/garbage.bmp", "BM this is no bitmap");
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.show();
  auto* area = static_cast<PreviewArea*>(panel->control(kPreviewAreaId));
  boxes_.Clear();

  struct Case {
    const char* file;
    QString shown;  // the preview area's text; empty where the picture is drawn
    QString name;   // text line 1693
  } cases[] = {
      {"good.STP", "", "good"},
      {"cut.STP",
       "no preview\n\nData file damaged: cut.STP is cut short, it ends before its images.\nFile load terminated.", ""},
      {"good.STP", "", "good"},
      {"alien.STP", "no preview\n\nfile is not a quorra file", ""},
      {"garbage.bmp", "no preview\n\nThe file holds no picture that can be read.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // What the dialog tells the panel when the operator highlights the file.
    Q_EMIT dialog.currentChanged(QString::fromStdString(folder_ + "/" + c.file));
    QApplication::processEvents();
    EXPECT_EQ(area->NoPreviewText(), c.shown);
    EXPECT_EQ(area->accessibleDescription(), c.shown);
    if (!QString(c.file).endsWith(".bmp")) {
      EXPECT_EQ(Text(panel, kPreviewNameId), c.name);
    }
  }
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  area->grab().save("/tmp/quorra_file_preview_no_preview.png");
}

TEST_F(FilePreviewPanelTest, OpenOptionsFollowTheirBoxesHoweverTheyChange)
{
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  struct Case {
    int id;
    bool* option;
  } cases[] = {
      {kPreviewForceContrastId, &g_forceContrastAdjust},
      {kPreviewFitDiskDataId, &g_fitDiskData},
      {kPreviewLoadAllId, &g_loadAllImages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto* box = static_cast<QAbstractButton*>(panel->control(c.id));
    // An assistive tool's toggle changes the state without a click.
    for (bool state : {!box->isChecked(), box->isChecked()}) {
      box->setChecked(state);
      EXPECT_EQ(*c.option, state);
    }
    const bool before = box->isChecked();
    box->click();
    EXPECT_EQ(box->isChecked(), !before);
    EXPECT_EQ(*c.option, !before);
  }
}

TEST_F(FilePreviewPanelTest, CopyAndPrintThePreviewArea)
{
  WriteFile("one", 1, 1);
  TestPrintService printers;
  ScopedPrintService scopedPrinters(printers);
  TestPrinter paper;
  paper.name = "paper";
  printers.AddPrinter(paper);
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.show();
  panel->SelectionChanged(QString::fromStdString(folder_ + "/one.STP"));
  QApplication::processEvents();
  const QSize area = panel->control(kPreviewAreaId)->size();

  QApplication::clipboard()->clear();
  panel->ClickControl(kPreviewCopyId);
  EXPECT_EQ(QApplication::clipboard()->image().size(), area);

  // Past the desktop's right edge less 10 pixels and its bottom less 40, nothing is copied: the
  // area moved to lie across both limits is copied up to them.
  const QRect desktop = dialog.screen()->geometry();
  QPoint at = panel->control(kPreviewAreaId)->mapToGlobal(QPoint(0, 0));
  dialog.move(dialog.pos() + QPoint(desktop.right() + 1 - 10 - 50 - at.x(), desktop.bottom() + 1 - 40 - 30 - at.y()));
  QApplication::processEvents();
  at = panel->control(kPreviewAreaId)->mapToGlobal(QPoint(0, 0));
  const QSize limited(desktop.right() + 1 - 10 - at.x(), desktop.bottom() + 1 - 40 - at.y());
  ASSERT_GT(limited.width(), 0);
  ASSERT_GT(limited.height(), 0);
  ASSERT_LT(limited.width(), area.width());
  ASSERT_LT(limited.height(), area.height());
  panel->ClickControl(kPreviewCopyId);
  EXPECT_EQ(QApplication::clipboard()->image().size(), limited);

  panel->ClickControl(kPreviewPrintId);
  ASSERT_EQ(printers.log->documents.size(), 1u);
  EXPECT_EQ(printers.log->documentsEnded, 1);
  ASSERT_EQ(printers.log->pages.size(), 1u);
  printers.QueueDialogAnswer(false);
  panel->ClickControl(kPreviewPrintId);
  EXPECT_EQ(printers.log->documents.size(), 1u) << "a cancelled print dialog prints nothing";
}

TEST_F(FilePreviewPanelTest, SlideshowFilesOfEqualWriteTimeFollowTheFolderListing)
{
  // Files written at one moment are shown in the folder's listing order, names without
  // regard to case; a file written earlier still comes first.
  for (const char* name : {"Gamma", "delta", "alpha", "Beta", "zeta"}) WriteFile(name, 1, 1);
  const auto moment = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"Gamma", "delta", "alpha", "Beta"})
    fs::last_write_time(fs::path(folder_) / (std::string(name) + ".STP"), moment);
  fs::last_write_time(fs::path(folder_) / "zeta.STP", moment - std::chrono::hours(1));
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.show();
  QApplication::processEvents();
  auto* period = static_cast<QLineEdit*>(panel->control(kSlidePeriodId));
  period->setText("20");  // no timer: the show stands at its start
  panel->ClickControl(kSlideForwardId);
  auto* list = static_cast<QListWidget*>(panel->control(kSlideListId));
  QStringList shown;
  for (int row = 0; row < list->count(); ++row) shown << list->item(row)->text();
  EXPECT_EQ(shown, (QStringList{"zeta.STP", "alpha.STP", "Beta.STP", "delta.STP", "Gamma.STP"}));
}

TEST_F(FilePreviewPanelTest, SlideshowRunsToTheLastFileAndStops)
{
  WriteFile("late", 1, 1);
  WriteFile("early", 1, 3);
  WriteFile("middle", 1, 2);
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.show();
  QApplication::processEvents();
  EXPECT_TRUE(panel->ButtonUp(kSlideForwardId));
  EXPECT_FALSE(panel->ButtonUp(kSlideStopId));

  auto* period = static_cast<QLineEdit*>(panel->control(kSlidePeriodId));
  period->setText("0.125");
  panel->PeriodEdited(period->text());
  EXPECT_EQ(g_slidePeriodMs, 125);
  panel->ClickControl(kSlideForwardId);
  auto* list = static_cast<QListWidget*>(panel->control(kSlideListId));
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), "early.STP");
  EXPECT_EQ(list->item(2)->text(), "late.STP");
  EXPECT_TRUE(panel->SlideshowRunning());
  EXPECT_TRUE(panel->ButtonUp(kSlideStopId));
  EXPECT_FALSE(panel->control(kPreviewLoadAllId)->isEnabled());

  QElapsedTimer clock;
  clock.start();
  while (panel->SlideshowRunning() && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(panel->SlideshowRunning());
  EXPECT_EQ(Text(panel, kPreviewNameId), "late") << "the last file written is shown last";
  EXPECT_EQ(panel->SlideIndex(), 2);
  EXPECT_TRUE(panel->ButtonUp(kSlideRewindId));
  EXPECT_TRUE(panel->ButtonUp(kSlideBackwardId));
  EXPECT_FALSE(panel->ButtonUp(kSlideStopId));
  EXPECT_FALSE(panel->ButtonUp(kSlideForwardId));

  panel->ClickControl(kSlideRewindId);
  EXPECT_EQ(Text(panel, kPreviewNameId), "early");
  EXPECT_TRUE(panel->ButtonUp(kSlideForwardId));

  // A period of 20 s starts no timer: the show stands.
  period->setText("20");
  panel->PeriodEdited(period->text());
  panel->ClickControl(kSlideForwardId);
  EXPECT_TRUE(panel->SlideshowRunning());
  QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(Text(panel, kPreviewNameId), "early");
  panel->ClickControl(kSlideStopId);
  EXPECT_FALSE(panel->SlideshowRunning());

  // Another filter or folder empties the list; the next start lists that filter's files.
  panel->FilterChanged(2);
  EXPECT_EQ(list->count(), 0);
  EXPECT_TRUE(panel->ButtonUp(kSlideForwardId));
  std::ofstream(dir_ / "only.dat") << "x";
  panel->ClickControl(kSlideForwardId);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "only.dat");
  panel->ClickControl(kSlideStopId);
  panel->FolderChanged(QString::fromStdString(folder_));
  EXPECT_EQ(list->count(), 0);
}

// A folder reached by typing its path into the dialog's name box, as one reached by a double
// click, is the folder the slideshow lists.
TEST_F(FilePreviewPanelTest, TheSlideshowListsTheFolderReachedByTypingItsPath)
{
  WriteFile("outer", 1, 1);
  const fs::path inner = dir_ / "inner";
  fs::create_directories(inner);
  std::ofstream(inner / "first.STP") << "x";
  std::ofstream(inner / "second.STP") << "x";
  fs::last_write_time(inner / "first.STP", fs::file_time_type::clock::now() - std::chrono::hours(2));
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.show();
  QApplication::processEvents();
  TypeIntoNameBox(dialog, inner.string());
  ASSERT_TRUE(dialog.isVisible()) << "a folder typed is entered, not chosen";
  EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(inner.string()));
  static_cast<QAbstractButton*>(panel->control(kSlideForwardId))->click();
  auto* list = static_cast<QListWidget*>(panel->control(kSlideListId));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), "first.STP");
  EXPECT_EQ(list->item(1)->text(), "second.STP");
  panel->ClickControl(kSlideStopId);
  dialog.reject();
}

// A show that ended in one folder, then another folder typed into the name box: rewind starts
// over in the folder the dialog shows, and no file of the folder left is previewed.
TEST_F(FilePreviewPanelTest, RewindAfterAFolderWasTypedDoesNotGoBackToTheFolderLeft)
{
  WriteFile("early", 1, 2);
  WriteFile("late", 1, 1);
  const fs::path inner = dir_ / "inner";
  fs::create_directories(inner);
  std::ofstream(inner / "only.STP") << "x";
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  dialog.show();
  QApplication::processEvents();
  auto* list = static_cast<QListWidget*>(panel->control(kSlideListId));
  auto* period = static_cast<QLineEdit*>(panel->control(kSlidePeriodId));
  period->setText("0.1");
  panel->ClickControl(kSlideForwardId);
  ASSERT_EQ(list->count(), 2);
  QElapsedTimer clock;
  clock.start();
  while (panel->SlideshowRunning() && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(panel->SlideshowRunning());
  ASSERT_EQ(Text(panel, kPreviewNameId), "late");

  TypeIntoNameBox(dialog, inner.string());
  ASSERT_EQ(dialog.directory().absolutePath(), QString::fromStdString(inner.string()));
  static_cast<QAbstractButton*>(panel->control(kSlideRewindId))->click();

  EXPECT_NE(Text(panel, kPreviewNameId), "early");
  EXPECT_EQ(list->count(), 0);
  period->setText("20");
  panel->ClickControl(kSlideForwardId);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "only.STP");
  panel->ClickControl(kSlideStopId);
  dialog.reject();
}

TEST_F(FilePreviewPanelTest, ARunningSlideshowTakesAPeriodSetWithoutTyping)
{
  WriteFile("first", 1, 2);
  WriteFile("second", 1, 1);
  QFileDialog dialog;
  FilePreviewPanel* panel = OpenDialog(dialog);
  ASSERT_NE(panel, nullptr);
  auto* period = static_cast<QLineEdit*>(panel->control(kSlidePeriodId));
  // 20 s per image starts no timer: the show stands before its first file.
  period->setText("20");
  panel->ClickControl(kSlideForwardId);
  ASSERT_TRUE(panel->SlideshowRunning());
  QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(panel->SlideIndex(), -1);

  // An assistive tool sets the text; nothing is typed.
  period->setText("0.125");
  EXPECT_EQ(g_slidePeriodMs, 125);
  QElapsedTimer clock;
  clock.start();
  while (panel->SlideshowRunning() && clock.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(panel->SlideshowRunning()) << "the show ran on with the new period";
  EXPECT_EQ(panel->SlideIndex(), 1);
  EXPECT_EQ(Text(panel, kPreviewNameId), "second");
}

}  // namespace
}  // namespace quorra::test
