#pragma once
// Printing the image window (the Data Buffers window with all visible tiles) on one page, through
// the print dialog or on the default printer, and the two ways other windows print themselves:
// at once, or at the next tick of the acquisition timer.
#include <memory>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include "platform/print_service.h"
#include "platform/window_handle.h"

namespace quorra {

// The window whose print job was started and that the acquisition timer is still to print; empty
// when none (also when the window went away meanwhile).
extern QPointer<QObject> g_pendingPrintWindow;

// Where the image window's picture goes on the page, in device pixels, before the isotropic
// mapping shrinks one side to keep the window's aspect ratio.
struct PrintViewport {
  QPoint origin;
  QSize extent;
};
// With `width` above 0 the picture is placed at left/top and `width` inches on a page of
// pageWidth x pageHeight inches; otherwise (and for a page without a size) it fills the printable
// width W and height H from left/top inches at 300 pixels per inch.
PrintViewport ComputePrintViewport(float left, float top, float width, float pageHeight, float pageWidth, int W, int H);
// The viewport extent that an isotropic mapping of `windowExtent` into `viewportExtent` uses: the
// side with the larger scale is shrunk so that both scale alike; the signs stay.
QSize IsotropicExtent(QSize windowExtent, QSize viewportExtent);

// Prints the image window on one page. Without a context the print dialog is shown first and a
// job is started on the chosen printer; a given context must carry a started job. The context is
// deleted at the end.
void PrintImage(std::unique_ptr<PrintDevice> printContext, float left, float top, float width, float pageHeight,
                float pageWidth);

// Prints the image window on the system's default printer without a dialog, filling the page.
void PrintImageToDefaultPrinter();

// Runs the print dialog for the window and prints its picture: 1 when printed, 0 when the dialog
// was cancelled or the job could not start.
int PrintWindowWithDialog(WindowHandle window);

// Runs the print dialog for the window and leaves the printing to the acquisition timer's next
// tick: 1 when the job started, else 0 and no window pending.
int SchedulePrintWindow(WindowHandle window);

// The acquisition timer's step: prints the pending window (the image window through its selected
// area and the current page layout, any other window whole) and forgets it. True when a window
// was pending.
bool PrintPendingWindow();

}  // namespace quorra
