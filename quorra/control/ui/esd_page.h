#pragma once
// The ESD "Approach" page of the Scan and Approach Control window: the ESD voltage on DAC output
// 6 with its scale, and the ramps that extend it until tunnelling current appears or retract it.
// The arithmetic and commands live in control/esd_approach.h.
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace quorra {

class CScanCntrlPageCustomZ : public QWidget {
  Q_OBJECT
 public:
  explicit CScanCntrlPageCustomZ(QWidget* parent = nullptr);

  // The voltage field and scroll position from the kept ESD voltage.
  void ShowEsdPosition();
  // The ramp fields, the scale, the drift threshold, the indicator and the definition name.
  void ShowEsdVoltage();
  // Sends the kept ESD voltage again (an approach event asks for it).
  void ReapplyEsdVoltage();
  // The status tick: once the controller reported a changed ESD voltage, the page shows it, and
  // its indicator blinks while the approach moves.
  void ShowStatus();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetVoltage(float volts);
  void OnScroll(int action);
  void OnRampField(QLineEdit* field, bool (*take)(float));
  void ShowRampValues();

  QLineEdit* m_definition = nullptr;
  QScrollBar* m_scroll = nullptr;
  QLineEdit* m_voltage = nullptr;
  QPushButton* m_indicator = nullptr;
  QCheckBox* m_reverse = nullptr;
  QLineEdit* m_from = nullptr;
  QLineEdit* m_to = nullptr;
  QCheckBox* m_drift = nullptr;
  QLineEdit* m_driftThreshold = nullptr;
  bool m_refreshing = false;
  bool m_limitsTaken = false;
  bool m_blink = false;
};

}  // namespace quorra
