// Spectroscopy of the simulated controller: fast sweeps of every mode, averaging, Z cycles, limits,
// custom segments, sweeps at scan points, slow sweeps, and the bounds of the sweep tables.
#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "firmware/host_cmd.h"
#include "firmware/image.h"
#include "firmware/plot.h"
#include "firmware/servo.h"
#include "sim_harness.h"

using namespace sim;
namespace fw = firmware;

namespace {

// Sends sweep definitions to a Board, runs it pass by pass and compares the samples in the plot
// replies with what the swept output should read on its loopback input, where full scale is about
// 32,767. SingleSweep covers the plain case: it starts a board, lets FastPlots collect the reply
// and has Data unpack it. A fast-plot reply carries its index, its number of points and the tip's
// x and y in words 0 to 3, with the samples behind them. What a sweep leaves behind, such as
// output levels and digital lines, is read from the firmware globals.
constexpr int32_t kDAC1Input = 5;  // input id of DAC 1's loopback
constexpr int32_t kZInput = 2;     // input id of the Z output's loopback

// Runs until `count` fast-plot replies have arrived; returns them.
std::vector<Reply> FastPlots(Board& board, size_t count, int64_t limit = 200000)
{
  std::vector<Reply> plots;
  // The limit counts passes. When it runs out, fewer plots than asked for come back, so callers
  // check the size; some ask for one more than they expect, to prove that no further sweep is
  // sent.
  for (int64_t pass = 0; pass < limit && plots.size() < count; ++pass) {
    board.Pass();
    if (!fw::TXQueueIsNotEmpty()) continue;
    // Drain empties the whole queue, so replies of other kinds are dropped here.
    for (Reply& reply : board.Drain())
      if (reply.code == rcFastPlot) plots.push_back(std::move(reply));
  }
  return plots;
}

// Takes the number of samples from the reply itself, so the size of the result shows how many
// points the firmware says it sent.
std::vector<int32_t> Data(const Reply& plot)
{
  return Samples(plot, 4, plot.body[1], true);
}

// Runs one sweep on a board of its own. Without a reply it returns an empty vector, so the size
// has to be checked before samples are indexed.
std::vector<int32_t> SingleSweep(std::vector<int32_t> command)
{
  Board board;
  board.Activate();
  board.Send(command);
  const auto plots = FastPlots(board, 1);
  EXPECT_EQ(plots.size(), 1u);
  return plots.empty() ? std::vector<int32_t>{} : Data(plots[0]);
}

}  // namespace

TEST(SimFastPlot, SweepsOfEachModeReturnTheLoopedBackOutput)
{
  struct Case {
    const char* what;
    std::vector<int32_t> command;
    int32_t first, middle, last;  // samples 0, 100 and 199, within 2 units
  };
  // In mode 0 a step is 32,768 / 200, about 164, so sample 199 is one step short of the end:
  // 16,384 - 164, about 16,220. Mode 5 reaches 0.5 x 32,767 = 16,383 at sample 100 and is one step
  // from 0 at the last sample.
  const Case cases[] = {
      {"mode 0: DAC 1 from -16384 to 16384 read on its loopback",
       FastPlotCommand(1, 1, kDAC1Input, -16384, 16384, 0, 200), -16383, 0, 16219},
      {"mode 5: Z out to half scale and back, read on the Z input",
       FastPlotCommand(1, fw::kZOutput, kZInput, 0.0f, 0.5f, 5, 200), 0, 16383, 163},
      {"mode 1: Z modulation, which no input sees", FastPlotCommand(1, fw::kZOutput, kZInput, 0.0f, 0.5f, 1, 200), 0, 0,
       0},
  };
  for (const Case& c : cases) {
    const auto data = SingleSweep(c.command);
    ASSERT_EQ(data.size(), 200u) << c.what;
    EXPECT_NEAR(data[0], c.first, 2) << c.what;
    EXPECT_NEAR(data[100], c.middle, 2) << c.what;
    EXPECT_NEAR(data[199], c.last, 2) << c.what;
  }
  // The input shows nothing of a modulation sweep, so it is run once more here and judged by the
  // output itself.
  Board board;
  board.Activate();
  board.Send(FastPlotCommand(1, fw::kZOutput, kZInput, 0.0f, 0.5f, 1, 200));
  FastPlots(board, 1);
  // The output has the opposite sign of the level asked for and stays at the end of the sweep. The
  // tolerance is two steps of 0.5 / 200 = 0.0025.
  EXPECT_NEAR(fw::gNormalOutputs[2], -0.5f, 0.005f);  // the modulation output was swept
  EXPECT_FALSE(fw::FastPlotActive());
}

