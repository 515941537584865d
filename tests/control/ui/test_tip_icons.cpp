// The heartbeat's tip and line icons on the image tiles: taken off, they give back exactly the
// pixels beneath; after a tile was drawn anew they leave the new picture alone.
#include <cstring>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "../../app/ui/ui_test_env.h"
#include "control/ui/tip_icons.h"
#include "data/buffer_banks.h"
#include "data/preference_file.h"
#include "data/window_layout.h"
#include "display/tile_drawing.h"

namespace quorra::test {
namespace {

class TipIconTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    InitBufferRecords();
    StoreBufferCount(4);
    g_currentBuffer = 0;
    g_scanSettings.comp_entry = 0;
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    for (int w = 0; w < kWindowsPerComposition; ++w) g_windowCompositions.windows[w][6] = -1.0f;
    float* e = g_windowCompositions.windows[0];
    e[0] = 1.0f;  // one tile, 256 x 256 pixels with its bottom at y 300
    e[2] = 10.0f;
    e[3] = 300.0f;
    e[4] = 256.0f;
    e[5] = 256.0f;
    MarkBuffersOnScreen(0, 0);
    ASSERT_TRUE(CreateScreenBitmap());
    Paint(Qt::darkCyan);
    g_showTipIcon = 1;
    ForgetTipIcons();
  }
  void TearDown() override
  {
    ForgetTipIcons();
    FreeScreenBitmap();
    g_showTipIcon = 0;
  }
  // A picture with a gradient, so that a wrong block restored shows.
  static void Paint(Qt::GlobalColor colour)
  {
    PaintScreenBitmap([colour](QPainter& dc) {
      dc.fillRect(0, 0, kScreenWidth, kScreenHeight, colour);
      for (int x = 0; x < 400; x += 3) dc.fillRect(x, 0, 1, 400, QColor(x % 256, 100, 200));
    });
  }
};

TEST_F(TipIconTest, IconsComeOffLeavingThePictureAsItWas)
{
  const QImage before = g_screenBitmap.image.copy();
  // Line 40 of the controller apart from the tip's row 20: tip icon and line icon.
  DrawTipIcons(40, 100, 20, 40);
  EXPECT_NE(g_screenBitmap.image, before);
  RemoveTipIcons();
  EXPECT_EQ(g_screenBitmap.image, before);
  // The tip on the live line: the tip icon alone.
  DrawTipIcons(30, 60, 30, 30);
  EXPECT_NE(g_screenBitmap.image, before);
  RemoveTipIcons();
  EXPECT_EQ(g_screenBitmap.image, before);
}

TEST_F(TipIconTest, ATileDrawnAnewIsNotPaintedOverWithOldPixels)
{
  DrawTipIcons(40, 100, 20, 40);
  Paint(Qt::darkMagenta);  // the tile redrawn under the icons
  const QImage redrawn = g_screenBitmap.image.copy();
  RemoveTipIcons();
  EXPECT_EQ(g_screenBitmap.image, redrawn);
}

}  // namespace
}  // namespace quorra::test
