/*
 * Draws scales, captions and text items into off-screen control surfaces and checks the resulting
 * pixels by colour. The fixture registers two controls on a plain QObject with a test window
 * service, and the drawing functions reach their surfaces through it. The colour table and dialog
 * colour are globals, so they are set again before each test and a test may change an entry.
 * Positions are read back either pixel by pixel or as the bounding rectangle of one colour.
 */
#include <string>

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPainter>

#include "app/gdi_primitives.h"
#include "app/value_scale.h"
#include "data/color_table.h"
#include "platform/window_service.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

constexpr QRgb kAxis = 0x303030, kCaption = 0x0000FF, kBackground = 0xF0F0F0;

// Unites one-pixel rectangles over exact matches, with alpha masked off, so blended glyph edges do
// not count. The result is a null rectangle if the colour is absent, and its right and bottom are
// the last matching pixels, not one past them.
QRect BoundsOf(const QImage& image, QRgb color)
{
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == color) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

class ScaleDrawing : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    g_colorTable[249] = {0x30, 0x30, 0x30};
    g_colorTable[252] = {0, 0, 0xFF};
    g_colorTable[1] = {0xFF, 0, 0};
    g_dialogColor = qRgb(0xF0, 0xF0, 0xF0);
    service_.AddControl(&dialog_, 147, QSize(240, 24));
    service_.AddControl(&dialog_, 261, QSize(120, 14));
  }
  const QImage& Surface(int id) { return service_.Find(&dialog_, id)->surface; }

  QObject dialog_;
  TestWindowService service_;
  // Declared after the service it refers to, so it is built later and destroyed earlier.
  ScopedWindowService scope_{service_};
};

TEST_F(ScaleDrawing, CaptionIsCentredInItsColourAndNeverStartsLeftOfZero)
{
  DrawCenteredControlText(&dialog_, 261, "ESD", 252);
  const QRect shortText = BoundsOf(Surface(261), kCaption);
  ASSERT_FALSE(shortText.isEmpty());
  // The control is 120 wide, so its middle is 60; the tolerance allows for uneven space around the
  // glyphs.
  EXPECT_NEAR(shortText.center().x(), 60, 3);
  EXPECT_LT(shortText.top(), 5) << "drawn at the top of the control";

  service_.Find(&dialog_, 261)->surface.fill(Qt::white);
  DrawCenteredControlText(&dialog_, 261, std::string(60, 'W').c_str(), 252);
  EXPECT_LE(BoundsOf(Surface(261), kCaption).left(), 1);
}

TEST_F(ScaleDrawing, LogarithmicScaleTicksEveryDecadeAtItsPosition)
{
  const ControlGroup group{-1, -1, -1, -1, 147, 261};
  DrawValueScale(&dialog_, nullptr, group, -3.0f, 3.0f, 1.0f, 1.0f, "Setpoint", 6);
  const QImage& scale = Surface(147);
  // Line along the top from 20 to 16 short of the right edge.
  EXPECT_EQ(scale.pixel(20, 0) & 0xFFFFFF, kAxis);
  // The last pixel of the line is 240 - 16 - 1 = 223.
  EXPECT_EQ(scale.pixel(223, 0) & 0xFFFFFF, kAxis);
  EXPECT_EQ(scale.pixel(19, 0) & 0xFFFFFF, kBackground);
  EXPECT_EQ(scale.pixel(224, 0) & 0xFFFFFF, kBackground);
  // Ticks at x + 2 for x = (k - min) * (width - 40) / decades + 20, rows 0 to 2.
  for (int k = -3; k <= 3; ++k) {
    // Multiplying before the integer division matters: k = -2 gives 200 / 6 = 33, so x = 55, and k
    // = 3 gives 222.
    const int x = (k + 3) * 200 / 6 + 20 + 2;
    EXPECT_EQ(scale.pixel(x, 2) & 0xFFFFFF, kAxis) << "decade " << k;
    EXPECT_EQ(scale.pixel(x + 1, 2) & 0xFFFFFF, kBackground) << "decade " << k;
  }
  EXPECT_GT(BoundsOf(scale, kAxis).bottom(), 4) << "decade labels below the ticks";
  EXPECT_FALSE(BoundsOf(Surface(261), kCaption).isEmpty());
}

