// The spectroscopy page's own buttons and edits: zoom and scale, cursor extremes, the corrected
// numeric edits, "Clear All", the associated-image search and the time between the cursors.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/data_file.h"
#include "data/scan_settings.h"
#include "page_fixture.h"
#include "platform/message_boxes.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/plot_layout.h"

namespace quorra::test {
namespace {

class PageControls : public PageTest {
 protected:
  // Gives cursor 0 a valid point to stand on in the first buffer; the zoom buttons centre on it,
  // and without a valid point they use the middle of the shown range.
  void SetCursorPoint(float x, float y)
  {
    SpectroscopyPoint& p = page->buffers[0].points[0];
    p.x = x;
    p.y = y;
    p.valid = 1;
    page->cursors[0] = 0;
  }
};

// The minimal span grows with the limits but stops at 1.0: limits 20 apart give 0.002, limits 2e6
// apart give 1.0. Limits that coincide still give 0.001, so the span is never zero here.
TEST_F(PageControls, YZoomAroundTheCursorOrTheCentreWithinLimitsAndMinimalSpan)
{
  EXPECT_FLOAT_EQ(GetMinimumYSpan(*page, 0), 0.002f);
  page->yLimitLow[1] = -1e6f;
  page->yLimitHigh[1] = 1e6f;
  EXPECT_FLOAT_EQ(GetMinimumYSpan(*page, 1), 1.0f);
  page->yLimitLow[2] = page->yLimitHigh[2] = 0;
  EXPECT_FLOAT_EQ(GetMinimumYSpan(*page, 2), 0.001f);

  page->cursors[0] = 0;  // point 0 is not valid
  ApplyPlotRangeButton(*page, PlotRangeButton::kZoomInY);
  EXPECT_EQ(page->input_low, -5);
  EXPECT_EQ(page->input_high, 5);
  // With the cursor at y 2 the span of 10 halves to 5 around it, giving -0.5 .. 4.5. Zooming out
  // doubles it to 10 around the same point, giving -3 .. 7.
  SetCursorPoint(0, 2);
  ApplyPlotRangeButton(*page, PlotRangeButton::kZoomInY);
  EXPECT_EQ(page->input_low, -0.5f);
  EXPECT_EQ(page->input_high, 4.5f);
  ApplyPlotRangeButton(*page, PlotRangeButton::kZoomOutY);
  EXPECT_EQ(page->input_low, -3);
  EXPECT_EQ(page->input_high, 7);
  // A span of 20 around 2 would be -8 .. 12, so the window slides down by 2 and keeps its full
  // span.
  ApplyPlotRangeButton(*page, PlotRangeButton::kZoomOutY);
  EXPECT_EQ(page->input_low, -10) << "moved down to the upper limit, then bounded";
  EXPECT_EQ(page->input_high, 10);

  // Without a valid point the zoom uses the centre again, and halving 0.003 gives 0.0015, less
  // than the minimal 0.002.
  page->buffers[0].points[0].valid = 0;
  page->input_low = 0;
  page->input_high = 0.003f;
  ApplyPlotRangeButton(*page, PlotRangeButton::kZoomInY);
  EXPECT_EQ(page->input_high, 0.003f) << "a span below the minimal span is not applied";
  // A lower limit unlike the upper one shows that the reset takes each end from its own limit.
  page->yLimitLow[0] = -2;
  ApplyPlotRangeButton(*page, PlotRangeButton::kResetY);
  EXPECT_EQ(page->input_low, -2);
  EXPECT_EQ(page->input_high, 10);
}

// Zooming out doubles the span of 2 to 4 around 9.5, which is 7.5 .. 11.5. The upper end is cut at
// 10 and the lower end stays, so unlike in y the window is not shifted.
TEST_F(PageControls, XZoomStopsAtTheScrollRangeAndAdjustsAllPlotsWhenAsked)
{
  page->out_dspl_low = 8;
  page->out_dspl_high = 10;
  SetCursorPoint(9.5f, 0);
  ApplyPlotRangeButton(*page, PlotRangeButton::kZoomOutX);
  EXPECT_EQ(page->out_dspl_low, 7.5f);
  EXPECT_EQ(page->out_dspl_high, 10) << "bounded by the output scroll range";
  EXPECT_EQ(page->aux_displ_hi, 10) << "without Adj. All the other plots stay";
  EXPECT_EQ(page->aux_displ_lo, -10);

  // The span is 2.5 now and halves to 1.25 around 9.5, giving 8.875 .. 10.125 for all three plots.
  // Zooming in does not cut the end at the scroll range of 10.
  page->AdjXAllPlots = 1;
  ApplyPlotRangeButton(*page, PlotRangeButton::kZoomInX);
  for (int plot = 0; plot < 3; ++plot) {
    EXPECT_EQ(ChannelRanges(*page, plot).xLow, 8.875f) << plot;
    EXPECT_EQ(ChannelRanges(*page, plot).xHigh, 10.125f) << plot;
  }
  // The switch for all plots is still on, so the third plot takes the new scroll range too.
  page->outputRangeLow = -3;
  page->outputRangeHigh = 4;
  ApplyPlotRangeButton(*page, PlotRangeButton::kResetX);
  EXPECT_EQ(page->ch3_displ_lo, -3);
  EXPECT_EQ(page->ch3_displ_hi, 4);
}

TEST_F(PageControls, ScaleXOfATimeSweepShowsTheWholeSweepLength)
{
  // A time sweep of 37 s whose profile allows output 1 up to 10: the x axis runs over the sweep.
  SetCode(*page, 1, "T1");
  // The profile's 10 is well below the sweep's 37 and must not shorten the axis. Neither must the
  // curve, whose one point set here lies at x 2.
  page->profile.maximum[1] = 10;
  page->outputRangeLow = 0;
  page->outputRangeHigh = 37;
  SetCursorPoint(2, 1);
  ApplyPlotRangeButton(*page, PlotRangeButton::kScaleX);
  EXPECT_EQ(page->out_dspl_low, 0);
  EXPECT_EQ(page->out_dspl_high, 37);
}

// Storage starts at index 2, so the curve reads 9, 3, 5, 1. Cursors count along the curve: stored
// index 1 becomes (1 - 2 + 4) % 4 = 3.
TEST_F(PageControls, ExtremesCountFromTheStartOfAWrappedCurve)
{
  FillY(0, {5, 1, 9, 3});
  page->first_channel = 2;
  // The extreme moves the cursor that is being placed, here the second one.
  page->placingCursor = 1;
  ASSERT_TRUE(MoveCursorToExtreme(*page, true));
  EXPECT_EQ(page->cursors[1], 0) << "9 is stored at 2, the start of the curve";
  ASSERT_TRUE(MoveCursorToExtreme(*page, false));
  EXPECT_EQ(page->cursors[1], 3) << "1 is stored at 1, the fourth point from the start";
  FillY(1, {});
  // The point count is set to 4 so that the search fails for want of valid points and not because
  // there is nothing to scan.
  page->data_channels = 4;
  page->currentBuffer = 1;
  EXPECT_FALSE(MoveCursorToExtreme(*page, true));
}

// Points are held within 20 .. 2048 and the smooth factor within 1 .. 100. An odd number inside
// the range goes up to the next even one with a warning, but a value cut at a bound changes
// silently, and a smooth factor of 1 is accepted although it is odd.
TEST_F(PageControls, NumericEditsCorrectWhatWasTyped)
{
  struct Case {
    int typed, shown;
    bool warned;
  } points[] = {{3000, 2048, false}, {5, 20, false}, {21, 22, true}, {200, 200, false}},
    smooth[] = {{1, 1, false}, {7, 8, true}, {0, 1, false}, {150, 100, false}, {4, 4, false}};
  for (const Case& c : points) {
    // The boxes are emptied for every case, so the count below belongs to this entry alone.
    messages.Clear();
    EXPECT_EQ(TakePointsPerSweep(*page, c.typed), c.shown) << c.typed;
    EXPECT_EQ(page->data_channels, c.shown);
    EXPECT_EQ(page->user_channels, c.shown);
    EXPECT_EQ(messages.Boxes().size(), c.warned ? 1u : 0u) << c.typed;
    if (c.warned) {
      EXPECT_EQ(messages.Boxes()[0].text, "Only Even Numbers Allowed");
    }
  }
  for (const Case& c : smooth) {
    messages.Clear();
    EXPECT_EQ(TakeSmoothFactor(*page, c.typed), c.shown) << c.typed;
    EXPECT_EQ(messages.Boxes().size(), c.warned ? 1u : 0u) << c.typed;
  }
  // The delay is capped at 1000 and loses its fraction, 12.9 becoming 12 rather than 13.
  EXPECT_EQ(TakePreSweepDelay(*page, 1500.7f), 1000);
  EXPECT_EQ(TakePreSweepDelay(*page, 12.9f), 12);
  EXPECT_EQ(TakeCyclePreset(*page, 0.5f), 1);
  EXPECT_EQ(TakeDzSteps(*page, 40), 25);
  EXPECT_EQ(page->sweep_arg_2, 25);
  page->overlay = 1;
  page->currentBuffer = 1;
  EXPECT_EQ(TakeOverlayCount(*page, 30), 26);
  // Index 25 is the last of 26 overlays, so the flag shows that the set was filled up to the
  // bounded count.
  EXPECT_EQ(page->overlayFlags[25], 1) << "the overlay set follows the count";
}

// In volts the limit is compared with the converter's 10 directly: 11 is cut to 10 and reads OFF.
// The sign of the profile's max output decides which end means OFF, so -10 reads as a number until
// that sign is turned.
TEST_F(PageControls, InputLimitIsBoundedAtTheConverterEndsAndShownOffThere)
{
  std::strcpy(page->profile.units[3], "V");
  page->profile.maxOutput[3] = 10;
  TakeInputLimit(*page, 5);
  EXPECT_EQ(page->input_limit, 5);
  EXPECT_EQ(TakeInputLimit(*page, 11), "OFF");
  EXPECT_EQ(page->input_limit, 10);
  EXPECT_NE(TakeInputLimit(*page, -11), "OFF") << "the lower end is off only for a negative max output";
  EXPECT_EQ(page->input_limit, -10);
  page->profile.maxOutput[3] = -10;
  EXPECT_EQ(InputLimitText(*page), "OFF");

  // Another unit goes through the current image's conversion factor, not the page's own copy.
  ScopedImageBuffer image;
  image.image.calibration.values[kCalConversion] = 2;
  // The page's own factor differs widely on purpose: with 100, an entry of 25 nA would be only
  // 0.25 V and would not be bounded.
  page->convers_coeff = 100;
  std::strcpy(page->profile.units[3], "nA");
  page->profile.maxOutput[3] = 10;
  TakeInputLimit(*page, 15);
  EXPECT_EQ(page->input_limit, 15) << "15 nA are 7.5 V";
  // 25 nA over 2 is 12.5 V, beyond the converter's 10 V, so the limit becomes 10 * 2 = 20 nA.
  EXPECT_EQ(TakeInputLimit(*page, 25), "OFF");
  EXPECT_EQ(page->input_limit, 20);
}

TEST_F(PageControls, DirectionTextsTakeLoopOnlyWhenOfferedAndMakeElectrochemistryUpAndDownSingle)
{
  // A refused text must leave the direction at the cycle-up each case starts from. Multiple
  // sweeping is dropped only in the electrochemistry row with "Up"; the cycle keeps it, and so
  // does "Down" in point spectroscopy.
  struct Case {
    int kind, loopOffered;
    const char* text;
    bool taken;
    int direction, multiple;
  } cases[] = {
      {0, 0, "Down", true, kSweepDown, 1},
      {0, 0, "Loop", false, kSweepCycleUp, 1},
      {0, 1, "Loop", true, kSweepLoop, 1},
      {1, 0, "Up", true, kSweepUp, 0},
      {1, 0, "Cycle Down", true, kSweepCycleDown, 1},
      {1, 0, "Sideways", false, kSweepCycleUp, 1},
  };
  for (const Case& c : cases) {
    page->pageKind = c.kind;
    page->profile.options[5] = c.loopOffered;  // B6
    page->sweep_dir = kSweepCycleUp;
    page->mult_sweep = 1;
    EXPECT_EQ(TakeDirectionText(*page, c.text), c.taken) << c.kind << " " << c.text;
    EXPECT_EQ(page->sweep_dir, c.direction) << c.kind << " " << c.text;
    EXPECT_EQ(page->mult_sweep, c.multiple) << c.kind << " " << c.text;
  }
}

TEST_F(PageControls, SweepOptionsSetTheirSwitches)
{
  // "Tgl" flips only when the profile offers it.
  EXPECT_FALSE(ToggleDirectionFlip(*page));
  EXPECT_EQ(page->toggle_sweep, 0);
  page->profile.options[4] = 1;  // B5
  EXPECT_TRUE(ToggleDirectionFlip(*page));
  EXPECT_EQ(page->toggle_sweep, 1);

  // Sweeps at different Z fill buffer after buffer: no repeats, increments or flips, and a word why.
  page->mult_sweep = page->buffer_incr = 1;
  EXPECT_TRUE(ToggleSweepAtZ(*page));
  EXPECT_EQ(page->sweep_arg_0, 1.0f);
  // All three switches were 1 before the call, the flip left on by the lines above, so a sum of 0
  // means each one was cleared.
  EXPECT_EQ(page->mult_sweep + page->buffer_incr + page->toggle_sweep, 0);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text,
            "First data set(with no Z change)\nstored into buffer A.\ndz data sets into B,C ...");
  // The return value is the new state, so the second call gives false and resets the Z argument.
  EXPECT_FALSE(ToggleSweepAtZ(*page));
  EXPECT_EQ(page->sweep_arg_0, 0.0f);
  EXPECT_EQ(messages.Boxes().size(), 1u) << "switching off says nothing";

