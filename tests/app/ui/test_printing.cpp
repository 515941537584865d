#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "../../file_write_failure.h"
#include "../../program_state.h"
#include "../../value_field_said.h"
#include "app/ui/image_printing.h"
#include "app/ui/print_helpers.h"
#include "app/ui/shell_services.h"
#include "app/work_blocks.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/deferred_action.h"
#include "data/window_layout.h"
#include "display/cross_section_views.h"
#include "display/marker_lines.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/display_services.h"
#include "display/ui/print_layout_dlg.h"
#include "platform/message_service.h"
#include "platform/print_service.h"
#include "platform/ui/qt_print_service.h"
#include "platform/window_registry.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// A US Letter printer at 100 dots per inch: pages of 850 x 1100 pixels.
TestPrinter LetterPrinter(const std::string& name = "Letter printer")
{
  TestPrinter p;
  p.name = name;
  p.settings.paperSize = kPaperLetter;
  return p;
}

// The bytes of a one-page PDF file of the print job "stm image".
QByteArray ReadStmImagePdf(const QString& path)
{
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The document name is the title, in UTF-16 with its byte-order mark.
  QByteArray title("\xFE\xFF");
  for (QChar c : QStringLiteral("stm image")) title.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  EXPECT_TRUE(bytes.contains("/Title (" + title + ")"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
  return bytes;
}

// The image window's 1280 x 1024 picture (a null image removes it).
void SetScreenPicture(const QImage& image)
{
  std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
  g_screenBitmap.image = image;
}

QImage RedScreenPicture()
{
  QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  image.fill(kRed);
  return image;
}

bool IsRed(const QImage& page, int x, int y)
{
  return page.pixel(x, y) == kRed;
}

// The page is red over `area` (its corners) and not beyond it (just outside the middle of each
// edge that lies on the page, `slack` pixels further out).
void ExpectRedArea(const QImage& page, const QRect& area, int slack = 0)
{
  for (const QPoint& p : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
    EXPECT_TRUE(IsRed(page, p.x(), p.y())) << "inside at " << p.x() << "," << p.y();
  const QPoint c = area.center();
  const int d = 1 + slack;
  for (const QPoint& p : {QPoint(area.left() - d, c.y()), QPoint(area.right() + d, c.y()),
                          QPoint(c.x(), area.top() - d), QPoint(c.x(), area.bottom() + d)}) {
    if (page.valid(p)) {
      EXPECT_FALSE(IsRed(page, p.x(), p.y())) << "outside at " << p.x() << "," << p.y();
    }
  }
}

// The Data Buffers window's tool overlay, filling its whole client area in red while `red` is set.
class RedToolOverlay : public DisplayServicesStandIn {
 public:
  void DrawToolOverlay(QPainter& dc, int) override
  {
    if (red) dc.fillRect(0, 0, 640, 512, kRed);
  }
  bool red = true;
};

class Printing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { quorra_test::EnsureWidgetsApp(); }
  void SetUp() override
  {
    InitBufferRecords();
    bufferWindow_.resize(640, 512);
    previousBufferWindow_ = RegisteredWindow(WindowId::DataBuffers);
    RegisterWindow(WindowId::DataBuffers, &bufferWindow_);
    // The image window's picture, as the tiles draw it: its whole client area in red.
    overlay_.red = true;
    RegisterDisplayServices(&overlay_);
    g_printDlg = PrintDialogRecord{};
    g_pendingPrintWindow = nullptr;
    g_pageWidthInches = 8.0f;
    g_pageHeightInches = 10.0f;
  }
  void TearDown() override
  {
    g_printDlg = PrintDialogRecord{};
    g_pendingPrintWindow = nullptr;
    ResetAllServices();
    RegisterWindow(WindowId::DataBuffers, previousBufferWindow_);
  }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_.Boxes()) texts.push_back(box.text);
    return texts;
  }
  const TestPrintLog& Log() const { return *printers_.log; }

  QWidget bufferWindow_;
  TestPrintService printers_;
  ScopedPrintService scopedPrinters_{printers_};
  TestMessageService boxes_;
  ScopedMessageService scopedBoxes_{boxes_};
  RedToolOverlay overlay_;

 private:
  WindowHandle previousBufferWindow_ = nullptr;
};

// From the printer's page layout to the page in inches, as the printed layouts count it.
TEST_F(Printing, PageSizeFollowsPaperAndOrientation)
{
  const QPageSize userDefined(QSizeF(200.0, 250.0), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  struct Case {
    const char* name;
    QPageLayout layout;
    int32_t code;
    float width, height;
  } cases[] = {
      {"A4 landscape", QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, {}), kPaperA4, 11.6f, 8.23f},
      {"A4 portrait", QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}), kPaperA4, 8.23f, 11.6f},
      {"Letter", QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, {}), kPaperLetter, 8.5f, 11.0f},
      {"Legal landscape", QPageLayout(QPageSize(QPageSize::Legal), QPageLayout::Landscape, {}), kPaperLegal, 14.0f,
       8.5f},
      {"user-defined", QPageLayout(userDefined, QPageLayout::Portrait, {}), kPaperUserDefined, 2000.0f / 255.0f,
       2500.0f / 255.0f},
      {"other paper", QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, {}), kPaperOther, 8.0f, 10.0f},
      {"other paper landscape", QPageLayout(QPageSize(QPageSize::B5), QPageLayout::Landscape, {}), kPaperOther, 10.0f,
       8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintDialogRecord record;
    record.settings = SettingsFromPageLayout(c.layout);
    EXPECT_EQ(record.settings->paperSize, c.code);
    GetPrinterPageSize(record);
    EXPECT_FLOAT_EQ(g_pageWidthInches, c.width);
    EXPECT_FLOAT_EQ(g_pageHeightInches, c.height);
  }
  // User-defined paper in tenths of a millimetre, divided by 255.
  PrintDialogRecord user;
  user.settings = PrinterSettings{kPaperUserDefined, 2970, 2100, kOrientPortrait};
  GetPrinterPageSize(user);
  EXPECT_NEAR(g_pageWidthInches, 8.235f, 0.001f);
  EXPECT_NEAR(g_pageHeightInches, 11.647f, 0.001f);
  // A user-defined paper without a size keeps the default page instead of a page of 0 inches.
  user.settings = PrinterSettings{kPaperUserDefined, 0, 2100, kOrientLandscape};
  GetPrinterPageSize(user);
  EXPECT_FLOAT_EQ(g_pageWidthInches, 10.0f);
  EXPECT_FLOAT_EQ(g_pageHeightInches, 8.0f);
  // Without printer settings the defaults stay, whatever came before.
  PrintDialogRecord none;
  GetPrinterPageSize(none);
  EXPECT_FLOAT_EQ(g_pageWidthInches, 8.0f);
  EXPECT_FLOAT_EQ(g_pageHeightInches, 10.0f);
}

