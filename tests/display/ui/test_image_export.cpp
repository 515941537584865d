// The copy commands hand their picture to the Bitmap View, which copies it into the current
// buffer and saves it; the cut-out prints inside its frame; a window copies itself.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "../../data/buffer_test_support.h"
#include "../../file_write_failure.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "analysis/ui/cross_section_dlg.h"
#include "app/ui/image_printing.h"
#include "app/ui/print_helpers.h"
#include "control/ui/signal_monitor.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/data_folder.h"
#include "data/window_layout.h"
#include "display/bitmap_save.h"
#include "display/color_file.h"
#include "display/image_copy.h"
#include "display/mouse_tool_state.h"
#include "display/tile_drawing.h"
#include "display/ui/bitmap_view.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/color_editor.h"
#include "display/ui/image_export.h"
#include "display/ui/print_layout_dlg.h"
#include "platform/file_dialog_service.h"
#include "platform/print_service.h"
#include "platform/window_registry.h"
#include "widgets_app_support.h"

using namespace quorra;

namespace {

// A letter-sized printer, the default and the print dialog's choice.
void AddLetterPrinter(TestPrintService& printers)
{
  TestPrinter printer;
  printer.name = "Letter";
  printer.settings.paperSize = kPaperLetter;
  printers.AddPrinter(printer);
}

class ImageExportTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApplication();
    BufferTest::SetUp();
    ASSERT_TRUE(CreateScreenBitmap());
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) g_screenBitmap.image.setPixel(x, y, qRgb(x, y, 200));
    view_.reset(CreateBitmapView(nullptr));
  }
  void TearDown() override
  {
    view_.reset();
    FreeScreenBitmap();
    g_cutoutRect = ToolFrame{};
    BufferTest::TearDown();
  }
  std::unique_ptr<CBitmapViewDlg> view_;
  TestFileDialogService files_;
  ScopedFileDialogService scopedFiles_{files_};
};

// Activated, the Bitmap View shows the main window (behind it: the offscreen platform has no
// stacking order to look at).
TEST_F(ImageExportTest, ActivatingTheBitmapViewShowsTheMainWindow)
{
  QWidget main;
  RegisterWindow(WindowId::MainFrame, &main);
  view_->show();
  view_->activateWindow();
  QElapsedTimer waited;
  waited.start();
  while (!main.isVisible() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(main.isVisible());
  RegisterWindow(WindowId::MainFrame, nullptr);
  view_->hide();
}

TEST_F(ImageExportTest, CopiedCutoutFillsTheBitmapViewAndGoesIntoTheCurrentBuffer)
{
  EXPECT_EQ(RegisteredWindow(WindowId::BitmapView), view_.get());
  g_cutoutRect = ToolFrame{20, 30, 31, 41};
  ASSERT_EQ(CopyExportImage(kPictureCutout), 1);
  EXPECT_TRUE(view_->isVisible());
  EXPECT_EQ(view_->size(), QSize(155, 50)) << "at least 150 wide, plus 5 by 40";
  ASSERT_EQ(view_->Picture().size(), QSize(10, 10));
  EXPECT_EQ(view_->Picture().pixel(0, 0) & 0xFFFFFF, qRgb(21, 31, 200) & 0xFFFFFF);

  // Into a 4 x 12 buffer: the picture's top row becomes the last sample row; the two columns
  // beyond the picture keep their samples, and the whole buffer counts as valid.
  BufferRecord& r = Buffer(0);
  g_currentBuffer = 0;
  r.samples_x = 12;
  r.samples_y = 4;
  ASSERT_EQ(ReallocateBuffer(0), 1);
  std::fill(r.samples, r.samples + 48, uint16_t{5});
  r.partial_data = 1;
  view_->RunCommand(32919);
  EXPECT_EQ(r.samples[3 * 12 + 0], 200 * 64);
  EXPECT_EQ(r.samples[3 * 12 + 10], 5);
  EXPECT_EQ(LoadValidCount(r), 48);
  EXPECT_EQ(r.partial_data, 0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ImageExportTest, SavingWithTheStartSettingsWritesTiffWhateverTheTypedExtension)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QImage picture(16, 8, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  view_->SetPicture(picture);
  const std::string typed = (folder.path() + "/picture.bmp").toStdString();
  files_.QueueAccept({typed});
  view_->RunCommand(32791);
  ASSERT_EQ(files_.requests.size(), 1u);
  EXPECT_EQ(files_.requests[0].title, "Save Bitmap");
  EXPECT_EQ(files_.requests[0].panel, "LOADBITMAP");
  const QString written = folder.path() + "/picture.TIF";
  QImageReader reader(written);
  EXPECT_EQ(reader.format(), QByteArray("tiff"));
  EXPECT_EQ(reader.size(), QSize(16, 8));
  EXPECT_FALSE(QFile::exists(folder.path() + "/picture.bmp"));

  // Saving over it asks first; Cancel leaves the file alone.
  QFile::resize(written, 3);
  files_.QueueAccept({typed});
  boxes_.QueueAnswer(2);
  view_->RunCommand(32791);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"FILE already exists! Overwrite ?"});
  EXPECT_EQ(QFileInfo(written).size(), 3);
}

