// The copy commands hand their picture to the Bitmap View, which copies it into the current
// buffer and saves it; the cut-out prints inside its frame; a window copies itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>
#include <QAction>

#include <functional>
#include <memory>

#include "../../data/buffer_test_support.h"
#include "widgets_app_support.h"
#include "analysis/ui/cross_section_dlg.h"
#include "app/ui/print_helpers.h"
#include "control/ui/signal_monitor.h"
#include "data/buffer_banks.h"
#include "data/window_layout.h"
#include "display/image_copy.h"
#include "display/mouse_tool_state.h"
#include "display/tile_drawing.h"
#include "display/ui/bitmap_view.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/color_editor.h"
#include "display/color_table.h"
#include "app/ui/image_printing.h"
#include "display/ui/image_export.h"
#include "display/ui/print_layout_dlg.h"
#include "platform/file_dialog_service.h"
#include "platform/print_service.h"
#include "platform/window_registry.h"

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

}  // namespace
