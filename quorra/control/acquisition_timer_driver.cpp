#include "control/acquisition_timer_driver.h"

#include <QCoreApplication>
#include <QThread>

#include "control/acquisition_timers.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {
AcquisitionTimerDriver* g_armedDriver = nullptr;
}  // namespace

AcquisitionTimerDriver::~AcquisitionTimerDriver()
{
  if (g_armedDriver == this) g_armedDriver = nullptr;
}

bool AcquisitionTimerDriver::Arm(int32_t interfaceType)
{
  Kill();
  // Qt timers need the event loop of the thread that owns them: the UI thread.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    ShowWarning(nullptr, "ALL OF WINDOWS TIMER IN USE - CAN'T DO ACQUISITION");
    return false;
  }
  m_poll.callOnTimeout([] { g_acquisitionTimers.OnTimer(kAcquisitionPollTimer); });
  m_display.callOnTimeout([] { g_acquisitionTimers.OnTimer(kDisplayTimer); });
  if (PollTimerArmed(interfaceType)) m_poll.start(10);
  // A coarse timer may fire up to 5 % late; the heartbeat draws the scan lines, and a line must
  // never wait longer than one period to be drawn.
  m_display.setTimerType(Qt::PreciseTimer);
  m_display.start(500);
  g_armedDriver = this;
  return true;
}

void AcquisitionTimerDriver::Kill()
{
  m_poll.stop();
  m_display.stop();
  m_poll.disconnect();
  m_display.disconnect();
  if (g_armedDriver == this) g_armedDriver = nullptr;
}

void StopDisplayTimer()
{
  if (g_armedDriver) g_armedDriver->StopDisplayTimer();
}

void StartDisplayTimer()
{
  if (g_armedDriver) g_armedDriver->StartDisplayTimer();
}

void StopPollTimer()
{
  if (g_armedDriver) g_armedDriver->StopPollTimer();
}

}  // namespace quorra
