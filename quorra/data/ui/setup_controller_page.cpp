/*
 * Shows and changes the controller set-up: definition file, interface, approach devices, start-up
 * script and a few actions enabled by an access code. Refresh fills every control from the globals
 * and the working settings, and decides from the unlock flag what is enabled or visible. Device
 * and script edits go into the working settings and raise a flag for the sheet. A new definition
 * or interface is instead recorded in g_setupRestartChoice after the user agrees to a restart, and
 * the sheet is then closed. The USB firmware download is handed over as a work object that runs
 * off the UI thread.
 */
#include "data/ui/setup_controller_page.h"

#include <strings.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>

#include "app/services.h"
#include "app/ui/desktop_windows.h"
#include "commands/unsaved_work.h"
#include "control/controller_base.h"
#include "control/firmware_work.h"
#include "data/buffer_banks.h"
#include "data/controller_definition.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/setup_sheet.h"
#include "data/startup_file.h"
#include "data/window_layout.h"
#include "platform/cformat.h"
#include "platform/file_name_check.h"
#include "platform/input_request_dlg.h"
#include "platform/message_boxes.h"
#include "platform/ui/dialog_controls.h"
#include "spectroscopy/services.h"

namespace quorra {

namespace {

constexpr int kDcMotorBox = 1007;
constexpr int kStepperBox = 1058;
constexpr int kThreeStepBox = 1057;
constexpr int kInchwormBox = 1056;
constexpr int kEsdBox = 1103;
constexpr const char* kRestartQuestion = "The program will now close.\nPlease restart to activate new definition file";

// Maps a check box id to the settings member it controls, as a member pointer that OnDeviceBox
// applies to the working settings. Any id without a case, kEsdBox among them, falls to
// Enable_Custom.
int32_t ScanSettings::*DeviceField(int id)
{
  switch (id) {
    case kDcMotorBox:
      return &ScanSettings::Enable_DCmotor;
    case kStepperBox:
      return &ScanSettings::Enable_Stmotor;
    case kThreeStepBox:
      return &ScanSettings::Enable_3Step;
    case kInchwormBox:
      return &ScanSettings::Enable_Inchwrm;
    default:
      return &ScanSettings::Enable_Custom;
  }
}

// False when the start-up file could not be written (the failure said).
bool SaveStartupFileNow()
{
  // SaveStartupFile reports success as zero, which becomes true here.
  return SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder) == 0;
}

// The current controller definition name, to be put back after a write that failed.
struct DefinitionName {
  // Sized like the global it copies, so the name fits both ways. The copy is taken at construction
  // and goes back only through PutBack; leaving the scope restores nothing.
  char name[sizeof g_settingsFileNames.controllerDefinition];
  DefinitionName() { CopyField(name, g_settingsFileNames.controllerDefinition); }
  void PutBack() const { CopyField(g_settingsFileNames.controllerDefinition, name); }
};

}  // namespace

