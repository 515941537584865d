// Scan geometry and scan run of the simulated controller.
#include <cmath>

#include <gtest/gtest.h>

#include "firmware/host_cmd.h"
#include "firmware/image.h"
#include "sim_harness.h"

using namespace sim;
namespace fw = firmware;

namespace {

constexpr int32_t kXImage = 9;   // input id of the looped-back X position
constexpr int32_t kYImage = 10;  // input id of the looped-back Y position

// Word 0 is the command code and word 1 + slot the value, so 31 words hold slots 0 to 29, and
// slots not named stay 0. A slot above 29 would write past the end.
std::vector<int32_t> PerSlot(std::initializer_list<std::pair<int, int32_t>> values, int32_t code)
{
  std::vector<int32_t> words(31, 0);
  words[0] = code;
  for (const auto& [slot, value] : values) words[static_cast<size_t>(1 + slot)] = value;
  return words;
}

// High voltage on, angle 0, a square area of 100 A near the middle of the scanner's range, the given resolution and
// line rate, and the buffer slots with their input ids and directions (1 forward, 2 backward).
void SetUpScan(Board& board, int32_t resolution, float lineRate, std::initializer_list<std::pair<int, int32_t>> ids,
               std::initializer_list<std::pair<int, int32_t>> directions)
{
  board.Activate();
  board.Send({ccHighVoltage, 1});
  board.Send({ccScanAngle, F(0), F(1)});
  board.Send({ccResolution, resolution, resolution});
  board.Send({ccScanParameter, 0, F(lineRate)});
  board.Send({ccScanArea, F(10000), F(100), F(10000), F(100)});
  board.Send(PerSlot(ids, ccBufferInputs));
  board.Send(PerSlot(directions, ccBufferDirections));
}

// Meter replies come up while passes run, at points a scan test does not control, so tests that
// index or count replies drop them first.
std::vector<Reply> WithoutMeters(const std::vector<Reply>& replies)
{
  std::vector<Reply> kept;
  for (const Reply& reply : replies)
    if (reply.code != rcMeter) kept.push_back(reply);
  return kept;
}

// The result lacks whatever the caller drained before, so a test that needs the start replies
// joins both lists itself. The check is EXPECT because ASSERT cannot be used in a function that
// returns a value; after a timeout the replies seen so far still come back.
std::vector<Reply> RunFrame(Board& board, int64_t limit = 2000000)
{
  std::vector<Reply> seen;
  EXPECT_TRUE(board.RunUntil(rcEndOfScan, limit, &seen));
  return WithoutMeters(seen);
}

}  // namespace

TEST(SimScanGeometry, DistancesFollowTheCalibrationAndTheTableIsLinearWithoutRunIn)
{
  Board board;
  // At 50 A per volt, 10 A needs 0.2 V. The span of 420 V maps to 2 x 8388607 steps, so the
  // distance is 16777214 x 0.2 / 420 = 7989.15.
  EXPECT_NEAR(fw::calc_x_position_in_dac_units(10.0f), 2.0f * 8388607.0f * 0.2f / 420.0f, 0.01f);
  EXPECT_NEAR(fw::calc_x_position_in_dac_units(10.0f), 7989.15f, 0.01f);
  // The table rises by the same amount per pixel: entry 128 is about 3994.6, and entry 256, one
  // past the last pixel, holds the whole line.
  for (int i = 0; i <= 256; i += 32) EXPECT_NEAR(fw::XScanLookup[i], 7989.15f * i / 256.0f, 0.01f) << i;
  EXPECT_EQ(fw::x_start_in_dac_units, 0.0f);
  // A quadratic term: the distance needs less voltage than the linear law.
  board.Send({ccBufferParameters1, F(50), F(1), F(50), F(0), F(210), F(210), F(210), F(0), F(1), F(0), F(0), F(0)});
  // v is the positive root of v * v + 50 * v = 10: sqrt(2540) = 50.3984, so v = 0.1992 V instead
  // of 0.2 V and the distance becomes about 7957.4.
  const float v = (std::sqrt(40.0f + 2500.0f) - 50.0f) / 2.0f;
  EXPECT_NEAR(fw::calc_x_position_in_dac_units(10.0f), 2.0f * 8388607.0f * v / 420.0f, 0.05f);
}

