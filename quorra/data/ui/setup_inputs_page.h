#pragma once
// "Inputs Calibration": offset and gain of every analogue input, and Apply, which tries the
// working values on the controller.
#include <map>

#include <QWidget>

#include "data/setup_pages.h"

class QLineEdit;

namespace quorra {

class PrefPageCalibr : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Inputs Calibration";
  explicit PrefPageCalibr(const SetupPageState& state, QWidget* parent = nullptr);

  void Refresh();
  QLineEdit* Box(int id) const;
  bool IsModified() const { return m_modified; }

 public Q_SLOTS:
  // A value box was left or Enter pressed in it: its number is stored, other text refused.
  void OnBoxChanged(int id);
  void OnApply();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SetupPageState m_state;
  bool m_initialized = false;
  bool m_filling = false;
  bool m_modified = false;
  std::map<int, QLineEdit*> m_boxes;
};

}  // namespace quorra
