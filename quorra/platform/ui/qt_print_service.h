#pragma once
// The print service on Qt: QPrintDialog for the chosen printer, QPrinterInfo for the default one.
// For whole-program tests, QUORRA_TEST_PRINTER names a PDF file that stands in for the default
// printer.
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
