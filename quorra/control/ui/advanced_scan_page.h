#pragma once
// The "Advanced Scan" page of the Scan and Approach Control window: resolution, square scan, tip
// lift and home, holds, sample tilt, drift, overscan, smoothing and averaging, and how the Scan
// page shows origin and size. The rules live in control/advanced_scan_logic.h.
#include <optional>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace quorra {

class CScanCntrlPage3 : public QWidget {
  Q_OBJECT
 public:
  explicit CScanCntrlPage3(QWidget* parent = nullptr);

  // Every control from the current buffer and the live settings.
  void UpdateControls();
  // The resolution choice of the buffer; the choice is open only while no scan runs.
  void ShowResolution(int buffer);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnResolutionSelected();
  void OnUserResolution();
  // The number in the user resolution text, or nothing after the refusal that shows the resolution again.
  std::optional<float> TakeUserResolution();
  void ApplyResolution(int points);
  void ShowTipHome();
  void ShowPointCounts();

  QComboBox* m_resolution = nullptr;
  QLineEdit* m_userResolution = nullptr;
  QCheckBox* m_square = nullptr;
  QCheckBox* m_tipLift = nullptr;
  QCheckBox* m_tipHome = nullptr;
  QCheckBox* m_holdSlow = nullptr;
  QCheckBox* m_holdXY = nullptr;
  QCheckBox* m_relative = nullptr;
  QComboBox* m_scale = nullptr;
  QComboBox* m_origin = nullptr;
  QLineEdit* m_tilt[2] = {};
  QCheckBox* m_drift = nullptr;
  QLineEdit* m_driftValue[2] = {};
  QCheckBox* m_slowTurnaround = nullptr;
  QLineEdit* m_overscan[2] = {};
  QCheckBox* m_smooth = nullptr;
  QCheckBox* m_average = nullptr;
  QLineEdit* m_samplesPerPoint = nullptr;
  QLineEdit* m_distance = nullptr;
  QLineEdit* m_scanPointDistance = nullptr;
  QLineEdit* m_started = nullptr;
  bool m_refreshing = false;
};

}  // namespace quorra
