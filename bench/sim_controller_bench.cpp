// The simulated controller's cost, measured through the exports as a caller drives it:
//   idle    - CPU time of the library's threads while an opened, activated controller sits idle
//             for 10 s (the caller drains its replies every 10 ms);
//   frames  - a 256 x 256 frame of two images (X and Y position) at the fastest line rate:
//             frames per second and the CPU time of the library's threads per frame.
// Usage: sim_controller_bench [idle] [frames N]   (no argument: both, 2 frames)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <time.h>

#include "tarvix.h"

namespace {

double Seconds(clockid_t clock)
{
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU time of every thread but the calling one: the connection's worker and the firmware.
double LibraryThreadsCpu()
{
  return Seconds(CLOCK_PROCESS_CPUTIME_ID) - Seconds(CLOCK_THREAD_CPUTIME_ID);
}

// Drains replies; returns the number of replies of `type` seen.
int Drain(int32_t type)
{
  int count = 0;
  for (;;) {
    const TControllerResponse* r = process_io();
    if (r->status != 0) {
      std::fprintf(stderr, "controller status %d\n", r->status);
      return count;
    }
    if (r->type == 0) return count;
    if (r->type == type) ++count;
  }
}

void OpenActive()
{
  if (Open(ctDemo) != 0) {
    std::fprintf(stderr, "Open(4) failed\n");
    std::exit(1);
  }
  acq_enable_data();
}

void Idle()
{
  OpenActive();
  const double wallStart = Seconds(CLOCK_MONOTONIC);
  const double cpuStart = LibraryThreadsCpu();
  while (Seconds(CLOCK_MONOTONIC) - wallStart < 10.0) {
    Drain(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double wall = Seconds(CLOCK_MONOTONIC) - wallStart;
  const double cpu = LibraryThreadsCpu() - cpuStart;
  std::printf("idle: %.2f s wall, library threads %.3f s CPU (%.2f %% of one core)\n", wall, cpu, 100.0 * cpu / wall);
  acq_disable_data();
  Close();
}

void Frames(int frames)
{
  OpenActive();
  TBufferParamsDefinition parameters;
  std::memset(&parameters, 0, sizeof parameters);
  parameters.xVToAngs0 = parameters.yVToAngs0 = 50.0f;
  parameters.maxXVolt = parameters.maxYVolt = parameters.maxZVolt = 210.0f;
  parameters.servoSense = 1.0f;
  parameters.biasGain = 1.0f;
  parameters.biasMaxVoltage = 10.0f;
  parameters.mode = 'S';
  parameters.refDacGain = 1.0f;
  acq_send_parameter(parameters);
  acq_def_single_par_float('r', 0.0f);
  acq_relay(1);
  // At 256 pixels any rate above 24.4 lines per second gives one output step per pixel, the
  // fastest the controller scans.
  acq_def_single_par_float('n', 200.0f);
  acq_arrange_buffers(256);
  acq_def_new_scan_area(10000.0f, 100.0f, 10000.0f, 100.0f);
  TDSListDefinition list;
  std::memset(&list, 0, sizeof list);
  for (int i = 0; i < 30; ++i) list.imageMode[i] = -1;
  list.imageMode[0] = 18;
  list.imageMode[1] = 19;
  list.direction[0] = list.direction[1] = 1;
  acq_def_ds_list(list);
  acq_def_bool_single_par(3, 1);  // continuous

  Drain(0);
  const double wallStart = Seconds(CLOCK_MONOTONIC);
  const double cpuStart = LibraryThreadsCpu();
  acq_def_scan(scStart, 0.0f, 0.0f);
  int done = 0;
  int lines = 0;
  while (done < frames) {
    for (;;) {
      const TControllerResponse* r = process_io();
      if (r->status != 0 || r->type == 0) break;
      if (r->type == rcScanLine) ++lines;
      if (r->type == rcFrameCompleted) ++done;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double wall = Seconds(CLOCK_MONOTONIC) - wallStart;
  const double cpu = LibraryThreadsCpu() - cpuStart;
  acq_def_scan(scStop, 0.0f, 0.0f);
  std::printf(
      "frames: %d frames of 256 x 256, %d lines, %.2f s wall: %.3f frames/s, library threads %.3f s CPU "
      "(%.3f s per frame, %.1f %% of one core)\n",
      done, lines, wall, done / wall, cpu, cpu / done, 100.0 * cpu / wall);
  acq_disable_data();
  Close();
}

}  // namespace

int main(int argc, char** argv)
{
  bool idle = argc == 1;
  int frames = argc == 1 ? 2 : 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "idle") idle = true;
    if (std::string(argv[i]) == "frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
  }
  if (idle) Idle();
  if (frames > 0) Frames(frames);
  return 0;
}
