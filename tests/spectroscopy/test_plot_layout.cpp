// The plot areas by layout, the channel input choice, the log axis rule, the overlay colours and
// the plots' x range from the sweep range.
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/plot_layout.h"

namespace quorra::test {
namespace {

using PlotLayoutTest = PageTest;

TEST(PlotAreas, LayoutsSplitTheFrameWithSixPixelGaps) {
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

TEST(PlotAreas, DefaultOverlayColours) {
  struct Case {
    int letter;
    uint32_t bgr;
  } cases[] = {{0, 0x000000}, {1, 0x0000FF}, {4, 0x6464FF}, {5, 0xBEBE00}, {13, 0x646464}, {14, 0x8C8C8C},
               {25, 0xFAFAFA}};
  for (const Case& c : cases) EXPECT_EQ(DefaultOverlayColor(c.letter), c.bgr) << c.letter;
}

TEST_F(PlotLayoutTest, ChannelInputsChooseTheLayout) {
  FillInputChannels(*page);
  struct Case {
    int kind, channel, input;
    int splitPlot, storeAux, ch3Enabled;
  } cases[] = {
      {0, 1, 4, 1, 1, 0},  {0, 2, 17, 3, 1, 1}, {0, 1, 99, 3, 0, 1}, {0, 2, 99, 0, 0, 0},
      {0, 1, 10, 0, 0, 0},  // input 10 has no name: none
      {1, 1, 99, 0, 1, 0},  // the electrochemistry page keeps its second channel on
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

TEST_F(PlotLayoutTest, LogAxisNeedsTheFlagAndOptionOrTheSquaredLogDisplay) {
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

TEST_F(PlotLayoutTest, ElectrochemistryXAxisShowsTheElectrodePotential) {
  BufferRecord image{};
  BufferRecord* previous = g_bufferTable[0];
  const int32_t previousCurrent = g_currentBuffer;
  g_bufferTable[0] = &image;
  g_currentBuffer = 0;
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
      {0, 0, 5, 1, -1.25f, 0.25f}, {0, 0, 1, 5, 1.5f, 3},  {1, 0, 5, 1, -0.75f, 0.75f}, {1, 0, 1, 5, 1, 2.5f},
      {1, 1, 1, 8, -10, -8.5f},    {1, 1, 8, 1, -1.25f, 0.25f},
      {0, 0, 5, 8, -1, 0.5f},  // control 8 fixed: the range as swept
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
  g_bufferTable[0] = previous;
  g_currentBuffer = previousCurrent;
}

}  // namespace
}  // namespace quorra::test
