// The lettered point markers and the position icons over the tiles.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "../data/buffer_test_support.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/point_markers.h"
#include "display/tile_drawing.h"
#include "rendering_test_support.h"
#include "spectroscopy/spectroscopy_page.h"
#include "tile_layout_support.h"

using namespace quorra;

namespace {

// Puts one tile of known scale on the screen and clears the global state that markers and icons
// depend on: stored points, spectroscopy pages and remembered icon places. Tests draw onto a copy
// or onto the screen bitmap, then count the changed pixels inside and outside the box where the
// marker belongs.
class PointMarkerTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureGuiApp();
    BufferTest::SetUp();
    test::HideAllWindows();
    SetFixedColors();
    // Buffer 0 of 16 x 16 samples over a 256 x 256 picture from (100, 356) up: 16 pixels a sample.
    Buffer(0).samples_x = Buffer(0).samples_y = 16;
    StoreBufferCount(2);
    test::ShowWindow(0, 100, 356, 256, 256);
    MarkBuffersOnScreen(0, 0);
    g_currentBuffer = 0;
    g_scanSettings.show_points = 1;
    for (StoredPoint& p : g_storedPoints) p = StoredPoint{-1, 0};
    // An icon place remembered from an earlier test would otherwise be put back into this test's
    // screen bitmap.
    ForgetIconPositions();
  }
  void TearDown() override
  {
    for (StoredPoint& p : g_storedPoints) p = StoredPoint{-1, 0};
    // The global is a bare pointer to a page owned by the test body, which is destroyed before
    // TearDown runs.
    g_spectroscopyPages[0] = nullptr;
    FreeScreenBitmap();
    BufferTest::TearDown();
  }
  // The pixels of `after` that differ from `before`, counted inside and outside a box.
  struct Changes {
    int inside = 0, outside = 0;
  };
  // Both images must have the same size. The conditional yields a reference to one of the two
  // counters, so the increment goes straight into the result.
  static Changes Compare(const QImage& before, const QImage& after, const QRect& box)
  {
    Changes c;
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x)
        if (before.pixel(x, y) != after.pixel(x, y)) ++(box.contains(x, y) ? c.inside : c.outside);
    return c;
  }
  // The 32 x 32 marker above a sample: its tip on the sample's pixel.
  static QRect MarkerBox(int column, int row)
  {
    const TilePoint p = SampleToTilePoint(0, column, row);
    // 33 pixels a side rather than 32, so that the box runs from p.x - 16 to p.x + 16 and down to
    // p.y itself, with the tip's own row included.
    return QRect(p.x - 16, p.y - 32, 33, 33);
  }
  static bool HasColour(const QImage& image, const QRect& box, QRgb colour)
  {
    // QRect's bottom and right are the last row and column inside the box, hence the inclusive
    // comparisons.
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if ((image.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u)) return true;
    return false;
  }
  // Draws on a copy, so one background can serve several drawings and still be compared with them.
  template <typename Draw>
  static QImage DrawnOver(const QImage& before, Draw draw)
  {
    QImage image = before.copy();
    QPainter dc(&image);
    draw(dc);
    return image;
  }
};

TEST_F(PointMarkerTest, StoredPointsAreMarkedWhereSetAndOnlyWhileMarkersAreShown)
{
  QImage before(400, 400, QImage::Format_RGB32);
  // A plain blue ground holds neither black nor red, so a letter colour found later must come from
  // the marker.
  before.fill(qRgb(0, 0, 200));
  g_storedPoints[1] = StoredPoint{0, 5};  // x 0 is no point
  g_storedPoints[2] = StoredPoint{8, 8};
  const QImage drawn = DrawnOver(before, [](QPainter& dc) { DrawStoredPoints(dc, 0); });
  const Changes c = Compare(before, drawn, MarkerBox(8, 8));
  EXPECT_GT(c.inside, 0);
  EXPECT_EQ(c.outside, 0);
  EXPECT_TRUE(HasColour(drawn, MarkerBox(8, 8), qRgb(0, 0, 0))) << "stored points are lettered in entry 243";

  g_scanSettings.show_points = 0;
  EXPECT_EQ(DrawnOver(before, [](QPainter& dc) { DrawStoredPoints(dc, 0); }), before);
}

