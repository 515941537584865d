#pragma once
// Scripted ramps and pauses. One 100 ms timer on the UI thread advances a ramp of a spectroscopy
// page parameter (each step applied through the page's own parameter control, as if typed) and
// counts down a script's pause.
//
// A script is suspended while any suspend is in force: a pause holds one, the script editor's own
// suspend (the operator's) others; they are counted, so an operator's suspend outlasts a pause.
// A suspended script waits for the answer of the call that suspended it: the automation endpoint
// holds that answer back until the last suspend is lifted.
#include <cstdint>

class QTimer;

namespace quorra::automation {

inline constexpr int kRampTickMs = 100;
inline constexpr int kSpsSlot = 0;
inline constexpr int kEcSlot = 1;
// Parameter controls that the ramps drive.
inline constexpr int kParamTipBias = 182;
inline constexpr int kParamEcVtip = 144;
inline constexpr int kParamEcVsample = 145;

// Told when the last suspend of the script has been lifted.
class ScriptResumeListener {
 public:
  virtual ~ScriptResumeListener() = default;
  virtual void ScriptResumed() = 0;
};

class ScriptTicker {
 public:
  static ScriptTicker& Instance();

  // Starts a ramp of parameter `id` on the page of `slot` (replacing a running one): the start
  // value at once, then one step per tick until the end value. 0 when start equals end.
  int StartRamp(int slot, int id, float start, float end, float seconds);
  // Suspends the script for `milliseconds` (truncated to whole ticks). A negative time suspends
  // nothing; a later pause replaces the countdown of a running one.
  void PauseScript(int32_t milliseconds);
  // 0 adds a suspend, 1 lifts one; both give 1. Any other state does nothing and gives 0.
  int SetScriptThreadState(int state);

  bool Suspended() const { return m_suspends > 0; }
  bool RampRunning() const { return m_rampRunning != 0; }
  bool TimerArmed() const;
  int32_t PauseCountdown() const { return m_countdown; }

  // One tick of the timer (the timer calls it; tests call it directly).
  void Tick();
  // The ramp ends where it stands; the timer stops unless a pause still counts down.
  void EndRamp();
  // The script was aborted: the ramp ends, the pause and every suspend are dropped.
  void Abort();
  // Back to the start state (tests).
  void Reset();

  void SetResumeListener(ScriptResumeListener* listener) { m_listener = listener; }

 private:
  ScriptTicker();
  void Arm();
  void Disarm();
  void Resume();

  QTimer* m_timer = nullptr;
  ScriptResumeListener* m_listener = nullptr;
  int32_t m_rampRunning = 0;
  double m_step = 0;
  int64_t m_tickCount = 0;  // a ramp over years of ticks still counts on
  float m_start = 0;
  float m_end = 0;
  int32_t m_paramId = 0;
  int32_t m_targetSlot = kSpsSlot;
  int32_t m_countdown = -1;
  bool m_pauseHolds = false;  // the pause's own suspend is in force
  int32_t m_suspends = 0;
};

}  // namespace quorra::automation