prefpage5::prefpage5(const SetupPageState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
  auto* layout = new QGridLayout(this);
  int row = 0;
  layout->addWidget(new QLabel(QStringLiteral("Controller definition"), this), row, 0);
  m_definitions = MakeControl<QComboBox>(this, 1280);
  layout->addWidget(m_definitions, row, 1);
  m_new = MakeControl<QPushButton>(this, 1568, "NEW");
  layout->addWidget(m_new, row++, 2);

  layout->addWidget(new QLabel(QStringLiteral("Interface"), this), row, 0);
  m_interface = MakeControl<QComboBox>(this, 1281);
  // The order matters: only the index is translated to and from an interface type, by
  // ComboIndexFromInterface and InterfaceFromComboIndex, so a moved entry would select another
  // interface.
  m_interface->addItems(
      {QStringLiteral("Firewire"), QStringLiteral("PCLink"), QStringLiteral("USB-1"), QStringLiteral("Simulated")});
  layout->addWidget(m_interface, row++, 1);

  m_dcMotor = MakeControl<QCheckBox>(this, kDcMotorBox, "DC Motor");
  m_stepper = MakeControl<QCheckBox>(this, kStepperBox, "Stepper Motor");
  m_threeStep = MakeControl<QCheckBox>(this, kThreeStepBox, "3 Stepper");
  m_inchworm = MakeControl<QCheckBox>(this, kInchwormBox, "Inchworm");
  m_esd = MakeControl<QCheckBox>(this, kEsdBox, "ESD");
  for (QCheckBox* box : {m_dcMotor, m_stepper, m_threeStep, m_inchworm, m_esd}) layout->addWidget(box, row++, 0, 1, 2);

  m_onboardFlash = MakeControl<QCheckBox>(this, 1634, "Onboard FLASH (305)");
  layout->addWidget(m_onboardFlash, row++, 0, 1, 2);
  m_usb = MakeControl<QPushButton>(this, 1116);
  layout->addWidget(m_usb, row++, 0, 1, 2);
  m_saveDesktop = MakeControl<QPushButton>(this, 1755, "Save Default Desktop");
  layout->addWidget(m_saveDesktop, row++, 0, 1, 2);

  // Each box is named by the label beside it, for screen readers too.
  auto* scriptLabel = new QLabel(QStringLiteral("Startup script"), this);
  layout->addWidget(scriptLabel, row, 0);
  m_startupScript = MakeControl<QLineEdit>(this, 1636);
  m_startupScript->setMaxLength(254);
  scriptLabel->setBuddy(m_startupScript);
  layout->addWidget(m_startupScript, row++, 1, 1, 2);

  auto* codeLabel = new QLabel(QStringLiteral("Enter Password to Enable All Locked Options"), this);
  layout->addWidget(codeLabel, row, 0);
  m_accessCode = MakeControl<QLineEdit>(this, 1075);
  // The same length as the cut in OnAccessCode.
  m_accessCode->setMaxLength(19);
  codeLabel->setBuddy(m_accessCode);
  layout->addWidget(m_accessCode, row++, 1);

  // textChanged reports every change of the text, so the code is tested at each keystroke and
  // needs no button or Enter.
  connect(m_accessCode, &QLineEdit::textChanged, this, &prefpage5::OnAccessCode);
  // activated comes only from a user's choice, so setting the index in Refresh does not start the
  // restart question.
  connect(m_definitions, &QComboBox::activated, this, &prefpage5::OnDefinitionChosen);
  connect(m_interface, &QComboBox::activated, this, &prefpage5::OnInterfaceChosen);
  connect(m_new, &QPushButton::clicked, this, &prefpage5::OnNew);
  // Only these three boxes store anything; Refresh hides the inchworm and ESD boxes. The id is
  // read back from the object name, which therefore has to stay a plain number.
  for (QCheckBox* box : {m_dcMotor, m_stepper, m_threeStep}) {
    const int id = box->objectName().toInt();
    OnBoxChanged(box, m_filling, [this, id](bool checked) { OnDeviceBox(id, checked); });
  }
  connect(m_startupScript, &QLineEdit::textEdited, this, &prefpage5::OnStartupScript);
  connect(m_saveDesktop, &QPushButton::clicked, this, &prefpage5::OnSaveDefaultDesktop);
  connect(m_usb, &QPushButton::clicked, this, &prefpage5::OnUsbUpdate);
  OnBoxChanged(m_onboardFlash, m_filling, [this](bool checked) { OnOnboardFlash(checked); });
}

// Null for an id that is none of the five device boxes.
QCheckBox* prefpage5::DeviceBox(int id) const
{
  switch (id) {
    case kDcMotorBox:
      return m_dcMotor;
    case kStepperBox:
      return m_stepper;
    case kThreeStepBox:
      return m_threeStep;
    case kInchwormBox:
      return m_inchworm;
    case kEsdBox:
      return m_esd;
    default:
      return nullptr;
  }
}

void prefpage5::showEvent(QShowEvent* event)
{
  Refresh();
  QWidget::showEvent(event);
}

