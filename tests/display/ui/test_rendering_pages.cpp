#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>

#include <memory>
#include <vector>

#include "../../data/buffer_test_support.h"
#include "data/deferred_action.h"
#include "app/work_blocks.h"
#include "display/color_table.h"
#include "display/frame_tools.h"
#include "display/mouse_tool_state.h"
#include "display/rendering.h"
#include "display/ui/rendering_pages.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {

void EnsureApplication()
{
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "rendering_pages_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class RenderingPagesTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    EnsureApplication();
    BufferTest::SetUp();
    g_deferredAction = DeferredAction{};
    frame_ = std::make_unique<QWidget>();
    sheet_ = new QTabWidget(frame_.get());
    BuildRenderingSheet(sheet_);
    g_currentBuffer = 0;
    BufferRecord& r = Buffer(0);
    r.z_full_min = 0.0f, r.z_full_max = 10.0f, r.co_window_lo = 4.0f, r.co_window_hi = 6.0f;
    r.samples_x = r.samples_y = 2;
    r.samples = samples_.data();
    r.source_mode = 11;
    StoreValidCount(r, 4);
  }
  void TearDown() override
  {
    Buffer(0).samples = nullptr;
    frame_.reset();
    g_deferredAction = DeferredAction{};
    BufferTest::TearDown();
  }
  // The window on screen with "Signal Levels" in front, laid out and painted.
  void ShowSignalLevels()
  {
    frame_->resize(420, 640);
    frame_->show();
    sheet_->setCurrentIndex(1);
    QApplication::processEvents();
  }
  QImage Picture(int id) const { return Control<PixelMapWidget>("Signal Levels", id)->Image(); }
  // The picture's columns that hold a bar of colour index 1 taller than the base line's one
  // pixel (an empty bin), with the bar height of each.
  static std::vector<std::pair<int, int>> Bars(const QImage& image)
  {
    std::vector<std::pair<int, int>> bars;
    for (int x = 0; x < image.width(); ++x) {
      int height = 0;
      for (int y = 0; y < image.height(); ++y) height += image.pixel(x, y) == ColorTableRgb(1) ? 1 : 0;
      if (height > 1) bars.emplace_back(x, height);
    }
    return bars;
  }
  template <typename W>
  W* Control(const char* page, int id) const
  {
    return sheet_->findChild<QWidget*>(QString::fromLatin1(page))->findChild<W*>(QString::number(id));
  }

  std::vector<uint16_t> samples_{7, 9, 9, 3};
  std::unique_ptr<QWidget> frame_;
  QTabWidget* sheet_ = nullptr;
};

TEST_F(RenderingPagesTest, PagesComeInOrderAndShowTheCurrentBuffer)
{
  ASSERT_EQ(sheet_->count(), 2);
  EXPECT_EQ(sheet_->tabText(0), QStringLiteral("Optimizing"));
  EXPECT_EQ(sheet_->tabText(1), QStringLiteral("Signal Levels"));
  EXPECT_EQ(RegisteredWindow(WindowId::OptimizingPage), sheet_->widget(0));
  ShowSignalLevels();
  UpdateOptimizingPage();
  UpdateSignalLevelsPage();
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 213)->text(), QStringLiteral("2.0000"));  // the width
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 215)->text(), QStringLiteral("5.0000"));  // the centre
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 209)->text(), QStringLiteral("4.0000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 1366)->text(), QStringLiteral("9.000"));  // the commonest code
}

TEST_F(RenderingPagesTest, TypedValuesSetTheDisplayWindowAndARefusedLimitShowsTheStoredOne)
{
  UpdateOptimizingPage();
  UpdateSignalLevelsPage();
  QLineEdit* contrast = Control<QLineEdit>("Optimizing", 213);
  contrast->setText(QStringLiteral("4"));
  Q_EMIT contrast->editingFinished();
  EXPECT_FLOAT_EQ(Buffer(0).co_window_lo, 3.0f);
  EXPECT_FLOAT_EQ(Buffer(0).co_window_hi, 7.0f);
  EXPECT_EQ(g_deferredAction.action, 8);

  QLineEdit* low = Control<QLineEdit>("Signal Levels", 209);
  low->setText(QStringLiteral("8"));  // above the high limit
  Q_EMIT low->editingFinished();
  EXPECT_FLOAT_EQ(Buffer(0).co_window_lo, 3.0f);
  EXPECT_EQ(low->text(), QStringLiteral("3.0000"));

  QComboBox* mode = Control<QComboBox>("Optimizing", 1479);
  Q_EMIT mode->activated(1);
  EXPECT_EQ(Buffer(0).drawmode, 3);
}