  // "Average" averages each point as often as the sweeps count says, and the sweep is sent again.
  SetCode(*page, 1, "S1");
  page->sweep_index = 1;
  page->output_low = -1;
  page->output_high = 1;
  // The count of 7 has to reach the controller as the number of averages. Switching averaging off
  // sends 1 instead while the preset itself is not touched.
  page->cycle_preset = 7;
  SetAveraging(*page, true);
  EXPECT_EQ(page->averaging_mode, 2);
  // The fast parameters are filled only if the sweep was really sent, so this must hold before
  // they are read.
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->averagingMode, 2.0f);
  EXPECT_EQ(controller.fast->averages, 7.0f);
  SetAveraging(*page, false);
  EXPECT_EQ(page->averaging_mode, 0);
  EXPECT_EQ(controller.fast->averages, 1.0f);
}

TEST_F(PageControls, ClearAllAsksFirstEveryTime)
{
  FillY(3, {1, 2});
  page->dataSaved[0] = 0;
  std::strcpy(page->fileNames[3], "iv003");
  // No comes first, so that the curve can be seen to survive before Yes clears it together with
  // its file name.
  messages.QueueAnswer(kIdNo);
  EXPECT_FALSE(ClearAllCurves(*page));
  EXPECT_EQ(page->buffers[3].points[1].valid, 1u);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "All data in all Spectr. buffers will be lost.\nDo you want to continue?");
  messages.QueueAnswer(kIdYes);
  EXPECT_TRUE(ClearAllCurves(*page));
  EXPECT_EQ(page->buffers[3].points[1].valid, 0u);
  EXPECT_STREQ(page->fileNames[3], "");
  // Curves a file holds are asked about as well: No keeps them.
  FillY(3, {1, 2});
  page->dataSaved[0] = 1;
  messages.QueueAnswer(kIdNo);
  EXPECT_FALSE(ClearAllCurves(*page));
  EXPECT_EQ(page->buffers[3].points[1].valid, 1u);
  // Boxes pile up over the whole test: two questions for the unsaved curve and one for the saved
  // one.
  ASSERT_EQ(messages.Boxes().size(), 3u);
  EXPECT_EQ(messages.Boxes()[2].text, "All data in all Spectr. buffers will be lost.\nDo you want to continue?");
}

