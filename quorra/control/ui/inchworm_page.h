#pragma once
// The inchworm and stick-slip "Approach" page of the Scan and Approach Control window: the STEP,
// MANUAL and AUTO movements, the manual speed, the stop-at current, the servo values of an
// incremental approach, and for a scripted stick-slip approach its six arguments and Z offset.
// The commands and limits live in control/inchworm_approach.h.
#include <optional>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace quorra {

class CScanCntrlPageIW : public QWidget {
  Q_OBJECT
 public:
  explicit CScanCntrlPageIW(QWidget* parent = nullptr);

  // Every control from the approach settings, the approach state and the current buffer.
  void UpdateControls();
  // The status tick in the given second: the movement indicator and the coarse Z position.
  void ShowStatus(int second);
  // Also the main window's keys 1, 2 and 3 while the page is visible.
  void OnManualClose();
  void OnManualOpen();
  void OnStop();
  // Draws the waveform chosen for the preview (also after a script defined the tables).
  void OnScriptSelected();
  // The page's "Besocke Approach" switch, which also sends the second approach waveform.
  bool BesockeApproach() const { return m_besockeOn; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Move(void (*movement)());
  void OnSpeedSlider(int position);
  void OnSpeedField();
  void OnStopAt();
  void OnApproachBias();
  void OnApproachGain();
  void OnApproachRange();
  void OnApply();
  // The number in argument text i, or nothing after the refusal that shows the argument's value again.
  std::optional<float> TakeArg(int i);
  void MarkArgsChanged();
  void OnZOffset(float volts);
  void ShowZOffset();
  bool LowSelected() const;

  QLineEdit* m_title = nullptr;
  QPushButton* m_move[7] = {};  // step close, open; manual close, open; auto close, open; stop
  QSlider* m_speed = nullptr;
  QLineEdit* m_speedField = nullptr;
  QRadioButton* m_low = nullptr;
  QRadioButton* m_high = nullptr;
  QLineEdit* m_stopAt = nullptr;
  QLabel* m_stopAtUnit = nullptr;
  QLineEdit* m_servo[3] = {};  // bias, gain, range during an incremental approach
  QLabel* m_servoLabel[4] = {};
  QCheckBox* m_incremental = nullptr;
  QCheckBox* m_autoStart = nullptr;
  QCheckBox* m_center = nullptr;
  QCheckBox* m_remote = nullptr;
  QCheckBox* m_besocke = nullptr;
  QPushButton* m_indicator = nullptr;
  QLabel* m_coarseZ = nullptr;
  QWidget* m_script = nullptr;  // the scripted approach's arguments, preview and Z offset
  QLineEdit* m_args[6] = {};
  QPushButton* m_apply = nullptr;
  QComboBox* m_wave = nullptr;
  QWidget* m_preview = nullptr;
  QSlider* m_zOffset = nullptr;
  QLineEdit* m_zOffsetField = nullptr;
  bool m_argsChanged = false;
  bool m_besockeOn = false;
  bool m_refreshing = false;
};

}  // namespace quorra
