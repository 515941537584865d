#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include "../../data/buffer_test_support.h"
#include "../../value_field_said.h"
#include "analysis/filter_commands.h"
#include "analysis/services.h"
#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/deferred_action.h"
#include "data/scan_settings.h"
#include "display/buffer_window_commands.h"
#include "display/frame_tools.h"
#include "display/mouse_tool_state.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/ui/display_services.h"
#include "display/ui/rendering_pages.h"
#include "display/ui/view3d_pages.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"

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
    // No buffer's histogram is known yet.
    programState.Keep(g_histogramCurrent);
    std::fill(std::begin(g_histogramCurrent), std::end(g_histogramCurrent), uint8_t{0});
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
  // A linear ruler as drawn: the ends of its axis line (the top row) and the columns of its
  // major ticks, longer than the minor ones.
  struct Axis {
    int from = -1, to = -1;
    std::vector<int> majors;
  };
  static Axis LinearAxis(const QImage& image)
  {
    const QRgb background = image.pixel(0, 0);
    Axis axis;
    std::vector<int> depth(image.width(), 0);
    for (int x = 0; x < image.width(); ++x) {
      while (depth[x] < image.height() && image.pixel(x, depth[x]) != background) ++depth[x];
      if (depth[x] == 0) continue;
      if (axis.from < 0) axis.from = x;
      axis.to = x;
    }
    // The minor ticks are the most common length below the axis line; a label may touch a major.
    std::map<int, int> lengths;
    for (int d : depth)
      if (d > 1) ++lengths[d];
    if (lengths.empty()) return axis;
    const int minor =
        std::max_element(lengths.begin(), lengths.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    for (int x = 0; x < image.width(); ++x)
      if (depth[x] > minor) axis.majors.push_back(x);
    return axis;
  }
  // Where a linear ruler 20 pixels in from each side puts value v of lo ... hi.
  static int RulerX(const QImage& image, double v, double lo, double hi)
  {
    return 20 + static_cast<int>(std::lround((v - lo) * (image.width() - 40) / (hi - lo)));
  }
  static bool IsMajor(const Axis& axis, int x)
  {
    return std::find(axis.majors.begin(), axis.majors.end(), x) != axis.majors.end();
  }
  static constexpr int kPlaneSize = 32;  // the surface fit takes every fourth sample each way
  // Buffer 0 holding the plane 20000 + 200 x + 150 y over the whole range of codes.
  BufferRecord& LoadPlane()
  {
    samples_.assign(kPlaneSize * kPlaneSize, 0);
    for (int y = 0; y < kPlaneSize; ++y)
      for (int x = 0; x < kPlaneSize; ++x) samples_[size_t(y * kPlaneSize + x)] = uint16_t(20000 + 200 * x + 150 * y);
    BufferRecord& r = Buffer(0);
    r.samples = samples_.data();
    r.samples_x = r.samples_y = kPlaneSize;
    StoreValidCount(r, kPlaneSize * kPlaneSize);
    r.z_full_min = 0.0f, r.z_full_max = 65535.0f;
    return r;
  }
  // Whether the buffer's rendered picture is one colour.
  static bool RendersFlat(BufferRecord& r)
  {
    std::vector<uint8_t> pixels(kDisplayPixelsSize);
    RenderBufferToDib(pixels.data(), &r, 0, 0, 0, r.samples_y);
    const uint8_t* start = pixels.data() + GetPictureOffset(r);
    const long n = long(r.samples_x) * r.samples_y;
    return std::count(start, start + n, start[0]) == n;
  }
  template <typename W>
  W* Control(const char* page, int id) const
  {
    return sheet_->findChild<QWidget*>(QString::fromLatin1(page))->findChild<W*>(QString::number(id));
  }

  std::vector<uint16_t> samples_{7, 9, 9, 3};
  QtWindowService windows_;
  ScopedWindowService scopedWindows_{windows_};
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
  // The width and the centre in the slider scales' general number format.
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 213)->text(), QStringLiteral("2.000"));
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 215)->text(), QStringLiteral("5.000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 209)->text(), QStringLiteral("4.000"));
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
  EXPECT_EQ(low->text(), QStringLiteral("3.000"));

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

// The full histogram sums its 65,536 codes in groups wider than one pixel; the codes left above
// the last whole group make a bar of their own: samples all at the top code 65535 show one bar at
// the right end of the picture.
TEST_F(RenderingPagesTest, TheFullHistogramDrawsTheTopCodes)
{
  ColorTableEntry saved[256];
  std::copy(std::begin(g_colorTable), std::end(g_colorTable), saved);
  for (int i = 0; i < 256; ++i) g_colorTable[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  samples_ = {65535, 65535, 65535, 65535};
  Buffer(0).samples = samples_.data();
  g_histogramCurrent[0] = 0;
  ShowSignalLevels();
  DrawSignalHistogram(0);
  const QImage picture = Picture(1266);
  const std::vector<std::pair<int, int>> full = Bars(picture);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_GT(full[0].first, picture.width() - picture.width() / 50);
  std::copy(std::begin(saved), std::end(saved), g_colorTable);
}

// Scripts change the shown buffer's samples and display window: the page follows with no repaint
// asked for. Window 4 ... 6 over the new samples 5, 5, 5, 8: the peak is 5 and the zoomed histogram
// holds the one bar of code 5, where the old samples 7, 9, 9, 3 left it empty with the peak 9;
// SetColorScale 1, 9 then shows Low 1 and High 9.
TEST_F(RenderingPagesTest, SignalLevelsFollowScriptChanges)
{
  // Every index its own colour, so that the bars stand out from the background.
  ColorTableEntry saved[256];
  std::copy(std::begin(g_colorTable), std::end(g_colorTable), saved);
  for (int i = 0; i < 256; ++i) g_colorTable[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
  InstallDisplayServices();
  ShowSignalLevels();
  DrawSignalHistogram(0);
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 1366)->text(), QStringLiteral("9.000"));
  EXPECT_TRUE(Bars(Picture(1267)).empty());

  automation::AutomationObject script;
  const auto call = [&script](const char* name, std::vector<automation::Value> args) {
    const automation::Reply reply = script.Dispatch({automation::Kind::Call, 0, name, std::move(args)});
    QApplication::processEvents();
    return reply.result;
  };
  std::vector<automation::Value> values;
  for (double v : {5.0, 5.0, 5.0, 8.0}) values.push_back(automation::Value::MakeDouble(v));
  EXPECT_EQ(call("PutBufferData", {automation::Value::MakeArray(std::move(values))}), automation::Value::MakeShort(0));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 209)->text(), QStringLiteral("4.000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 217)->text(), QStringLiteral("6.000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 1366)->text(), QStringLiteral("5.000"));
  EXPECT_EQ(Bars(Picture(1267)).size(), 1u);

  call("SetColorScale", {automation::Value::MakeSingle(1.0f), automation::Value::MakeSingle(9.0f)});
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 209)->text(), QStringLiteral("1.000"));
  EXPECT_EQ(Control<QLineEdit>("Signal Levels", 217)->text(), QStringLiteral("9.000"));
  RegisterDisplayServices(nullptr);
  std::copy(std::begin(saved), std::end(saved), g_colorTable);
}