TEST(PrintViewport, PlacesThePictureInDevicePixels)
{
  struct Case {
    const char* name;
    float left, top, width, pageHeight, pageWidth;
    int W, H;
    QPoint origin;
    QSize extent;
  } cases[] = {
      // The image window's print tool: 150 pixels in, whatever the resolution.
      {"print tool, 300 dpi A4", 0.5f, 0.5f, -1.0f, -1.0f, -1.0f, 2480, 3508, {150, 150}, {2480, 3508}},
      {"print tool, 100 dpi Letter", 0.5f, 0.5f, -1.0f, -1.0f, -1.0f, 850, 1100, {150, 150}, {850, 1100}},
      {"default printer", 0.0f, 0.0f, -1.0f, -1.0f, -1.0f, 850, 1100, {0, 0}, {850, 1100}},
      // A page layout of 1, 2 and 4 inches on an 8 x 10.5 inch page.
      {"page layout", 1.0f, 2.0f, 4.0f, 10.5f, 8.0f, 800, 1050, {100, 200}, {400, 525}},
      {"page layout, truncated", 1.0f, 2.0f, 4.0f, 10.5f, 8.0f, 850, 1100, {106, 209}, {425, 542}},
      // No division by a page without a size: the picture fills the page instead.
      {"page of no size", 1.0f, 2.0f, 4.0f, 0.0f, 0.0f, 850, 1100, {300, 600}, {850, 1100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintViewport v = ComputePrintViewport(c.left, c.top, c.width, c.pageHeight, c.pageWidth, c.W, c.H);
    EXPECT_EQ(v.origin, c.origin);
    EXPECT_EQ(v.extent, c.extent);
  }
}

TEST(PrintViewport, IsotropicMappingKeepsTheWindowAspect)
{
  struct Case {
    QSize window, viewport, expected;
  } cases[] = {
      {{1280, 1024}, {2480, 3508}, {2480, 1984}},  // tall page: the height shrinks
      {{1280, 1024}, {400, 525}, {400, 320}},
      {{1024, 1280}, {800, 400}, {320, 400}},  // wide viewport: the width shrinks
      {{640, 512}, {1280, 1024}, {1280, 1024}},
      {{640, 512}, {-850, 1100}, {-850, 680}},  // a mirrored axis keeps its sign
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsotropicExtent(c.window, c.viewport), c.expected) << c.window.width() << "x" << c.window.height();
}

// The print tool's placement on a Letter page at 100 dpi: the 640 x 512 window goes 150 pixels in
// from the corner, as wide as the printable area and 4/5 as high.
TEST_F(Printing, PrintToolPlacesTheWindowAtHalfAnInch)
{
  printers_.AddPrinter(LetterPrinter());
  PrintImage(nullptr, 0.5f, 0.5f, -1.0f, -1.0f, -1.0f);
  ASSERT_EQ(Log().pages.size(), 1u);
  const QImage& page = Log().pages[0];
  ASSERT_EQ(page.size(), QSize(850, 1100));
  ExpectRedArea(page, QRect(QPoint(150, 150), QPoint(849, 829)));
  EXPECT_EQ(Log().documents, std::vector<std::string>{"stm image"});
  EXPECT_EQ(Log().documentsEnded, 1);
  EXPECT_EQ(Log().devicesOpen, 0);
  EXPECT_EQ(printers_.dialogOwners, std::vector<WindowHandle>{&bufferWindow_});
  EXPECT_TRUE(BoxTexts().empty());
}

// A page-layout print of 1, 2 and 4 inches on an 8 x 10.5 inch page, into a started job.
TEST_F(Printing, PageLayoutPrintPlacesTheWindowByInches)
{
  printers_.AddPrinter(LetterPrinter());
  PrinterSettings settings;
  std::unique_ptr<PrintDevice> job = printers_.OpenPrinter("Letter printer", &settings);
  ASSERT_TRUE(job && job->StartDocument("stm image"));
  PrintImage(std::move(job), 1.0f, 2.0f, 4.0f, 10.5f, 8.0f);
  ASSERT_EQ(Log().pages.size(), 1u);
  // Origin (106, 209); 425 wide, and 425 * 512 / 640 = 340 high.
  ExpectRedArea(Log().pages[0], QRect(QPoint(106, 209), QPoint(530, 548)));
  EXPECT_TRUE(printers_.dialogOwners.empty());
  EXPECT_EQ(Log().devicesOpen, 0);
}

TEST_F(Printing, ImagePrintFailuresLeaveNoJob)
{
  printers_.AddPrinter(LetterPrinter());

  printers_.QueueDialogAnswer(false);
  PrintImage(nullptr, 0.5f, 0.5f, -1.0f, -1.0f, -1.0f);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(Log().documents.empty());

  printers_.failStartDocument = true;
  PrintImage(nullptr, 0.5f, 0.5f, -1.0f, -1.0f, -1.0f);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to start print job"});
  EXPECT_EQ(boxes_.Boxes().back().icon, BoxIcon::Stop);

  EXPECT_TRUE(Log().pages.empty());
  EXPECT_EQ(Log().devicesOpen, 0);
  EXPECT_EQ(printers_.dialogOwners.size(), 2u);
}

TEST_F(Printing, DefaultPrinterFailures)
{
  // No printer configured: the name is "noname" and no context can be made.
  PrintImageToDefaultPrinter();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"unable to open default printer"});
  EXPECT_EQ(boxes_.Boxes().back().icon, BoxIcon::Exclamation);

  boxes_.Clear();
  printers_.AddPrinter(LetterPrinter());
  printers_.failStartDocument = true;
  PrintImageToDefaultPrinter();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to start print job"});
  EXPECT_TRUE(Log().pages.empty());
  EXPECT_EQ(Log().devicesOpen, 0);
  EXPECT_TRUE(printers_.dialogOwners.empty());
}

