#include "firmware/main.h"

#include <algorithm>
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

void InitFirmware()
{
  ClearTXQueue();
  InitSpectroscopy();
  InitDACCalibration();
  InitScanEngine();
}

bool MainLoopPass()
{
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

int main()
{
  InitFirmware();
  // The firmware counts its time in passes at the controller's clock, so the sleep after each
  // block of passes lasts until the block has taken its clock time; a machine that runs the passes
  // slower than that still sleeps the 10 ms that leave the host its share.
  using Clock = std::chrono::steady_clock;
  constexpr auto kBlock = kPassPeriod * (kPassesPerSleep + 1);
  auto due = Clock::now();
  while (!gKillMainThread.load(std::memory_order_acquire)) {
    if (!MainLoopPass()) continue;
    if (gTransmitSignal != nullptr && TXQueueIsNotEmpty()) gTransmitSignal();
    due = std::max(due + kBlock, Clock::now() + std::chrono::milliseconds(10));
    std::this_thread::sleep_until(due);
  }
  return 0;
}

void ResetFirmware()
{
  ResetHardware();
  ResetHostCmd();
  ResetServo();
  ResetApproach();
  ResetSlowPlot();
  InitFirmware();
}

}  // namespace firmware
