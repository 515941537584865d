// The multi-buffer page drawn and clicked on the offscreen platform: patches in their overlay
// colours, the curves in their small plots, the overlay mark, and clicks that reach the page.
#include <algorithm>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>

#include "../../app/ui/ui_test_env.h"
#include "../file_fixture.h"
#include "../page_fixture.h"
#include "platform/service_stand_in.h"
#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/ui/spectroscopy_mult_buffer.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"

namespace quorra::test {
namespace {

class MultBufferTest : public PageTest {
 protected:
  void SetUp() override
  {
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
  void TearDown() override
  {
    delete window;
    g_spectroscopyPages[0] = previous;
    PageTest::TearDown();
  }
  QImage Picture() { return window->grab().toImage(); }
  void Press(int x, int y)
  {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &press);
  }

  SpectroscopyPage* previous = nullptr;
  BufferMatrix matrix;
  CSpectMultBuffer* window = nullptr;
};

TEST_F(MultBufferTest, PatchesCurvesAndOverlayMarksAreDrawn)
{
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

TEST_F(MultBufferTest, CurvesBeyondTheYWindowLieOnTheRowInsideTheFrame)
{
  // The Y window is -1 .. 1; the frame takes the rectangle's top row and its last row (bottom - 1).
  const struct {
    int buffer;
    float y;
    bool above;
  } cases[] = {{3, 38.0f, true}, {5, -38.0f, false}, {6, 1.5f, true}};
  for (const auto& c : cases) page->buffers[c.buffer].points[1] = {0.0f, c.y, 0.0f, 0, {}, 1};
  const QImage picture = Picture();
  for (const auto& c : cases) {
    const MatrixRect& r = matrix[c.buffer];
    const int row = c.above ? r.top + 1 : r.bottom - 2;
    int blue = 0;
    for (int x = r.left + 1; x < r.right - 1; ++x) blue += (picture.pixel(x, row) & 0xFFFFFF) == 0x0000FFu;
    EXPECT_EQ(blue, 1) << "buffer " << c.buffer;
  }
}

// The small plots draw their curves as the plots do: with "Connect" the points are joined, the
// falling ones in the curve colour; without it each point is a short mark.
TEST_F(MultBufferTest, SmallPlotsJoinTheirPointsWithConnect)
{
  // Buffer D: rising from the lower left to the upper right corner's quarter, then falling back.
  page->buffers[3].points[0] = {-0.5f, -0.5f, -0.5f, 0, {}, 1};
  page->buffers[3].points[1] = {0.5f, 0.5f, 0.5f, 0, {}, 1};
  page->buffers[3].points[2] = {0.5f, -0.5f, 0.5f, 1, {}, 1};
  const MatrixRect& d = matrix[3];
  // The inside of the frame, as the curve maps x and y into it.
  const int left = d.left + 1, right = d.right - 2, top = d.top + 1, bottom = d.bottom - 2;
  const auto inked = [&](const QImage& picture, int x, int y, QRgb colour) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if ((picture.pixel(x + dx, y + dy) & 0xFFFFFF) == colour) return true;
    return false;
  };
  const int midX = (left + right) / 2, midY = (top + bottom) / 2;
  const int x75 = left + (right - left) * 3 / 4;
  for (int connect : {1, 0}) {
    page->connect_line = connect;
    const QImage picture = Picture();
    EXPECT_EQ(inked(picture, midX, midY, 0x0000FFu), connect == 1)
        << "half way up the rising line, connect " << connect;
    EXPECT_EQ(inked(picture, x75, midY, 0xFF0000u), connect == 1)
        << "half way down the falling line, connect " << connect;
  }
}

TEST_F(MultBufferTest, ClicksOnPatchAndPlotReachThePage)
{
  const MatrixRect& h = matrix[7];
  Press(h.left + 5, h.bottom + 8);
  EXPECT_EQ(page->overlayFlags[7], 1);
  Press(h.left + 50, h.top + 20);
  EXPECT_EQ(page->currentBuffer, 7);
  Press(10, 635);
  EXPECT_EQ(page->currentBuffer, 25);
}

// A patch is known by its colour on the screen: H's patch painted in the page's background colour
// makes a click in H's band, well away from the patch, a click on a patch.
// A double click opens the colour dialog with the patches as the screen shows them as its custom
// colours, starting at the patch of the buffer under the click, or at no colour of a buffer when
// there is none; a confirmed colour becomes the patch's buffer's overlay colour.
TEST_F(MultBufferTest, DoubleClickOffersTheShownPatchesAndStartsAtTheBufferUnderIt)
{
  Picture();  // shown: the patches are read back
  int32_t shown[kSpectroscopyLetters];
  std::copy(std::begin(page->patchColors), std::end(page->patchColors), shown);
  // Overlay colours changed since the page was drawn: the dialog offers what the screen shows.
  for (int b = 0; b < kSpectroscopyLetters; ++b) page->overlayColors[b] = 0x00A0B0C0 + b;
  struct Seen {
    bool opened = false;
    QColor start;
    std::vector<QColor> custom;
  };
  const auto doubleClick = [&](int x, int y, bool accept, QColor pick) {
    Seen seen;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog && dialog->isVisible()) {
          seen.opened = true;
          seen.start = dialog->currentColor();
          for (int i = 0; i < 16; ++i) seen.custom.push_back(QColorDialog::customColor(i));
          if (accept) {
            dialog->setCurrentColor(pick);
            dialog->accept();
          } else {
            dialog->reject();
          }
        }
    });
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &click);
    return seen;
  };
  const auto rgb = [](int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); };
  // On buffer C's patch.
  const MatrixRect patch = PatchRect(matrix[2]);
  Seen seen = doubleClick(patch.left + 5, patch.top + 5, true, QColor(1, 2, 3));
  ASSERT_TRUE(seen.opened);
  ASSERT_EQ(seen.custom.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(seen.custom[i].rgb(), rgb(shown[i]).rgb()) << "custom colour " << i;
  EXPECT_EQ(seen.start.rgb(), rgb(shown[2]).rgb());
  EXPECT_EQ(page->overlayColors[2], 0x00030201) << "the confirmed colour, 0x00BBGGRR";

  // Outside every rectangle: the dialog starts at no buffer's colour, and a colour confirmed there
  // changes nothing.
  Picture();
  const int32_t before[3] = {page->overlayColors[0], page->overlayColors[24], page->overlayColors[25]};
  seen = doubleClick(window->width() - 2, matrix[0].top + 2, true, QColor(9, 9, 9));
  ASSERT_TRUE(seen.opened);
  for (int b = 0; b < kSpectroscopyLetters - 1; ++b)
    EXPECT_NE(seen.start.rgb(), rgb(page->patchColors[b]).rgb()) << "preset to buffer " << b;
  EXPECT_EQ(seen.start.rgb(), QColor(Qt::black).rgb()) << "the dialog's own start when it is given no colour";
  EXPECT_EQ(page->overlayColors[0], before[0]);
  EXPECT_EQ(page->overlayColors[24], before[1]);
  EXPECT_EQ(page->overlayColors[25], before[2]);
}

