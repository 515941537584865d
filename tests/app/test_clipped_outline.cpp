/*
 * Draws outlines into a QImage and counts the pure red pixels, to see where DrawClippedRectOutline
 * limits a rectangle and that it draws nothing while showno_scales is 1.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/gdi_primitives.h"
#include "data/scan_settings.h"

using namespace quorra;

namespace {

// The mask drops the alpha byte, so red is compared by colour alone.
int RedCount(const QImage& image)
{
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  return n;
}

bool Red(const QImage& image, int x, int y)
{
  return (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
}

TEST(ClippedRectOutline, StaysOnTheImageBitmapAndHidesWithTheCoordinateSystem)
{
  g_scanSettings.showno_scales = 0;
  // Ten columns wider than the limit, so a right edge held at 1279 differs from one cut by the
  // image.
  QImage image(1290, 12, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The block ends the painter before the pixels are read.
    QPainter dc(&image);
    DrawClippedRectOutline(dc, 0, -5, 1300, 8, qRgb(255, 0, 0));
  }
  // Outline of (0, 0) to (1279, 8): left kept at 0, top at 0, right held at the bitmap's edge.
  EXPECT_EQ(RedCount(image), 2 * 1280 + 2 * 9 - 4);
  EXPECT_TRUE(Red(image, 0, 0) && Red(image, 1279, 0) && Red(image, 1279, 8) && Red(image, 0, 8));
  EXPECT_FALSE(Red(image, 1280, 0));

  g_scanSettings.showno_scales = 1;
  QImage hidden(20, 20, QImage::Format_RGB32);
  hidden.fill(Qt::white);
  {
    QPainter dc(&hidden);
    DrawClippedRectOutline(dc, 2, 2, 10, 10, qRgb(255, 0, 0));
  }
  EXPECT_EQ(RedCount(hidden), 0);
  g_scanSettings.showno_scales = 0;
}

}  // namespace