TEST_F(ScaleDrawing, LinearScaleDrawsAnAxisTwentyPixelsIn)
{
  const ControlGroup group{-1, -1, -1, -1, 147, -1};
  QFont font = QFont(QStringLiteral("Arial"));
  font.setPixelSize(11);
  DrawValueScale(&dialog_, &font, group, 0.0f, 100.0f, 5.0f, 5.0f, "", 0);
  const QImage& scale = Surface(147);
  EXPECT_EQ(scale.pixel(20, 0) & 0xFFFFFF, kAxis);
  EXPECT_EQ(scale.pixel(219, 0) & 0xFFFFFF, kAxis);
  EXPECT_EQ(scale.pixel(10, 0) & 0xFFFFFF, kBackground);
  EXPECT_GT(BoundsOf(scale, kAxis).bottom(), 4) << "labels under the axis";
}

TEST_F(ScaleDrawing, TextItemIsClippedOnlyWithItsFlag)
{
  for (int clip : {0, 1}) {
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      // The inner block ends the painter before the image is read.
      QPainter dc(&image);
      TextItem item;
      item.left = 0, item.top = 0, item.right = 4, item.bottom = 20;
      item.x = 0, item.y = 2, item.colorIndex = 1, item.text = "WWWW", item.clip = clip;
      DrawTextItem(dc, g_displayFont, item);
    }
    const QRect drawn = BoundsOf(image, 0xFF0000);
    ASSERT_FALSE(drawn.isEmpty()) << clip;
    if (clip) {
      EXPECT_LT(drawn.right(), 4);
    } else
      EXPECT_GT(drawn.right(), 10);
  }
}

// The range selector's title is centred at the top of its field in the given colour; its linear
// scale is an axis in dark grey (48, 48, 48) from 20 pixels in to 20 pixels before the right
// edge, whatever colour the value scales' entry 249 holds.
TEST_F(ScaleDrawing, RangeBarTitleAndLinearScale)
{
  // Green here would show up below if the range bar took its axis colour from the table.
  g_colorTable[249] = {0, 0xFF, 0};
  if (!g_displayFont) CreateDisplayFont();
  const ControlGroup ids{-1, -1, -1, -1, 147, 261};
  DrawColorRangeBar(&dialog_, g_displayFont, ids, 0.0f, 10.0f, 0.0f, 0.0f, "Y", 0, qRgb(200, 0, 0));
  const QRect title = BoundsOf(Surface(261), 0xC80000);
  ASSERT_FALSE(title.isEmpty());
  EXPECT_NEAR(title.center().x(), 60, 3);
  EXPECT_LT(title.top(), 5);
  EXPECT_EQ(BoundsOf(Surface(261), kCaption), QRect());

  // Only row 0 is copied, so labels in the same grey cannot widen the bounds.
  const QRect line = BoundsOf(Surface(147).copy(0, 0, 240, 1), kAxis);
  EXPECT_EQ(line.left(), 20);
  EXPECT_EQ(line.right(), 220);
  EXPECT_EQ(BoundsOf(Surface(147), 0x00FF00), QRect());

  // An empty title leaves the field in the dialog colour.
  DrawColorRangeBar(&dialog_, nullptr, ids, 0.0f, 10.0f, 0.0f, 0.0f, "", 0, qRgb(200, 0, 0));
  // The first call left a title here, so this also shows that the field is repainted.
  EXPECT_EQ(BoundsOf(Surface(261), 0xC80000), QRect());
}

}  // namespace
