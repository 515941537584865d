#pragma once
// The "Servo Control" window: a mini frame around a sheet with the "Servo" page, where the
// operator sets gains, servo range, offset, set-point and bias of the current buffer, and the
// "Advanced" page with the bias target, the pulse, the input stage and the start-up options.
// The pages only show and read controls; control/servo_settings.h stores and sends.
#include <optional>
#include <string>

#include <QWidget>

#include "app/ui/main_frame.h"
#include "control/servo_settings.h"
#include "platform/ui/edit_mark.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace quorra {

class CServoControlPage1 : public QWidget {
  Q_OBJECT
 public:
  explicit CServoControlPage1(QWidget* parent = nullptr);

  // The setters as the operator and scripts use them: store and send, then show.
  void ApplyIntegralGain(int buffer, float gain);
  void ApplyProportionalGain(int buffer, float gain);
  void ApplyServoRange(int buffer, float range);
  void ApplyServoOffset(int buffer, float offset);
  void ApplyCurrentSetpoint(int buffer, float setpoint);
  void ApplyCurrentSetpointLog(int buffer, float setpoint);
  void ApplyTipBias(int buffer, float bias);
  void ApplyForceSetpoint(int buffer, float value);
  void StoreForceSetpoint(int buffer, float value);
  void OnServoOff();
  // A script's servo switch: the "Servo Off" box shown and set to `off`, then its command run.
  void SetServoOffBox(bool off);

  void Refresh();
  void UpdateGainRange();
  void UpdateSetpointControls();
  void UpdateSetpointTips();
  void UpdateOptimizeButton();
  void ShowServoOffset();
  // The current buffer's bias on the bias scale, field and slider.
  void ShowBias();
  void ShowControllerServoOffset();
  void DrawZBar();
  // Around a slow sweep: a start on an STM buffer blanks the bias field, a stop refreshes.
  void PrepareSlowSweep(int32_t command, bool stm);
  void ForgetSavedGains() { quorra::ForgetSavedGains(m_saved); }
  void ShowServoOffBox();
  void KeepServoOff();
  const SavedServoGains& SavedGains() const { return m_saved; }

  EditMark* m_edited = new EditMark(this);  // raised by every setter

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyGain(int buffer, float gain, bool integral);
  // After a setter: the group shown from the record, the page marked changed.
  void Applied(void (CServoControlPage1::*show)());
  void ShowGains();
  void ShowRange();
  void ShowSetpoint();
  void ShowForce();
  bool LogarithmicSetpoint() const;
  bool ServoOffNow() const;
  bool IncrementalApproachClosing() const;
  void OnSlider(int id, int position);
  void OnSpin(int id, int delta);
  void OnEdit(int id);
  void OnOffsetButton();
  // Says a typed offset the program or the controller held at the end of its range, once the
  // controller has answered with the offset in force.
  void SayAskedOffset();

  // The offset typed into the value button, till the controller answers: the text, its number and
  // the offset shown before, in the shown unit.
  struct AskedOffset {
    std::string typed;
    float shown = 0;
    float before = 0;
  };
  std::optional<AskedOffset> m_askedOffset;
  SavedServoGains m_saved;
  int32_t m_fineStep = 1;
  QCheckBox* m_servoOff = nullptr;
  QPushButton* m_optimize = nullptr;
};

class CServoControlPage2 : public QWidget {
  Q_OBJECT
 public:
  explicit CServoControlPage2(QWidget* parent = nullptr);

  void UpdateControls();
  void ShowPulseValues();
  void SetPulseBias(int buffer, float value);
  void SetPulseDuration(int buffer, float value);
  void SetInputGain(int index);

  EditMark* m_edited = new EditMark(this);  // raised by every setter

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnBiasTarget(int32_t target);
  void OnPulseEdit(int id);
  void OnAutoOptimize();
  void OnPeriodEdit();

  QComboBox* m_filter = nullptr;
  QComboBox* m_gain = nullptr;
};

// The Servo page and the Advanced page when they exist.
CServoControlPage1* ServoPage();
CServoControlPage2* ServoAdvancedPage();

}  // namespace quorra

// The frame: hidden, not destroyed, when closed; titled by the current buffer's mode.
class CServoControlFrame : public CMiniFrame {
  Q_OBJECT
 public:
  explicit CServoControlFrame(QWidget* owner);
  void UpdateTitle();

 protected:
  void showEvent(QShowEvent* event) override;
};
