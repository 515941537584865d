/*
 * Draws small shapes through the drawing functions and compares the exact set of pixels that
 * changed with a set worked out in the test. PixelsOf turns an image into the set of coordinates
 * holding one colour, and Box or Reachable supplies the expected set. Window tests register a
 * QObject with the fixture's window service and then read the surface of the TestControl they get
 * back. Colours passed as an index go through g_colorTable, which the fixture prepares before a
 * test runs.
 */
#include <climits>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPainter>
#include <queue>

#include "app/gdi_primitives.h"
#include "data/color_table.h"
#include "platform/window_service.h"

using namespace quorra;

namespace {

// Without alpha bits, so these compare equal only to values that have gone through At.
constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000;

QImage WhiteImage(int w, int h)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

QRgb At(const QImage& image, int x, int y)
{
  // A Format_RGB32 pixel reads back with alpha 0xFF, so white is 0xFFFFFFFF until the mask reduces
  // it to 0xFFFFFF.
  return image.pixel(x, y) & 0xFFFFFF;
}

// The pixels of one colour.
std::set<std::pair<int, int>> PixelsOf(const QImage& image, QRgb color)
{
  std::set<std::pair<int, int>> pixels;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (At(image, x, y) == color) pixels.insert({x, y});
  return pixels;
}

// Both corners are included and must come in ascending order, because the loops yield nothing when
// x1 > x2 or y1 > y2. A drawing call that leaves out its far edge is therefore expected as a box
// one pixel smaller.
std::set<std::pair<int, int>> Box(int x1, int y1, int x2, int y2, bool outlineOnly)
{
  std::set<std::pair<int, int>> pixels;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (!outlineOnly || x == x1 || x == x2 || y == y1 || y == y2) pixels.insert({x, y});
  return pixels;
}

class GdiTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Index 7 is pure red and index 8 white, so indexed drawing can be found with kRed and kWhite.
    g_colorTable[7] = {255, 0, 0};
    g_colorTable[8] = {255, 255, 255};
  }
  TestWindowService service_;
  // Declared after service_, which it refers to: members are built in this order and destroyed in
  // reverse, so the scope ends while the service still exists.
  ScopedWindowService scope_{service_};
};

TEST_F(GdiTest, LinesLeaveOutTheirEndPoint)
{
  struct Case {
    int x1, y1, x2, y2;
    bool vertical;
    std::set<std::pair<int, int>> want;
  };
  // The start pixel is drawn and the end pixel is not, whichever way the line runs: from y = 5 to
  // y = 1 rows 5 down to 2 are set. A line whose start equals its end draws nothing.
  const Case cases[] = {
      {2, 1, 2, 5, true, Box(2, 1, 2, 4, false)},
      {2, 5, 2, 1, true, Box(2, 2, 2, 5, false)},
      {6, 3, 2, 3, false, Box(3, 3, 6, 3, false)},
      {3, 3, 3, 3, false, {}},
  };
  for (const auto& c : cases) {
    QImage image = WhiteImage(10, 10);
    {
      // The inner block destroys the painter, which ends painting before the image is read.
      QPainter dc(&image);
      dc.setPen(QPen(Qt::black, 1));
      if (c.vertical)
        DrawVerticalLine(dc, c.x1, c.y1, c.y2);
      else
        DrawHorizontalLine(dc, c.x1, c.y1, c.x2);
    }
    EXPECT_EQ(PixelsOf(image, kBlack), c.want) << c.x1 << ',' << c.y1 << " -> " << c.x2 << ',' << c.y2;
  }
}

TEST_F(GdiTest, RectanglesWithCornersInAnyOrder)
{
  struct Case {
    const char* what;
    std::set<std::pair<int, int>> want;
  };
  QImage outline = WhiteImage(10, 10), filled = WhiteImage(10, 10), framed = WhiteImage(10, 10),
         colored = WhiteImage(10, 10), indexedLine = WhiteImage(10, 10);
  {
    QPainter dc(&outline);
    dc.setPen(QPen(Qt::red, 1));
    DrawRectOutline(dc, 1, 1, 5, 4);
  }
  {
    QPainter dc(&filled);
    FillRectIndexed(dc, 5, 4, 1, 1, 7);
  }
  {
    QPainter dc(&framed);
    FrameRectIndexed(dc, 5, 1, 1, 4, 7);
  }
  {
    QPainter dc(&colored);
    FillRectColor(dc, 1, 4, 5, 1, qRgb(255, 0, 0));
  }
  {
    QPainter dc(&indexedLine);
    DrawVerticalLineIndexed(dc, 4, 6, 2, 7);
  }
  // The outline includes its right column 5 and bottom row 4, while the indexed and coloured
  // rectangles below stop at column 4 and row 3 for the same corners.
  EXPECT_EQ(PixelsOf(outline, kRed), Box(1, 1, 5, 4, true));
  EXPECT_EQ(PixelsOf(filled, kRed), Box(1, 1, 4, 3, false));  // right column and bottom row left out
  EXPECT_EQ(PixelsOf(framed, kRed), Box(1, 1, 4, 3, true));
  EXPECT_EQ(PixelsOf(colored, kRed), Box(1, 1, 4, 3, false));
  // The line starts at row 6 and heads for row 2, which is left out, so rows 3 to 6 remain.
  EXPECT_EQ(PixelsOf(indexedLine, kRed), Box(4, 3, 4, 6, false));
}