TEST(SimFastPlot, ModeZeroRisesMonotonicallyAndTheDACReturnsToItsLevel)
{
  Board board;
  board.Activate();
  // A level that is neither an end nor the middle of the sweep, so a DAC left at one of those
  // cannot pass for one that was put back.
  board.Send({ccChangeDac, 1, F(0.125f)});
  board.Send(FastPlotCommand(1, 1, kDAC1Input, -16384, 16384, 0, 200, 1, 0, 0, 42));
  const auto plots = FastPlots(board, 1);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].body[0], 42);  // the sweep index
  const auto data = Data(plots[0]);
  for (size_t i = 1; i < data.size(); ++i) EXPECT_GT(data[i], data[i - 1]) << i;
  EXPECT_FLOAT_EQ(fw::gCurrentDACValue[1], 0.125f * 8388607.0f);
}

TEST(SimFastPlot, CustomSegmentsRampUpAndBack)
{
  Board board;
  board.Activate();
  // Makes the next sweep follow the segment list; the start and end levels in its own command,
  // both 0 here, then do not shape it.
  board.Send({ccCustomPlotParameter, 1001, 1});
  board.Send({ccCustomPlotSegment, 0, 1, F(-2.0f), F(0), 100, 0, 0});  // ramp to 2 V (levels are negated)
  board.Send({ccCustomPlotSegment, 1, 1, F(0.0f), F(0), 100, 0, 0});   // and back to 0 V
  // Type 0 marks the end of the list. The points of the segments before it, 100 + 100, have to add
  // up to the 200 of the sweep command.
  board.Send({ccCustomPlotSegment, 2, 0, F(0), F(0), 0, 0, 0});
  board.Send(FastPlotCommand(1, 1, kDAC1Input, 0, 0, 0, 200));
  const auto plots = FastPlots(board, 1);
  ASSERT_EQ(plots.size(), 1u);
  const auto data = Data(plots[0]);
  ASSERT_EQ(data.size(), 200u);
  const auto peak = std::max_element(data.begin(), data.end());
  // 2 / 10 x 32,767 = 6553. One step is about 66, so the tolerance of 70 lets the peak be a single
  // step off.
  EXPECT_NEAR(*peak, 6553, 70);  // 2 V of 10 V full scale
  EXPECT_NEAR(peak - data.begin(), 100, 2);
  EXPECT_NEAR(data.front(), 0, 70);
  EXPECT_NEAR(data.back(), 0, 140);
}

TEST(SimFastPlot, CustomSegmentsOnZStartFromThePresentZ)
{
  Board board;
  board.Activate();
  // 21 V of the maximum 210 V is a normal level of 0.1.
  board.Send({ccServoParameter, 6, F(21.0f)});  // Z at a tenth of the maximum
  board.Send({ccCustomPlotParameter, 1001, 1});
  board.Send({ccCustomPlotSegment, 0, 1, F(-0.5f), F(0), 50, 0, 0});  // ramp to half scale (negated level)
  board.Send({ccCustomPlotSegment, 1, 0, F(0), F(0), 0, 0, 0});
  board.Send(FastPlotCommand(1, fw::kZOutput, kZInput, 0, 0, 0, 50));
  const auto plots = FastPlots(board, 1);
  ASSERT_EQ(plots.size(), 1u);
  const auto data = Data(plots[0]);
  ASSERT_EQ(data.size(), 50u);
  // 0.1 x 32,767 = 3276: the ramp begins where Z already is. Starting from 0 would make Z jump
  // before the sweep.
  EXPECT_NEAR(data.front(), 3276, 2);
  EXPECT_NEAR(data.back(), 16121, 2);  // 0.1 + 49 steps of 0.4 / 50
  for (size_t i = 1; i < data.size(); ++i) EXPECT_GT(data[i], data[i - 1]) << i;
}

