/*
 * Pins down how a value becomes a place on a scale from 0 to 1000 and the text beside it.
 * ValueScalePosition is checked first as plain arithmetic, without a dialog. The fixture then puts
 * fake text boxes and bars behind a replaced window service, so that a drawing call can be judged
 * by the text, bar position and visibility it leaves in them. The same fixture serves the value
 * scale, the range bar and the blanking of a control group.
 */
#include <string>

#include <gtest/gtest.h>

#include <QObject>

#include "app/gdi_primitives.h"
#include "app/value_scale.h"
#include "platform/window_service.h"

using namespace quorra;

namespace {

TEST(ValueScalePosition, LinearAndLogarithmicFormulas)
{
  struct Case {
    float value, min, max;
    int decades;
    int32_t want;
  };
  // Linear results are (value - min) / (max - min) * 1000; logarithmic ones use the base-10
  // logarithm of the value, so 10 in -3..3 gives (1 + 3) / 6 * 1000 = 666. Fractions are cut
  // toward zero: -0.5 in 0..1000 gives 0. Decades of 0 and -1 both select the linear form. Nothing
  // is clamped here, hence 1166 and -166.
  const Case cases[] = {
      {5.0f, 0.0f, 10.0f, 0, 500},
      {1.0f, 0.0f, 3.0f, 0, 333},
      {-1.0f, 0.0f, 10.0f, -1, -100},
      {-0.5f, 0.0f, 1000.0f, 0, 0},
      {15.0f, 10.0f, 20.0f, 0, 500},
      {1.0f, -3.0f, 3.0f, 6, 500},
      {10.0f, -3.0f, 3.0f, 6, 666},
      {1e4f, -3.0f, 3.0f, 6, 1166},
      {1e-4f, -3.0f, 3.0f, 6, -166},
      // The logarithmic formula divides by max - min and by decades separately.
      {10.0f, 0.0f, 4.0f, 2, 250},
      // Equal bounds divide by nothing.
      {5.0f, 5.0f, 5.0f, 0, 0},
      {6.0f, 5.0f, 5.0f, 0, 1000},
      {100.0f, 1.0f, 1.0f, 1, 1000},
      {1.0f, 1.0f, 1.0f, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValueScalePosition(c.value, c.min, c.max, c.decades), c.want)
        << c.value << " in " << c.min << ".." << c.max << " decades " << c.decades;
}

// service_ has to stand before scope_, which is built from it: members are set up in declaration
// order and destroyed in reverse, so scope_ is gone before the service it refers to.
class ValueScaleTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Starting hidden, a control found shown later proves that the call under test showed it.
    for (int id : {10, 11, 20, 21}) service_.AddControl(&dialog_, id).shown = false;
  }
  // Only for ids already added to dialog_, since the result of Find is dereferenced at once.
  TestControl& C(int id) { return *service_.Find(&dialog_, id); }

  QObject dialog_;
  TestWindowService service_;
  ScopedWindowService scope_{service_};
  // The order is two text boxes, their two bars, the scale area and the caption; -1 stands for a
  // control the group lacks.
  ControlGroup group_{10, 11, 20, 21, -1, -1};
};