TEST_F(PageControls, AssociatedImageIsTheStpFileWithTheIdentifierInItsFirstFiveLines)
{
  QTemporaryDir dir;
  auto write = [&](const char* name, const char* text) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  write("a.STP", "name a\nimage_id_ole  44000.25\n");
  write("b.STP", "1\n2\nimage_id_ole  44000.5\n");
  write("c.STP", "1\n2\n3\n4\n5\nimage_id_ole  7.5\n");
  write("d.txt", "image_id_ole  8.5\n");
  const std::string folder = dir.path().toStdString() + "/";
  EXPECT_EQ(FindAssociatedImage(folder, 44000.5), "b.STP");
  EXPECT_EQ(FindAssociatedImage(folder, 44000.25), "a.STP");
  EXPECT_EQ(FindAssociatedImage(folder, 7.5), "") << "only the first five lines are read";
  EXPECT_EQ(FindAssociatedImage(folder, 8.5), "") << "only .STP files";
}

// The cursors are 4 points apart, and 4 * 250000 microseconds make 1000 ms. Their order does not
// matter, the first being the later one here. The page kind only changes the unit, and a cursor
// outside the curve gives an empty text.
TEST_F(PageControls, TimeBetweenTheCursorsBySweepKind)
{
  page->data_channels = 10;
  page->timePerPoint = 250000;  // microseconds
  page->cursors[0] = 6;
  page->cursors[1] = 2;
  EXPECT_EQ(CursorTimeText(*page), "1000.00[ms]");
  page->pageKind = 1;
  EXPECT_EQ(CursorTimeText(*page), "1.00[s]");
  page->cursors[0] = -1;
  EXPECT_EQ(CursorTimeText(*page), "");
}

