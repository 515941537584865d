#include "firmware/main.h"

#include <chrono>
#include <thread>

#include "firmware/approach.h"
#include "firmware/hardware.h"
#include "firmware/host_cmd.h"
#include "firmware/image.h"
#include "firmware/plot.h"
#include "firmware/servo.h"

namespace firmware {

namespace {

constexpr uint32_t kApproachSwitchForwardBit = 1u << 30;
constexpr uint32_t kApproachSwitchBackBit = 1u << 29;

}  // namespace

void InitFirmware() {
  ClearTXQueue();
  InitSpectroscopy();
  InitDACCalibration();
  InitScanEngine();
}

bool MainLoopPass() {
  const bool sleepDue = LibIdleTask();
  if (!gActive) return sleepDue;

  const uint32_t status = Corvan2IdleTask();
  int32_t switchCode = 0;
  if (!HVenabled) {
    if (status & kApproachSwitchForwardBit)
      switchCode = kSwitchForward;
    else if (status & kApproachSwitchBackBit)
      switchCode = kSwitchBack;
  }
  ApproachSwitch(switchCode);

  DoScanSlice();
  DoFastPlotSlice();
  DoSlowPlotSlice();
  DoMeterSlice();
  DoApproachSlice();
  CheckStartScan();
  return sleepDue;
}

int main() {
  InitFirmware();
  while (!gKillMainThread.load(std::memory_order_acquire)) {
    if (MainLoopPass()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

void ResetFirmware() {
  ResetHardware();
  ResetHostCmd();
  ResetServo();
  ResetApproach();
  ResetSlowPlot();
  InitFirmware();
}

}  // namespace firmware
