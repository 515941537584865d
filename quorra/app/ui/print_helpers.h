#pragma once
// What every print command of the program shares: the print job with its page size, and the copy
// of a window's picture (or a rectangle of the image window's 1280 x 1024 picture) stretched onto
// one printer page at a position and width given in inches.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QImage>
#include <QPainter>

#include "platform/print_service.h"
#include "platform/window_handle.h"

namespace quorra {

// The printable page in inches as seen in the chosen orientation; set by GetPrinterPageSize.
extern float g_pageWidthInches;
extern float g_pageHeightInches;

// Left and top position and width of the printed picture, in inches.
struct PrintLayout {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
};
static_assert(sizeof(PrintLayout) == 12);
extern PrintLayout g_printLayout;

// The program's print-dialog record: the chosen printer's settings and the current job's device.
extern PrintDialogRecord g_printDlg;

// The picture that the page-layout dialog previews.
extern const QImage* g_printSourceDC;

// The image window's print selection: left, top, right and bottom in pixels of its 1280 x 1024
// picture, set by its mouse selection.
struct PrintSelection {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
extern PrintSelection g_printSelection;
// The selection with its right and bottom corner limited to the picture's last column and row.
PrintSelection LimitedPrintSelection();

// The work block that a print copies its picture through: 1280 x 1024 pixels of 24 bits.
inline constexpr size_t kPrintWorkBlockSize = 3932160;

// Name of every print job of the program.
inline constexpr const char* kPrintDocumentName = "stm image";

// The system's default printer as the printing code names it: at most 255 characters, up to the
// first ','; "noname" when none is configured.
std::string DefaultPrinterDeviceName();

// Puts the default printer and its settings into the record without showing a dialog; false,
// the record unchanged, when no device can be made for it.
bool TakeDefaultPrinter(PrintDialogRecord& printDlg);

// Sets g_pageWidthInches and g_pageHeightInches from the record's printer settings.
void GetPrinterPageSize(const PrintDialogRecord& printDlg);

// Runs the print dialog for `owner` and starts the document: 1 when the job started, else 0 with
// no device left in the record.
int StartPrintJob(PrintDialogRecord& printDlg, WindowHandle owner);

// Prints the rectangle (x1, y1)-(x2, y2) of `source` with the painter of an open printer page (or
// of a preview standing in for the page) at (left, top)
// inches, `width` inches wide, keeping the area's aspect ratio. Inches become printer pixels through
// the size of `window` on screen and the printer pixels per window pixel (scaleX, scaleY).
// `bitmapInfo`, when given, receives the 40-byte header of the 24-bit copy; `pixels` is a work block
// of kPrintWorkBlockSize bytes that holds that copy. With asDib 0 the area is stretched straight
// from the source, smoothly.
void PrintWindowArea(WindowHandle window, QPainter* printerDC, uint8_t* bitmapInfo, const QImage* source, int x1,
                     int y1, int x2, int y2, uint8_t* pixels, float scaleX, float scaleY, int asDib, float left,
                     float top, float width);

// Prints the whole window on one page of the job in g_printDlg (started by StartPrintJob), then
// ends the job.
void PrintWindowImage(WindowHandle window);

// Prints g_printSelection of the image window's 1280 x 1024 picture on one page of the job in
// printDlg at the given layout (also kept in g_printLayout), then ends the job; `window` is the
// image window, whose size turns inches into pixels. 1 when the page was printed.
int PrintSelectedArea(PrintDialogRecord& printDlg, WindowHandle window, float left, float top, float width);

// The page-layout dialog for a print: with no printer settings in the record (and no default
// printer to take them from) "no printer installed" and 0. Otherwise the dialog previews `sourceDC`
// (the framed area g_printSelection of it) on the page, edits left, top and width in inches and can
// print (mode 32787 the whole image window, any other the framed area); 1 with the edited values.
int RunPrintLayoutDialog(PrintDialogRecord& printDlg, const QImage* sourceDC, float& left, float& top, float& width,
                         int mode);

}  // namespace quorra