TEST(SimFastPlot, CustomSegmentsThatDoNotAddUpSendAnEmptySweepAtOnce)
{
  Board board;
  board.Activate();
  board.Send({ccCustomPlotParameter, 1001, 1});
  // 150 points against the 200 of the sweep command below.
  board.Send({ccCustomPlotSegment, 0, 1, F(-1.0f), F(0), 150, 0, 0});
  board.Send({ccCustomPlotSegment, 1, 0, F(0), F(0), 0, 0, 0});
  board.Send(FastPlotCommand(1, 1, kDAC1Input, 0, 0, 0, 200));
  // Collected without a pass: the refusal is answered while the command is handled, so a caller
  // waiting for its sweep still gets a reply, with the full 200 points at zero.
  const auto replies = board.Drain();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Data(replies[0]), std::vector<int32_t>(200, 0));
  EXPECT_FALSE(fw::FastPlotActive());
}

TEST(SimFastPlot, AveragedSweepIsSentOnceAsTheMeanAndZCyclesOncePerCycle)
{
  const auto single = SingleSweep(FastPlotCommand(1, 1, kDAC1Input, -16384, 16384, 0, 50));
  Board board;
  board.Activate();
  board.Send(FastPlotCommand(1, 1, kDAC1Input, -16384, 16384, 0, 50, 3));
  // Asks for two plots but expects one, so the board runs to the limit and a reply for each of the
  // three sweeps would be noticed.
  const auto averaged = FastPlots(board, 2, 20000);
  ASSERT_EQ(averaged.size(), 1u);
  const auto data = Data(averaged[0]);
  ASSERT_EQ(data.size(), single.size());
  for (size_t i = 0; i < data.size(); ++i) EXPECT_NEAR(data[i], single[i], 1) << i;

  Board cycles;
  cycles.Activate();
  cycles.Send(FastPlotCommand(1, 1, kDAC1Input, -16384, 16384, 0, 50, 1, 4));
  const auto plots = FastPlots(cycles, 5, 20000);
  std::vector<int32_t> sources;
  for (const Reply& plot : plots) sources.push_back(plot.body[0]);
  // Word 0 numbers the cycles from 0. Five plots were asked for, so a fifth cycle would appear in
  // this list.
  EXPECT_EQ(sources, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_FALSE(fw::FastPlotActive());
}

TEST(SimFastPlot, UpperLimitSkipsTheZSweepUntilZComesBack)
{
  auto command = FastPlotCommand(1, fw::kZOutput, kZInput, 0.0f, 0.5f, 5, 200);
  // Z climbs about 164 per sample towards 16,383, so it passes 8000 near sample 49 and is below it
  // again near sample 151. The roughly 100 points between are skipped and marked 32,767.
  command[8] = F(8000.0f);  // upper limit level in ADC units
  const auto data = SingleSweep(command);
  ASSERT_EQ(data.size(), 200u);
  const auto marked = std::count(data.begin(), data.end(), 32767);
  EXPECT_GT(marked, 50);
  for (int32_t value : data) {
    if (value != 32767) {
      // The margin of 200 covers one step of about 164 past the limit.
      EXPECT_LE(value, 8000 + 200);
    }
  }
  EXPECT_NE(data.front(), 32767);
  EXPECT_NE(data.back(), 32767);
}

TEST(SimFastPlot, PointCountsAreBoundedAndTinySweepsStayFinite)
{
  struct Case {
    int32_t mode;
    int32_t points;
    int32_t sent;
  };
  // Columns are mode, points asked for and points sent. Counts are held between 0 and 2048. With 0
  // or 1 points there is hardly a span to divide into steps, which is where an infinite or NaN
  // level could arise.
  const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {5, 1, 1}, {5, 0, 0}, {1, 1, 1}, {0, 5000, 2048}, {0, -3, 0}};
  for (const Case& c : cases) {
    Board board;
    board.Activate();
    const int32_t dac = c.mode == 0 ? 1 : fw::kZOutput;
    board.Send(FastPlotCommand(1, dac, kDAC1Input, -100, 100, c.mode, c.points));
    const auto plots = FastPlots(board, 1, 20000);
    // Even a sweep of no points is answered with one reply.
    ASSERT_EQ(plots.size(), 1u) << c.mode << "/" << c.points;
    EXPECT_EQ(plots[0].body[1], c.sent) << c.mode << "/" << c.points;
    for (float output : fw::gNormalOutputs) EXPECT_TRUE(std::isfinite(output)) << c.mode << "/" << c.points;
    EXPECT_TRUE(std::isfinite(fw::gModulationDAC)) << c.mode << "/" << c.points;
  }
}

