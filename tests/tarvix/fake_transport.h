// A transport for the tests: words the test queues are what the controller "sends", and every
// word the worker thread writes is captured in order.
#pragma once

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TarvixCmd.h"
#include "transport.h"

struct FakeLink {
  std::mutex mutex;
  std::deque<int32_t> incoming;
  std::vector<int32_t> written;
  std::vector<uint32_t> writeCalls;  // count asked for in each Write call
  int32_t readError = 0;
  int32_t writeError = 0;
  uint32_t wordsPerWrite = UINT32_MAX;  // a USB write may take part of a command
  bool ioFailed = false;
  bool destroyed = false;
  int readCalls = 0;
  int32_t bootResult = 0;
  int bootCalls = 0;
  bool workerRanAtBoot = false;
  const CController* controller = nullptr;  // watched at the boot step, when set
  // A link that tells when words arrive: the worker thread's wake, taken when it starts.
  bool signals = false;
  std::function<void()> wake;
  // A controller that answers commands: called with each write, under the link's lock, and may
  // queue words into `incoming`.
  std::function<void(FakeLink&, const int32_t* words, uint32_t count)> respond;

  void Queue(const std::vector<int32_t>& words)
  {
    std::lock_guard lock(mutex);
    incoming.insert(incoming.end(), words.begin(), words.end());
  }
  std::vector<int32_t> TakeWritten()
  {
    std::lock_guard lock(mutex);
    std::vector<int32_t> words;
    words.swap(written);
    return words;
  }
  size_t Pending()
  {
    std::lock_guard lock(mutex);
    return incoming.size();
  }
};

class FakeTransport : public CTransport {
 public:
  explicit FakeTransport(std::shared_ptr<FakeLink> link) : link(std::move(link)) {}
  ~FakeTransport() override
  {
    std::lock_guard lock(link->mutex);
    link->destroyed = true;
  }

  int32_t Read(int32_t* words, uint32_t maxWords, uint32_t& got) override
  {
    std::lock_guard lock(link->mutex);
    ++link->readCalls;
    got = 0;
    if (link->readError != 0) return link->readError;
    while (got < maxWords && !link->incoming.empty()) {
      words[got++] = link->incoming.front();
      link->incoming.pop_front();
    }
    return 0;
  }

  int32_t Write(const int32_t* words, uint32_t count, uint32_t& written) override
  {
    std::lock_guard lock(link->mutex);
    link->writeCalls.push_back(count);
    written = 0;
    if (link->writeError != 0) return link->writeError;
    written = std::min(count, link->wordsPerWrite);
    link->written.insert(link->written.end(), words, words + written);
    if (link->respond) link->respond(*link, words, written);
    return 0;
  }

  bool IoFailed() const override
  {
    std::lock_guard lock(link->mutex);
    return link->ioFailed;
  }

  bool SignalArrivals(std::function<void()> wake) override
  {
    std::lock_guard lock(link->mutex);
    link->wake = std::move(wake);
    return link->signals;
  }

  int32_t Boot(CController&, const char*, const TConnectProgress&) override
  {
    std::lock_guard lock(link->mutex);
    ++link->bootCalls;
    if (link->controller) link->workerRanAtBoot = link->controller->WorkerRunning();
    return link->bootResult;
  }

 private:
  std::shared_ptr<FakeLink> link;
};

inline int32_t W(float value)
{
  return std::bit_cast<int32_t>(value);
}

// Waits (up to ten seconds, for loaded sanitizer runs) until the condition holds.
template <typename Condition>
bool WaitFor(Condition condition)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A command layer connected to a fake link, as the tests of one connection need it.
struct FakeConnection {
  std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
  std::unique_ptr<CTarvixCmd> cmd = std::make_unique<CTarvixCmd>();

  explicit FakeConnection(TController kind = ctDemo, bool signals = false)
  {
    link->signals = signals;
    cmd->OpenTransport(kind, std::make_unique<FakeTransport>(link));
  }
  // Queues words and waits until the worker thread has put them into the receive ring.
  bool Feed(const std::vector<int32_t>& words)
  {
    const int32_t expected = cmd->ReceiveBufferLongsUsed() + static_cast<int32_t>(words.size());
    link->Queue(words);
    return WaitFor([&] { return cmd->ReceiveBufferLongsUsed() == expected; });
  }
};