TEST_F(PageControls, IntegralBetweenTheCursorsToZeroOrToTheBaseline)
{
  // Point spectroscopy: the area down to the zero line, the sum of |y| times the mean x step.
  const float xs[5] = {0, 0.5f, 1, 1.5f, 2}, ys[5] = {1, -2, 3, -4, 5};
  for (int i = 0; i < 5; ++i) page->buffers[0].points[i] = {xs[i], ys[i], 0, 0, {}, 1};
  page->data_channels = 5;
  page->timePerPoint = 250000;
  std::strcpy(page->profile.units[3], "nA");
  std::strcpy(page->profile.units[4], "V");
  std::strcpy(page->profile.ySymbol, "I");
  std::strcpy(page->profile.xSymbol, "V");
  // The cursors stand in reverse order, so the integral has to sort them itself.
  page->cursors[0] = 3;
  page->cursors[1] = 1;
  double area = -1;
  ASSERT_TRUE(CursorIntegral(*page, 3, 1, area));
  // The two steps between the cursors cover x 0.5 to 1.5, so the mean step is 1.0 / 2, and all
  // three points count with it, both end points in full.
  EXPECT_DOUBLE_EQ(area, 4.5);  // (2 + 3 + 4) x 1.0 / 2
  // One point has no width, which is a valid area of 0 and not a failure. An index of -1, or of 5
  // with five points, is a failure.
  EXPECT_TRUE(CursorIntegral(*page, 2, 2, area));
  EXPECT_EQ(area, 0);
  EXPECT_FALSE(CursorIntegral(*page, -1, 2, area));
  EXPECT_FALSE(CursorIntegral(*page, 1, 5, area));
  IntegralReadout r = MakeIntegralReadout(*page);
  EXPECT_EQ(r.sumLabel, "\xE5time ");
  EXPECT_EQ(r.integralLabel, "\xF2IdV ");
  EXPECT_EQ(r.time, "500.00[ms]");
  EXPECT_EQ(r.integral, "4.500[nA*V]");
  EXPECT_EQ(r.partner, "");
  // Only the unit changes with the time sweep; the number is still built from the x values.
  SetCode(*page, 1, "T1");
  EXPECT_EQ(MakeIntegralReadout(*page).integral, "4.500[nA*ms]") << "a time sweep integrates over ms";

  // Electrochemistry: the area to the baseline y = x over the time the points took, and for a
  // cycle also between the cursors' other crossings.
  page->pageKind = 1;
  const float ecY[3] = {1, 3, 2};
  for (int i = 0; i < 3; ++i) page->buffers[0].points[i] = {float(i), ecY[i], 0, 0, {}, 1};
  page->data_channels = 3;
  page->timePerPoint = 2e6f;
  // Slope 1 and intercept 0 give a baseline of 0, 1, 2 under the curve 1, 3, 2, which leaves
  // heights of 1, 2 and 0.
  page->baselineA = 1;
  page->baselineB = 0;
  page->cursors[0] = 0;
  page->cursors[1] = 2;
  // The other crossings span points 1 and 2, a different stretch from the cursors, so the two
  // results cannot be mixed up.
  page->cursorOthers[0] = 1;
  page->cursorOthers[1] = 2;
  r = MakeIntegralReadout(*page);
  EXPECT_EQ(r.integral, "6.000[nA*s]");  // (1 + 2 + 0) x 2 s
  EXPECT_EQ(r.time, "4.00[s]");
  EXPECT_EQ(r.partner, "") << "not a cycle sweep";
  page->sweep_dir = kSweepCycleDown;
  EXPECT_EQ(MakeIntegralReadout(*page).partner, "4.000[nA*s]");  // (2 + 0) x 2 s
  page->cursors[1] = -1;
  EXPECT_EQ(MakeIntegralReadout(*page).integral, "") << "nothing while a cursor is outside the curve";
}

