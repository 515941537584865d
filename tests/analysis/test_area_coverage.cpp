// Area coverage on a picture with yellow marks: shares, outline counts and the changes of marked
// samples, including tiles too narrow to hold a pixel and empty marked or unmarked sets.
#include <gtest/gtest.h>

#include <QImage>

#include "analysis/area_coverage.h"
#include "analysis_test_support.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;

constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kRed = 0xFFFF0000u;

// A 10 x 10 pixel image inside the tile: pixels 1 .. 10 both ways.
TileRect Tile(int32_t x, int32_t top, int32_t right, int32_t bottom)
{
  TileRect t;
  t.x = x;
  t.top = top;
  t.right = right;
  t.bottom = bottom;
  return t;
}

QImage Picture()
{
  QImage p(16, 16, QImage::Format_RGB32);
  p.fill(0xFF808080u);
  return p;
}

TEST(AreaCoverage, SharesAreasAndOutlines)
{
  const TileRect tile = Tile(0, 0, 11, 11);
  {
    QImage p = Picture();
    const CoverageResult r = ComputeCoverage(p, tile, kYellow, 10, 10, 50, 40, false);
    EXPECT_TRUE(r.measured);
    EXPECT_EQ(r.percent, 0.0);
    EXPECT_EQ(r.marked, 0.0);
    EXPECT_EQ(r.unmarked, 100.0);
  }
  {
    QImage p = Picture();
    for (int y = 1; y <= 10; ++y)
      for (int x = 1; x <= 10; ++x) p.setPixel(x, y, kYellow);
    const CoverageResult r = ComputeCoverage(p, tile, kYellow, 10, 10, 50, 40, false);
    EXPECT_EQ(r.percent, 100.0);
    EXPECT_EQ(r.areaNm2, 2000.0);
  }
  {
    // 20 columns over 10 pixels: a sample width sx of 2. One marked pixel outlines itself, its
    // left and its upper neighbour: 3 sx.
    QImage p = Picture();
    p.setPixel(5, 5, kYellow);
    const CoverageResult r = ComputeCoverage(p, tile, kYellow, 20, 10, 50, 40, true);
    EXPECT_EQ(r.outline, 6.0);
    EXPECT_EQ(r.marked, 2.0);
    EXPECT_EQ(p.pixel(5, 5), kRed);
    EXPECT_EQ(p.pixel(4, 5), kRed);
    EXPECT_EQ(p.pixel(5, 4), kRed);
    EXPECT_EQ(p.pixel(6, 5), 0xFF808080u);
    EXPECT_NEAR(r.percent, 1.0, 1e-12);
  }
}

TEST(AreaCoverage, NarrowTilesMeasureWithoutDividingByZero)
{
  QImage p = Picture();
  // One pixel wide: nothing lies inside.
  CoverageResult r = ComputeCoverage(p, Tile(3, 0, 4, 11), kYellow, 10, 10, 50, 40, true);
  EXPECT_FALSE(r.measured);
  r = ComputeCoverage(p, Tile(3, 0, 11, 1), kYellow, 10, 10, 50, 40, true);
  EXPECT_FALSE(r.measured);
  // Two pixels wide: one column of pixels holds all ten sample columns.
  p.setPixel(4, 3, kYellow);
  r = ComputeCoverage(p, Tile(3, 0, 5, 11), kYellow, 10, 10, 50, 40, false);
  EXPECT_TRUE(r.measured);
  EXPECT_NEAR(r.percent, 10.0, 1e-12);
}

TEST_F(AnalysisBuffers, MarkedSamplesAreChangedByOperation)
{
  // 4 x 4 samples on a tile whose inside is pixels 1 .. 4: sample (0, 0) sits at pixel (1, 4).
  const TileRect tile = Tile(0, 0, 5, 5);
  QImage marks = Picture();
  marks.setPixel(1, 4, kYellow);
  struct Case {
    const char* name;
    MarkedOperation operation;
    bool bipolar;
    uint16_t expected;
  } const cases[] = {
      {"shift", MarkedOperation::Shift, false, 110},
      {"remove", MarkedOperation::Remove, false, 0},
      {"remove bipolar", MarkedOperation::Remove, true, 32768},
      // Unmarked mean 20, marked mean 100: 100 + (20 - 100).
      {"equalize", MarkedOperation::Equalize, false, 20},
      {"fill in data", MarkedOperation::FillInData, false, 20},
      {"fill in colour", MarkedOperation::FillInColor, false, 7},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> s(16, 20);
    s[0] = 100;
    BufferRecord& r = Fill(0, 4, 4, s);
    EXPECT_EQ(ProcessMarkedSamples(r, marks, tile, kYellow, c.operation, c.bipolar, 10, 7), 1) << c.name;
    EXPECT_EQ(Samples(0)[0], c.expected) << c.name;
    EXPECT_EQ(Samples(0)[1], 20) << c.name;
  }
  // Without marks, or with everything marked, there are no two means: nothing changes.
  BufferRecord& r = Fill(0, 4, 4, std::vector<uint16_t>(16, 20));
  EXPECT_EQ(ProcessMarkedSamples(r, Picture(), tile, kYellow, MarkedOperation::Equalize, false, 0, 0), 0);
  QImage all = Picture();
  all.fill(kYellow);
  EXPECT_EQ(ProcessMarkedSamples(r, all, tile, kYellow, MarkedOperation::FillInData, false, 0, 0), 0);
  EXPECT_EQ(ProcessMarkedSamples(r, all, tile, kYellow, MarkedOperation::Equalize, false, 0, 0), 0);
  EXPECT_EQ(Samples(0), std::vector<uint16_t>(16, 20));
}

}  // namespace
}  // namespace quorra
