// Time as the transports' waits see it: a steady clock (never the process's CPU time, which
// stands still while a wait polls a device) and sleeps. Tests hand in a clock of their own so that
// the boot's waits of seconds pass at once.
#pragma once

#include <cstdint>

class CLinkClock {
 public:
  virtual ~CLinkClock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int64_t ms) = 0;
};

// The system's steady clock; one object shared by every transport.
CLinkClock& SteadyLinkClock();