// The default printer's name ends at its first comma, as the system profile writes it.
TEST_F(Printing, DefaultPrinterFillsThePageWithoutADialog)
{
  printers_.AddPrinter(LetterPrinter("Office"));
  printers_.defaultPrinter = "Office,winspool,Ne00:";
  PrintImageToDefaultPrinter();
  ASSERT_EQ(Log().pages.size(), 1u);
  ExpectRedArea(Log().pages[0], QRect(QPoint(0, 0), QPoint(849, 679)));
  EXPECT_TRUE(printers_.dialogOwners.empty());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Printing, DefaultPrinterWritesARealPdfPage)
{
  QTemporaryDir dir;
  TestPrinter pdf = LetterPrinter("PDF");
  pdf.pdfPath = (dir.path() + "/out.pdf").toStdString();
  pdf.dotsPerInch = 300;
  printers_.AddPrinter(pdf);
  PrintImageToDefaultPrinter();

  const QByteArray bytes = ReadStmImagePdf(QString::fromStdString(pdf.pdfPath));
  EXPECT_EQ(Log().documentsEnded, 1);
  EXPECT_EQ(Log().devicesOpen, 0);

  // The same print with nothing on the window's picture is a smaller file: the page holds a picture.
  overlay_.red = false;
  TestPrinter blank = pdf;
  blank.name = "blank";
  blank.pdfPath = (dir.path() + "/blank.pdf").toStdString();
  printers_.AddPrinter(blank);
  printers_.defaultPrinter = "blank";
  PrintImageToDefaultPrinter();
  QFile blankFile(QString::fromStdString(blank.pdfPath));
  ASSERT_TRUE(blankFile.open(QIODevice::ReadOnly));
  EXPECT_GT(bytes.size(), blankFile.size());
}

// The program's own back-end: QUORRA_TEST_PRINTER makes a PDF file the default printer.
TEST_F(Printing, QtBackEndPrintsToTheTestPrinterFile)
{
  QTemporaryDir dir;
  const QString path = dir.path() + "/qt.pdf";
  qputenv("QUORRA_TEST_PRINTER", path.toLocal8Bit());
  {
    QtPrintService qtPrinters;
    ScopedPrintService scoped(qtPrinters);
    EXPECT_EQ(qtPrinters.DefaultPrinterName(), path.toStdString());
    PrintImageToDefaultPrinter();
  }
  qunsetenv("QUORRA_TEST_PRINTER");
  ReadStmImagePdf(path);
  EXPECT_TRUE(BoxTexts().empty());
}

// A printer that prints to a file: a file that cannot be written is said with its name and the
// system's reason, after the job's own words when the job cannot start; a file that was there
// stays as it was.
TEST_F(Printing, APrintToAFileThatCannotBeWrittenIsSaid)
{
  QTemporaryDir dir;
  const std::string kept = dir.path().toStdString() + "/kept.pdf";
  const std::string missing = dir.path().toStdString() + "/no folder/out.pdf";
  {
    QFile old(QString::fromStdString(kept));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old pdf");
  }
  struct Case {
    const char* what;
    std::string path;
    bool fullDisk;
    std::string said;
  } cases[] = {
      {"a folder that is not there", missing, false,
       "Unable to start print job\nUnable to write " + missing + ": No such file or directory"},
      {"a full disk", kept, true, "Unable to write " + kept + ": File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    qputenv("QUORRA_TEST_PRINTER", QByteArray::fromStdString(c.path));
    {
      QtPrintService qtPrinters;
      ScopedPrintService scoped(qtPrinters);
      const std::unique_ptr<test::FileSizeLimit> full =
          c.fullDisk ? std::make_unique<test::FileSizeLimit>(256) : nullptr;
      PrintImageToDefaultPrinter();
    }
    qunsetenv("QUORRA_TEST_PRINTER");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.said});
  }
  EXPECT_EQ(test::FileBytes(kept), "old pdf");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

// Print... with "Print to File (PDF)" chosen in the real print dialog, a name typed and Print
// clicked, the dialog's boxes recorded and answered in turn (a dialog still open afterwards is
// cancelled).
struct PrintToFileRun {
  std::vector<std::string> boxes;
};

PrintToFileRun PrintToFileTyped(const QString& typed, std::vector<QMessageBox::StandardButton> answers)
{
  PrintToFileRun run;
  bool clicked = false;
  QObject chain;
  std::function<void()> act = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      run.boxes.push_back(box->text().toStdString());
      const QMessageBox::StandardButton given = answers.empty() ? QMessageBox::No : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      if (QAbstractButton* button = box->button(given))
        button->click();
      else
        box->reject();
    } else if (auto* dialog = qobject_cast<QPrintDialog*>(modal); dialog && dialog->isVisible()) {
      if (clicked) {
        dialog->reject();  // still open: the operator gives up
        return;
      }
      auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      if (!printers || !name || !buttons || !buttons->button(QDialogButtonBox::Ok)) {
        ADD_FAILURE() << "the print dialog has no printer list, file name or Print button";
        dialog->reject();
        return;
      }
      const int pdf = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
      if (pdf < 0) {
        ADD_FAILURE() << "the print dialog offers no print to a PDF file";
        dialog->reject();
        return;
      }
      printers->setCurrentIndex(pdf);
      name->setText(typed);
      clicked = true;
      QTimer::singleShot(10, &chain, act);
      buttons->button(QDialogButtonBox::Ok)->click();
      return;
    } else if (clicked && !modal) {
      return;
    }
    QTimer::singleShot(10, &chain, act);
  };
  QTimer::singleShot(10, &chain, act);
  PrintImage(nullptr, 0.5f, 0.5f, -1.0f, -1.0f, -1.0f);
  return run;
}

