#include <gtest/gtest.h>

#include "../data/buffer_test_support.h"
#include "data/deferred_action.h"
#include "display/display_window.h"

using namespace quorra;

namespace {

class DisplayWindowTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    g_deferredAction = DeferredAction{};
  }
  void TearDown() override
  {
    g_deferredAction = DeferredAction{};
    BufferTest::TearDown();
  }
  // A display range lo .. hi with the window wlo .. whi.
  BufferRecord& Window(float lo, float hi, float wlo, float whi)
  {
    BufferRecord& r = Buffer(0);
    r.z_full_min = lo, r.z_full_max = hi, r.co_window_lo = wlo, r.co_window_hi = whi;
    return r;
  }
};

TEST_F(DisplayWindowTest, WidthSlidersSpanTheDecadesOfTheRange)
{
  const struct {
    float lo, hi;
    int ceiling, floor;
  } cases[] = {{0, 10, 1, -4}, {0, 5, 1, -4}, {-500, 500, 3, -2}, {0, 20000, 5, -1}, {0, 0, 1, -4}};
  for (const auto& c : cases) {
    const WidthScale s = DisplayWidthScale(Window(c.lo, c.hi, c.lo, c.hi));
    EXPECT_EQ(s.ceiling, c.ceiling) << c.lo << ".." << c.hi;
    EXPECT_EQ(s.floor, c.floor) << c.lo << ".." << c.hi;
  }
  BufferRecord& r = Window(0, 10, 0, 10);
  EXPECT_EQ(WidthSliderPosition(r, 10.0), 1000);
  EXPECT_EQ(WidthSliderPosition(r, 0.0001), 0);
  EXPECT_EQ(WidthSliderPosition(r, 0.1), 600);  // 3 of 5 decades
  EXPECT_NEAR(WidthAtSliderPosition(r, 600), 0.1, 1e-9);
  EXPECT_EQ(RangeScrollPosition(r, 2.5), 250);
  // An empty range gives the start, never a division by zero.
  EXPECT_EQ(RangeScrollPosition(Window(3, 3, 3, 3), 3.0), 0);
  EXPECT_EQ(RangeScrollPosition(Window(3, 3, 3, 3), 7.0), 0);
}

TEST_F(DisplayWindowTest, WindowOperationsStayInsideTheRange)
{
  const struct {
    int op;  // 0 Z-range, 1 contrast, 2 brightness
    float wlo, whi;
    double argument;
    float lo, hi;  // expected window
  } cases[] = {
      {0, 4, 6, 2.0, 4, 6},   {0, 4, 6, 0.00001, 4.99995f, 5.00005f},  // raised to 10^-4
      {0, 1, 3, 8.0, 0, 6},                                            // clipped at the range around the centre 2
      {1, 1, 3, 8.0, 0, 4},                                            // contrast: the width shrinks to stay around 2
      {1, 4, 6, 20.0, 0, 10}, {2, 4, 6, 8.0, 7, 9},
      {2, 4, 6, 50.0, 8, 10},  // beyond the end: the upper end at the range's
      {2, 4, 6, -3.0, 0, 2},
  };
  for (const auto& c : cases) {
    BufferRecord& r = Window(0, 10, c.wlo, c.whi);
    g_deferredAction = DeferredAction{};
    if (c.op == 0)
      SetZRange(r, c.argument);
    else if (c.op == 1)
      SetContrast(r, c.argument);
    else
      SetBrightness(r, c.argument);
    EXPECT_FLOAT_EQ(r.co_window_lo, c.lo) << c.op << " " << c.argument;
    EXPECT_FLOAT_EQ(r.co_window_hi, c.hi) << c.op << " " << c.argument;
    EXPECT_EQ(g_deferredAction.action, 8);
    EXPECT_EQ(g_deferredAction.state, 2);
  }
}

TEST_F(DisplayWindowTest, LimitsThatWouldCrossAreRefused)
{
  BufferRecord& r = Window(0, 10, 4, 6);
  EXPECT_FALSE(SetLowLimit(r, 7.0));  // above the high limit
  EXPECT_FLOAT_EQ(r.co_window_lo, 4.0f);
  EXPECT_EQ(g_deferredAction.state, 0);
  EXPECT_TRUE(SetLowLimit(r, -5.0));  // held at the range
  EXPECT_FLOAT_EQ(r.co_window_lo, 0.0f);
  EXPECT_FALSE(SetHighLimit(r, 0.004));  // not 0.005 above the low limit
  EXPECT_FLOAT_EQ(r.co_window_hi, 6.0f);
  EXPECT_TRUE(SetHighLimit(r, 99.0));
  EXPECT_FLOAT_EQ(r.co_window_hi, 10.0f);
}

}  // namespace