// "3 D" and then "2 D" from the View menu, or a script's ShowData3D and ShowData2D, leave the
// buffer in 2-D, and the Optimizing page that comes back to the front offers the Mode of a 2-D
// buffer and, for "Flattened", its Order.
TEST_F(RenderingPagesTest, BackIn2DTheOptimizingPageOffersModeAndOrder)
{
  InstallDisplayServices();
  RegisterWindow(WindowId::RenderingFrame, frame_.get());
  ShowSignalLevels();
  automation::AutomationObject script;
  const auto call = [&script](const char* name) {
    script.Dispatch({automation::Kind::Call, 0, name, {}});
    QApplication::processEvents();
  };
  const auto menu = [](int command) {
    RunBufferMenuCommand(command, nullptr);
    QApplication::processEvents();
  };
  const struct {
    const char* what;
    std::function<void()> to3d, to2d;
  } ways[] = {
      {"View menu", [&] { menu(kMenuView3D); }, [&] { menu(kMenuView2D); }},
      {"script", [&] { call("ShowData3D"); }, [&] { call("ShowData2D"); }},
  };
  QComboBox* mode = Control<QComboBox>("Optimizing", 1479);
  QComboBox* order = Control<QComboBox>("Optimizing", 1478);
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    BufferRecord& r = Buffer(0);
    r.drawmode = 4;  // "Flattened", levelled before
    r.filter_history[0] = 'G';
    r.view3d_draw_mode = -1;
    way.to3d();
    ASSERT_EQ(r.view3d_draw_mode, 1);
    ASSERT_EQ(sheet_->count(), 4);
    way.to2d();
    EXPECT_EQ(r.view3d_draw_mode, -1);
    ASSERT_EQ(sheet_->count(), 2);
    EXPECT_EQ(sheet_->currentIndex(), 0) << "Optimizing in front";
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(mode->currentText(), QStringLiteral("Flattened"));
    EXPECT_TRUE(order->isEnabled());
  }
  RegisterWindow(WindowId::RenderingFrame, nullptr);
  RegisterDisplayServices(nullptr);
}

// A plane sloping in x and y: "Tilted" rendering with the fit of order "2nd" subtracts the fitted
// surface and leaves one flat colour, where the raw picture shows the slope.
TEST_F(RenderingPagesTest, TiltedRenderingLevelsAPlaneAndLeavingItEndsTheAreaTools)
{
  BufferRecord& r = LoadPlane();
  r.co_window_lo = 20000.0f, r.co_window_hi = 25000.0f;
  UpdateOptimizingPage();
  ASSERT_FALSE(RendersFlat(r));

  r.linefit_order = 1;  // "2nd"
  Q_EMIT Control<QComboBox>("Optimizing", 1479)->activated(3);
  EXPECT_EQ(r.drawmode, 7);
  EXPECT_TRUE(RendersFlat(r));
  EXPECT_TRUE(BoxTexts().empty());

  // New samples sloping the other way: the order change "3rd" fits them afresh.
  for (int y = 0; y < kPlaneSize; ++y)
    for (int x = 0; x < kPlaneSize; ++x) samples_[size_t(y * kPlaneSize + x)] = uint16_t(40000 - 300 * x + 100 * y);
  Q_EMIT Control<QComboBox>("Optimizing", 1478)->activated(2);
  EXPECT_EQ(r.linefit_order, 2);
  EXPECT_TRUE(RendersFlat(r));

  g_mouseTool = 77;
  g_frameModes.five = 1;
  Q_EMIT Control<QComboBox>("Optimizing", 1479)->activated(0);
  EXPECT_EQ(r.drawmode, 0);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_frameModes.five, 0);
  EXPECT_FALSE(RendersFlat(r));
}

