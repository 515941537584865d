/*
 * Carries print jobs from printer settings to pages, either through a Qt paged device or into
 * images for tests. A job runs StartDocument, then StartPage, drawing and EndPage for each page,
 * then EndDocument; calls out of that order return false or a null painter. The PDF device
 * collects its output in memory and touches the file only when the document ends. The test service
 * hands out devices that share one log with it, so results can be read after a device is gone. One
 * global pointer selects the service in use.
 */
#include "platform/print_service.h"

#include <cmath>
#include <utility>

#include <QBuffer>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPdfWriter>

#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

// Paper dimensions are stored as for portrait and the orientation separately, so A4 gives width
// 2100 and length 2970 either way round.
PrinterSettings SettingsFromPageLayout(const QPageLayout& layout)
{
  PrinterSettings s;
  const QPageSize size = layout.pageSize();
  switch (size.id()) {
    case QPageSize::Custom:
      s.paperSize = kPaperUserDefined;
      break;
    case QPageSize::Letter:
      s.paperSize = kPaperLetter;
      break;
    case QPageSize::Legal:
      s.paperSize = kPaperLegal;
      break;
    case QPageSize::A4:
      s.paperSize = kPaperA4;
      break;
    default:
      // The measured dimensions are still stored below, but PageLayoutFromSettings reads them only
      // for kPaperUserDefined.
      s.paperSize = kPaperOther;
      break;
  }
  const QSizeF mm = size.size(QPageSize::Millimeter);
  s.paperWidth = static_cast<int32_t>(std::lround(mm.width() * 10.0));
  s.paperLength = static_cast<int32_t>(std::lround(mm.height() * 10.0));
  s.orientation = layout.orientation() == QPageLayout::Landscape ? kOrientLandscape : kOrientPortrait;
  return s;
}

QPageLayout PageLayoutFromSettings(const PrinterSettings& settings)
{
  QPageSize size;
  switch (settings.paperSize) {
    case kPaperUserDefined:
      size = QPageSize(QSizeF(settings.paperWidth / 10.0, settings.paperLength / 10.0), QPageSize::Millimeter);
      break;
    case kPaperLetter:
      size = QPageSize(QPageSize::Letter);
      break;
    case kPaperLegal:
      size = QPageSize(QPageSize::Legal);
      break;
    case kPaperA4:
      size = QPageSize(QPageSize::A4);
      break;
    default:
      size = QPageSize(QPageSize::A5);
      break;
  }
  // Any code other than kOrientPortrait counts as landscape.
  const auto orientation = settings.orientation == kOrientPortrait ? QPageLayout::Portrait : QPageLayout::Landscape;
  return QPageLayout(size, orientation, QMarginsF());
}

// Cannot call Finish itself: by now the derived part that supplies Device() is already destroyed.
PagedPrintDevice::~PagedPrintDevice() = default;

// An active painter means a document is still open. Ending it makes a second call do nothing, so
// each destructor in a chain may call this.
void PagedPrintDevice::Finish()
{
  if (m_painter.isActive()) {
    Abandon();
    m_painter.end();
  }
}

int PagedPrintDevice::Width() const
{
  return Device().width();
}
int PagedPrintDevice::Height() const
{
  return Device().height();
}
int PagedPrintDevice::DotsPerInchX() const
{
  return Device().logicalDpiX();
}
int PagedPrintDevice::DotsPerInchY() const
{
  return Device().logicalDpiY();
}

bool PagedPrintDevice::StartDocument(const std::string& name)
{
  if (m_painter.isActive()) return false;
  SetDocumentName(name);
  // Counts from 0 for each document, so that its first StartPage asks for no new page.
  m_pages = 0;
  return m_painter.begin(&Device());
}

bool PagedPrintDevice::StartPage()
{
  if (!m_painter.isActive() || m_inPage) return false;
  // The device already has its first page once the painter begins, so three pages need two newPage
  // calls. A failed call leaves the count and the page state unchanged.
  if (m_pages > 0 && !Device().newPage()) return false;
  ++m_pages;
  m_inPage = true;
  return true;
}

QPainter* PagedPrintDevice::Painter()
{
  // The painter stays active between pages, so m_inPage decides whether drawing is allowed.
  return m_inPage ? &m_painter : nullptr;
}

bool PagedPrintDevice::EndPage()
{
  // Only the flag changes; the page break waits for the next StartPage, so no blank page follows
  // the last one.
  const bool was = m_inPage;
  m_inPage = false;
  return was;
}

bool PagedPrintDevice::EndDocument()
{
  m_inPage = false;
  return m_painter.isActive() && m_painter.end();
}