TEST(SimScanGeometry, BeforeAnyScanAngleEveryMoveEndsAtTheImageCentre)
{
  Board board;
  board.Send({ccHighVoltage, 1});
  std::vector<std::pair<float, float>> ends;
  // The targets lie far apart in pixels, so equal outputs show that the pixel position has no
  // effect until ccScanAngle has been sent.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{10, 20}, std::pair{255, 255}}) {
    board.Send({ccTipMove, 2, x, y});
    ends.emplace_back(fw::gNormalOutputs[3], fw::gNormalOutputs[4]);
  }
  EXPECT_EQ(ends[0], ends[1]);
  EXPECT_EQ(ends[0], ends[2]);
  board.Send({ccScanAngle, F(0), F(1)});
  board.Send({ccTipMove, 2, 255, 255});
  EXPECT_GT(fw::gNormalOutputs[3], ends[0].first);
}

TEST(SimScanGeometry, MovesStopAtTheEndsOfTheConverterRange)
{
  struct Case {
    float start;
    float normal;
  };
  // The normalised output is DAC units / 8388607 - 1, so 0 units give -1 and the top, 16777214,
  // gives 1. Starts this far outside must stop there and not wrap round.
  const Case cases[] = {{-1e6f, -1.0f}, {1e6f, 16777214.0f / 8388607.0f - 1.0f}};
  for (const Case& c : cases) {
    Board board;
    board.Send({ccHighVoltage, 1});
    board.Send({ccScanAngle, F(0), F(1)});
    board.Send({ccScanArea, F(c.start), F(10), F(c.start), F(10)});
    EXPECT_NEAR(fw::gNormalOutputs[3], c.normal, 1e-6f) << c.start;
    EXPECT_NEAR(fw::gNormalOutputs[4], c.normal, 1e-6f) << c.start;
  }
}

TEST(SimScanRun, DefaultScanSendsItsFirstLineAfter256PixelsOf18Passes)
{
  Board board;
  board.Activate();
  board.Send({ccResolution, 256, 256});
  board.Send(PerSlot({{0, kXImage}}, ccBufferInputs));
  board.Send(PerSlot({{0, 1}}, ccBufferDirections));
  board.Send({ccScan, 1});
  EXPECT_EQ(fw::ScanParameters.outputOversamples, 9.0f);
  const auto start = WithoutMeters(board.Drain());
  ASSERT_EQ(start.size(), 2u);
  EXPECT_EQ(start[0].code, rcScanPrepared);
  EXPECT_EQ(start[1].code, rcScanInProgress);
  int64_t passes = 0;
  std::vector<Reply> seen;
  // The count starts after the start replies are drained and stops at the first line: 256 x 18 =
  // 4608 passes, within the limit of 10000.
  ASSERT_TRUE(board.RunUntil(rcScanLine, 10000, &seen, &passes));
  EXPECT_EQ(passes, 256 * 18);
}

