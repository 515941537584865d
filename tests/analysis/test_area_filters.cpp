// The filter engine and buffer arithmetic on small images with values worked out by hand, over
// the whole image and over a processing rectangle, including the kept quirks of the original
// arithmetic (in-place sweeps, the "SE" divisor of 4, the 16-bit sharpen difference, blending
// only at a percentage other than 100).
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/area_filters.h"
#include "analysis/filter_engine.h"
#include "analysis_test_support.h"
#include "display/buffer_info.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;
using Codes = std::vector<uint16_t>;

struct FilterCase {
  const char* name;
  int32_t columns, rows;
  Codes input;
  FilterRequest request;
  Codes expected;
};

FilterRequest Request(int code, int parameter = 0, float percent = 100.0f)
{
  FilterRequest r;
  r.code = code;
  r.parameter = parameter;
  r.percent = percent;
  return r;
}

FilterRequest MedianIn(int code, SampleRect region, float percent = 100.0f)
{
  FilterRequest r = Request(code, 2, percent);
  r.region = region;
  return r;
}

FilterRequest Matrix(int kind, float multiplier = 1.0f, float offset = 0.0f)
{
  FilterRequest r = Request(kMatrixCode, kind);
  r.weightA = multiplier;
  r.weightB = offset;
  return r;
}

