/*
 * Holds the storage for the shared control state and the few functions that guard it. The meter
 * record is replaced and copied whole under one mutex, while the scanning flag and the live line
 * are atomics outside it, so a reader merges the current line into its own copy.
 */
#include "control/controller_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "control/servo_scale.h"
#include "data/buffer_record.h"

namespace quorra {

std::atomic<int32_t> g_acquisitionRunning{1};
std::atomic<int32_t> g_frameComplete{0};
bool g_endOfFrameRestart = false;
std::atomic<int32_t> g_scanStartPending{0};
std::atomic<int32_t> g_approachState{0};
std::atomic<int32_t> g_approachDirection{0};
int32_t g_stmMode = 1;
std::atomic<float> g_timeConstant{0.0f};
std::atomic<int32_t> g_scanFilledFrame{0};
int32_t g_lineAccumulator[65536];
int32_t g_scopeTraceSelector = '1';
HardwareInfo g_hardwareInfo{};
std::atomic<int32_t> g_acAmplitudeChanged{0};
float g_dacOutputVolts[kDacOutputCount] = {};
ScopeTrace g_scopeTrace{};

namespace {
std::mutex g_meterMutex;
MeterState g_meter{};
std::atomic<int32_t> g_scanning{0};
}  // namespace

std::atomic<int32_t> g_liveLine{0};

int32_t LoadScanning()
{
  // Acquire pairs with the release in StoreScanning: a thread that sees the new flag also sees
  // what the storing thread wrote before it.
  return g_scanning.load(std::memory_order_acquire);
}

void StoreScanning(int32_t value)
{
  g_scanning.store(value, std::memory_order_release);
}

MeterState ReadMeterState()
{
  std::lock_guard<std::mutex> lock(g_meterMutex);
  MeterState copy = g_meter;
  // Overwrites the published record's own liveLine, so a line stored after the last publish still
  // shows.
  copy.liveLine = g_liveLine.load();
  return copy;
}

void PublishMeterState(const MeterState& state)
{
  std::lock_guard<std::mutex> lock(g_meterMutex);
  g_meter = state;
}

void ZeroCoarseZPosition()
{
  std::lock_guard<std::mutex> lock(g_meterMutex);
  // Only this field changes; the next PublishMeterState replaces the record whole, this 0
  // included.
  g_meter.readout = 0.0f;
}

float InputStageGain(int32_t index)
{
  static constexpr float kGains[5] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
  // An index outside 0..4 gives gain 1, never 0, so the result can be divided by.
  return index >= 0 && index < 5 ? kGains[index] : 1.0f;
}

float SetpointFullScale(const BufferRecord& buffer)
{
  return static_cast<float>(SetpointScaleOf(buffer).fullScale);
}

void ResetControllerState()
{
  g_acquisitionRunning = 1;
  g_frameComplete = 0;
  g_scanStartPending = 0;
  g_approachState = 0;
  g_approachDirection = 0;
  g_stmMode = 1;
  g_timeConstant = 0.0f;
  g_scanFilledFrame = 0;
  std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
  g_scopeTraceSelector = '1';
  g_hardwareInfo = HardwareInfo{};
  PublishMeterState(MeterState{});
  g_acAmplitudeChanged = 0;
  std::fill(std::begin(g_dacOutputVolts), std::end(g_dacOutputVolts), 0.0f);
  g_scopeTrace = ScopeTrace{};
  g_liveLine = 0;
  StoreScanning(0);
}

}  // namespace quorra
