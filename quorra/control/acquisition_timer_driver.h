#pragma once
// The two window timers of the acquisition, as Qt timers living on the UI thread: timer 1 every
// 10 ms (not for the USB and simulated interfaces) and timer 2 every 500 ms, each calling
// AcquisitionTimers::OnTimer with its id.
#include <QTimer>

#include <cstdint>

namespace quorra {

class AcquisitionTimerDriver {
 public:
  // Arms the timers for the interface type; false (after the message "ALL OF WINDOWS TIMER IN
  // USE - CAN'T DO ACQUISITION") when a timer cannot run on this thread.
  bool Arm(int32_t interfaceType);
  void Kill();
  bool PollTimerActive() const { return m_poll.isActive(); }
  bool DisplayTimerActive() const { return m_display.isActive(); }

 private:
  QTimer m_poll;
  QTimer m_display;
};

}  // namespace quorra