// A print into a PDF file asks about the file it writes and writes the file it asked about: a name
// in another letter case than the file that stands there names that file, and a bare name is
// written in the folder the dialog looked in (the working folder), never elsewhere. No (the dialog
// then cancelled) changes no byte anywhere.
TEST_F(Printing, APrintToAFileWritesTheFileItAskedAbout)
{
  QTemporaryDir work, home;
  const QString dir = work.path(), keptHome = QString::fromLocal8Bit(qgetenv("HOME")), keptCwd = QDir::currentPath();
  qputenv("HOME", home.path().toLocal8Bit());
  QDir::setCurrent(dir);
  QtPrintService qtPrinters;
  ScopedPrintService scoped(qtPrinters);
  const QString replace = QStringLiteral("%1 already exists.\nDo you want to replace it?");
  const QString overwrite = QStringLiteral("%1 already exists.\nDo you want to overwrite it?");
  const struct {
    std::vector<const char*> existing;
    const char* typed;  // a name starting with '/' is put in the work folder
    std::vector<QMessageBox::StandardButton> answers;
    std::vector<QString> boxes;
    const char* printed;  // the file that holds the new PDF, nullptr none
  } rows[] = {
      {{"out.pdf"}, "/Out.pdf", {QMessageBox::Yes}, {replace.arg(dir + "/out.pdf")}, "out.pdf"},
      {{"out.pdf"}, "/Out.pdf", {QMessageBox::No}, {replace.arg(dir + "/out.pdf")}, nullptr},
      {{"Out.pdf"}, "out.pdf", {QMessageBox::Yes}, {replace.arg(dir + "/Out.pdf")}, "Out.pdf"},
      {{}, "new.pdf", {}, {}, "new.pdf"},
      // The dialog's own question about a name that stands as typed.
      {{"out.pdf"}, "out.pdf", {QMessageBox::Yes}, {overwrite.arg("out.pdf")}, "out.pdf"},
      {{"out.pdf", "OUT.pdf"}, "/OUT.pdf", {QMessageBox::Yes}, {overwrite.arg(dir + "/OUT.pdf")}, "OUT.pdf"},
      {{"out.pdf", "OUT.pdf"}, "out.pdf", {QMessageBox::No}, {overwrite.arg("out.pdf")}, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    for (const QString& folder : {dir, home.path()})
      for (const QString& file : QDir(folder).entryList(QDir::Files)) QFile::remove(folder + "/" + file);
    for (const char* file : row.existing) {
      QFile old(dir + "/" + file);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write(QByteArray("old ") + file);
    }
    const QString typed = row.typed[0] == '/' ? dir + row.typed : QString::fromLatin1(row.typed);
    const PrintToFileRun run = PrintToFileTyped(typed, row.answers);
    std::vector<std::string> boxes;
    for (const QString& box : row.boxes) boxes.push_back(box.toStdString());
    EXPECT_EQ(run.boxes, boxes);
    for (const QString& file : QDir(dir).entryList(QDir::Files)) {
      const QByteArray bytes = test::FileBytes((dir + "/" + file).toStdString()).c_str();
      if (row.printed && file == row.printed)
        EXPECT_TRUE(bytes.startsWith("%PDF")) << file.toStdString();
      else
        EXPECT_EQ(bytes, "old " + file.toLatin1()) << file.toStdString();
    }
    if (row.printed) {
      EXPECT_TRUE(QFile::exists(dir + "/" + row.printed)) << row.printed;
    }
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{}) << "nothing is written in the home folder";
  }
  QDir::setCurrent(keptCwd);
  qputenv("HOME", keptHome.toLocal8Bit());
}

// A window of 800 x 1000 pixels on an 8 x 10 inch page is 100 window pixels per inch; with one
// printer pixel per window pixel an area lands at its inches times 100. A red picture, and a page
// of a Letter printer open to draw on.
class WindowAreaPrinting : public Printing {
 protected:
  void SetUp() override
  {
    Printing::SetUp();
    window_.resize(800, 1000);
    source_.fill(kRed);
    printers_.AddPrinter(LetterPrinter());
    job_ = printers_.OpenPrinter("Letter printer", nullptr);
    ASSERT_TRUE(job_->StartDocument("stm image") && job_->StartPage());
  }

  QWidget window_;
  QImage source_{400, 300, QImage::Format_RGB32};
  std::unique_ptr<PrintDevice> job_;
  uint8_t header_[40] = {};
};

TEST_F(WindowAreaPrinting, PlacedByInchesKeepingItsAspect)
{
  std::vector<uint8_t> block(kPrintWorkBlockSize);
  // 201 x 101 pixels print as 200 x 100: 4 inches wide, 2 high, from (1, 2) inches.
  PrintWindowArea(&window_, job_->Painter(), header_, &source_, 10, 20, 211, 121, block.data(), 1.0f, 1.0f, 1, 1.0f,
                  2.0f, 4.0f);
  job_->EndPage();
  ASSERT_EQ(Log().pages.size(), 1u);
  ExpectRedArea(Log().pages[0], QRect(QPoint(100, 200), QPoint(499, 399)));
  // The 24-bit header of the copy: size 40, 200 x 100, 1 plane, 24 bits, 60,000 bytes.
  const uint8_t expected[40] = {40, 0, 0, 0, 200, 0, 0, 0, 100, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0x60, 0xEA, 0, 0};
  EXPECT_EQ(std::memcmp(header_, expected, 40), 0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(WindowAreaPrinting, EmptyOrUnusable)
{
  const QImage none;
  struct Case {
    const char* name;
    QPainter* printer;
    const QImage* source;
    int x2, y2;
    const char* box;  // nullptr: nothing shown
  } cases[] = {
      {"one pixel wide", job_->Painter(), &source_, 11, 300, nullptr},
      {"one pixel high", job_->Painter(), &source_, 300, 1, nullptr},
      {"no printer", nullptr, &source_, 300, 300, "PRINTPAGE: no hdc"},
      {"no picture", job_->Painter(), &none, 300, 300, "PRINTPAGE: no hdcmem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    PrintWindowArea(&window_, c.printer, header_, c.source, 10, 0, c.x2, c.y2, nullptr, 1.0f, 1.0f, 1, 0.0f, 0.0f,
                    8.0f);
    EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
  }
  job_->EndPage();
  ASSERT_EQ(Log().pages.size(), 1u);
  EXPECT_EQ(Log().pages[0].pixel(400, 400), kWhite);
  EXPECT_EQ(header_[0], 0);
}

TEST_F(Printing, StartPrintJobReadsThePageAndStartsTheDocument)
{
  TestPrinter a4 = LetterPrinter("A4");
  a4.settings.paperSize = kPaperA4;
  a4.settings.orientation = kOrientLandscape;
  printers_.AddPrinter(a4);
  QWidget owner;
  EXPECT_EQ(StartPrintJob(g_printDlg, &owner), 1);
  EXPECT_EQ(g_printDlg.owner, &owner);
  EXPECT_EQ(g_printDlg.printerName, "A4");
  ASSERT_NE(g_printDlg.device, nullptr);
  EXPECT_FLOAT_EQ(g_pageWidthInches, 11.6f);
  EXPECT_FLOAT_EQ(g_pageHeightInches, 8.23f);
  EXPECT_EQ(Log().documents, std::vector<std::string>{"stm image"});
}

TEST_F(Printing, StartPrintJobCancelledOrRefused)
{
  printers_.AddPrinter(LetterPrinter());
  QWidget owner;
  owner.hide();
  printers_.QueueDialogAnswer(false);
  EXPECT_EQ(StartPrintJob(g_printDlg, &owner), 0);
  EXPECT_EQ(g_printDlg.device, nullptr);
  EXPECT_TRUE(owner.isVisible());  // shown again after the cancelled dialog
  EXPECT_TRUE(BoxTexts().empty());

  printers_.failStartDocument = true;
  EXPECT_EQ(StartPrintJob(g_printDlg, &owner), 0);
  EXPECT_EQ(g_printDlg.device, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"print cannot start"});
  EXPECT_EQ(Log().devicesOpen, 0);
}

// A 300 x 200 window printed whole: 6.5 inches wide at one inch from the corner, aspect kept.
TEST_F(Printing, WindowWithDialogPrintsTheWholeWindow)
{
  printers_.AddPrinter(LetterPrinter());
  QWidget window;
  window.resize(300, 200);
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, kRed);
  window.setPalette(palette);

  EXPECT_EQ(PrintWindowWithDialog(&window), 1);
  ASSERT_EQ(Log().pages.size(), 1u);
  // 850 / 8.5 = 100 printer pixels per inch: from (100, 100), 650 x 433 pixels (each edge within
  // the pixel that truncating the 32-bit scale costs).
  ExpectRedArea(Log().pages[0], QRect(QPoint(100, 100), QPoint(747, 531)), 2);
  EXPECT_EQ(Log().documentsEnded, 1);
  EXPECT_EQ(g_printDlg.device, nullptr);
  EXPECT_EQ(Log().devicesOpen, 0);

  printers_.QueueDialogAnswer(false);
  EXPECT_EQ(PrintWindowWithDialog(&window), 0);
  EXPECT_EQ(Log().pages.size(), 1u);
  EXPECT_TRUE(BoxTexts().empty());
}

