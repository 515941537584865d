// The simulated board: command slot and assembly, transmit ring, pass counters, loopback, reply
// encoders.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "firmware/host_cmd.h"
#include "firmware/response.h"
#include "firmware/servo.h"
#include "sim_harness.h"

using namespace sim;
namespace fw = firmware;

// QueueCommand answers 1 when it takes a block, 0 while the slot is occupied and -1 for a block
// that is too long. A caller may retry after 0, but retrying after -1 would never end, which is
// why Board::Send cuts long commands into slot-sized pieces.
TEST(SimBoard, CommandSlotTakesOneCommandAtATimeAndRefusesAnOverlongBlock)
{
  Board board;
  const int32_t first[3] = {ccScanParameter, 0, F(10.0f)};
  const int32_t second[1] = {ccActivate};
  ASSERT_EQ(fw::QueueCommand(first, 3), 1);
  EXPECT_EQ(fw::QueueCommand(second, 1), 0);
  // The refused command must leave the waiting one untouched, both its size and its words.
  EXPECT_EQ(fw::gCommandSize.load(), 3u);
  EXPECT_EQ(fw::gCommandQueue[0], ccScanParameter);

  // One pass per word: three passes empty the slot, so the -1 below is due to the length alone.
  board.Pass(3);
  EXPECT_EQ(fw::gCommandSize.load(), 0u);
  const std::vector<int32_t> overlong(33, ccStandby);
  EXPECT_EQ(fw::QueueCommand(overlong.data(), 33), -1);
  EXPECT_EQ(fw::gCommandSize.load(), 0u);
}

// The hardware info goes out in the pass that takes the activate word, so the pass count equals
// the number of words queued. An unknown code costs one pass and is dropped by itself, without
// swallowing the word after it: ccFlashRun and its 0 take two passes, and activate takes the
// third.
TEST(SimBoard, OneCommandWordPerPassAndUnknownCodesAreDropped)
{
  struct Case {
    const char* what;
    std::vector<int32_t> words;
    int64_t passesUntilHardwareInfo;
  };
  const Case cases[] = {
      {"activate alone", {ccActivate}, 1},
      {"an unknown word before it", {77, ccActivate}, 2},
      {"a flash command the simulation does not know", {ccFlashRun, 0, ccActivate}, 3},
      {"a whole scan-parameter command before it", {ccScanParameter, 0, F(5.0f), ccActivate}, 4},
  };
  for (const Case& c : cases) {
    Board board;
    // Queued directly because Board::Send would run the passes itself before they could be counted
    // here.
    ASSERT_EQ(fw::QueueCommand(c.words.data(), static_cast<uint32_t>(c.words.size())), 1) << c.what;
    int64_t passes = 0;
    while (!fw::TXQueueIsNotEmpty() && passes < 100) {
      board.Pass();
      ++passes;
    }
    EXPECT_EQ(passes, c.passesUntilHardwareInfo) << c.what;
    const auto replies = board.Drain();
    ASSERT_EQ(replies.size(), 1u) << c.what;
    EXPECT_EQ(replies[0].code, rcHardwareInfo) << c.what;
    EXPECT_EQ(AsFloat(replies[0].body[0]), 40.0f) << c.what;
    EXPECT_EQ(replies[0].body[1], 1) << c.what;
  }
}

// With one slot kept free, a full ring can be told from an empty one. A fresh board starts at slot
// 0, so filling and draining it leaves the next write at the last slot, ready for the wrap below.
TEST(SimBoard, TransmitRingKeepsOneWordUnused)
{
  Board board;
  int32_t word = 0;
  EXPECT_EQ(fw::ReadTXQueue(&word, 1), 0u);
  EXPECT_EQ(fw::TXQueueFree(), fw::kTXQueueWords - 1);
  for (uint32_t i = 0; i < fw::kTXQueueWords - 1; ++i) fw::TXQueueLong(static_cast<int32_t>(i));
  EXPECT_EQ(fw::TXQueueFree(), 0u);
  EXPECT_TRUE(fw::TXQueueIsNotEmpty());
  std::vector<int32_t> words(fw::kTXQueueWords);
  EXPECT_EQ(fw::ReadTXQueue(words.data(), fw::kTXQueueWords), fw::kTXQueueWords - 1);
  EXPECT_EQ(words[131070], 131070);
  // Wrapping: the next word goes to the last slot, the one after to slot 0.
  fw::TXQueueLong(-1);
  fw::TXQueueLong(-2);
  EXPECT_EQ(fw::ReadTXQueue(words.data(), 5), 2u);
  EXPECT_EQ(words[0], -1);
  EXPECT_EQ(words[1], -2);
}

// MainLoopPass returns true when the firmware thread should sleep. Board::Pass ignores that
// result, so the other tests run without pauses.
TEST(SimBoard, PacingSleepIsDueOnceEvery1001Passes)
{
  Board board;
  std::vector<int64_t> due;
  for (int64_t pass = 1; pass <= 3003; ++pass)
    if (fw::MainLoopPass()) due.push_back(pass);
  EXPECT_EQ(due, (std::vector<int64_t>{1001, 2002, 3003}));
}

