// The multi-buffer page drawn and clicked on the offscreen platform: patches in their overlay
// colours, the curves in their small plots, the overlay mark, and clicks that reach the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "../../app/ui/ui_test_env.h"
#include "../page_fixture.h"
#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/ui/spectroscopy_mult_buffer.h"

namespace quorra::test {
namespace {

class MultBufferTest : public PageTest {
 protected:
  void SetUp() override {
    quorra_test::EnsureWidgetsApp();
    PageTest::SetUp();
    previous = g_spectroscopyPages[0];
    g_spectroscopyPages[0] = page.get();
    page->data_channels = 3;
    page->out_dspl_low = -1.0f;
    page->out_dspl_high = 1.0f;
    page->input_low = -1.0f;
    page->input_high = 1.0f;
    for (int b = 0; b < kSpectroscopyLetters; ++b) page->overlayColors[b] = 0x00102030 + b;
    ComputeBufferMatrix(kMatrixPlotAreaWidth, kMatrixPlotAreaHeight, false, matrix);
    window = new CSpectMultBuffer(0);
    window->resize(window->minimumSize());
    window->show();
  }
  void TearDown() override {
    delete window;
    g_spectroscopyPages[0] = previous;
    PageTest::TearDown();
  }
  QImage Picture() { return window->grab().toImage(); }
  void Press(int x, int y) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &press);
  }

  SpectroscopyPage* previous = nullptr;
  BufferMatrix matrix;
  CSpectMultBuffer* window = nullptr;
};

TEST_F(MultBufferTest, PatchesCurvesAndOverlayMarksAreDrawn) {
  // Buffer C: a rising point at the plot's centre.
  page->buffers[2].points[1] = {0.0f, 0.0f, 0.0f, 0, {}, 1};
  page->overlayFlags[4] = 1;
  page->currentBuffer = 0;
  QImage picture = Picture();
  for (int b : {0, 7, 24}) {
    const MatrixRect& r = matrix[b];
    EXPECT_EQ(picture.pixel(r.left + 2, r.bottom + 4) & 0xFFFFFF, 0x302010u + (unsigned(b) << 16)) << "patch of " << b;
    EXPECT_EQ(picture.pixel(r.left + 5, r.top + 40) & 0xFFFFFF, 0xE6E6E6u) << "plot ground of " << b;
  }
  const MatrixRect& c = matrix[2];
  const int cx = c.left + 1 + (c.right - c.left - 3) / 2, cy = c.bottom - 2 - (c.bottom - c.top - 3) / 2;
  bool blue = false;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) blue |= (picture.pixel(cx + dx, cy + dy) & 0xFFFFFF) == 0x0000FFu;
  EXPECT_TRUE(blue) << "the curve point of C in its plot";
  // Text may be smoothed: a dark pixel beside the patch is the mark.
  auto hasBlackIn = [&](const QImage& image, const MatrixRect& r) {
    for (int x = r.left + 17; x < r.left + 30; ++x)
      for (int y = r.bottom; y < r.bottom + 14; ++y)
        if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
  };
  EXPECT_TRUE(hasBlackIn(picture, matrix[4])) << "E is overlaid: its x is shown";
  EXPECT_FALSE(hasBlackIn(picture, matrix[3]));
  page->currentBuffer = 4;
  EXPECT_FALSE(hasBlackIn(Picture(), matrix[4])) << "no x under the current buffer";
}

TEST_F(MultBufferTest, ClicksOnPatchAndPlotReachThePage) {
  const MatrixRect& h = matrix[7];
  Press(h.left + 5, h.bottom + 8);
  EXPECT_EQ(page->overlayFlags[7], 1);
  Press(h.left + 50, h.top + 20);
  EXPECT_EQ(page->currentBuffer, 7);
  Press(10, 635);
  EXPECT_EQ(page->currentBuffer, 25);
}

}  // namespace
}  // namespace quorra::test
