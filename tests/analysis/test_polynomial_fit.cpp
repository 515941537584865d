// Levelling by polynomial fits: exact surfaces come out flat at 32768, the fit points follow the
// mask rules, the stored tables evaluate to the fitted surface, and the commands keep history.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/filter_engine.h"
#include "analysis/polynomial_fit.h"
#include "analysis_test_support.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;

// Builds a row-major image of f rounded to the nearest code. f must stay within 0..65535, because
// the cast to 16 bits does not clamp.
std::vector<uint16_t> Surface(int32_t columns, int32_t rows, const std::function<double(double, double)>& f)
{
  std::vector<uint16_t> s(size_t(columns) * size_t(rows));
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x) s[size_t(y) * columns + x] = static_cast<uint16_t>(std::lround(f(x, y)));
  return s;
}

// A levelled sample is its residual plus 32768. One code of tolerance absorbs the rounding of the
// source surface, which no polynomial fit can remove.
void ExpectFlat(const std::vector<uint16_t>& s, const char* what)
{
  int worst = 0;
  for (uint16_t v : s) worst = std::max(worst, std::abs(int(v) - 32768));
  EXPECT_LE(worst, 1) << what;
}

double Plane(double x, double y)
{
  return 1000 + 3 * x + 5 * y;
}
// Order 3 and order 4 surfaces over a 256 x 256 image, u = x / 255 and v = y / 255.
double Cubic(double x, double y)
{
  const double u = x / 255, v = y / 255;
  return 30000 + 9000 * u * u * u - 7000 * v * v * v + 4000 * u * u * v - 3000 * u * v * v +
         2500 * u * u * u * v * v * v;
}
// The (u v)^4 part is the highest product term of a 4 by 4 order fit, number 24, so a fit that
// loses its last term cannot flatten this surface.
double Quartic(double x, double y)
{
  const double u = x / 255, v = y / 255;
  return 30000 + 8000 * std::pow(u, 4) - 5000 * std::pow(v, 4) + 6000 * u * u * v * v + 3000 * std::pow(u * v, 4) -
         2000 * u * std::pow(v, 3) + 1500 * u;
}
// A different cubic in x on every row: the line-by-line flatten of order 3 removes each.
double RowCubics(double x, double y)
{
  const double u = x / 63;
  return 20000 + 100 * y + (3000 + 40 * y) * u * u * u - 2000 * u * u + 500 * u;
}

TEST_F(AnalysisBuffers, LevellingFlattensExactPolynomialsAtTheCentreCode)
{
  struct Case {
    const char* name;
    int32_t columns, rows;
    double (*f)(double, double);
    int mode, xOrder, yOrder, lastTerm;
  };
  // lastTerm is the index of the last coefficient, (xOrder + 1) * (yOrder + 1) - 1: orders 3 and 3
  // give 4 * 4 - 1 = 15. Line fits have yOrder 0, which leaves lastTerm equal to xOrder.
  const Case cases[] = {
      {"plane, surface n = 1", 64, 64, Plane, kLevelSurfaceMode, 1, 1, 3},
      {"plane, lines n = 1", 64, 64, Plane, kFlattenLinesMode, 1, 0, 1},
      {"cubic surface n = 3", 256, 256, Cubic, kLevelSurfaceMode, 3, 3, 15},
      {"quartic surface n = 4", 256, 256, Quartic, kLevelSurfaceMode, 4, 4, 24},
      {"row cubics, lines n = 3", 64, 16, RowCubics, kFlattenLinesMode, 3, 0, 3},
  };
  for (const Case& c : cases) {
    Fill(0, c.columns, c.rows, Surface(c.columns, c.rows, c.f)).drawmode = 0;
    LevelRequest request;
    request.mode = c.mode;
    request.xOrder = c.xOrder;
    request.yOrder = c.yOrder;
    request.lastTerm = c.lastTerm;
    const LevelOutcome outcome = LevelFlattenBuffers(request);
    EXPECT_FALSE(outcome.failed) << c.name;
    ExpectFlat(Samples(0), c.name);
  }
  // Successful levelling must not raise a message box in any of the cases.
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(AnalysisBuffers, StoredTablesEvaluateInRawSampleCoordinates)
{
  // The display evaluates sum C(k) x^xexp(k) y^yexp(k) from the three f32 tables.
  BufferRecord& r = Fill(0, 256, 256, Surface(256, 256, Quartic));
  LevelRequest request;
  request.xOrder = request.yOrder = 4;
  request.lastTerm = 24;
  request.subtract = false;
  const std::vector<uint16_t> before = Samples(0);
  LevelFlattenBuffers(request);
  EXPECT_EQ(Samples(0), before) << "without subtract only the tables change";
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {100, 37}, {13, 200}}) {
    double f = 0;
    // x and y are plain sample positions 0..255, not the scaled u and v of Quartic, so the stored
    // coefficients must already include that scaling. At (0, 0) only the constant term counts,
    // which relies on Power(0, 0) being 1.
    for (int k = 0; k < 25; ++k) f += r.fit_coefficients[k] * Power(x, r.fit_terms_a[k]) * Power(y, r.fit_terms_b[k]);
    EXPECT_NEAR(f, Quartic(x, y), 1.0) << x << "," << y;
  }
}

