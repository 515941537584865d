#include "platform/ui/qt_print_service.h"

#include <memory>
#include <utility>

#include <QAbstractPrintDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace quorra {

namespace {

class PrinterDevice : public PagedPrintDevice {
 public:
  explicit PrinterDevice(std::unique_ptr<QPrinter> printer) : m_printer(std::move(printer)) {}
  ~PrinterDevice() override { Finish(); }

 protected:
  QPagedPaintDevice& Device() const override { return *m_printer; }
  void SetDocumentName(const std::string& name) override
  {
    m_printer->setDocName(QString::fromLocal8Bit(name.c_str()));
  }
  void Abandon() override { m_printer->abort(); }

 private:
  std::unique_ptr<QPrinter> m_printer;
};

QString TestPrinterPath()
{
  return QString::fromLocal8Bit(qgetenv("QUORRA_TEST_PRINTER"));
}

// A printer that prints into a PDF file goes through the file device, whose file is written whole
// and checked; any other prints as the printer it is.
std::unique_ptr<PrintDevice> DeviceFor(std::unique_ptr<QPrinter> printer)
{
  if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
    return std::make_unique<PdfFilePrintDevice>(
        PdfFileWrittenFor(printer->outputFileName().toLocal8Bit().toStdString()), printer->pageLayout(),
        printer->resolution());
  return std::make_unique<PrinterDevice>(std::move(printer));
}

// The print dialog whose print into a file writes the file its check asked about. The dialog's
// own check asks about the name as typed (a bare name in the working folder) before it accepts;
// the print then writes that file, not one under another folder, and where only a file of the
// name in another letter case stands, which the write would replace, it is asked about here.
// No keeps the dialog open with the name as typed.
class FileCheckedPrintDialog : public QPrintDialog {
 public:
  using QPrintDialog::QPrintDialog;

  void accept() override
  {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!edit || !edit->isEnabled() || edit->text().isEmpty()) {
      QPrintDialog::accept();
      return;
    }
    const QString typed = edit->text();
    const QString checked = QFileInfo(typed).absoluteFilePath();
    const QString written = QString::fromLocal8Bit(PdfFileWrittenFor(typed.toLocal8Bit().toStdString()));
    if (written != checked &&
        QMessageBox::warning(
            this, windowTitle(),
            tr("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(written)),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return;
    edit->setText(written);
    QPrintDialog::accept();
    if (isVisible()) edit->setText(typed);
  }
};

}  // namespace

bool QtPrintService::RunPrintDialog(PrintDialogRecord& record)
{
  record.device.reset();
  // The stand-in printer is chosen without a dialog, so that a check driving the program from
  // outside gets its page without a modal dialog in the way.
  const QString testPath = TestPrinterPath();
  if (!testPath.isEmpty()) {
    const std::string name = testPath.toLocal8Bit().toStdString();
    PrinterSettings settings;
    record.device = OpenPrinter(name, &settings);
    record.printerName = name;
    record.settings = settings;
    return record.device != nullptr;
  }
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (!record.printerName.empty()) printer->setPrinterName(QString::fromLocal8Bit(record.printerName.c_str()));
  if (record.settings) printer->setPageLayout(PageLayoutFromSettings(*record.settings));
  printer->setCopyCount(record.copies);
  FileCheckedPrintDialog dialog(printer.get(), qobject_cast<QWidget*>(record.owner));
  QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
  if (record.noPageNumbers) options &= ~QAbstractPrintDialog::PrintPageRange;
  if (record.noSelection) options &= ~QAbstractPrintDialog::PrintSelection;
  dialog.setOptions(options);
  if (dialog.exec() != QDialog::Accepted) return false;
  record.printerName = printer->printerName().toLocal8Bit().toStdString();
  record.settings = SettingsFromPageLayout(printer->pageLayout());
  record.device = DeviceFor(std::move(printer));
  return true;
}

bool QtPrintService::RunPrintSetupDialog(PrintDialogRecord& record)
{
  QPrinter printer(QPrinter::HighResolution);
  if (!record.printerName.empty()) printer.setPrinterName(QString::fromLocal8Bit(record.printerName.c_str()));
  if (record.settings) printer.setPageLayout(PageLayoutFromSettings(*record.settings));
  QPageSetupDialog dialog(&printer, qobject_cast<QWidget*>(record.owner));
  if (dialog.exec() != QDialog::Accepted) return false;
  record.settings = SettingsFromPageLayout(printer.pageLayout());
  return true;
}

std::string QtPrintService::DefaultPrinterName()
{
  const QString testPath = TestPrinterPath();
  if (!testPath.isEmpty()) return testPath.toLocal8Bit().toStdString();
  const QString name = QPrinterInfo::defaultPrinter().printerName();
  return name.isEmpty() ? std::string("noname") : name.toLocal8Bit().toStdString();
}

std::unique_ptr<PrintDevice> QtPrintService::OpenPrinter(const std::string& name, PrinterSettings* settings)
{
  std::unique_ptr<QPrinter> printer;
  const QString testPath = TestPrinterPath();
  if (!testPath.isEmpty() && name == testPath.toLocal8Bit().toStdString()) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(testPath);
  } else {
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromLocal8Bit(name.c_str()));
    if (info.isNull()) return nullptr;
    printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) return nullptr;
  }
  if (settings) *settings = SettingsFromPageLayout(printer->pageLayout());
  return DeviceFor(std::move(printer));
}

}  // namespace quorra
