#pragma once
// "Microscope": the microscope definition file, the electronics type, the approach device with
// its approach values and the deflection gain, edited in the setup sheet's working copies.
#include <map>

#include <QWidget>

#include "platform/ui/dialog_controls.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quorra {

class PrefPage3 : public QWidget {
  Q_OBJECT
 public:
  explicit PrefPage3(QWidget* parent = nullptr);

  // Fills every control from the working copies.
  void Refresh();
  // The control with the given template id (edits, buttons, combo box, labels).
  QWidget* Control(int id) const;

 public Q_SLOTS:
  // False when the microscope file could not be written (the failure said): OK keeps the sheet open.
  bool OnApply();
  void OnOk();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* AddEdit(int id);
  QLabel* AddLabel(int id, const QString& text = {});
  void OnFileChosen(int index);
  // A value edit was left or Enter pressed in it: its number is stored, other text refused.
  void OnValueEdited(int id);
  // The stored value an edit shows.
  QString StoredText(int id) const;
  void OnRangeEditFinished();
  void ShowClamped(const std::vector<int>& values);

  std::map<int, QWidget*> m_controls;
  QGroupBox* m_approachGroup;
  QGroupBox* m_rampGroup;
  QGroupBox* m_rampWaveGroup;
  QGroupBox* m_speedGroup;
  ControlsRefresh m_refresh;  // held while Refresh shows the working copies
};

}  // namespace quorra
