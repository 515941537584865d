// The distribution plot of the Cross Section Analysis window: bins summed into bars when there are
// more than the plot is wide, every bin its own bar with "show all channels", and the table of
// points the cursors read.
#include <algorithm>
#include <iterator>
#include <utility>

#include <gtest/gtest.h>

#include "../analysis_test_support.h"
#include "analysis/cross_section_export.h"
#include "analysis/cross_section_plots.h"
#include "analysis_ui_support.h"
#include "app/gdi_primitives.h"
#include "control/controller_state.h"
#include "data/color_table.h"
#include "display/rendering.h"

namespace quorra {
namespace {

class DistributionPlotTest : public test::AnalysisBuffers {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApp();  // the axis labels need the fonts
    test::AnalysisBuffers::SetUp();
    BufferRecord& r = Fill(0, 4, 4, std::vector<uint16_t>(16, 0));
    r.source_mode = 11;
    r.fft_flag = 0;
    r.partial_data = 0;
    // The histogram is the one the plot finds already built for this buffer.
    std::fill(std::begin(g_lineAccumulator), std::end(g_lineAccumulator), 0);
    g_histogramCurrent[0] = 1;
    canvas_.image = QImage(560, 300, QImage::Format_RGB32);
  }
  void TearDown() override
  {
    std::fill(std::begin(g_lineAccumulator), std::end(g_lineAccumulator), 0);
    std::fill(std::begin(g_histogramCurrent), std::end(g_histogramCurrent), 0);
    test::AnalysisBuffers::TearDown();
  }
  // The values of the table up to its end marker.
  static std::vector<float> Values()
  {
    std::vector<float> values;
    for (const ProfilePoint& p : ProfilePoints()) {
      if (p.plotX == -1) break;
      values.push_back(p.value);
    }
    return values;
  }
  PlotCanvas canvas_;
};

TEST_F(DistributionPlotTest, FourBinsAreFourBarsWithTheirValueOffsets)
{
  g_lineAccumulator[10] = 3, g_lineAccumulator[11] = 0, g_lineAccumulator[12] = 7, g_lineAccumulator[13] = 1;
  EXPECT_EQ(PlotDistribution(canvas_, 0, 10, 13, true, false), 4);
  EXPECT_EQ(Values(), (std::vector<float>{3, 0, 7, 1}));
  // A code is 20 / 65536 of the buffer's unit: bin 3 lies 3 codes above the low end.
  EXPECT_FLOAT_EQ(ProfilePoints()[3].x, 60.0f / 65536.0f);
  EXPECT_EQ(canvas_.title, "Data Distribution of Image '' in Buffer #1");
}

TEST_F(DistributionPlotTest, BinsBeyondThePlotWidthAreSummedUnlessAllChannelsAreShown)
{
  // 1200 bins of one sample each on a plot 508 pixels wide: a bar closes after every 4 x 2 + 1 = 9
  // bins, 133 of them, and a last bar holds the 3 bins left: every one of the 1200 samples counts.
  std::fill(g_lineAccumulator, g_lineAccumulator + 1200, 1);
  struct Case {
    bool showAll;
    size_t bars;
    float first, second, last;
  } const cases[] = {{false, 134, 9, 9, 3}, {true, 1200, 1, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(PlotDistribution(canvas_, 0, 0, 1199, true, c.showAll), 1200);
    const std::vector<float> values = Values();
    ASSERT_EQ(values.size(), c.bars) << c.showAll;
    EXPECT_EQ(values[0], c.first);
    EXPECT_EQ(values[1], c.second);
    EXPECT_EQ(values.back(), c.last);
    float total = 0;
    for (float v : values) total += v;
    EXPECT_EQ(total, 1200.0f) << c.showAll;
  }
}

TEST_F(DistributionPlotTest, AnEmptyHistogramDrawsNothing)
{
  ProfilePoints()[0].plotX = 123;
  EXPECT_EQ(PlotDistribution(canvas_, 0, 0, 100, true, false), 0);
  EXPECT_EQ(ProfilePoints()[0].plotX, 123);
}

// The distribution and both power spectra show their vertical range in the buffer's unit: on a
// height buffer 20,000 (in angstroms) is 2,000 nm, so each draws the same vertical axis, 0 to 2000
// "%", as a row profile of a spectrum buffer does for the range 0 to 2000 that it shows unconverted.
TEST_F(DistributionPlotTest, SpectraAndDistributionScaleTheirVerticalRangeToTheBufferUnit)
{
  BufferRecord& r = BufferAt(0);
  r.source_mode = 1;
  r.line_freq = 2.0f;
  // Left of the plot area, above the horizontal axis's labels: the vertical axis alone.
  auto verticalAxis = [](const QImage& image) { return image.copy(0, 0, 50, image.height() - 40); };
  r.fft_flag = 1;
  DrawAxes(canvas_, 0, 0, 0.0f, 10.0f, 0.0f, 2000.0f, 0, 0, 0, 0);
  const QImage expected = verticalAxis(canvas_.image);
  r.fft_flag = 0;
  for (int kind : {4, 5, 6}) {
    canvas_.image.fill(Qt::black);
    DrawAxes(canvas_, kind, 0, 0.0f, 10.0f, 0.0f, 20000.0f, 0, 0, 0, 0);
    EXPECT_TRUE(verticalAxis(canvas_.image) == expected) << kind;
  }
}

// The axis numbers stand on the button face left of and below the plot: white (the delivered
// table's text colour) on light grey could not be read, so they are dark there, and light on a dark face.
TEST_F(DistributionPlotTest, AxisNumbersContrastWithTheButtonFace)
{
  BufferRecord& r = BufferAt(0);
  r.source_mode = 1;
  const QRgb keptFace = g_dialogColor;
  const ColorTableEntry keptText = g_colorTable[1];
  g_colorTable[1] = {255, 255, 255};
  // The vertical axis's numbers, left of the plot area.
  auto shades = [&](QRgb face) {
    g_dialogColor = face;
    canvas_.image.fill(Qt::black);
    DrawAxes(canvas_, 0, 0, 0.0f, 10.0f, 0.0f, 2000.0f, 0, 0, 0, 0);
    int dark = 0, light = 0;
    const QImage labels = canvas_.image.copy(0, 0, 45, canvas_.image.height() - 40);
    for (int y = 0; y < labels.height(); ++y)
      for (int x = 0; x < labels.width(); ++x) {
        const int g = qGray(labels.pixel(x, y));
        dark += g < 60;
        light += g > 200 && labels.pixel(x, y) != face;
      }
    return std::pair{dark, light};
  };
  const auto [onLightDark, onLightLight] = shades(qRgb(240, 240, 240));
  EXPECT_GT(onLightDark, 20);
  EXPECT_EQ(onLightLight, 0);
  EXPECT_GT(shades(qRgb(40, 40, 40)).second, 20);
  g_dialogColor = keptFace;
  g_colorTable[1] = keptText;
}

}  // namespace
}  // namespace quorra
