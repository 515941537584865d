#pragma once
// The print service on Qt: QPrintDialog for the chosen printer, QPrinterInfo for the default one.
// For whole-program tests and checks, QUORRA_TEST_PRINTER names a PDF file that stands in for the
// default printer and is what the print dialog chooses, without showing itself.
#include "platform/print_service.h"

namespace quorra {

class QtPrintService : public PrintService {
 public:
  bool RunPrintDialog(PrintDialogRecord& record) override;
  bool RunPrintSetupDialog(PrintDialogRecord& record) override;
  std::string DefaultPrinterName() override;
  std::unique_ptr<PrintDevice> OpenPrinter(const std::string& name, PrinterSettings* settings) override;
};

}  // namespace quorra