TEST(SimBoard, MeterReplyEvery5025PassesCarriesTheScopeSamples)
{
  Board board;
  board.Activate();
  board.Send({ccServoParameter, 6, F(1.0f)});  // Z output 1 V, looped back to input slot 2
  int64_t first = 0, second = 0;
  std::vector<Reply> seen;
  // The first report only lines up the count, since the commands have already used some passes.
  // The second interval lies wholly after the Z output was set.
  ASSERT_TRUE(board.RunUntil(rcMeter, 6000, &seen, &first));
  seen.clear();
  ASSERT_TRUE(board.RunUntil(rcMeter, 6000, &seen, &second));
  EXPECT_EQ(second, 5025);
  ASSERT_EQ(seen.back().code, rcMeter);
  const auto& body = seen.back().body;
  ASSERT_EQ(body.size(), 52u);
  // 32767 / 210 = 156.03, truncated to 156.
  EXPECT_EQ(body[0], 156);  // 1 V of 210 V full scale is 156 ADC units
  // Each scope word holds the truncated Z input in both halves.
  for (int i = 27; i < 52; ++i) EXPECT_EQ(body[static_cast<size_t>(i)], 156 | (156 << 16)) << i;
}

// Each case starts on a fresh board, so a single converter is driven and a value in another slot
// would show crossed wiring.
TEST(SimBoard, OutputConvertersLoopBackToTheirInputSlots)
{
  struct Case {
    int32_t dac;
    int slot;
  };
  const Case cases[] = {{1, 14}, {2, 11}, {3, 8}, {4, 17}, {5, 10}, {6, 13}};
  for (const Case& c : cases) {
    Board board;
    board.Send({ccChangeDac, c.dac, F(0.5f)});
    // The extra pass carries the new output round to the inputs. No activation is needed for this.
    board.Pass();
    EXPECT_NEAR(fw::InputSlot(c.slot), 0.5f * 32767.0f, 0.01f) << "DAC " << c.dac;
    for (int other = 0; other < fw::kInputSlots; ++other) {
      if (other != c.slot) {
        EXPECT_EQ(fw::InputSlot(other), 0.0f) << "DAC " << c.dac << " slot " << other;
      }
    }
  }
}

// 20000 passes span three full meter periods of 5025, so a report sent while inactive would show
// up. The DAC change still takes effect: 0.25 is a fraction of the full scale 8388607.
TEST(SimBoard, InactiveFirmwareDispatchesCommandsButSendsNothing)
{
  Board board;
  board.Send({ccChangeDac, 1, F(0.25f)});
  board.Send({ccScan, 1});
  board.Pass(20000);
  EXPECT_FALSE(fw::TXQueueIsNotEmpty());
  EXPECT_FLOAT_EQ(fw::gCurrentDACValue[1], 0.25f * 8388607.0f);
}

// InitFirmware is a restart, unlike ResetFirmware, which the Board constructor uses for a clean
// start. Activity, transmission and DAC values survive it, while the calibration gain returns to
// 1, the high voltage goes off and the ring is emptied.
TEST(SimBoard, RestartKeepsActivityAndDACValuesButSetsUpCalibrationsAndRingAgain)
{
  Board board;
  board.Activate();
  board.Send({ccCalibrateOutput, 2, F(0.0f), F(2.0f)});
  board.Send({ccHighVoltage, 1});
  board.Send({ccChangeDac, 2, F(0.25f)});
  // A leftover word, so that the empty ring at the end proves the restart cleared it.
  fw::TXQueueLong(123);
  fw::InitFirmware();
  EXPECT_TRUE(fw::gActive);
  EXPECT_TRUE(fw::gTransmitEnabled);
  EXPECT_FLOAT_EQ(fw::gCurrentDACValue[2], 0.25f * 8388607.0f);
  EXPECT_EQ(fw::gDACCalibration[2].gain, 1.0f);
  EXPECT_EQ(fw::HVenabled, 0);
  EXPECT_FALSE(fw::TXQueueIsNotEmpty());
}

// The encoders answer -4 without queuing a word. Hardware info is the exception and goes out even
// while transmission is disabled.
TEST(SimReplies, EncodersRefuseWhileTransmissionIsDisabled)
{
  Board board;
  const int32_t six[6] = {};
  const int16_t samples[4] = {};
  const uint16_t line[4] = {};
  const int32_t meter[27] = {};
  EXPECT_EQ(fw::SendSlowPlot(six), -4);
  EXPECT_EQ(fw::SendFastPlot(0, 4, 0, 0, samples), -4);
  EXPECT_EQ(fw::SendScanInProgress(1), -4);
  EXPECT_EQ(fw::SendScanLine(0, 0, 4, line), -4);
  EXPECT_EQ(fw::SendMeter(meter), -4);
  EXPECT_EQ(fw::SendScanPrepared(0), -4);
  EXPECT_EQ(fw::SendEndScan(0), -4);
  EXPECT_EQ(fw::SendFrameCompleted(), -4);
  EXPECT_FALSE(fw::TXQueueIsNotEmpty());
  EXPECT_EQ(fw::SendHardwareInfo(40.0f, 1, 0), 0);
  EXPECT_TRUE(fw::TXQueueIsNotEmpty());
}