// A letter needs both a set position and an image id equal to the buffer's. Entry 4 meets both;
// entry 5 fails on the id and entry 6 on x 0. The count outside the box of (3, 4) proves that
// those two draw nothing.
TEST_F(PointMarkerTest, PageLettersMarkOnlyTheCurvesTakenOnThisImage)
{
  auto page = std::make_unique<SpectroscopyPage>();
  g_spectroscopyPages[0] = page.get();
  Buffer(0).image_id_ole = 4567.25;
  page->bufferInfo[4] = SpectroscopyBufferInfo{3, 4, 4567.25, {}};
  page->bufferInfo[5] = SpectroscopyBufferInfo{12, 12, 1111.0, {}};  // another image
  page->bufferInfo[6] = SpectroscopyBufferInfo{0, 12, 4567.25, {}};  // not set
  QImage before(400, 400, QImage::Format_RGB32);
  before.fill(qRgb(0, 0, 200));
  const QImage drawn = DrawnOver(before, [](QPainter& dc) { DrawSpectroscopyPointLetters(dc, 0); });
  const Changes c = Compare(before, drawn, MarkerBox(3, 4));
  EXPECT_GT(c.inside, 0);
  EXPECT_EQ(c.outside, 0);
  EXPECT_TRUE(HasColour(drawn, MarkerBox(3, 4), ColorTableRgb(253))) << "page points are lettered in red";

  // Without a page there is nothing to letter, and the call must cope with the null pointer.
  g_spectroscopyPages[0] = nullptr;
  EXPECT_EQ(DrawnOver(before, [](QPainter& dc) { DrawSpectroscopyPointLetters(dc, 0); }), before);
}

TEST_F(PointMarkerTest, PositionIconsPutBackWhatTheyCoveredUnlessARedrawReplacedIt)
{
  ASSERT_TRUE(CreateScreenBitmap());
  // A reference, because the icon calls change the global bitmap itself; the copies taken from it
  // are the fixed states to compare with.
  QImage& screen = g_screenBitmap.image;
  test::FillDistinctPixels(screen);
  const QImage original = screen.copy();
  Buffer(0).image_id_ole = 77.0;
  // Left of the picture at the row: the icon's corner is the row's first pixel less (32, 28).
  const auto iconBox = [](int row) {
    const TilePoint p = SampleToTilePoint(0, 0, row);
    return QRect(p.x - 32, p.y - 28, 32, 32);
  };

  ShowXtPositionIcon(true, 77.0, 4);
  Changes c = Compare(original, screen, iconBox(4));
  EXPECT_GT(c.inside, 0);
  EXPECT_EQ(c.outside, 0);
  // Showing the icon at another row first puts back the pixels saved at the old one. The rows are
  // 6 samples or 96 pixels apart, so the two 32 pixel boxes do not overlap and leftovers of the
  // first would count as outside.
  ShowXtPositionIcon(true, 77.0, 10);
  c = Compare(original, screen, iconBox(10));
  EXPECT_GT(c.inside, 0);
  EXPECT_EQ(c.outside, 0) << "the first place is back as it was";
  ShowXtPositionIcon(false, 77.0, 10);
  EXPECT_EQ(screen, original);

  // Calls that name no place change nothing.
  ShowXtPositionIcon(true, 0.0, 4);
  ShowXtPositionIcon(true, 78.0, 4);
  ShowXtPositionIconAlt(true, 77.0, -1);
  ShowSpectrumPositionIcon(true, -1, 4);
  ShowSpectrumPositionIcon(true, 3, -1);
  EXPECT_EQ(screen, original);
  ShowXtPositionIcon(false, 77.0, 4);  // hiding an icon never shown
  EXPECT_EQ(screen, original);

  // After a redraw the old place is no longer put back.
  ShowSpectrumPositionIcon(true, 5, 4);
  const QImage withIcon = screen.copy();
  // Saved pixels are stale once the picture has been redrawn, and putting them back would stamp an
  // old patch on it. No redraw happens here, so the icon staying visible after the hide call shows
  // that the saved pixels were dropped.
  ForgetIconPositions();
  ShowSpectrumPositionIcon(false, 5, 4);
  EXPECT_EQ(screen, withIcon);
}

// The first id is compared across all searched buffers before the second id is considered. For
// 7.0, buffer 3 wins through its first id although buffer 1 comes earlier with the same second id;
// testing both ids buffer by buffer would return 1. An id not found gives -1.
TEST_F(PointMarkerTest, BuffersAreFoundByImageIdBeforeTheirSecondId)
{
  Buffer(3).image_id_ole = 7.0;
  Buffer(1).image_id_alt = 7.0;
  Buffer(2).image_id_alt = 9.0;
  Buffer(26).image_id_ole = 5.0;  // beyond the buffers searched
  EXPECT_EQ(FindBufferByImageId(7.0), 3);
  EXPECT_EQ(FindBufferByImageId(9.0), 2);
  EXPECT_EQ(FindBufferByImageId(5.0), -1);
}

}  // namespace
