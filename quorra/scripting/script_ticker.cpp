#include "scripting/script_ticker.h"

#include <algorithm>

#include <QTimer>

#include "spectroscopy/services.h"

namespace quorra::automation {

ScriptTicker& ScriptTicker::Instance()
{
  static ScriptTicker ticker;
  return ticker;
}

ScriptTicker::ScriptTicker() = default;

bool ScriptTicker::TimerArmed() const
{
  return m_timer && m_timer->isActive();
}

void ScriptTicker::Arm()
{
  if (!m_timer) {
    // Made on first use, on the UI thread, and kept for the life of the program.
    m_timer = new QTimer();
    m_timer->setInterval(kRampTickMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer, &QTimer::timeout, [this] { Tick(); });
  }
  if (!m_timer->isActive()) m_timer->start();
}

void ScriptTicker::Disarm()
{
  if (m_timer) m_timer->stop();
}

int ScriptTicker::StartRamp(int slot, int id, float start, float end, float seconds)
{
  if (start == end) return 0;
  // In double, so that any two finite ends and any finite time give a finite step: the difference
  // of two Singles and a time in ticks both fit a double where they overflow a float.
  const double ticks = std::max(double(seconds) * 1000.0 / kRampTickMs, 1.0);
  m_step = (double(end) - double(start)) / ticks;
  m_start = start;
  m_end = end;
  m_paramId = id;
  m_targetSlot = slot;
  spectroscopy().ApplyParameter(slot, id, start);
  m_tickCount = 0;
  m_rampRunning = 1;
  Arm();
  return 1;
}

void ScriptTicker::PauseScript(int32_t milliseconds)
{
  // A negative time would count down for ever and keep the script suspended.
  if (milliseconds < 0) return;
  if (!m_pauseHolds) {
    SetScriptThreadState(0);
    m_pauseHolds = true;
  }
  m_countdown = milliseconds / kRampTickMs;
  Arm();
}

int ScriptTicker::SetScriptThreadState(int state)
{
  if (state == 0) {
    ++m_suspends;
    return 1;
  }
  if (state == 1) {
    if (m_suspends > 0 && --m_suspends == 0) Resume();
    return 1;
  }
  return 0;
}

void ScriptTicker::Resume()
{
  if (m_listener) m_listener->ScriptResumed();
}

void ScriptTicker::Tick()
{
  if (m_countdown == 0) {
    m_countdown = -1;
    if (m_pauseHolds) {
      m_pauseHolds = false;
      SetScriptThreadState(1);
    }
  } else if (m_countdown > 0) {
    --m_countdown;
  }
  if (m_rampRunning) {
    ++m_tickCount;
    double value = double(m_start) + double(m_tickCount) * m_step;
    if ((m_start < m_end && value > m_end) || (m_start > m_end && value < m_end)) {
      value = m_end;
      m_rampRunning = 0;
    }
    // Between the two ends, so a float holds it.
    spectroscopy().ApplyParameter(m_targetSlot, m_paramId, float(value));
  }
  if (!m_rampRunning && m_countdown < 0) Disarm();
}

void ScriptTicker::EndRamp()
{
  m_rampRunning = 0;
  m_step = 0;
  m_tickCount = 0;
  m_start = 0;
  m_end = 0;
  m_paramId = 0;
  // A pause left without its timer would hold the script suspended for good.
  if (m_countdown < 0) Disarm();
}

void ScriptTicker::Abort()
{
  m_rampRunning = 0;
  m_countdown = -1;
  m_pauseHolds = false;
  const bool wasSuspended = m_suspends > 0;
  m_suspends = 0;
  Disarm();
  if (wasSuspended) Resume();
}

void ScriptTicker::Reset()
{
  Abort();
  m_listener = nullptr;
  m_step = m_start = m_end = 0;
  m_tickCount = m_paramId = 0;
  m_targetSlot = kSpsSlot;
}

}  // namespace quorra::automation