TEST_F(GdiTest, WindowDrawingGoesToTheWindowsPixelMap)
{
  QObject window;
  TestControl& w = service_.AddWindow(&window, QSize(20, 20));
  FillWindowClient(&window, qRgb(0, 0, 255));
  EXPECT_EQ(PixelsOf(w.surface, 0x0000FF).size(), 400u);
  FillWindowRect(&window, 6, 5, 2, 1, qRgb(255, 0, 0));
  EXPECT_EQ(PixelsOf(w.surface, kRed), Box(2, 1, 5, 4, false));
  w.surface.fill(Qt::white);
  DrawWindowLine(&window, 0, 0, 3, 3, qRgb(0, 0, 0));
  EXPECT_EQ(PixelsOf(w.surface, kBlack), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
  w.surface.fill(Qt::white);
  DrawWindowCircle(&window, 10, 10, 3, qRgb(0, 0, 0));
  const auto circle = PixelsOf(w.surface, kBlack);
  ASSERT_FALSE(circle.empty());
  // Start values lie outside the 20 by 20 surface, so the first circle pixel replaces all four.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (const auto& [x, y] : circle) {
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  EXPECT_EQ(minX, 7);
  EXPECT_EQ(maxX, 14);  // (x + r + 2) is the excluded edge of the bounding box
  EXPECT_EQ(minY, 7);
  EXPECT_EQ(maxY, 14);
  EXPECT_EQ(At(w.surface, 10, 10), kWhite);  // hollow
  // One repaint for each of the four drawing calls above; filling the surface directly between
  // them does not count.
  EXPECT_EQ(w.repaints, 4);

  DrawWindowLine(nullptr, 0, 0, 3, 3, 0);  // no window: nothing happens
}

// Reference fill for the test: every pixel 4-connected to the start without crossing black.
std::set<std::pair<int, int>> Reachable(const QImage& image, int x, int y)
{
  // A pixel is marked as seen when it is queued, not when it is taken out, so none is queued
  // twice. The start itself is taken without a colour check.
  std::set<std::pair<int, int>> seen{{x, y}};
  std::queue<std::pair<int, int>> todo;
  todo.push({x, y});
  while (!todo.empty()) {
    const auto [px, py] = todo.front();
    todo.pop();
    for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
      // The bounds test has to come first, since At may only read pixels inside the image.
      if (!image.rect().contains(nx, ny) || At(image, nx, ny) == kBlack || seen.count({nx, ny})) continue;
      seen.insert({nx, ny});
      todo.push({nx, ny});
    }
  }
  return seen;
}

TEST_F(GdiTest, FloodFillStopsAtBlackAroundConcaveShapes)
{
  QObject window;
  TestControl& w = service_.AddWindow(&window, QSize(24, 20));
  {
    // A ring with a comb of walls inside, so the region turns back on itself several times.
    QPainter dc(&w.surface);
    FrameRectIndexed(dc, 1, 1, 22, 19, 0);
    // Walls at x = 4 and 12 cover rows 2 to 13 and hang from the top; those at x = 8 and 16 cover
    // rows 6 to 17 and stand on the bottom. The openings alternate between rows 14 to 17 and rows
    // 2 to 5, so the fill must wind up and down.
    for (int x = 4; x < 20; x += 4) dc.fillRect(QRect(x, (x % 8) ? 2 : 6, 1, 12), Qt::black);
  }
  const auto region = Reachable(w.surface, 2, 10);
  const QImage before = w.surface.copy();
  FloodFillWindow(&window, 2, 10, 7);
  EXPECT_EQ(PixelsOf(w.surface, kRed), region);
  EXPECT_EQ(PixelsOf(w.surface, kBlack), PixelsOf(before, kBlack));
  EXPECT_EQ(At(w.surface, 0, 0), kWhite);  // outside the ring

  // Filling with the colour the region already has still ends, and a black start fills nothing.
  FloodFillWindow(&window, 2, 10, 8);
  // The first fill left the region red; index 8 turns it white again, which brings the white count
  // back to that of the untouched picture.
  EXPECT_EQ(PixelsOf(w.surface, kWhite).size(), PixelsOf(before, kWhite).size());
  const QImage filled = w.surface.copy();
  // (1, 1) is the black corner of the ring and (50, 50) lies outside the 24 by 20 surface; both
  // must leave the image as it was.
  FloodFillWindow(&window, 1, 1, 7);
  FloodFillWindow(&window, 50, 50, 7);
  EXPECT_EQ(w.surface, filled);
}

