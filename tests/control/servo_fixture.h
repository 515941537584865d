#pragma once
// The servo tests' start: buffers 0..3 STM with a 20 V Z range at 50 A/V shown in nm, a maximum
// bias of 10 V and a preamplifier of 100 (0.1 .. 1000 nA at input gain 1), normal servo sense;
// the controller writes every operation into `log`.
#include <string>
#include <vector>

#include "command_log_controller.h"
#include "control/group_enable.h"
#include "control/servo_scale.h"
#include "control/servo_settings.h"
#include "control_fixture.h"

namespace quorra::testing {

class ServoFixture : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    g_scanSettings = ScanSettings{};
    StoreBufferCount(16);
    ResetZeroDivisorWarnings();
    ClearZHistory();
    g_zHistory.index = 0;
    g_highVoltageOn = 0;
    g_biasScale = 1.0f;
    g_corvan2Electronics = 0;
    for (int b = 0; b < 4; ++b) {
      BufferRecord& r = *g_bufferTable[b];
      r.op_mode = 'S';
      r.sub_mode = '0';
      r.range_z = 20.0f;
      r.calibration.values[kCalMaxBias] = 10.0f;
      r.calibration.values[kCalConversion] = 100.0f;
      r.calibration.values[kCalServoSense] = 1.0f;
      r.calibration.values[kCalZSens] = 50.0f;
      r.z_unit_factor = 10.0f;
      r.Prog_inp_gain = 0;
    }
    g_controller = &recorder;
  }
  void TearDown() override
  {
    g_highVoltageOn = 0;
    g_corvan2Electronics = 0;
    ResetZeroDivisorWarnings();
    ControlTest::TearDown();
  }

  std::vector<std::string> log;
  CommandLogController recorder{log};
};

}  // namespace quorra::testing