// The arrows of the limit bars move a limit by 1 % of the window width (2.0 here); clicks beside the
// thumb leave the limits alone, and the thumb places a limit in the range (0 ... 10).
TEST_F(RenderingPagesTest, LimitBarArrowsStepOnePercentOfTheWidth)
{
  ShowSignalLevels();
  UpdateSignalLevelsPage();
  QScrollBar* low = Control<QScrollBar>("Signal Levels", 208);
  QScrollBar* high = Control<QScrollBar>("Signal Levels", 216);
  const struct {
    QScrollBar* bar;
    QAbstractSlider::SliderAction action;
    float lo, hi;
  } steps[] = {
      {low, QAbstractSlider::SliderSingleStepAdd, 4.02f, 6.0f},      // + 1 % of 2.0
      {low, QAbstractSlider::SliderSingleStepSub, 4.0002f, 6.0f},    // - 1 % of 1.98
      {high, QAbstractSlider::SliderSingleStepSub, 4.0002f, 5.98f},  // - 1 % of 1.9998
      {high, QAbstractSlider::SliderPageStepAdd, 4.0002f, 5.98f},
      {low, QAbstractSlider::SliderPageStepSub, 4.0002f, 5.98f},
  };
  for (const auto& s : steps) {
    s.bar->triggerAction(s.action);
    EXPECT_NEAR(Buffer(0).co_window_lo, s.lo, 1e-4) << s.action;
    EXPECT_NEAR(Buffer(0).co_window_hi, s.hi, 1e-4) << s.action;
  }
  // The thumbs show where the limits stand: 400 and 598 of 1000.
  EXPECT_EQ(low->value(), 400);
  EXPECT_EQ(high->value(), 598);
}

// A control with a caption is named by it and described by its tip; one without a caption is
// named by its tip.
TEST_F(RenderingPagesTest, ControlsAreNamedByTheirCaptionAndDescribedByTheirTip)
{
  const struct {
    const char* page;
    int id;
    const char* name;
    const char* description;
  } cases[] = {
      {"Optimizing", 119, "Adjust", "Z-range coarse adjust"},
      {"Optimizing", 1918, "Hist.Equal.", "apply histogram equalization to processed image"},
      {"Optimizing", 1007, "All Buffers in Group", "adjust all data sets in group"},
      {"Optimizing", 1008, "All Buffers on Screen", "adjust all data sets displayed"},
      {"Optimizing", 213, "enter value for Z-range of image", ""},
      {"Signal Levels", 209, "enter value for lower limit of display window(background) of image", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    QWidget* w = Control<QWidget>(c.page, c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->accessibleName(), QString::fromLatin1(c.name));
    EXPECT_EQ(w->accessibleDescription(), QString::fromLatin1(c.description));
  }
}

// Samples 7, 9, 9, 3 (codes are values for this data type) with the window 4 ... 10: the zoomed
// histogram holds the codes 7 and 9 only, the one of 9 twice as high; the full histogram puts
// every code into its first columns; the ruler shows the colours in order; the peak 9 is kept.
TEST_F(RenderingPagesTest, HistogramsRulerAndPeakOfTheShownBuffer)
{
  // Every index its own colour, so that bars, background and ruler can be told apart.
  ColorTableEntry saved[256];
  std::copy(std::begin(g_colorTable), std::end(g_colorTable), saved);
  for (int i = 0; i < 256; ++i) g_colorTable[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  Buffer(0).co_window_lo = 4.0f, Buffer(0).co_window_hi = 10.0f;
  Buffer(0).display_offset = -1.0f;
  g_histogramCurrent[0] = 0;
  ShowSignalLevels();
  DrawSignalHistogram(0);

  const std::vector<std::pair<int, int>> zoomed = Bars(Picture(1267));
  ASSERT_EQ(zoomed.size(), 2u);
  EXPECT_LT(zoomed[0].first, zoomed[1].first);
  EXPECT_NEAR(zoomed[1].second, 2 * zoomed[0].second, 4);
  EXPECT_GT(zoomed[1].first - zoomed[0].first, 20);  // two codes apart of six across the width

  const std::vector<std::pair<int, int>> full = Bars(Picture(1266));
  ASSERT_EQ(full.size(), 1u);  // codes 3 ... 9 of 65,536 share the first bar
  EXPECT_LT(full[0].first, Picture(1266).width() / 50);

  const QImage ruler = Picture(1268);
  const int width = ruler.width();
  for (int i : {0, 120, 240}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ruler.pixel((i + 1) * width / 242, 5), ColorTableRgb(i + 1));
  }
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 1366)->text(), QStringLiteral("9.000"));
  EXPECT_FLOAT_EQ(Buffer(0).display_offset, 9.0f);

  Buffer(0).samples = nullptr;  // a buffer without samples has no peak
  DrawSignalHistogram(0);
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 1366)->text(), QStringLiteral("no data"));
  EXPECT_TRUE(Bars(Picture(1267)).empty());
  std::copy(std::begin(saved), std::end(saved), g_colorTable);
}

