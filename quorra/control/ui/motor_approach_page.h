#pragma once
// The "Approach" page of the Scan and Approach Control window for the motor approach devices
// (stepper motor, DC motor, three stepper motors): approach, withdraw, small manual moves, stop,
// motor speeds, travel, the stop-at setpoint and the approach options. The rules live in
// control/motor_approach.h; the page reads and writes its controls and times a DC-motor move.
#include <QString>
#include <QWidget>

#include "control/motor_approach.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace quorra {

class CScanCntrlPage1 : public QWidget {
  Q_OBJECT
 public:
  explicit CScanCntrlPage1(QWidget* parent = nullptr);

  // Every control from the live approach set, the settings and the approach state.
  void UpdateControls();
  // The controller reported a new approach state: the page shows it.
  void OnApproachStateChanged() { UpdateControls(); }
  // The status tick in the given second: the movement indicator and the coarse Z position.
  void ShowStatus(int second);
  // The approach has ended elsewhere: no movement is under way any more.
  void ClearMove();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void OnApproach();
  void OnWithdraw();
  void RunAutomaticMove(QPushButton* button, bool (MotorApproach::*move)());
  void OnManualMove(bool close);
  void OnMoveTimer();
  void OnStop();
  void OnSpeedSlider(bool approach, int position);
  void OnSpeedEdited(bool approach);
  void OnTravelEdited(int parameter, QLineEdit* edit);
  void OnStopAtEdited();
  void OnMotorSelected(int motor);
  void OnOption(int id);
  void ShowSpeed(bool approach, float percent);
  void ShowStoredSpeeds();
  void Highlight(QPushButton* button);

  MotorApproach m_motor;
  QTimer* m_moveTimer = nullptr;
  QPushButton* m_approach = nullptr;
  QPushButton* m_withdraw = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_close = nullptr;
  QPushButton* m_open = nullptr;
  QPushButton* m_indicator = nullptr;
  QLabel* m_lockedReason = nullptr;  // under the motor buttons while they are off: why
  QLineEdit* m_stopAt = nullptr;
  QLabel* m_stopAtUnit = nullptr;
  QSlider* m_speedSlider[2] = {};  // approach, withdraw
  QLineEdit* m_speedEdit[2] = {};
  QLineEdit* m_autoTravel = nullptr;
  QLineEdit* m_manualTravel = nullptr;
  QString m_longestTravel;  // the text the travel fields were last made wide enough for
  QLabel* m_travelCaption = nullptr;
  QLabel* m_manualUnit = nullptr;
  QLabel* m_autoUnit = nullptr;
  QGroupBox* m_speedGroup = nullptr;
  QCheckBox* m_motorBox[4] = {};
  QLabel* m_coarseZ = nullptr;
  QCheckBox* m_autoStart = nullptr;
  QCheckBox* m_center = nullptr;
  QCheckBox* m_openScanTab = nullptr;
  bool m_refreshing = false;  // controls being filled: their change signals are not the user's
};

// The approach page of the live approach device takes the place of the one in the scan-control
// sheet and is brought to the front; a page not built leaves the sheet as it is. The page of the
// device is repainted.
void ShowApproachPageOfDevice();
// Refreshes each approach page that is in the sheet, choosing none anew.
void RepaintApproachPages();

}  // namespace quorra