TEST_F(GdiTest, FloodFillOnAnIndexedPixelMapWritesTheIndex)
{
  QObject window;
  TestControl& w = service_.AddWindow(&window, QSize(8, 8));
  QImage indexed(8, 8, QImage::Format_Indexed8);
  // Entries 5 and 7 share the same grey, so the fill cannot be seen in the colours and the check
  // has to compare pixel indexes.
  QList<QRgb> table(256, qRgb(200, 200, 200));
  table[0] = qRgb(0, 0, 0);
  indexed.setColorTable(table);
  indexed.fill(5);
  for (int i = 0; i < 8; ++i) indexed.setPixel(4, i, 0);  // a black wall at x = 4
  w.surface = indexed;
  FloodFillWindow(&window, 1, 1, 7);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(w.surface.pixelIndex(x, y), x < 4 ? 7 : x == 4 ? 0 : 5) << x << ',' << y;
  }
}

TEST_F(GdiTest, ControlFrameIsErasedByItsUnhighlightedForm)
{
  QObject dialog;
  TestControl& d = service_.AddWindow(&dialog, QSize(40, 30));
  // Covers columns 10 to 21 and rows 10 to 15, from which the limits below follow: three pixels of
  // margin at the left, top and right, four at the bottom.
  service_.AddControl(&dialog, 5).geometry = QRect(10, 10, 12, 6);
  g_dialogColor = qRgb(240, 240, 240);
  // The background must equal g_dialogColor for the inside check to expect 0xF0F0F0.
  d.surface.fill(QColor(g_dialogColor));
  DrawControlFrame(&dialog, 5, true);
  const auto red = PixelsOf(d.surface, kRed);
  EXPECT_TRUE(red.count({9, 12})) << "left side just outside the control";
  for (const auto& [x, y] : red) EXPECT_TRUE(x >= 7 && x <= 24 && y >= 7 && y <= 19) << x << ',' << y;
  EXPECT_EQ(At(d.surface, 15, 12), 0xF0F0F0u) << "the control's inside stays untouched";
  DrawControlFrame(&dialog, 5, false);
  EXPECT_TRUE(PixelsOf(d.surface, kRed).empty());

  DrawControlHighlight(&dialog, 5, true);
  EXPECT_FALSE(PixelsOf(d.surface, 0xFFFF00).empty());
  DrawControlHighlight(&dialog, 5, false);
  EXPECT_TRUE(PixelsOf(d.surface, 0xFFFF00).empty());
  DrawControlFrame(&dialog, 77, true);  // no such control
  EXPECT_TRUE(PixelsOf(d.surface, kRed).empty());
}

TEST_F(GdiTest, TextItemWithNegativeColourDrawsNothing)
{
  QImage image = WhiteImage(20, 20);
  {
    QPainter dc(&image);
    TextItem item;
    item.colorIndex = -1;
    item.text = "X";
    DrawTextItem(dc, nullptr, item);
  }
  EXPECT_EQ(PixelsOf(image, kWhite).size(), 400u);
}

TEST(PointDistance, EuclideanCutToInteger)
{
  struct Case {
    int x1, y1, x2, y2, want;
  };
  // sqrt(8) is about 2.83 and must give 2, which tells cutting from rounding. The last case spans
  // 4294967295, more than an int holds, and is expected to stop at INT_MAX.
  const Case cases[] = {{0, 0, 3, 4, 5}, {0, 0, 1, 1, 1}, {-2, -2, 1, 2, 5},
                        {5, 5, 5, 5, 0}, {0, 0, 2, 2, 2}, {INT_MIN, 0, INT_MAX, 0, INT_MAX}};
  for (const auto& c : cases)
    EXPECT_EQ(quorra::PointDistance(c.x1, c.y1, c.x2, c.y2), c.want)
        << c.x1 << ',' << c.y1 << ' ' << c.x2 << ',' << c.y2;
}

}  // namespace