// The heartbeat prints a scheduled window with its timer stopped: a box the print shows (here the
// printer refuses the page) must not let the next tick run under it, and the timer runs again after.
TEST_F(Printing, NoHeartbeatTickRunsUnderAPendingPrintsMessage)
{
  printers_.AddPrinter(LetterPrinter());
  QWidget window;
  window.resize(300, 200);
  AcquisitionTimerDriver driver;
  ASSERT_TRUE(driver.Arm(4));
  struct TimerWatch : MessageService {
    int Show(const MessageBoxRequest& request) override
    {
      shown.emplace_back(request.text, driver->DisplayTimerActive());
      return 1;
    }
    const AcquisitionTimerDriver* driver = nullptr;
    std::vector<std::pair<std::string, bool>> shown;
  } watch;
  watch.driver = &driver;
  ScopedMessageService scoped(watch);
  // The controller is ready, so the tick has nothing of its own to report.
  quorra_test::ProgramState state;
  state.Keep(g_acquisitionTimers);
  state.Set(g_viewMode, 0);
  InstallShellServices();
  ASSERT_EQ(SchedulePrintWindow(&window), 1);
  ASSERT_TRUE(g_printDlg.device->StartPage());  // the page the print asks for is refused
  g_acquisitionTimers.displayActive = 1;
  g_acquisitionTimers.OnTimer(kDisplayTimer);
  EXPECT_EQ(watch.shown, (std::vector<std::pair<std::string, bool>>{{"PRINTPAGE: no hdc", false}}));
  EXPECT_TRUE(driver.DisplayTimerActive());
  EXPECT_EQ(g_pendingPrintWindow.data(), nullptr);
  driver.Kill();
}

TEST_F(Printing, ScheduledWindowPrintsAtTheNextTick)
{
  printers_.AddPrinter(LetterPrinter());
  auto window = std::make_unique<QWidget>();
  window->resize(300, 200);

  EXPECT_FALSE(PrintPendingWindow());
  EXPECT_EQ(SchedulePrintWindow(window.get()), 1);
  EXPECT_EQ(g_pendingPrintWindow.data(), window.get());
  EXPECT_TRUE(Log().pages.empty());
  EXPECT_TRUE(PrintPendingWindow());
  EXPECT_EQ(g_pendingPrintWindow.data(), nullptr);
  EXPECT_EQ(Log().pages.size(), 1u);
  EXPECT_FALSE(PrintPendingWindow());

  // A cancelled dialog leaves no window pending.
  EXPECT_EQ(SchedulePrintWindow(window.get()), 1);
  printers_.QueueDialogAnswer(false);
  EXPECT_EQ(SchedulePrintWindow(window.get()), 0);
  EXPECT_EQ(g_pendingPrintWindow.data(), nullptr);

  // A window closed before the tick is not printed.
  EXPECT_EQ(SchedulePrintWindow(window.get()), 1);
  window.reset();
  EXPECT_FALSE(PrintPendingWindow());
  EXPECT_EQ(Log().pages.size(), 1u);
  EXPECT_TRUE(BoxTexts().empty());
}

// The selection is cut at the picture's last column: a selection reaching to 1400 prints columns
// 1200 to 1279 (78 after evening), one inch wide and 100/78 inches high.
TEST_F(Printing, SelectedAreaStopsAtThePicturesEdge)
{
  printers_.AddPrinter(LetterPrinter());
  SetScreenPicture(RedScreenPicture());
  g_printSelection = PrintSelection{1200, 0, 1400, 100};
  ASSERT_EQ(StartPrintJob(g_printDlg, &bufferWindow_), 1);
  EXPECT_EQ(PrintSelectedArea(g_printDlg, &bufferWindow_, 1.0f, 2.0f, 1.0f), 1);
  SetScreenPicture(QImage());
  EXPECT_FLOAT_EQ(g_printLayout.left, 1.0f);
  EXPECT_FLOAT_EQ(g_printLayout.top, 2.0f);
  EXPECT_FLOAT_EQ(g_printLayout.width, 1.0f);
  ASSERT_EQ(Log().pages.size(), 1u);
  // 100 printer pixels per inch: from (100, 200), 100 wide and 128 high.
  ExpectRedArea(Log().pages[0], QRect(QPoint(100, 200), QPoint(199, 327)));
  EXPECT_EQ(Log().documentsEnded, 1);
  EXPECT_EQ(g_printDlg.device, nullptr);
  EXPECT_TRUE(BoxTexts().empty());

  // Printed again without a started job: the failure is reported, nothing printed.
  EXPECT_EQ(PrintSelectedArea(g_printDlg, &bufferWindow_, 1.0f, 2.0f, 1.0f), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"PRINTPAGE: no hdc"});
  EXPECT_EQ(Log().pages.size(), 1u);
}

