// The multi-buffer page's matrix: small-plot geometry, what a click hits (a patch by the colours
// shown around the point), and what a click does to the page.
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "spectroscopy/buffer_matrix.h"

namespace quorra::test {
namespace {

TEST(BufferMatrix, SmallPlotsAreCutFromThePlotArea)
{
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

TEST(BufferMatrix, RectanglesDecideTheBufferAndAPlotHitIsNeverOnAPatch)
{
  BufferMatrix m;
  ComputeBufferMatrix(690, 386, false, m);
  const struct {
    int x, y, buffer;
    bool onPatch;  // with the samples showing a patch colour
  } cases[] = {
      {10, 635, 25, false},   // the empty place of Z's plot
      {500, 120, 7, false},   // inside H's plot
      {5, 110, 0, true},      // in A's patch band
      {5, 125, 5, false},     // A's band runs into F's plot; the later F wins
      {244, 50, -1, false},   // between two columns
      {0, 50, -1, false},     // on A's left edge, which is not inside
      {500, 707, -1, false},  // under the sixth row, where no buffer stands
  };
  for (const auto& c : cases) {
    bool onPatch = !c.onPatch;
    EXPECT_EQ(HitTestBufferMatrix(m, c.x, c.y, true, &onPatch), c.buffer) << c.x << "," << c.y;
    EXPECT_EQ(onPatch, c.onPatch) << c.x << "," << c.y;
    EXPECT_EQ(HitTestBufferMatrix(m, c.x, c.y, false, &onPatch), c.buffer) << c.x << "," << c.y;
    EXPECT_FALSE(onPatch) << c.x << "," << c.y;
  }
}

// A screen stand-in: grey everywhere, one 13 x 12 patch of colour 0x00405060 at (100, 100).
int64_t PatchScreen(int x, int y)
{
  return x >= 100 && x < 113 && y >= 100 && y < 112 ? 0x00405060 : 0x00E6E6E6;
}

TEST_F(PageTest, APatchIsRecognisedByTheColoursAroundThePoint)
{
  page->patchColors[6] = 0x00405060;
  const struct {
    int x, y;
    bool on;
  } cases[] = {
      {105, 105, true},  {115, 105, true},  // three right of the patch's last column
      {116, 105, false}, {97, 105, true},   // four right; three left of its first column
      {96, 105, false},  {105, 113, true},  // four left; two below its last row
      {105, 114, false}, {105, 97, true},   // three below; three above its first row
      {105, 96, false},
  };
  for (const auto& c : cases) EXPECT_EQ(OnMatrixPatch(*page, PatchScreen, c.x, c.y), c.on) << c.x << "," << c.y;
  page->patchColors[6] = 0;
  page->patchColors[25] = 0x00405060;  // Z has no patch
  EXPECT_FALSE(OnMatrixPatch(*page, PatchScreen, 105, 105));
  page->patchColors[3] = 0x00E6E6E6;  // a patch in the colour around it: the point is on it
  EXPECT_TRUE(OnMatrixPatch(*page, PatchScreen, 300, 300));
}

class BufferMatrixPageTest : public PageTest {
 protected:
  void SetUp() override
  {
    PageTest::SetUp();
    ComputeBufferMatrix(690, 386, false, m);
    page->overlay = 0;
    for (int b = 0; b < kSpectroscopyLetters; ++b) page->overlayColors[b] = page->patchColors[b] = 0x00102030 + b;
  }
  // The screen as the matrix paints it: the patches in the colours they had when painted.
  int Click(int x, int y, int setColour, uint32_t colour)
  {
    const MatrixPixel screen = [this](int px, int py) -> int64_t {
      for (int b = 0; b < kSpectroscopyLetters - 1; ++b) {
        const MatrixRect r = PatchRect(m[b]);
        if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) return page->patchColors[b];
      }
      return 0x00E6E6E6;
    };
    return OnBufferMatrixClick(*page, m, x, y, setColour, colour, screen);
  }
  BufferMatrix m;
};

TEST_F(BufferMatrixPageTest, ClicksSelectToggleAndColour)
{
  // On a patch: the overlay goes on and off again, the current buffer stays.
  page->currentBuffer = 2;
  EXPECT_EQ(Click(5 + 248, 110, 0, 0), 1);
  EXPECT_EQ(page->overlayFlags[1], 1);
  EXPECT_EQ(page->currentBuffer, 2);
  Click(5 + 248, 110, 0, 0);
  EXPECT_EQ(page->overlayFlags[1], 0);
  // A chosen colour lands in the patch's buffer only.
  EXPECT_EQ(Click(5 + 248, 110, 1, 0x00123456), 1);
  EXPECT_EQ(page->overlayColors[1], 0x00123456);
  EXPECT_EQ(page->overlayFlags[1], 0);
  // Beside the patch and inside a plot: that buffer becomes current and alone is marked.
  page->overlayFlags[9] = 1;
  EXPECT_EQ(Click(30 + 248, 110, 0, 0), 1);
  EXPECT_EQ(page->currentBuffer, 1);
  EXPECT_EQ(Click(10, 635, 0, 0), 25);
  EXPECT_EQ(page->currentBuffer, 25);
  EXPECT_EQ(page->overlayFlags[9], 0);
  EXPECT_EQ(page->overlayFlags[25], 1);
  // Outside every rectangle nothing changes, a chosen colour neither.
  EXPECT_EQ(Click(244, 50, 1, 0x00FFFFFF), -1);
  EXPECT_EQ(page->currentBuffer, 25);
  EXPECT_FALSE(SelectBuffer(*page, 26));
  EXPECT_FALSE(SelectBuffer(*page, -1));
  EXPECT_EQ(page->currentBuffer, 25);
}

}  // namespace
}  // namespace quorra::test
