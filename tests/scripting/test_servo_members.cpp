/*
 * Sets servo and scanner members as a script would, then looks at the values that reached the
 * controller, the warnings shown and the buffer records. The fixture puts a recording controller
 * in g_controller for the length of a test and collects message boxes instead of showing them. The
 * tests switch the servo through the two gains of the current record, which have to be set before
 * a height or bias is written.
 */
#include <gtest/gtest.h>

#include "control/controller_base.h"
#include "platform/message_service.h"
#include "scripting_test_support.h"

using namespace quorra;
using namespace quorra::automation;

namespace {

class ZRecordingController : public CControllerBase {
 public:
  void DefineFloatParameter(int32_t buffer, int32_t letter, float value) override
  {
    sent.push_back({buffer, letter, value});
  }
  struct Sent {
    int32_t buffer, letter;
    float value;
  };
  std::vector<Sent> sent;
};

class ServoMembers : public test::AutomationBuffers {
 protected:
  void SetUp() override
  {
    AutomationBuffers::SetUp();
    previous = g_controller;
    g_controller = &controller;
    CurrentRecord().calibration.values[kCalServoSense] = 1.0f;
  }
  void TearDown() override
  {
    // The recording controller is a member of the fixture, so the global pointer has to leave it
    // before the fixture is destroyed.
    g_controller = previous;
    AutomationBuffers::TearDown();
  }
  void ServoOff()
  {
    CurrentRecord().i_servo_gain = 0;
    CurrentRecord().p_servo_gain = 0;
  }
  ZRecordingController controller;
  CControllerBase* previous = nullptr;
  TestMessageService boxes;
  ScopedMessageService useBoxes{boxes};
};

}  // namespace

TEST_F(ServoMembers, ZPositionNeedsTheServoOffAndAZSensitivity)
{
  ServoOff();
  CurrentRecord().calibration.values[kCalZSens] = 20.0f;  // 20 A/V: 2 nm per volt
  Put("zPosition", Value::MakeSingle(4.0f));
  ASSERT_EQ(controller.sent.size(), 1u);
  EXPECT_EQ(controller.sent[0].letter, 'Z');
  EXPECT_FLOAT_EQ(controller.sent[0].value, 2.0f);  // 4 nm at 2 nm/V

  // An uncalibrated scanner has no volts for a height: nothing is sent, nothing divides by 0.
  CurrentRecord().calibration.values[kCalZSens] = 0.0f;
  for (const char* member : {"zPosition", "ServoRange", "ServoOffset"})
    EXPECT_EQ(Put(member, Value::MakeSingle(1.0f)).status, kOk) << member;
  // The one entry is still the 2 V sent above; the three puts answered kOk and added none.
  EXPECT_EQ(controller.sent.size(), 1u);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ServoMembers, ZbiasIsRefusedWithAWarningWhileTheServoRuns)
{
  CurrentRecord().i_servo_gain = 1.0f;
  CurrentRecord().p_servo_gain = 1.0f;
  Put("Zbias", Value::MakeSingle(1.5f));
  EXPECT_TRUE(controller.sent.empty());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Script Error: SetZBias does not work when servo is ON");
  // The refused bias is remembered in lastZbias although it was not sent.
  EXPECT_EQ(object.lastZbias, 1.5f);
  ServoOff();
  Put("Zbias", Value::MakeSingle(-2.0f));
  ASSERT_EQ(controller.sent.size(), 1u);
  EXPECT_EQ(controller.sent[0].value, -2.0f);
}

TEST_F(ServoMembers, ScannerCalibrationIsSetOnRecordZeroAndCopiedToAllRecords)
{
  Put("calfactorX", Value::MakeSingle(123.0f));
  Put("hysteresisY", Value::MakeSingle(4.0f));
  // The puts name no record, so the same value in several records shows the copying.
  for (int b : {0, 1, 29}) {
    EXPECT_EQ(BufferAt(b).calibration.values[kCalXSens0], 123.0f) << b;
    EXPECT_EQ(BufferAt(b).calibration.values[kCalHysteresisY], 4.0f) << b;
  }
  EXPECT_EQ(Get("calfactorX").result, Value::MakeSingle(123.0f));
}