void prefpage5::Refresh()
{
  // Tells the check box and combo handlers that the values being set come from the program. It
  // must be cleared at the end, or later clicks would be ignored.
  m_filling = true;
  if (m_state.settings) {
    m_dcMotor->setChecked(m_state.settings->Enable_DCmotor);
    m_stepper->setChecked(m_state.settings->Enable_Stmotor);
    m_threeStep->setChecked(m_state.settings->Enable_3Step);
  }
  m_threeStep->setText(QStringLiteral("3 Stepper"));
  m_inchworm->hide();
  m_esd->hide();
  if (m_state.record) KeepZPercentConsistent(*m_state.record);

  m_definitions->clear();
  int selected = -1;
  for (const std::string& name : ListControllerDefinitions()) {
    // Upper and lower case are treated alike and the first match wins. count() is read before the
    // name is added, so it is the index the name is about to get: 2 for the third one.
    if (selected < 0 && strcasecmp(name.c_str(), g_settingsFileNames.controllerDefinition) == 0)
      selected = m_definitions->count();
    m_definitions->addItem(QString::fromLatin1(name.c_str()));
  }
  // Still -1 when the current definition is not in the list, which leaves the combo without a
  // selection.
  m_definitions->setCurrentIndex(selected);
  m_interface->setCurrentIndex(ComboIndexFromInterface(g_interfaceType));
  // Choosing another definition needs no access code, unlike the controls below.
  m_definitions->setEnabled(true);

  // A missing flag pointer counts as locked.
  const bool unlocked = m_state.profileModificationMode && *m_state.profileModificationMode;
  m_new->setEnabled(unlocked);
  m_saveDesktop->setEnabled(unlocked);
  m_interface->setEnabled(unlocked);
  for (QCheckBox* box : {m_dcMotor, m_stepper, m_threeStep}) box->setEnabled(unlocked);
  // The firmware button needs both the unlocked page and interface type 3; its caption is fetched
  // only then.
  const bool usb = unlocked && g_interfaceType == 3;
  m_usb->setVisible(usb);
  m_usb->setEnabled(usb);
  if (usb) m_usb->setText(QString::fromLatin1(UsbFirmwareCaption().c_str()));
  const bool pcLink = unlocked && g_interfaceType == 2;
  m_onboardFlash->setVisible(pcLink);
  // The box reflects the model number that OnOnboardFlash sets: checked for 305, clear for
  // anything else.
  if (pcLink) m_onboardFlash->setChecked(g_controllerModel == 305);
  m_startupScript->setEnabled(unlocked);
  // The script is put in the box only once the page is unlocked.
  if (unlocked && m_state.settings) m_startupScript->setText(QString::fromLatin1(m_state.settings->startup_script));
  m_filling = false;
}

void prefpage5::OnAccessCode(const QString& text)
{
  // Once unlocked, further typing does nothing, so this handler adds the profile menus only at the
  // change from locked to unlocked.
  if (!m_state.profileModificationMode || *m_state.profileModificationMode) return;
  const QByteArray typed = text.left(19).toLatin1();
  if (!IsProfileAccessCode(typed.constData())) return;
  *m_state.profileModificationMode = 1;
  // Comes after the flag is set, because Refresh reads it to enable the controls.
  Refresh();
  spectroscopy().AddModifyProfileMenus();
}

// Picking the current definition again, in whatever case, asks nothing. Otherwise the order is
// question, recorded choice, closed sheet, so that a declined restart leaves no choice behind.
void prefpage5::OnDefinitionChosen(int index)
{
  if (m_filling || index < 0) return;
  const QByteArray name = m_definitions->itemText(index).toLatin1();
  if (strcasecmp(name.constData(), g_settingsFileNames.controllerDefinition) == 0) return;
  if (!MayRestart()) return;
  // Cleared as a whole first, so that nothing from an earlier interface choice stays in it.
  g_setupRestartChoice = {};
  g_setupRestartChoice.kind = SetupRestartChoice::kDefinition;
  CopyField(g_setupRestartChoice.definition, name.constData());
  CloseSheetForRestart();
}

// Works like OnDefinitionChosen, but compares and records interface types rather than combo
// indexes. g_interfaceType itself stays unchanged here.
void prefpage5::OnInterfaceChosen(int index)
{
  if (m_filling) return;
  const int32_t chosen = InterfaceFromComboIndex(index);
  if (chosen == g_interfaceType) return;
  if (!MayRestart()) return;
  g_setupRestartChoice = {};
  g_setupRestartChoice.kind = SetupRestartChoice::kInterface;
  g_setupRestartChoice.interfaceType = chosen;
  CloseSheetForRestart();
}

// The unsaved-work question is put only after OK to the restart, and only when there is such work;
// with none, one OK is enough.
bool prefpage5::MayRestart()
{
  // The end of the program asks about unsaved data as Exit does, and Cancel there keeps the old
  // definition and interface too.
  if (AskOkCancel(nullptr, kRestartQuestion) != kIdOk || (HasUnsavedWorkAtEnd() && !MayEndProgram())) {
    // The combo already shows the declined entry, so it is filled again from the values still in
    // force.
    Refresh();
    return false;
  }
  return true;
}

