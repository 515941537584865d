// The multi-buffer page's matrix: small-plot geometry, what a click hits (by the patches' places,
// never by colours read back), and what a click does to the page.
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "spectroscopy/buffer_matrix.h"

namespace quorra::test {
namespace {

TEST(BufferMatrix, SmallPlotsAreCutFromThePlotArea) {
  BufferMatrix m;
  ComputeBufferMatrix(690, 386, false, m);
  // 690 x 0.35 = 241.5 and 386 x 0.265 = 102.29, cut to whole pixels; H is column 2 of row 1.
  EXPECT_EQ((std::array{m[7].left, m[7].top, m[7].right, m[7].bottom}), (std::array{496, 117, 737, 219}));
  EXPECT_EQ((std::array{m[25].left, m[25].top, m[25].right, m[25].bottom}), (std::array{0, 585, 241, 687}));
  ComputeBufferMatrix(690, 386, true, m);  // view-only: 0.233 and 0.248
  EXPECT_EQ((std::array{m[6].left, m[6].top, m[6].right, m[6].bottom}), (std::array{167, 110, 327, 205}));
  const MatrixRect patch = PatchRect(m[0]);
  EXPECT_EQ((std::array{patch.left, patch.top, patch.right, patch.bottom}), (std::array{0, 97, 13, 109}));
}

TEST(BufferMatrix, ClicksHitByGeometry) {
  BufferMatrix m;
  ComputeBufferMatrix(690, 386, false, m);
  const struct {
    int x, y, buffer;
    bool onPatch;
  } cases[] = {
      {10, 635, 25, false},   // the empty place of Z's plot
      {500, 120, 7, false},   // inside H's plot
      {5, 110, 0, true},      // on A's patch (104 .. 115 under A's plot)
      {15, 110, 0, true},     // three pixels right of the patch still reach it
      {30, 110, 0, false},    // A's patch band beside the patch
      {5, 125, 5, false},     // A's band runs into F's plot; the later F wins
      {244, 50, -1, false},   // between two columns
      {0, 50, -1, false},     // on A's left edge, which is not inside
      {500, 707, -1, false},  // under the sixth row, where no buffer stands
  };
  for (const auto& c : cases) {
    bool onPatch = !c.onPatch;
    EXPECT_EQ(HitTestBufferMatrix(m, c.x, c.y, &onPatch), c.buffer) << c.x << "," << c.y;
    EXPECT_EQ(onPatch, c.onPatch) << c.x << "," << c.y;
  }
}

class BufferMatrixPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ComputeBufferMatrix(690, 386, false, m);
    page->overlay = 0;
  }
  BufferMatrix m;
};

TEST_F(BufferMatrixPageTest, ClicksSelectToggleAndColour) {
  // On a patch: the overlay goes on and off again, the current buffer stays.
  page->currentBuffer = 2;
  EXPECT_EQ(OnBufferMatrixClick(*page, m, 5 + 248, 110, 0, 0), 1);
  EXPECT_EQ(page->overlayFlags[1], 1);
  EXPECT_EQ(page->currentBuffer, 2);
  OnBufferMatrixClick(*page, m, 5 + 248, 110, 0, 0);
  EXPECT_EQ(page->overlayFlags[1], 0);
  // A chosen colour lands in the patch's buffer only.
  EXPECT_EQ(OnBufferMatrixClick(*page, m, 5 + 248, 110, 1, 0x00123456), 1);
  EXPECT_EQ(page->overlayColors[1], 0x00123456);
  EXPECT_EQ(page->overlayFlags[1], 0);
  // Beside the patch and inside a plot: that buffer becomes current and alone is marked.
  page->overlayFlags[9] = 1;
  EXPECT_EQ(OnBufferMatrixClick(*page, m, 30 + 248, 110, 0, 0), 1);
  EXPECT_EQ(page->currentBuffer, 1);
  EXPECT_EQ(OnBufferMatrixClick(*page, m, 10, 635, 0, 0), 25);
  EXPECT_EQ(page->currentBuffer, 25);
  EXPECT_EQ(page->overlayFlags[9], 0);
  EXPECT_EQ(page->overlayFlags[25], 1);
  // Outside every rectangle nothing changes, a chosen colour neither.
  EXPECT_EQ(OnBufferMatrixClick(*page, m, 244, 50, 1, 0x00FFFFFF), -1);
  EXPECT_EQ(page->currentBuffer, 25);
  EXPECT_FALSE(SelectBuffer(*page, 26));
  EXPECT_FALSE(SelectBuffer(*page, -1));
  EXPECT_EQ(page->currentBuffer, 25);
}

}  // namespace
}  // namespace quorra::test