// One click on an arrow of a page's spin button.
void ClickSpin(QWidget* spin, int direction)
{
  const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  (direction > 0 ? arrows[0] : arrows[1])->click();
}

void Commit(QLineEdit* edit, const char* text)
{
  edit->setText(QString::fromLatin1(text));
  Q_EMIT edit->editingFinished();
}

// The spins step the display window (4 ... 6 in 0 ... 10) by 1 % of its width (2.0) a click:
// the contrast and the Z-range keep the centre 5, the brightness keeps the width.
TEST_F(RenderingPagesTest, SpinsStepTheWindowByOnePercentOfItsWidth)
{
  ShowSignalLevels();
  const struct {
    const char* page;
    int spin, direction;
    float lo, hi;
  } cases[] = {
      {"Optimizing", 1090, +1, 3.99f, 6.01f},     // width 2.02
      {"Optimizing", 1090, -1, 4.01f, 5.99f},     // width 1.98
      {"Optimizing", 1092, +1, 4.02f, 6.02f},     // centre 5.02
      {"Optimizing", 1092, -1, 3.98f, 5.98f},     // centre 4.98
      {"Signal Levels", 1093, +1, 3.99f, 6.01f},  // width 2.02
      {"Signal Levels", 1093, -1, 4.01f, 5.99f},  // width 1.98
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spin * c.direction);
    Buffer(0).co_window_lo = 4.0f, Buffer(0).co_window_hi = 6.0f;
    QWidget* spin = Control<QWidget>(c.page, c.spin);
    ASSERT_NE(spin, nullptr);
    ClickSpin(spin, c.direction);
    EXPECT_NEAR(Buffer(0).co_window_lo, c.lo, 1e-5);
    EXPECT_NEAR(Buffer(0).co_window_hi, c.hi, 1e-5);
  }
}

// "% Sensitivity" takes no value below 0.01 and says so; the automatic contrast period takes
// whole seconds, at least 5; "During Scan Every" switches the automatic contrast during a scan.
TEST_F(RenderingPagesTest, SensitivityAndAutomaticContrastPeriodKeepTheirMinimum)
{
  UpdateOptimizingPage();
  QLineEdit* sensitivity = Control<QLineEdit>("Optimizing", 1091);
  ASSERT_NE(sensitivity, nullptr);
  EXPECT_EQ(sensitivity->accessibleName(), QStringLiteral("% Sensitivity"));
  Commit(sensitivity, "0.005");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Value below minimum.\nAdjusted to minimum of 0.01."});
  EXPECT_FLOAT_EQ(Buffer(0).histogr_thresh, 0.01f);
  EXPECT_EQ(sensitivity->text(), QStringLiteral("0.01"));
  Commit(sensitivity, "2.5");
  EXPECT_FLOAT_EQ(Buffer(0).histogr_thresh, 2.5f);
  EXPECT_EQ(BoxTexts().size(), 1u);

  QLineEdit* period = Control<QLineEdit>("Optimizing", 125);
  ASSERT_NE(period, nullptr);
  Commit(period, "3");
  EXPECT_EQ(g_scanSettings.auto_adj_time, 5);
  EXPECT_EQ(period->text(), QStringLiteral("5"));
  period->setText(QStringLiteral("12"));
  QCheckBox* during = Control<QCheckBox>("Optimizing", 169);
  ASSERT_NE(during, nullptr);
  EXPECT_EQ(during->text(), QStringLiteral("During Scan Every"));
  during->setChecked(true);
  EXPECT_EQ(g_scanSettings.auto_adjust, 1);
  EXPECT_EQ(g_scanSettings.auto_adj_time, 12);
  during->setChecked(false);
  EXPECT_EQ(g_scanSettings.auto_adjust, 0);
}

// A sensitivity above 100 % asks for more of a level than the commonest level holds, so no level
// counts; one too large for the counts (1e30) is the same, not wrapped round to one sample.
TEST_F(RenderingPagesTest, ASensitivityTooLargeForTheCountsAdjustsAsAnyAbove100Percent)
{
  BufferRecord& r = LoadPlane();
  UpdateOptimizingPage();
  QLineEdit* sensitivity = Control<QLineEdit>("Optimizing", 1091);
  ASSERT_NE(sensitivity, nullptr);
  Commit(sensitivity, "200");
  const float lo = r.co_window_lo, hi = r.co_window_hi;
  Commit(sensitivity, "1e30");
  EXPECT_FLOAT_EQ(r.co_window_lo, lo);
  EXPECT_FLOAT_EQ(r.co_window_hi, hi);
  Commit(sensitivity, "0.01");  // every level counts: the window spans the samples
  EXPECT_LT(r.co_window_lo, r.co_window_hi);
  EXPECT_NE(r.co_window_hi, hi);
}

