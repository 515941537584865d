#pragma once
// "Controller Definition": the definition file and interface (each closes the sheet and ends the
// program to take effect), the approach devices the definition enables, and, behind the access code, the locked
// options.
#include <QWidget>

#include "data/setup_pages.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorra {

class prefpage5 : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kCaption = "Controller Definition";
  explicit prefpage5(const SetupPageState& state, QWidget* parent = nullptr);

  void Refresh();

  QComboBox* DefinitionCombo() const { return m_definitions; }
  QComboBox* InterfaceCombo() const { return m_interface; }
  QLineEdit* AccessCodeBox() const { return m_accessCode; }
  QLineEdit* StartupScriptBox() const { return m_startupScript; }
  QCheckBox* DeviceBox(int id) const;
  QCheckBox* OnboardFlashBox() const { return m_onboardFlash; }
  QPushButton* NewButton() const { return m_new; }
  QPushButton* UsbButton() const { return m_usb; }
  QPushButton* SaveDesktopButton() const { return m_saveDesktop; }

 public Q_SLOTS:
  void OnAccessCode(const QString& text);
  void OnDefinitionChosen(int index);
  void OnInterfaceChosen(int index);
  void OnNew();
  void OnDeviceBox(int id, bool checked);
  void OnStartupScript(const QString& text);
  void OnSaveDefaultDesktop();
  void OnUsbUpdate();
  void OnOnboardFlash(bool checked);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The restart question and, with unsaved work, the end's own; false (the page shown again) when
  // either was declined.
  bool MayRestart();
  // Closes the sheet this page is in, as its Cancel does; the sheet's sequence then writes the
  // chosen definition or interface and ends the program.
  void CloseSheetForRestart();

  SetupPageState m_state;
  bool m_filling = false;
  QComboBox* m_definitions = nullptr;
  QComboBox* m_interface = nullptr;
  QLineEdit* m_accessCode = nullptr;
  QLineEdit* m_startupScript = nullptr;
  QCheckBox* m_dcMotor = nullptr;
  QCheckBox* m_stepper = nullptr;
  QCheckBox* m_threeStep = nullptr;
  QCheckBox* m_inchworm = nullptr;
  QCheckBox* m_esd = nullptr;
  QCheckBox* m_onboardFlash = nullptr;
  QPushButton* m_new = nullptr;
  QPushButton* m_usb = nullptr;
  QPushButton* m_saveDesktop = nullptr;
};

}  // namespace quorra
