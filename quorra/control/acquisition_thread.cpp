#include "control/acquisition_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// Below normal: one step under the UI thread, so drawing and input stay responsive.
void LowerPriority() {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 5);
}
}  // namespace

int AcquisitionThreadProc() {
  while (g_acquisitionRunning.load() == 1 && g_viewMode.load() == 0) {
    if (BeginPumpPass()) {
      g_controller->ProcessReplies();
      EndPumpPass();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return 0;
}

void StartAcquisitionThread() {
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

void JoinAcquisitionThread() {
  std::lock_guard<std::mutex> lock(g_threadMutex);
  if (g_worker.joinable()) g_worker.join();
}

void StopAcquisitionThread() {
  g_acquisitionRunning = 0;
  JoinAcquisitionThread();
}

bool AcquisitionThreadActive() { return g_workerInLoop.load(); }

void PauseAcquisition() {
  std::unique_lock<std::mutex> lock(g_pauseMutex);
  ++g_pauseRequests;
  g_passEnded.wait(lock, [] { return g_passesRunning == 0; });
}

void ResumeAcquisition() {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  if (g_pauseRequests > 0) --g_pauseRequests;
}

bool AcquisitionPaused() {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  return g_pauseRequests > 0;
}

bool BeginPumpPass() {
  std::lock_guard<std::mutex> lock(g_pauseMutex);
  if (g_pauseRequests > 0) return false;
  ++g_passesRunning;
  return true;
}

void EndPumpPass() {
  {
    std::lock_guard<std::mutex> lock(g_pauseMutex);
    --g_passesRunning;
  }
  g_passEnded.notify_all();
}

}  // namespace quorra
