// The pictures of the copy commands: clipboard round trips into buffers (any size, any pixel
// layout), the cut-out taken inside its frame lines, the 1:1 size with its refusals and the areas
// of a tile.
#include <vector>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/scan_settings.h"
#include "display/image_copy.h"
#include "display/mouse_tool_state.h"
#include "display/picture_paste.h"
#include "display/tile_drawing.h"
#include "platform/message_service.h"
#include "rendering_test_support.h"
#include "tile_layout_support.h"

namespace quorra::test {
namespace {

// The destination of a paste. The record holds a bare pointer into the vector, so the vector must
// not be resized while the record is in use, and a copied target would still have its record
// pointing at the first one's samples. The samples start at 1, which is no multiple of 64, so a
// sample the paste left alone cannot pass for a pasted one.
struct PasteTarget {
  PasteTarget(int rows, int columns) : samples(static_cast<size_t>(rows) * columns, 1)
  {
    record.samples = samples.data();
    record.samples_y = rows;
    record.samples_x = columns;
  }
  uint16_t At(int row, int column) const { return samples[static_cast<size_t>(row) * record.samples_x + column]; }
  std::vector<uint16_t> samples;
  BufferRecord record{};
};

TEST(ImageCopy, ClipboardRoundTripsIntoBuffersOfAnySize)
{
  EnsureGuiApp();
  TestMessageService boxes;
  ScopedMessageService scoped(boxes);
  // Blue carries the column plus twice the row; red and green are noise the paste must ignore.
  QImage picture(640, 480, QImage::Format_RGB888);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) picture.setPixel(x, y, qRgb(200, 100, (x + 2 * y) % 256));
  ASSERT_EQ(PutPictureOnClipboard(picture), 1);
  // Smaller than the picture both ways: picture columns 0 to 255 and rows 0 to 255 are taken, and
  // picture row r lands in buffer row 255 - r. Buffer row 0, column 3 therefore gets (3 + 2 * 255)
  // % 256 = 1, stored as 64.
  PasteTarget small(256, 256);
  ASSERT_EQ(PasteBitmapToBuffer(nullptr, kPasteToBufferCommand, nullptr, small.record), 1);
  EXPECT_EQ(small.At(255, 0), 0) << "picture row 0 lands in the last buffer row";
  EXPECT_EQ(small.At(255, 7), 7 * 64);
  EXPECT_EQ(small.At(0, 3), ((3 + 2 * 255) % 256) * 64) << "picture row 255 in buffer row 0";

