#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "display/axis_drawing.h"
#include "rendering_test_support.h"

using namespace quorra;

namespace {

bool Black(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; }

QImage Draw(float low, float high, const char* unit = "")
{
  quorra::test::EnsureGuiApp();
  QImage image(120, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QPen pen(Qt::black, 1);
  VerticalAxis axis;
  axis.axisPen = &pen;
  axis.axisX = 80;
  axis.gridEndX = 80;
  axis.bottomY = 250;
  axis.topY = 50;
  axis.low = low;
  axis.high = high;
  axis.unit = unit;
  QPainter dc(&image);
  DrawVerticalAxis(dc, nullptr, axis);
  return image;
}

TEST(VerticalAxis, TicksEveryStepWithLongerTicksEveryFifth)
{
  // 0 to 100 over 200 pixels: the first step wider than 5 / 1.4 pixels is 2, a major tick every 10.
  const QImage image = Draw(0.0f, 100.0f);
  for (int y = 60; y < 250; ++y) EXPECT_TRUE(Black(image, 80, y)) << y;  // the axis line
  const struct {
    int y;
    bool major, minor;
  } ticks[] = {{250, true, true}, {230, true, true}, {234, false, true}, {236, false, false}, {50, true, true}};
  for (const auto& t : ticks) {
    EXPECT_EQ(Black(image, 75, t.y), t.major) << t.y;
    EXPECT_EQ(Black(image, 77, t.y), t.minor) << t.y;
  }
  // Labels stand left of the ticks, right-aligned 6 pixels from the axis.
  bool label = false;
  for (int x = 40; x < 74; ++x)
    for (int y = 224; y < 236; ++y) label = label || Black(image, x, y);
  EXPECT_TRUE(label);
  for (int y = 0; y < 300; ++y) EXPECT_FALSE(Black(image, 74, y)) << y;
}

TEST(VerticalAxis, RangesBeyondItsLimitsDrawNothingAndNarrowOnesOnlyTheLine)
{
  const QImage white = [] {
    QImage image(120, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }();
  EXPECT_EQ(Draw(-1000000.0f, 10.0f), white);
  EXPECT_EQ(Draw(0.0f, 1000000.0f), white);
  const QImage narrow = Draw(5.0f, 5.000001f);
  EXPECT_TRUE(Black(narrow, 80, 150));
  EXPECT_FALSE(Black(narrow, 75, 250));
}

}  // namespace