TEST(SimScanRun, FrameSendsEveryLineOfEachSlotWithTheLoopedBackPositions)
{
  Board board;
  SetUpScan(board, 16, 200, {{0, kXImage}, {1, kYImage}}, {{0, 1}, {1, 1}});
  board.Send({ccScan, 1});
  auto replies = WithoutMeters(board.Drain());
  const auto frame = RunFrame(board);
  replies.insert(replies.end(), frame.begin(), frame.end());
  ASSERT_EQ(replies.size(), 2u + 32u + 2u);
  EXPECT_EQ(replies[0].code, rcScanPrepared);
  EXPECT_EQ(replies[0].body[0], 0);
  EXPECT_EQ(replies[1].code, rcScanInProgress);
  std::vector<int32_t> previousY;
  for (int line = 0; line < 16; ++line) {
    const Reply& x = replies[static_cast<size_t>(2 + 2 * line)];
    const Reply& y = replies[static_cast<size_t>(3 + 2 * line)];
    ASSERT_EQ(x.code, rcScanLine);
    ASSERT_EQ(y.code, rcScanLine);
    EXPECT_EQ(x.body[0], 0);
    EXPECT_EQ(y.body[0], 1);
    EXPECT_EQ(x.body[1], line);
    EXPECT_EQ(y.body[1], line);
    const auto xs = Samples(x, 3, 16, false);
    const auto ys = Samples(y, 3, 16, false);
    for (int i = 1; i < 16; ++i)
      EXPECT_GT(xs[static_cast<size_t>(i)], xs[static_cast<size_t>(i - 1)]) << line << " " << i;
    for (int i = 1; i < 16; ++i) EXPECT_EQ(ys[static_cast<size_t>(i)], ys[0]) << line;
    if (!previousY.empty()) {
      EXPECT_GT(ys[0], previousY[0]) << line;
    }
    previousY = ys;
  }
  EXPECT_EQ(replies[34].code, rcFrameCompleted);
  EXPECT_EQ(replies[35].code, rcEndOfScan);
  EXPECT_FALSE(fw::ScanIsInProgress());
}

TEST(SimScanRun, SlotsReceiveOnlyTheirOwnPassAndUnfedInputsAreFlat)
{
  Board board;
  // Slot 0 forward, slot 1 backward, slot 2 forward on an input nothing feeds.
  SetUpScan(board, 8, 200, {{0, kXImage}, {1, kXImage}, {2, 1}}, {{0, 1}, {1, 2}, {2, 1}});
  board.Send({ccScan, 1});
  board.Drain();
  const auto frame = RunFrame(board);
  std::vector<int32_t> order;
  for (const Reply& reply : frame)
    if (reply.code == rcScanLine && reply.body[1] == 3) order.push_back(reply.body[0]);
  // Slots 0 and 2 are sent when the forward pass of the line ends, slot 1 only after the backward
  // pass, so the order follows the direction and not the slot number.
  EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1}));
  for (const Reply& reply : frame) {
    if (reply.code != rcScanLine) continue;
    const auto samples = Samples(reply, 3, 8, false);
    if (reply.body[0] == 2) {
      EXPECT_EQ(samples, std::vector<int32_t>(8, 0x8000));
    }
    if (reply.body[0] == 1) {
      EXPECT_LT(samples[0], samples[7]) << "backward line stored by pixel";
    }
  }
}

TEST(SimScanRun, SlotCountFromTheFirstSelectedSlotDecidesWhichSlotsRun)
{
  Board board;
  // Slots 0 and 2 selected, slot 1 left at id 0: two buffers, slots 0 and 1.
  SetUpScan(board, 8, 200, {{0, kXImage}, {2, kYImage}}, {{0, 1}, {1, 1}, {2, 1}});
  board.Send({ccScan, 1});
  const auto frame = RunFrame(board);
  int lines[3] = {};
  for (const Reply& reply : frame)
    if (reply.code == rcScanLine) ++lines[reply.body[0]];
  // Slot 1 sends its 8 lines although its id is 0, and slot 2 sends none although its input is
  // set: the ids give only the number of slots, which then run on from slot 0.
  EXPECT_EQ(lines[0], 8);
  EXPECT_EQ(lines[1], 8);
  EXPECT_EQ(lines[2], 0);
}