std::string PrintStartFailureText(const char* text, const PrintDevice* device)
{
  // The device may be null; the text is then returned alone.
  std::string said = text;
  const std::string why = device ? device->StartFailure() : std::string();
  if (!why.empty()) said += "\n" + why;
  return said;
}

std::string PdfFileWrittenFor(const std::string& typed)
{
  // An empty name stays empty instead of being made into an absolute path.
  if (typed.empty()) return typed;
  const std::string path =
      QFileInfo(QString::fromLocal8Bit(typed.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
  return FileWrittenFor(path);
}

// The writer writes to the buffer and the buffer to m_bytes. The members are declared in that
// order of need, so destruction takes the writer first and the bytes last.
PdfFilePrintDevice::PdfFilePrintDevice(std::string path, const QPageLayout& layout, int dotsPerInch)
    : m_path(std::move(path)), m_buffer(std::make_unique<QBuffer>(&m_bytes))
{
  m_buffer->open(QIODevice::WriteOnly);
  m_writer = std::make_unique<QPdfWriter>(m_buffer.get());
  m_writer->setResolution(dotsPerInch);
  m_writer->setPageLayout(layout);
}

PdfFilePrintDevice::~PdfFilePrintDevice()
{
  // An abandoned document writes nothing.
  Finish();
}

bool PdfFilePrintDevice::StartDocument(const std::string& name)
{
  std::string reason;
  // Checked before any page is drawn, so an unwritable target is refused at once. The reason stays
  // in m_startFailure until a later start passes this check.
  if (!CanWriteFile(m_path, &reason)) {
    m_startFailure = WriteFailureText(m_path, reason);
    return false;
  }
  m_startFailure.clear();
  return PagedPrintDevice::StartDocument(name);
}

bool PdfFilePrintDevice::EndDocument()
{
  // The painter must end first, because the PDF is complete in m_bytes only after that.
  if (!PagedPrintDevice::EndDocument()) return false;
  std::string reason;
  // The size is passed explicitly since PDF data may hold zero bytes.
  if (WriteFileChecked(m_path, std::string_view(m_bytes.constData(), size_t(m_bytes.size())), false, &reason))
    return true;
  ShowWarning(nullptr, WriteFailureText(m_path, reason).c_str());
  return false;
}

QPagedPaintDevice& PdfFilePrintDevice::Device() const
{
  return *m_writer;
}

void PdfFilePrintDevice::SetDocumentName(const std::string& name)
{
  m_writer->setTitle(QString::fromStdString(name));
}

namespace {

// A test printer that writes a PDF file.
class PdfPrintDevice : public PdfFilePrintDevice {
 public:
  PdfPrintDevice(const TestPrinter& printer, std::shared_ptr<TestPrintLog> log, bool failStart)
      : PdfFilePrintDevice(printer.pdfPath, PageLayoutFromSettings(printer.settings), printer.dotsPerInch),
        m_log(std::move(log)),
        m_failStart(failStart)
  {
    ++m_log->devicesOpen;
  }
  ~PdfPrintDevice() override
  {
    // Called here and not left to the base destructor, where the virtual call would no longer
    // reach this class's Abandon and the log would miss the abandoned document.
    Finish();
    --m_log->devicesOpen;
  }
  bool StartDocument(const std::string& name) override
  {
    // A forced failure skips the file check and sets no StartFailure text. Only a document that
    // really started is logged.
    if (m_failStart || !PdfFilePrintDevice::StartDocument(name)) return false;
    m_log->documents.push_back(name);
    return true;
  }
  bool EndDocument() override
  {
    const bool ended = PdfFilePrintDevice::EndDocument();
    // Counts only documents whose file was written too.
    m_log->documentsEnded += ended ? 1 : 0;
    return ended;
  }

 protected:
  void Abandon() override { ++m_log->documentsAbandoned; }

 private:
  std::shared_ptr<TestPrintLog> m_log;
  bool m_failStart;
};

// A test printer whose pages are images of the whole paper, kept in the log when they end.
class ImagePrintDevice : public PrintDevice {
 public:
  ImagePrintDevice(const TestPrinter& printer, std::shared_ptr<TestPrintLog> log, bool failStart)
      : m_log(std::move(log)), m_dpi(printer.dotsPerInch), m_failStart(failStart)
  {
    // The full rectangle follows the orientation: Letter at 100 dots per inch is 850 by 1100 in
    // portrait, 1100 by 850 in landscape. Fractions of a pixel are cut off.
    const QSizeF inches = PageLayoutFromSettings(printer.settings).fullRect(QPageLayout::Inch).size();
    m_size = QSize(static_cast<int>(inches.width() * m_dpi), static_cast<int>(inches.height() * m_dpi));
    ++m_log->devicesOpen;
  }
  ~ImagePrintDevice() override
  {
    // A page still open here is dropped, not logged.
    if (m_painter.isActive()) m_painter.end();
    if (m_open) ++m_log->documentsAbandoned;
    --m_log->devicesOpen;
  }
  int Width() const override { return m_size.width(); }
  int Height() const override { return m_size.height(); }
  int DotsPerInchX() const override { return m_dpi; }
  int DotsPerInchY() const override { return m_dpi; }
  bool StartDocument(const std::string& name) override
  {
    if (m_failStart || m_open) return false;
    m_open = true;
    m_log->documents.push_back(name);
    return true;
  }
  bool StartPage() override
  {
    // The painter lives for one page, so its being active is what marks an open page.
    if (!m_open || m_painter.isActive()) return false;
    m_page = QImage(m_size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper must be filled before drawing.
    m_page.fill(Qt::white);
    return m_painter.begin(&m_page);
  }
  QPainter* Painter() override { return m_painter.isActive() ? &m_painter : nullptr; }
  bool EndPage() override
  {
    if (!m_painter.isActive()) return false;
    // Ended before the image is copied into the log, so the stored page is finished and no longer
    // painted on.
    m_painter.end();
    m_log->pages.push_back(m_page);
    return true;
  }
  bool EndDocument() override
  {
    // A page left open is closed and kept, unlike one in a destroyed device.
    if (m_painter.isActive()) EndPage();
    if (!m_open) return false;
    m_open = false;
    ++m_log->documentsEnded;
    return true;
  }

 private:
  std::shared_ptr<TestPrintLog> m_log;
  int m_dpi;
  bool m_failStart;
  QSize m_size;
  QImage m_page;
  QPainter m_painter;
  bool m_open = false;
};

}  // namespace

TestPrintService::TestPrintService() : log(std::make_shared<TestPrintLog>()) {}

// The returned reference lasts until `printers` next grows, which may move its elements.
TestPrinter& TestPrintService::AddPrinter(TestPrinter printer)
{
  if (printers.empty()) {
    defaultPrinter = printer.name;
    dialogPrinter = printer.name;
  }
  printers.push_back(std::move(printer));
  return printers.back();
}

bool TestPrintService::RunPrintDialog(PrintDialogRecord& record)
{
  dialogOwners.push_back(record.owner);
  bool ok = true;
  if (!m_answers.empty()) {
    ok = m_answers.front();
    m_answers.pop_front();
  }
  // The previous job's device goes before a new one is opened, and on cancel too, so an open
  // document there is abandoned first.
  record.device.reset();
  if (!ok) return false;
  PrinterSettings settings;
  // Read into a local, so an unknown printer leaves the record's name and settings as they were.
  record.device = OpenPrinter(dialogPrinter, &settings);
  if (!record.device) return false;
  record.printerName = dialogPrinter;
  record.settings = settings;
  return true;
}

bool TestPrintService::RunPrintSetupDialog(PrintDialogRecord& record)
{
  dialogOwners.push_back(record.owner);
  bool ok = true;
  // Draws on the same queue as the print dialog, so answers are used in the order the two kinds of
  // dialog appear.
  if (!m_answers.empty()) {
    ok = m_answers.front();
    m_answers.pop_front();
  }
  if (ok) record.settings = setupChoice;
  return ok;
}

std::string TestPrintService::DefaultPrinterName()
{
  return defaultPrinter.empty() ? std::string("noname") : defaultPrinter;
}

// The first printer with exactly this name wins. failStartDocument is copied into the device, so
// changing it later affects only devices opened afterwards.
std::unique_ptr<PrintDevice> TestPrintService::OpenPrinter(const std::string& name, PrinterSettings* settings)
{
  for (const TestPrinter& printer : printers) {
    if (printer.name != name) continue;
    if (settings) *settings = printer.settings;
    if (!printer.pdfPath.empty()) return std::make_unique<PdfPrintDevice>(printer, log, failStartDocument);
    return std::make_unique<ImagePrintDevice>(printer, log, failStartDocument);
  }
  return nullptr;
}

namespace {

PrintService* g_printService = nullptr;

PrintService& BuiltInPrintService()
{
  // Created on first use and kept until the program ends, so its recorded state carries over
  // between uses.
  static TestPrintService service;
  return service;
}

}  // namespace

void InstallPrintService(PrintService* service)
{
  g_printService = service;
}

PrintService& CurrentPrintService()
{
  return g_printService ? *g_printService : BuiltInPrintService();
}

// Saves the old pointer before installing the new one. Nested scopes must end in reverse order,
// and the service, which is not owned, must outlive its scope.
ScopedPrintService::ScopedPrintService(PrintService& service) : m_previous(g_printService)
{
  InstallPrintService(&service);
}

ScopedPrintService::~ScopedPrintService()
{
  InstallPrintService(m_previous);
}

}  // namespace quorra
