#pragma once
// The path by which the program reaches printers: the print dialog, the system's default printer
// and the device context of a print job. The printing code talks to a back-end through this
// interface: the program installs the Qt back-end (QPrinter, QPrintDialog), tests a
// TestPrintService whose printers draw into page images or PDF files. UI thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QPainter>

#include "platform/window_handle.h"

class QBuffer;
class QPagedPaintDevice;
class QPdfWriter;

namespace quorra {

// Paper size codes of the printer settings, as the page-size rules know them; any other code is
// a paper they treat alike.
inline constexpr int32_t kPaperUserDefined = 0;
inline constexpr int32_t kPaperLetter = 1;
inline constexpr int32_t kPaperLegal = 5;
inline constexpr int32_t kPaperA4 = 9;
inline constexpr int32_t kPaperOther = 256;

inline constexpr int32_t kOrientPortrait = 1;
inline constexpr int32_t kOrientLandscape = 2;

// The chosen printer's settings.
struct PrinterSettings {
  int32_t paperSize = kPaperLetter;
  int32_t paperLength = 0;  // tenths of a millimetre, portrait height of the paper
  int32_t paperWidth = 0;   // tenths of a millimetre, portrait width of the paper
  int32_t orientation = kOrientPortrait;
};

// The settings that describe a Qt page layout, and the page layout of the settings.
PrinterSettings SettingsFromPageLayout(const QPageLayout& layout);
QPageLayout PageLayoutFromSettings(const PrinterSettings& settings);

// The device context of a printer: one document of pages, drawn with a painter. Destroying a
// device whose document is still open abandons that document.
class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  virtual int Width() const = 0;   // printable width in device pixels
  virtual int Height() const = 0;  // printable height in device pixels
  virtual int DotsPerInchX() const = 0;
  virtual int DotsPerInchY() const = 0;
  virtual bool StartDocument(const std::string& name) = 0;
  virtual bool StartPage() = 0;
  // The painter of the open page; nullptr outside a page.
  virtual QPainter* Painter() = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDocument() = 0;
  // Why StartDocument refused, in the words of a failed write (WriteFailureText), for a printer
  // that is a file; empty when there is nothing more to say than that the job did not start.
  virtual std::string StartFailure() const { return {}; }
};

// `text`, followed on a second line by the device's StartFailure when it has one: how a print job
// that cannot start is said.
std::string PrintStartFailureText(const char* text, const PrintDevice* device);

// A device over a Qt paged paint device (a printer or a PDF writer): the painter opens with the
// document, each page after the first is a new page of the device.
class PagedPrintDevice : public PrintDevice {
 public:
  ~PagedPrintDevice() override;
  int Width() const override;
  int Height() const override;
  int DotsPerInchX() const override;
  int DotsPerInchY() const override;
  bool StartDocument(const std::string& name) override;
  bool StartPage() override;
  QPainter* Painter() override;
  bool EndPage() override;
  bool EndDocument() override;

 protected:
  // Call from the derived class's destructor, while its device still exists.
  void Finish();
  virtual QPagedPaintDevice& Device() const = 0;
  virtual void SetDocumentName(const std::string& name) = 0;
  virtual void Abandon() {}

 private:
  QPainter m_painter;
  int m_pages = 0;
  bool m_inPage = false;
};

// The file a print into a PDF file named `typed` writes, as the print dialog's own check of an
// existing file reads the name: a bare name in the working folder; then, as every write finds it,
// the file that stands at that name in another letter case where none stands at it exactly
// (FileWrittenFor). Where this is not the path checked, the dialog asks about this file too.
std::string PdfFileWrittenFor(const std::string& typed);

// A PDF file as a printer (print to a file): the document is made in memory and written whole
// through the checked write when it ends, so a file that cannot be written leaves the one that
// was there, and its failure is said with the file and the system's reason. A file that cannot
// be written at all is refused at the start (StartFailure).
class PdfFilePrintDevice : public PagedPrintDevice {
 public:
  PdfFilePrintDevice(std::string path, const QPageLayout& layout, int dotsPerInch);
  ~PdfFilePrintDevice() override;
  bool StartDocument(const std::string& name) override;
  bool EndDocument() override;
  std::string StartFailure() const override { return m_startFailure; }