TEST(SimScanRun, InterleaveSlotLinesFollowTheMainPassOfTheSameLine)
{
  Board board;
  SetUpScan(board, 8, 200, {{0, kXImage}, {1, kYImage}}, {{0, 1}, {1, 1}});
  board.Send({ccCustomScanParameter, 1001, 1});
  board.Send({ccCustomScanBuffer, 1, 1});
  board.Send({ccScan, 1});
  const auto frame = RunFrame(board);
  std::vector<std::pair<int32_t, int32_t>> lines;
  for (const Reply& reply : frame)
    if (reply.code == rcScanLine) lines.emplace_back(reply.body[0], reply.body[1]);
  // 8 lines x 2 slots. Entry 2n is slot 0 and entry 2n + 1 slot 1 of line n; interleave lines held
  // back to the end of the frame would break this order.
  ASSERT_EQ(lines.size(), 16u);
  for (int32_t line = 0; line < 8; ++line) {
    EXPECT_EQ(lines[static_cast<size_t>(2 * line)], std::make_pair(0, line));
    EXPECT_EQ(lines[static_cast<size_t>(2 * line + 1)], std::make_pair(1, line));
  }
}

TEST(SimScanRun, ContinuousScanRestartsOnlyOnceTheHostHasReadEverything)
{
  Board board;
  SetUpScan(board, 8, 200, {{0, kXImage}}, {{0, 1}});
  board.Send({ccScanParameter, 21, 1});
  board.Send({ccScan, 1});
  ASSERT_TRUE(board.RunUntil(rcFrameCompleted, 1000000));
  EXPECT_FALSE(fw::ScanIsInProgress());
  fw::TXQueueLong(rcFrameCompleted);  // a word the host has not read yet
  // One unread word is enough to hold the restart for all 100 passes; once Drain has emptied the
  // ring, a single pass starts the next frame.
  board.Pass(100);
  EXPECT_FALSE(fw::ScanIsInProgress());
  board.Drain();
  board.Pass();
  EXPECT_TRUE(fw::ScanIsInProgress());
  const auto next = board.Drain();
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[0].code, rcScanPrepared);
  std::vector<Reply> seen;
  ASSERT_TRUE(board.RunUntil(rcFrameCompleted, 1000000, &seen));
  board.Send({ccScan, 0});
  const auto stop = WithoutMeters(board.Drain());
  ASSERT_FALSE(stop.empty());
  EXPECT_EQ(stop.back().code, rcEndOfScan);
}