  // A whole 1280 x 1024 picture at 32 bits: larger than a fixed work block of 1280 x 1024 x 3.
  QImage large(1280, 1024, QImage::Format_ARGB32);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1280; ++x) large.setPixel(x, y, qRgba(9, 9, (x + y) % 256, 255));
  ASSERT_EQ(PutPictureOnClipboard(large), 1);
  PasteTarget square(1024, 1024);
  ASSERT_EQ(PasteBitmapToBuffer(nullptr, kPasteToBufferCommand, nullptr, square.record), 1);
  // Buffer row 0 is picture row 1023, so the blue value is (1023 + 1023) % 256 = 254, stored as
  // 16256. The last buffer row is picture row 0, with 1023 % 256 = 255, stored as 16320.
  EXPECT_EQ(square.At(0, 1023), (2046 % 256) * 64);
  EXPECT_EQ(square.At(1023, 1023), 1023 % 256 * 64);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The frame lines themselves are left out: from 20 to 31 the copy takes columns 21 to 30, which is
// 31 - 20 - 1 = 10 pixels. The last two cases have one side of 9 pixels and give a null image,
// while 10 is still accepted.
TEST(ImageCopy, CutoutIsTakenInsideItsFrameLines)
{
  EnsureGuiApp();
  ASSERT_TRUE(CreateScreenBitmap());
  // Red carries the column and green the row, so the corner pixels checked below tell exactly
  // where the copy was taken from.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) g_screenBitmap.image.setPixel(x, y, qRgb(x, y, 7));
  struct Case {
    ToolFrame cutout;
    int side;  // 0: nothing copied
  } cases[] = {
      {{20, 30, 31, 41}, 10},
      {{31, 41, 20, 30}, 10},  // drawn from the other corner
      {{20, 30, 30, 41}, 0},
      {{20, 30, 31, 40}, 0},
  };
  for (const Case& c : cases) {
    g_cutoutRect = c.cutout;
    const QImage copied = MakeCopyPicture(kPictureCutout, QSize(800, 600));
    if (!c.side) {
      EXPECT_TRUE(copied.isNull()) << c.cutout.right << " " << c.cutout.bottom;
      continue;
    }
    ASSERT_EQ(copied.size(), QSize(10, 10));
    EXPECT_EQ(copied.pixel(0, 0) & 0xFFFFFF, qRgb(21, 31, 7) & 0xFFFFFF);
    EXPECT_EQ(copied.pixel(9, 9) & 0xFFFFFF, qRgb(30, 40, 7) & 0xFFFFFF);
  }
  FreeScreenBitmap();
  g_cutoutRect = ToolFrame{};
}

// The side with the shorter scan length shrinks by the ratio of the lengths: 100 columns at
// lengths 5 and 10 become 100 * 5 / 10 = 50. A zero length leaves the size unscaled, as the 1281
// column case shows. An oversized picture still reports its full size beside the refusal text.
TEST(ImageCopy, OneToOneSizeFollowsTheScanLengthsAndRefusesOversizedPictures)
{
  struct Case {
    int columns, rows;
    float lengthX, lengthY;
    int width, height;
    const char* refusal;
  } cases[] = {
      {1024, 1024, 10, 10, 1024, 1024, nullptr},
      {1024, 1025, 10, 10, 1024, 1025, "Bitmapheight exceeds 1024 pixels"},
      {1281, 100, 0, 10, 1281, 100, "Bitmapwidth exceeds 1280 pixels"},
      {100, 100, 5, 10, 50, 100, nullptr},  // x the shorter side
      {100, 100, 10, 4, 100, 40, nullptr},
      {99, 99, 3, 10, 29, 99, nullptr},  // 99 x 3 / 10 = 29.7, integer part
  };
  for (const Case& c : cases) {
    BufferRecord r{};
    r.samples_x = c.columns;
    r.samples_y = c.rows;
    r.length_x = c.lengthX;
    r.length_y = c.lengthY;
    const OneToOneSize size = OneToOnePictureSize(r);
    EXPECT_EQ(size.width, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(size.height, c.height) << c.columns << "x" << c.rows;
    // EXPECT_STREQ accepts two null pointers as equal, so a null refusal in the table demands that
    // none was given.
    EXPECT_STREQ(size.refusal, c.refusal) << c.columns << "x" << c.rows;
  }
}

TEST(ImageCopy, AreasOfTheWindowTheTileAndItsImage)
{
  InitBufferRecords();
  g_scanSettings = ScanSettings{};
  g_windowCompositions = {};
  ShowWindow(3, 10, 210, 200, 180, 46, -54, -74, -74);
  // The command is given buffer 0, and its tile index leads to window 3, whose geometry the
  // expected areas come from. The window's y is its bottom edge, so the top is 210 - 180 = 30.
  BufferAt(0).tile_index = 3;
  EXPECT_EQ(CommandPictureRect(kPictureEntireWindow, 0, QSize(800, 600)), QRect(0, 0, 800, 600));
  EXPECT_EQ(CommandPictureRect(kPictureAsShown, 0, QSize(800, 600)), QRect(10, 30, 200, 180));
  // Left 10 + 46 + 1, bottom 210 - 54, width 200 - 74 - 1, height 180 - 74 - 2.
  EXPECT_EQ(CommandPictureRect(kPictureNoLabels, 0, QSize(800, 600)), QRect(57, 156 - 104, 125, 104));
  EXPECT_TRUE(CommandPictureRect(kPictureCutout, 0, QSize(800, 600)).isEmpty());
  g_windowCompositions = {};
  FreeBufferMemory();
}

}  // namespace
}  // namespace quorra::test
