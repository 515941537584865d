// Dispatcher and outputs of the simulated controller: activation, DACs with calibration and ramps,
// pulses, high voltage, test mode, buffer parameters, input calibration, meter words, suspension.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "firmware/approach.h"
#include "firmware/host_cmd.h"
#include "firmware/image.h"
#include "sim_harness.h"

using namespace sim;
namespace fw = firmware;

namespace {

// Drives a Board with command words, runs passes where time has to go by, and checks the result
// either in the queued replies or in the firmware globals. Those globals outlive a Board, so each
// test, and each row of a table, builds its own Board before it sends anything. NextMeter gathers
// replies up to a meter reply and returns the body of the last one; on time-out it records a
// failure and returns an empty vector, so a caller should check the size before it indexes words.
std::vector<int32_t> NextMeter(Board& board)
{
  std::vector<Reply> seen;
  EXPECT_TRUE(board.RunUntil(rcMeter, 6000, &seen));
  for (auto it = seen.rbegin(); it != seen.rend(); ++it)
    if (it->code == rcMeter) return it->body;
  return {};
}

}  // namespace

TEST(SimOutputs, EveryActivateSendsOneHardwareInformationReply)
{
  Board board;
  board.Send({ccActivate});
  board.Send({ccActivate});
  const auto replies = board.Drain();
  ASSERT_EQ(replies.size(), 2u);
  for (const Reply& reply : replies) {
    EXPECT_EQ(reply.code, rcHardwareInfo);
    // The frequency travels as the bits of a float in an integer word, so it must be decoded
    // before it is compared.
    EXPECT_EQ(AsFloat(reply.body[0]), 40.0f);
    EXPECT_EQ(reply.body[1], 1);
  }
}