// The automatic contrast period typed below 5 s is held at 5 and one too large for whole seconds at
// the largest, not wrapped to the least; each is said, with the value set, or kept when it was
// already there (numbers as the program writes them, a three-digit exponent).
TEST_F(RenderingPagesTest, AnAutomaticContrastPeriodItLimitsIsSaid)
{
  UpdateOptimizingPage();
  QLineEdit* period = Control<QLineEdit>("Optimizing", 125);
  ASSERT_NE(period, nullptr);
  const struct {
    const char* typed;
    int32_t kept;
    const char* said;  // the whole message, or nullptr
  } cases[] = {
      {"3", 5, "\"3\" is limited (a period is at least 5 s): the period is set to 5 s."},
      {"4", 5, "\"4\" is limited (a period is at least 5 s): the field keeps 5 s."},
      {"1e12", 2147483520,
       "\"1e12\" is limited (a period is at most 2.14748e+09 s): the period is set to 2147483520 s."},
      {"12", 12, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const size_t before = BoxTexts().size();
    Commit(period, c.typed);
    EXPECT_EQ(g_scanSettings.auto_adj_time, c.kept);
    EXPECT_EQ(period->text(), QString::number(c.kept));
    const std::vector<std::string> all = BoxTexts();
    const std::vector<std::string> said(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

// A display-window number beyond what its field takes is held, or refused where the Part leaves
// the window alone, and said with the value the field keeps: in 0 ... 10 nm with the window 4 ... 6
// (least width 10^-4), the limits stay within the range and on their sides of each other, a width
// keeps the window within the range around its centre, a centre keeps the width inside the range;
// a value that changed the window says what was set, one already at its end that the field keeps it.
TEST_F(RenderingPagesTest, ADisplayWindowNumberItHoldsOrRefusesIsSaid)
{
  BufferRecord& r = Buffer(0);
  r.source_mode = 1;  // height data in nm
  std::snprintf(r.z_unit, sizeof r.z_unit, "nm");
  const struct {
    const char* page;
    int id;
    const char* typed;
    float lo, hi;               // the window kept
    const char* said;           // the message before ": the field keeps ...", or nullptr
    const char* set = nullptr;  // what was set, before the field's text; nullptr: the field keeps it
    float fromHi = 6.0f;        // the window's upper limit before
  } cases[] = {
      {"Signal Levels", 217, "1e12", 4.0f, 10.0f, "\"1e12\" is limited (the upper limit is at most 10 nm)",
       "the upper limit is set to "},
      {"Signal Levels", 217, "20", 4.0f, 10.0f, "\"20\" is limited (the upper limit is at most 10 nm)", nullptr, 10.0f},
      {"Signal Levels", 217, "3", 4.0f, 6.0f, "\"3\" is refused (the upper limit is above 4.005 nm)"},
      {"Signal Levels", 217, "7", 4.0f, 7.0f, nullptr},
      {"Signal Levels", 209, "-5", 0.0f, 6.0f, "\"-5\" is limited (the lower limit is at least 0 nm)",
       "the lower limit is set to "},
      {"Signal Levels", 209, "8", 4.0f, 6.0f, "\"8\" is refused (the lower limit is below 6 nm)"},
      {"Signal Levels", 209, "4.5", 4.5f, 6.0f, nullptr},
      {"Signal Levels", 210, "30", 0.0f, 10.0f, "\"30\" is limited (the display window stays within 0 to 10 nm)",
       "the Z-range is set to "},
      {"Signal Levels", 210, "-3", 4.99995f, 5.00005f, "\"-3\" is limited (the Z-range is at least 0.0001 nm)",
       "the Z-range is set to "},
      {"Signal Levels", 210, "abc", 4.0f, 6.0f, "\"abc\" is not a number"},
      {"Optimizing", 213, "1e12", 0.0f, 10.0f, "\"1e12\" is limited (the display window stays within 0 to 10 nm)",
       "the Z-range is set to "},
      {"Optimizing", 213, "0", 4.99995f, 5.00005f, "\"0\" is limited (the Z-range is at least 0.0001 nm)",
       "the Z-range is set to "},
      {"Optimizing", 213, "4", 3.0f, 7.0f, nullptr},
      // A number no float holds is refused as in every field, before the window's own limits.
      {"Optimizing", 213, "1e39", 4.0f, 6.0f, "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38)"},
      {"Signal Levels", 209, "-1e39", 4.0f, 6.0f,
       "\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38)"},
      {"Optimizing", 215, "1e12", 8.0f, 10.0f, "\"1e12\" is limited (the Z-center offset is at most 9 nm)",
       "the Z-center offset is set to "},
      {"Optimizing", 215, "-1e12", 0.0f, 2.0f, "\"-1e12\" is limited (the Z-center offset is at least 1 nm)",
       "the Z-center offset is set to "},
      {"Optimizing", 215, "7", 6.0f, 8.0f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    r.co_window_lo = 4.0f, r.co_window_hi = c.fromHi;
    UpdateOptimizingPage();
    UpdateSignalLevelsPage();
    QLineEdit* edit = Control<QLineEdit>(c.page, c.id);
    ASSERT_NE(edit, nullptr);
    const size_t before = BoxTexts().size();
    test::TypeIntoField(edit, c.typed);
    EXPECT_FLOAT_EQ(r.co_window_lo, c.lo);
    EXPECT_FLOAT_EQ(r.co_window_hi, c.hi);
    const std::vector<std::string> all = BoxTexts();
    const std::vector<std::string> said(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    if (c.said) {
      EXPECT_NE(edit->text(), QString::fromLatin1(c.typed));
    }
    test::ExpectFieldSaid(said, c.said, edit->text(), c.set, " nm");
  }
}

// The sensitivity and the tilts have no limits of their own: a number beyond a float's range is
// refused and said, the field showing the value kept; a number within it is taken without a word.
TEST_F(RenderingPagesTest, ANumberBeyondAFloatInAFieldWithoutLimitsIsRefusedAndSaid)
{
  BufferRecord& r = Buffer(0);
  r.drawmode = 7;
  r.linefit_order = 0;
  const char* beyond = "is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps ";
  const struct {
    int id;
    float BufferRecord::*value;
    const char* typed;
    float kept;
    std::string said;  // empty: nothing is said
  } cases[] = {
      {1091, &BufferRecord::histogr_thresh, "1e39", 2.5f, std::string("\"1e39\" ") + beyond + "2.50."},
      {1091, &BufferRecord::histogr_thresh, "nan", 2.5f, "\"nan\" is not a number: the field keeps 2.50."},
      {1091, &BufferRecord::histogr_thresh, "30", 30.0f, ""},
      {1389, &BufferRecord::DisplayTiltX, "-1e39", 0.5f, std::string("\"-1e39\" ") + beyond + "0.50."},
      {1389, &BufferRecord::DisplayTiltX, "x", 0.5f, "\"x\" is not a number: the field keeps 0.50."},
      {1388, &BufferRecord::DisplayTiltY, "1e39", -0.25f, std::string("\"1e39\" ") + beyond + "-0.25."},
      {1388, &BufferRecord::DisplayTiltY, "-inf", -0.25f, "\"-inf\" is not a number: the field keeps -0.25."},
      {1388, &BufferRecord::DisplayTiltY, "1.5", 1.5f, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    r.histogr_thresh = 2.5f;
    r.DisplayTiltX = 0.5f;
    r.DisplayTiltY = -0.25f;
    UpdateOptimizingPage();
    QLineEdit* edit = Control<QLineEdit>("Optimizing", c.id);
    ASSERT_NE(edit, nullptr);
    const size_t before = BoxTexts().size();
    test::TypeIntoField(edit, c.typed);
    EXPECT_FLOAT_EQ(r.*c.value, c.kept);
    const std::vector<std::string> all = BoxTexts();
    const std::vector<std::string> said(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
    // A refused number gives the field back the value kept, as the message names it.
    if (!c.said.empty()) {
      EXPECT_EQ(" " + edit->text().toStdString() + ".", c.said.substr(c.said.rfind(' ')));
    }
  }
}

// A width raised to the least one (10^-4 nm in 0 ... 10 nm) is kept at least that wide, whatever
// the centre: near 9 nm the floats of the window's ends lie about 10^-6 apart, and a window cut
// at the nearest ones would be narrower than the least width the line names. The field shows the
// width kept with five decimals, as the line says.
TEST_F(RenderingPagesTest, AWidthHeldAtTheLeastIsShownAsTheLeast)
{
  BufferRecord& r = Buffer(0);
  r.source_mode = 1;  // height data in nm
  std::snprintf(r.z_unit, sizeof r.z_unit, "nm");
  const struct {
    const char* page;
    int id;
    float lo, hi;  // the window before
  } cases[] = {{"Optimizing", 213, 8.0f, 10.0f},
               {"Signal Levels", 210, 8.0f, 10.0f},
               {"Optimizing", 213, 9.0f, 10.0f},
               {"Signal Levels", 210, 4.0f, 6.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " from " + std::to_string(c.lo) + " ... " + std::to_string(c.hi));
    r.co_window_lo = c.lo, r.co_window_hi = c.hi;
    UpdateOptimizingPage();
    UpdateSignalLevelsPage();
    QLineEdit* edit = Control<QLineEdit>(c.page, c.id);
    ASSERT_NE(edit, nullptr);
    const size_t before = BoxTexts().size();
    Commit(edit, "-1e30");
    EXPECT_GE(double(r.co_window_hi) - double(r.co_window_lo), 0.0001);
    EXPECT_NEAR((double(r.co_window_hi) + double(r.co_window_lo)) / 2.0, (double(c.lo) + c.hi) / 2.0, 1e-5);
    EXPECT_EQ(edit->text().toStdString(), "0.00010");
    const std::vector<std::string> all = BoxTexts();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              std::vector<std::string>{
                  "\"-1e30\" is limited (the Z-range is at least 0.0001 nm): the Z-range is set to 0.00010 nm."});
  }
}

// The display tilt of "Tilted" with order "1st": typed, stepped by 0.1 a click, and reset by
// the "0" buttons, which also clear the fit's own term and every term from the fourth on.
TEST_F(RenderingPagesTest, TiltEditsSpinsAndZeroButtons)
{
  BufferRecord& r = Buffer(0);
  r.drawmode = 7;
  r.linefit_order = 0;
  std::fill(std::begin(r.fit_coefficients), std::end(r.fit_coefficients), 7.0f);
  UpdateOptimizingPage();
  QLineEdit* tiltX = Control<QLineEdit>("Optimizing", 1389);
  QLineEdit* tiltY = Control<QLineEdit>("Optimizing", 1388);
  ASSERT_TRUE(tiltX && tiltY);
  for (int id : {1389, 1388, 1154, 1387, 1114, 1115, 1392, 1393})
    EXPECT_TRUE(Control<QWidget>("Optimizing", id)->isEnabled()) << id;

  Commit(tiltX, "0.5");
  EXPECT_FLOAT_EQ(r.DisplayTiltX, 0.5f);
  ClickSpin(Control<QWidget>("Optimizing", 1154), +1);
  EXPECT_NEAR(r.DisplayTiltX, 0.6f, 1e-6);
  EXPECT_EQ(tiltX->text(), QStringLiteral("0.60"));
  ClickSpin(Control<QWidget>("Optimizing", 1387), -1);
  EXPECT_NEAR(r.DisplayTiltY, -0.1f, 1e-6);
  EXPECT_EQ(tiltY->text(), QStringLiteral("-0.10"));

  Control<QPushButton>("Optimizing", 1114)->click();
  EXPECT_EQ(r.DisplayTiltX, 0.0f);
  EXPECT_EQ(r.fit_coefficients[0], 32767.0f);
  EXPECT_EQ(r.fit_coefficients[2], 0.0f);
  EXPECT_EQ(r.fit_coefficients[3], 0.0f);
  EXPECT_EQ(r.fit_coefficients[24], 0.0f);
  EXPECT_EQ(tiltX->text(), QStringLiteral("0.00"));  // the refresh after the reset, "%0.2f"
  Control<QPushButton>("Optimizing", 1115)->click();
  EXPECT_EQ(r.DisplayTiltY, 0.0f);
  EXPECT_EQ(r.fit_coefficients[1], 0.0f);

  // Order "2nd": no display tilt; any mode but "Tilted": no fit buttons either.
  r.linefit_order = 1;
  UpdateOptimizingPage();
  for (int id : {1389, 1388, 1154, 1387, 1114, 1115})
    EXPECT_FALSE(Control<QWidget>("Optimizing", id)->isEnabled()) << id;
  EXPECT_TRUE(Control<QWidget>("Optimizing", 1392)->isEnabled());
  r.drawmode = 0;
  UpdateOptimizingPage();
  for (int id : {1392, 1393}) EXPECT_FALSE(Control<QWidget>("Optimizing", id)->isEnabled()) << id;
}

// A plane 20000 + 200 x + 150 y: the tilt taken from the image is -200 in x and -150 in y, and
// the tilted rendering of first order then shows one flat colour. The reference-area button
// switches the area tool and its five frames on and off.
TEST_F(RenderingPagesTest, TiltFromImageLevelsAPlaneAndTheAreaButtonSwitchesTheAreaTool)
{
  BufferRecord& r = LoadPlane();
  r.co_window_lo = 20000.0f, r.co_window_hi = 35000.0f;
  r.drawmode = 7;
  r.linefit_order = 0;
  UpdateOptimizingPage();
  Control<QPushButton>("Optimizing", 1392)->click();
  EXPECT_NEAR(r.DisplayTiltX, -200.0f, 0.01f);
  EXPECT_NEAR(r.DisplayTiltY, -150.0f, 0.01f);
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 1389)->text(), QStringLiteral("-200.00"));
  EXPECT_EQ(Control<QLineEdit>("Optimizing", 1388)->text(), QStringLiteral("-150.00"));
  EXPECT_TRUE(RendersFlat(r));

  QPushButton* areas = Control<QPushButton>("Optimizing", 1393);
  areas->click();
  EXPECT_EQ(g_frameModes.five, 1);
  EXPECT_EQ(g_mouseTool, 77);
  EXPECT_EQ(g_promptText, "Click on Frame, Rim, Corner to Move or Modify");
  areas->click();
  EXPECT_EQ(g_frameModes.five, 0);
  EXPECT_EQ(g_mouseTool, -1);
}

// "calculate XY tilt from image" fits with the scope chosen on the Data Buffers bar: with "all
// buffers" chosen there, a second buffer's plane 1000 + 300 x is fitted as well (its x term 300).
TEST_F(RenderingPagesTest, TiltFromImageFitsWithTheScopeOfTheDataBuffersBar)
{
  BufferRecord& r = LoadPlane();
  r.drawmode = 7;
  r.linefit_order = 0;
  std::vector<uint16_t> other(kPlaneSize * kPlaneSize);
  for (int y = 0; y < kPlaneSize; ++y)
    for (int x = 0; x < kPlaneSize; ++x) other[size_t(y * kPlaneSize + x)] = uint16_t(1000 + 300 * x);
  BufferRecord& second = Buffer(1);
  second.samples = other.data();
  second.samples_x = second.samples_y = kPlaneSize;
  StoreValidCount(second, kPlaneSize * kPlaneSize);
  StoreBufferCount(2);
  const uint16_t filterScope = g_filterScope;
  g_filterScope = 1;
  OnToolClick(82, nullptr);  // all buffers
  UpdateOptimizingPage();
  Control<QPushButton>("Optimizing", 1392)->click();
  EXPECT_NEAR(r.DisplayTiltX, -200.0f, 0.01f);
  EXPECT_NEAR(second.fit_coefficients[2], 300.0f, 0.01f);
  OnToolClick(84, nullptr);
  g_filterScope = filterScope;
  second.samples = nullptr;
}

// The slider rulers and the value scale of a height buffer in nm with the range 0 ... 10 and the
// window 4 ... 6: the width sliders span 10^-4 ... 10^1 over five decades (a tick every
// (width - 40) / 5 pixels from x = 20, colour 249), the width 2 stands at log10(2) x 200 + 800 = 860;
// the brightness scale runs from 0 (unipolar) or, in derivative mode, from the range low -5.
TEST_F(RenderingPagesTest, RulersAndScalesOfTheDisplayWindow)
{
  BufferRecord& r = Buffer(0);
  r.source_mode = 1;
  std::strcpy(r.z_unit, "nm");
  ShowSignalLevels();
  sheet_->setCurrentIndex(0);
  QApplication::processEvents();
  UpdateOptimizingPage();
  sheet_->setCurrentIndex(1);
  QApplication::processEvents();
  UpdateSignalLevelsPage();
  const struct {
    const char* page;
    int ruler, slider, edit, label;
    const char* caption;
  } widths[] = {{"Optimizing", 149, 212, 213, 1685, "Z-Range[nm]"},
                {"Signal Levels", 148, 211, 210, 262, "Z-Range[nm]"}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.ruler);
    const QImage ruler = Control<PixelMapWidget>(w.page, w.ruler)->Image();
    const int pitch = (ruler.width() - 40) / 5;
    for (int e = -4; e <= 1; ++e) EXPECT_EQ(ruler.pixel((e + 4) * pitch + 20, 1), ColorTableRgb(249)) << e;
    EXPECT_NE(ruler.pixel(pitch / 2 + 20, 1), ColorTableRgb(249));
    EXPECT_EQ(Control<QSlider>(w.page, w.slider)->value(), 860);
    EXPECT_EQ(Control<QLineEdit>(w.page, w.edit)->text(), QStringLiteral("2.000"));
    EXPECT_EQ(Control<QGroupBox>(w.page, w.label)->title(), QString::fromLatin1(w.caption));
  }
  EXPECT_EQ(Control<QGroupBox>("Optimizing", 1684)->title(), QStringLiteral("Z-Center Offset[nm]"));
  // The caption of the value scale (the unit, colour 252) and its axis line from 20 to width - 20.
  const QImage caption = Picture(261);
  EXPECT_GT(std::count(reinterpret_cast<const QRgb*>(caption.constBits()),
                       reinterpret_cast<const QRgb*>(caption.constBits()) + caption.width() * caption.height(),
                       QRgb(ColorTableRgb(252) | 0xFF000000u)),
            0);

  // The value scale 147 and the brightness ruler 150 of 0 ... 10: an axis 20 pixels in from each
  // side with the major tick of 0 at its start and that of 10 at its end.
  for (const QImage& strip : {Picture(147), Control<PixelMapWidget>("Optimizing", 150)->Image()}) {
    SCOPED_TRACE(strip.width());
    const Axis axis = LinearAxis(strip);
    EXPECT_EQ(axis.from, 20);
    EXPECT_EQ(axis.to, strip.width() - 20);
    EXPECT_TRUE(IsMajor(axis, 20));
    EXPECT_TRUE(IsMajor(axis, strip.width() - 20));
  }

  // Centre 5 on 0 ... 10 and on -5 ... 10.
  r.z_full_min = -5.0f;
  UpdateOptimizingPage();
  UpdateSignalLevelsPage();
  EXPECT_EQ(Control<QSlider>("Optimizing", 214)->value(), 500);
  // The value scale spans the whole range -5 ... 10: 0 stands a third along it. The brightness
  // ruler of unipolar data still starts at 0.
  const QImage scale = Picture(147);
  EXPECT_TRUE(IsMajor(LinearAxis(scale), RulerX(scale, 0.0, -5.0, 10.0)));
  const QImage brightness = Control<PixelMapWidget>("Optimizing", 150)->Image();
  EXPECT_TRUE(IsMajor(LinearAxis(brightness), 20));
  EXPECT_FALSE(IsMajor(LinearAxis(brightness), RulerX(brightness, 0.0, -5.0, 10.0)));
  r.drawmode = 3;
  UpdateOptimizingPage();
  EXPECT_EQ(Control<QSlider>("Optimizing", 214)->value(), 666);
  // In derivative mode it spans -5 ... 10 too.
  const QImage derivative = Control<PixelMapWidget>("Optimizing", 150)->Image();
  EXPECT_TRUE(IsMajor(LinearAxis(derivative), RulerX(derivative, 0.0, -5.0, 10.0)));

  // Histogram equalisation: the contrast, brightness and Z-range controls are off.
  r.hist_equal = 1;
  UpdateOptimizingPage();
  UpdateSignalLevelsPage();
  for (int id : {212, 213, 214, 215, 1090, 1092, 149, 150})
    EXPECT_FALSE(Control<QWidget>("Optimizing", id)->isEnabled()) << id;
  for (int id : {211, 210, 1093, 148}) EXPECT_FALSE(Control<QWidget>("Signal Levels", id)->isEnabled()) << id;
}

// The 3-D pages' edits in the slider scale's texts ("%0.1f" from 2, "%0.2f" from 1, else
// "%0.3f"; ">>>>" above the range, "?" below it) and their sliders at the value's place; the
// rulers 124 and 122 (-180 ... 180) and 139, 137, 133 carry an axis line 20 pixels in from each side.
TEST_F(RenderingPagesTest, View3DPagesShowSliderScales)
{
  BufferRecord& r = Buffer(0);
  r.view3d_lightrot[0] = 0.0f, r.view3d_lightrot[1] = 30.0f, r.view3d_lightrot[2] = 1.5f;
  r.view3d_xyzrot[0] = -200.0f, r.view3d_xyzrot[1] = 90.0f, r.view3d_xyzrot[2] = 0.5f;
  r.view3d_height = 12.0f, r.view3d_z_scaling = 1.0f, r.view3d_lightfrac = 250.0f, r.view3d_heightfrac = 100.0f;
  AddRenderingPage("3D Rotation");
  AddRenderingPage("3D Scale");
  frame_->resize(420, 640);
  frame_->show();
  const struct {
    const char* page;
    int edit, slider;
    const char* text;
    int position;
  } cases[] = {
      {"3D Rotation", 143, 132, "0.000", 500}, {"3D Rotation", 142, 130, "30.0", 583},
      {"3D Rotation", 141, 128, "1.50", 504},  {"3D Rotation", 126, 123, "?", 0},
      {"3D Rotation", 125, 121, "90.0", 750},  {"3D Rotation", 112, 119, "0.500", 501},
      {"3D Scale", 124, 140, "12.0", 300},     {"3D Scale", 146, 138, "1.00", 50},
      {"3D Scale", 145, 136, ">>>>", 1000},    {"3D Scale", 120, 134, "100.0", 500},
  };
  for (const char* page : {"3D Rotation", "3D Scale"}) {
    sheet_->setCurrentWidget(sheet_->findChild<QWidget*>(QString::fromLatin1(page)));
    QApplication::processEvents();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    EXPECT_EQ(Control<QLineEdit>(c.page, c.edit)->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(Control<QSlider>(c.page, c.slider)->value(), c.position);
  }
  // Typed text stays through a refresh (a buffer switch, a mode change) until it is taken: 200 is
  // outside the rotation range and leaves 90 (format-0 text after the refresh), 60 is clipped to 40.
  const struct {
    const char* page;
    int edit;
    const char *typed, *shown;
  } typing[] = {{"3D Rotation", 125, "200", "90.0"}, {"3D Scale", 124, "60", "40.0"}};
  for (const auto& t : typing) {
    SCOPED_TRACE(t.edit);
    QLineEdit* edit = Control<QLineEdit>(t.page, t.edit);
    edit->setText(QString::fromLatin1(t.typed));
    edit->setModified(true);
    Update3DViewPages();
    EXPECT_EQ(edit->text(), QString::fromLatin1(t.typed));
    Q_EMIT edit->editingFinished();
    Update3DViewPages();
    EXPECT_EQ(edit->text(), QString::fromLatin1(t.shown));
  }
  EXPECT_EQ(r.view3d_xyzrot[1], 90.0f);
  EXPECT_EQ(r.view3d_height, 40.0f);

  const struct {
    const char* page;
    int ruler;
  } rulers[] = {{"3D Rotation", 124}, {"3D Rotation", 122}, {"3D Scale", 139}, {"3D Scale", 137}, {"3D Scale", 133}};
  for (const auto& c : rulers) {
    SCOPED_TRACE(c.ruler);
    PixelMapWidget* ruler = Control<PixelMapWidget>(c.page, c.ruler);
    ASSERT_NE(ruler, nullptr);
    const QImage image = ruler->Image();
    EXPECT_EQ(image.pixel(image.width() / 2, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(21, 0), qRgb(0, 0, 0));
    EXPECT_NE(image.pixel(10, 0), qRgb(0, 0, 0));
  }
}

// An open Color Editor, whose graph shows the display window's width.
class OpenColorEditor : public DisplayServicesStandIn {
 public:
  bool IsColorEditorVisible() override { return true; }
};

// A width typed as Z-range or contrast redraws an open Color Editor (the brightness keeps the
// width and leaves it); "Adjust" refreshes an open cross-section window.
TEST_F(RenderingPagesTest, WidthChangesRedrawTheColorEditorAndAdjustTheCrossSection)
{
  OpenColorEditor editor;
  RegisterDisplayServices(&editor);
  UpdateOptimizingPage();
  UpdateSignalLevelsPage();
  const struct {
    const char* page;
    int edit;
    const char* text;
    int redraws;
  } cases[] = {{"Optimizing", 213, "3", 1}, {"Signal Levels", 210, "1.5", 2}, {"Optimizing", 215, "6", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    Commit(Control<QLineEdit>(c.page, c.edit), c.text);
    EXPECT_EQ(editor.CallCount("RedrawColorEditor"), c.redraws);
  }
  RegisterDisplayServices(nullptr);

  AnalysisServicesStandInObject().ClearCalls();
  Control<QPushButton>("Optimizing", 119)->click();
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 1);
}

// The pages are refreshed on repaints (Signal Levels), by timers and by other windows: an edit
// the operator is typing in keeps the typed text through them, and the value taken is shown
// afterwards. The window 4 ... 6 in 0 ... 10: the high limit 25 is clipped to 10, the low limit
// becomes 1, the width 0.5 stands around the centre 5.5, the contrast 3 around 5.5 again, the
// brightness moves the centre to 5.
TEST_F(RenderingPagesTest, TypedTextSurvivesRefreshesUntilTaken)
{
  ShowSignalLevels();
  const struct {
    const char* page;
    int edit;
    const char* typed;
    const char* shown;
    float lo, hi;  // the window after the edit is taken (lo < 0: not a window edit)
  } cases[] = {
      {"Signal Levels", 217, "25", "10.00", 4.0f, 10.0f},   {"Signal Levels", 209, "1", "1.000", 1.0f, 10.0f},
      {"Signal Levels", 210, "0.5", "0.500", 5.25f, 5.75f}, {"Optimizing", 213, "3", "3.000", 4.0f, 7.0f},
      {"Optimizing", 215, "5", "5.000", 3.5f, 6.5f},        {"Optimizing", 1091, "3", "3.00", -1.0f, 0.0f},
      {"Optimizing", 125, "30", "30", -1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    QLineEdit* edit = Control<QLineEdit>(c.page, c.edit);
    ASSERT_NE(edit, nullptr);
    const auto refresh = [&] {
      if (std::string(c.page) == "Optimizing")
        UpdateOptimizingPage();
      else
        edit->parentWidget()->repaint();
    };
    edit->setText(QString::fromLatin1(c.typed));
    edit->setModified(true);  // as typing leaves it
    refresh();
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
    Q_EMIT edit->editingFinished();
    refresh();
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    if (c.lo < 0.0f) continue;
    EXPECT_FLOAT_EQ(Buffer(0).co_window_lo, c.lo);
    EXPECT_FLOAT_EQ(Buffer(0).co_window_hi, c.hi);
  }
}

}  // namespace
