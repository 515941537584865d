// Image data as scripts move it: the rendered pixels of the current buffer streamed out as they
// arrive, an enlarged part of one buffer into another, the clipboard's picture into the current
// buffer, the group layout of the Buffer Assignment window and the one-to-one picture copy.
#include <cstdlib>

#include "app/work_blocks.h"
#include "commands/unsaved_work.h"
#include "control/buffer_assign_panel.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/data_file.h"
#include "display/buffer_window_commands.h"
#include "display/picture_paste.h"
#include "display/rendering.h"
#include "display/services.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"

namespace quorra::automation {

namespace {

// Where the previous GetImageData call stopped in the current buffer's picture.
struct ImageReadPosition {
  int32_t next = 0;
  bool first = true;
};
ImageReadPosition g_imageRead;

Value CallGetImageData(MemberCall& c)
{
  const BufferRecord& r = CurrentRecord();
  const int32_t columns = r.samples_x, rows = r.samples_y;
  const int32_t total = columns * rows;
  int32_t& p = g_imageRead.next;
  int32_t d = LoadDrawnCount(r);
  if (total <= 0 || !g_displayPixels) return Value::MakeLong(0);
  // A frame read to its end is read again only once the next frame has begun.
  if (p >= total) {
    if (d >= total && !g_imageRead.first) return Value::MakeLong(0);
    p = 0;
  }
  if (d == p && !g_imageRead.first) return Value::MakeLong(0);
  if (d <= p)  // a new frame began: the rest of the old one comes first
    d = total;
  d = std::min(d, total);
  const int32_t count = d - p;
  g_imageRead.first = false;
  g_pictureChanged = 0;

  const uint8_t* picture = g_displayPixels + GetPictureOffset(r);
  int32_t firstRow = 0, lastRow = 0, from = 0;
  if (r.scan_dir != 0) {
    // A frame that runs downwards fills the picture from its end; the block read ends just
    // before the pixels read last time, and never starts in front of the picture.
    from = total - p - count;
    firstRow = rows - (p + count) / columns - 1;
    lastRow = rows - p / columns - 1;
  } else {
    from = p;
    firstRow = p / columns;
    lastRow = (p + count) / columns;
  }
  std::vector<Value> bytes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) bytes[size_t(i)] = Value::MakeByte(picture[from + i]);
  c.Out(0) = Value::MakeArray(std::move(bytes));
  c.Out(1) = Value::MakeLong(columns);
  c.Out(2) = Value::MakeLong(rows);
  c.Out(3) = Value::MakeLong(std::clamp(firstRow, 0, rows - 1));
  c.Out(4) = Value::MakeLong(std::clamp(lastRow, 0, rows - 1));
  // The position stays at the picture's end until a new frame begins, so the last pixel is
  // read and nothing is read twice.
  p += count;
  return Value::MakeLong(1);
}

Value CallZoomData(MemberCall& c)
{
  int x1 = c.Short(0) - 1, y1 = c.Short(1) - 1, x2 = c.Short(2) - 1, y2 = c.Short(3) - 1;
  const int from = c.Short(4) - 1, to = c.Short(5) - 1;
  if (std::abs(x2 - x1) < 10 || std::abs(y2 - y1) < 10 || from < 0 || from >= MaxBuffers || to < 0 || to >= MaxBuffers)
    return Value::MakeBool(false);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  BufferRecord& source = BufferAt(from);
  BufferRecord& target = BufferAt(to);
  const int32_t columns = source.samples_x, rows = source.samples_y;
  // The rectangle must lie on the source's samples, and both buffers must have sample memory.
  if (columns <= 0 || rows <= 0 || x1 < 0 || y1 < 0 || x2 >= columns || y2 >= rows || !source.samples ||
      !target.samples)
    return Value::MakeBool(false);
  CopyScanParameters(source, target, true);
  CopyDisplayParameters(source, target);
  const double lx = source.length_x, ly = source.length_y;
  target.start_x = float(double(x1) / columns * (lx * 10.0) + source.start_x);
  target.length_x = float(double(x2 - x1) / columns * lx);
  target.start_y = float(double(y1) / rows * (ly * 10.0) + source.start_y);
  target.length_y = float(double(y2 - y1) / rows * ly);
  display().RefreshBufferInfo();
  target.partial_data = source.partial_data;
  StoreValidCount(target, LoadValidCount(source));
  ExpandImage(source.samples, columns, target.samples, target.samples_x, target.samples_y, x1, y1, x2, y2);
  MarkBuffersChanged(to, to);
  return Value::MakeBool(true);
}

Value CallPasteToBuffer(MemberCall&)
{
  PasteClipboardToCurrentBuffer(RegisteredWindow(WindowId::DataBuffers));
  return Value::MakeShort(0);
}

Value CallExpandGroup(MemberCall&)
{
  OnAddToGroup();
  return {};
}

Value CallRemoveGroup(MemberCall&)
{
  if (MayRemoveBufferGroup()) OnRemoveGroup();
  return {};
}

Value CallExportBitmap1To1(MemberCall&)
{
  RunBufferMenuCommand(kMenuCopyOneToOne, RegisteredWindow(WindowId::DataBuffers));
  return Value::MakeShort(0);
}

constexpr MemberHandler kImageTransferMembers[] = {
    {107, nullptr, nullptr, CallGetImageData},     {131, nullptr, nullptr, CallRemoveGroup},
    {138, nullptr, nullptr, CallExportBitmap1To1}, {173, nullptr, nullptr, CallExpandGroup},
    {186, nullptr, nullptr, CallZoomData},         {190, nullptr, nullptr, CallPasteToBuffer},
};

}  // namespace

std::span<const MemberHandler> ImageTransferMemberHandlers()
{
  return kImageTransferMembers;
}

void ResetImageReadPosition()
{
  g_imageRead = {};
}

}  // namespace quorra::automation