TEST(PolynomialFit, TermNumberingAndPower)
{
  FitTables t;
  // A stale value beyond the six terms in use shows that writing the exponents also clears old
  // coefficients; otherwise a smaller fit could carry terms left over from a larger one.
  t.coefficient[24] = 7;
  WriteFitExponents(2, 1, t);
  // k = i * (yOrder + 1) + j: (0,0) (0,1) (1,0) (1,1) (2,0) (2,1), the rest zero.
  const float xs[6] = {0, 0, 1, 1, 2, 2}, ys[6] = {0, 1, 0, 1, 0, 1};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(t.xExponent[k], xs[k]) << k;
    EXPECT_EQ(t.yExponent[k], ys[k]) << k;
  }
  for (int k = 6; k < 25; ++k) EXPECT_EQ(t.xExponent[k] + t.yExponent[k], 0.0f) << k;
  EXPECT_EQ(t.coefficient[24], 0.0f);
  EXPECT_EQ(Power(0, 0), 1.0);
  EXPECT_EQ(Power(3, 1), 3.0);
  EXPECT_EQ(Power(3, 2), 9.0);
  EXPECT_EQ(Power(2, 3), 8.0);
}

int CountPoints(const std::vector<uint8_t>& m)
{
  return int(std::count(m.begin(), m.end(), 1));
}

// The grid is 9 x 9 and a sample's index is y * 9 + x. Columns and rows 0, 4 and 8 give the nine
// basic points 0, 4, 8, 36, 40, 44, 72, 76 and 80; each selection then adds to or removes from
// these.
TEST(PolynomialFit, FitPointMaskFollowsGridScannedPartAndAreas)
{
  struct Case {
    const char* name;
    FitPointSelection sel;
    int points;
    std::vector<int> mustHave;  // sample indexes in the fit
  };
  FitPointSelection lines;
  lines.lineByLine = true;
  lines.validCount = 3;  // line mode ignores the scanned part
  FitPointSelection scanned;
  // Ten valid samples are indexes 0..9 from the start, or 71..80 when scanned backwards. Either
  // range holds three grid points.
  scanned.validCount = 10;
  FitPointSelection backwards = scanned;
  backwards.scannedBackwards = true;
  FitPointSelection reference;
  reference.hasReference = true;
  // The corners are given in reverse order and must be sorted first: columns and rows 2..6 contain
  // just the grid point (4, 4), index 40.
  reference.reference = {6, 6, 2, 2};
  FitPointSelection degenerate;
  degenerate.hasReference = true;
  // Both x edges are 2, so the rectangle has no width and is ignored rather than leaving the fit
  // without points.
  degenerate.reference = {2, 2, 2, 6};
  FitPointSelection excluded;
  // Points on the border stay in the fit, so of the nine grid points this rectangle removes just
  // (4, 4).
  excluded.exclusions = {{0, 0, 8, 8}};
  const Case cases[] = {
      {"every 4th column and row", {}, 9, {0, 4, 8, 36, 80}},
      {"every 4th column, every row", lines, 27, {9, 13, 17}},
      {"scanned from the first sample", scanned, 3, {0, 4, 8}},
      {"scanned from the last sample", backwards, 3, {72, 76, 80}},
      {"reference keeps its edges", reference, 1, {40}},
      {"degenerate reference keeps all", degenerate, 9, {}},
      {"exclusion removes the inside only", excluded, 8, {0, 8, 72, 80}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> mask = BuildFitPointMask(9, 9, c.sel);
    EXPECT_EQ(CountPoints(mask), c.points) << c.name;
    for (int i : c.mustHave) EXPECT_EQ(mask[size_t(i)], 1) << c.name << " index " << i;
  }
}

TEST_F(AnalysisBuffers, EachBufferOfTheScopeFitsOverItsOwnGeometry)
{
  // Two buffers of one group with different sizes: each is levelled over its own fit points.
  Fill(0, 64, 64, Surface(64, 64, Plane));
  // The slopes differ from those of buffer 0, so reusing the first buffer's fit would leave this
  // one visibly tilted.
  Fill(1, 40, 24, Surface(40, 24, [](double x, double y) { return 5000 + 7 * x - 2 * y; }));
  BufferAt(1).Group_id = BufferAt(0).Group_id;
  // Levelling works on the raw codes, so a buffer shown in another mode is switched to drawmode 0
  // and counted in switchedToRaw.
  BufferAt(1).drawmode = 2;
  LevelRequest request;
  // Scope 2 takes in the buffers that share the named buffer's Group_id, which is why buffer 1 was
  // given that of buffer 0.
  request.scope = 2;
  const LevelOutcome outcome = LevelFlattenBuffers(request);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.switchedToRaw, 1);
  EXPECT_EQ(BufferAt(1).drawmode, 0);
  ExpectFlat(Samples(0), "64 x 64");
  ExpectFlat(Samples(1), "40 x 24");
  EXPECT_EQ(BufferAt(0).filter_history[0], 'B');
  EXPECT_EQ(BufferAt(1).filter_history_index, 0) << "history goes to the named buffer only";
}

