/*
 * Builds the picture for each copy command and hands a finished picture to the clipboard.
 * MakeCopyPicture is the dispatcher: the three window commands go through CommandPictureRect to
 * RenderWindowPicture, and the 1:1 command passes OneToOnePictureSize before anything is rendered.
 * Both renderers draw into a screen-sized picture off-screen and cut their area out of it. The
 * cut-out alone reads g_screenBitmap, under its lock. A null picture stands for failure all the
 * way through, and PutPictureOnClipboard accepts one and returns 0.
 */
#include "display/image_copy.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/deferred_action.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/mouse_tool_state.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "display/tile_drawing.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

constexpr QRgb kCopyBackground = qRgb(100, 100, 100);

// Both indices are clamped, so a composition or tile number out of range picks the nearest
// existing entry instead of reading outside the table.
const float* TileEntries(int buffer)
{
  const int composition = std::clamp<int>(g_scanSettings.comp_entry, 0, kCompositionCount - 1);
  const int window = std::clamp<int>(BufferAt(buffer).tile_index, 0, kWindowsPerComposition - 1);
  return g_windowCompositions.windows[composition * kWindowsPerComposition + window];
}

QImage CopyPicture()
{
  return QImage(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
}

// The cut-out with its corners in order, right and bottom the larger.
QRect CutoutPixels(int inset, int shrink)
{
  // The corners may be stored in either order. With inset and shrink 1, edges at 10 and 50 give x
  // = 11 and width 39, that is pixels 11 to 49, without the lines at 10 and 50.
  const ToolFrame& f = g_cutoutRect;
  const int left = std::min(f.left, f.right), top = std::min(f.top, f.bottom);
  return QRect(left + inset, top + inset, std::abs(f.right - f.left) - shrink, std::abs(f.bottom - f.top) - shrink);
}

}  // namespace

QRect CommandPictureRect(int command, int buffer, QSize client)
{
  if (command == kPictureEntireWindow) return QRect(QPoint(0, 0), client);
  if (command != kPictureAsShown && command != kPictureNoLabels) return {};
  const float* w = TileEntries(buffer);
  if (command == kPictureAsShown) {
    const int x = static_cast<int>(w[2]), bottom = static_cast<int>(w[3]);
    // w[3] is the bottom edge, so the top lies w[5] above it. Sizes are differences of truncated
    // edges: w[2] = 10.6 and w[4] = 20.6 give 10 to 31, width 21, where truncating w[4] alone
    // would give 20.
    return QRect(x, static_cast<int>(w[3] - w[5]), static_cast<int>(w[2] + w[4]) - x,
                 bottom - static_cast<int>(w[3] - w[5]));
  }
  // Entries 16 to 19 are offsets added to the tile's own left, bottom, width and height.
  const int left = static_cast<int>(w[2] + w[16] + 1.0f);
  const int bottom = static_cast<int>(w[3] + w[17]);
  const int width = static_cast<int>(w[4] + w[18] - 1.0f);
  const int height = static_cast<int>(w[5] + w[19] - 2.0f);
  return QRect(left, bottom - height, width, height);
}

QImage RenderWindowPicture(const QRect& area)
{
  QImage picture = CopyPicture();
  if (picture.isNull()) return {};
  picture.fill(Qt::black);
  // The pictures without the tools' frames and marks: those belong to the screen, which keeps
  // them and the pixels they saved.
  {
    QPainter dc(&picture);
    dc.fillRect(area, QColor(kCopyBackground));
    MarkBuffersOnScreen(g_currentBuffer, g_firstShownBuffer);
    DrawBufferTiles(dc, g_currentBuffer, 1, 1);
    DrawSelectionCheckmark(dc, g_currentBuffer);
  }
  display().ForgetIconPositions();
  return picture.copy(area);
}

OneToOneSize OneToOnePictureSize(const BufferRecord& record)
{
  OneToOneSize size{record.samples_x, record.samples_y, nullptr};
  // The lengths only set the ratio: 512 x 512 samples over 1000 x 2000 become 256 x 512. If either
  // length is zero there is no ratio and the sample counts stay.
  const double lx = record.length_x, ly = record.length_y;
  if (lx != 0.0 && ly != 0.0) {
    if (lx < ly)
      size.width = static_cast<int>(size.width * lx / ly);
    else if (lx > ly)
      size.height = static_cast<int>(size.height * ly / lx);
  }
  // Checked after the reduction, so 1200 rows halved to 600 pass. When both sides are too large,
  // only the height is reported.
  if (size.height > kScreenHeight)
    size.refusal = "Bitmapheight exceeds 1024 pixels";
  else if (size.width > kScreenWidth)
    size.refusal = "Bitmapwidth exceeds 1280 pixels";
  return size;
}

QImage RenderOneToOnePicture(int buffer, QSize size)
{
  QImage picture = CopyPicture();
  if (picture.isNull()) return {};
  picture.fill(kCopyBackground);
  {
    QPainter dc(&picture);
    BlitBufferImageScaled(dc, g_displayBitmapInfo, buffer, 1);
  }
  return picture.copy(QRect(QPoint(0, 0), size));
}

QImage TakeWindowPixels(const QRect& area)
{
  // The lock is held while copy() makes a deep copy, so the result stays valid after the lock is
  // released.
  std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
  if (g_screenBitmap.image.isNull()) return {};
  return g_screenBitmap.image.copy(area);
}

QImage MakeCopyPicture(int command, QSize client)
{
  switch (command) {
    case kPictureEntireWindow:
    case kPictureAsShown:
    case kPictureNoLabels:
      return RenderWindowPicture(CommandPictureRect(command, g_currentBuffer, client));
    case kPictureOneToOne: {
      const OneToOneSize size = OneToOnePictureSize(BufferAt(g_currentBuffer));
      if (size.refusal) {
        ShowWarning(nullptr, size.refusal);
        return {};
      }
      return RenderOneToOnePicture(g_currentBuffer, QSize(size.width, size.height));
    }
    case kPictureCutout: {
      // The cut-out's frame lines stay out of the picture.
      const QRect area = CutoutPixels(1, 1);
      // Corners less than 11 pixels apart in either direction give no picture, and no message is
      // shown.
      if (area.width() < 10 || area.height() < 10) return {};
      return TakeWindowPixels(area);
    }
    default:
      return {};
  }
}

int PutPictureOnClipboard(const QImage& picture)
{
  // The cast gives null without an application object or with one that has no GUI, where the
  // clipboard cannot be used.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || picture.isNull()) return 0;
  QGuiApplication::clipboard()->setImage(picture);
  return 1;
}

}  // namespace quorra