TEST(SimFastPlot, SegmentIndexesBeyondTheListAreRefusedAndAFullListEnds)
{
  Board board;
  board.Activate();
  // The list holds eleven segments, 0 to 10, so 11 and -1 are the nearest indexes outside it.
  board.Send({ccCustomPlotSegment, 11, 1, F(-1.0f), F(0), 10, 0, 0});
  board.Send({ccCustomPlotSegment, -1, 1, F(-1.0f), F(0), 10, 0, 0});
  for (const auto& segment : fw::gFastPlotParameters.segments) EXPECT_EQ(segment.points, 0);
  // Eleven ramps and no end marker: the sweep ends after the eleventh.
  for (int32_t i = 0; i < 11; ++i)
    board.Send({ccCustomPlotSegment, i, 1, F(-0.1f * static_cast<float>(i)), F(0), 10, 0, 0});
  board.Send({ccCustomPlotParameter, 1001, 1});
  // 11 segments x 10 points = 110, matching the list; another count would end in the empty sweep
  // instead.
  board.Send(FastPlotCommand(1, 1, kDAC1Input, 0, 0, 0, 110));
  const auto plots = FastPlots(board, 1, 20000);
  ASSERT_EQ(plots.size(), 1u);
  EXPECT_EQ(plots[0].body[1], 110);
  EXPECT_FALSE(fw::FastPlotActive());
}

