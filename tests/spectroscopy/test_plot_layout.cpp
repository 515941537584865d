// The plot areas by layout, the channel input choice, the log axis rule, the overlay colours and
// the plots' x range from the sweep range.
#include <gtest/gtest.h>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "page_fixture.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/plot_layout.h"

namespace quorra::test {
namespace {

using PlotLayoutTest = PageTest;

TEST(PlotAreas, LayoutsSplitTheFrameWithSixPixelGaps)
{
  PlotSpan spans[3];
  ArrangePlotAreas(3, 0, 310, spans);
  EXPECT_EQ(spans[2].top, 0);
  EXPECT_EQ(spans[2].bottom, 100);
  EXPECT_EQ(spans[1].top, 106);
  EXPECT_EQ(spans[1].bottom, 206);
  EXPECT_EQ(spans[0].top, 212);
  EXPECT_EQ(spans[0].bottom, 312);
  ArrangePlotAreas(2, 10, 314, spans);
  EXPECT_EQ(spans[1].bottom - spans[1].top, 150);
  EXPECT_EQ(spans[0].top, 166);
  EXPECT_EQ(spans[2].bottom, 0) << "no third plot";
  ArrangePlotAreas(0, 10, 314, spans);
  EXPECT_EQ(spans[0].top, 10);
  EXPECT_EQ(spans[0].bottom, 316);
}

TEST(PlotAreas, DefaultOverlayColours)
{
  struct Case {
    int letter;
    uint32_t bgr;
  } cases[] = {{0, 0x000000},  {1, 0x0000FF},  {4, 0x6464FF}, {5, 0xBEBE00},
               {13, 0x646464}, {14, 0x8C8C8C}, {25, 0xFAFAFA}};
  for (const Case& c : cases) EXPECT_EQ(DefaultOverlayColor(c.letter), c.bgr) << c.letter;
}

TEST_F(PlotLayoutTest, ChannelInputsChooseTheLayout)
{
  FillInputChannels(*page);
  struct Case {
    int kind, channel, input;
    int splitPlot, storeAux, ch3Enabled;
  } cases[] = {
      {0, 1, 4, 1, 1, 0},  {0, 2, 17, 3, 1, 1}, {0, 1, 99, 3, 0, 1},
      {0, 2, 99, 0, 0, 0}, {0, 1, 10, 0, 0, 0},  // input 10 has no name: none
      {1, 1, 99, 0, 1, 0},                       // the electrochemistry page keeps its second channel on
  };
  for (const Case& c : cases) {
    page->pageKind = c.kind;
    SelectChannelInput(*page, c.channel, c.input);
    EXPECT_EQ(page->split_plot_id, c.splitPlot) << c.channel << " " << c.input;
    EXPECT_EQ(page->store_aux, c.storeAux) << c.channel << " " << c.input;
    EXPECT_EQ(page->ch3_enabled, c.ch3Enabled) << c.channel << " " << c.input;
  }
  EXPECT_EQ(PlotLayout(*page), 0);
}

TEST_F(PlotLayoutTest, LogAxisNeedsTheFlagAndOptionOrTheSquaredLogDisplay)
{
  page->aux_input_id = 4;
  page->ylogaxis[0] = page->ylogaxis[1] = 1;
  EXPECT_FALSE(IsLogAxis(*page, 0));
  page->displayMode[0] = 2;
  page->displaySubMode[0] = 7;
  EXPECT_TRUE(IsLogAxis(*page, 0));
  page->profile.options[11] = 1;  // B12
  EXPECT_TRUE(IsLogAxis(*page, 1));
  page->aux_input_id = 99;
  EXPECT_FALSE(IsLogAxis(*page, 1)) << "the second plot without an input is the recorder's";
  page->ylogaxis[0] = 0;
  EXPECT_FALSE(IsLogAxis(*page, 0));
}

TEST_F(PlotLayoutTest, ElectrochemistryXAxisShowsTheElectrodePotential)
{
  ScopedImageBuffer buffer;
  BufferRecord& image = buffer.image;
  page->pageKind = 1;
  std::strcpy(page->profile.labels[5], "E sample");
  std::strcpy(page->profile.labels[8], "E aux");
  page->output_low = -1;
  page->output_high = 0.5f;
  page->controlValues[1] = 0.25f;
  page->controlValues[5] = 2;
  page->controlValues[8] = -9.5f;
  struct Case {
    int corvan2, biasTo, sweep, fixed;
    float low, high;
  } cases[] = {
      {0, 0, 5, 1, -1.25f, 0.25f},
      {0, 0, 1, 5, 1.5f, 3},
      {1, 0, 5, 1, -0.75f, 0.75f},
      {1, 0, 1, 5, 1, 2.5f},
      {1, 1, 1, 8, -10, -8.5f},
      {1, 1, 8, 1, -1.25f, 0.25f},
      {0, 0, 5, 8, -1, 0.5f},  // control 8 fixed: the range
                               // as swept
      {1, 1, 1, 5, -1, 0.5f},  // control 5 fixed on the probe: as swept
  };
  for (const Case& c : cases) {
    g_corvan2Electronics = c.corvan2;
    image.BiasAppliedTo = c.biasTo;
    page->sweep_index = c.sweep;
    page->fixed_index = c.fixed;
    UpdateSweepRangeDisplay(*page);
    EXPECT_FLOAT_EQ(page->out_dspl_low, c.low) << c.corvan2 << c.biasTo << c.sweep << c.fixed;
    EXPECT_FLOAT_EQ(page->out_dspl_high, c.high) << c.corvan2 << c.biasTo << c.sweep << c.fixed;
    EXPECT_EQ(page->ch3_displ_hi, page->out_dspl_high) << "the other plots share the x range";
  }
}

TEST_F(PlotLayoutTest, CurvePixelsAreClippedAtTheSidesAndHeldInsideTopAndBottom)
{
  // 400 x 300 pixels right of the label column: x -1 .. 1, y -10 .. 10.
  const PlotRect rect{50, 0, 449, 299};
  page->data_channels = 6;
  const struct {
    float x, y;
    uint32_t valid;
    int px, py;  // -1: not drawn
  } points[6] = {
      {-1, 0, 1, -1, -1},      // on the left edge
      {0, 0, 1, 250, 149},     // 51 + 399 / 2, 299 - 300 / 2
      {0, 0, 0, -1, -1},       // not valid
      {0.5f, 100, 1, 350, 1},  // above the top: one pixel inside
      {1, 0, 1, -1, -1},       // on the right edge
      {0, -20, 1, 250, 298},   // below the bottom
  };
  for (int i = 0; i < 6; ++i) page->buffers[0].points[i] = {points[i].x, points[i].y, 0, 0, {}, points[i].valid};
  page->buffers[0].points[7] = {0, 0, 0, 0, {}, 1};  // past the points per sweep: drawn all the same
  uint16_t pixels[kSpectroscopyBufferPoints];
  CurvePixels(*page, 0, rect, 2, 20, -1, -10, false, pixels);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(pixels[i], points[i].px < 0 ? kPixelNotDrawn : points[i].px) << i;
    if (points[i].px >= 0) {
      EXPECT_EQ(pixels[kMaxSweepPoints + i], points[i].py) << i;
    }
  }
  EXPECT_EQ(pixels[7], 250);
  EXPECT_EQ(pixels[kMaxSweepPoints + 7], 149);
  EXPECT_EQ(pixels[6], kPixelNotDrawn) << "a point that is not valid";
  // A log axis from 1 to 100: y 100 is the top decade, y <= 0 counts as log value 0.
  page->buffers[0].points[5].y = -3;
  CurvePixels(*page, 0, rect, 2, 2, -1, 0, true, pixels);
  EXPECT_EQ(pixels[kMaxSweepPoints + 3], 1);
  EXPECT_EQ(pixels[kMaxSweepPoints + 5], 298);
  EXPECT_EQ(pixels[kMaxSweepPoints + 1], 298) << "log10 of 0 is not taken";
}

TEST_F(PlotLayoutTest, QuickRedrawOnlyWithoutOverlaidBuffers)
{
  page->currentBuffer = 2;
  page->overlayFlags[2] = 1;
  EXPECT_FALSE(OverlayPresent(*page)) << "the current buffer's own flag";
  page->overlayFlags[0] = 1;
  EXPECT_TRUE(OverlayPresent(*page));
}

}  // namespace
}  // namespace quorra::test