// "Load" reads the associated image into the live image buffers: a real data file is written first.
class AssociatedImageLoad : public ::testing::Test {
 protected:
  void SetUp() override
  {
    InitBufferRecords();
    g_scanSettings = ScanSettings{};
    InstallMessageService(&boxes);
  }
  void TearDown() override
  {
    // The tests allocate the sample memory of the global buffers, and it is released here so that
    // the next test starts without it.
    FreeBufferMemory();
    InstallMessageService(nullptr);
  }
  BufferRecord& Buffer(int b) { return *g_bufferTable[b]; }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
  TestMessageService boxes;
};

TEST_F(AssociatedImageLoad, LoadTakesTheAssociatedImageFromTheSearchedFolderOnlyOnAViewOnlyPage)
{
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  // The sizes have to be set before the allocation, which works from them; 4 x 4 gives the 16
  // samples used below.
  for (int b = 0; b < MaxBuffers; ++b) Buffer(b).samples_x = Buffer(b).samples_y = 4;
  ASSERT_EQ(AllocateBufferMemory(), 1);
  BufferRecord& image = Buffer(0);
  image.op_mode = 'S';
  std::strcpy(image.buffername, "tip");
  for (int i = 0; i < 16; ++i) image.samples[i] = 42;
  StoreValidCount(image, 16);
  int first = 0, last = 0;
  ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           folder.c_str(), "tip", -1),
            1);
  // Wiping the samples and renaming the buffer after saving means that any 42 seen later must have
  // come from the file.
  std::memset(image.samples, 0, 16 * sizeof image.samples[0]);
  std::strcpy(image.buffername, "kept");
  g_currentBuffer = 0;

  auto page = std::make_unique<SpectroscopyPage>();
  page->currentBuffer = 1;
  std::strcpy(page->bufferInfo[1].assoc_image_n, "tip.STP");
  std::strcpy(page->imageSearchFolder, folder.c_str());
  // The refusal has to leave name and samples alone, which the next two checks confirm.
  EXPECT_FALSE(LoadAssociatedImage(*page)) << "a live page does not load";
  EXPECT_STREQ(image.buffername, "kept");
  EXPECT_EQ(image.samples[0], 0);

  page->viewOnly = 1;
  EXPECT_TRUE(LoadAssociatedImage(*page));
  EXPECT_EQ(image.samples[5], 42);
  EXPECT_TRUE(BoxTexts().empty());

  std::strcpy(page->bufferInfo[1].assoc_image_n, "gone.STP");
  // The name is taken after the successful load and compared again once the missing file has
  // failed.
  const std::string loadedName = image.buffername;
  EXPECT_FALSE(LoadAssociatedImage(*page));
  EXPECT_EQ(image.buffername, loadedName) << "a failed load leaves the buffer's name with its image";
  EXPECT_EQ(image.samples[5], 42);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"file not found"});
}

