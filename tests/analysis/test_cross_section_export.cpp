// The cross-section text export: layouts of a line profile, a power spectrum and a distribution,
// numbers with three-digit exponents, CR LF in files and bare line feeds on the clipboard.
#include <cstring>

#include <gtest/gtest.h>

#include "analysis/cross_section_export.h"
#include "analysis_test_support.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;

// Fixture with buffer 2 as a small calibrated image and the shared profile point array as the
// input under test. That array outlives a test, so SetUp and TearDown both reset it and no test
// sees the points of another.
class CrossSectionExportTest : public AnalysisBuffers {
 protected:
  void SetUp() override
  {
    AnalysisBuffers::SetUp();
    ProfilePoints().assign(kProfilePointCount, ProfilePoint{});
    // Counts (data type 11) are their codes; 40 nm over 4 columns and 20 nm over 2 rows make
    // a sample step of 100 Angstrom both ways.
    BufferRecord& r = Fill(2, 4, 2, {});
    // Fill pads the empty list to eight zero samples, so the values expected below come from the
    // profile points alone.
    r.source_mode = 11;
    r.length_x = 40.0f;
    r.length_y = 20.0f;
    std::strcpy(r.buffername, "gold");
  }
  void TearDown() override
  {
    ProfilePoints().assign(kProfilePointCount, ProfilePoint{});
    AnalysisBuffers::TearDown();
  }
  void SetPoints(std::vector<ProfilePoint> points)
  {
    // Copies over the front of the array and keeps its size; the list must be shorter than
    // kProfilePointCount, because the end marker needs one more entry.
    std::copy(points.begin(), points.end(), ProfilePoints().begin());
    // A plotX of -1 marks the end: after three points it goes into entry 3.
    ProfilePoints()[points.size()].plotX = -1;
  }
};

TEST_F(CrossSectionExportTest, LineProfileLayout)
{
  SetPoints({{0, 1, 150, 0, 0, 0, 50, 10}, {1, 1, -2, 0, 0, 0, 51, 10}, {2, 1, 65535, 0, 0, 0, 52, 10}});
  CrossSectionExport q;
  q.buffer = 2;
  q.pointCount = 3;
  q.lineLength = 300.0f;
  // The end points are column and row times the sample step: column 2, row 1 becomes (200, 100)
  // Angstrom. \xC5 is the single Latin-1 byte of the Angstrom sign, not UTF-8.
  EXPECT_EQ(CrossSectionExportText(q),
            "Horizontal Cross Section of Image 'gold'\r\n"
            "End points on Image: (0.000000e+000,1.000000e+002), (2.000000e+002,1.000000e+002)\r\n"
            "All x,y units: \xC5, z units: cnts\r\n"
            "0.000000e+000\t1.500000e+002\r\n"
            "1.000000e+002\t-2.000000e+000\r\n"
            "2.000000e+002\t6.553500e+004\r\n");
}

TEST_F(CrossSectionExportTest, SpectrumAndDistributionStopAtTheEndMarker)
{
  SetPoints({{-400, 1, 12.5f, 0, 0, 0, 50, 10}, {400, 1, 100, 0, 0, 0, 51, 10}});
  CrossSectionExport q;
  q.buffer = 2;
  q.kind = kHorizontalSpectrum;
  q.startSample = 1;
  // Replaces the default CR LF that the line profile test expects.
  q.lineEnd = "\n";
  // No point count is set, so the marker ends the output after two lines; the coordinate -400 does
  // not end it.
  EXPECT_EQ(CrossSectionExportText(q),
            "Horizontal Powerspectrum of Image 'gold'\n"
            "horizontal units: Hz, vertical units: arbitrary\n"
            "Y coordinate on Image: 1.000000e+002 \xC5\n"
            "-4.000000e+002\t1.250000e+001\n"
            "4.000000e+002\t1.000000e+002\n");
  // The same request with another kind: the coordinate line goes, and the horizontal unit now
  // follows the buffer's data type.
  q.kind = kDistribution;
  EXPECT_EQ(CrossSectionExportText(q),
            "Data Distribution of Image 'gold'\n"
            "horizontal units: cnts, vertical units: samples\n"
            "-4.000000e+002\t1.250000e+001\n"
            "4.000000e+002\t1.000000e+002\n");
}

TEST_F(CrossSectionExportTest, CursorReadoutsDifferencesAndIntegral)
{
  SetPoints({{0, 1, 150, 0, 0, 0, 50, 10}, {1, 1, -2, 0, 0, 0, 51, 10}, {2, 1, 65535, 0, 0, 0, 52, 10}});
  // The last argument is an index into the profile points; index 2 holds column 2, row 1.
  const CursorReadout one = ReadCursor(kHorizontalProfile, 2, 0), two = ReadCursor(kHorizontalProfile, 2, 2);
  ASSERT_TRUE(one.valid && two.valid);
  // Sample steps of 100 Angstrom; counts are their codes.
  EXPECT_EQ(one.xText, "  0.00");
  EXPECT_EQ(one.yText, "100.00");
  EXPECT_NE(one.yUnit.find('\xC5'), std::string::npos);
  EXPECT_EQ(one.zText, "150.00");
  EXPECT_EQ(one.zUnit, "cnts");
  EXPECT_TRUE(one.marksImage);
  EXPECT_EQ(two.column, 2);
  EXPECT_EQ(two.row, 1);
  const CursorDifferences d = DifferenceOfCursors(kHorizontalProfile, 2, one, two);
  EXPECT_EQ(d.dx, "200.00");
  EXPECT_EQ(d.dy, "  0.00");
  // 65535 - 150, second cursor minus first.
  EXPECT_EQ(d.dz, "65385.00");
  EXPECT_EQ(d.length, "65385.31");  // sqrt(200^2 + 65385^2)
  EXPECT_EQ(d.lateral, 200.0);

  // Point spacing 200 / 2 Angstrom = 10 nm: 10 x (150 - 2 + 65535), either way round.
  for (auto [a, b] : {std::pair{0, 2}, {2, 0}}) {
    const CursorIntegral i = IntegralBetweenCursors(kHorizontalProfile, 2, a, b, d.lateral);
    EXPECT_EQ(i.label, "Integral between cursors");
    EXPECT_EQ(i.value, "656830.00");
    EXPECT_EQ(i.unit, "cnts*nm");
  }
  // Equal indices leave no interval to divide the lateral distance by.
  EXPECT_FALSE(IntegralBetweenCursors(kHorizontalProfile, 2, 1, 1, 0).shown) << "both cursors on one point";

  struct Case {
    const char* name;
    int kind;
    int dataType;
    const char* label;
    const char* unit;
  } const cases[] = {
      {"distribution", kDistribution, 11, "Sum over Z within cursors", "samples"},
      {"spectrum", kHorizontalSpectrum, 11, "Sum over Z within cursors", "%*Hz"},
      {"height profile", kHorizontalProfile, 1, "Integral between cursors", "nm*nm"},
  };
  for (const Case& c : cases) {
    BufferAt(2).source_mode = c.dataType;
    const CursorIntegral i = IntegralBetweenCursors(c.kind, 2, 0, 2, 200.0);
    EXPECT_EQ(i.label, c.label) << c.name;
    EXPECT_EQ(i.unit, c.unit) << c.name;
    // 150 - 2 + 65535 = 65683, with the lateral distance of 200 left out. The height profile is
    // checked for label and unit only.
    if (c.kind != kHorizontalProfile) {
      EXPECT_EQ(i.value, "65683.00") << c.name << ": the plain sum of the values";
    }
  }
}

}  // namespace
}  // namespace quorra
