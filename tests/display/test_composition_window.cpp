// The layout editor's commands on one composition: windows kept inside the 1280 x 1024 area as
// rectangles, adding, squaring, sizing like window 1 and aligning to window 1.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "display/composition_window.h"

namespace quorra::test {
namespace {

constexpr int kComposition = 2;

struct CompositionFixture : ::testing::Test {
  WindowComposition table{};
  float* W(int window) { return table.windows[kComposition * kWindowsPerComposition + window]; }
  void Frame(int window, float x, float y, float width, float height)
  {
    float* w = W(window);
    w[0] = 1.0f;
    w[2] = x;
    w[3] = y;
    w[4] = width;
    w[5] = height;
  }
  std::vector<float> FrameOf(int window) { return {W(window)[2], W(window)[3], W(window)[4], W(window)[5]}; }
};

TEST_F(CompositionFixture, AddTakesTheFirstUnframedWindowUntilAllTwentyAreFramed)
{
  Frame(0, 10, 100, 50, 50);
  float* second = W(1);
  second[2] = 1300;  // stored geometry from an earlier use, partly outside the area
  second[3] = 5;
  second[4] = 30;
  second[5] = 40;
  second[7] = -3;
  second[8] = 2000;
  second[9] = 10;
  second[10] = 10;
  EXPECT_EQ(AddCompositionWindow(table, kComposition), 1);
  EXPECT_EQ(second[0], 1.0f);
  EXPECT_EQ(second[13], 1.0f);
  // x within 0 .. 1260, y within 20 .. 1004, the sides within 20 .. 1280 and 20 .. 1024.
  EXPECT_EQ(FrameOf(1), (std::vector<float>{1260, 20, 30, 40}));
  EXPECT_EQ((std::vector<float>{second[7], second[8], second[9], second[10]}), (std::vector<float>{0, 1004, 20, 20}));

  for (int w = 2; w < kWindowsPerComposition; ++w) Frame(w, 0, 100, 50, 50);
  const WindowComposition full = table;
  EXPECT_EQ(AddCompositionWindow(table, kComposition), -1);
  // Ints and floats without padding, bit for bit.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
  EXPECT_EQ(std::memcmp(&full, &table, sizeof table), 0) << "nothing added to a full composition";
}

TEST_F(CompositionFixture, SquareAndEqualToWindowOne)
{
  Frame(0, 0, 100, 33.7f, 44.2f);
  Frame(1, 200, 100, 80, 20);
  W(1)[13] = 1.0f;
  W(1)[9] = 10;
  W(1)[10] = 12;
  W(5)[4] = 7;  // not framed: left alone
  W(5)[5] = 9;
  MakeCompositionEqualToFirst(table, kComposition);
  EXPECT_EQ(FrameOf(1), (std::vector<float>{200, 100, 33, 44}));
  EXPECT_EQ((std::vector<float>{W(1)[9], W(1)[10]}), (std::vector<float>{10, 12})) << "window 1 shows no image";

  W(0)[13] = 1.0f;
  W(0)[9] = 70.9f;
  W(0)[10] = 80.1f;
  MakeCompositionEqualToFirst(table, kComposition);
  EXPECT_EQ((std::vector<float>{W(1)[9], W(1)[10]}), (std::vector<float>{70, 80}));

  Frame(1, 200, 100, 80, 20);
  MakeCompositionSquare(table, kComposition);
  EXPECT_EQ(FrameOf(1), (std::vector<float>{200, 100, 20, 20}));
  EXPECT_EQ((std::vector<float>{W(5)[4], W(5)[5]}), (std::vector<float>{7, 9}));
}

TEST_F(CompositionFixture, AlignJoinsTheColumnOrRowOfWindowOne)
{
  struct Case {
    const char* what;
    float x2, y2;
    std::vector<float> expected;  // window 2's frame afterwards
  } cases[] = {
      // Window 1: left 100, bottom 200.5, 50 x 60; gap 8: below it the bottom is
      // 200.5 + 60 + 8 = 268.5, rounded up to 269.
      {"19 right of window 1: its column", 119, 500, {100, 269, 40, 30}},
      {"20 right: not the column, nor the row", 120, 500, {120, 500, 40, 30}},
      {"19 below: its row, beside it at 100 + 50 + 8", 400, 219.5f, {158, 200.5f, 40, 30}},
  };
  for (const Case& c : cases) {
    table = {};
    Frame(0, 100, 200.5f, 50, 60);
    Frame(1, c.x2, c.y2, 40, 30);
    AlignCompositionToFirst(table, kComposition, 8);
    EXPECT_EQ(FrameOf(1), c.expected) << c.what;
  }

  // Pairs snap after the first pass: window 3 far from window 1 shares window 2's left.
  table = {};
  Frame(0, 100, 200, 50, 60);
  Frame(1, 600, 700, 40, 30);
  Frame(2, 610, 900, 40, 30);
  W(3)[2] = 605;  // unframed windows take no part
  W(3)[3] = 900;
  AlignCompositionToFirst(table, kComposition, 8);
  EXPECT_EQ(FrameOf(1), (std::vector<float>{600, 700, 40, 30}));
  EXPECT_EQ(FrameOf(2), (std::vector<float>{600, 900, 40, 30}));
  EXPECT_EQ(W(3)[2], 605);
}

}  // namespace
}  // namespace quorra::test
