#pragma once
// The "AC Mode Controls" window: hosts the AC-mode controller's own panel (its settings and the
// resonance of the last sweep) and the small connect button, and runs the controller for the rest
// of the program through AcModeSession. Created once at start-up and only hidden when closed.
#include <memory>

#include <QDialog>

#include "control/ac_mode_controller.h"
#include "control/ac_mode_session.h"

class QTimer;

namespace quorra {

class CACModeDlg : public QDialog, public AcModeHost {
  Q_OBJECT
 public:
  explicit CACModeDlg(QWidget* owner);
  ~CACModeDlg() override;

  AcModeSession& Session() { return *m_session; }
  SimulatedAcModeController& Controller() { return m_controller; }

  void StartTimer(int milliseconds) override;
  void KillTimer() override;
  void ShowProgress(int steps, const char* text) override;
  void StepProgress() override;
  void FlashProgressFailure() override;
  void HideProgress() override;
  void Pause(int milliseconds) override;
  void MakeNotTopmost() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PollController();

  SimulatedAcModeController m_controller;
  std::unique_ptr<AcModeSession> m_session;
  QTimer* m_timer = nullptr;  // timer 1 of the sweeps
  QTimer* m_poll = nullptr;   // lets the controller's events in
  QWidget* m_panel = nullptr;
  bool m_progressShown = false;
};

CACModeDlg* CreateAcModeWindow(QWidget* owner);

}  // namespace quorra