// Save Bitmap As asks before it replaces a picture file, whatever the letter case of the name typed
// and whether it carries the suffix: the name stands for the file the chosen format's suffix gives
// (a suffix of up to three characters cut from the name alone, never from its folder), found as
// the write finds it, the name as typed winning where a file stands at it exactly. Exactly one
// question comes (the command's, naming that file); Cancel changes no byte anywhere, OK replaces
// that file and no other, and makes no second file.
TEST_F(ImageExportTest, SaveBitmapAsAsksBeforeReplacingAPictureWhateverTheCaseOfItsName)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  programState.Keep(g_dataFolder);
  programState.Keep(g_bitmapSaveSettings);
  std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", folder.path().toLocal8Bit().constData());
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  const auto picture = [](int shade) {
    QImage p(8, 4, QImage::Format_RGB32);
    p.fill(qRgb(shade, shade, shade));
    return p;
  };
  const auto shadeOf = [&folder](const char* name) {
    QImage read(folder.filePath(QString::fromLatin1(name)));
    return read.isNull() ? -1 : qRed(read.pixel(0, 0));
  };
  const BitmapSaveSettings tiff = g_bitmapSaveSettings;
  BitmapSaveSettings png = tiff;
  png.format = 75;
  png.extension = ".PNG";
  const struct {
    const char* made;  // a picture put there first (shade 5); a name ending in "/" is a folder
    const char* typed;
    const BitmapSaveSettings* format;
    int okOrCancel;    // the answer to the command's question; 0: none expected
    const char* file;  // the file the name stands for
    int shadeAfter;    // that file's picture afterwards
  } cases[] = {
      {nullptr, "keep1", &tiff, 0, "keep1.TIF", 10},  // a new file: nothing to ask
      {nullptr, "KEEP1", &tiff, 2, "keep1.TIF", 10},  // Cancel keeps the first picture
      {nullptr, "KEEP1", &tiff, 1, "keep1.TIF", 30},  // OK replaces it, under its own name
      {nullptr, "Keep1.tif", &tiff, 1, "keep1.TIF", 40},
      {nullptr, "keep1.bmp", &tiff, 1, "keep1.TIF", 50},
      {nullptr, "keep1.01", &tiff, 1, "keep1.TIF", 55},         // a short suffix gives way
      {nullptr, "keep1.2024", &tiff, 0, "keep1.2024.TIF", 57},  // a longer one stays part of the name
      {nullptr, "keep1.2024", &tiff, 2, "keep1.2024.TIF", 57},
      {nullptr, "pic2", &png, 0, "pic2.PNG", 60},
      {nullptr, "PIC2", &png, 1, "pic2.PNG", 70},
      {nullptr, "PIC2.png", &png, 2, "pic2.PNG", 70},
      // Two pictures whose names differ only in case: the one of the exact name typed is the one.
      {"PIC2.PNG", "PIC2", &png, 1, "PIC2.PNG", 80},
      {"pic2.png", "pic2.png", &png, 1, "pic2.png", 90},
      {nullptr, "pic2.png", &png, 2, "pic2.png", 90},
      // A short name in a folder whose name ends in a short suffix is written in that folder.
      {"d.x/", "d.x/a", &tiff, 0, "d.x/a.TIF", 100},
      {"d.TIF", "d.x/a", &tiff, 1, "d.x/a.TIF", 110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.made) {
      const QString made = folder.filePath(QString::fromLatin1(c.made));
      if (made.endsWith(QLatin1Char('/')))
        ASSERT_TRUE(QDir().mkpath(made));
      else
        ASSERT_TRUE(picture(5).save(made, "PNG"));
    }
    view_->SetPicture(picture(c.okOrCancel == 2 ? 200 : c.shadeAfter));
    g_bitmapSaveSettings = *c.format;
    boxes_.Clear();
    if (c.okOrCancel) boxes_.QueueAnswer(c.okOrCancel);
    std::map<std::string, std::string> expected = quorra_test::FilesBelow(folder.path());
    dialogs.QueueTyped(QString::fromLatin1(c.typed));
    view_->RunCommand(32791);

    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_TRUE(dialogs.runs.back().boxes.empty()) << dialogs.runs.back().boxes.front();
    EXPECT_EQ(BoxTexts(),
              c.okOrCancel ? std::vector<std::string>{"FILE already exists! Overwrite ?"} : std::vector<std::string>{});
    EXPECT_EQ(shadeOf(c.file), c.shadeAfter);
    std::map<std::string, std::string> after = quorra_test::FilesBelow(folder.path());
    if (c.okOrCancel != 2) expected[c.file] = after[c.file];
    EXPECT_EQ(after, expected);
  }

  // A name in a folder that is not there is refused by the dialog, which asks again.
  boxes_.Clear();
  dialogs.QueueTyped(QStringLiteral("nosuch/keep3"));
  view_->RunCommand(32791);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{(folder.path() + "/nosuch").toStdString() +
                                                 "\nPath does not exist.\nPlease verify the correct path was given."});
  EXPECT_FALSE(QFileInfo::exists(folder.path() + "/nosuch"));
}

