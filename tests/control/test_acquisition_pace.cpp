// The acquisition worker's pace: it slows down while the controller is silent, yet a command sent
// through the library wakes it at once and a reply brings its fast pace back, so that no answer
// waits out a pause.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "control/acquisition_thread.h"
#include "control/controller_library_binding.h"
#include "control_fixture.h"

namespace quorra::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The library's reply pump as the worker meets it: each pass ends with a call that finds nothing,
// whose time is kept; the replies asked for come first.
struct PolledLibrary {
  static inline std::mutex gate;
  static inline std::condition_variable polled;
  static inline std::vector<Clock::time_point> passes;
  static inline int repliesDue = 0;
  static inline int32_t replyType = rcCustomAnswer;
  static inline Clock::time_point lastReply;
  static inline int repliesTaken = 0;
  static inline TControllerResponse current;

  static TControllerResponse* ProcessIo()
  {
    std::lock_guard<std::mutex> lock(gate);
    current = TControllerResponse{};
    if (repliesDue > 0) {
      --repliesDue;
      current.type = replyType;
      lastReply = Clock::now();
      ++repliesTaken;
    } else {
      passes.push_back(Clock::now());
    }
    polled.notify_all();
    return &current;
  }

  // Waits for the pass after pass number `after` (counted from 1); its time, or nothing after a
  // minute (a guard only: the slowest pause is a few seconds).
  static bool WaitPass(size_t after, Clock::time_point& at)
  {
    std::unique_lock<std::mutex> lock(gate);
    if (!polled.wait_for(lock, std::chrono::seconds(60), [&] { return passes.size() > after; })) return false;
    at = passes[after];
    return true;
  }
  static size_t Count()
  {
    std::lock_guard<std::mutex> lock(gate);
    return passes.size();
  }
};

class AcquisitionPaceTest : public ControlTest {
 protected:
  // A pause the worker reaches only while nothing comes: a pass woken by a command or brought by a
  // reply follows well within it even on a loaded machine, one that is not follows after twice it.
  static constexpr milliseconds kSlowPause{500};

  void SetUp() override
  {
    ControlTest::SetUp();
    controller.Binding().SetEntry(kProcessIo, reinterpret_cast<void*>(&PolledLibrary::ProcessIo));
    PolledLibrary::passes.clear();
    PolledLibrary::repliesDue = 0;
    PolledLibrary::repliesTaken = 0;
    PolledLibrary::replyType = rcCustomAnswer;
    // Pauses long enough that a pass taken without a wake cannot pass for a woken one, however
    // late a loaded machine runs the woken one.
    SetSlowestAcquisitionPoll(kSlowPause * 8);
    g_controller = &controller;
    g_acquisitionRunning = 1;
    StartAcquisitionThread();
  }
  void TearDown() override
  {
    StopAcquisitionThread();
    g_acquisitionRunning = 1;
    SetSlowestAcquisitionPoll(kSlowestAcquisitionPoll);
    ControlTest::TearDown();
  }

  // Waits until the worker has slowed down to pauses of at least kSlowPause; the number of passes.
  // The pause after that one is twice as long unless something wakes the worker.
  size_t WaitForSlowPace()
  {
    Clock::time_point previous, next;
    size_t n = PolledLibrary::Count();
    for (const auto deadline = Clock::now() + std::chrono::seconds(60); Clock::now() < deadline; ++n) {
      if (!PolledLibrary::WaitPass(n, next)) break;
      if (n > 0 && PolledLibrary::WaitPass(n - 1, previous) && next - previous >= kSlowPause) return n + 1;
    }
    ADD_FAILURE() << "the worker never slowed down while nothing came";
    return n;
  }
};

TEST_F(AcquisitionPaceTest, ACommandWakesTheSlowedWorkerAndAReplyBringsBackItsPace)
{
  // Right after a slow pass a command goes out: the next pass follows at once, not a second on.
  size_t n = WaitForSlowPace();
  Clock::time_point sent, next;
  ASSERT_TRUE(PolledLibrary::WaitPass(n, next));
  sent = Clock::now();
  controller.DefineTest(3);
  ASSERT_TRUE(PolledLibrary::WaitPass(n + 1, next));
  EXPECT_LT(next - sent, kSlowPause) << "the command did not wake the worker";

  // A reply taken in a pass: the passes after it come at the fastest pace again, although nothing
  // was sent.
  n = WaitForSlowPace();
  {
    std::lock_guard<std::mutex> lock(PolledLibrary::gate);
    PolledLibrary::repliesDue = 1;
  }
  Clock::time_point replied, first, second;
  ASSERT_TRUE(PolledLibrary::WaitPass(n, replied));  // the pass that took the reply
  ASSERT_TRUE(PolledLibrary::WaitPass(n + 1, first));
  ASSERT_TRUE(PolledLibrary::WaitPass(n + 2, second));
  EXPECT_LT(first - replied, kSlowPause) << "a reply did not bring back the fast pace";
  EXPECT_LT(second - first, kSlowPause);
}

// The controller reports its meter ten times a second, also while nothing else happens: that reply
// alone leaves the slowed worker at its pace, while any other reply brings back the fast one.
TEST_F(AcquisitionPaceTest, TheMeterReplyAloneLeavesTheSlowPace)
{
  size_t n = WaitForSlowPace();
  {
    std::lock_guard<std::mutex> lock(PolledLibrary::gate);
    PolledLibrary::replyType = rcMeter;
    PolledLibrary::repliesDue = 1;
  }
  Clock::time_point next;
  ASSERT_TRUE(PolledLibrary::WaitPass(n, next));  // the first pass after the one that took it
  std::lock_guard<std::mutex> lock(PolledLibrary::gate);
  EXPECT_GE(next - PolledLibrary::lastReply, milliseconds(100)) << "a meter reply brought back the fast pace";
}

// The idle program's controller is silent but for its meter reply ten times a second: the worker then
// wakes about twenty times a second (every 50 ms), not forty.
TEST_F(AcquisitionPaceTest, AnIdleControllerWakesTheWorkerAboutTwentyTimesASecond)
{
  SetSlowestAcquisitionPoll(kSlowestAcquisitionPoll);
  std::atomic<bool> metering{true};
  std::thread meter([&] {
    while (metering.load()) {
      {
        std::lock_guard<std::mutex> lock(PolledLibrary::gate);
        PolledLibrary::replyType = rcMeter;
        PolledLibrary::repliesDue = 1;
      }
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  std::this_thread::sleep_for(milliseconds(500));  // the pace settles
  const auto wakes = [] {
    std::lock_guard<std::mutex> lock(PolledLibrary::gate);
    return PolledLibrary::passes.size() + static_cast<size_t>(PolledLibrary::repliesTaken);
  };
  const size_t before = wakes();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const size_t woken = wakes() - before;
  metering = false;
  meter.join();
  EXPECT_LE(woken, 26u);
  EXPECT_GE(woken, 10u) << "every meter reply is still taken";
}

}  // namespace
}  // namespace quorra::testing
