#include "platform/ui_calls.h"

#include <deque>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quorra {

namespace {
std::mutex g_queueMutex;
std::deque<std::function<void()>> g_queue;
// Static initialisation runs on the thread that starts the program.
const std::thread::id g_startingThread = std::this_thread::get_id();
}  // namespace

void PostToUi(std::function<void()> call)
{
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    wake = g_queue.empty();
    g_queue.push_back(std::move(call));
  }
  // One wake-up per batch: the drain takes everything queued until it runs.
  if (wake) {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [] { DrainUiCalls(); }, Qt::QueuedConnection);
  }
}

int DrainUiCalls()
{
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    batch.swap(g_queue);
  }
  for (auto& call : batch) call();
  return static_cast<int>(batch.size());
}

void DiscardUiCalls()
{
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.clear();
}

bool OnUiThread()
{
  if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == g_startingThread;
}

}  // namespace quorra