// Scripts, processing and "Adjust" change the buffer without a word to the page: the page shows
// the buffer as it is whenever it is painted.
TEST_F(RenderingPagesTest, SignalLevelsShowTheBufferAfterChangesMadeElsewhere)
{
  ShowSignalLevels();
  ASSERT_EQ(Control<QLineEdit>("Signal Levels", 209)->text(), QStringLiteral("4.0000"));
  samples_ = {5, 5, 5, 8};  // as a script's PutBufferData leaves them
  g_histogramCurrent[0] = 0;
  Buffer(0).co_window_lo = 1.0f, Buffer(0).co_window_hi = 9.0f;
  Control<QWidget>("Signal Levels", 1366)->parentWidget()->repaint();
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 209)->text(), QStringLiteral("1.0000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 217)->text(), QStringLiteral("9.0000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 1366)->text(), QStringLiteral("5.000"));
}

// A plane sloping in x and y: "Tilted" rendering with the fit of order "2nd" subtracts the fitted
// surface and leaves one flat colour, where the raw picture shows the slope.
TEST_F(RenderingPagesTest, TiltedRenderingLevelsAPlaneAndLeavingItEndsTheAreaTools)
{
  constexpr int kSize = 32;  // the surface fit takes every fourth sample each way
  samples_.assign(kSize * kSize, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) samples_[size_t(y * kSize + x)] = uint16_t(20000 + 200 * x + 150 * y);
  BufferRecord& r = Buffer(0);
  r.samples = samples_.data();
  r.samples_x = r.samples_y = kSize;
  StoreValidCount(r, kSize * kSize);
  r.z_full_min = 0.0f, r.z_full_max = 65535.0f, r.co_window_lo = 20000.0f, r.co_window_hi = 25000.0f;
  const auto picture = [&r] {
    std::vector<uint8_t> pixels(kDisplayPixelsSize);
    RenderBufferToDib(pixels.data(), &r, 0, 0, 0, kSize);
    const auto* start = pixels.data() + GetPictureOffset(r);
    return std::vector<uint8_t>(start, start + kSize * kSize);
  };
  const auto flat = [](const std::vector<uint8_t>& p) { return std::count(p.begin(), p.end(), p[0]) == long(p.size()); };
  UpdateOptimizingPage();
  ASSERT_FALSE(flat(picture()));

  r.linefit_order = 1;  // "2nd"
  Q_EMIT Control<QComboBox>("Optimizing", 1479)->activated(3);
  EXPECT_EQ(r.drawmode, 7);
  EXPECT_TRUE(flat(picture()));
  EXPECT_TRUE(BoxTexts().empty());

  // New samples sloping the other way: the order change "3rd" fits them afresh.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) samples_[size_t(y * kSize + x)] = uint16_t(40000 - 300 * x + 100 * y);
  Q_EMIT Control<QComboBox>("Optimizing", 1478)->activated(2);
  EXPECT_EQ(r.linefit_order, 2);
  EXPECT_TRUE(flat(picture()));

  g_mouseTool = 77;
  g_frameModes.five = 1;
  Q_EMIT Control<QComboBox>("Optimizing", 1479)->activated(0);
  EXPECT_EQ(r.drawmode, 0);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_frameModes.five, 0);
  EXPECT_FALSE(flat(picture()));
}

}  // namespace