TEST_F(MultBufferTest, APatchIsKnownByTheColourShownAroundTheClick)
{
  const QColor background = window->palette().window().color();
  page->overlayColors[7] = background.red() | background.green() << 8 | background.blue() << 16;
  page->currentBuffer = 2;
  QApplication::processEvents();  // the matrix shown with H's new patch
  window->update();
  QApplication::processEvents();
  const MatrixRect& h = matrix[7];
  Press(h.left + 60, h.bottom + 10);
  EXPECT_EQ(page->overlayFlags[7], 1) << "H's overlay switched on";
  EXPECT_EQ(page->currentBuffer, 2) << "and no buffer selected";
  // Any buffer's patch colour counts: B's band, showing H's colour, switches B's overlay.
  const MatrixRect& b = matrix[1];
  Press(b.left + 60, b.bottom + 10);
  EXPECT_EQ(page->overlayFlags[1], 1);
  EXPECT_EQ(page->currentBuffer, 2);
  // With H's patch in a colour of its own again, the same click selects B.
  page->overlayColors[7] = 0x00102037;
  window->update();
  QApplication::processEvents();
  Press(b.left + 60, b.bottom + 10);
  EXPECT_EQ(page->currentBuffer, 1);
}

TEST(BufferColorStrip, CellsShowTheOverlayColoursOneUnderTheOther)
{
  quorra_test::EnsureWidgetsApp();
  int32_t colors[26];
  for (int b = 0; b < 26; ++b) colors[b] = 0x00400000 + b;  // dark blue, red rising with the buffer
  CBufferColorStrip strip(colors, nullptr);
  strip.resize(20, 386);
  const QImage picture = strip.grab().toImage();
  // Cells are 11 x 12 pixels from (4, 6), 13 pixels apart; Z's spans y 331 .. 342.
  const struct {
    int x, y;
    int buffer;  // -1: not inside a cell
  } cases[] = {{4, 6, 0},   {14, 17, 0},  {14, 18, -1},  {14, 19, 1},
               {3, 10, -1}, {15, 10, -1}, {14, 342, 25}, {14, 343, -1}};
  for (const auto& c : cases) {
    const QRgb seen = picture.pixel(c.x, c.y) & 0xFFFFFF;
    if (c.buffer >= 0) {
      EXPECT_EQ(seen, unsigned(c.buffer) << 16 | 0x40u) << c.x << "," << c.y;
    } else
      EXPECT_NE(seen & 0xFF, 0x40u) << c.x << "," << c.y;
  }
  // The letter A is written in light grey inside A's cell.
  bool letter = false;
  for (int x = 5; x < 14; ++x)
    for (int y = 6; y < 17; ++y) letter |= qGray(picture.pixel(x, y)) > 120;
  EXPECT_TRUE(letter);
}

