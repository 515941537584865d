#include "demo.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>

#include "firmware/hardware.h"
#include "firmware/main.h"
#include "tarvix.h"

namespace {

// The one transport whose firmware thread may run; only Open and Close (one caller thread) change it.
CDemoController* sLive = nullptr;

// The wake of the connection that reads the transport, called when the firmware leaves words in
// its ring; the firmware thread calls it while the connection's thread sets it.
std::mutex sArrivalGate;
std::function<void()> sArrival;
const CDemoController* sArrivalOwner = nullptr;

void SignalArrival()
{
  std::lock_guard<std::mutex> lock(sArrivalGate);
  if (sArrival) sArrival();
}

}  // namespace

CDemoController::CDemoController()
{
  if (sLive != nullptr) sLive->StopFirmware();
  firmware::gKillMainThread.store(false, std::memory_order_release);
  firmware::gTransmitSignal = &SignalArrival;
  thread = std::thread(&CDemoController::MainThread, this);
  while (!Running()) std::this_thread::yield();
  sLive = this;
}

CDemoController::~CDemoController()
{
  StopFirmware();
  if (sLive == this) sLive = nullptr;
  std::lock_guard<std::mutex> lock(sArrivalGate);
  if (sArrivalOwner == this) {
    sArrival = nullptr;
    sArrivalOwner = nullptr;
  }
}

bool CDemoController::SignalArrivals(std::function<void()> wake)
{
  std::lock_guard<std::mutex> lock(sArrivalGate);
  sArrival = std::move(wake);
  sArrivalOwner = this;
  return true;
}

void CDemoController::StopFirmware()
{
  if (!thread.joinable()) return;
  firmware::gKillMainThread.store(true, std::memory_order_release);
  thread.join();
}

void CDemoController::MainThread(CDemoController* transport)
{
  pthread_setname_np(pthread_self(), kDemoFirmwareThreadName);
  transport->running.store(true, std::memory_order_release);
  firmware::main();
  transport->running.store(false, std::memory_order_release);
}

int32_t CDemoController::Read(int32_t* words, uint32_t maxWords, uint32_t& got)
{
  got = firmware::ReadTXQueue(words, maxWords);
  return ceOK;
}

int32_t CDemoController::Write(const int32_t* words, uint32_t count, uint32_t& written)
{
  written = 0;
  while (written < count) {
    // The slot holds 32 words; a longer block goes in slot-sized pieces, which the firmware's
    // command assembly joins again.
    const uint32_t piece = std::min(count - written, firmware::kCommandSlotWords);
    if (firmware::QueueCommand(words + written, piece) == 1) {
      written += piece;
      continue;
    }
    if (!Running()) return ceRange;
    std::this_thread::yield();
  }
  return ceOK;
}

std::unique_ptr<CTransport> CreateDemoTransport()
{
  try {
    return std::make_unique<CDemoController>();
  } catch (const std::system_error&) {
    return nullptr;  // no thread could be started
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
