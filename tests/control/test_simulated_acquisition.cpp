// A long scan on the simulated controller through g_controller only: the worker thread pumps
// while this thread plays the user-interface side (queued calls, the 500 ms heartbeat, reading
// the lines as they arrive). Built with ThreadSanitizer this is the race check of the pump.
#include <chrono>
#include <thread>

#include "control/acquisition_thread.h"
#include "control_fixture.h"

namespace quorra::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSize = 64;

class SimulatedAcquisitionTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = *g_bufferTable[b];
      r.samples_x = r.samples_y = kSize;
      r.Group_id = b;
      r.controller_enabled = 0;
    }
    AllocateBufferMemory();
    for (int b = 0; b < 2; ++b) {
      BufferRecord& r = *g_bufferTable[b];
      r.Group_id = 0;
      r.controller_enabled = 1;
      r.op_mode = 'S';
      r.source_mode = 18 + b;  // the X and Y position inputs
      r.next_collect_mode = 1;
      float* c = r.calibration.values;
      c[kCalXSens0] = c[kCalYSens0] = 50.0f;
      c[kCalMaxXVolt] = c[kCalMaxYVolt] = c[kCalMaxZVolt] = 210.0f;
      c[kCalServoSense] = 1.0f;
      c[16] = 0.0f;
      c[17] = 1.0f;
      c[kCalMaxBias] = 10.0f;
    }
    g_interfaceType = 4;
    g_viewMode = 1;
    g_acquisitionRunning = 1;
    g_acquisitionTimers.displayActive = 1;
    g_controller = &g_libController;
  }
  void TearDown() override {
    StopAcquisitionThread();
    g_controller->DisableData();
    g_controller->Close();
    DrainUiCalls();
    g_acquisitionRunning = 1;
    g_controller = &g_nullController;
    ControlTest::TearDown();
  }
};

TEST_F(SimulatedAcquisitionTest, PumpAndUiThreadRunAScanTogether) {
  ASSERT_TRUE(g_libController.Binding().IsLoaded());
  int heartbeats = 0;
  int monitorUpdates = 0;
  ControlHooks().updateStatusBar = [&] { ++heartbeats; };
  ControlHooks().updateSignalMonitor = [&] { ++monitorUpdates; };
  ASSERT_EQ(g_controller->Initialize(nullptr), 1);
  ASSERT_EQ(g_controller->Connect(), 0);
  ASSERT_EQ(g_viewMode.load(), 0);
  StartAcquisitionThread();

  g_controller->SetRelay(1);
  g_controller->SendBufferParameters(0);
  g_controller->DefineFloatParameter(0, 'r', 0.0f);
  g_controller->DefineFloatParameter(0, 'n', 50.0f);  // 50 lines per second, sent doubled
  g_controller->ArrangeBuffers();
  g_controller->DefineNewScanArea(0, 10000.0f, 10000.0f, 100.0f, 100.0f);
  g_controller->DefineDataSources();

  constexpr int kFrames = 5;
  int frames = 0;
  int64_t linesSeen = 0;
  auto nextTick = Clock::now();
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  g_controller->DefineScan(1);
  while (frames < kFrames && Clock::now() < deadline) {
    DrainUiCalls();
    if (Clock::now() >= nextTick) {
      g_acquisitionTimers.OnTimer(kDisplayTimer);
      nextTick += std::chrono::milliseconds(500);
    }
    // What drawing does: read the rows that are complete.
    const BufferRecord& x = *g_bufferTable[0];
    const int32_t valid = LoadValidCount(x);
    if (valid > 0 && valid <= kSize * kSize) linesSeen += x.samples[valid - 1] != 0;
    // The end-of-frame step's turn: a completed frame whose scan has ended.
    if (g_frameComplete.load() == 1 && LoadScanning() == 0) {
      g_frameComplete = 0;
      ++frames;
      EXPECT_EQ(g_scanFilledFrame.load(), 1) << "frame " << frames;
      for (int b = 0; b < 2; ++b) EXPECT_EQ(LoadValidCount(*g_bufferTable[b]), kSize * kSize);
      const uint16_t* xs = g_bufferTable[0]->samples;
      const uint16_t* ys = g_bufferTable[1]->samples;
      for (int row = 0; row < kSize; ++row)
        for (int i = 1; i < kSize; ++i)
          ASSERT_GT(xs[row * kSize + i], xs[row * kSize + i - 1]) << "row " << row << " pixel " << i;
      for (int row = 1; row < kSize; ++row) ASSERT_GT(ys[row * kSize], ys[(row - 1) * kSize]) << row;
      if (frames < kFrames) g_controller->DefineScan(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(frames, kFrames) << "valid " << LoadValidCount(*g_bufferTable[0]) << " scanning " << LoadScanning();
  EXPECT_GT(linesSeen, 0);
  DrainUiCalls();
  EXPECT_EQ(g_hardwareInfo.received, 1);
  EXPECT_EQ(g_hardwareInfo.frequency, 40.0f);
  EXPECT_GT(heartbeats, 0);
  EXPECT_GT(monitorUpdates, 0) << "meter replies reach the signal monitor";
  EXPECT_EQ(g_viewMode.load(), 0) << "no communication error";
  EXPECT_EQ(g_bufferTable[0]->scan_dir, 0);
  EXPECT_TRUE(AcquisitionThreadActive());
  StopAcquisitionThread();
  EXPECT_FALSE(AcquisitionThreadActive());
}

}  // namespace
}  // namespace quorra::testing