// The image window's pending print is its framed area at the current page layout (at first one
// inch in and 6.5 inches wide).
TEST_F(Printing, ScheduledImageWindowPrintsItsFramedArea)
{
  printers_.AddPrinter(LetterPrinter());
  SetScreenPicture(RedScreenPicture());
  g_printSelection = PrintSelection{0, 0, 640, 512};
  g_printLayout = PrintLayout{1.0f, 1.0f, 6.5f};
  EXPECT_EQ(SchedulePrintWindow(&bufferWindow_), 1);
  EXPECT_TRUE(PrintPendingWindow());
  SetScreenPicture(QImage());
  g_printSelection = PrintSelection{};
  ASSERT_EQ(Log().pages.size(), 1u);
  // 100 printer pixels per inch: from (100, 100), 650 x 520.
  ExpectRedArea(Log().pages[0], QRect(QPoint(100, 100), QPoint(749, 619)), 1);
}

// Window 0 of the composition alone shown: a frame at x 100, bottom 400, 200 x 200, with
// colour-table entries that tell the rendered levels apart.
void ShowOneTile()
{
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
  for (int w = 0; w < kWindowsPerComposition; ++w) g_windowCompositions.windows[w][6] = -1.0f;
  float* window = g_windowCompositions.windows[0];
  window[0] = 1.0f;  // frame shown at x 100, bottom 400, 200 x 200
  window[2] = 100.0f;
  window[3] = 400.0f;
  window[4] = 200.0f;
  window[5] = 200.0f;
  for (int i = 0; i < 243; ++i) g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 40};
}

// The printed page shows the tiles as the screen shows them: a uniform 200 x 200 tile in window 0
// of the composition, scaled by 850 / 640 on the page.
TEST_F(Printing, PrintedTilesMatchTheScreen)
{
  ASSERT_TRUE(AllocateDisplayPixels());
  ASSERT_TRUE(AllocateDisplayBitmapInfo());
  ShowOneTile();
  StoreBufferCount(1);
  ASSERT_EQ(AllocateBufferMemory(), 1);
  BufferRecord& r = *g_bufferTable[0];
  r.length_x = r.length_y = 10.0f;
  r.frame_complete = 1;
  for (int i = 0; i < r.samples_x * r.samples_y; ++i) r.samples[i] = 20000;
  r.valid_count = r.samples_x * r.samples_y;
  g_currentBuffer = 0;
  g_firstShownBuffer = 0;
  overlay_.red = false;

  QImage screen(640, 512, QImage::Format_RGB32);
  screen.fill(kWhite);
  {
    QPainter dc(&screen);
    MarkBuffersOnScreen(0, 0);
    DrawAllBufferTiles(dc, 0, 1, 0, 0);
  }
  printers_.AddPrinter(LetterPrinter());
  PrintImageToDefaultPrinter();
  FreeBufferMemory();
  FreeWorkBlocks();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);

  ASSERT_EQ(Log().pages.size(), 1u);
  const QRgb tile = screen.pixel(200, 300);
  EXPECT_NE(tile, kWhite);
  EXPECT_EQ(Log().pages[0].pixel(200 * 850 / 640, 300 * 850 / 640), tile);
  EXPECT_EQ(Log().pages[0].pixel(50 * 850 / 640, 300 * 850 / 640), kWhite);
}

// A print during a scan paints into the printer alone: the screen's tiles are not drawn anew, so the
// scan-line cursor of the operator's column stays where it is on screen, and the lines that come
// next take it off before they are drawn. Afterwards no pixel of the cursor is left in the picture.
TEST_F(Printing, APrintDuringAScanLeavesTheScreensLineCursorToBeTakenOff)
{
  InstallDisplayServices();  // the image window's own line cursors and cross sections
  ASSERT_TRUE(AllocateMarkerPixels());
  ASSERT_TRUE(AllocateDisplayPixels());
  ASSERT_TRUE(AllocateDisplayBitmapInfo());
  ASSERT_TRUE(CreateScreenBitmap());
  ShowOneTile();
  g_colorTable[254] = {255, 0, 255};  // the line cursor's colour, found in no picture
  const QRgb cursorColor = qRgb(255, 0, 255);
  StoreBufferCount(1);
  ASSERT_EQ(AllocateBufferMemory(), 1);
  BufferRecord& r = *g_bufferTable[0];
  r.length_x = r.length_y = 10.0f;
  r.controller_enabled = 1;
  r.frame_complete = 0;
  r.scan_dir = 1;  // from the top downward
  for (int i = 0; i < r.samples_x * r.samples_y; ++i) r.samples[i] = static_cast<uint16_t>(i * 7);
  g_currentBuffer = 0;
  g_firstShownBuffer = 0;
  overlay_.red = false;
  MarkBuffersOnScreen(0, 0);
  const int total = r.samples_x * r.samples_y;

  // Half the lines are on screen, and the operator's column shows its cursor down the tile.
  StoreValidCount(r, 0);
  r.drawn_count = 0;
  RedrawBufferTile(0, 0);
  StoreValidCount(r, total / 2);
  DrawAcquiredLines();
  const int column = r.samples_x / 2;
  g_tileCrossSections[0] = {1, column, 0, column, r.samples_y - 1};
  PaintScreenBitmap([](QPainter& dc) { display().RedrawCrossSectionView(dc, 0); });
  const int x = SampleToTilePoint(0, column, 0).x;
  const TileRect tile = GetPictureArea(0);
  auto cursorPixels = [&] {
    int n = 0;
    for (int y = tile.top + 1; y < tile.bottom; ++y)
      n += (g_screenBitmap.image.pixel(x, y) | 0xFF000000u) == cursorColor;
    return n;
  };
  ASSERT_GT(cursorPixels(), 150) << "the cursor runs down the tile";

  printers_.AddPrinter(LetterPrinter());
  PrintImage(nullptr, 0.5f, 0.5f, -1.0f, -1.0f, -1.0f);
  ASSERT_EQ(Log().pages.size(), 1u);

  // The rest of the lines: the cursor comes off, the lines are drawn and the cursor goes back.
  StoreValidCount(r, total);
  DrawAcquiredLines();
  EXPECT_GT(cursorPixels(), 150);
  // Taken off now, the cursor leaves the picture's own pixels where it stood: those of the tile
  // drawn anew from its samples.
  display().EraseAllMarkers();
  EXPECT_EQ(cursorPixels(), 0);
  const QImage left = g_screenBitmap.image.copy(x, tile.top + 1, 1, tile.bottom - tile.top - 1);
  RedrawBufferTile(0, 0);
  EXPECT_EQ(left, g_screenBitmap.image.copy(x, tile.top + 1, 1, tile.bottom - tile.top - 1));

  ForgetCrossSections(-1);
  ResetMarkerLines();
  FreeScreenBitmap();
  FreeBufferMemory();
  FreeWorkBlocks();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
}

