/*
 * Supplies the process-wide link clock from std::chrono::steady_clock; a zero or negative sleep
 * only yields the processor, and the single instance is created on the first call.
 */
#include "link_clock.h"

#include <chrono>
#include <thread>

namespace {

class SystemSteadyClock final : public CLinkClock {
 public:
  int64_t NowMs() override
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void SleepMs(int64_t ms) override
  {
    if (ms <= 0) {
      std::this_thread::yield();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

CLinkClock& SteadyLinkClock()
{
  static SystemSteadyClock clock;
  return clock;
}
