#pragma once
// The "Aux I/O channels" window: the twelve analogue inputs the controller reports with its meter
// replies, on numeric displays grouped by controller board, and the two auxiliary analogue outputs
// within +-10 V. Created once at start-up and only hidden when closed.
#include <QDialog>

class QLCDNumber;
class QLineEdit;
class QSlider;

namespace quorra {

class PageSpin;

class CAuxIODlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAuxIODlg(QWidget* owner);

  // Limits the output to +-10 V, keeps and shows it, and sends it to DAC output 10 + channel.
  void SetAuxOutput(int channel, float volts);
  // Display 1488 .. 1499 shows `volts`.
  void SetDisplay(int control, double volts);
  QLCDNumber* Display(int control) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnSliderAction(int channel, int action);
  void ShowOutputs();

  QSlider* m_sliders[2] = {};
  QLineEdit* m_edits[2] = {};
  PageSpin* m_spins[2] = {};
  QLCDNumber* m_displays[12] = {};
  bool m_setting = false;
};

CAuxIODlg* CreateAuxIoWindow(QWidget* owner);

}  // namespace quorra