// Looks for the dialog at the top of the widget tree; where the page stands in no dialog, nothing
// is closed.
void prefpage5::CloseSheetForRestart()
{
  // The sheet closes as Cancel does, asking about its pending changes; the choice is written and
  // the program ended once it has closed.
  if (auto* sheet = qobject_cast<QDialog*>(window())) sheet->reject();
}

// Saves the present settings as a new controller definition and makes it the one for the next
// start. An empty name ends it with nothing changed.
void prefpage5::OnNew()
{
  // The name is written as the next start reads it, cut at a short extension.
  const std::string name = AskNewDefinitionName(NewDefinition::Controller);
  if (name.empty()) return;
  // The new name becomes current only with its file written: the start-up file never names a
  // definition that is not there.
  const DefinitionName before;
  FormatCInto(g_settingsFileNames.controllerDefinition, sizeof g_settingsFileNames.controllerDefinition, "%s",
              name.c_str());
  // Zero means the definition was written; only then is the start-up file tried.
  if (SaveControllerDefinition(*g_bufferTable[0], g_scanSettings, g_settingsFileNames.controllerDefinition) != 0) {
    before.PutBack();
  } else if (!SaveStartupFileNow()) {
    // The definition is on disk under the new name, but the next start would not use it.
    before.PutBack();
  }
  // Runs after failure too, so the list and its selection match the files on disk and whichever
  // name is current.
  Refresh();
}

// Only the working settings change here; the flag marks them as changed for the sheet.
void prefpage5::OnDeviceBox(int id, bool checked)
{
  if (!m_state.settings) return;
  m_state.settings->*DeviceField(id) = checked ? 1 : 0;
  RaiseFlag(m_state.changedController);
}

// Called for each edit by the user and not for the text Refresh sets, so the name check also sees
// half-typed names.
void prefpage5::OnStartupScript(const QString& text)
{
  if (!m_state.settings) return;
  char* script = m_state.settings->startup_script;
  FormatCInto(script, sizeof m_state.settings->startup_script, "%s", text.toLatin1().constData());
  if (IsValidFileName(script))
    RaiseFlag(m_state.changedMisc);
  else
    ShowWarning(nullptr, "Character not allowed for Windows file name!");
}

// Saves the desktop layout as the default for the present screen arrangement.
void prefpage5::OnSaveDefaultDesktop()
{
  const std::string folder = std::string(g_programFolder) + "Defaults";
  // After the first save the folder exists and mkdir fails without effect, so its result is not
  // looked at.
  mkdir(folder.c_str(), 0777);
  const QSize size = DesktopSize();
  // The name depends on the desktop size and the dual-screen setting, so different arrangements
  // can have their own default. It is made the current desktop name before the file is written
  // under it.
  const std::string name = DefaultDesktopName(g_allowDualScreens, size.width(), size.height());
  FormatCInto(g_settingsFileNames.desktop, sizeof g_settingsFileNames.desktop, "%s", name.c_str());
  SaveDesktopFile("", g_programFolder, g_settingsFileNames.desktop);
}

namespace {

// The USB chip's firmware download, off the UI thread; its report is shown when it ends.
class UsbChipUpdate : public FirmwareWork {
 public:
  // Keeps its own copy of the file name, because the download outlives the click that started it.
  explicit UsbChipUpdate(std::string file) : m_file(std::move(file)) {}
  // Runs away from the UI thread, so it touches no widget; what it returns reaches the user
  // through Finished.
  int32_t Run() override { return g_controller->UpdateUsbFirmware(m_file.c_str()); }
  // Receives the code Run returned and turns it into text, so success and failure are reported by
  // the same box.
  void Finished(int32_t result) override
  {
    MessageBoxRequest request;
    request.caption = "Tarvix";
    request.text = UsbUpdateReport(result);
    request.topmost = false;
    CurrentMessageService().Show(request);
  }

 private:
  std::string m_file;
};

}  // namespace

// Ownership of the work passes to StartFirmwareWork. The file name is worked out here, at the
// click, before the download begins.
void prefpage5::OnUsbUpdate()
{
  StartFirmwareWork(std::make_unique<UsbChipUpdate>(UsbFirmwareFileName()));
}

// Interface type 1 keeps its model number. Otherwise the choice takes effect at once in the
// global, 305 when checked and 300 when not, without going through the working settings.
void prefpage5::OnOnboardFlash(bool checked)
{
  if (g_interfaceType == 1) return;
  g_controllerModel = checked ? 305 : 300;
}

}  // namespace quorra