TEST(SimScanRun, AlternateFrameDirectionFlipsFromFrameToFrame)
{
  Board board;
  SetUpScan(board, 8, 200, {{0, kYImage}}, {{0, 1}});
  board.Send({ccScanParameter, 20, 1});
  std::vector<int32_t> ends;
  std::vector<int32_t> firstLines;
  for (int frame = 0; frame < 3; ++frame) {
    board.Send({ccScan, 1});
    auto replies = WithoutMeters(board.Drain());
    const auto rest = RunFrame(board);
    replies.insert(replies.end(), rest.begin(), rest.end());
    for (const Reply& reply : replies) {
      if (reply.code == rcEndOfScan) ends.push_back(reply.body[0]);
    }
    for (const Reply& reply : replies) {
      if (reply.code == rcScanLine) {
        firstLines.push_back(reply.body[1]);
        break;
      }
    }
  }
  EXPECT_EQ(ends, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(firstLines, (std::vector<int32_t>{0, 7, 0}));  // a top-down frame starts at the last line
}

TEST(SimScanRun, WithTheHighVoltageOffTheScanRunsButThePositionsStayFlat)
{
  Board board;
  SetUpScan(board, 8, 200, {{0, kXImage}}, {{0, 1}});
  // This comes after the setup because SetUpScan switches the voltage on. Each line is compared
  // with its own first sample, since only the lack of change matters.
  board.Send({ccHighVoltage, 0});
  board.Send({ccScan, 1});
  const auto frame = RunFrame(board);
  int lines = 0;
  for (const Reply& reply : frame) {
    if (reply.code != rcScanLine) continue;
    ++lines;
    const auto samples = Samples(reply, 3, 8, false);
    EXPECT_EQ(samples, std::vector<int32_t>(8, samples[0]));
  }
  EXPECT_EQ(lines, 8);
}

TEST(SimScanRun, TipMoveDuringAScanChangesNothingAndANewAreaWaitsForTheLinePair)
{
  Board board;
  SetUpScan(board, 8, 200, {{0, kXImage}}, {{0, 1}});
  board.Send({ccScan, 1});
  board.Pass(300);
  board.Send({ccTipMove, 2, 5, 5});
  EXPECT_NE(fw::ScanState.lineY, 5);
  EXPECT_EQ(fw::acq_y_index_hold, 0);
  EXPECT_EQ(fw::holdingposition_y, 0);

  board.Send({ccScanArea, F(10000), F(50), F(10000), F(50)});
  EXPECT_EQ(fw::x_length, 100.0f);
  // The new length may come in only when the forward and backward pass are both done. At that
  // moment the line index has gone up by one, the pixel index is 0 and the direction is forward
  // again; a change inside a line would distort it.
  const int32_t line = fw::ScanState.lineIndex;
  while (fw::x_length == 100.0f) board.Pass();
  EXPECT_EQ(fw::x_length, 50.0f);
  EXPECT_EQ(fw::ScanState.lineIndex, line + 1);
  EXPECT_EQ(fw::ScanState.xIndex, 0);
  EXPECT_EQ(fw::ScanState.passDirection, 1);
}

TEST(SimScanBounds, TablesIndexedByTheHostsNumbersAreNeverOverrun)
{
  {
    Board board;
    for (int32_t refused : {0, -5, 1540, 100000}) {
      board.Send({ccResolution, refused, refused});
      EXPECT_EQ(fw::ScanParameters.xResolution, 256) << refused;
    }
    board.Send({ccResolution, 1539, 1539});
    EXPECT_EQ(fw::ScanParameters.xResolution, 1539);
  }
  {
    Board board;
    board.Send({ccScanParameter, 1, F(10.0f)});               // run-in ten times the line
    board.Send(BufferParameters1(210, 1, 1000.0f, 1000.0f));  // margins of 1000 %
    const auto& p = fw::ScanParameters;
    // The table holds one entry behind lastXIndex, the end point of the last step, hence the + 1.
    // With 8 pixels, a run-in of 4 and no margin that is 8 + 0 + 8 + 1 = 17 entries, 0 to 16.
    EXPECT_LE(2 * p.xRunIn + p.xMargin + p.xResolution + 1, fw::kXTableSize);
    EXPECT_EQ(p.lastXIndex, p.xResolution - 1 + p.xMargin + 2 * p.xRunIn);
    board.Send({ccResolution, 1000, 1000});
    EXPECT_LE(2 * p.xRunIn + p.xMargin + p.xResolution + 1, fw::kXTableSize);
  }
  {
    Board board;
    // One code word, one count and 26 points. Both 16-bit halves of a point are 5, so x reads 5
    // whichever half holds it; the claimed 1000 must not lead past the words sent.
    std::vector<int32_t> points(28, 0x00050005);
    points[0] = ccTipPositions;
    points[1] = 1000;  // more points than exist
    board.Send(points);
    for (const auto& point : fw::tip_pos_list) EXPECT_EQ(point.x, 5);
  }
}

TEST(SimScanBounds, SlotsWhoseLineDoesNotFitTheLineStoreAreNotSent)
{
  Board board;
  SetUpScan(board, 1000, 5000,
            {{0, kXImage},
             {1, kXImage},
             {2, kXImage},
             {3, kXImage},
             {4, kXImage},
             {5, kXImage},
             {6, kXImage},
             {7, kXImage},
             {8, kXImage}},
            {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}});
  board.Send({ccScan, 1});
  std::vector<Reply> seen;
  ASSERT_TRUE(board.RunUntil(rcScanLine, 100000, &seen));
  // RunUntil stops at the first line reply; the extra passes let the other slots of the same line
  // come out. A second line would repeat the slot numbers and break the comparison.
  board.Pass(10);
  auto more = board.Drain();
  seen.insert(seen.end(), more.begin(), more.end());
  std::vector<int32_t> slots;
  for (const Reply& reply : seen)
    if (reply.code == rcScanLine) slots.push_back(reply.body[0]);
  EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));  // 7 x 1,000 samples fit, 8 do not
}

