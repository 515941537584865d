// Approach and stepper motors of the simulated controller.
#include <algorithm>

#include <gtest/gtest.h>

#include "firmware/approach.h"
#include "firmware/host_cmd.h"
#include "firmware/servo.h"
#include "sim_harness.h"

using namespace sim;
namespace fw = firmware;

namespace {

// Returns body word 20 of the next meter reply. RunUntil drains the ring as it goes, so two calls
// in a row read two successive reports; 6000 passes are enough because reports come 5025 passes
// apart.
int32_t MeterApproachWord(Board& board)
{
  std::vector<Reply> seen;
  EXPECT_TRUE(board.RunUntil(rcMeter, 6000, &seen));
  return seen.back().body[20];
}

}  // namespace

TEST(SimApproach, MovesCountStepsOnEitherMotorType)
{
  struct Case {
    const char* what;
    float motorType;
    float motor;
    int32_t letter;
    // Passed as the forward argument for back moves too; the letter sets the direction, '1'
    // raising the coarse position and '2' lowering it.
    float steps;
    float coarseChange;
    // Counted without a sign, so back 4 gives 4. One step of motor 4 counts as 3, which at 0.1 a
    // step moves the coarse position by 0.3.
    int32_t stepsCounted;
  };
  const Case cases[] = {
      {"type 6 forward 10", 6, 0, '1', 10, 1.0f, 10},           {"type 6 back 4", 6, 0, '2', 4, -0.4f, 4},
      {"type 2 motor 4 forward 1", 2, 4, '1', 1, 0.3f, 3},      {"type 2 motor 1 forward 3", 2, 1, '1', 3, 0.3f, 3},
      {"type 2 rotating motor back 2", 2, 3, '2', 2, -0.2f, 2},
  };
  for (const Case& c : cases) {
    Board board;
    board.Activate();
    // Speed 20 paces one slice per pass.
    board.Send(ApproachCommand(c.motorType, 20, 0.1f, c.motor, 4.3f, 0, c.steps, 0, 0, 0, c.letter));
    int64_t passes = 0;
    // The limit turns a motor that never stops into a failed check instead of a hang.
    while (fw::gApproachState != 0 && passes < 1000) {
      board.Pass();
      ++passes;
    }
    EXPECT_EQ(passes, static_cast<int64_t>(c.steps) + 1) << c.what;  // the last slice finds the count reached
    EXPECT_NEAR(fw::gCoarsePosition, c.coarseChange, 1e-5f) << c.what;
    EXPECT_EQ(fw::gStepsTraveled, c.stepsCounted) << c.what;
    std::vector<Reply> seen;
    ASSERT_TRUE(board.RunUntil(rcMeter, 6000, &seen)) << c.what;
    EXPECT_NEAR(AsFloat(seen.back().body[16]), c.coarseChange, 1e-5f) << c.what;
    EXPECT_EQ(seen.back().body[20], 3) << c.what;  // idle again
  }
}

TEST(SimApproach, OtherMotorTypesDoNotMove)
{
  Board board;
  board.Activate();
  board.Send(ApproachCommand(1, 20, 0.1f, 0, 4.3f, 0, 10, 0, 0, 0, '1'));
  board.Pass(100);
  EXPECT_EQ(fw::gApproachState, 0);
  EXPECT_EQ(fw::gCoarsePosition, 0.0f);
}

// A range of 0 with the approach flag set selects the direct approach. It swaps in its own servo
// range and locks the servo settings; contact must put back the range and offset and release the
// lock.
TEST(SimApproach, DirectApproachFindsContactAndTheMeterReportsItOnce)
{
  Board board;
  board.Activate();
  board.Send({ccServoParameter, 0, F(100.0f)});
  board.Send({ccServoParameter, 1, F(190.0f)});  // offset 20 V
  const float range = fw::gServoRange;
  board.Send(ApproachCommand(6, 20, 0.1f, 0, 4.3f, 0, 0, 0, 0, 1, '1'));
  // Send returns with the pass that takes the last command word, so the approach is still under
  // way here; the single pass below makes contact.
  EXPECT_EQ(fw::gApproachState, fw::kApproaching);
  EXPECT_EQ(fw::gLockServoSettings, 1);
  EXPECT_EQ(fw::gServoRange, 210.0f * 2.0f * 2048.0f / 4095.0f);
  board.Pass();
  EXPECT_EQ(fw::gApproachState, fw::kContact);
  EXPECT_EQ(fw::gServoRange, range);
  EXPECT_FLOAT_EQ(fw::gTopographyOffset, 20.0f);
  EXPECT_EQ(fw::gLockServoSettings, 0);
  // The order of these two calls matters: the first report after contact carries -4, and the next
  // is back to the idle value 3.
  EXPECT_EQ(MeterApproachWord(board), -4);
  EXPECT_EQ(MeterApproachWord(board), 3);
}