TEST_F(ValueScaleTest, BoxesAndThumbsOfBothPairs)
{
  struct Case {
    float min, max;
    int decades;
    float value;
    const char* text;
    int thumb;
  };
  // Unlike the bare formula, the thumb stops at 0 and 1000. A linear scale still prints a value
  // beyond its ends, while a logarithmic one prints arrows: 1e4 lies above 10^3 and 1e-4 below
  // 10^-3. Zero and negative values have no logarithm and read "OFF" with the thumb at 0.
  const Case cases[] = {
      {0.0f, 10.0f, 0, 5.0f, "5.000", 500},   {0.0f, 10.0f, 0, -1.0f, "-1.000", 0},
      {0.0f, 10.0f, 0, 20.0f, "20.00", 1000}, {0.0f, 10.0f, -1, 2.5f, "2.500", 250},
      {-3.0f, 3.0f, 6, 1.0f, "1.000", 500},   {-3.0f, 3.0f, 6, 10.0f, "10.00", 666},
      {-3.0f, 3.0f, 6, 0.0f, "OFF", 0},       {-3.0f, 3.0f, 6, -5.0f, "OFF", 0},
      {-3.0f, 3.0f, 6, 1e4f, ">>>>", 1000},   {-3.0f, 3.0f, 6, 1e-4f, "<<<<", 0},
      {5.0f, 5.0f, 0, 5.0f, "5.000", 0},      {5.0f, 5.0f, 0, 9.0f, "9.000", 1000},
  };
  for (const auto& c : cases) {
    DrawValueScale(&dialog_, nullptr, group_, c.min, c.max, c.value, 1.0f, "", c.decades);
    EXPECT_EQ(C(10).text, c.text) << c.value << " decades " << c.decades;
    EXPECT_EQ(C(20).scrollPos, c.thumb) << c.value << " decades " << c.decades;
    EXPECT_TRUE(C(20).shown);
    EXPECT_EQ(C(20).scrollMin, 0);
    EXPECT_EQ(C(20).scrollMax, 1000);
  }
  // The second value belongs to box 11 and bar 21: 7.5 of 10 is 750.
  DrawValueScale(&dialog_, nullptr, group_, 0.0f, 10.0f, 1.0f, 7.5f, "", 0);
  EXPECT_EQ(C(11).text, "7.500");
  EXPECT_EQ(C(21).scrollPos, 750);
}

TEST_F(ValueScaleTest, AbsentControlsAreLeftOut)
{
  const ControlGroup onlyFirst{10, -1, 20, -1, -1, -1};
  DrawValueScale(&dialog_, nullptr, onlyFirst, 0.0f, 10.0f, 5.0f, 7.0f, "", 0);
  EXPECT_EQ(C(10).text, "5.000");
  EXPECT_EQ(C(11).text, "");
  // SetUp hid bar 21, so it would be visible now if the second pair had been drawn.
  EXPECT_FALSE(C(21).shown);
  // An id the dialog does not have, and no dialog at all.
  const ControlGroup missing{99, -1, 98, -1, 97, 96};
  DrawValueScale(&dialog_, nullptr, missing, 0.0f, 10.0f, 5.0f, 7.0f, "x", 0);
  DrawValueScale(nullptr, nullptr, group_, 0.0f, 10.0f, 5.0f, 7.0f, "", 0);
  EXPECT_EQ(C(10).text, "5.000");
}

TEST_F(ValueScaleTest, BlankGroupClearsScaleSetsCaptionDisablesPresentControls)
{
  // Black differs from the dialog colour set below, so the pixel check can pass only if the area
  // was really painted over.
  service_.AddControl(&dialog_, 30, QSize(50, 10)).surface.fill(Qt::black);
  service_.AddControl(&dialog_, 31);
  const ControlGroup group{10, -1, 20, 21, 30, 31};
  g_dialogColor = qRgb(1, 2, 3);
  BlankControlGroup(&dialog_, group, "ESD voltage [V]");
  EXPECT_EQ(C(31).text, "ESD voltage [V]");
  for (int id : {10, 20, 21, 30, 31}) EXPECT_FALSE(C(id).enabled) << id;
  EXPECT_TRUE(C(11).enabled);  // not part of the group
  const QImage& scale = C(30).surface;
  // The mask drops the alpha byte, leaving qRgb(1, 2, 3) as 0x010203.
  for (int y = 0; y < scale.height(); ++y)
    for (int x = 0; x < scale.width(); ++x) ASSERT_EQ(scale.pixel(x, y) & 0xFFFFFF, 0x010203u) << x << ',' << y;
  EXPECT_GE(C(30).repaints, 1);
}

TEST_F(ValueScaleTest, ValueBoxTexts)
{
  SetDlgItemValue(&dialog_, 10, 0.0000001f);
  EXPECT_EQ(C(10).text, "0.0");
  // The exponent has three digits, where printf on Linux would write two (2.000e+06).
  SetDlgItemValue(&dialog_, 10, 2000000.0f);
  EXPECT_EQ(C(10).text, "2.000e+006");
  SetDlgItemValueCompact(&dialog_, 11, 1.5f, 0);
  EXPECT_EQ(C(11).text, "1.50");
  SetDlgItemValueCompact(&dialog_, 99, 1.5f, 0);  // no such control: nothing happens
}