// Open Bitmap proposes no name and, under its first filter "All ", adds no suffix: the picture's
// name in another letter case with its suffix opens the picture; a name without the suffix stands
// for a file of that very name, which the dialog says is not there, and the picture shown stays.
TEST_F(ImageExportTest, OpenBitmapTakesThePictureANameInAnyCaseStandsFor)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  programState.Keep(g_dataFolder);
  std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", folder.path().toLocal8Bit().constData());
  QImage saved(6, 3, QImage::Format_RGB32);
  saved.fill(qRgb(90, 90, 90));
  ASSERT_TRUE(saved.save(folder.filePath(QStringLiteral("pic1.tif")), "TIFF"));
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  const struct {
    const char* typed;
    bool opens;
  } cases[] = {{"PIC1.TIF", true}, {"Pic1.tif", true}, {"pic1", false}, {"PIC1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QImage shown(2, 2, QImage::Format_RGB32);
    shown.fill(qRgb(10, 10, 10));
    view_->SetPicture(shown);
    boxes_.Clear();
    dialogs.QueueTyped(QString::fromLatin1(c.typed));
    view_->RunCommand(32792);
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Open Image");
    EXPECT_EQ(dialogs.runs.back().boxes,
              c.opens ? std::vector<std::string>{}
                      : std::vector<std::string>{std::string(c.typed) +
                                                 "\nFile not found.\nPlease verify the correct file name was given."});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(view_->Picture().size(), c.opens ? QSize(6, 3) : QSize(2, 2));
  }
}

// A bitmap that cannot be written is said with the file and the system's reason, and a file that
// was there stays byte for byte.
TEST_F(ImageExportTest, ABitmapThatCannotBeWrittenIsSaidAndTheOldFileStays)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QImage picture(16, 8, QImage::Format_RGB32);
  picture.fill(qRgb(10, 20, 30));
  view_->SetPicture(picture);
  const std::string base = folder.path().toStdString();
  struct Case {
    const char* what;
    std::string typed, written;
    bool oldFile;
    std::string reason;
  } cases[] = {
      {"a missing folder", base + "/missing/picture.tif", base + "/missing/picture.TIF", false,
       "No such file or directory"},
      {"a full disk", base + "/picture.tif", base + "/picture.TIF", true, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    if (c.oldFile) {
      QFile old(QString::fromStdString(c.written));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old picture");
      boxes_.QueueAnswer(1);  // OK to overwrite
    }
    files_.QueueAccept({c.typed});
    {
      std::unique_ptr<quorra::test::FileSizeLimit> full =
          c.oldFile ? std::make_unique<quorra::test::FileSizeLimit>(16) : nullptr;
      view_->RunCommand(32791);
    }
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "error while saving bitmap file\nUnable to write " + c.written + ": " + c.reason);
    if (c.oldFile) {
      EXPECT_EQ(quorra::test::FileBytes(c.written), "old picture");
    }
  }
}

TEST_F(ImageExportTest, PrintedCutoutLiesInsideItsFrameAndWindowsCopyThemselves)
{
  TestPrintService printers;
  ScopedPrintService scoped(printers);
  AddLetterPrinter(printers);
  struct Shown {
    int dialogs = 0;
    PrintSelection selection;
    QRgb corner = 0;
  } shown;
  auto closeDialog = [&shown] {
    if (!g_printSourceDC) return;
    ++shown.dialogs;
    shown.selection = g_printSelection;
    shown.corner = g_printSourceDC->pixel(0, 0) & 0xFFFFFF;
    PrintLayoutDialog().reject();
  };
  for (int pass = 0; pass < 2; ++pass) {  // the same cut-out printed twice prints the same area
    g_cutoutRect = ToolFrame{20, 30, 39, 49};
    QTimer::singleShot(0, closeDialog);
    PrintBufferImages(kPictureCutout);
    EXPECT_EQ(shown.dialogs, pass + 1);
    EXPECT_EQ(shown.selection.right - shown.selection.left, 17);
    EXPECT_EQ(shown.selection.bottom - shown.selection.top, 17);
    EXPECT_EQ(shown.corner, qRgb(21, 31, 200) & 0xFFFFFF);
  }
  g_cutoutRect = ToolFrame{20, 30, 38, 48};
  QTimer::singleShot(0, closeDialog);
  PrintBufferImages(kPictureCutout);
  QApplication::processEvents();
  EXPECT_EQ(shown.dialogs, 2) << "18 apart: nothing printed";

  // The image as shown is rendered off-screen, and its tile becomes the print area.
  g_windowCompositions = {};
  float* w = g_windowCompositions.windows[0];
  w[0] = 1.0f, w[2] = 10, w[3] = 210, w[4] = 200, w[5] = 180;
  g_currentBuffer = 0;
  Buffer(0).tile_index = 0;
  QTimer::singleShot(0, closeDialog);
  PrintBufferImages(kPictureAsShown);
  EXPECT_EQ(shown.dialogs, 3);
  EXPECT_EQ(shown.selection.right - shown.selection.left, 200);
  EXPECT_EQ(shown.selection.bottom - shown.selection.top, 180);
  EXPECT_EQ((std::vector<int>{g_cutoutRect.left, g_cutoutRect.top, g_cutoutRect.right, g_cutoutRect.bottom}),
            (std::vector<int>{10, 30, 210, 210}));
  g_windowCompositions = {};

  QWidget window;
  window.resize(50, 40);
  QGuiApplication::clipboard()->clear();
  ASSERT_EQ(CopyWindowToClipboard(&window), 1);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(49, 39));
  window.resize(10, 40);
  EXPECT_EQ(CopyWindowToClipboard(&window), 0);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(49, 39)) << "the clipboard is left alone";
}

