// The motor approach page's rules: approach and withdraw commands, the high-voltage relay, manual
// moves, stop, speeds, travel, stop-at limits and the framed movement button.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/motor_approach.h"
#include "servo_fixture.h"

namespace quorra::testing {
namespace {

class MotorApproachTest : public ServoFixture {
 protected:
  void SetUp() override
  {
    ServoFixture::SetUp();
    g_controllerAbsent = 0;
    g_approachState = 0;
    g_approachDirection = 0;
    StoreScanning(0);
    g_approachParameters[0] = kDefaultApproachParameters;
    Device(2);
  }
  void TearDown() override
  {
    g_approachState = 0;
    g_approachDirection = 0;
    StoreScanning(0);
    ServoFixture::TearDown();
  }
  static void Device(int device) { Par(0) = static_cast<float>(device); }
  static float& Par(int i) { return g_approachParameters[0].values[i]; }
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  size_t Warnings() const { return boxes.Boxes().size(); }

  MotorApproach page;
};

TEST_F(MotorApproachTest, ApproachSwitchesTheRelayOnlyWhereAControllerTakesIt)
{
  struct Case {
    int viewMode, absent;
    bool relay;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "view " << c.viewMode << " absent " << c.absent);
    log.clear();
    g_highVoltageOn = 0;
    g_viewMode = c.viewMode;
    g_controllerAbsent = c.absent;
    g_scanSettings.pzd_stop_na = 2.5f;
    Par(17) = 400.0f;
    ASSERT_TRUE(page.Approach());
    EXPECT_EQ(Logged("SetRelay(1)"), c.relay);
    EXPECT_EQ(g_highVoltageOn, c.relay ? 1 : 0);
    ASSERT_GE(log.size(), 3u);
    // The stop-at setpoint, the buffer and then the approach command close the sequence.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"DefineSetpoint(0, 2.5)", "SendBufferParameters(0)", "DefineApproach(1, 49)"}));
    EXPECT_EQ(Par(1), 400.0f);
    EXPECT_EQ(g_approachDirection.load(), 1);
    EXPECT_EQ(page.movement, kMotorMoveClose);
  }
  g_viewMode = 0;
}

TEST_F(MotorApproachTest, ApproachDuringAScanAsksFirstAndNoKeepsEverything)
{
  StoreScanning(1);
  boxes.QueueAnswer(7);
  boxes.QueueAnswer(7);
  EXPECT_FALSE(page.Approach());
  EXPECT_FALSE(page.Withdraw());
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, "This will stop your scan. Do you want to continue?");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g_highVoltageOn, 0);
  EXPECT_EQ(page.movement, kMotorMoveNone);

  boxes.Clear();
  boxes.QueueAnswer(6);
  Par(18) = 77.0f;
  EXPECT_TRUE(page.Withdraw());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "DefineScan(0)");
  EXPECT_EQ(log.back(), "DefineApproach(1, 50)");
  EXPECT_EQ(Par(1), 77.0f);
  EXPECT_EQ(page.movement, kMotorMoveOpen);
}

TEST_F(MotorApproachTest, StopSwitchesTheHighVoltageOffOnlyAfterAWithdrawal)
{
  struct Case {
    int device, direction, state;
    uint16_t movement;
    bool off;
  } cases[] = {
      {2, 1, 1, kMotorMoveClose, false},  // stepper approaching
      {2, 1, 2, kMotorMoveOpen, true},    // stepper withdrawing
      {6, 0, 2, kMotorMoveOpen, false},   // manual open
      {3, 1, 0, kMotorMoveOpen, true},    // DC motor withdrawing
      {3, 1, 0, kMotorMoveClose, false},  // DC motor approaching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "device " << c.device << " state " << c.state);
    log.clear();
    Device(c.device);
    g_highVoltageOn = 1;
    g_approachDirection = c.direction;
    g_approachState = c.state;
    g_bufferTable[0]->setpoint = 1.5f;
    page.movement = c.movement;
    page.Stop();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "DefineApproach(" + std::to_string(c.direction) + ", 48)");
    EXPECT_EQ(log[1], "DefineSetpoint(0, 1.5)");
    EXPECT_EQ(Logged("SetRelay(0)") && Logged("SetRelay(-1)"), c.off);
    EXPECT_EQ(g_highVoltageOn, c.off ? 0 : 1);
    EXPECT_EQ(page.movement, kMotorMoveNone);
  }
}

