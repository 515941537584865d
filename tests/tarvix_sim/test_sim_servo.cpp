// Z servo of the simulated controller: range and offset, direct Z output, centre Z, Z scale.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "firmware/host_cmd.h"
#include "firmware/servo.h"
#include "sim_harness.h"

using namespace sim;
namespace fw = firmware;

TEST(SimServo, RangeIsQuantisedToTwelveBitsOfTwiceTheMaximum)
{
  struct Case {
    float request;
    float range;
  };
  // A step is 420 / 4095 = 0.1026 V, and the result lies one step above the whole steps in the
  // request: 100 V is 975 steps and gives 976, or 100.10 V. So 0 V still gives one step, the sign
  // is dropped, and 1000 V stops at step 4095, the full 420 V.
  const Case cases[] = {{100.0f, 976.0f * 420.0f / 4095.0f},
                        {0.0f, 420.0f / 4095.0f},
                        {-100.0f, 976.0f * 420.0f / 4095.0f},
                        {1000.0f, 420.0f}};
  for (const Case& c : cases) {
    Board board;
    board.Send({ccServoParameter, 0, F(c.request)});
    EXPECT_NEAR(fw::gServoRange, c.range, 1e-4f) << c.request;
  }
}

TEST(SimServo, OffsetIsLimitedToTheRangeAndReportedByTheMeter)
{
  Board board;
  board.Activate();
  board.Send({ccServoParameter, 0, F(100.0f)});
  const float range = fw::gServoRange;
  // Servo parameter 1 asks for maximum - value: 0 asks for the top.
  board.Send({ccServoParameter, 1, F(0.0f)});
  // Half the range must fit above the offset. With a range of 100.10 V the request for 210 V is
  // cut to 210 - 50.05 = 159.95 V, and the meter shows the distance left to the maximum, 50.05 V.
  EXPECT_FLOAT_EQ(fw::gTopographyOffset, 210.0f - range / 2.0f);
  std::vector<Reply> seen;
  ASSERT_TRUE(board.RunUntil(rcMeter, 6000, &seen));
  EXPECT_FLOAT_EQ(AsFloat(seen.back().body[22]), range / 2.0f);
  EXPECT_EQ(seen.back().body[17], 1);  // offset changed, cleared by that report
  seen.clear();
  ASSERT_TRUE(board.RunUntil(rcMeter, 6000, &seen));
  EXPECT_EQ(seen.back().body[17], 0);
}

TEST(SimServo, DirectZOutputLoopsBackToTheServoInput)
{
  Board board;
  board.Send({ccServoParameter, 6, F(1.0f)});
  // 1 V of the 210 V maximum is 8388607 / 210 = 39945.7 steps. A pass then loops it back to the
  // input, and GetZVolts must return the same 1 V.
  EXPECT_NEAR(fw::gModulationDAC, 39945.7f, 0.1f);
  board.Pass();
  EXPECT_NEAR(fw::InputSlot(2), 156.03f, 0.01f);
  EXPECT_NEAR(fw::GetZVolts(), 1.0f, 1e-5f);
}

TEST(SimServo, CentreZActsOnlyWithFlag7)
{
  struct Case {
    int32_t mode;
    int32_t flag;
    float zOutputVolts;  // on converter 1 afterwards
  };
  const Case cases[] = {{11, 6, 5.0f}, {11, 7, -210.0f}, {5, 7, 0.0f}, {5, 0, 5.0f},
                        {10, 7, 5.0f}, {12, 7, 5.0f},    {99, 7, 5.0f}};
  for (const Case& c : cases) {
    Board board;
    // Starting from 5 V tells a command without effect, which leaves 5 V, from the two that act:
    // mode 11 goes to -210 V and mode 5 to 0 V.
    board.Send({ccServoParameter, 6, F(5.0f)});
    board.Send({ccCenterZ, c.mode, c.flag, 0, 0, 0, 0});
    EXPECT_NEAR(fw::gNormalOutputs[1] * 210.0f, c.zOutputVolts, 1e-3f) << c.mode << "/" << c.flag;
  }
}

TEST(SimServo, AZeroOrNonFiniteMaximumZVoltageKeepsTheScale)
{
  // Volts are scaled by this maximum, so 0, NaN or infinity would spoil later outputs. Each value
  // here leaves 210 V in force, and 1 V still becomes 1 / 210.
  const float values[] = {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float maximum : values) {
    Board board;
    board.Send(BufferParameters1(maximum, 1.0f));
    EXPECT_EQ(fw::gMaximumZVoltage, 210.0f) << maximum;
    board.Send({ccServoParameter, 0, F(100.0f)});
    board.Send({ccServoParameter, 6, F(1.0f)});
    EXPECT_TRUE(std::isfinite(fw::gServoRange)) << maximum;
    EXPECT_NEAR(fw::gNormalOutputs[1], 1.0f / 210.0f, 1e-6f) << maximum;
  }
  Board board;
  board.Send(BufferParameters1(100.0f, -1.0f));
  EXPECT_EQ(fw::gMaximumZVoltage, 100.0f);
  EXPECT_EQ(fw::ServoSense(), -1.0f);
}

TEST(SimServo, ServoParametersAndTheMeterWordsTheyShowUp)
{
  struct Case {
    const char* what;
    std::vector<int32_t> command;
    int32_t offsetChanged;  // meter word 17
    int32_t onZSensor;
    float zVolts;  // converter 1
  };
  const Case cases[] = {
      {"range resends the offset", {ccServoParameter, 0, F(50.0f)}, 1, 0, 2.0f},
      {"offset", {ccServoParameter, 1, F(200.0f)}, 1, 0, 2.0f},
      {"gains go to the second processor", {ccServoParameter, 2, F(0.5f)}, 0, 0, 2.0f},
      {"direct Z output", {ccServoParameter, 6, F(-3.0f)}, 0, 0, -3.0f},
      {"retract and hold resends the offset", {ccServoParameter, 21, 1}, 1, 0, 2.0f},
      {"servo on the Z sensor", {ccServoParameter, 25, 1}, 0, 1, 2.0f},
      {"an unknown id", {ccServoParameter, 4, F(1.0f)}, 0, 0, 2.0f},
  };
  for (const Case& c : cases) {
    Board board;
    board.Activate();
    board.Send({ccServoParameter, 6, F(2.0f)});
    // Reading the flag clears it, so a 1 in the meter afterwards comes from the command under test
    // and not from the setup.
    fw::TopographyOffsetChanged();  // start from a read flag
    board.Send(c.command);
    EXPECT_EQ(fw::ServoOnZSensor(), c.onZSensor) << c.what;
    EXPECT_NEAR(fw::gNormalOutputs[1] * 210.0f, c.zVolts, 1e-4f) << c.what;
    std::vector<Reply> seen;
    ASSERT_TRUE(board.RunUntil(rcMeter, 6000, &seen)) << c.what;
    EXPECT_EQ(seen.back().body[17], c.offsetChanged) << c.what;
    EXPECT_EQ(seen.back().body[19], 0) << c.what;  // no feedback loop runs in the simulation
  }
}

TEST(SimServo, ZSensorSwitchIsIgnoredWhileASweepRuns)
{
  Board board;
  board.Activate();
  board.Send(FastPlotCommand(1, 1, 5, -100, 100, 0, 2000));
  // Without a sweep the same command sets the value to 1, so the 0 here comes from the running
  // sweep.
  board.Send({ccServoParameter, 25, 1});
  EXPECT_EQ(fw::ServoOnZSensor(), 0);
}