// The signal monitor's and the cross-section window's "Copy" put the client area from (1, 1), one
// pixel less each way, on the clipboard, as every window that copies itself does.
TEST_F(ImageExportTest, MonitorAndCrossSectionCopyTheirClientAreaLessAPixel)
{
  struct Case {
    const char* what;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> copy;
  };
  const Case cases[] = {
      {"signal monitor", [] { return static_cast<QWidget*>(CreateSignalMonitor(nullptr)); },
       [](QWidget* w) { static_cast<CScopeDlg*>(w)->OnCopy(); }},
      {"cross section", [] { return static_cast<QWidget*>(new CCrossSectionDlg(nullptr)); },
       [](QWidget* w) { static_cast<CCrossSectionDlg*>(w)->OnCopy(); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<QWidget> window(k.make());
    window->resize(420, 360);  // a window may keep a larger least size
    window->show();
    QGuiApplication::clipboard()->clear();
    k.copy(window.get());
    const QImage copied = QGuiApplication::clipboard()->image();
    const QSize expected(window->width() - 1, window->height() - 1);
    ASSERT_EQ(copied.size(), expected);
    const QImage shown = window->grab(QRect(QPoint(1, 1), expected)).toImage();
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
  }
}

// "Print..." of the Color Editor and of Buffer Info asks for a printer and leaves the window to
// the timer's next tick, which prints it whole on one page.
TEST_F(ImageExportTest, ColorEditorAndBufferInfoPrintThemselvesAtTheNextTick)
{
  TestPrintService printers;
  ScopedPrintService scoped(printers);
  AddLetterPrinter(printers);
  InitDefaultColorTable();
  const struct {
    const char* what;
    std::function<QWidget*()> make;
  } cases[] = {
      {"color editor", [] { return CreateColorEditor(nullptr); }},
      {"buffer info", [] { return CreateBufferInfoWindow(nullptr); }},
  };
  size_t pages = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::unique_ptr<QWidget> window(k.make());
    window->resize(500, 400);
    window->show();
    QAction* print = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
      if (a->text() == QStringLiteral("Print...")) print = a;
    ASSERT_TRUE(print);
    print->trigger();
    ASSERT_EQ(printers.dialogOwners.size(), pages + 1);
    EXPECT_EQ(printers.dialogOwners.back(), window.get());
    EXPECT_EQ(g_pendingPrintWindow.data(), window.get());
    EXPECT_EQ(printers.log->pages.size(), pages);
    EXPECT_TRUE(PrintPendingWindow());
    ASSERT_EQ(printers.log->pages.size(), ++pages);
    EXPECT_EQ(printers.log->documentsEnded, static_cast<int>(pages));
    // The page carries the window's picture, not a blank sheet.
    const QImage page = printers.log->pages.back().convertToFormat(QImage::Format_RGB32);
    int marked = 0;
    for (int y = 0; y < page.height(); y += 4)
      for (int x = 0; x < page.width(); x += 4) marked += page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(marked, 1000);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// What ImageMagick's command-line reader makes of a file: "FORMAT WIDTH HEIGHT" and the colours
// of three pixels, as "r,g,b" triples.
QString ReadBack(const QString& path)
{
  QProcess identify;
  identify.start(QStringLiteral("convert"),
                 {path + QStringLiteral("[0]"), QStringLiteral("-format"),
                  QStringLiteral("%m %w %h|%[fx:int(255*p{0,0}.r)],%[fx:int(255*p{0,0}.g)],%[fx:int(255*p{0,0}.b)]"
                                 "|%[fx:int(255*p{2,5}.r)],%[fx:int(255*p{2,5}.g)],%[fx:int(255*p{2,5}.b)]"
                                 "|%[fx:int(255*p{12,5}.r)],%[fx:int(255*p{12,5}.g)],%[fx:int(255*p{12,5}.b)]"),
                  QStringLiteral("info:")});
  if (!identify.waitForFinished(30000)) return QStringLiteral("no answer");
  return QString::fromLatin1(identify.readAllStandardOutput()).trimmed() +
         QString::fromLatin1(identify.readAllStandardError());
}

// The three pixels' colours as ImageMagick reads them; empty when it reads no such picture.
std::vector<QRgb> ReadBackColours(const QString& path)
{
  const QStringList read = ReadBack(path).split(QLatin1Char('|'));
  if (read.size() != 4) return {};
  std::vector<QRgb> colours;
  for (int k = 1; k <= 3; ++k) {
    const QStringList rgb = read[k].split(QLatin1Char(','));
    if (rgb.size() != 3) return {};
    colours.push_back(qRgb(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()));
  }
  return colours;
}

uint32_t Le(const QByteArray& b, int at, int bytes)
{
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + k]);
  return v;
}

// A 16 x 8 picture: the top row red, below it the left half blue and the right half green.
QImage ThreeColourPicture()
{
  QImage picture(16, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      picture.setPixel(x, y, y == 0 ? qRgb(255, 0, 0) : x < 8 ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
  return picture;
}

TEST_F(ImageExportTest, EveryFormatIsWrittenAndReadsBackAsThePicture)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  view_->SetPicture(ThreeColourPicture());
  g_bitmapSaveSettings.enableAll = 1;
  // The format the reader names, and how far the file is checked: the format alone (the
  // metafile is drawn at its own size in inches), its size (JPEG blurs a one-pixel row's colour),
  // the pixels as ImageMagick reads them, or as Qt reads them (ImageMagick takes an OS/2 2.x
  // palette's four-byte entries for three-byte ones).
  enum Check { kFormat, kSize, kPixels, kQtPixels };
  const struct {
    int code, bits;
    const char* reader;
    Check check;
  } cases[] = {
      {10, 24, "JPEG", kSize},   {3, 24, "TIFF", kPixels},  {87, 24, "TIFF", kPixels}, {6, 24, "BMP3", kPixels},
      {14, 24, "BMP2", kPixels}, {74, 24, "BMP", kPixels},  {74, 8, "BMP", kQtPixels}, {1, 24, "PCX", kPixels},
      {15, 24, "WMF", kFormat},  {76, 24, "PSD", kPixels},  {75, 24, "PNG", kPixels},  {4, 24, "TGA", kPixels},
      {4, 8, "TGA", kPixels},    {4, 16, "TGA", kPixels},   {4, 32, "TGA", kPixels},   {55, 24, "SUN", kPixels},
      {54, 8, "WPG", kPixels},   {56, 24, "PICT", kPixels},
  };
  const std::vector<QRgb> expected = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)};
  for (const auto& c : cases) {
    const BitmapFormat& f = *FindBitmapFormat(c.code);
    ChooseBitmapFormat(g_bitmapSaveSettings, f);
    g_bitmapSaveSettings.bits = c.bits;
    const QString name = QStringLiteral("%1/p%2_%3").arg(folder.path()).arg(c.code).arg(c.bits);
    files_.QueueAccept({name.toStdString()});
    view_->RunCommand(32791);
    const QString written = name + QLatin1String(f.extension);
    ASSERT_TRUE(QFile::exists(written)) << f.caption;
    const QStringList read = ReadBack(written).split(QLatin1Char('|'));
    const std::string seen = read.join(' ').toStdString();
    ASSERT_EQ(read.size(), 4) << f.caption << ": " << seen;
    EXPECT_EQ(read[0].section(QLatin1Char(' '), 0, 0), QLatin1String(c.reader)) << f.caption << ": " << seen;
    if (c.check == kFormat) continue;
    EXPECT_EQ(read[0].section(QLatin1Char(' '), 1), QStringLiteral("16 8")) << f.caption << ": " << seen;
    if (c.check == kSize) continue;
    std::vector<QRgb> pixels;
    if (c.check == kQtPixels) {
      const QImage image = QImageReader(written).read();
      for (const QPoint& at : {QPoint(0, 0), QPoint(2, 5), QPoint(12, 5)})
        pixels.push_back(image.pixel(at) | 0xFF000000u);
    } else {
      for (int k = 1; k <= 3; ++k) {
        const QStringList rgb = read[k].split(QLatin1Char(','));
        ASSERT_EQ(rgb.size(), 3) << f.caption << ": " << seen;
        pixels.push_back(qRgb(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()));
      }
    }
    EXPECT_EQ(pixels, expected) << f.caption << " at " << c.bits << " bits: " << seen;
  }
  // The depth chosen reaches the file: a TARGA header's byte 16 is the bits per pixel (8 bits are
  // indexes into a colour map).
  for (int bits : {8, 16, 24, 32}) {
    QFile tga(QStringLiteral("%1/p4_%2.TGA").arg(folder.path()).arg(bits));
    if (!tga.exists()) {
      ChooseBitmapFormat(g_bitmapSaveSettings, *FindBitmapFormat(4));
      g_bitmapSaveSettings.bits = bits;
      files_.QueueAccept({QStringLiteral("%1/p4_%2").arg(folder.path()).arg(bits).toStdString()});
      view_->RunCommand(32791);
    }
    ASSERT_TRUE(tga.open(QIODevice::ReadOnly)) << bits;
    EXPECT_EQ(static_cast<uint8_t>(tga.read(17)[16]), bits) << bits;
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// The bits per pixel chosen on the panel reach the file. A Windows bitmap's header holds them at
// byte 28 and ImageMagick reads the three colours back at each depth; a JPEG has no palette, so
// its 8 bits are one grey channel and its 24 bits three colour channels.
TEST_F(ImageExportTest, TheChosenBitsPerPixelReachTheFile)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  view_->SetPicture(ThreeColourPicture());
  g_bitmapSaveSettings.enableAll = 1;
  const auto save = [&](int code, int bits) {
    const BitmapFormat& f = *FindBitmapFormat(code);
    ChooseBitmapFormat(g_bitmapSaveSettings, f);
    g_bitmapSaveSettings.bits = bits;
    const QString name = QStringLiteral("%1/d%2_%3").arg(folder.path()).arg(code).arg(bits);
    files_.QueueAccept({name.toStdString()});
    view_->RunCommand(32791);
    return name + QLatin1String(f.extension);
  };
  const std::vector<QRgb> expected = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)};
  for (int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    const QString written = save(6, bits);
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Le(file.read(30), 28, 2), uint32_t(bits));
    EXPECT_EQ(ReadBackColours(written), expected);
  }
  const struct {
    int bits;
    const char* colorspace;
  } jpegs[] = {{8, "Gray"}, {24, "sRGB"}};
  for (const auto& c : jpegs) {
    QProcess identify;
    identify.start(QStringLiteral("identify"),
                   {QStringLiteral("-format"), QStringLiteral("%[colorspace]"), save(10, c.bits)});
    ASSERT_TRUE(identify.waitForFinished(30000));
    EXPECT_EQ(QString::fromLatin1(identify.readAllStandardOutput()).trimmed(), QLatin1String(c.colorspace)) << c.bits;
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// TIFF and compressed TIFF keep the depth chosen on the panel: at 8 bits one palette index a pixel,
// at 24 three 8-bit colours, at 32 four 8-bit samples; ImageMagick reads the samples' depth, the
// channels and how the pixels are coded, and the three colours back at every depth.
TEST_F(ImageExportTest, TiffIsWrittenAtTheChosenDepth)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  view_->SetPicture(ThreeColourPicture());
  g_bitmapSaveSettings.enableAll = 1;
  const struct {
    int bits;
    const char* layout;  // bits per sample, channels, photometric interpretation
  } depths[] = {{8, "8 srgb palette"}, {24, "8 srgb RGB"}, {32, "8 srgba RGB"}};
  const std::vector<QRgb> expected = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)};
  for (int code : {3, 87}) {
    for (const auto& d : depths) {
      SCOPED_TRACE(testing::Message() << "format " << code << " at " << d.bits << " bits");
      ChooseBitmapFormat(g_bitmapSaveSettings, *FindBitmapFormat(code));
      g_bitmapSaveSettings.bits = d.bits;
      const QString name = QStringLiteral("%1/t%2_%3").arg(folder.path()).arg(code).arg(d.bits);
      files_.QueueAccept({name.toStdString()});
      view_->RunCommand(32791);
      const QString written = name + QStringLiteral(".TIF");
      QProcess identify;
      identify.start(QStringLiteral("identify"),
                     {QStringLiteral("-format"), QStringLiteral("%z %[channels] %[tiff:photometric] %C"), written});
      ASSERT_TRUE(identify.waitForFinished(30000));
      const QString seen = QString::fromLatin1(identify.readAllStandardOutput()).trimmed();
      EXPECT_EQ(seen, QLatin1String(d.layout) + (code == 87 ? QStringLiteral(" LZW") : QStringLiteral(" None")));
      EXPECT_EQ(ReadBackColours(written), expected);
    }
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// Nothing here reads PostScript or draws metafiles exactly: both are taken apart by hand.
TEST_F(ImageExportTest, PostScriptAndMetafileHoldThePictureThemselves)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  view_->SetPicture(ThreeColourPicture());
  g_bitmapSaveSettings.enableAll = 1;
  auto save = [&](int code, int bits) {
    ChooseBitmapFormat(g_bitmapSaveSettings, *FindBitmapFormat(code));
    g_bitmapSaveSettings.bits = bits;
    files_.QueueAccept({(folder.path() + QStringLiteral("/pic")).toStdString()});
    view_->RunCommand(32791);
    QFile file(folder.path() + QStringLiteral("/pic") + QLatin1String(FindBitmapFormat(code)->extension));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code;
    return file.readAll();
  };

  // EPS: the header, the box of 16 x 8 points, a 256-colour palette and one index per pixel, top
  // row first.
  const QByteArray eps = save(16, 8);
  EXPECT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n"));
  EXPECT_TRUE(eps.contains("\n%%BoundingBox: 0 0 16 8\n"));
  EXPECT_TRUE(eps.endsWith("%%EOF\n"));
  auto hexBytes = [](const QByteArray& text) {
    QByteArray digits;
    for (char ch : text)
      if (std::isxdigit(static_cast<unsigned char>(ch))) digits.append(ch);
    return QByteArray::fromHex(digits);
  };
  const int paletteAt = eps.indexOf("[/Indexed /DeviceRGB 255 <");
  ASSERT_GE(paletteAt, 0);
  const int paletteFrom = eps.indexOf('<', paletteAt) + 1;
  const QByteArray palette = hexBytes(eps.mid(paletteFrom, eps.indexOf('>', paletteFrom) - paletteFrom));
  ASSERT_EQ(palette.size(), 768);
  const int dataFrom = eps.indexOf("/ASCIIHexDecode filter >> image\n");
  ASSERT_GE(dataFrom, 0);
  const int dataStart = eps.indexOf('\n', dataFrom) + 1;
  const QByteArray indexes = hexBytes(eps.mid(dataStart, eps.indexOf('>', dataStart) - dataStart));
  ASSERT_EQ(indexes.size(), 16 * 8);
  auto colour = [&](int x, int y) {
    const int i = static_cast<uint8_t>(indexes[y * 16 + x]);
    return qRgb(static_cast<uint8_t>(palette[3 * i]), static_cast<uint8_t>(palette[3 * i + 1]),
                static_cast<uint8_t>(palette[3 * i + 2]));
  };
  EXPECT_EQ(colour(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(colour(2, 5), qRgb(0, 0, 255));
  EXPECT_EQ(colour(12, 5), qRgb(0, 255, 0));

  // Windows Metafile: the placeable header with its checksum and a 16 x 8 box, the standard
  // header whose size counts every word after it, and records that add up to it and end with
  // the end record; one of them stretches a 24-bit bitmap of the picture, bottom row first.
  const QByteArray wmf = save(15, 24);
  ASSERT_GT(wmf.size(), 40);
  EXPECT_EQ(Le(wmf, 0, 4), 0x9AC6CDD7u);
  uint32_t sum = 0;
  for (int k = 0; k < 10; ++k) sum ^= Le(wmf, 2 * k, 2);
  EXPECT_EQ(Le(wmf, 20, 2), sum);
  EXPECT_EQ((std::vector<uint32_t>{Le(wmf, 6, 2), Le(wmf, 8, 2), Le(wmf, 10, 2), Le(wmf, 12, 2)}),
            (std::vector<uint32_t>{0, 0, 16, 8}));
  EXPECT_EQ(Le(wmf, 22, 2), 1u);
  EXPECT_EQ(Le(wmf, 24, 2), 9u);
  EXPECT_EQ(Le(wmf, 26, 2), 0x0300u);
  EXPECT_EQ(Le(wmf, 28, 4) * 2, static_cast<uint32_t>(wmf.size() - 22));
  int at = 22 + 18, dib = -1;
  uint32_t function = 1, largest = 0;
  while (at + 6 <= wmf.size()) {
    const uint32_t words = Le(wmf, at, 4);
    function = Le(wmf, at + 4, 2);
    largest = std::max(largest, words);
    if (function == 0x0F43) dib = at + 6 + 4 + 2 + 16;
    ASSERT_GE(words, 3u);
    at += static_cast<int>(words) * 2;
  }
  EXPECT_EQ(at, wmf.size());
  EXPECT_EQ(function, 0u) << "the last record ends the file";
  EXPECT_EQ(Le(wmf, 34, 4), largest);
  ASSERT_GT(dib, 0);
  EXPECT_EQ((std::vector<uint32_t>{Le(wmf, dib, 4), Le(wmf, dib + 4, 4), Le(wmf, dib + 8, 4), Le(wmf, dib + 14, 2)}),
            (std::vector<uint32_t>{40, 16, 8, 24}));
  const int rows = dib + 40;
  // Bottom row, x = 0: blue; top row (the last of 8 rows of 48 bytes), x = 0: red. The bytes are
  // blue, green, red: read as one little-endian number they give 0xRRGGBB.
  EXPECT_EQ(Le(wmf, rows, 3), 0x0000FFu);
  EXPECT_EQ(Le(wmf, rows + 7 * 48, 3), 0xFF0000u);
  EXPECT_EQ(Le(wmf, rows + 48 + 3 * 12, 3), 0x00FF00u);
  EXPECT_TRUE(BoxTexts().empty());
}

// A control of a dialog by its accessible name or caption.
template <typename W>
W* Named(QDialog& dialog, const char* name)
{
  for (W* w : dialog.findChildren<W*>()) {
    QString caption;
    if constexpr (std::is_base_of_v<QAbstractButton, W>) caption = w->text();
    if (w->accessibleName() == QLatin1String(name) || caption == QLatin1String(name)) return w;
  }
  return nullptr;
}

// Does `f` with the dialog's control of that name; a missing control is a failure.
template <typename W, typename F>
void With(QDialog& dialog, const char* name, F f)
{
  if (W* w = Named<W>(dialog, name))
    f(*w);
  else
    ADD_FAILURE() << "no control " << name << " in " << dialog.windowTitle().toStdString();
}

// The fill colour chosen through the colour dialog that the dialog's button opens.
void ChooseFill(QDialog& dialog, QRgb colour)
{
  QPushButton* fill = Named<QPushButton>(dialog, "Fill Color...");
  if (!fill) {
    ADD_FAILURE() << "no fill colour";
    return;
  }
  QTimer::singleShot(0, [colour] {
    auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(colours);
    colours->setCurrentColor(QColor(colour));
    colours->accept();
  });
  fill->click();
}

TEST_F(ImageExportTest, ImageOperationDialogsHandTheirValuesOn)
{
  QImage spot(7, 7, QImage::Format_RGB32);
  spot.fill(qRgb(10, 10, 10));
  for (int y = 2; y <= 4; ++y)
    for (int x = 2; x <= 4; ++x) spot.setPixel(x, y, qRgb(250, 250, 250));
  auto flat = [](int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  };
  QImage ramp(3, 1, QImage::Format_RGB32);
  for (int x = 0; x < 3; ++x) ramp.setPixel(x, 0, qRgb(40 * x, 40 * x, 40 * x));
  QImage row(3, 1, QImage::Format_RGB32);
  const int greys[3] = {100, 128, 200};
  for (int x = 0; x < 3; ++x) row.setPixel(x, 0, qRgb(greys[x], greys[x], greys[x]));
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255);
  auto grey = [](int v) { return qRgb(v, v, v); };

  const struct Case {
    const char* what;
    int id;
    QImage picture;
    std::function<void(QDialog&)> set;
    bool accept;
    QSize size;
    std::vector<std::pair<QPoint, QRgb>> pixels;
    bool preview;
  } cases[] = {
      // The 5 x 5 median around the 3 x 3 block's centre sees 9 bright pixels of 25.
      {"median 5",
       32796,
       spot,
       [](QDialog& d) { With<QSpinBox>(d, "Neighbourhood [pixels]", [](QSpinBox& w) { w.setValue(5); }); },
       true,
       QSize(7, 7),
       {{QPoint(3, 3), grey(10)}},
       true},
      // Light from the east at half depth: 128 + (east - west) / 2, the edges repeating.
      {"emboss east",
       32807,
       ramp,
       [](QDialog& d) {
         With<QComboBox>(d, "Direction", [](QComboBox& w) { w.setCurrentIndex(2); });
         With<QSpinBox>(d, "Depth [%]", [](QSpinBox& w) { w.setValue(50); });
       },
       true,
       QSize(3, 1),
       {{QPoint(0, 0), grey(148)}, {QPoint(1, 0), grey(168)}, {QPoint(2, 0), grey(148)}},
       true},
      // A quarter turn of 4 x 2 kept at its size: the turned picture covers columns 1 and 2, the
      // rest takes the fill.
      {"rotate without resize",
       32810,
       flat(4, 2, blue),
       [](QDialog& d) {
         With<QDoubleSpinBox>(d, "Angle [degrees]", [](QDoubleSpinBox& w) { w.setValue(90.0); });
         With<QCheckBox>(d, "Resize", [](QCheckBox& w) { w.setChecked(false); });
         ChooseFill(d, red);
       },
       true,
       QSize(4, 2),
       {{QPoint(0, 0), red}, {QPoint(3, 1), red}, {QPoint(1, 0), blue}, {QPoint(2, 1), blue}},
       false},
      {"rotate with resize",
       32810,
       flat(4, 2, blue),
       [](QDialog& d) { With<QDoubleSpinBox>(d, "Angle [degrees]", [](QDoubleSpinBox& w) { w.setValue(90.0); }); },
       true,
       QSize(2, 4),
       {{QPoint(0, 0), blue}, {QPoint(1, 3), blue}},
       false},
      // 45 degrees down: each column moves by its x, so 2 x 4 becomes 2 x 6.
      {"vertical shear",
       32811,
       flat(2, 4, green),
       [](QDialog& d) {
         With<QDoubleSpinBox>(d, "Angle [degrees]", [](QDoubleSpinBox& w) { w.setValue(45.0); });
         With<QRadioButton>(d, "Vertical", [](QRadioButton& w) { w.setChecked(true); });
         ChooseFill(d, blue);
       },
       true,
       QSize(2, 6),
       {{QPoint(0, 5), blue}, {QPoint(1, 0), blue}, {QPoint(0, 1), green}, {QPoint(1, 3), green}},
       false},
      {"contrast",
       32793,
       row,
       [](QDialog& d) { With<QSpinBox>(d, "Contrast [%]", [](QSpinBox& w) { w.setValue(100); }); },
       true,
       QSize(3, 1),
       {{QPoint(0, 0), grey(72)}, {QPoint(1, 0), grey(128)}, {QPoint(2, 0), grey(255)}},
       true},
      {"equalization cancelled", 32797, row, [](QDialog&) {}, false, QSize(3, 1), {{QPoint(0, 0), grey(100)}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view_->SetPicture(c.picture);
    bool answered = false;
    QImage preview;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      answered = true;
      c.set(*dialog);
      if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("preview"))) preview = label->pixmap().toImage();
      if (c.accept)
        dialog->accept();
      else
        dialog->reject();
    });
    view_->RunCommand(c.id);
    ASSERT_TRUE(answered);
    const QImage result = view_->Picture();
    ASSERT_EQ(result.size(), c.size);
    for (const auto& [at, colour] : c.pixels)
      EXPECT_EQ(result.pixel(at) | 0xFF000000u, colour | 0xFF000000u) << at.x() << "," << at.y();
    // The processing dialogs preview the values chosen; rotation and shear show none.
    EXPECT_EQ(!preview.isNull(), c.preview);
    if (c.preview && c.accept) {
      EXPECT_EQ(preview.pixel(c.pixels[0].first) | 0xFF000000u, c.pixels[0].second | 0xFF000000u);
    }
  }
}

}  // namespace
