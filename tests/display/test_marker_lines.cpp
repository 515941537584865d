/*
 * Checks markers that are drawn into a picture and later taken out again without a trace. Drawing
 * saves the covered pixels in a marker slot and sets its drawn flag; restoring writes them back
 * and clears the flag. Because a later figure also saves the pixels of earlier ones beneath it,
 * overlapping figures have to be restored in reverse order. The slots, their pixel store and the
 * colour table are globals, so the fixture resets the slots around each test. The tests compare
 * pictures before, during and after, using a pattern that makes misplaced pixels visible.
 */
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "app/work_blocks.h"
#include "data/color_table.h"
#include "display/marker_lines.h"

using namespace quorra;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// A picture in which every pixel differs from its neighbours, so a pixel put back at the wrong
// place shows.
QImage PatternPicture(int width, int height)
{
  // Red moves by 7 a column and green by 13 a row, modulo 256. Both steps are odd, so no two
  // columns or rows less than 256 apart share a value. Pure red does not occur in the pictures
  // used here: green is 0 only in row 0, where blue is 3, so a red marker pixel always counts as
  // changed.
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x * y + 3) & 255));
  return image;
}

// The pixels in which two pictures differ.
PixelSet Changed(const QImage& before, const QImage& after)
{
  PixelSet changed;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) changed.insert({x, y});
  return changed;
}

// Stricter than Changed: it also compares the unused fourth byte of an RGB32 pixel, which
// QImage::pixel reports as opaque whatever it holds. The sizes are compared first so that memcmp
// stays within both images.
bool SameBytes(const QImage& a, const QImage& b)
{
  return a.size() == b.size() && a.sizeInBytes() == b.sizeInBytes() &&
         std::memcmp(a.constBits(), b.constBits(), static_cast<size_t>(a.sizeInBytes())) == 0;
}

class MarkerLineTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The pixel store is a global that outlives the test, so it is allocated once and then reused.
    if (!g_markerPixels) {
      ASSERT_TRUE(AllocateMarkerPixels());
    }
    ResetMarkerLines();
    // The entries differ from one another, so a marker drawn with the wrong table entry shows in
    // the colour checks.
    for (int i = 243; i < 256; ++i) g_colorTable[i] = {static_cast<uint8_t>(i), 1, 2};
  }
  void TearDown() override { ResetMarkerLines(); }

  static constexpr QRgb kRed = qRgb(255, 0, 0);
};