// "Load" on a viewer page while the program is live puts the curve's image into the live buffers:
// a plain file takes the place of the current buffer's image, a series of images lays every
// buffer out anew. An image scanned and never saved that the load would lose is asked about first
// with the one unsaved-work question; Cancel keeps it and loads nothing, OK loads the file.
TEST_F(AssociatedImageLoad, LoadIntoLiveBuffersAsksBeforeLosingAnUnsavedImage)
{
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  // Puts every buffer back to 4 x 4 in a group of its own with no valid samples, so nothing counts
  // as unsaved until a case fills a buffer. It is called again for each case because a series load
  // changes the layout.
  auto layOut = [this] {
    for (int b = 0; b < MaxBuffers; ++b) {
      Buffer(b).samples_x = Buffer(b).samples_y = 4;
      Buffer(b).Group_id = b;
    }
    ASSERT_EQ(ReconfigureBuffers(), 1);
    for (int b = 0; b < MaxBuffers; ++b) StoreValidCount(Buffer(b), 0);
  };
  for (int b = 0; b < MaxBuffers; ++b) Buffer(b).samples_x = Buffer(b).samples_y = 4;
  ASSERT_EQ(AllocateBufferMemory(), 1);
  layOut();
  // The files on disk: a single image and a series of three, every sample 42.
  for (int b = 0; b < 3; ++b) {
    for (int s = 0; s < 16; ++s) Buffer(b).samples[s] = 42;
    StoreValidCount(Buffer(b), 16);
  }
  for (const bool series : {false, true}) {
    // Mode 1 with an argument of 2 saves buffers 0 to 2 as one series; mode 0 saves a single
    // image.
    g_scanSettings.buffer_mode = series ? 1 : 0;
    g_scanSettings.buffer_arg_1 = series ? 2 : 0;
    int first = 0, last = 0;
    ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, false, false, g_bufferTable, g_scanSettings, "",
                             folder.c_str(), series ? "series" : "plain", -1),
              1);
  }

  struct Case {
    const char* file;
    int scannedBuffer;  // holds an image never saved
    const char* action;
  };
  // The series reshapes all buffers, so even an image in buffer 5, beyond the three in the file,
  // would be lost. The plain file replaces only the current buffer, so there the unsaved image
  // must be in buffer 0 to be at risk.
  const Case cases[] = {
      {"series.STP", 5, "Change the size of the image buffers"},
      {"plain.STP", 0, "Replace the image of the current buffer"},
  };
  for (const Case& c : cases) {
    for (const int answer : {kIdCancel, kIdOk}) {
      SCOPED_TRACE(std::string(c.file) + (answer == kIdOk ? ", OK" : ", Cancel"));
      // Saving the series above left its mode in the settings, and a loaded file can change them
      // as well, so each case resets them.
      g_scanSettings.buffer_mode = 0;
      g_scanSettings.buffer_arg_1 = 0;
      layOut();
      g_currentBuffer = 0;
      BufferRecord& scanned = Buffer(c.scannedBuffer);
      // Values of 7000 and up cannot be confused with the 42 from the files; the last one is 7015.
      for (int s = 0; s < 16; ++s) scanned.samples[s] = static_cast<uint16_t>(7000 + s);
      StoreValidCount(scanned, 16);
      scanned.image_id_ole = 46372.25;
      std::strcpy(Buffer(0).buffername, "live");
      auto page = std::make_unique<SpectroscopyPage>();
      page->viewOnly = 1;  // a viewer showing a file, the program live
      page->currentBuffer = 1;
      std::strcpy(page->bufferInfo[1].assoc_image_n, c.file);
      std::strcpy(page->imageSearchFolder, folder.c_str());
      // The boxes are not cleared between cases, so the question is looked up by the count before
      // the load.
      const size_t before = boxes.Boxes().size();
      boxes.QueueAnswer(answer);

      EXPECT_EQ(LoadAssociatedImage(*page), answer == kIdOk);

      ASSERT_GT(boxes.Boxes().size(), before);
      EXPECT_EQ(boxes.Boxes()[before].text,
                std::string("Unsaved image data (image buffers) will be lost.\n") + c.action + " anyway ?");
      if (answer == kIdCancel) {
        // After Cancel there is exactly one box, and samples, valid count, buffer mode and name
        // are all as before.
        EXPECT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(LoadValidCount(scanned), 16);
        EXPECT_EQ(scanned.samples[15], 7015);
        EXPECT_EQ(g_scanSettings.buffer_mode, 0);
        EXPECT_STREQ(Buffer(0).buffername, "live");
      } else {
        EXPECT_EQ(Buffer(0).samples[15], 42);
        EXPECT_EQ(LoadValidCount(Buffer(0)), 16);
        // After the series load the image in buffer 5 is gone, which its valid count of 0 shows.
        // In the plain case the scanned buffer is the loaded one and was checked above.
        if (c.scannedBuffer != 0) {
          EXPECT_EQ(LoadValidCount(scanned), 0);
        }
      }
    }
  }
}

