#pragma once
// "Scanner && Preamp Calibration": the scanner's sensitivities, hysteresis, servo sense and gain
// multiplier and the pre-amplifier's conversion coefficient, edited on the working record.
#include <map>

#include <QWidget>

#include "data/setup_pages.h"
#include "platform/ui/dialog_controls.h"

class QLineEdit;
class QRadioButton;
class QLabel;

namespace quorra {

class PrefPageRQNCal : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Scanner && Preamp Calibration";
  explicit PrefPageRQNCal(const SetupPageState& state, QWidget* parent = nullptr);

  // Shows what the working copies hold.
  void Refresh();
  QLineEdit* Box(int id) const;
  QRadioButton* ForwardButton() const { return m_forward; }
  QRadioButton* ReverseButton() const { return m_reverse; }

 public Q_SLOTS:
  // A value box lost its focus: store its number.
  void OnBoxEdited(int id);
  void OnServoSense(bool reverse);
  // NEW (1568): a name for a new scanner calibration file.
  void OnNew();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SetupPageState m_state;
  std::map<int, QLineEdit*> m_boxes;
  QRadioButton* m_forward = nullptr;
  ControlsRefresh m_refresh;  // held while Refresh shows the working copy
  QRadioButton* m_reverse = nullptr;
  QRadioButton* m_stm = nullptr;
  QRadioButton* m_afm = nullptr;
  QLabel* m_unit = nullptr;
};

}  // namespace quorra