// The range selector: positions 0 ... 1000 and the field texts, "Range" at the end a value leaves
// the scale by, "OFF" for nothing on a logarithmic scale.
TEST_F(ValueScaleTest, RangeBarPositionsAndTexts)
{
  struct Case {
    float low, high;
    int decades;
    float value;
    const char* text;
    int position;
  };
  // On a linear scale too, a value beyond the ends reads "Range", where DrawValueScale prints the
  // number. 100 in -3..3 has logarithm 2, and 2 * 166.67 + 500 = 833.3 is cut to 833; 0 in -5..15
  // lies 5 of 20 along, so 250.
  const Case cases[] = {
      {0.0f, 10.0f, 0, 2.5f, "2.5000", 250},
      {0.0f, 10.0f, -1, 10.0f, "10.0000", 1000},
      {0.0f, 10.0f, 0, -1.0f, "Range", 0},
      {0.0f, 10.0f, 0, 20.0f, "Range", 1000},
      {-5.0f, 15.0f, 0, 0.0f, "0.0", 250},
      {0.0f, 200000.0f, 0, 150000.0f, "2e+05", 750},
      // Four decades from 10^0: k = 250, offset 0; six from 10^-3: k = 166.67, offset 500.
      {0.0f, 4.0f, 4, 10.0f, "10.0000", 250},
      {0.0f, 4.0f, 4, 0.0f, "OFF", 0},
      {0.0f, 4.0f, 4, 1e5f, "Range", 1000},
      {0.0f, 4.0f, 4, 0.5f, "Range", 0},
      {-3.0f, 3.0f, 6, 1.0f, "1.0000", 500},
      {-3.0f, 3.0f, 6, 100.0f, "100.000", 833},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in " << c.low << ".." << c.high << " decades " << c.decades);
    // Hidden again for each case, so every round has to show both controls itself.
    C(10).shown = C(20).shown = false;
    DrawColorRangeBar(&dialog_, nullptr, group_, c.low, c.high, c.value, 1.0f, "", c.decades, qRgb(0, 0, 0));
    EXPECT_EQ(C(10).text, c.text);
    EXPECT_EQ(C(20).scrollPos, c.position);
    EXPECT_TRUE(C(10).shown);
    EXPECT_TRUE(C(20).shown);
    EXPECT_EQ(C(20).scrollMax, 1000);
  }
  DrawColorRangeBar(&dialog_, nullptr, group_, 0.0f, 10.0f, 1.0f, 7.5f, "", 0, qRgb(0, 0, 0));
  EXPECT_EQ(C(11).text, "7.5000");
  EXPECT_EQ(C(21).scrollPos, 750);
}

// A text field id below -1 hides that field and the value's bar, -1 leaves the value alone; a
// dialog that is not on screen is not drawn.
TEST_F(ValueScaleTest, RangeBarHidesLeavesAloneAndDrawsOnlyWhenShown)
{
  for (int id : {10, 11, 20, 21}) C(id).shown = true;
  C(11).text = "kept";
  // -10 hides box 10 together with bar 20. The -1 next to it keeps box 11 and bar 21 untouched,
  // though 7 of 10 would put that bar at 700.
  const ControlGroup hideFirst{-10, -1, 20, 21, -1, -1};
  DrawColorRangeBar(&dialog_, nullptr, hideFirst, 0.0f, 10.0f, 5.0f, 7.0f, "", 0, qRgb(0, 0, 0));
  EXPECT_FALSE(C(10).shown);
  EXPECT_FALSE(C(20).shown);
  EXPECT_EQ(C(11).text, "kept");
  EXPECT_EQ(C(21).scrollPos, 0);

  // Not on screen: nothing changes.
  QObject hidden;
  // This dialog has its own control 10, so an empty text there shows that nothing was written, not
  // that the control was absent.
  service_.AddWindow(&hidden, QSize(10, 10)).shown = false;
  service_.AddControl(&hidden, 10);
  DrawColorRangeBar(&hidden, nullptr, group_, 0.0f, 10.0f, 5.0f, 7.0f, "", 0, qRgb(0, 0, 0));
  EXPECT_EQ(service_.Find(&hidden, 10)->text, "");
}

}  // namespace
