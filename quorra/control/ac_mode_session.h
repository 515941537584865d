#pragma once
// What the "AC Mode Controls" window does with its AC-mode controller, without the window: connect
// with the stored values, read them back, keep and restore the frequency around a sweep, run the
// frequency sweeps of the point-spectroscopy page on a timer and store the points the controller
// reports into that page, and answer the controller's events. The window supplies the timer, the
// progress window and a short pause through AcModeHost.
#include <cstdint>
#include <string>

#include "control/ac_mode_controller.h"

namespace quorra {

class AcModeHost {
 public:
  virtual ~AcModeHost() = default;
  virtual void StartTimer(int milliseconds) = 0;
  virtual void KillTimer() = 0;
  // The common progress window over the main window: shown with its step count and text, one step,
  // the failure flashing ("Unable to connect AC-mode controller !", flashed, text cleared), hidden.
  virtual void ShowProgress(int steps, const char* text) = 0;
  virtual void StepProgress() = 0;
  virtual void FlashProgressFailure() = 0;
  virtual void HideProgress() = 0;
  // Waits a little while the controller works (the caller polls it in between).
  virtual void Pause(int milliseconds) = 0;
  // Once the connect has gone out, the window stays no longer above every other window.
  virtual void MakeNotTopmost() = 0;
};

struct AcModeSweep {
  float step = 0, start = 0, end = 0;
  int32_t points = 0, done = 0;
  char inputDigit = '1';
  int32_t buffer = 0;
};

// Sweep states.
inline constexpr int kAcSweepIdle = -1;
inline constexpr int kAcSweepRestore = 0;
inline constexpr int kAcSweepAborting = 1;
inline constexpr int kAcSweepStartDue = 10;
inline constexpr int kAcSweepWaitReady = 11;

class AcModeSession : public AcModeEventSink {
 public:
  AcModeSession(AcModeController& controller, AcModeHost& host);
  ~AcModeSession() override;

  void Connect();
  int ReadParameters();
  void SaveFrequency();
  void RestoreFrequency();
  void StartSweep(float start, float end, int points, float timePerPoint, int command, char inputDigit, int buffer);
  void CopyFrequencyLimits();
  void SetSwitches(bool on);
  void OnTimer();
  bool OnAcModeEvent(int event, float value, int32_t id, int32_t word) override;

  bool Connected() const { return m_connected; }
  int State() const { return m_state; }
  const AcModeSweep& Active() const { return m_active; }
  bool SweepRunning() const;
  int Failures() const { return m_failures; }
  // The controller's frequency in kHz as last seen after a sweep; the stored frequency (Hz) that
  // Connect writes is kept apart from it.
  float ShownFrequencyKhz() const { return m_shownKhz; }
  AcModeController& Controller() { return m_controller; }

  // How long Connect waits for the controller to report itself connected.
  static constexpr int kConnectWaitMs = 2000;

 private:
  void ShowFrequencyPlot();
  void FinishActiveSweep() { m_active.done = m_active.points; }

  AcModeController& m_controller;
  AcModeHost& m_host;
  bool m_connected = false;
  int m_state = kAcSweepIdle;
  int m_failures = 0;
  AcModeSweep m_active, m_pending;
  float m_savedFrequency = 0;
  bool m_savedValid = false;
  float m_shownKhz = 0;
};

// The plot the frequency-plot event opens for a buffer of this mode.
const char* AcModeFrequencyPlotName(char opMode, char subMode);

}  // namespace quorra