TEST(SimFastPlot, SegmentTriggerActionsDriveTheDigitalLines)
{
  struct Case {
    int32_t action;
    int32_t line1, line2;
  };
  const Case cases[] = {{1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {4, 1, 0}, {5, 0, 0},
                        {6, 0, 1}, {7, 0, 0}, {8, 0, 1}, {9, 0, 0}};
  for (const Case& c : cases) {
    Board board;
    board.Activate();
    board.Send({ccCustomPlotParameter, 1001, 1});
    board.Send({ccCustomPlotSegment, 0, 1, F(-1.0f), F(0), 10, 1, c.action});  // trigger at the segment's end
    board.Send({ccCustomPlotSegment, 1, 0, F(0), F(0), 0, 0, 0});
    board.Send(FastPlotCommand(1, 1, kDAC1Input, 0, 0, 0, 10));
    ASSERT_EQ(FastPlots(board, 1, 2000).size(), 1u) << c.action;
    EXPECT_EQ(fw::gDigitalLines[0], c.line1) << c.action;
    EXPECT_EQ(fw::gDigitalLines[1], c.line2) << c.action;
  }
}

TEST(SimFastPlot, GridSweepsDuringAScanCarryTheirGridIndex)
{
  Board board;
  board.Activate();
  board.Send({ccHighVoltage, 1});
  board.Send({ccScanAngle, F(0), F(1)});
  board.Send({ccResolution, 20, 20});
  board.Send({ccScanParameter, 0, F(200)});
  std::vector<int32_t> points(28, -1);
  points[0] = ccTipPositions;
  points[1] = 26;
  points[2] = 9999;  // point 0: x 9999 makes a grid
  points[3] = 10;    // point 1: pitch 10
  board.Send(points);
  board.Send(FastPlotCommand(2, 1, kDAC1Input, -100, 100, 0, 4));  // defined, not started
  // One command word followed by one word for each of 30 buffers, so index 1 is the first buffer.
  std::vector<int32_t> sources(31, 0), directions(31, 0);
  sources[0] = ccBufferInputs;
  sources[1] = 17;  // spectroscopy at points
  directions[0] = ccBufferDirections;
  directions[1] = 1;
  board.Send(sources);
  board.Send(directions);
  // The sweep was merely defined above; the scan starts it at each grid point. Pitch 10 on 20 x 20
  // pixels gives 2 x 2 points, half a pitch from the edge: 5 and 15 in x and y, numbered from 100.
  board.Send({ccScan, 1});
  std::vector<Reply> seen;
  ASSERT_TRUE(board.RunUntil(rcEndOfScan, 2000000, &seen));
  std::vector<std::array<int32_t, 3>> sweeps;
  for (const Reply& reply : seen)
    if (reply.code == rcFastPlot) sweeps.push_back({reply.body[0], reply.body[2], reply.body[3]});
  // The tip has moved on by one pixel when the sweep's data are sent.
  EXPECT_EQ(sweeps, (std::vector<std::array<int32_t, 3>>{{100, 6, 5}, {101, 16, 5}, {102, 6, 15}, {103, 16, 15}}));
}

TEST(SimSlowPlot, SendsOneReplyPerPointAcrossAStopAndResumeThenEnds)
{
  Board board;
  board.Activate();
  // Outputs DAC 1 and DAC 2, inputs 5 (DAC 1's loopback) and 4 (DAC 2's), 100 points.
  board.Send({ccSlowPlot, 1, 1, 2, 5, 4, F(-262144), F(262143), F(0), F(0), F(0), 7, 100});
  std::vector<Reply> plots;
  // Drains after each pass and appends to the same list, so the replies before the stop and after
  // the resume form one sequence.
  auto run = [&](int passes) {
    for (int pass = 0; pass < passes; ++pass) {
      board.Pass();
      for (Reply& reply : board.Drain())
        if (reply.code == rcSlowPlot) plots.push_back(std::move(reply));
    }
  };
  run(80);
  // Makes sure that the stop below interrupts a sweep that is well under way.
  ASSERT_GT(plots.size(), 10u);
  board.Send({ccSlowPlot, 0, 1, 2, 5, 4, F(0), F(0), F(0), F(0), F(0), 0, 0});
  // One pass lets a reply already on its way arrive before the count is taken.
  run(1);
  const size_t stoppedAt = plots.size();
  run(400);
  EXPECT_EQ(plots.size(), stoppedAt);
  // Command 2 resumes with the definition still held by the firmware; the zeros in the other words
  // must not replace it.
  board.Send({ccSlowPlot, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  run(5000);
  ASSERT_EQ(plots.size(), 100u);
  for (int32_t i = 0; i < 100; ++i) {
    EXPECT_EQ(plots[static_cast<size_t>(i)].body[0], 7);
    // Point numbers run on across the stop: none is repeated or left out.
    EXPECT_EQ(plots[static_cast<size_t>(i)].body[1], i);
  }
  // The first point is taken in the pass that sets the outputs, before their loopback.
  EXPECT_NEAR(plots[1].body[2], -16384, 400);
  // Begins with points 1 and 2, since point 0 was read before the output reached the input. One
  // step is 32,768 / 100, about 328, which also explains the tolerance of 400 above.
  for (size_t i = 2; i < plots.size(); ++i) EXPECT_GT(plots[i].body[2], plots[i - 1].body[2]) << i;
  EXPECT_EQ(fw::gSlowPlotDivisor, 0);
}

TEST(SimFastPlot, ADefinitionArrivingDuringASweepLeavesItsPassAndTheLevelItReturnsTo)
{
  const auto single = SingleSweep(FastPlotCommand(1, 1, kDAC1Input, -16384, 16384, 0, 50));
  const struct {
    const char* what;
    int32_t command;
    size_t plots;
  } cases[] = {{"an update asking for 5 sweeps per point", 255, 1}, {"the stop", 0, 0}};
  for (const auto& c : cases) {
    Board board;
    board.Activate();
    board.Send({ccChangeDac, 1, F(0.125f)});
    board.Send(FastPlotCommand(1, 1, kDAC1Input, -16384, 16384, 0, 50));
    for (int pass = 0; pass < 60; ++pass) board.Pass();
    // Guards the setup: if the sweep had ended within the 60 passes, the command below would not
    // interrupt anything.
    ASSERT_TRUE(fw::FastPlotActive()) << c.what;
    board.Send(FastPlotCommand(c.command, 1, kDAC1Input, -16384, 16384, 0, 50, 5));
    const auto plots = FastPlots(board, 1, 20000);
    // The update still yields one plot, equal to an undisturbed sweep, although it asks for five
    // sweeps per point. After the stop nothing may come, so FastPlots runs to its limit.
    ASSERT_EQ(plots.size(), c.plots) << c.what;
    if (!plots.empty()) {
      const auto data = Data(plots[0]);
      ASSERT_EQ(data.size(), single.size());
      for (size_t i = 0; i < data.size(); ++i) EXPECT_NEAR(data[i], single[i], 1) << c.what << " " << i;
    }
    // The level to return to is the one from before the sweep. Had the new definition saved it
    // afresh, the DAC would end at whatever level the sweep had reached at that moment.
    EXPECT_FLOAT_EQ(fw::gCurrentDACValue[1], 0.125f * 8388607.0f) << c.what;
  }
}