TEST_F(PageControls, PointsComboOffersLongSweepsOnlyFromModel200)
{
  // The closing 0 is the entry for the user's own count, so its index moves from 2 to 4 when the
  // long sweeps are offered.
  EXPECT_EQ(PointsPerSweepChoices(100), (std::vector<int>{200, 400, 0}));
  EXPECT_EQ(PointsPerSweepChoices(300), (std::vector<int>{200, 400, 1000, 2000, 0}));
  page->user_channels = 300;
  // The return value tells whether the user's own count was chosen: false for the fixed 2000, true
  // for the 300 below.
  EXPECT_FALSE(SelectPointsPerSweep(*page, 3, 300));
  EXPECT_EQ(page->data_channels, 2000);
  EXPECT_TRUE(SelectPointsPerSweep(*page, 2, 100)) << "item 2 of an older model is the user's count";
  EXPECT_EQ(page->data_channels, 300);
  // Index 3 exists only in the longer list, so on the older model the count stays as it was.
  EXPECT_FALSE(SelectPointsPerSweep(*page, 3, 100));
  EXPECT_EQ(page->data_channels, 300) << "no such item";
}

TEST_F(PageControls, PointsPerSweepOfATimeSweepRenewItsLength)
{
  // A time sweep of 5 ms per point: its length, sweep range and x axes are points x 5 ms.
  SetCode(*page, 1, "T1");
  SetCode(*page, 0, "C0");
  page->dwell_time = 5;
  page->data_channels = page->user_channels = 200;
  page->output_low = 0;
  page->output_high = 1;
  // For typed cases the number is the count itself; for chosen ones it is an index into the list,
  // so 1 means 400 points and 2 s, and 3 means 2000 points and 10 s.
  struct Case {
    const char* how;
    int points;
    float seconds;
  } cases[] = {{"typed", 400, 2.0f}, {"typed", 1000, 5.0f}, {"chosen", 1, 2.0f}, {"chosen", 3, 10.0f}};
  for (const Case& c : cases) {
    if (c.how[0] == 't')
      TakePointsPerSweep(*page, c.points);
    else
      SelectPointsPerSweep(*page, c.points, 300);  // items 200, 400, 1000, 2000
    EXPECT_FLOAT_EQ(page->output_high, c.seconds) << c.how << " " << c.points;
    EXPECT_FLOAT_EQ(page->outputRangeHigh, c.seconds) << c.how << " " << c.points;
    EXPECT_FLOAT_EQ(page->out_dspl_high, c.seconds) << c.how << " " << c.points;
  }
}