TEST_F(AnalysisBuffers, FilterCodesGiveHandComputedSamples)
{
  const Codes spike3x3 = {0, 0, 0, 0, 90, 0, 0, 0, 0};
  const Codes spikes5x5 = {0, 0, 0, 0, 0, 0, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900, 0, 0, 0, 0, 0, 0};
  const FilterCase cases[] = {
      // Running means in place: (0+90+0)/3 = 30, (30+0+90)/3 = 40, (40+90+0)/3 = 43.
      {"smooth x, P 3", 5, 1, {0, 90, 0, 90, 0}, Request(kSmoothXCode, 3), {0, 30, 40, 43, 0}},
      {"smooth y, P 3", 1, 5, {0, 90, 0, 90, 0}, Request(kSmoothYCode, 3), {0, 30, 40, 43, 0}},
      {"smooth x, P 1 keeps", 5, 1, {0, 90, 0, 90, 0}, Request(kSmoothXCode, 1), {0, 90, 0, 90, 0}},
      {"smooth x, P 0 raised to 1", 5, 1, {0, 90, 0, 90, 0}, Request(kSmoothXCode, 0), {0, 90, 0, 90, 0}},
      // w - s + 32768 with the means above.
      {"high-pass x, P 3, 100 %",
       5,
       1,
       {0, 90, 0, 90, 0},
       Request(kHighPassXCode, 3),
       {32768, 32828, 32728, 32815, 32768}},
      // (w - s) p + w (1 - p) at 50 %: (90 - 30) / 2 + 45 = 75, -20 + 0 = -20 -> 65516, 23.5 + 45.
      {"high-pass x, P 3, 50 %", 5, 1, {0, 90, 0, 90, 0}, Request(kHighPassXCode, 3, 50.0f), {0, 75, 65516, 68, 0}},
      {"median x on three rows",
       5,
       3,
       {5, 1, 9, 3, 7, 5, 1, 9, 3, 7, 5, 1, 9, 3, 7},
       Request(kMedianXCode),
       {5, 5, 3, 7, 7, 5, 5, 3, 7, 7, 5, 5, 3, 7, 7}},
      {"median y on three columns",
       3,
       5,
       {5, 5, 5, 1, 1, 1, 9, 9, 9, 3, 3, 3, 7, 7, 7},
       Request(kMedianYCode),
       {5, 5, 5, 5, 5, 5, 3, 3, 3, 7, 7, 7, 7, 7, 7}},
      {"median 3 x 3, 100 %", 3, 3, spike3x3, Request(kMedian3x3Code), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"median 3 x 3 blends at 50 %", 3, 3, spike3x3, Request(kMedian3x3Code, 0, 50.0f), {0, 0, 0, 0, 45, 0, 0, 0, 0}},
      {"median 3 x 3 at 0 % keeps", 3, 3, spike3x3, Request(kMedian3x3Code, 0, 0.0f), spike3x3},
      // Only the interior of the rectangle changes: the spike at (1,1) goes, (3,3) stays.
      {"median 3 x 3 in a rectangle", 5, 5, spikes5x5, MedianIn(kMedian3x3Code, {0, 0, 3, 3}), {0, 0, 0, 0, 0,   0, 0,
                                                                                                0, 0, 0, 0, 0,   0, 0,
                                                                                                0, 0, 0, 0, 900, 0, 0,
                                                                                                0, 0, 0, 0}},
      // A corner dragged far past the image is clamped: the whole interior is filtered.
      {"median rectangle clamped", 5, 5, spikes5x5, MedianIn(kMedian3x3Code, {0, 0, 4000, 4000}), Codes(25, 0)},
      {"median rectangle outside", 5, 5, spikes5x5, MedianIn(kMedian3x3Code, {40, 40, 90, 90}), spikes5x5},
      {"invert", 4, 1, {1, 0, 32768, 65535}, Request(kInvertCode), {65535, 0, 32768, 1}},
      {"mirror keeps the middle row", 2, 3, {1, 2, 3, 4, 5, 6}, Request(kMirrorCode), {5, 6, 3, 4, 1, 2}},
      // s(r, c) = w(c, columns - 1 - r).
      {"rotate", 2, 2, {1, 2, 3, 4}, Request(kRotateCode), {2, 4, 1, 3}},
      // A zero user matrix leaves the padded array: samples * multiplier + offset.
      {"user matrix of zeros", 2, 2, {100, 200, 300, 400}, Matrix(kUserMatrixKind, 2.0f, 5.0f), {205, 405, 605, 805}},
      // L = -4 * 100 at the centre (65136 as a code), then the edges repeat it.
      {"Laplace", 3, 3, {0, 0, 0, 0, 100, 0, 0, 0, 0}, Matrix(kLaplaceKind), Codes(9, 65136)},
      // In-place anti-diagonal sweep divided by 4 (worked through cell by cell).
      {"SE sweeps with divisor 4", 2, 2, {10, 200, 3000, 40000}, Matrix(6), {64734, 5418, 54437, 39951}},
      {"X rows with divisor 8", 2, 2, {10, 200, 3000, 40000}, Matrix(8), {6107, 15340, 2494, 8282}},
  };
  for (const FilterCase& c : cases) {
    Fill(0, c.columns, c.rows, c.input);
    RunFilterEngine(1, 0, c.request);
    EXPECT_EQ(Samples(0), c.expected) << c.name;
    EXPECT_EQ(BufferAt(0).filter_history[0], uint8_t(c.request.code)) << c.name;
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// The buffer's "Image Filter" row after real filter steps: newest first, and with more than eight
// steps only the last eight remain.
TEST_F(AnalysisBuffers, TheImageFilterRowListsTheStepsRunNewestFirst)
{
  Fill(0, 2, 2, {1, 2, 3, 4});
  RunFilterEngine(1, 0, Request(kInvertCode));
  RunFilterEngine(1, 0, Request(kRotateCode));
  EXPECT_EQ(ProcessingHistoryText(BufferAt(0)), "Ro Iv ");
  for (int i = 0; i < 4; ++i) {
    RunFilterEngine(1, 0, Request(kMirrorCode));
    RunFilterEngine(1, 0, Request(kRotateCode));
  }
  EXPECT_EQ(ProcessingHistoryText(BufferAt(0)), "Ro Mi Ro Mi Ro Mi Ro Mi ");
  RunFilterEngine(1, 0, Request(kInvertCode));
  EXPECT_EQ(ProcessingHistoryText(BufferAt(0)), "Iv Ro Mi Ro Mi Ro Mi Ro ");
  EXPECT_TRUE(BoxTexts().empty());
}

// The "X" matrix on images large enough for any vectorised form, of odd sizes, against its
// definition worked through cell by cell: the image padded with three cells of edge repetition
// on every side, swept in place row by row, each cell (bottom row - top row, weights 1 2 1) / 8
// truncated, then times the multiplier plus the offset into the code.
TEST_F(AnalysisBuffers, MatrixXSweepsInPlaceOnLargeImages)
{
  struct Size {
    int32_t columns, rows;
    float multiplier, offset;
  } const sizes[] = {{37, 23, 1.0f, 0.0f}, {64, 64, 1.0f, 0.0f}, {203, 9, 2.0f, 100.0f}};
  for (const Size& size : sizes) {
    const int32_t c = size.columns, r = size.rows, pc = c + 6;
    Codes input(size_t(c) * r);
    uint32_t seed = 7u + uint32_t(c);
    for (uint16_t& code : input) {
      seed = seed * 1664525u + 1013904223u;
      code = uint16_t(seed >> 16);
    }
    std::vector<int64_t> cells(size_t(pc) * (r + 6));
    for (int32_t y = 0; y < r + 6; ++y)
      for (int32_t x = 0; x < pc; ++x)
        cells[size_t(y) * pc + x] = input[size_t(std::clamp(y - 3, 0, r - 1)) * c + std::clamp(x - 3, 0, c - 1)];
    for (int32_t y = 1; y <= r + 4; ++y)
      for (int32_t x = 1; x <= c + 4; ++x) {
        auto at = [&](int32_t dx, int32_t dy) { return cells[size_t(y + dy) * pc + x + dx]; };
        cells[size_t(y) * pc + x] = (at(-1, 1) + 2 * at(0, 1) + at(1, 1) - at(-1, -1) - 2 * at(0, -1) - at(1, -1)) / 8;
      }
    Fill(0, c, r, input);
    RunFilterEngine(1, 0, Matrix(8, size.multiplier, size.offset));
    // The outermost ring then repeats its inner neighbours; the interior is the sweep's.
    int wrong = 0;
    for (int32_t y = 1; y < r - 1; ++y)
      for (int32_t x = 1; x < c - 1; ++x) {
        const int64_t cell = cells[size_t(y + 3) * pc + x + 3];
        const uint16_t expected = uint16_t(int64_t(cell * size.multiplier + size.offset));
        wrong += Samples(0)[size_t(y) * c + x] != expected;
      }
    EXPECT_EQ(wrong, 0) << c << " x " << r;
  }
}

TEST_F(AnalysisBuffers, SharpenUsesTheSixteenBitDifferenceAndKeepsNoHistory)
{
  struct Case {
    const char* name;
    Codes input;
    float factor;
    Codes expected;
  } const cases[] = {
      // d = 100 - 50 = 50: 50 + 2 * 50.
      {"plain", {100, 50}, 2.0f, {100, 150}},
      // d = 0 - 40000 = -40000, as int16 25536: 40000 + 25536 = 65536, low bits 0.
      {"int16 wrap", {0, 40000}, 1.0f, {0, 0}},
  };
  for (const Case& c : cases) {
    Fill(0, 2, 1, c.input);
    FilterRequest q = Request(kSharpenCode);
    q.weightB = c.factor;
    RunFilterEngine(1, 0, q);
    EXPECT_EQ(Samples(0), c.expected) << c.name;
    EXPECT_EQ(BufferAt(0).filter_history_index, 0) << c.name;
  }
}

TEST_F(AnalysisBuffers, ScopeDecidesWhichBuffersAreFilteredAndMarked)
{
  for (int b = 0; b < 4; ++b) Fill(b, 2, 1, {1, 2});
  BufferAt(1).Group_id = BufferAt(0).Group_id;
  BufferAt(2).on_screen = 1;
  StoreValidCount(BufferAt(3), 0);  // an empty buffer is never filtered
  struct Case {
    int scope;
    bool filtered[4];
  } const cases[] = {{1, {true, false, false, false}},     {2, {true, true, false, false}},
                     {3, {false, false, true, false}},     {4, {true, true, true, false}},
                     {0x201, {true, false, false, false}}, {7, {false, false, false, false}}};
  for (const auto& c : cases) {
    for (int b = 0; b < 4; ++b) {
      Samples(b) = {1, 2};
      BufferAt(b).process_state = 0;
    }
    RunFilterEngine(c.scope, 0, Request(kInvertCode));
    for (int b = 0; b < 4; ++b) {
      EXPECT_EQ(Samples(b)[0], c.filtered[b] ? 65535 : 1) << "scope " << c.scope << " buffer " << b;
      EXPECT_EQ(BufferAt(b).process_state, c.filtered[b] ? 15 : 0) << "scope " << c.scope << " buffer " << b;
    }
  }
}

TEST_F(AnalysisBuffers, ImagesTheFiltersCannotTakeStayInBounds)
{
  // Rotation of a non-square image is refused with a message and changes nothing.
  Fill(0, 3, 2, {1, 2, 3, 4, 5, 6});
  RunFilterEngine(1, 0, Request(kRotateCode));
  EXPECT_EQ(Samples(0), (Codes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Only square images can be rotated."});
  // Every filter on images under 3 x 3, on tall and wide ones and on rows longer than 1,024
  // samples: the guard samples behind each image stay untouched (the sanitizer builds also
  // catch any read outside).
  const int codes[] = {kMedianXCode,    kMedianYCode, kMedian3x3Code, kSmoothXYCode,
                       kHighPassXYCode, kInvertCode,  kMirrorCode};
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {5, 3}, {3, 7}, {1500, 2}};
  for (const auto& size : sizes) {
    const int32_t columns = size.first, rows = size.second;
    const size_t n = size_t(columns) * size_t(rows);
    auto run = [&](const FilterRequest& q, const char* what) {
      Codes s(n + 8, 0xBEEF);
      for (size_t i = 0; i < n; ++i) s[i] = uint16_t(i * 37);
      Fill(0, columns, rows, s);
      Samples(0).resize(n + 8, 0xBEEF);
      BufferAt(0).samples = Samples(0).data();
      RunFilterEngine(1, 0, q);
      for (size_t i = n; i < n + 8; ++i) ASSERT_EQ(Samples(0)[i], 0xBEEF) << what << " " << columns << " x " << rows;
    };
    for (int code : codes) run(Request(code, 19, 50.0f), "code");
    for (int kind = 0; kind < 10; ++kind) run(Matrix(kind), "matrix kind");
    run(Matrix(kLaplaceKind), "Laplace");
    const float ones[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    FilterRequest user = Matrix(kUserMatrixKind);
    user.userMatrix = ones;
    run(user, "user matrix");
  }
}

TEST_F(AnalysisBuffers, ArithmeticBetweenBuffers)
{
  struct Case {
    const char* name;
    char op;
    bool bipolar;
    Codes a, b, expected;
    float factor = 1.0f;
  } const cases[] = {
      {"plus", '+', false, {10, 20}, {1, 2}, {11, 22}},
      {"minus adds 32767", '-', false, {10, 20}, {1, 2}, {32776, 32785}},
      {"times", '*', false, {10, 300}, {3, 300}, {30, 24464}},  // 90,000 keeps its low 16 bits
      {"divide, by zero gives 0", '/', false, {100, 100}, {4, 0}, {32792, 0}},
      {"divide bipolar, by zero gives 32768", '/', true, {32868, 32868}, {32772, 32768}, {32793, 32768}},
      {"factor", 'x', false, {10, 21}, {0, 0}, {25, 52}, 2.5f},
      {"copy", 'c', false, {7, 8}, {0, 0}, {7, 8}},
      {"unknown operator", '?', false, {7, 8}, {1, 1}, {99, 99}},
  };
  for (const Case& c : cases) {
    Fill(0, 2, 1, c.a);
    Fill(1, 2, 1, c.b);
    Fill(2, 2, 1, {99, 99});
    ArithmeticRequest q;
    q.source1 = 0;
    q.source2 = 1;
    q.destination = 2;
    q.op = c.op;
    q.bipolar = c.bipolar;
    q.factor = c.factor;
    q.region = {0, 0, 2, 1};
    BufferArithmetic(q);
    EXPECT_EQ(Samples(2), c.expected) << c.name;
    EXPECT_EQ(BufferAt(0).filter_history[0], 'r') << c.name;
  }
}

TEST_F(AnalysisBuffers, ArithmeticAverageAndRectangleClampedToEveryBuffer)
{
  // 'a' averages every buffer from the lower to the higher source, truncating toward zero.
  Fill(0, 3, 1, {1, 10, 100});
  Fill(1, 3, 1, {2, 10, 100});
  Fill(2, 3, 1, {4, 11, 100});
  Fill(3, 2, 1, {0, 0});  // destination narrower than the region
  ArithmeticRequest q;
  q.source1 = 2;
  q.source2 = 0;
  q.destination = 3;
  q.op = 'a';
  q.region = {-5, -5, 4000, 4000};
  BufferArithmetic(q);
  EXPECT_EQ(Samples(3), (Codes{2, 10}));
}

}  // namespace
}  // namespace quorra
