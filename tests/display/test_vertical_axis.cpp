#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/axis_drawing.h"
#include "rendering_test_support.h"
#include "text_recording_device.h"

using namespace quorra;

namespace {

bool Black(const QImage& image, int x, int y)
{
  return (image.pixel(x, y) & 0xFFFFFF) == 0;
}

// An axis at x 80 from y 250 up to y 50.
VerticalAxis AxisOf(float low, float high, const QPen* pen)
{
  VerticalAxis axis;
  axis.axisPen = pen;
  axis.axisX = 80;
  axis.gridEndX = 80;
  axis.bottomY = 250;
  axis.topY = 50;
  axis.low = low;
  axis.high = high;
  return axis;
}

QImage Draw(float low, float high, const char* unit = "")
{
  quorra::test::EnsureGuiApp();
  QImage image(120, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QPen pen(Qt::black, 1);
  VerticalAxis axis = AxisOf(low, high, &pen);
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

// 0.3 to 0.9 over 200 pixels: step 0.02, a major tick every 0.1. Both ends are multiples of the step
// that their floats miss by a rounding error; their major ticks are drawn all the same, and the
// bottom one is labelled "0.30".
TEST(VerticalAxis, EndsGivenAsFloatsKeepTheirTicks)
{
  const QImage image = Draw(0.3f, 0.9f);
  EXPECT_TRUE(Black(image, 75, 250));
  EXPECT_TRUE(Black(image, 75, 50));
  EXPECT_TRUE(Black(image, 75, 217));  // 0.40
  quorra::test::TextRecordingDevice device(120, 300);
  const QPen pen(Qt::black, 1);
  QPainter dc(&device);
  DrawVerticalAxis(dc, nullptr, AxisOf(0.3f, 0.9f, &pen));
  dc.end();
  EXPECT_TRUE(device.Texts().contains(QStringLiteral("0.30"))) << device.Texts().join(' ').toStdString();
}

// Which labels below zero carry their minus sign: whole-number steps only with the sign flag,
// fractional ones only without it, and every one of both kinds with minusAlways.
TEST(VerticalAxis, NegativeLabelsCarryTheirMinusByTheFlags)
{
  quorra::test::EnsureGuiApp();
  struct Case {
    float range;  // the axis runs from -range to +range
    int height;
    bool signFlag, minusAlways;
    const char* negative;  // the label one major tick below zero
  } cases[] = {
      // -10 .. 10 over 400 pixels: step 0.2, whole-number labels every 1.
      {10, 400, false, false, "1"},
      {10, 400, true, false, "-1"},
      {10, 400, false, true, "-1"},
      // -1 .. 1 over 200 pixels: step 0.05, fractional labels every 0.25.
      {1, 200, false, false, "-0.25"},
      {1, 200, true, false, "0.25"},
      {1, 200, true, true, "-0.25"},
  };
  for (const Case& c : cases) {
    quorra::test::TextRecordingDevice device(120, c.height + 100);
    const QPen pen(Qt::black, 1);
    VerticalAxis axis;
    axis.axisPen = &pen;
    axis.axisX = 80;
    axis.gridEndX = 80;
    axis.bottomY = c.height + 50;
    axis.topY = 50;
    axis.low = -c.range;
    axis.high = c.range;
    axis.signFlag = c.signFlag;
    axis.minusAlways = c.minusAlways;
    QPainter dc(&device);
    DrawVerticalAxis(dc, nullptr, axis);
    dc.end();
    const QStringList& texts = device.Texts();
    const QString negative = QString::fromLatin1(c.negative);
    const QString positive = negative.startsWith('-') ? negative.mid(1) : negative;
    // The positive label and the negative one: twice the magnitude when the minus is missing.
    EXPECT_EQ(texts.count(positive), negative == positive ? 2 : 1)
        << c.range << c.signFlag << c.minusAlways << texts.join(' ').toStdString();
    if (negative != positive) {
      EXPECT_EQ(texts.count(negative), 1) << c.range << c.signFlag << c.minusAlways;
    }
  }
}

}  // namespace