// Kind 0 is a line between two points; kind 1 is a circle around the first point with x1 as its
// radius. Lines never step diagonally, so their length is |dx| + |dy| + 1: from (10, 10) to (8, 8)
// that is 5 pixels. The circle's arc visits offsets (2, 0), (2, 1), (1, 1) and (1, 2), giving 2 +
// 4 + 4 + 4 = 14 pixels.
TEST_F(MarkerLineTest, LinesAndCirclesSetTheirPathsPixelByPixel)
{
  const struct {
    int kind, x0, y0, x1, y1;
    PixelSet pixels;
  } cases[] = {
      {0, 2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {0, 4, 9, 4, 6, {{4, 9}, {4, 8}, {4, 7}, {4, 6}}},
      // dx 2, dy 1: the error starts at -1, steps in x while below 1.
      {0, 0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
      {0, 10, 10, 8, 8, {{10, 10}, {9, 10}, {9, 9}, {8, 9}, {8, 8}}},
      // Radius 2 around (10, 10): four steps of the quarter arc, mirrored.
      {1,
       10,
       10,
       2,
       0,
       {{12, 10},
        {8, 10},
        {12, 11},
        {8, 11},
        {12, 9},
        {8, 9},
        {11, 11},
        {9, 11},
        {11, 9},
        {9, 9},
        {11, 12},
        {9, 12},
        {11, 8},
        {9, 8}}},
      {1, 10, 10, 0, 0, {}},  // radius 0 draws nothing
  };
  for (const auto& c : cases) {
    QImage image = PatternPicture(24, 24);
    const QImage before = image.copy();
    MarkerLine& m = g_markerLines[4];
    ASSERT_EQ(DrawMarkerLine(image, &m, c.x0, c.y0, c.x1, c.y1, kRed, c.kind), 1);
    EXPECT_EQ(Changed(before, image), c.pixels) << "kind " << c.kind << " from " << c.x0 << "," << c.y0;
    for (const auto& p : c.pixels) EXPECT_EQ(image.pixel(p.first, p.second) | 0xFF000000u, kRed);
    // A circle of radius 0 counts as drawn too, although it set no pixel, and is restored like the
    // others.
    EXPECT_EQ(m.drawn, 1);
    EXPECT_EQ(m.kind, c.kind);
    RestoreMarkerLine(image, &m);
    EXPECT_TRUE(SameBytes(image, before));
    EXPECT_EQ(m.drawn, 0);
  }
  QImage image = PatternPicture(8, 8);
  EXPECT_EQ(DrawMarkerLine(image, nullptr, 0, 0, 3, 3, kRed, 0), 0);
  EXPECT_EQ(RestoreMarkerLine(image, nullptr), 0);
}

TEST_F(MarkerLineTest, CrossingFiguresRestoredInReverseOrderLeaveThePictureByteIdentical)
{
  QImage image = PatternPicture(96, 80);
  const QImage before = image.copy();
  DrawMarkerLine(image, &g_markerLines[4], 5, 5, 90, 70, kRed, 0);
  DrawMarkerLine(image, &g_markerLines[5], 90, 5, 5, 70, qRgb(0, 0, 255), 0);   // crosses line 4
  DrawMarkerLine(image, &g_markerLines[6], 48, 38, 30, 0, qRgb(0, 255, 0), 1);  // circle over both
  DrawMarkerFrame(image, 8, 253, 20, 15, 70, 60);                               // frame over all three
  g_lineCursorList[0] = &g_lineCursors[0];
  DrawMarkerLine(image, g_lineCursorList[0], 0, 40, 95, 40, qRgb(9, 9, 9), 0);
  const QImage drawn = image.copy();
  EXPECT_GT(Changed(before, drawn).size(), 500u);

  RestoreMarkerLine(image, g_lineCursorList[0]);
  EraseMarkerFrame(image, 8);
  EraseMarker(image, 6);
  EraseMarker(image, 5);
  EraseMarker(image, 4);
  EXPECT_TRUE(SameBytes(image, before));

  // Erasing again changes nothing: the markers are no longer drawn.
  EraseMarker(image, 4);
  EraseMarkerFrame(image, 8);
  EXPECT_TRUE(SameBytes(image, before));
}

// A frame takes four consecutive slots, here 12 to 15, one for each side. The corners belong to a
// single side, hence the 4 subtracted from the perimeter: 22 + 14 - 4 = 32 pixels.
TEST_F(MarkerLineTest, FramesCoverEachPixelOnceAndUseTheTableColour)
{
  QImage image = PatternPicture(40, 40);
  const QImage before = image.copy();
  DrawMarkerFrame(image, 12, 254, 5, 6, 15, 12);
  const PixelSet changed = Changed(before, image);
  // Perimeter of an 11 x 7 rectangle.
  EXPECT_EQ(changed.size(), static_cast<size_t>(2 * 11 + 2 * 7 - 4));
  EXPECT_EQ(image.pixel(5, 6) | 0xFF000000u, ColorTableRgb(254) | 0xFF000000u);
  EXPECT_EQ(image.pixel(15, 12) | 0xFF000000u, ColorTableRgb(254) | 0xFF000000u);
  for (int n = 12; n < 16; ++n) EXPECT_EQ(g_markerLines[n].drawn, 1) << n;
  EraseMarkerFrame(image, 12);
  EXPECT_TRUE(SameBytes(image, before));
}

TEST_F(MarkerLineTest, LongLinesStopAt1024PixelsAndSlotsBeyondTheTableAreIgnored)
{
  QImage image = PatternPicture(1200, 4);
  const QImage before = image.copy();
  DrawMarkerLine(image, &g_markerLines[7], 0, 1, 1150, 1, kRed, 0);
  const PixelSet changed = Changed(before, image);
  ASSERT_EQ(changed.size(), 1024u);
  // The set is ordered by x first, so its last element is the rightmost pixel: the line of 1151
  // pixels was cut after x 1023.
  EXPECT_EQ(changed.rbegin()->first, 1023);
  RestoreMarkerLine(image, &g_markerLines[7]);
  EXPECT_TRUE(SameBytes(image, before));

  // A figure partly off the picture sets and restores only the pixels on it.
  DrawMarkerLine(image, &g_markerLines[7], -5, 2, 5, 2, kRed, 0);
  // The path runs from x -5 to 5, and x 0 to 5 lie on the picture.
  EXPECT_EQ(Changed(before, image).size(), 6u);
  RestoreMarkerLine(image, &g_markerLines[7]);
  EXPECT_TRUE(SameBytes(image, before));

  DrawMarkerLine(image, &g_markerLines[31], 0, 0, 9, 0, kRed, 0);
  const QImage drawn = image.copy();
  EraseMarker(image, 32);
  EraseMarker(image, -1);
  EraseMarkerFrame(image, 32);
  EXPECT_TRUE(SameBytes(image, drawn));
  // Slot 31 is erased as the fourth side of this frame, although slots 28 to 30 hold nothing.
  EraseMarkerFrame(image, 28);  // slots 28 to 31
  EXPECT_TRUE(SameBytes(image, before));
}

// With the last argument true, the line takes table entry 243 instead of the colour passed in, and
// the slot stays undrawn. Restoring it therefore does nothing, and the line remains in the
// picture.
TEST_F(MarkerLineTest, PlainLinesAreDrawnForCopiesWithoutSaving)
{
  QImage image = PatternPicture(20, 20);
  const QImage before = image.copy();
  MarkerLine& m = g_markerLines[9];
  ASSERT_EQ(DrawMarkerLine(image, &m, 2, 10, 17, 10, kRed, 0, true), 1);
  EXPECT_EQ(m.drawn, 0);
  EXPECT_EQ(image.pixel(10, 10) | 0xFF000000u, ColorTableRgb(243) | 0xFF000000u);
  const QImage plain = image.copy();
  RestoreMarkerLine(image, &m);
  EXPECT_TRUE(SameBytes(image, plain));
  EXPECT_FALSE(SameBytes(image, before));
}

}  // namespace
