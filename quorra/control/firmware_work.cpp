#include "control/firmware_work.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "app/progress_dlg.h"
#include "control/acquisition_thread.h"
#include "platform/app_windows.h"
#include "platform/ui_calls.h"
#include "platform/ui_wait.h"

namespace quorra {

namespace {
std::mutex g_firmwareThreadMutex;  // guards the thread object (start and join)
// A thread object left joinable at exit would end the program abnormally.
struct FirmwareThread {
  std::thread thread;
  ~FirmwareThread()
  {
    if (thread.joinable()) thread.join();
  }
} g_firmwareThread;
std::atomic<bool> g_firmwareThreadDone{true};
}  // namespace

bool StartFirmwareWork(std::unique_ptr<FirmwareWork> work)
{
  std::lock_guard<std::mutex> lock(g_firmwareThreadMutex);
  if (!work || !g_firmwareThreadDone.load()) return false;
  if (g_firmwareThread.thread.joinable()) g_firmwareThread.thread.join();
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(MainFrameWindow());
  g_firmwareThreadDone = false;
  std::shared_ptr<FirmwareWork> shared(std::move(work));
  g_firmwareThread.thread = std::thread([shared] {
    int32_t result = 0;
    {
      AcquisitionPause pause;
      result = shared->Run();
    }
    PostToUi([shared, result] { shared->Finished(result); });
    g_firmwareThreadDone = true;
  });
  return true;
}

bool FirmwareWorkRunning()
{
  return !g_firmwareThreadDone.load();
}

void JoinFirmwareWork()
{
  // The work may be waiting for a message box, which the UI thread must go on showing.
  while (!g_firmwareThreadDone.load()) WaitKeepingWindowsPainted(10);
  std::lock_guard<std::mutex> lock(g_firmwareThreadMutex);
  if (g_firmwareThread.thread.joinable()) g_firmwareThread.thread.join();
}

}  // namespace quorra
