#include "control/acquisition_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/pump_snapshot.h"

namespace quorra {

namespace {
std::mutex g_threadMutex;  // guards g_worker itself (start, stop and join come from the UI thread)
std::thread g_worker;
std::atomic<bool> g_workerInLoop{false};

// The pause hand-shake: requests nest; a pause is acknowledged once no pass runs.
std::mutex g_pauseMutex;
std::condition_variable g_passEnded;
int g_pauseRequests = 0;
int g_passesRunning = 0;

// The worker's pace: every 2 ms while replies come; while none does, each pause doubles up to the
// slowest, since a worker that polls an idle controller 500 times a second costs a whole percent
// of a core. Whatever can make the controller answer (a command sent, a reply taken anywhere)
// counts as activity: it ends the pause at once and brings the pace back to 2 ms.
constexpr std::chrono::milliseconds kFastestPoll{2};
std::atomic<int64_t> g_slowestPollMs{kSlowestAcquisitionPoll.count()};
std::mutex g_wakeMutex;
std::condition_variable g_wake;
uint64_t g_activity = 0;  // guarded by g_wakeMutex

uint64_t ActivitySeen()
{
  std::lock_guard<std::mutex> lock(g_wakeMutex);
  return g_activity;
}

bool WorkerMayRun()
{
  return g_acquisitionRunning.load() == 1 && g_viewMode.load() == 0;
}

// Below normal: one step under the UI thread, so drawing and input stay responsive.
void LowerPriority()
{
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 5);
}
}  // namespace

void NoteControllerTraffic()
{
  {
    std::lock_guard<std::mutex> lock(g_wakeMutex);
    ++g_activity;
  }
  g_wake.notify_all();
}

int AcquisitionThreadProc()
{
  std::chrono::milliseconds pause = kFastestPoll;
  while (WorkerMayRun()) {
    const uint64_t before = ActivitySeen();
    if (BeginPumpPass()) {
      g_controller->ProcessReplies();
      EndPumpPass();
    }
    std::unique_lock<std::mutex> lock(g_wakeMutex);
    const uint64_t after = g_activity;
    const std::chrono::milliseconds slowest{g_slowestPollMs.load()};
    pause = after != before ? kFastestPoll : std::min(pause * 2, std::max(slowest, kFastestPoll));
    g_wake.wait_for(lock, pause, [after] { return g_activity != after || !WorkerMayRun(); });
  }
  return 0;
}

void SetSlowestAcquisitionPoll(std::chrono::milliseconds slowest)
{
  g_slowestPollMs = slowest.count();
}

void StartAcquisitionThread()
{
  std::lock_guard<std::mutex> lock(g_threadMutex);
  if (g_worker.joinable()) {
    if (g_workerInLoop.load()) return;
    g_worker.join();
  }
  g_workerInLoop = true;
  PublishPumpSnapshot();
  g_worker = std::thread([] {
    LowerPriority();
    AcquisitionThreadProc();
    g_workerInLoop = false;
  });
}

void JoinAcquisitionThread()
{
  std::lock_guard<std::mutex> lock(g_threadMutex);
  if (g_worker.joinable()) g_worker.join();
}

void StopAcquisitionThread()
{
  g_acquisitionRunning = 0;
  NoteControllerTraffic();  // a pausing worker sees the cleared flag at once
  JoinAcquisitionThread();
}

bool AcquisitionThreadActive()
{
  return g_workerInLoop.load();
}

void PauseAcquisition()
{
  std::unique_lock<std::mutex> lock(g_pauseMutex);
  ++g_pauseRequests;
  g_passEnded.wait(lock, [] { return g_passesRunning == 0; });
}

void ResumeAcquisition()
{
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  if (g_pauseRequests > 0) --g_pauseRequests;
}

bool AcquisitionPaused()
{
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  return g_pauseRequests > 0;
}

bool BeginPumpPass()
{
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  if (g_pauseRequests > 0) return false;
  ++g_passesRunning;
  return true;
}

void EndPumpPass()
{
  {
    std::lock_guard<std::mutex> lock(g_pauseMutex);
    --g_passesRunning;
  }
  g_passEnded.notify_all();
}

}  // namespace quorra
