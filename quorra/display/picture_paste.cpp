#include "display/picture_paste.h"

#include <algorithm>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>

#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_record.h"
#include "display/tile_drawing.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

// The first byte of a pixel in the device-bitmap layout of the picture's depth.
uint8_t FirstPixelByte(const QImage& picture, int x, int y)
{
  switch (picture.format()) {
    case QImage::Format_Indexed8:
      return static_cast<uint8_t>(picture.pixelIndex(x, y));
    case QImage::Format_RGB555:
    case QImage::Format_RGB16: {
      const auto* line = reinterpret_cast<const uint16_t*>(picture.constScanLine(y));
      return static_cast<uint8_t>(line[x] & 0x1F);
    }
    default:
      return static_cast<uint8_t>(qBlue(picture.pixel(x, y)));
  }
}

}  // namespace

QImage ReadPictureFile(const std::string& path)
{
  // Read through the file layer, which opens only regular files and never waits for data;
  // the decoder then works on the bytes.
  std::string bytes;
  if (!ReadRegularFile(path, kMostPictureFileBytes, bytes)) return {};
  QByteArray data = QByteArray::fromStdString(bytes);
  bytes = std::string();
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

QImage ReadPicture24(const std::string& path)
{
  const QImage picture = ReadPictureFile(path);
  if (picture.isNull()) return {};
  return picture.convertToFormat(QImage::Format_RGB888);
}

int PasteImageToBuffer(const QImage& picture, BufferRecord& record)
{
  if (picture.isNull() || !record.samples) return 0;
  const int rows = std::min(picture.height(), static_cast<int>(record.samples_y));
  const int columns = std::min(picture.width(), static_cast<int>(record.samples_x));
  for (int y = 0; y < rows; ++y) {
    uint16_t* row = record.samples + static_cast<int64_t>(record.samples_y - 1 - y) * record.samples_x;
    for (int x = 0; x < columns; ++x) row[x] = static_cast<uint16_t>(64 * FirstPixelByte(picture, x, y));
  }
  return 1;
}

int PasteBitmapToBuffer(WindowHandle owner, int command, uint8_t*, BufferRecord& record)
{
  if (command != kPasteToBufferCommand) return 0;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  QClipboard* clipboard = app ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard) {
    ShowWarning(owner, "cannot open Clipboard");
    return 0;
  }
  const QImage picture = clipboard->image();
  if (picture.isNull()) {
    ShowWarning(owner, "cannot get Clipboard data");
    return 0;
  }
  // The picture at its own depth: a palette picture gives its indexes and a 16-bit one its low
  // five bits, not the colours they stand for.
  return PasteImageToBuffer(picture, record);
}

int PasteClipboardToCurrentBuffer(WindowHandle owner)
{
  BufferRecord& r = BufferAt(g_currentBuffer);
  if (!PasteBitmapToBuffer(owner, kPasteToBufferCommand, nullptr, r)) return 0;
  r.frame_complete = 1;
  StoreValidCount(r, r.samples_x * r.samples_y);
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  RedrawBufferTile(g_currentBuffer, 0);
  return 1;
}

}  // namespace quorra
