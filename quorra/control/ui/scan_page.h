#pragma once
// The "Scan" page of the Scan and Approach Control window: the scan area of the current buffer
// (origin, size, rotation) drawn inside the scanner range, the line rate, the slow-scan direction,
// the number of scans and the START and continue buttons. The rules live in
// control/scan_page_logic.h and control/scan_area.h; the page reads and writes its controls.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace quorra {

class ScanAreaPicture;

class CScanCntrlPage2 : public QWidget {
  Q_OBJECT
 public:
  explicit CScanCntrlPage2(QWidget* parent = nullptr);
  ~CScanCntrlPage2() override;

  // Every control from the current buffer and the live settings.
  void UpdateControls();
  void UpdateStartButtons(int buffer);
  void UpdateSizeLabels();
  void ShowScanDirection(int buffer);
  void ShowScansDone();
  // The scan-progress figure the pump measured, rounded to tenths and shown without decimals.
  void ShowScanProgress(float progress);
  void SetStartButtonWait();
  void DrawScanArea();
  // "Single Scan": an incrementing scan moves on to the next group once and stops there.
  bool IsSingleScanChecked() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void OnOriginEdited(int axis);
  void OnOriginStep(int axis, int direction);
  void OnRotationStep(int direction);
  void OnSizeEdited(int axis);
  void OnSizeStep(int axis, int direction);
  void OnSizeSlider(int axis, int position);
  void OnTurnScanOn();
  void OnSpeedEdited();
  void OnPresetEdited();
  void OnStart();
  void OnContinue();
  void ShowOrigin();
  void ShowSpeed();
  void ShowTipSpeed();
  void ShowOriginTips();

  ScanAreaPicture* m_picture = nullptr;
  QLineEdit* m_origin[2] = {};
  QLabel* m_unit[2] = {};
  QLineEdit* m_rotation = nullptr;
  QLineEdit* m_size[2] = {};
  QSlider* m_sizeSlider[2] = {};
  QLabel* m_sizeLabel = nullptr;
  QWidget* m_sizeRuler = nullptr;
  QPushButton* m_turnScanOn = nullptr;
  QLineEdit* m_speed = nullptr;
  QLabel* m_speedLabel = nullptr;
  QLineEdit* m_tipSpeed = nullptr;
  QLineEdit* m_timedSpeed = nullptr;
  QRadioButton* m_up = nullptr;
  QRadioButton* m_down = nullptr;
  QCheckBox* m_toggle = nullptr;
  QCheckBox* m_singleScan = nullptr;
  QLineEdit* m_preset = nullptr;
  QLineEdit* m_done = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_continue = nullptr;
  QLabel* m_startRefusal = nullptr;  // in START's place while no scan can start: why
  bool m_refreshing = false;         // controls being filled: their change signals are not the user's
};

// Shows the page's tab in its sheet.
void ShowScanPageTab();

}  // namespace quorra
