// Pictures into buffer samples: the byte each pixel depth contributes, the bottom-up row order,
// clipping to the buffer, and the refusals of the paste command.
#include <vector>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QImage>

#include "data/buffer_record.h"
#include "display/picture_paste.h"
#include "platform/message_service.h"
#include "rendering_test_support.h"

namespace quorra::test {
namespace {

// A 2 x 2 buffer whose samples start at 7 (to show what a paste leaves alone).
struct SmallBuffer {
  SmallBuffer(int rows, int columns) : samples(static_cast<size_t>(rows * columns), 7)
  {
    record.samples = samples.data();
    record.samples_y = rows;
    record.samples_x = columns;
  }
  std::vector<uint16_t> samples;
  BufferRecord record{};
};

TEST(PicturePaste, FirstByteOfEachDepthBottomRowFirst)
{
  QImage indexed(2, 2, QImage::Format_Indexed8);
  indexed.setColorCount(256);
  for (int i = 0; i < 256; ++i) indexed.setColor(i, qRgb(255 - i, 0, 0));
  QImage rgb555(2, 2, QImage::Format_RGB555);
  QImage rgb888(2, 2, QImage::Format_RGB888);
  QImage argb(2, 2, QImage::Format_ARGB32);
  // Pixel (x, y) carries the value 10 * y + x + 1 in the byte the paste takes.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      const int v = 10 * y + x + 1;
      indexed.setPixel(x, y, static_cast<uint>(v));
      reinterpret_cast<uint16_t*>(rgb555.scanLine(y))[x] = static_cast<uint16_t>(0x7C00 | v);  // red full, blue v
      rgb888.setPixel(x, y, qRgb(250, 3, v));
      argb.setPixel(x, y, qRgba(250, 3, v, 128));
    }
  }
  for (const QImage& picture : {indexed, rgb555, rgb888, argb}) {
    SmallBuffer b(2, 2);
    ASSERT_EQ(PasteImageToBuffer(picture, b.record), 1) << picture.format();
    EXPECT_EQ(b.samples, (std::vector<uint16_t>{64 * 11, 64 * 12, 64 * 1, 64 * 2})) << picture.format();
  }
}

TEST(PicturePaste, ClippedToTheBufferAndRefusals)
{
  QImage picture(3, 1, QImage::Format_RGB888);
  picture.fill(qRgb(0, 0, 2));
  SmallBuffer larger(2, 2);
  ASSERT_EQ(PasteImageToBuffer(picture, larger.record), 1);
  EXPECT_EQ(larger.samples, (std::vector<uint16_t>{7, 7, 128, 128})) << "one picture row fills the last sample row";

  SmallBuffer empty(2, 2);
  empty.record.samples = nullptr;
  EXPECT_EQ(PasteImageToBuffer(picture, empty.record), 0);
  EXPECT_EQ(PasteImageToBuffer(QImage(), larger.record), 0);

  TestMessageService boxes;
  ScopedMessageService scoped(boxes);
  EXPECT_EQ(PasteBitmapToBuffer(nullptr, 111, nullptr, larger.record), 0);
  EXPECT_TRUE(boxes.Boxes().empty()) << "other commands do nothing";
  // Other tests of this program may already have made the application object.
  if (!QCoreApplication::instance()) {
    EXPECT_EQ(PasteBitmapToBuffer(nullptr, kPasteToBufferCommand, nullptr, larger.record), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "cannot open Clipboard") << "no clipboard without the application";
  }

  EnsureGuiApp();
  boxes.Clear();
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(PasteBitmapToBuffer(nullptr, kPasteToBufferCommand, nullptr, larger.record), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "cannot get Clipboard data") << "a clipboard without a picture";

  QImage copied(1, 1, QImage::Format_RGB888);
  copied.fill(qRgb(0, 0, 3));
  QGuiApplication::clipboard()->setImage(copied);
  EXPECT_EQ(PasteBitmapToBuffer(nullptr, kPasteToBufferCommand, nullptr, larger.record), 1);
  EXPECT_EQ(larger.samples[2], 3 * 64) << "the clipboard's picture fills the bottom row's first sample";
}

// The paste command takes the clipboard's picture at its own depth: 64 x the palette index of an
// 8-bit picture and 64 x the low five bits of a 16-bit one, whatever colours they stand for.
TEST(PicturePaste, TheClipboardsPictureKeepsItsDepth)
{
  EnsureGuiApp();
  QImage indexed(1, 1, QImage::Format_Indexed8);
  indexed.setColorCount(256);
  for (int i = 0; i < 256; ++i) indexed.setColor(i, qRgb(0, 0, 255 - i));
  indexed.setPixel(0, 0, 5);
  QImage rgb555(1, 1, QImage::Format_RGB555);
  reinterpret_cast<uint16_t*>(rgb555.scanLine(0))[0] = static_cast<uint16_t>(0x7C00 | 3 << 5 | 9);
  const struct {
    const QImage& picture;
    uint16_t sample;
  } cases[] = {{indexed, 64 * 5}, {rgb555, 64 * 9}};
  for (const auto& c : cases) {
    SmallBuffer b(1, 1);
    QGuiApplication::clipboard()->setImage(c.picture);
    EXPECT_EQ(PasteBitmapToBuffer(nullptr, kPasteToBufferCommand, nullptr, b.record), 1) << c.picture.format();
    EXPECT_EQ(b.samples[0], c.sample) << c.picture.format();
  }
}

}  // namespace
}  // namespace quorra::test