// For 256 samples the limit is 256 / 2 + 17 = 145: exactly 145 free words are refused with -5 and
// nothing is queued, while 146 are enough. The reply itself takes 132 words: the code, three
// header words and 128 sample words.
TEST(SimReplies, ScanLineNeedsMoreThanHalfItsCountPlus17FreeWords)
{
  Board board;
  // Set directly because activating would also queue a hardware info reply.
  fw::gTransmitEnabled = true;
  std::vector<uint16_t> line(256, 7);
  // Leave exactly 145, then 146, free words.
  for (uint32_t i = 0; i < fw::kTXQueueWords - 1 - 145; ++i) fw::TXQueueLong(0);
  ASSERT_EQ(fw::TXQueueFree(), 145u);
  EXPECT_EQ(fw::SendScanLine(0, 0, 256, line.data()), -5);
  EXPECT_EQ(fw::TXQueueFree(), 145u);
  int32_t word;
  // Reading one word frees one slot, which raises the free count from 145 to 146.
  fw::ReadTXQueue(&word, 1);
  EXPECT_EQ(fw::SendScanLine(0, 0, 256, line.data()), 0);
  EXPECT_EQ(fw::TXQueueFree(), 146u - 132u);
}

// Samples are packed low half first: 1 and -2 become 0xFFFE0001. Five samples need three words, so
// the reply has 1 + 4 + 3 = 8 words, and the fifth sample leaves the upper half of the last one
// zero.
TEST(SimReplies, OddSampleCountsLeaveTheLastHighHalfEmpty)
{
  Board board;
  fw::gTransmitEnabled = true;
  const int16_t samples[5] = {1, -2, 3, -4, 5};
  ASSERT_EQ(fw::SendFastPlot(9, 5, 7, 8, samples), 0);
  const auto words = board.DrainWords();
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[0], rcFastPlot);
  EXPECT_EQ(words[1], 9);
  EXPECT_EQ(words[2], 5);
  EXPECT_EQ(static_cast<uint32_t>(words[5]), 0xFFFE0001u);
  EXPECT_EQ(static_cast<uint32_t>(words[7]), 0x00000005u);
}

// The format text is cut after each conversion, and the rest follows as a last piece. "%%" does
// not end a piece, and "%s" ends one but sends no argument, so its flag is 0. SplitReplies does
// not know debug texts, so the words are decoded by hand.
TEST(SimReplies, HostLogSendsOneDebugTextPerConversion)
{
  Board board;
  EXPECT_EQ(fw::HostLog("x=%d", 5), -4);
  EXPECT_FALSE(fw::TXQueueIsNotEmpty());
  fw::gTransmitEnabled = true;
  ASSERT_EQ(fw::HostLog("x=%d, %5.2f V%%, %s left", 5, 2.5, "text"), 0);
  const auto words = board.DrainWords();
  struct Piece {
    int32_t flag;
    std::string text;
    int32_t argument;
  };
  std::vector<Piece> pieces;
  for (size_t i = 0; i + 2 < words.size();) {
    EXPECT_EQ(words[i], rcDebugText);
    Piece piece{words[i + 1], "", 0};
    const int32_t length = words[i + 2];
    i += 3;
    for (int32_t k = 0; k < length; ++k) {
      const uint32_t word = static_cast<uint32_t>(words[i + static_cast<size_t>(k / 2)]);
      // Characters go high half first, the opposite of the sample order.
      piece.text += static_cast<char>(k % 2 == 0 ? (word >> 16) & 0xFF : word & 0xFF);
    }
    // An odd length takes one more word: the 7 characters of ", %5.2f" fill 3 + 1 = 4 words. The
    // argument word, if flagged, comes after them.
    i += static_cast<size_t>(length / 2 + (length & 1));
    if (piece.flag) piece.argument = words[i++];
    pieces.push_back(piece);
  }
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, "x=%d");
  EXPECT_EQ(pieces[0].flag, 1);
  EXPECT_EQ(pieces[0].argument, 5);
  EXPECT_EQ(pieces[1].text, ", %5.2f");
  // The double is sent as a 32-bit float; 2.5 is exact in both, so an equality check works.
  EXPECT_EQ(AsFloat(pieces[1].argument), 2.5f);
  EXPECT_EQ(pieces[2].text, " V%%, %s");
  EXPECT_EQ(pieces[2].flag, 0);
  EXPECT_EQ(pieces[3].text, " left");
  EXPECT_EQ(pieces[3].flag, 0);
}
