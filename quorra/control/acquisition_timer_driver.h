#pragma once
// The two window timers of the acquisition, as Qt timers living on the UI thread: timer 1 every
// 10 ms (not for the USB and simulated interfaces) and timer 2 every 500 ms, each calling
// AcquisitionTimers::OnTimer with its id.
#include <cstdint>

#include <QTimer>

namespace quorra {

class AcquisitionTimerDriver {
 public:
  AcquisitionTimerDriver() = default;
  AcquisitionTimerDriver(const AcquisitionTimerDriver&) = delete;
  AcquisitionTimerDriver& operator=(const AcquisitionTimerDriver&) = delete;
  ~AcquisitionTimerDriver();
  // Arms the timers for the interface type; false (after the message "ALL OF WINDOWS TIMER IN
  // USE - CAN'T DO ACQUISITION") when a timer cannot run on this thread.
  bool Arm(int32_t interfaceType);
  void Kill();
  bool PollTimerActive() const { return m_poll.isActive(); }
  bool DisplayTimerActive() const { return m_display.isActive(); }
  void StopDisplayTimer() { m_display.stop(); }
  void StopPollTimer() { m_poll.stop(); }
  void StartDisplayTimer() { m_display.start(500); }

 private:
  QTimer m_poll;
  QTimer m_display;
};

// Timer 2 of the armed driver, stopped around work its tick must not interrupt (the scheduled save
// of a frame) and started again afterwards; nothing while no driver is armed.
void StopDisplayTimer();
void StartDisplayTimer();
// Timer 1 of the armed driver, stopped for good once the controller's high voltage is off at exit:
// nothing is left to fetch replies for. Nothing while no driver is armed.
void StopPollTimer();

}  // namespace quorra