TEST_F(MotorApproachTest, ManualMovesByDevice)
{
  // DC motor: 2.5 s of travel is timed by the page, and the end stops the motor.
  Device(3);
  Par(8) = 2.5f;
  EXPECT_EQ(page.ManualMove(true), 2500);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineApproach(0, 117)"}));
  EXPECT_EQ(g_approachState.load(), -1);
  EXPECT_EQ(page.FramedButton(), 1043);
  log.clear();
  page.MoveTimeElapsed();
  EXPECT_EQ(log, (std::vector<std::string>{"DefineApproach(0, 48)"}));
  EXPECT_EQ(page.movement, kMotorMoveNone);

  // Stepper: a travel below one step sends nothing; otherwise enable, then move.
  Device(2);
  g_approachState = 0;
  log.clear();
  Par(8) = 0.5f;
  EXPECT_EQ(page.ManualMove(false), std::nullopt);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(g_approachState.load(), 0);
  Par(8) = 3.0f;
  Par(18) = 33.0f;
  page.ManualMove(false);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineApproach(0, 69)", "DefineApproach(0, 50)"}));
  EXPECT_EQ(Par(1), 33.0f);
}

TEST_F(MotorApproachTest, SpeedPercentIsLimitedAndSentWhileMovingAndWhenShown)
{
  struct Case {
    int device;
    float percent, shown, speed;
  } cases[] = {
      {3, 50.0f, 50.0f, 100.0f},  // DC: maximum 200 x 0.5
      {3, 150.0f, 100.0f, 200.0f},
      {2, -5.0f, 0.0f, 1e6f},              // stepper: 1e6 / (0 + 1)
      {2, 100.0f, 100.0f, 1e6f / 201.0f},  // 1e6 / (200 + 1)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "device " << c.device << " percent " << c.percent);
    Device(c.device);
    Par(19) = 200.0f;
    log.clear();
    g_approachState = 0;
    page.movement = kMotorMoveNone;
    ASSERT_EQ(page.SetApproachSpeedPercent(c.percent), c.shown);
    EXPECT_FLOAT_EQ(Par(17), c.speed);
    EXPECT_TRUE(log.empty());  // not approaching: nothing sent
    EXPECT_NEAR(*MotorApproach::ApproachSpeedPercent(), c.shown, 1e-3);
    EXPECT_EQ(log, std::vector<std::string>{"DefineApproach(0, 0)"});  // showing a speed passes it on
  }
  // Approaching: each setting goes out, the same speed again too.
  Device(2);
  g_approachState = 1;
  g_approachDirection = 1;
  log.clear();
  page.SetApproachSpeedPercent(40.0f);
  page.SetApproachSpeedPercent(40.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineApproach(1, 0)", "DefineApproach(1, 0)"}));
  EXPECT_FLOAT_EQ(Par(1), 1e6f / 81.0f);
  // A withdraw speed is not sent while approaching.
  log.clear();
  page.SetWithdrawSpeedPercent(10.0f);
  EXPECT_TRUE(log.empty());
}

// A maximum speed or a step size of 0 warns about nothing: a speed set is still defined (the DC motor
// stands, a stepper takes 1e6 us per step), a speed that cannot be shown is left blank, and a
// stepper's travel without a step size is kept as typed.
TEST_F(MotorApproachTest, ZeroDivisorsWarnAboutNothing)
{
  Par(19) = 0.0f;
  EXPECT_EQ(page.SetApproachSpeedPercent(50.0f), 50.0f);
  EXPECT_FLOAT_EQ(Par(17), 1e6f);  // 1e6 / (0.5 x 0 + 1)
  EXPECT_FALSE(MotorApproach::ApproachSpeedPercent().has_value());
  Device(3);
  EXPECT_EQ(page.SetWithdrawSpeedPercent(50.0f), 50.0f);
  EXPECT_EQ(Par(18), 0.0f);  // 0 x 0.5
  Device(2);

  Par(19) = 100.0f;
  Par(17) = 0.0f;
  EXPECT_FALSE(MotorApproach::ApproachSpeedPercent().has_value());

  Par(2) = 0.0f;
  for (float typed : {10.0f, -3.0f}) {
    const TravelShown t = SetTravel(8, typed);
    EXPECT_EQ(Par(8), typed);
    EXPECT_FALSE(t.showBack) << typed;
  }
  EXPECT_EQ(Warnings(), 0u);
}

TEST_F(MotorApproachTest, TravelInMicronsBecomesWholeSteps)
{
  struct Case {
    int device, parameter;
    float perStep, typed, steps;
    bool showBack;
    float shown;
  } cases[] = {
      {2, 8, 3.0f, 10.0f, 3.0f, true, 9.0f},   // 3.33 + 0.4 -> 3 steps
      {6, 9, 4.0f, 10.0f, 2.0f, true, 8.0f},   // 2.5 + 0.4 -> 2 steps
      {2, 8, 4.0f, 10.5f, 3.0f, true, 12.0f},  // 2.625 + 0.4 -> 3 steps
      {2, 9, 3.0f, 0.2f, 1.0f, true, 3.0f},    // below one step: one step
      // A step length not above 0 (a microscope file's -3) counts no steps: the travel stays as typed.
      {2, 8, -3.0f, 10.0f, 10.0f, false, 0.0f},
      {6, 9, 0.0f, 7.0f, 7.0f, false, 0.0f},
      {3, 8, 3.0f, -2.0f, 1.0f, true, 1.0f},  // DC seconds: negative becomes 1
      {3, 9, 3.0f, 2.5f, 2.5f, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "device " << c.device << " typed " << c.typed);
    Device(c.device);
    Par(2) = c.perStep;
    const TravelShown t = SetTravel(c.parameter, c.typed);
    EXPECT_EQ(Par(c.parameter), c.steps);
    EXPECT_EQ(t.showBack, c.showBack);
    if (c.showBack) {
      EXPECT_FLOAT_EQ(t.shown, c.shown);
    }
  }
}

TEST_F(MotorApproachTest, StopAtIsLimitedByModeAndSentWhileApproaching)
{
  struct Case {
    char mode, sub;
    float typed, stored;
    bool limited;
  } cases[] = {
      {'A', 'M', 1.5f, 0.999f, true}, {'A', 'M', -0.2f, 0.0f, true},    {'A', 'M', 0.5f, 0.5f, false},
      {'A', '0', 12.0f, 10.0f, true}, {'A', '0', -11.0f, -10.0f, true}, {'S', '0', 2000.0f, 1000.0f, true},
      {'S', '0', 5.0f, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << c.sub << " " << c.typed);
    g_bufferTable[0]->op_mode = c.mode;
    g_bufferTable[0]->sub_mode = c.sub;
    const StopAtResult r = SetStopAt(c.typed);
    EXPECT_FLOAT_EQ(r.value, c.stored);
    EXPECT_EQ(r.limited, c.limited);
    EXPECT_FLOAT_EQ(g_scanSettings.pzd_stop_na, c.stored);
  }
  EXPECT_TRUE(log.empty());
  g_approachState = 1;
  SetStopAt(3.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"DefineSetpoint(0, 3)", "SendBufferParameters(0)"}));
}

TEST_F(MotorApproachTest, FramedButtonFollowsStateAndDirection)
{
  struct Case {
    int device, state, direction;
    uint16_t movement;
    int button;
  } cases[] = {
      {2, 1, 0, kMotorMoveNone, 1043}, {2, 1, 1, kMotorMoveNone, 187}, {2, 2, 0, kMotorMoveNone, 1044},
      {2, 2, 1, kMotorMoveNone, 188},  {2, 0, 0, kMotorMoveClose, 0},  {3, 0, 0, kMotorMoveOpen, 1044},
      {3, 0, 1, kMotorMoveOpen, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "device " << c.device << " state " << c.state << " dir " << c.direction);
    Device(c.device);
    g_approachState = c.state;
    g_approachDirection = c.direction;
    page.movement = c.movement;
    EXPECT_EQ(page.FramedButton(), c.button);
  }
}

}  // namespace
}  // namespace quorra::testing