TEST(SimApproach, StopDuringADirectApproachRestoresTheServoSettings)
{
  Board board;  // inactive: commands are carried out, slices do not run
  board.Send({ccServoParameter, 0, F(50.0f)});
  board.Send({ccServoParameter, 1, F(200.0f)});
  const float range = fw::gServoRange, offset = fw::gTopographyOffset;
  board.Send(ApproachCommand(6, 20, 0.1f, 0, 4.3f, 0, 0, 0, 0, 1, '1'));
  // Without a changed range here, the comparison after the stop would pass even if nothing had
  // been restored.
  ASSERT_NE(fw::gServoRange, range);
  board.Send(ApproachCommand(6, 20, 0.1f, 0, 4.3f, 0, 0, 0, 0, 1, '0'));
  EXPECT_EQ(fw::gApproachState, 0);
  EXPECT_EQ(fw::gServoRange, range);
  EXPECT_EQ(fw::gTopographyOffset, offset);
  EXPECT_EQ(fw::gLockServoSettings, 0);
}

// A range of 20 V first retracts Z to -20 V. The Z output loops back to input slot 2 as -20 / 210
// x 32767 = -3120.7, which STM mode takes for contact in the first pass.
TEST(SimApproach, IncrementalApproachInSTMSeesTheRetractedZAsContact)
{
  Board board;
  board.Activate();
  board.Send(ApproachCommand(6, 20, 0.1f, 0, 4.3f, 0, 0, 0, 20.0f, 1, '1'));
  EXPECT_NEAR(fw::gNormalOutputs[1] * 210.0f, -20.0f, 1e-3f);
  board.Pass();
  EXPECT_NEAR(fw::InputSlot(2), -3120.7f, 0.1f);
  EXPECT_EQ(fw::gApproachState, fw::kContact);
}

// The sweep climbs from minus the range towards 0 V. Speed 60 gives a pacing of 3 and increments
// of 20 / 3 = 6.67 V, which a float cannot hold exactly, so the summed steps could end slightly
// above 0; speed 20 covers the range in one increment.
TEST(SimApproach, IncrementalSweepNeverDrivesZPastTheEndOfItsRange)
{
  struct Case {
    float speed;  // pacing = speed x 0.05; the Z increment is range / pacing
    float range;
  };
  const Case cases[] = {{60, 20}, {140, 20}, {20, 20}, {60, 7}};
  for (const Case& c : cases) {
    Board board;
    board.Activate();
    board.Send({ccBufferParameters2, 'S', F(20.0f), F(0), F(0), 0, 0});  // a stop level the input never reaches
    board.Send(ApproachCommand(6, c.speed, 0.1f, 0, 4.3f, 0, 0, 0, c.range, 1, '1'));
    float highest = -1e9f;
    // 400 passes leave room for full sweeps at the slowest pacing here, 7, so the coarse position
    // must have moved by the end.
    for (int pass = 0; pass < 400; ++pass) {
      board.Pass();
      highest = std::max(highest, fw::gNormalOutputs[1] * 210.0f);
    }
    EXPECT_LE(highest, 1e-3f) << c.speed << " " << c.range;
    EXPECT_EQ(fw::gApproachState, fw::kApproaching) << c.speed;
    EXPECT_GT(fw::gCoarsePosition, 0.0f) << "a coarse step after each full sweep, speed " << c.speed;
  }
}

TEST(SimApproach, ACModeDirectApproachCalibratesAndReportsTheSetpoint)
{
  Board board;
  board.Activate();
  // 0.1 V becomes 0.1 x 32767 / 10 = 327.67, cut to 327; the expected voltage below depends on
  // that truncated value.
  board.Send({ccBufferParameters2, 'M', F(0.1f), F(0), F(0), 0, 0});  // stop level 327
  board.Send(ApproachCommand(6, 20, 0.1f, 0, 4.3f, 1.0f, 0, 0, 0, 1, '1'));
  EXPECT_EQ(fw::gAmplitudeSetpointID, 3);
  // With no input the calibration finds the mean of 2, 4, 6 and 8 V; the direct approach scales it
  // by the stop level.
  const float expectedVolts = 5.0f * 327.0f * 10.0f / 32767.0f;
  // The setpoint sits on DAC 3, the one named by gAmplitudeSetpointID: 5 x 327 x 10 / 32767 is
  // about 0.499 V. The meter reply must repeat it in body word 21.
  EXPECT_NEAR(fw::DACToVolts(fw::gCurrentDACValue[3]), expectedVolts, 1e-4f);
  std::vector<Reply> seen;
  ASSERT_TRUE(board.RunUntil(rcMeter, 6000, &seen));
  EXPECT_NEAR(AsFloat(seen.back().body[21]), expectedVolts, 1e-4f);
}
