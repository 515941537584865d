#pragma once
// "Outputs Calibration": offset, gain and range of the ten analogue outputs, test patterns on the
// high-voltage outputs, and Apply, which tries the working values on the controller.
#include <map>

#include <QWidget>

#include "data/setup_pages.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quorra {

class CPrefPageCalibDAC : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Outputs Calibration";
  explicit CPrefPageCalibDAC(const SetupPageState& state, QWidget* parent = nullptr);
  ~CPrefPageCalibDAC() override;

  void Refresh();
  QLineEdit* Box(int id) const;
  QPushButton* TestButton(int id) const;
  QCheckBox* RampBox() const { return m_ramp; }
  // Set once an edit was stored after the page was filled.
  bool IsModified() const { return m_modified; }

 public Q_SLOTS:
  // A value box was left or Enter pressed in it: its number is stored, other text refused.
  void OnBoxChanged(int id);
  void OnTestButton(int id);
  void OnRamp(bool checked);
  void OnApply();
  void OnOk();
  void OnCancel();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SetupPageState m_state;
  bool m_initialized = false;
  bool m_filling = false;
  bool m_modified = false;
  std::map<int, QLineEdit*> m_boxes;
  std::map<int, QPushButton*> m_tests;
  QCheckBox* m_ramp = nullptr;
};

}  // namespace quorra