 protected:
  QPagedPaintDevice& Device() const override;
  void SetDocumentName(const std::string& name) override;

 private:
  std::string m_path;
  QByteArray m_bytes;
  std::unique_ptr<QBuffer> m_buffer;
  std::unique_ptr<QPdfWriter> m_writer;
  std::string m_startFailure;
};

// The print-dialog record: the owner of the dialog, the chosen printer's settings (none until a
// printer was chosen) and the device context of the current job.
struct PrintDialogRecord {
  WindowHandle owner = nullptr;
  std::string printerName;  // the chosen printer, offered first by the next dialog
  std::optional<PrinterSettings> settings;
  std::unique_ptr<PrintDevice> device;
  bool noPageNumbers = true;
  bool noSelection = true;
  int32_t copies = 1;
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  // Runs the print dialog for the record's owner. OK fills the record's settings and device and
  // returns true; a cancelled dialog returns false and leaves no device.
  virtual bool RunPrintDialog(PrintDialogRecord& record) = 0;
  // Runs the printer set-up dialog for the record's owner: OK stores the chosen settings in the
  // record and returns true.
  virtual bool RunPrintSetupDialog(PrintDialogRecord& record) = 0;
  // The system's default printer; "noname" when none is configured.
  virtual std::string DefaultPrinterName() = 0;
  // A device context for the named printer, its settings into *settings; nullptr when it cannot
  // be made.
  virtual std::unique_ptr<PrintDevice> OpenPrinter(const std::string& name, PrinterSettings* settings) = 0;
};

// A printer of the test back-end: without a PDF path its pages are drawn into images.
struct TestPrinter {
  std::string name;
  PrinterSettings settings;
  int dotsPerInch = 100;
  std::string pdfPath;
};

// What the test back-end's devices did.
struct TestPrintLog {
  std::vector<std::string> documents;  // names of the started documents
  int documentsEnded = 0;
  int documentsAbandoned = 0;  // devices destroyed with the document still open
  int devicesOpen = 0;         // devices that exist now
  std::vector<QImage> pages;   // the ended pages of image printers
};

// Records each print and set-up dialog and answers from a queue (OK when the queue is empty); OK
// in the print dialog chooses the printer named by dialogPrinter, in the set-up dialog setupChoice. No printer is
// installed and none is the default until a test adds one.
class TestPrintService : public PrintService {
 public:
  TestPrintService();
  bool RunPrintDialog(PrintDialogRecord& record) override;
  bool RunPrintSetupDialog(PrintDialogRecord& record) override;
  std::string DefaultPrinterName() override;
  std::unique_ptr<PrintDevice> OpenPrinter(const std::string& name, PrinterSettings* settings) override;

  // Answers of the print and set-up dialogs, in the order they are shown.
  void QueueDialogAnswer(bool ok) { m_answers.push_back(ok); }
  // Adds an installed printer; the first one added becomes the default and the dialog's choice.
  TestPrinter& AddPrinter(TestPrinter printer);

  std::vector<TestPrinter> printers;
  std::string defaultPrinter;  // empty: none configured
  std::string dialogPrinter;
  PrinterSettings setupChoice;  // what OK in the set-up dialog chooses
  bool failStartDocument = false;
  std::vector<WindowHandle> dialogOwners;  // one entry per dialog shown
  std::shared_ptr<TestPrintLog> log;

 private:
  std::deque<bool> m_answers;
};

// The installed service; nullptr restores the built-in back-end (a TestPrintService with no
// printer).
void InstallPrintService(PrintService* service);
PrintService& CurrentPrintService();

class ScopedPrintService {
 public:
  explicit ScopedPrintService(PrintService& service);
  ~ScopedPrintService();
  ScopedPrintService(const ScopedPrintService&) = delete;
  ScopedPrintService& operator=(const ScopedPrintService&) = delete;

 private:
  PrintService* m_previous;
};

}  // namespace quorra
