// The reply pump against a scripted stream of 512-sample scan lines for 8 buffers: lines per
// second and the pump's CPU time per line, beside the rate it must sustain (20 times the fastest
// line rate the Scan page allows, 1,000 lines per second, for each of the 8 buffers).
#include <chrono>
#include <cstdio>
#include <time.h>

#include "control/controller_base.h"
#include "control/lib_controller.h"
#include "data/buffer_banks.h"
#include "platform/ui_calls.h"
#include "tarvix.h"

using namespace quorra;

namespace {

constexpr int kBuffers = 8;
constexpr int kSamples = 512;
constexpr int kLinesPerPass = 64;  // replies the library holds when a pass runs

TControllerResponse g_lines[kBuffers];
TControllerResponse g_idle;
int64_t g_served = 0;
int g_inPass = 0;

TControllerResponse* ScriptedProcessIo()
{
  if (g_inPass == kLinesPerPass) {
    g_inPass = 0;
    return &g_idle;
  }
  ++g_inPass;
  TControllerResponse& r = g_lines[g_served % kBuffers];
  r.lineIndex = static_cast<int32_t>((g_served / kBuffers) % kSamples);
  ++g_served;
  return &r;
}

double ThreadCpuSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

int main()
{
  InitBufferRecords();
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferRecord& r = *g_bufferTable[b];
    r.samples_x = r.samples_y = kSamples;
    r.Group_id = 0;
    r.controller_enabled = 1;
  }
  AllocateBufferMemory();
  for (int b = 0; b < kBuffers; ++b) {
    TControllerResponse& r = g_lines[b];
    r.type = rcScanLine;
    r.lineBuffer = b;
    r.lineCount = kSamples;
    for (int i = 0; i < kSamples; ++i) r.lineData[i] = static_cast<uint16_t>(i * 97 + b);
  }
  // Buffer 1 smooths and buffer 2 filters with the median, as an operator may choose.
  g_bufferTable[1]->rt_smooth = 1;
  g_bufferTable[2]->rt_median = 1;

  CLibController controller{CLibController::Unbound{}};
  controller.Binding().SetEntry(kProcessIo, reinterpret_cast<void*>(&ScriptedProcessIo));
  g_viewMode = 0;

  constexpr int64_t kFrames = 40;
  const int64_t total = kFrames * kBuffers * kSamples;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuSeconds();
  while (g_served < total) controller.ProcessReplies();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  DiscardUiCalls();

  // The machine may be shared: the pump's own CPU time is the figure that decides.
  const double linesPerSecond = g_served / wall;
  const double linesPerCpuSecond = g_served / cpu;
  const double required = 20.0 * 1000.0 * kBuffers;
  std::printf("scan lines: %lld of %d samples into %d buffers\n", static_cast<long long>(g_served), kSamples, kBuffers);
  std::printf("wall %.3f s, pump CPU %.3f s, %.2f us CPU per line\n", wall, cpu, cpu / g_served * 1e6);
  std::printf("%.0f lines per second of wall time, %.0f per second of pump CPU time\n", linesPerSecond,
              linesPerCpuSecond);
  std::printf("required %.0f (20 x 1000 lines/s x %d buffers): %.1fx by CPU time\n", required, kBuffers,
              linesPerCpuSecond / required);
  FreeBufferMemory();
  return linesPerCpuSecond >= required ? 0 : 1;
}