// The page-layout dialog on a Letter page with the whole 640 x 512 image window framed: a red
// picture to preview, and the shell's print structure with the printer's settings.
class PageLayout : public Printing {
 protected:
  void SetUp() override
  {
    Printing::SetUp();
    picture_.fill(kRed);
    g_printSelection = PrintSelection{0, 0, 640, 512};
    g_printSourceDC = &picture_;
    printers_.AddPrinter(LetterPrinter());
    record_.settings = printers_.printers[0].settings;
    GetPrinterPageSize(record_);
    CPrintLayoutDlg& d = dialog();
    d.m_printDlg = &record_;
    d.m_command = kPrintEntireWindow;
    d.m_leftMargin = 1.0f;
    d.m_topMargin = 1.0f;
    d.m_imageWidth = 6.5f;
    d.m_pageWidth = 8.5f;
    d.m_pageHeight = 11.0f;
    d.Preview();
  }
  void TearDown() override
  {
    dialog().m_printDlg = nullptr;
    g_printSourceDC = nullptr;
    g_printSelection = PrintSelection{};
    Printing::TearDown();
  }
  static CPrintLayoutDlg& dialog() { return PrintLayoutDialog(); }
  QImage Preview()
  {
    QImage page(dialog().PreviewSize(), QImage::Format_RGB32);
    QPainter dc(&page);
    dialog().PaintPreview(dc);
    return page;
  }

  QImage picture_{kScreenWidth, kScreenHeight, QImage::Format_RGB32};
  PrintDialogRecord record_;
};

// 360 x 465 preview pixels for 8.5 x 11 inches: the picture at one inch, 6.5 inches wide.
TEST_F(PageLayout, PreviewShowsThePictureWhereItWillPrint)
{
  EXPECT_EQ(dialog().PreviewSize(), QSize(360, 465));
  EXPECT_EQ(dialog().PreviewRect(), QRect(QPoint(42, 42), QPoint(317, 262)));
  ExpectRedArea(Preview(), QRect(QPoint(42, 42), QPoint(316, 261)));
  EXPECT_EQ(dialog().ToolText(kLayoutImageWidthTool), "6.5");
  EXPECT_EQ(dialog().ToolText(kLayoutTopMarginTool), "1.0");
  EXPECT_EQ(dialog().ToolText(kLayoutLeftMarginTool), "1.0");
  EXPECT_EQ(dialog().ToolText(kLayoutPageInfoTool), "8.5x11.0");
}

// The three fields on the tool bar are read by the captions before them.
TEST_F(PageLayout, FieldsAreNamedByTheirCaptions)
{
  const QList<QLineEdit*> fields = dialog().findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 3);
  const char* names[] = {"Width", "Top", "Left"};
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(fields.at(i));
    ASSERT_NE(accessible, nullptr) << names[i];
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(names[i]));
  }
}

TEST_F(PageLayout, MaximizeThenCenter)
{
  dialog().OnToolClick(kLayoutMaximizeTool);
  EXPECT_FLOAT_EQ(dialog().m_imageWidth, 8.5f);
  EXPECT_FLOAT_EQ(dialog().m_leftMargin, 0.0f);
  EXPECT_FLOAT_EQ(dialog().m_topMargin, 0.0f);
  dialog().OnToolClick(kLayoutCenterTool);
  // Left stays 0; the picture is 8.5 * 512 / 640 = 6.8 inches high on an 11 inch page.
  EXPECT_FLOAT_EQ(dialog().m_leftMargin, 0.0f);
  EXPECT_NEAR(dialog().m_topMargin, 2.1f, 1e-5f);
  EXPECT_EQ(dialog().ToolText(kLayoutTopMarginTool), "2.1");
}