TEST_F(AnalysisBuffers, AFailedLineFitStopsThatBufferAndLeavesCorrectedRows)
{
  Fill(0, 16, 6, Surface(16, 6, Plane));
  const std::vector<uint16_t> before = Samples(0);
  LevelRequest request;
  request.mode = kFlattenLinesMode;
  request.xOrder = 1;
  request.yOrder = 0;
  request.lastTerm = 1;
  // Exclusion edges remain in the fit, so the rectangle starts at column -1 and ends at 16 to
  // cover columns 0..15 completely. Rows 2 and 4 lie on its edges and keep their points.
  request.areas.exclusions = {{-1, 2, 16, 4}};  // row 3 lies strictly inside: no points left
  const LevelOutcome outcome = LevelFlattenBuffers(request);
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Fault generating fitting constants"});
  for (int x = 0; x < 16; ++x) {
    EXPECT_NEAR(Samples(0)[size_t(2 * 16 + x)], 32768, 1) << "row 2 was levelled";
    EXPECT_EQ(Samples(0)[size_t(3 * 16 + x)], before[size_t(3 * 16 + x)]) << "row 3 kept";
    // Row 5 has fit points of its own, but rows are handled in order and the failure at row 3 ends
    // the work on this buffer.
    EXPECT_EQ(Samples(0)[size_t(5 * 16 + x)], before[size_t(5 * 16 + x)]) << "row 5 kept";
  }
  // The history entry is written even though the fit failed, since rows 0 to 2 have already been
  // changed.
  EXPECT_EQ(BufferAt(0).filter_history[0], '@');
}

TEST_F(AnalysisBuffers, ResidualsWrapByTheLowSixteenBits)
{
  // A step the plane cannot follow: residuals beyond +-32767 wrap instead of clamping.
  std::vector<uint16_t> s(64 * 64, 0);
  // The step runs along x and is the same in every row, so the fitted plane has no slope in y and
  // checking row 0 is enough.
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i % 64) < 32 ? 0 : 65535;
  Fill(0, 64, 64, s);
  LevelRequest request;
  request.xOrder = request.yOrder = 1;
  request.lastTerm = 3;
  LevelFlattenBuffers(request);
  // Fit points x = 0, 4, .., 60: the plane is 32767.5 + 1542 (x - 30). Column 0: 0 - (-13492.5)
  // + 32768; column 31: 0 - 34309.5 + 32768 = -1541.5, wrapped to 63995; column 63: 14649.5.
  EXPECT_NEAR(Samples(0)[0], 46260, 1);
  // This column tells wrapping from clamping: -1541.5 + 65536 is about 63995, whereas clamping
  // would give 0. Columns 0 and 63 stay in range either way.
  EXPECT_NEAR(Samples(0)[31], 63995, 1);
  EXPECT_NEAR(Samples(0)[63], 14649, 1);
}

}  // namespace
}  // namespace quorra
