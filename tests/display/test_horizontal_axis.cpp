#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/axis_drawing.h"
#include "platform/pixel_font.h"
#include "rendering_test_support.h"
#include "text_recording_device.h"

using namespace quorra;

namespace {

QFont LabelFont()
{
  QFont font;
  font.setPixelSize(12);
  return PixelFont(font);
}

// An axis from 100 to 700 at y 20, labels spaced by three times their width.
HorizontalAxis Axis(float low, float high, const QFont& font)
{
  return HorizontalAxis{.textFont = &font,
                        .startX = 100,
                        .axisY = 20,
                        .endX = 700,
                        .farY = 0,
                        .low = low,
                        .high = high,
                        .spacingFactor = 3.0f};
}

QStringList Labels(const HorizontalAxis& axis, const QFont& font)
{
  quorra::test::TextRecordingDevice device(800, 60);
  QPainter dc(&device);
  DrawHorizontalAxis(dc, &font, axis);
  dc.end();
  return device.Texts();
}

bool Black(const QImage& image, int x, int y)
{
  return (image.pixel(x, y) & 0xFFFFFF) == 0;
}

// -30 to 30 over 600 pixels: 10 pixels a unit. Steps 0.2 and 0.5 leave too little room for their
// labels ("60--" 300 / 3 times, "600--" 120 / 3 times in 600 pixels), so the step is 1: minor ticks
// H/5 long every 10 pixels, a major tick H/3 long every 50, with value 0 at x 400.
TEST(HorizontalAxis, TicksEveryStepAndLongerTicksEveryFifthAroundZero)
{
  quorra::test::EnsureGuiApp();
  const QFont font = LabelFont();
  const int h = QFontMetrics(font).height();
  QImage image(800, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter dc(&image);
    DrawHorizontalAxis(dc, &font, Axis(-30.0f, 30.0f, font));
  }
  for (int x = 100; x <= 700; ++x) EXPECT_TRUE(Black(image, x, 20)) << x;  // the axis line
  for (int x : {390, 410, 220, 690}) {                                     // minor ticks
    EXPECT_TRUE(Black(image, x, 20 + h / 5)) << x;
    EXPECT_FALSE(Black(image, x, 20 + h / 5 + 1)) << x;
  }
  for (int x : {405, 415}) EXPECT_FALSE(Black(image, x, 21)) << x;                        // between the ticks
  for (int x : {100, 350, 400, 450, 700}) EXPECT_TRUE(Black(image, x, 20 + h / 3)) << x;  // major ticks
}

// Labels left of zero: a whole-number step shows the magnitude with the sign flag clear and the
// minus with it set; a fractional step the other way round.
TEST(HorizontalAxis, NegativeLabelsCarryTheirMinusByStepAndSignFlag)
{
  quorra::test::EnsureGuiApp();
  const QFont font = LabelFont();
  struct Case {
    float range;  // the axis runs from -range to +range
    bool signFlag;
    QStringList leftOfZero;  // the first three labels left of zero
    QStringList missing;
  } cases[] = {
      {30.0f, false, {"5", "10", "15"}, {"-5", "-10", "-15"}},  // step 1
      {30.0f, true, {"-5", "-10", "-15"}, {}},
      {3.0f, false, {"-0.5", "-1.0", "-1.5"}, {}},  // step 0.1
      {3.0f, true, {"0.5", "1.0", "1.5"}, {"-0.5", "-1.0", "-1.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << (c.signFlag ? " sign flag set" : " sign flag clear"));
    HorizontalAxis axis = Axis(-c.range, c.range, font);
    axis.signFlag = c.signFlag;
    const QStringList texts = Labels(axis, font);
    ASSERT_EQ(texts.size(), 13) << texts.join(' ').toStdString();  // -6 .. 6 major ticks
    EXPECT_EQ(texts.count("0"), 1);
    for (const QString& label : c.leftOfZero) EXPECT_GE(texts.count(label), 1) << label.toStdString();
    for (const QString& label : c.missing) EXPECT_EQ(texts.count(label), 0) << label.toStdString();
    // The right side carries no sign at all.
    const QString right = c.range > 10 ? QStringLiteral("5") : QStringLiteral("0.5");
    EXPECT_GE(texts.count(right), 1);
  }
}

// 0.002 to 0.008 is drawn as 2 to 8 (the thousandfold, step 0.1), every label but 0 ending in "e-3".
TEST(HorizontalAxis, ASmallRangeIsLabelledInThousandths)
{
  quorra::test::EnsureGuiApp();
  const QFont font = LabelFont();
  const QStringList texts = Labels(Axis(0.002f, 0.008f, font), font);
  EXPECT_EQ(texts, (QStringList{"2.0e-3", "2.5e-3", "3.0e-3", "3.5e-3", "4.0e-3", "4.5e-3", "5.0e-3", "5.5e-3",
                                "6.0e-3", "6.5e-3", "7.0e-3", "7.5e-3", "8.0e-3"}));
}

// Beyond +-100001 nothing is drawn; a range of 1e-5 or less draws the axis line but no tick.
TEST(HorizontalAxis, RangesBeyondItsLimitsDrawNothingAndNarrowOnesNoTicks)
{
  quorra::test::EnsureGuiApp();
  const QFont font = LabelFont();
  const int h = QFontMetrics(font).height();
  auto draw = [&](float low, float high) {
    QImage image(800, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter dc(&image);
    DrawHorizontalAxis(dc, &font, Axis(low, high, font));
    dc.end();
    return image;
  };
  QImage white(800, 60, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(draw(-100002.0f, 10.0f), white);
  EXPECT_EQ(draw(0.0f, 100002.0f), white);
  const QImage narrow = draw(5.0f, 5.000001f);
  EXPECT_TRUE(Black(narrow, 400, 20));
  for (int x = 100; x <= 700; ++x) EXPECT_FALSE(Black(narrow, x, 20 + h / 5)) << x;
}

}  // namespace