TEST_F(PageControls, LinkedSweepEndsKeepTheWidthInsideTheScrollRange)
{
  // The sweep is 2 wide inside -10 .. 10. An end of 12 is cut to 10 and pulls the start to 8. A
  // start of 9.5 would push the end to 11.5, so the whole sweep moves back to 8 .. 10.
  struct Case {
    bool end;
    float typed, low, high;
  } cases[] = {{true, 12, 8, 10}, {true, 3, 1, 3}, {false, -11, -10, -8}, {false, 9.5f, 8, 10}};
  for (const Case& c : cases) {
    page->output_low = -1;
    page->output_high = 1;
    TakeLinkedSweepEnd(*page, c.end, c.typed);
    EXPECT_EQ(page->output_low, c.low) << c.typed;
    EXPECT_EQ(page->output_high, c.high) << c.typed;
  }
  // A width of 30 cannot fit into the range of 20 at any position, so the entry is dropped.
  page->output_low = -15;
  page->output_high = 15;
  TakeLinkedSweepEnd(*page, true, 3);
  EXPECT_EQ(page->output_high, 15) << "a width beyond the range stays as it was";

  page->output_low = -1;
  page->output_high = 1;
  page->pageKind = 1;
  // On an electrochemistry page the edit also sets sweepDone, so it is cleared first to make the
  // change visible.
  page->sweepDone = 0;
  TakeLinkedSweepEnd(*page, true, 2);
  EXPECT_EQ(page->sweepDone, 1);
}

}  // namespace
}  // namespace quorra::test
