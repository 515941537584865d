// The names and units shown around the plots, with their colours, and where a double click in the
// overlay colour column picks a buffer.
#include <cstring>

#include <gtest/gtest.h>

#include "page_fixture.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/plot_texts.h"

namespace quorra::test {
namespace {

// Checks the names, units and colours set around the plots, the title line, and the hit test that
// turns a click in the overlay colour column into a buffer number. The fixture gives a page a bias
// sweep on output 1, a measured current and two named input channels; the tests then vary codes,
// modes and the selected plot and compare the texts that come out. The rows of a table share one
// page, so a field that a row does not set keeps its earlier value. Colours hold blue in the high
// byte, so 0xFF0000 is blue.
constexpr uint32_t kBlue = 0xFF0000, kGreen = 0x00C800, kBlack = 0;

class PlotTextsTest : public PageTest {
 protected:
  // Control 3 supplies the expected y name and unit, control 4 those of x. S1 on control 1, V0 on
  // control 4 and sweep index 1 together make the sweep a bias sweep.
  void SetUp() override
  {
    PageTest::SetUp();
    SetText(page->profile.labels[3], "Current");
    SetText(page->profile.units[3], "nA");
    SetText(page->profile.labels[4], "Bias");
    SetText(page->profile.units[4], "V");
    SetCode(*page, 1, "S1");
    SetCode(*page, 4, "V0");
    SetCode(*page, 5, "M0");
    page->sweep_index = 1;
    SetText(page->inputChannels[4].name, "Z");
    SetText(page->inputChannels[4].unit, "nm");
    SetText(page->inputChannels[5].name, "Amplitude");
    SetText(page->inputChannels[5].unit, "V");
  }
  // N is deduced from the array passed in, so a field's own size bounds the copy. The clearing and
  // the N - 1 limit keep the last byte zero: a longer text is cut but still terminated.
  template <size_t N>
  static void SetText(char (&field)[N], const char* text)
  {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
  }
};

// The side is named only when output code, control 4 code, sweep index and electronics all fit;
// each of the last four rows breaks one of them and falls back to the label of control 4. Target 1
// is the probe, while 0 and 2 both read as the sample.
TEST_F(PlotTextsTest, SweptQuantityNamesTheBiasSideOnlyForABiasSweepOnCorvan2)
{
  struct Case {
    const char* output1;
    const char* control4;
    int sweepIndex;
    bool corvan2;
    int target;
    const char* name;
  } cases[] = {
      {"S1", "V0", 1, true, 1, "Probe Bias"},  {"S1", "V0", 1, true, 0, "Sample Bias"},
      {"S1", "V0", 1, true, 2, "Sample Bias"}, {"S1", "V0", 1, false, 1, "Bias"},
      {"S2", "V0", 1, true, 1, "Bias"},        {"S1", "V7", 1, true, 1, "Bias"},  // a frequency axis
      {"S1", "V0", 5, true, 1, "Bias"},                                           // swept by the "M" control
  };
  for (const Case& c : cases) {
    SetCode(*page, 1, c.output1);
    SetCode(*page, 4, c.control4);
    page->sweep_index = c.sweepIndex;
    EXPECT_EQ(GetXDisplayName(*page, c.target, c.corvan2), c.name) << c.output1 << c.control4 << c.sweepIndex;
  }
}

TEST_F(PlotTextsTest, NamesAndCursorUnitsFollowChannelsAndDisplayMode)
{
  struct Case {
    const char* output1;
    int storeAux, auxInput, ch3, ch3Input, selected, mode;
    const char *xName, *second, *third, *cursorY;
  } cases[] = {
      // one plot: the sweep's name, no second or third channel
      {"S1", 0, 99, 0, 99, 0, 0, "Bias", " ", " ", "nA"},
      // a time sweep names no swept quantity
      {"T1", 0, 99, 0, 99, 0, 0, "", " ", " ", "nA"},
      // three channels, the second selected with its slope: nm per V
      {"S1", 1, 4, 1, 5, 1, 1, "Bias", "2nd: Z", "3rd: Amplitude", "nm/ V"},
      // the third selected, its slope in V per V has no unit
      {"S1", 1, 4, 1, 5, 2, 1, "Bias", "2nd: Z", "3rd: Amplitude", " "},
  };
  for (const Case& c : cases) {
    SetCode(*page, 1, c.output1);
    page->store_aux = c.storeAux;
    page->aux_input_id = c.auxInput;
    page->ch3_enabled = c.ch3;
    page->ch3_input_id = c.ch3Input;
    page->selectedPlot = c.selected;
    // Only the selected plot's mode is set. Mode 0 of the first plot therefore stays 0 in all
    // rows, which is why the y name below is never a derivative.
    page->displayMode[c.selected] = c.mode;
    const PlotTexts t = ComputePlotTexts(*page, 0, false, nullptr);
    const std::string at = std::string(c.output1) + " selected " + std::to_string(c.selected);
    EXPECT_EQ(t.yName.text, "Current") << at;
    EXPECT_EQ(t.yName.color, kBlue) << at;
    EXPECT_EQ(t.xName.text, c.xName) << at;
    EXPECT_EQ(t.second.text, c.second) << at;
    EXPECT_EQ(t.third.text, c.third) << at;
    EXPECT_EQ(t.second.color, kBlue) << at;
    // The time sweep loses its x name but keeps the unit of control 4 at the cursor.
    EXPECT_EQ(t.cursorX.text, "V") << at;
    EXPECT_EQ(t.cursorX.color, kGreen) << at;
    EXPECT_EQ(t.cursorY.text, c.cursorY) << at;
    EXPECT_EQ(t.cursorY.color, kBlue) << at;
  }
}

TEST_F(PlotTextsTest, RecorderStandsForASecondChannelWithoutInput)
{
  page->store_aux = 1;
  page->aux_input_id = 99;
  page->selectedPlot = 1;
  RecorderDisplayRange recorder;
  recorder.name = "In6";
  recorder.color = 0x123456;
  const PlotTexts t = ComputePlotTexts(*page, 0, false, &recorder);
  EXPECT_EQ(t.second.text, "2nd: In6");
  EXPECT_EQ(t.second.color, 0x123456u);
  EXPECT_EQ(t.cursorX.text, "sec");
  EXPECT_EQ(t.cursorX.color, kBlack);
  EXPECT_EQ(t.cursorY.text, "In6");
  EXPECT_EQ(t.cursorY.color, 0x123456u);
  // The first plot selected: its own units again.
  page->selectedPlot = 0;
  const PlotTexts first = ComputePlotTexts(*page, 0, false, &recorder);
  EXPECT_EQ(first.cursorX.text, "V");
  EXPECT_EQ(first.cursorY.text, "nA");
  EXPECT_EQ(first.second.text, "2nd: In6");
}

// Two modes act on one label: the first channel's decides between "Z" and "dZ/dBias", the
// channel's own adds the "/ V". With modes 1 and 0 channel 1 thus reads "dZ/dBias [nm]".
TEST_F(PlotTextsTest, AxisLabelDerivesByTheFirstChannelsModeInEachChannelsUnit)
{
  page->store_aux = 1;
  page->aux_input_id = 4;
  struct Case {
    int channel, mode0, mode1;
    const char* label;
  } cases[] = {
      {0, 0, 0, "Current [nA]"},     {0, 1, 0, "dCurrent/dBias [nA/ V]"},
      {1, 1, 1, "dZ/dBias [nm/ V]"}, {1, 1, 0, "dZ/dBias [nm]"},  // the unit follows the channel's own mode
      {1, 0, 1, "Z [nm/ V]"},
  };
  for (const Case& c : cases) {
    page->displayMode[0] = c.mode0;
    page->displayMode[1] = c.mode1;
    EXPECT_EQ(GetYAxisLabel(*page, c.channel, "Bias"), c.label) << c.channel << " " << c.mode0 << c.mode1;
  }
}

// The rows fit cells of 13 pixels counted from y 6, with y 6 itself outside: (18 - 6) / 13 = 0,
// (19 - 6) / 13 = 1, (343 - 6) / 13 = 25, and 344 gives 26, one past Z. In x, 19 is still inside
// and 0 and 20 are not.
TEST(OverlayColorColumn, DoubleClickPicksTheCellUnderIt)
{
  struct Case {
    int x, y, height, buffer;
  } cases[] = {
      {10, 7, 400, 0},    {10, 18, 400, 0},   {10, 19, 400, 1},
      {10, 343, 400, 25}, {10, 344, 400, -1},  // below Z
      {10, 6, 400, -1},   {0, 50, 400, -1},   {20, 50, 400, -1},
      {19, 50, 400, 3},   {10, 100, 100, -1},  // at the column's bottom edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(OverlayColorCellAt(c.x, c.y, c.height), c.buffer) << c.x << "," << c.y << " in " << c.height;
}

TEST_F(PlotTextsTest, TitleNamesTheSweepRangeUnlessTimedAndStaysWhileSuppressed)
{
  SetText(page->profile.labels[2], "Bias sweep");
  SetText(page->profile.labels[0], "Time");
  SetText(page->profile.units[1], "V");
  page->output_low = -0.5f;
  page->output_high = 1.25f;
  page->bufferTags[0].biasTarget = 1;  // the stored curve was swept on the probe
  struct Case {
    const char* output1;
    bool data;
    const char* title;
  } cases[] = {
      {"S1", true, "Current vs Probe Bias plot. Bias sweep: -0.50 to 1.25 V"},
      {"T1", true, "Current vs Bias plot."},
      {"S1", false, "Plot: no data"},
      {"T1", false, "Plot: no data"},
  };
  for (const Case& c : cases) {
    SetCode(*page, 1, c.output1);
    // A single valid point, not even the first, is enough to count as data.
    page->buffers[0].points[3].valid = c.data;
    std::string title = "old";
    EXPECT_TRUE(PlotTitle(*page, 0, false, title)) << c.output1 << c.data;
    EXPECT_EQ(title, c.title) << c.output1 << c.data;
  }

  page->titleSuppressed = 1;
  page->shownHalf = 1;
  std::string title = "kept";
  EXPECT_FALSE(PlotTitle(*page, 0, false, title));
  EXPECT_EQ(title, "kept");
  InitPlotState(*page);
  EXPECT_EQ(page->shownHalf, 0) << "a starting page shows the raw half";
  EXPECT_TRUE(PlotTitle(*page, 0, false, title)) << "and its title again";
  // The last row of the table left point 3 invalid, so the title that returns is the one for an
  // empty plot.
  EXPECT_EQ(title, "Plot: no data");
}

}  // namespace
}  // namespace quorra::test