TEST(SimOutputs, RampedDACChangesEndExactlyOnTheirTarget)
{
  struct Case {
    const char* what;
    float normal;
    float expectedDAC;  // uncalibrated value left in the DAC
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Expected values are in DAC units, full scale being 8,388,607: 0.00005 gives about 419. For the
  // non-finite targets 0 is the level a new board starts with, so it shows that the DAC was left
  // alone.
  const Case cases[] = {
      {"up to full scale", 1.0f, 8388607.0f},
      {"down to minus full scale", -1.0f, -8388607.0f},
      {"a step shorter than one ramp step", 0.00005f, 0.00005f * 8388607.0f},
      {"a non-finite target is not ramped toward and not set", nan, 0.0f},
      {"nor is an infinite one", inf, 0.0f},
      {"a level far beyond the converter ends after a full-span ramp", 1e20f, 1e20f * 8388607.0f},
  };
  for (const Case& c : cases) {
    Board board;
    board.Send({ccBufferParameters2, 'S', F(0), F(0), F(0), 1, 0});  // ramp on
    board.Send({ccChangeDac, 2, F(c.normal)});
    // Read straight after Send, so the ramp has to be over when the command has been handled. The
    // comparison is exact: a ramp that merely stopped at its last whole step would fail.
    EXPECT_EQ(fw::gCurrentDACValue[2], c.expectedDAC) << c.what;
    EXPECT_TRUE(std::isfinite(fw::gNormalOutputs[8])) << c.what;
  }
}

TEST(SimOutputs, CalibratedDAC1IsClampedToTheConverterAndDAC2IsNot)
{
  Board board;
  // The words after the DAC id are offset and gain. With gain 2 a level of 0.6 becomes 1.2, beyond
  // full scale, which makes the clamp on DAC 1 visible.
  board.Send({ccCalibrateOutput, 1, F(0), F(2.0f)});
  board.Send({ccCalibrateOutput, 2, F(0), F(2.0f)});
  board.Send({ccChangeDac, 1, F(0.6f)});
  board.Send({ccChangeDac, 2, F(0.6f)});
  // Clamped to the largest DAC code, 8388607, which reads back as 8388607 / 2^23.
  EXPECT_FLOAT_EQ(fw::gNormalOutputs[9], 0.99999988f);
  // The order of gNormalOutputs differs from the DAC ids: DAC 1 is at 9, DAC 2 at 8, DAC 3 at 11
  // and DAC 4 at 10.
  EXPECT_NEAR(fw::gNormalOutputs[8], 1.2f, 1e-5f);
  // The calibration offset is a normal value stored in DAC units.
  board.Send({ccCalibrateOutput, 3, F(0.25f), F(1.0f)});
  // A level of 0 leaves just the offset: 0.25 + 1 x 0 = 0.25.
  board.Send({ccChangeDac, 3, F(0.0f)});
  EXPECT_NEAR(fw::gNormalOutputs[11], 0.25f, 1e-6f);
}

TEST(SimOutputs, PulseOnAnOutputDACRestoresItsLevel)
{
  Board board;
  board.Send({ccChangeDac, 3, F(0.5f)});
  board.Send({ccPulse, F(0.9f), 100, F(0), 3, 0});
  // No pass runs in between, so the pulse has to be finished, and the earlier 0.5 back, by the
  // time its command has been handled.
  EXPECT_FLOAT_EQ(fw::gCurrentDACValue[3], 0.5f * 8388607.0f);
  // Ids beyond the DAC table are ignored.
  board.Send({ccPulse, F(0.9f), 100, F(0), 4000, 0});
  board.Send({ccChangeDac, 4000, F(0.9f)});
  board.Send({ccCalibrateOutput, 4000, F(0.9f), F(2.0f)});
  EXPECT_FLOAT_EQ(fw::gCurrentDACValue[3], 0.5f * 8388607.0f);
}

TEST(SimOutputs, HighVoltageOffCentresTheScanOutputsAndScanStepsNoLongerMoveThem)
{
  Board board;
  board.Activate();
  board.Send({ccHighVoltage, 1});
  board.Send({ccResolution, 32, 32});
  board.Send({ccScanArea, F(0), F(100), F(0), F(100)});
  board.Send({ccScan, 1});
  board.Pass(2000);
  // The scan must have moved X off centre first; otherwise the zeros checked below would prove
  // nothing.
  ASSERT_NE(fw::gNormalOutputs[3], 0.0f);
  board.Send({ccHighVoltage, 0});
  EXPECT_EQ(fw::gNormalOutputs[3], 0.0f);
  EXPECT_EQ(fw::gNormalOutputs[4], 0.0f);
  EXPECT_EQ(fw::gNormalOutputs[1], 0.0f);  // the servo is disabled: Z output 0
  // The scan itself goes on with the high voltage off. These passes give it time for further
  // steps, which must leave X and Y at 0.
  board.Pass(2000);
  EXPECT_TRUE(fw::ScanIsInProgress());
  EXPECT_EQ(fw::gNormalOutputs[3], 0.0f);
  EXPECT_EQ(fw::gNormalOutputs[4], 0.0f);
}

TEST(SimOutputs, TestModeZeroMovesTheTipBackToItsScanPosition)
{
  Board board;
  board.Send({ccHighVoltage, 1});
  board.Send({ccScanAngle, F(0), F(1)});
  board.Send({ccTipMove, 2, 10, 20});
  const float x = fw::gNormalOutputs[3], y = fw::gNormalOutputs[4];
  board.Send({ccChangeDac, 1, F(0.1f)});
  fw::gNormalOutputs[3] = fw::gNormalOutputs[4] = 0.5f;  // something moved the tip away
  board.Send({ccTest, 2});
  // Test mode 2 leaves the tip where it is, so the return seen below comes from mode 0.
  EXPECT_EQ(fw::gNormalOutputs[3], 0.5f);
  board.Send({ccTest, 0});
  EXPECT_FLOAT_EQ(fw::gNormalOutputs[3], x);
  EXPECT_FLOAT_EQ(fw::gNormalOutputs[4], y);
}

TEST(SimOutputs, MeterWordsReportInputsAndStates)
{
  Board board;
  board.Activate();
  // The six levels differ so that swapped inputs would show. DAC 3 gets the lowest because its
  // loopback is reported first, in word 2; DACs 1, 2, 4, 5 and 6 follow in words 3 to 7.
  board.Send({ccChangeDac, 3, F(0.1f)});
  board.Send({ccChangeDac, 1, F(0.2f)});
  board.Send({ccChangeDac, 2, F(0.3f)});
  board.Send({ccChangeDac, 4, F(0.4f)});
  board.Send({ccChangeDac, 5, F(0.5f)});
  board.Send({ccChangeDac, 6, F(0.6f)});
  auto meter = NextMeter(board);
  ASSERT_EQ(meter.size(), 52u);
  // Level x 32,767 with the fraction dropped: 0.1 gives 3276.7, sent as 3276, and 0.4 gives
  // 13,106.8, sent as 13,106.
  const int32_t expected[6] = {3276, 6553, 9830, 13106, 16383, 19660};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(meter[static_cast<size_t>(2 + i)], expected[i]) << "word " << 2 + i;
  EXPECT_EQ(meter[1], 32767);  // high voltage off
  EXPECT_EQ(meter[20], 3);     // approach idle
  // With no new AC set-point the word holds -1 DAC unit in volts: -1 x 10 / 8,388,607, about
  // -1.19e-6.
  EXPECT_NEAR(AsFloat(meter[21]), -1.19e-6f, 1e-8f);
  EXPECT_FLOAT_EQ(AsFloat(meter[22]), 210.0f);

  board.Send({ccHighVoltage, 1});
  meter = NextMeter(board);
  EXPECT_EQ(meter[1], 32767);  // on, with no Z input: 0 + 32,767
}

TEST(SimOutputs, SuspendStopsEveryActivityAndZeroesTheDACs)
{
  Board board;
  board.Activate();
  board.Send({ccHighVoltage, 1});
  board.Send({ccChangeDac, 4, F(0.5f)});
  board.Send({ccScan, 1});
  board.Send(ApproachCommand(6, 100, 0.1f, 0, 4.3f, 0, 50, 0, 0, 0, '1'));
  board.Send({ccSuspend});
  // Removes the replies queued up to here, so that the queue check below sees just what is sent
  // after the suspension.
  board.Drain();
  EXPECT_FALSE(fw::gActive);
  EXPECT_FALSE(fw::ScanIsInProgress());
  EXPECT_EQ(fw::gCurrentDACValue[4], 0.0f);
  EXPECT_EQ(fw::gNormalOutputs[10], 0.0f);
  // Twice the limit within which NextMeter expects a meter reply, so a meter that was still
  // running would show up in the queue.
  board.Pass(12000);
  EXPECT_FALSE(fw::TXQueueIsNotEmpty());
  board.Activate();
  board.Pass(200);
  EXPECT_EQ(fw::gStepsTraveled, 0) << "the move does not resume";
}

TEST(SimOutputs, HighVoltageOffEndsAnApproachMove)
{
  Board board;
  board.Activate();
  board.Send({ccHighVoltage, 1});
  board.Send(ApproachCommand(6, 20, 0.1f, 0, 4.3f, 0, 1000, 0, 0, 0, '1'));
  board.Pass(10);
  const int32_t steps = fw::gStepsTraveled;
  ASSERT_GT(steps, 0);
  board.Send({ccHighVoltage, 0});
  // Read after the command rather than before it, so a step taken up to that moment is not held
  // against the test.
  const int32_t atOff = fw::gStepsTraveled;
  board.Pass(200);
  EXPECT_EQ(fw::gStepsTraveled, atOff);
  EXPECT_EQ(fw::gApproachState, 0);
}

TEST(SimOutputs, SecondBufferParametersSetModeStopLevelAndRamp)
{
  struct Case {
    int32_t mode;
    float stopVolts;
    int32_t expectedStop;
  };
  // Volts become ADC units at 32,767 per 10 V, fraction dropped: 0.1 V gives 327.67, so 327. Mode
  // 'S' uses the magnitude, hence the same level for both signs, whereas 'A' keeps the sign.
  const Case cases[] = {{'S', -0.1f, 327}, {'S', 0.1f, 327}, {'A', -0.1f, -327}, {'M', 1.0f, 3276}};
  for (const Case& c : cases) {
    Board board;
    board.Send({ccBufferParameters2, c.mode, F(c.stopVolts), F(0), F(0), 1, 0});
    EXPECT_EQ(fw::GetMode(), c.mode);
    EXPECT_EQ(fw::ApproachStopLevel(), c.expectedStop) << static_cast<char>(c.mode);
    EXPECT_EQ(fw::gRampDAC, 1);
  }
}

TEST(SimOutputs, InputCalibrationStoresPairsOnlyForTheUpperSlots)
{
  Board board;
  board.Send({ccCalibrateInput, 3, F(0.5f), F(2.0f)});   // slot 8
  board.Send({ccCalibrateInput, 1, F(0.5f), F(3.0f)});   // slot 5: second processor
  board.Send({ccCalibrateInput, 99, F(0.5f), F(4.0f)});  // no input
  // A pair is stored gain first, then the offset in ADC units: 0.5 x 32,767 = 16,383.5. Slot 8
  // owns the first pair.
  EXPECT_EQ(fw::gCalibratedInputs[fw::kInputSlots], 2.0f);
  EXPECT_FLOAT_EQ(fw::gCalibratedInputs[fw::kInputSlots + 1], 0.5f * 32767.0f);
  // Starts at 2, behind the pair just checked. Slot 5 lies three below the first slot with a pair,
  // so an unchecked index would land below kInputSlots; the loop after this one looks there.
  for (int i = 2; i < 2 * fw::kInputCalibrationPairs; ++i) EXPECT_EQ(fw::gCalibratedInputs[fw::kInputSlots + i], 0.0f);
  for (int i = 0; i < fw::kInputSlots; ++i) EXPECT_EQ(fw::InputSlot(i), 0.0f);
}