TEST(SimScanBounds, ASingleLineImageScansWithoutANonFiniteOutput)
{
  Board board;
  // With one line, resolution - 1 is 0, and a line step divided by it would be infinite or not a
  // number; neither may reach an output.
  SetUpScan(board, 1, 200, {{0, kYImage}}, {{0, 1}});
  board.Send({ccScan, 1});
  const auto frame = RunFrame(board, 100000);
  int lines = 0;
  for (const Reply& reply : frame) lines += reply.code == rcScanLine;
  EXPECT_EQ(lines, 1);
  for (float output : fw::gNormalOutputs) EXPECT_TRUE(std::isfinite(output));
  EXPECT_TRUE(std::isfinite(fw::y_lookup(0)));
}

TEST(SimScanGeometry, RunInAndRunOutSlowTheTipLinearlyToRestAtTheTableEnds)
{
  Board board;
  board.Send({ccResolution, 8, 8});
  board.Send({ccScanParameter, 1, F(0.5f)});  // run-in of 4 indexes at each end
  const auto& p = fw::ScanParameters;
  ASSERT_EQ(p.xRunIn, 4);
  EXPECT_EQ(p.lastXIndex, 8 - 1 + 2 * 4);
  // One pixel of the default 10 across 8 pixels: 7989.15 DAC units per 10 (linear), divided by 8.
  const float step = 998.644f;
  const float* x = fw::XScanLookup;
  EXPECT_EQ(x[0], 0.0f);
  // Steps between consecutive indexes: 0, 1/4, 1/2, 3/4 of a pixel in the run-in, whole pixels
  // across the image, and the mirror image in the run-out.
  const float expected[16] = {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(x[i + 1] - x[i], expected[i] * step, 0.01f) << i;
  // The corner moves back by half of the run-in's length.
  EXPECT_NEAR(fw::x_start_in_dac_units, -0.5f * 1.5f * step, 0.01f);
}

TEST(SimScanRun, AFullTransmitRingHoldsTheScanInsteadOfLosingLines)
{
  Board board;
  SetUpScan(board, 16, 200, {{0, kXImage}}, {{0, 1}});
  board.Send({ccScan, 1});
  board.Drain();
  // Leave exactly the reserved room free: (16 + 4) x 1 + 110 words.
  const uint32_t reserved = static_cast<uint32_t>(fw::ReservedScanBufferSpace + fw::ReservedLinBufferSpace);
  while (fw::TXQueueFree() > reserved) fw::TXQueueLong(0);
  // This is a copy, so later passes cannot change it. Both indexes must stay put for 5000 passes,
  // or pixels would go by while no line can be sent.
  const fw::ScanStateRecord held = fw::ScanState;
  board.Pass(5000);
  EXPECT_EQ(fw::ScanState.xIndex, held.xIndex);
  EXPECT_EQ(fw::ScanState.lineIndex, held.lineIndex);
  // The filler zeros are bare words and not replies, so they are taken out as words. The scan then
  // goes on from the held pixel and still delivers all 16 lines.
  board.DrainWords();
  const auto frame = RunFrame(board);
  int lines = 0;
  for (const Reply& reply : frame) lines += reply.code == rcScanLine;
  EXPECT_EQ(lines, 16);
}
