/*
 * Puts the image window's picture on a printed page, and prints other windows at once or on a
 * later timer tick. Image printing computes a rectangle in device dots, shrinks it to the window's
 * aspect ratio and draws the tiles through a painter mapped onto it. The dialog route starts its
 * job inside PrintImage, while the default-printer route hands over a device whose document is
 * already started. The deferred route rests on two globals, g_printDlg for the job and
 * g_pendingPrintWindow for the window, until PrintPendingWindow takes the window up.
 */
#include "app/ui/image_printing.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <QPainter>
#include <QWidget>

#include "app/ui/print_helpers.h"
#include "control/acquisition_timer_driver.h"
#include "data/buffer_banks.h"
#include "data/deferred_action.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"
#include "platform/window_registry.h"

namespace quorra {

QPointer<QObject> g_pendingPrintWindow;

PrintViewport ComputePrintViewport(float left, float top, float width, float pageHeight, float pageWidth, int W, int H)
{
  PrintViewport v;
  const float w = static_cast<float>(W);
  const float h = static_cast<float>(H);
  // The test of W keeps h / w from dividing by zero. On an 8.5 x 11 inch page of 2550 x 3300 dots,
  // a width of 4 gives 4 * 2550 / 8.5 = 1200 dots across and 4 * 300 * 1.294 = 1552 down. That is
  // the page's shape, not the window's; IsotropicExtent corrects it later.
  if (width > 0.0f && pageWidth > 0.0f && pageHeight > 0.0f && W > 0) {
    // Margins and a width far off the page still give whole dots: held at an int's ends.
    v.extent = QSize(TruncatedToInt(width * w / pageWidth), TruncatedToInt(width * (h / pageHeight) * (h / w)));
    v.origin = QPoint(TruncatedToInt(left * w / pageWidth), TruncatedToInt(top * h / pageHeight));
  } else {
    // The negative sizes from PrintImageToDefaultPrinter lead here. The offset counts 300 dots per
    // inch whatever the device has, so a left of 0.5 gives 150.
    v.extent = QSize(W, H);
    v.origin = QPoint(TruncatedToInt(left * 300.0f), TruncatedToInt(top * 300.0f));
  }
  return v;
}

// An 800 x 600 window in a 1200 x 1552 viewport compares 1200 * 600 = 720000 with 1552 * 800 =
// 1241600, so the height shrinks to (720000 + 400) / 800 = 900. The products are 64-bit because
// they can exceed an int.
QSize IsotropicExtent(QSize windowExtent, QSize viewportExtent)
{
  const long long wx = std::llabs(windowExtent.width());
  const long long wy = std::llabs(windowExtent.height());
  const long long vx = std::llabs(viewportExtent.width());
  const long long vy = std::llabs(viewportExtent.height());
  // A window without width or height has no ratio to keep and would divide by zero below.
  if (wx == 0 || wy == 0) return viewportExtent;
  const int signX = viewportExtent.width() < 0 ? -1 : 1;
  const int signY = viewportExtent.height() < 0 ? -1 : 1;
  // Compare vx / wx with vy / wy without dividing; the shrunk side is rounded to the nearest pixel.
  if (vx * wy < vy * wx) return QSize(viewportExtent.width(), signY * static_cast<int>((vx * wy + wx / 2) / wx));
  if (vy * wx < vx * wy) return QSize(signX * static_cast<int>((vy * wx + wy / 2) / wy), viewportExtent.height());
  return viewportExtent;
}

void PrintImage(std::unique_ptr<PrintDevice> printContext, float left, float top, float width, float pageHeight,
                float pageWidth)
{
  WindowHandle bufferWindow = RegisteredWindow(WindowId::DataBuffers);
  if (!printContext) {
    PrintDialogRecord record;
    record.owner = bufferWindow;
    record.noPageNumbers = true;
    record.noSelection = true;
    record.copies = 1;
    if (!CurrentPrintService().RunPrintDialog(record)) return;
    GetPrinterPageSize(record);
    if (!record.device || !record.device->StartDocument(kPrintDocumentName)) {
      ShowStopMessage(bufferWindow, PrintStartFailureText("Unable to start print job", record.device.get()).c_str());
      return;
    }
    printContext = std::move(record.device);
  }
  if (!printContext->StartPage()) {
    ShowStopMessage(bufferWindow, "Unable to start print job");
    return;
  }
  // Without an image window the size is invalid: drawing is skipped, but the page and the job are
  // still ended.
  const auto* widget = qobject_cast<const QWidget*>(bufferWindow);
  const QSize windowExtent = widget ? widget->size() : QSize();
  QPainter* painter = printContext->Painter();
  if (painter && !windowExtent.isEmpty()) {
    const PrintViewport v =
        ComputePrintViewport(left, top, width, pageHeight, pageWidth, printContext->Width(), printContext->Height());
    const QSize extent = IsotropicExtent(windowExtent, v.extent);
    painter->save();
    // From here the tiles are drawn in window pixels and the painter scales them to the page. The
    // clip rectangle is in the same units, so it must follow this mapping.
    painter->setWindow(0, 0, windowExtent.width(), windowExtent.height());
    painter->setViewport(v.origin.x(), v.origin.y(), extent.width(), extent.height());
    painter->setClipRect(0, 0, windowExtent.width(), windowExtent.height());
    MarkBuffersOnScreen(g_currentBuffer, g_firstShownBuffer);
    // The pictures the screen shows are reused, so that a print during a scan leaves the
    // count of lines drawn on screen alone.
    DrawAllBufferTiles(*painter, g_currentBuffer, 1, 0, 1);
    painter->restore();
  }
  printContext->EndPage();
  printContext->EndDocument();
  printContext.reset();
  display().ForgetIconPositions();
}

void PrintImageToDefaultPrinter()
{
  PrintDialogRecord record;
  PrinterSettings settings;
  record.device = CurrentPrintService().OpenPrinter(DefaultPrinterDeviceName(), &settings);
  if (!record.device) {
    ShowWarning(RegisteredWindow(WindowId::DataBuffers), "unable to open default printer");
    return;
  }
  record.settings = settings;
  GetPrinterPageSize(record);
  if (!record.device->StartDocument(kPrintDocumentName)) {
    ShowStopMessage(RegisteredWindow(WindowId::DataBuffers),
                    PrintStartFailureText("Unable to start print job", record.device.get()).c_str());
    return;
  }
  PrintImage(std::move(record.device), 0.0f, 0.0f, -1.0f, -1.0f, -1.0f);
}

int PrintWindowWithDialog(WindowHandle window)
{
  if (!StartPrintJob(g_printDlg, window)) return 0;
  PrintWindowImage(window);
  return 1;
}

int SchedulePrintWindow(WindowHandle window)
{
  if (StartPrintJob(g_printDlg, window)) {
    g_pendingPrintWindow = window;
    return 1;
  }
  // This also drops a window still pending from an earlier call.
  g_pendingPrintWindow = nullptr;
  return 0;
}

bool PrintPendingWindow()
{
  QObject* window = g_pendingPrintWindow.data();
  if (!window) return false;
  // Forgotten before printing, and the heartbeat that runs this stopped until the print is done:
  // a box shown while printing must not let the next tick print or draw under it.
  g_pendingPrintWindow = nullptr;
  StopDisplayTimer();
  // The layout is read now, not when the job was scheduled, so changes made in between take
  // effect.
  if (window == RegisteredWindow(WindowId::DataBuffers))
    PrintSelectedArea(g_printDlg, window, g_printLayout.left, g_printLayout.top, g_printLayout.width);
  else
    PrintWindowImage(window);
  StartDisplayTimer();
  return true;
}

}  // namespace quorra
