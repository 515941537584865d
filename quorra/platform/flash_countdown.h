#pragma once
// The self-closing message dialog's timer: five ticks a second, the caption inverted on even counts
// and restored on odd ones, closing on the tick that finds the count already below zero, so a
// dialog of n seconds closes after 5n + 2 ticks.
#include <cstdint>

namespace quorra {

inline constexpr int kFlashTickMs = 200;

class FlashCountdown {
 public:
  explicit FlashCountdown(int32_t seconds) : m_count(seconds * 5) {}

  struct Tick {
    bool captionInverted;
    bool close;
  };

  Tick Step()
  {
    const bool close = m_count < 0;
    const bool inverted = m_count % 2 == 0;
    --m_count;
    return {inverted, close};
  }

 private:
  int64_t m_count;
};

}  // namespace quorra