class MultBufferViewerTest : public FileTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    ASSERT_EQ(CreateViewerSlot(4, 0, 1), 1);
    frame = ViewerFrame(4);
    frame->show();
  }
  void TearDown() override
  {
    delete ViewerFrame(4);
    ResetAllServices();
    FileTest::TearDown();
  }
  CSpectMultBuffer* MultBuffer() { return frame->findChild<CSpectMultBuffer*>(); }
  CIVFrameNew* frame = nullptr;
};

TEST_F(MultBufferViewerTest, SmallPlotsFollowThePlotFrameOfTheXvsYPage)
{
  CIVSpectroscopyXY* xy = frame->PageWindow();
  CSpectMultBuffer* mult = MultBuffer();
  ASSERT_NE(mult, nullptr);
  for (QSize size : {QSize(900, 700), QSize(1200, 900)}) {
    frame->resize(size);
    QApplication::processEvents();
    const QSize plots = xy->PlotFrameSize();
    ASSERT_FALSE(plots.isEmpty());
    BufferMatrix m;
    mult->CurrentMatrix(m);
    // A view-only page: small plots are 0.233 of the frame's width and 0.248 of its height,
    // 7 pixels apart across and 15 down.
    const int w = int(plots.width() * 0.233f), h = int(plots.height() * 0.248f);
    EXPECT_EQ((std::array{m[6].left, m[6].top, m[6].right, m[6].bottom}),
              (std::array{w + 7, h + 15, 2 * w + 7, 2 * h + 15}))
        << size.width() << "x" << size.height();
  }
  // Resized while the multi-buffer page is shown: the hidden page is laid out for its new size.
  frame->Sheet()->setCurrentIndex(1);
  QApplication::processEvents();
  BufferMatrix before, after;
  mult->CurrentMatrix(before);
  frame->resize(800, 640);
  QApplication::processEvents();
  mult->CurrentMatrix(after);
  EXPECT_LT(after[1].left, before[1].left);
  EXPECT_LT(after[5].top, before[5].top);
  EXPECT_GE(mult->height(), PatchRect(after[24]).bottom) << "the page makes room for the rows A to Y";
}

TEST_F(MultBufferViewerTest, ColourLegendIsShownWhileBuffersAreOverlaid)
{
  CIVSpectroscopyXY* xy = frame->PageWindow();
  QWidget* strip = nullptr;
  for (QWidget* w : xy->findChildren<QWidget*>())
    if (w->accessibleName() == "Overlay colors") strip = w;
  ASSERT_NE(strip, nullptr);
  for (int overlay : {1, 0}) {
    frame->Page().overlay = overlay;
    xy->OnRefresh();
    EXPECT_EQ(strip->isVisible(), overlay == 1);
  }
  // A click on C's cell of the shown legend takes C into the overlay.
  frame->Page().overlay = 1;
  xy->OnRefresh();
  frame->Page().overlayFlags[2] = 0;
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(8, 6 + 26 + 5), strip->mapToGlobal(QPointF(8, 37)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(strip, &press);
  EXPECT_EQ(frame->Page().overlayFlags[2], 1);
}

}  // namespace
}  // namespace quorra::test
