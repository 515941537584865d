/*
 * Runs a print from the choice of printer to the finished page. StartPrintJob shows the print
 * dialog, works out the page size and leaves an open document in the print record.
 * PrintWindowImage or PrintSelectedArea then moves the device out of that record, so each started
 * job prints one page. Both pass their picture to PrintWindowArea, which turns inches into printer
 * dots with the shared page size globals, so GetPrinterPageSize has to run before them.
 * RunPrintLayoutDialog lends the same record and page size to the layout dialog and hands the
 * edited placement back.
 */
#include "app/ui/print_helpers.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "app/work_blocks.h"
#include "display/tile_drawing.h"
#include "display/ui/print_layout_dlg.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"

namespace quorra {

// Page size in inches with the orientation already applied. PrintWindowArea divides by both
// values, so neither may become zero.
float g_pageWidthInches = 8.0f;
float g_pageHeightInches = 10.0f;
// The start values of the image window's page layout: one inch in, 6.5 inches wide.
PrintLayout g_printLayout{1.0f, 1.0f, 6.5f};
PrintDialogRecord g_printDlg;
// Borrowed, and set only while RunPrintLayoutDialog has its dialog open.
const QImage* g_printSourceDC = nullptr;
PrintSelection g_printSelection;

namespace {

// Writes the lowest byte first whatever the byte order of the machine: 40 becomes 40, 0, 0, 0.
void PutLe32(uint8_t* p, uint32_t v)
{
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutLe16(uint8_t* p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The header of a 24-bit picture of w x h pixels, as the display bitmap header block keeps it.
void WriteDibHeader(uint8_t* info, int w, int h)
{
  std::fill(info, info + 40, uint8_t{0});
  PutLe32(info, 40);
  PutLe32(info + 4, static_cast<uint32_t>(w));
  PutLe32(info + 8, static_cast<uint32_t>(h));
  PutLe16(info + 12, 1);
  PutLe16(info + 14, 24);
  PutLe32(info + 20, static_cast<uint32_t>(w * h * 3));
}

// A null handle or one that is no widget gives an invalid size, which counts as empty;
// PrintSelectedArea refuses to print on it.
QSize WindowSize(WindowHandle window)
{
  const auto* widget = qobject_cast<const QWidget*>(window);
  return widget ? widget->size() : QSize();
}

struct WorkBlock {
  // A failed allocation leaves a null pointer instead of throwing, so users test bytes before
  // printing.
  std::unique_ptr<uint8_t[]> bytes{new (std::nothrow) uint8_t[kPrintWorkBlockSize]};
};

}  // namespace

std::string DefaultPrinterDeviceName()
{
  const std::string entry = CurrentPrintService().DefaultPrinterName().substr(0, 255);
  // Keeps what stands before the first comma: "Laser,driver,port" gives "Laser". Without a comma
  // the whole entry is the name.
  return entry.substr(0, entry.find(','));
}

// The record is written only after the printer opened, so a failure leaves an earlier choice
// untouched.
bool TakeDefaultPrinter(PrintDialogRecord& printDlg)
{
  const std::string name = DefaultPrinterDeviceName();
  PrinterSettings settings;
  if (!CurrentPrintService().OpenPrinter(name, &settings)) return false;
  printDlg.printerName = name;
  printDlg.settings = settings;
  return true;
}

void GetPrinterPageSize(const PrintDialogRecord& printDlg)
{
  float height = 10.0f;
  float width = 8.0f;
  if (printDlg.settings) {
    const PrinterSettings& s = *printDlg.settings;
    switch (s.paperSize) {
      case kPaperUserDefined:
        // 255, not 254: the page sizes of every stored layout were worked out with it. A paper
        // without a size keeps the defaults: every placement divides by the page size.
        if (s.paperLength > 0 && s.paperWidth > 0) {
          height = static_cast<float>(s.paperLength) / 255.0f;
          width = static_cast<float>(s.paperWidth) / 255.0f;
        }
        break;
      case kPaperLetter:
        height = 11.0f;
        width = 8.5f;
        break;
      case kPaperLegal:
        height = 14.0f;
        width = 8.5f;
        break;
      case kPaperA4:
        height = 11.6f;
        width = 8.23f;
        break;
      // Other paper sizes keep the 10 by 8 inch start values.
      default:
        break;
    }
    // The sizes above are for upright paper. Letter on its side becomes 8.5 high and 11 wide, and
    // the defaults turn in the same way.
    if (s.orientation != kOrientPortrait) std::swap(height, width);
  }
  g_pageHeightInches = height;
  g_pageWidthInches = width;
}

// Returns 1 with the document started and the device waiting in printDlg for the page to be
// printed. On 0 the device has been released.
int StartPrintJob(PrintDialogRecord& printDlg, WindowHandle owner)
{
  printDlg.owner = owner;
  if (!CurrentPrintService().RunPrintDialog(printDlg)) {
    printDlg.device.reset();
    if (auto* widget = qobject_cast<QWidget*>(owner)) widget->show();
    return 0;
  }
  // Comes after the dialog because the user may have changed paper or orientation there.
  GetPrinterPageSize(printDlg);
  if (!printDlg.device || !printDlg.device->StartDocument(kPrintDocumentName)) {
    ShowWarning(owner, PrintStartFailureText("print cannot start", printDlg.device.get()).c_str());
    printDlg.device.reset();
    return 0;
  }
  return 1;
}

// The callers pass printer dots per window pixel as scale, so the window size largely cancels out
// and dots per inch remain. With a window 1200 wide, a printer 4800 dots wide and an 8 inch page,
// 1200 / 8 * 4 gives 600 dots per inch; a left margin of 1 inch starts at dot 600 and a width of
// 6.5 inches covers 3900 dots.
void PrintWindowArea(WindowHandle window, QPainter* printerDC, uint8_t* bitmapInfo, const QImage* source, int x1,
                     int y1, int x2, int y2, uint8_t* pixels, float scaleX, float scaleY, int asDib, float left,
                     float top, float width)
{
  // The lowest bit of width and height is cleared: a one-pixel area prints nothing.
  const int w = (x2 - x1) & ~1;
  const int h = (y2 - y1) & ~1;
  if (w <= 0 || h <= 0) return;
  QPainter* painter = printerDC;
  if (!painter || !painter->isActive()) {
    ShowWarning(nullptr, "PRINTPAGE: no hdc");
    return;
  }
  if (!source || source->isNull()) {
    ShowWarning(nullptr, "PRINTPAGE: no hdcmem");
    return;
  }
  const QSize windowSize = WindowSize(window);
  const float pixelsPerInchX = static_cast<float>(windowSize.width()) / g_pageWidthInches * scaleX;
  const float pixelsPerInchY = static_cast<float>(windowSize.height()) / g_pageHeightInches * scaleY;
  // Margins and a width far off the page still give whole dots: held at an int's ends.
  const int destX = TruncatedToInt(left * pixelsPerInchX);
  const int destY = TruncatedToInt(top * pixelsPerInchY);
  const int destW = TruncatedToInt(width * pixelsPerInchX);
  // The height follows from the area's proportions and uses the horizontal scale: an area of 400 x
  // 200 printed 3900 dots wide becomes 1950 high.
  const int destH = TruncatedToInt(width * static_cast<float>(h) / static_cast<float>(w) * pixelsPerInchX);
  const QRect dest(destX, destY, destW, destH);

  if (!asDib) {
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(dest, *source, QRect(x1, y1, w, h));
    painter->restore();
    return;
  }
  // The 24-bit copy lives in the work block; an area larger than the block gets memory of its own
  // instead of running past the block's end.
  const qsizetype rowBytes = (static_cast<qsizetype>(w) * 3 + 3) & ~qsizetype{3};
  QImage copy;
  // An image laid over the work block does not own it, so the caller's block must outlive this
  // call.
  if (pixels && rowBytes * h <= static_cast<qsizetype>(kPrintWorkBlockSize))
    copy = QImage(pixels, w, h, rowBytes, QImage::Format_RGB888);
  else
    copy = QImage(w, h, QImage::Format_RGB888);
  if (copy.isNull()) {
    ShowWarning(nullptr, "PRINTPAGE: no bitmaphandle");
    return;
  }
  // Neither kind of memory starts out cleared, so parts the source does not cover would otherwise
  // print leftover bytes.
  copy.fill(Qt::black);
  {
    // The inner scope ends this painter before the copy is itself drawn to the printer.
    QPainter toCopy(&copy);
    toCopy.drawImage(QPoint(0, 0), *source, QRect(x1, y1, w, h));
  }
  if (bitmapInfo) WriteDibHeader(bitmapInfo, w, h);
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->drawImage(dest, copy);
  painter->restore();
}

void PrintWindowImage(WindowHandle window)
{
  // Taking the device out empties the record, and the device is released on every return path.
  std::unique_ptr<PrintDevice> device = std::move(g_printDlg.device);
  auto* widget = qobject_cast<QWidget*>(window);
  if (!device || !widget || !device->StartPage()) {
    ShowWarning(nullptr, "PRINTPAGE: no hdc");
    return;
  }
  // The client area, clipped to the desktop less a margin for the task bar.
  QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->virtualGeometry();
    area &= desktop.adjusted(0, 0, -10, -40);
  }
  const QRect local(widget->mapFromGlobal(area.topLeft()), area.size());
  // The minimum of 16 keeps the picture valid when nothing of the window lies on the desktop; the
  // page then comes out blank.
  QImage picture(std::max(local.width(), 16), std::max(local.height(), 16), QImage::Format_RGB32);
  picture.fill(Qt::white);
  if (!local.isEmpty()) {
    QPainter onPicture(&picture);
    onPicture.drawPixmap(0, 0, widget->grab(local));
  }
  WorkBlock block;
  if (!block.bytes) {
    ShowWarning(nullptr, "PRINT BUFFER FAULT");
    return;
  }
  if (!local.isEmpty()) {
    const float scaleX = static_cast<float>(device->Width()) / static_cast<float>(local.width());
    const float scaleY = static_cast<float>(device->Height()) / static_cast<float>(local.height());
    PrintWindowArea(window, device->Painter(), g_displayBitmapInfo, &picture, 0, 0, local.width(), local.height(),
                    block.bytes.get(), scaleX, scaleY, 1, 1.0f, 1.0f, 6.5f);
  }
  device->EndPage();
  device->EndDocument();
}

// Limits a copy, so the stored selection keeps its values. Left and top pass unchanged.
PrintSelection LimitedPrintSelection()
{
  PrintSelection s = g_printSelection;
  s.right = std::min<int32_t>(s.right, kScreenWidth - 1);
  s.bottom = std::min<int32_t>(s.bottom, kScreenHeight - 1);
  return s;
}

int PrintSelectedArea(PrintDialogRecord& printDlg, WindowHandle window, float left, float top, float width)
{
  const PrintSelection selection = LimitedPrintSelection();
  const int x1 = selection.left;
  const int y1 = selection.top;
  const int x2 = selection.right;
  const int y2 = selection.bottom;
  // Remembered before the device is checked, so the placement is kept even when printing fails.
  g_printLayout = PrintLayout{left, top, width};
  std::unique_ptr<PrintDevice> device = std::move(printDlg.device);
  const QSize windowSize = WindowSize(window);
  if (!device || windowSize.isEmpty() || !device->StartPage()) {
    ShowWarning(nullptr, "PRINTPAGE: no hdc");
    return 0;
  }
  const float scaleX = static_cast<float>(device->Width()) / static_cast<float>(windowSize.width());
  const float scaleY = static_cast<float>(device->Height()) / static_cast<float>(windowSize.height());
  WorkBlock block;
  if (!block.bytes) {
    ShowError(nullptr, "PR BUFFER");
    return 0;
  }
  // The area is taken out of the picture under its lock and printed from the copy, so that no
  // box shown while printing can hold up the scan lines drawn into the picture.
  QImage area;
  {
    std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
    // An empty or reversed selection leaves the area null; PrintWindowArea then returns at its
    // size test and the page is ended without a picture.
    if (!g_screenBitmap.image.isNull() && x2 > x1 && y2 > y1)
      area = g_screenBitmap.image.copy(QRect(x1, y1, x2 - x1, y2 - y1));
  }
  PrintWindowArea(window, device->Painter(), g_displayBitmapInfo, &area, 0, 0, x2 - x1, y2 - y1, block.bytes.get(),
                  scaleX, scaleY, 1, left, top, width);
  device->EndPage();
  device->EndDocument();
  return 1;
}

// The three placement values go in as start values and come back as the dialog left them, whatever
// way it was closed. 0 means only that no printer settings could be had.
int RunPrintLayoutDialog(PrintDialogRecord& printDlg, const QImage* sourceDC, float& left, float& top, float& width,
                         int mode)
{
  // Until a printer was chosen, the default printer's settings stand for the page.
  if (!printDlg.settings) TakeDefaultPrinter(printDlg);
  if (!printDlg.settings) {
    ShowWarning(nullptr, "no printer installed");
    return 0;
  }
  GetPrinterPageSize(printDlg);
  CPrintLayoutDlg& dialog = PrintLayoutDialog();
  g_printSourceDC = sourceDC;
  dialog.m_printDlg = &printDlg;
  dialog.m_bitmapInfo = g_displayBitmapInfo;
  dialog.m_command = mode;
  dialog.m_leftMargin = left;
  dialog.m_topMargin = top;
  dialog.m_imageWidth = width;
  dialog.m_pageHeight = g_pageHeightInches;
  dialog.m_pageWidth = g_pageWidthInches;
  // Needs the record, margins and page size set above.
  dialog.Preview();
  dialog.exec();
  left = dialog.m_leftMargin;
  top = dialog.m_topMargin;
  width = dialog.m_imageWidth;
  // The dialog object outlives this call, so the borrowed pointers are cleared before the caller's
  // record and image can go away.
  dialog.m_printDlg = nullptr;
  g_printSourceDC = nullptr;
  return 1;
}

}  // namespace quorra