TEST_F(PageLayout, TypedValues)
{
  const struct {
    int tool;
    const char* typed;
    float width, top, left;
  } cases[] = {
      {kLayoutImageWidthTool, "0.5", 6.5f, 1.0f, 1.0f},  // 1 inch or less is ignored
      {kLayoutImageWidthTool, "1.0", 6.5f, 1.0f, 1.0f},  {kLayoutImageWidthTool, "2.5", 2.5f, 1.0f, 1.0f},
      {kLayoutTopMarginTool, "3.25", 2.5f, 3.25f, 1.0f}, {kLayoutLeftMarginTool, "0.5", 2.5f, 3.25f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialog().OnTextChange(c.tool, QString::fromLatin1(c.typed));
    EXPECT_FLOAT_EQ(dialog().m_imageWidth, c.width);
    EXPECT_FLOAT_EQ(dialog().m_topMargin, c.top);
    EXPECT_FLOAT_EQ(dialog().m_leftMargin, c.left);
  }
  // The preview follows: 2.5 inches are 105 of 360 pixels.
  EXPECT_EQ(dialog().PreviewRect().width() - 1, 105);
}

// Each field typed key by key and finished with Enter, from 6.5 wide at 1.0 and 1.0 inches: text
// that is no number, a number beyond a float's range and a width of 1 inch or less are refused and
// said, and the field shows the value kept, which the keys typed on the way ("1e3" of "1e39") no
// longer hold; a margin far off the page is taken, and its preview stays at the ends of an int.
TEST_F(PageLayout, TypedTextsAndNumbersBeyondTheirTypeAreRefusedAndSaid)
{
  const char* beyondFloat = "is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps ";
  const struct {
    int tool;
    const char* typed;
    std::string said;  // empty: nothing is said
    float width, top, left;
    const char* shown;
  } cases[] = {
      {kLayoutImageWidthTool, "1e39", std::string("\"1e39\" ") + beyondFloat + "6.5.", 6.5f, 1.0f, 1.0f, "6.5"},
      {kLayoutTopMarginTool, "-1e39", std::string("\"-1e39\" ") + beyondFloat + "1.0.", 6.5f, 1.0f, 1.0f, "1.0"},
      {kLayoutLeftMarginTool, "abc", "\"abc\" is not a number: the field keeps 1.0.", 6.5f, 1.0f, 1.0f, "1.0"},
      {kLayoutLeftMarginTool, "2x", "\"2x\" is not a number: the field keeps 1.0.", 6.5f, 1.0f, 1.0f, "1.0"},
      {kLayoutTopMarginTool, "nan", "\"nan\" is not a number: the field keeps 1.0.", 6.5f, 1.0f, 1.0f, "1.0"},
      {kLayoutImageWidthTool, "inf", "\"inf\" is not a number: the field keeps 6.5.", 6.5f, 1.0f, 1.0f, "6.5"},
      {kLayoutImageWidthTool, "0.5", "\"0.5\" is refused (an image width is more than 1 inch): the field keeps 6.5.",
       6.5f, 1.0f, 1.0f, "6.5"},
      {kLayoutImageWidthTool, "2.5", "", 2.5f, 1.0f, 1.0f, "2.5"},
      {kLayoutLeftMarginTool, "1e12", "", 2.5f, 1.0f, 1e12f, "1e12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* field = dialog().findChildren<QLineEdit*>().at(c.tool - kLayoutImageWidthTool);
    boxes_.Clear();
    test::TypeKeysIntoField(field, c.typed);
    EXPECT_EQ(BoxTexts(), c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
    EXPECT_FLOAT_EQ(dialog().m_imageWidth, c.width);
    EXPECT_FLOAT_EQ(dialog().m_topMargin, c.top);
    EXPECT_FLOAT_EQ(dialog().m_leftMargin, c.left);
    EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
  }
  EXPECT_EQ(dialog().PreviewRect().left(), INT_MAX);
  EXPECT_EQ(dialog().PreviewRect().right(), INT_MAX);
}

TEST_F(PageLayout, DraggingMovesTheMargins)
{
  dialog().OnMouseMove(QPoint(100, 100), Qt::LeftButton);
  EXPECT_FLOAT_EQ(dialog().m_leftMargin, 42 * 8.5f / 360);  // the first movement only takes hold
  dialog().OnMouseMove(QPoint(136, 146), Qt::LeftButton);
  dialog().OnMouseMove(QPoint(300, 300), Qt::NoButton);  // moves without the button do nothing
  EXPECT_FLOAT_EQ(dialog().m_leftMargin, 78 * 8.5f / 360);
  EXPECT_FLOAT_EQ(dialog().m_topMargin, 88 * 11.0f / 465);
  dialog().OnLButtonUp(QPoint(136, 146));
  // Back from inches, each product truncated: 88 * 11 / 465 inches come to 87.99 pixels.
  EXPECT_EQ(dialog().PreviewRect().topLeft(), QPoint(78, 87));
  EXPECT_EQ(dialog().ToolText(kLayoutLeftMarginTool), "1.8");
  // A new drag starts from where the image now is.
  dialog().OnMouseMove(QPoint(10, 10), Qt::LeftButton);
  dialog().OnMouseMove(QPoint(0, 10), Qt::LeftButton);
  dialog().OnLButtonUp(QPoint(0, 10));
  EXPECT_EQ(dialog().PreviewRect().left(), 68);
}

TEST_F(PageLayout, PrintSetupInLandscapeWidensThePreview)
{
  printers_.setupChoice = PrinterSettings{kPaperLetter, 0, 0, kOrientLandscape};
  dialog().OnToolClick(kLayoutPrintSetupTool);
  EXPECT_FLOAT_EQ(dialog().m_pageWidth, 11.0f);
  EXPECT_FLOAT_EQ(dialog().m_pageHeight, 8.5f);
  const QSize size = dialog().PreviewSize();
  EXPECT_GT(size.width(), size.height());
  EXPECT_EQ(dialog().ToolText(kLayoutPageInfoTool), "11.0x8.5");
  // A cancelled set-up keeps the settings.
  printers_.QueueDialogAnswer(false);
  printers_.setupChoice = PrinterSettings{};
  dialog().OnToolClick(kLayoutPrintSetupTool);
  EXPECT_FLOAT_EQ(dialog().m_pageWidth, 11.0f);
}

TEST_F(PageLayout, PrintCommands)
{
  // The entire image window at the dialog's layout.
  dialog().OnToolClick(kLayoutPrintTool);
  ASSERT_EQ(Log().pages.size(), 1u);
  // Origin (1 x 850 / 8.5, 1 x 1100 / 11); 650 wide and 650 * 512 / 640 = 520 high.
  ExpectRedArea(Log().pages[0], QRect(QPoint(100, 100), QPoint(749, 619)));

  // Any other command prints the framed area of the image window's picture.
  SetScreenPicture(picture_);
  overlay_.red = false;
  dialog().m_command = 32789;
  dialog().OnToolClick(kLayoutPrintTool);
  SetScreenPicture(QImage());
  ASSERT_EQ(Log().pages.size(), 2u);
  ExpectRedArea(Log().pages[1], QRect(QPoint(100, 100), QPoint(749, 619)), 1);
  EXPECT_TRUE(BoxTexts().empty());

  // No print job: the dialog says so and stays.
  printers_.QueueDialogAnswer(false);
  dialog().OnToolClick(kLayoutPrintTool);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"unable to start printout"});
  EXPECT_EQ(Log().pages.size(), 2u);
}

TEST_F(Printing, LayoutDialogRunsModallyAndReturnsTheValues)
{
  // Without any printer there is nothing to lay out on.
  float left = 1.0f, top = 1.0f, width = 6.5f;
  EXPECT_EQ(RunPrintLayoutDialog(g_printDlg, nullptr, left, top, width, kPrintEntireWindow), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"no printer installed"});

  // Until a printer is chosen, the default printer's page is used.
  TestPrinter legal = LetterPrinter("Legal");
  legal.settings.paperSize = kPaperLegal;
  printers_.AddPrinter(legal);
  QTimer::singleShot(0, [] {
    CPrintLayoutDlg& d = PrintLayoutDialog();
    EXPECT_FLOAT_EQ(d.m_pageHeight, 14.0f);
    d.OnToolClick(kLayoutMaximizeTool);
    d.accept();
  });
  EXPECT_EQ(RunPrintLayoutDialog(g_printDlg, nullptr, left, top, width, kPrintEntireWindow), 1);
  EXPECT_FLOAT_EQ(left, 0.0f);
  EXPECT_FLOAT_EQ(top, 0.0f);
  EXPECT_FLOAT_EQ(width, 8.5f);
  EXPECT_EQ(BoxTexts().size(), 1u);
}

}  // namespace
