// The oversampling choice worked out without its dialog: the maximum factor from the count, rate
// and base count, the factors cut down to it, which buttons may be chosen and which one shows the
// factor, the figures, and where the graph's marks stand.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/oversampling.h"

namespace quorra {
namespace {

TEST(Oversampling, RedrawTable)
{
  struct Case {
    int32_t count;
    float rate;
    int32_t base;
    int32_t input, output;
    uint8_t scanning;
    int32_t maximum, inputAfter, outputAfter;
    bool enabled[7];
    int checkedInput, checkedOutput;
    const char *pointRate, *baseCount, *twiceCount, *maximumText;
  };
  // Hand-computed: 1e6 / (count x rate) / base, truncated; 4122 = base x maximum / (input + 1).
  const Case cases[] = {
      // 1e6 / 1000 / 2 = 500: every button, nothing cut; 2 x 500 / 9 = 111.1111...
      {100, 10.0f, 2, 8, 32, 0, 500, 8, 32, {1, 1, 1, 1, 1, 1, 1}, 3, 5, "111.1111", "2", "200", "500"},
      // 1e6 / 50000 / 3 = 6.67 -> 6: 8, 16 and 32 greyed; 16 cut to 6 shows on "max"; 18 / 7.
      {1000, 50.0f, 3, 16, 4, 0, 6, 6, 4, {1, 1, 1, 0, 0, 0, 1}, 6, 2, "2.571429", "3", "2000", "6"},
      // 1e6 / 1e6 / 1 = 1: only the first and the last button; 32 cut to 1.
      {1000000, 1.0f, 1, 0, 32, 1, 1, 0, 1, {1, 0, 0, 0, 0, 0, 1}, 0, 6, "1", "1", "2000000", "1"},
      // Less than one fits: still 1.
      {1000000, 3.0f, 5, 2, 0, 0, 1, 1, 0, {1, 0, 0, 0, 0, 0, 1}, 6, 0, "2.5", "5", "2000000", "1"},
      // 1e6 / 2.1 / 7 = 68027.2 -> 68027; 7 x 68027 / 3 = 158729.67.
      {3, 0.7f, 7, 2, 16, 0, 68027, 2, 16, {1, 1, 1, 1, 1, 1, 1}, 1, 4, "158729.7", "7", "6", "68027"},
      // No count yet: no division by zero, the maximum is 1.
      {0, 10.0f, 2, 4, 0, 0, 1, 1, 0, {1, 0, 0, 0, 0, 0, 1}, 6, 0, "1", "2", "0", "1"},
      {10, 0.0f, 0, 0, 0, 0, 1, 0, 0, {1, 0, 0, 0, 0, 0, 1}, 0, 0, "0", "0", "20", "1"},
  };
  for (const Case& c : cases) {
    OversamplingValues v;
    v.count = c.count, v.rate = c.rate, v.baseCount = c.base;
    v.inputFactor = c.input, v.outputFactor = c.output, v.scanning = c.scanning;
    v.maximum = -5;
    const OversamplingView view = RecomputeOversampling(v);
    SCOPED_TRACE(::testing::Message() << c.count << " " << c.rate << " " << c.base);
    EXPECT_EQ(v.maximum, c.maximum);
    EXPECT_TRUE(v.maximumChanged);
    EXPECT_EQ(v.inputFactor, c.inputAfter);
    EXPECT_EQ(v.outputFactor, c.outputAfter);
    for (int row = 0; row < 2; ++row)
      for (int i = 0; i < 7; ++i) EXPECT_EQ(view.enabled[row][i], c.enabled[i]) << row << " " << i;
    EXPECT_EQ(view.checked[0], c.checkedInput);
    EXPECT_EQ(view.checked[1], c.checkedOutput);
    EXPECT_EQ(view.pointRate, c.pointRate);
    EXPECT_EQ(view.baseCount, c.baseCount);
    EXPECT_EQ(view.twiceCount, c.twiceCount);
    EXPECT_EQ(view.maximum, c.maximumText);
    EXPECT_EQ(view.locked, c.scanning != 0);
    RecomputeOversampling(v);
    EXPECT_FALSE(v.maximumChanged) << "same inputs, same maximum";
  }
}

TEST(Oversampling, ChoicesSetTheirRowUnlessAScanLocksThem)
{
  OversamplingValues v;
  v.maximum = 12;
  struct Step {
    int id;
    bool taken;
    int32_t input, output;
  };
  const Step steps[] = {
      {4109, true, 0, 0},   {4110, true, 2, 0},   {4114, true, 32, 0}, {4115, true, 12, 0},
      {4133, true, 12, 8},  {4136, true, 12, 12}, {4130, true, 12, 0}, {4116, false, 12, 0},
      {4129, false, 12, 0}, {4137, false, 12, 0}, {4112, true, 8, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(ChooseOversampling(v, s.id), s.taken) << s.id;
    EXPECT_EQ(v.inputFactor, s.input) << s.id;
    EXPECT_EQ(v.outputFactor, s.output) << s.id;
  }
  v.scanning = 1;
  EXPECT_FALSE(ChooseOversampling(v, 4111));
  EXPECT_FALSE(ChooseOversampling(v, 4136));
  EXPECT_EQ(v.inputFactor, 8);
  EXPECT_EQ(v.outputFactor, 0);
}

TEST(Oversampling, MarksSpreadEvenlyUpAndRightFromTheAxes)
{
  struct Case {
    int n, left, bottom, width, height;
    std::vector<std::pair<int, int>> marks;
  };
  const Case cases[] = {
      // x = 40 + i x 260 / 4, y = 160 - i x 160 / 4
      {3, 0, 200, 300, 200, {{105, 120}, {170, 80}, {235, 40}}},
      // a graph lower than its margin: |30 - 40| = 10; x = 50 + i x 210 / 3, y = 60 - i x 10 / 3
      {2, 10, 100, 250, 30, {{120, 57}, {190, 54}}},
      {0, 0, 200, 300, 200, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> got;
    for (const OversamplingMark& m : OversamplingMarks(c.n, c.left, c.bottom, c.width, c.height))
      got.push_back({m.x, m.y});
    EXPECT_EQ(got, c.marks) << c.n;
  }
}

}  // namespace
}  // namespace quorra
