/*
 * Turns a copy or print command into a picture and passes it on. A copy goes to the clipboard and,
 * if that worked, into the Bitmap View. A print settles the area, takes the picture, lays it on a
 * white memory page and runs the page-layout dialog over that page. The print selection is lent to
 * the dialog and put back afterwards, while the cut-out frame keeps the printed area.
 */
#include "display/ui/image_export.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "app/ui/print_helpers.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/window_layout.h"
#include "display/image_copy.h"
#include "display/mouse_tool_state.h"
#include "display/tile_drawing.h"
#include "display/ui/bitmap_view.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

constexpr int kSmallestPrintedSide = 17;

// The page layout the print dialog edits, kept for the next print of the run.
PrintLayout g_imagePrintLayout{1.0f, 1.0f, 6.5f};

// A window that implements LayoutWindow gives its own client rectangle; another widget counts
// whole. Without a window the size is invalid, -1 by -1.
QSize DataBuffersClientSize()
{
  const auto* window = qobject_cast<const QWidget*>(RegisteredWindow(WindowId::DataBuffers));
  if (!window) return {};
  const CompositionRect client = dynamic_cast<const LayoutWindow*>(window)
                                     ? dynamic_cast<const LayoutWindow*>(window)->ClientRect()
                                     : CompositionRect{0, 0, window->width(), window->height()};
  return QSize(client.right - client.left, client.bottom - client.top);
}

}  // namespace

int CopyExportImage(int command)
{
  const QImage picture = MakeCopyPicture(command, DataBuffersClientSize());
  if (picture.isNull() || !PutPictureOnClipboard(picture)) return 0;
  ShowClipboardInBitmapView(picture.size());
  return 1;
}

void PrintBufferImages(int command)
{
  QImage page(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  QRect area;
  if (command == kPictureCutout) {
    const ToolFrame& f = g_cutoutRect;
    // The frame's edges may be stored in either order, and its lines stay out of the picture:
    // edges 100 and 120 give x 101 and width 18, which prints, while 100 and 118 give 16, which
    // does not.
    area = QRect(std::min(f.left, f.right) + 1, std::min(f.top, f.bottom) + 1, std::abs(f.right - f.left) - 2,
                 std::abs(f.bottom - f.top) - 2);
    if (area.width() < kSmallestPrintedSide || area.height() < kSmallestPrintedSide) return;
  } else {
    area = CommandPictureRect(command, g_currentBuffer, DataBuffersClientSize());
    if (area.isEmpty()) return;
  }
  // Both early returns lie above this line, so a print that never starts leaves the tool windows
  // enabled.
  EnableToolWindows(false);
  const QImage picture = command == kPictureCutout ? TakeWindowPixels(area) : RenderWindowPicture(area);
  if (command != kPictureCutout)
    g_cutoutRect = ToolFrame{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  page.fill(Qt::white);
  {
    QPainter dc(&page);
    dc.drawImage(0, 0, picture);
  }
  // The dialog previews and prints the picture's area of the memory page.
  const PrintSelection selection = g_printSelection;
  g_printSelection = PrintSelection{0, 0, picture.width(), picture.height()};
  RunPrintLayoutDialog(g_printDlg, &page, g_imagePrintLayout.left, g_imagePrintLayout.top, g_imagePrintLayout.width,
                       command);
  g_printSelection = selection;
  EnableToolWindows(true);
  RedrawBufferTile(g_currentBuffer, 0);
}

int CopyWindowToClipboard(WindowHandle window)
{
  auto* widget = qobject_cast<QWidget*>(window);
  if (!widget) return 0;
  const int width = widget->width() - 1, height = widget->height() - 1;
  if (width < 10 || height < 10) return 0;
  return PutPictureOnClipboard(widget->grab(QRect(1, 1, width, height)).toImage());
}

int CopyScreenWindowToClipboard(WindowHandle window)
{
  auto* widget = qobject_cast<QWidget*>(window);
  if (!widget) return 0;
  const QScreen* screen = widget->screen();
  const QRect desktop = screen ? screen->geometry() : QRect();
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  // On a desktop 1920 wide that starts at 0, a window 600 wide at x 1500 is cut to 410, as 1920 -
  // 10 - 1500 is the smaller.
  const int width = std::min(widget->width(), desktop.left() + desktop.width() - 10 - origin.x());
  const int height = std::min(widget->height(), desktop.top() + desktop.height() - 40 - origin.y());
  if (width <= 0 || height <= 0) return 0;
  return PutPictureOnClipboard(widget->grab(QRect(0, 0, width, height)).toImage());
}

}  // namespace quorra
