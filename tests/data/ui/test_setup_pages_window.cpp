// The scanner calibration, controller definition, outputs and inputs pages of the setup sheet on
// the offscreen platform, editing working copies of their own.
#include <functional>
#include <initializer_list>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include "../../app/ui/ui_test_env.h"
#include "../../platform/ui/modal_helpers.h"
#include "../../value_field_said.h"
#include "../settings_test_support.h"
#include "app/services.h"
#include "commands/setup_sheet_sequence.h"
#include "control/firmware_work.h"
#include "data/setup_pages.h"
#include "data/setup_sheet.h"
#include "data/ui/setup_calibration_page.h"
#include "data/ui/setup_controller_page.h"
#include "data/ui/setup_inputs_page.h"
#include "data/ui/setup_microscope_page.h"
#include "data/ui/setup_outputs_page.h"
#include "data/ui/setup_sheet.h"
#include "display/color_editing.h"
#include "platform/dialog_service.h"
#include "platform/ui_calls.h"
#include "spectroscopy/services.h"

namespace quorra::test {
namespace {

class PageController : public RecordingController {
 public:
  void DefineTest(int32_t test) override { calls.push_back("DefineTest " + std::to_string(test)); }
  int32_t UpdateUsbFirmware(const char* path) override
  {
    calls.push_back(std::string("UpdateUsbFirmware ") + path);
    return usbResult;
  }
  int32_t usbResult = 0;
};

class SetupPagesTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    SettingsTest::SetUp();
    g_profileModificationMode = 0;
    previous_ = g_controller;
    g_controller = &pageController_;
    AllocateBufferMemory();
    record_ = Buffer(0);
    io_ = g_ioCalibration;
    settings_ = g_scanSettings;
    std::strcpy(scannerName_, "default");
    state_ = {&record_, &settings_, &io_, scannerName_, &scanner_, &controller_flag_, &misc_, &profileMode_};
    RegisterShellServices(&mainWindow_);
    RegisterSpectroscopyServices(&viewers_);
  }
  void TearDown() override
  {
    RegisterShellServices(nullptr);
    RegisterSpectroscopyServices(nullptr);
    g_controller = previous_;
    SettingsTest::TearDown();
  }
  static DialogReply Typed(int result, const char* text)
  {
    DialogReply reply;
    reply.result = result;
    reply.typed = text;
    return reply;
  }
  // The scanner, outputs and inputs pages on the working copies, filled from them.
  struct ValuePages {
    explicit ValuePages(const SetupPageState& state) : scanner(state), outputs(state), inputs(state)
    {
      scanner.Refresh();
      outputs.Refresh();
      inputs.Refresh();
    }
    PrefPageRQNCal scanner;
    CPrefPageCalibDAC outputs;
    PrefPageCalibr inputs;
  };
  // The Controller Definition page in the setup sheet the program opens: `act` runs on it while the
  // sheet is open, and the sheet is cancelled when it is still open afterwards. The page then edits
  // the sheet's working copies, and its locked options follow g_profileModificationMode.
  void InSheet(const std::function<void(prefpage5&)>& act)
  {
    InstallSetupSheetWindow();
    quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
      sheet->Tabs()->setCurrentIndex(2);
      if (auto* page = sheet->findChild<prefpage5*>())
        act(*page);
      else
        ADD_FAILURE() << "no Controller Definition page";
      if (sheet->isVisible()) sheet->findChild<QPushButton*>("sheetCancel")->click();
    });
    RunSetupSheet();
  }
  static void Edit(QLineEdit* box, const char* text)
  {
    box->setText(QString::fromLatin1(text));
    Q_EMIT box->textEdited(box->text());
    Q_EMIT box->editingFinished();
  }

  PageController pageController_;
  CControllerBase* previous_ = nullptr;
  BufferRecord record_{};
  IoCalibrationTable io_{};
  ScanSettings settings_{};
  char scannerName_[256] = {};
  int32_t scanner_ = 0, controller_flag_ = 0, misc_ = 0, profileMode_ = 0;
  SetupPageState state_;
  // The main window's end of the program (as Exit does, after its question) and the viewer
  // frames' "Modify Profile" menus, counted.
  struct MainWindow : ShellServicesStandIn {
    void EndProgram() override { ++exits; }
    int exits = 0;
  } mainWindow_;
  struct Viewers : SpectroscopyServicesStandIn {
    void AddModifyProfileMenus() override { ++menus; }
    int menus = 0;
  } viewers_;
  const int& exits_ = mainWindow_.exits;
  TestDialogService dialogs_;
  ScopedDialogService scopedDialogs_{dialogs_};
};

TEST_F(SetupPagesTest, ScannerPageShowsAndStoresTheCalibration)
{
  float* p = record_.calibration.values;
  p[kCalXSens0] = 123.375f;
  p[kCalHysteresisX] = 1.5f;
  p[kCalServoSense] = 1.0f;
  record_.op_mode = 'S';
  PrefPageRQNCal page(state_);
  page.Refresh();
  EXPECT_EQ(page.Box(1383)->text(), "123.4");
  EXPECT_EQ(page.Box(101)->text(), "123.4");
  EXPECT_EQ(page.Box(113)->text(), "default");
  EXPECT_TRUE(page.ReverseButton()->isChecked());
  EXPECT_EQ(page.findChild<QLabel*>("1583")->text(), "nA/Volt");

  Edit(page.Box(1383), "88.25");
  EXPECT_FLOAT_EQ(p[kCalXSens0], 88.25f);
  EXPECT_EQ(page.Box(101)->text(), "88.25");
  EXPECT_EQ(scanner_, 1);

  // A hysteresis above 10 % is refused and the box shows the stored value again.
  scanner_ = 0;
  Edit(page.Box(106), "12");
  EXPECT_FLOAT_EQ(p[kCalHysteresisX], 1.5f);
  EXPECT_EQ(page.Box(106)->text(), "1.500");  // FormatValue's form
  EXPECT_EQ(scanner_, 0);
  Edit(page.Box(106), "-3");
  EXPECT_FLOAT_EQ(p[kCalHysteresisX], -3.0f);

  page.ForwardButton()->click();
  EXPECT_FLOAT_EQ(p[kCalServoSense], -1.0f);
  page.ReverseButton()->click();
  EXPECT_FLOAT_EQ(p[kCalServoSense], 1.0f);
}

// Every value box the scanner, outputs and inputs pages show has a name of its own for a screen
// reader and the GUI checks: the caption it stands beside, or what the read-only copy shows.
TEST_F(SetupPagesTest, EveryShownValueBoxHasANameOfItsOwn)
{
  ValuePages pages(state_);
  for (QWidget* page : std::initializer_list<QWidget*>{&pages.scanner, &pages.outputs, &pages.inputs}) {
    std::set<QString> names;
    for (QLineEdit* box : page->findChildren<QLineEdit*>()) {
      if (box->isHidden()) continue;
      const QString name = box->accessibleName();
      EXPECT_FALSE(name.isEmpty()) << page->metaObject()->className() << " box " << box->objectName().toStdString();
      EXPECT_TRUE(names.insert(name).second) << name.toStdString();
    }
  }
  EXPECT_EQ(pages.scanner.Box(1383)->accessibleName(), "X first order [A/V]");
  EXPECT_EQ(pages.scanner.Box(101)->accessibleName(), "X first order [A/V] (read-only copy)");
}

TEST_F(SetupPagesTest, ScannerPageNewNameStaysInTheHardwareFolder)
{
  PrefPageRQNCal page(state_);
  dialogs_.QueueReply(Typed(1, "../../elsewhere"));
  page.findChild<QPushButton*>("1568")->click();
  EXPECT_STREQ(scannerName_, "default");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Character not allowed for Windows file name!"}));
  EXPECT_EQ(scanner_, 0);

  dialogs_.QueueReply(Typed(27, "ignored"));
  page.findChild<QPushButton*>("1568")->click();
  EXPECT_STREQ(scannerName_, "default");

  dialogs_.QueueReply(Typed(1, "tube2"));
  page.findChild<QPushButton*>("1568")->click();
  EXPECT_STREQ(scannerName_, "tube2");
  EXPECT_EQ(scanner_, 1);
  ASSERT_FALSE(dialogs_.dialogs.empty());
  EXPECT_EQ(dialogs_.dialogs.back().title, "Tarvix");
  EXPECT_EQ(dialogs_.dialogs.back().text, "Please enter name for the new scanner definition file");
}

TEST_F(SetupPagesTest, NewDefinitionNamesWithAFolderPartAreRefused)
{
  // The start-up file's reader refuses such a name, so a definition made under it would be lost
  // at the next start: the NEW buttons keep the names in use and write nothing.
  profileMode_ = 1;
  g_profileModificationMode = 1;
  std::strcpy(g_settingsFileNames.controllerDefinition, "sim");
  std::strcpy(g_setupFileNames.microscope, "head");
  g_setupChangedMicroscope = 0;
  prefpage5 controllerPage(state_);
  controllerPage.Refresh();
  dialogs_.QueueReply(Typed(1, "../lab2"));
  controllerPage.NewButton()->click();
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "sim");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("lab2.def"))));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Character not allowed for Windows file name!"}));
  // A character no file name can hold is refused the same way.
  dialogs_.QueueReply(Typed(1, "lab*2"));
  controllerPage.NewButton()->click();
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "sim");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, "Character not allowed for Windows file name!")));

  PrefPage3 microscopePage;
  microscopePage.Refresh();
  dialogs_.QueueReply(Typed(1, "../head2"));
  qobject_cast<QPushButton*>(microscopePage.Control(1569))->click();
  EXPECT_EQ(dialogs_.dialogs.back().text, "Please enter name for the new approach definition file");
  EXPECT_STREQ(g_setupFileNames.microscope, "head");
  EXPECT_EQ(g_setupChangedMicroscope, 0);
  // Both pages tell the operator why the name was not taken.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>(3, "Character not allowed for Windows file name!")));
  g_profileModificationMode = 0;
}

// The page's two text boxes are found by the labels beside them, as a screen reader reads them.
TEST_F(SetupPagesTest, ControllerPageBoxesAreNamedByTheirLabels)
{
  prefpage5 page(state_);
  const std::pair<QWidget*, const char*> boxes[] = {
      {page.StartupScriptBox(), "Startup script"},
      {page.AccessCodeBox(), "Enter Password to Enable All Locked Options"},
  };
  for (const auto& [box, name] : boxes) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(accessible, nullptr) << name;
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), name);
  }
}

// The microscope page's boxes are read by the captions beside them, which follow the working
// device, not by the titles of the groups around them.
TEST_F(SetupPagesTest, MicroscopePageBoxesAreNamedByTheirLabels)
{
  const auto approach = g_setupApproach;
  g_profileModificationMode = 1;  // the speed assignments are shown
  PrefPage3 page;
  const struct {
    float device;  // 6 stepper motor, 1 inchworm
    int id;
    const char* name;
  } boxes[] = {
      {6.0f, 107, "\u00B5m Per Step"},
      {6.0f, 112, "Incremental Range"},
      {6.0f, 1906, "Deflection Gain"},
      {6.0f, 130, "speed assignment at 1 %"},
      {6.0f, 115, "speed assignment at 100 %"},
      {1.0f, 107, "ramp amplitude (auto) [V]"},
      {1.0f, 108, "ramp amplitude (manual) [V]"},
      {1.0f, 109, "phase delay [\u00B5sec]"},
      {1.0f, 110, "Step Size in Ramp [ V]"},
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.name);
    g_setupApproach.values[0] = box.device;
    page.Refresh();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(page.Control(box.id));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(box.name));
  }
  g_profileModificationMode = 0;
  g_setupApproach = approach;
}

TEST_F(SetupPagesTest, AccessCodeUnlocksOnceWhenCompleted)
{
  const int& menus = viewers_.menus;
  g_interfaceType = 2;
  g_controllerModel = 305;
  prefpage5 page(state_);
  page.Refresh();
  EXPECT_FALSE(page.NewButton()->isEnabled());
  EXPECT_FALSE(page.OnboardFlashBox()->isVisibleTo(&page));
  std::string typed;
  for (char c : std::string("k82qa")) {
    EXPECT_EQ(profileMode_, 0) << typed;
    typed += c;
    page.AccessCodeBox()->setText(QString::fromStdString(typed));
  }
  EXPECT_EQ(profileMode_, 1);
  EXPECT_EQ(menus, 1);
  page.AccessCodeBox()->setText("k82qax");
  EXPECT_EQ(menus, 1);

  EXPECT_TRUE(page.NewButton()->isEnabled());
  EXPECT_TRUE(page.InterfaceCombo()->isEnabled());
  ASSERT_TRUE(page.OnboardFlashBox()->isVisibleTo(&page));
  EXPECT_TRUE(page.OnboardFlashBox()->isChecked());
  page.OnboardFlashBox()->click();
  EXPECT_EQ(g_controllerModel, 300);
  EXPECT_FALSE(page.UsbButton()->isVisibleTo(&page));
}

TEST_F(SetupPagesTest, DefinitionChoiceEndsTheProgramOnlyAfterOk)
{
  Put("Hardware/lab.def", "x");
  Put("Hardware/sim.def", "x");
  std::strcpy(g_settingsFileNames.controllerDefinition, "SIM");
  InSheet([&](prefpage5& page) {
    QComboBox* combo = page.DefinitionCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "sim");

    Q_EMIT combo->activated(combo->currentIndex());  // the current file: nothing asked
    EXPECT_TRUE(BoxTexts().empty());

    boxes_.QueueAnswer(kIdCancel);
    combo->setCurrentIndex(0);
    Q_EMIT combo->activated(0);
    EXPECT_EQ(
        BoxTexts(),
        (std::vector<std::string>{"The program will now close.\nPlease restart to activate new definition file"}));
    EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "SIM");
    EXPECT_EQ(combo->currentText(), "sim");

    boxes_.QueueAnswer(kIdOk);
    Q_EMIT combo->activated(0);
  });
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "lab");
  EXPECT_EQ(exits_, 1);
  EXPECT_NE(Get("startup.sta").find("lab"), std::string::npos);
}

// Another definition file or interface ends the program as Exit does: with a scanned image or
// colour edits never saved, Exit's own question follows the restart question, and Cancel there
// keeps the old definition and the program with its image or edits.
TEST_F(SetupPagesTest, DefinitionOrInterfaceChoiceAsksExitsQuestionAboutUnsavedData)
{
  const std::string restart = "The program will now close.\nPlease restart to activate new definition file";
  const std::string unsaved =
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC buffers, "
      "and image buffers)";
  Put("Hardware/lab.def", "x");
  Put("Hardware/sim.def", "x");
  const std::string colors =
      "Terminate Program with unsaved data?\nUnsaved Color Editor changes (color table) will be lost.";
  for (const bool colorEdits : {false, true}) {
    for (const bool interfaceChoice : {false, true}) {
      for (const int answer : {kIdNo, kIdYes}) {
        SCOPED_TRACE(std::string(colorEdits ? "colour edits, " : "image, ") +
                     (interfaceChoice ? "interface" : "definition") + (answer == kIdYes ? ", Yes" : ", No"));
        boxes_.Clear();
        mainWindow_.exits = 0;
        g_profileModificationMode = 1;
        g_interfaceType = 4;
        std::strcpy(g_settingsFileNames.controllerDefinition, "sim");
        Put("Hardware/sim.def", "x");
        g_bufferCount = 1;
        Buffer(0).image_id_ole = 46372.25;
        StoreValidCount(Buffer(0), colorEdits ? 0 : 16);
        g_colorTableChanged = colorEdits ? 1 : 0;
        boxes_.QueueAnswer(kIdOk);
        boxes_.QueueAnswer(answer);

        InSheet([&](prefpage5& page) {
          if (interfaceChoice)
            Q_EMIT page.InterfaceCombo()->activated(2);
          else
            Q_EMIT page.DefinitionCombo()->activated(0);
        });

        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{restart, colorEdits ? colors : unsaved}));
        EXPECT_EQ(exits_, answer == kIdYes ? 1 : 0);
        EXPECT_STREQ(g_settingsFileNames.controllerDefinition, !interfaceChoice && answer == kIdYes ? "lab" : "sim");
        // The definition is written with the new interface only when the program ends.
        if (interfaceChoice && answer == kIdYes) {
          EXPECT_NE(Get("Hardware/sim.def").find("HardInterface 3"), std::string::npos);
        } else {
          EXPECT_EQ(Get("Hardware/sim.def"), "x");
        }
        EXPECT_EQ(LoadValidCount(Buffer(0)), colorEdits ? 0 : 16);
        EXPECT_EQ(g_colorTableChanged, colorEdits ? 1 : 0);
        StoreValidCount(Buffer(0), 0);
        g_colorTableChanged = 0;
      }
    }
  }
  g_profileModificationMode = 0;
}

TEST_F(SetupPagesTest, InterfaceChoiceWritesTheDefinitionWithTheNewInterface)
{
  g_profileModificationMode = 1;
  g_interfaceType = 4;
  std::strcpy(g_settingsFileNames.controllerDefinition, "sim");
  boxes_.QueueAnswer(kIdOk);
  InSheet([](prefpage5& page) { Q_EMIT page.InterfaceCombo()->activated(2); });
  g_profileModificationMode = 0;
  EXPECT_EQ(exits_, 1);
  EXPECT_EQ(g_interfaceType, 4);  // this run keeps its interface
  EXPECT_NE(Get("Hardware/sim.def").find("HardInterface 3"), std::string::npos);
}

TEST_F(SetupPagesTest, UsbUpdateReportsTheResult)
{
  profileMode_ = 1;
  g_interfaceType = 3;
  prefpage5 page(state_);
  page.Refresh();
  ASSERT_TRUE(page.UsbButton()->isVisibleTo(&page));
  EXPECT_EQ(page.UsbButton()->text(), "Update Link4208.bin");
  pageController_.usbResult = -1;
  page.UsbButton()->click();
  // The download runs on its own thread; its report comes back to the UI thread when it ends.
  JoinFirmwareWork();
  DrainUiCalls();
  EXPECT_EQ(pageController_.calls.back(), "UpdateUsbFirmware LINK4208.bin");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to update USB Controller: timeout"}));
}

TEST_F(SetupPagesTest, StartupScriptAndDeviceBoxes)
{
  profileMode_ = 1;
  prefpage5 page(state_);
  page.Refresh();
  Edit(page.StartupScriptBox(), "ramp*.vbs");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Character not allowed for Windows file name!"}));
  EXPECT_EQ(misc_, 0);
  Edit(page.StartupScriptBox(), "ramp.vbs");
  EXPECT_STREQ(settings_.startup_script, "ramp.vbs");
  EXPECT_EQ(misc_, 1);

  settings_.Enable_3Step = 0;
  page.DeviceBox(1057)->click();
  EXPECT_EQ(settings_.Enable_3Step, 1);
  EXPECT_EQ(controller_flag_, 1);
  EXPECT_FALSE(page.DeviceBox(1056)->isVisibleTo(&page));
}

TEST_F(SetupPagesTest, NewDefinitionAndDefaultDesktopAreWrittenAtOnce)
{
  profileMode_ = 1;
  std::strcpy(g_settingsFileNames.controllerDefinition, "sim");
  prefpage5 page(state_);
  page.Refresh();
  dialogs_.QueueReply(Typed(1, "lab2"));
  page.NewButton()->click();
  EXPECT_EQ(dialogs_.dialogs.back().text, "Please enter name for the new definition file");
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "lab2");
  EXPECT_NE(Get("Hardware/lab2.def").find("last_entry"), std::string::npos);
  EXPECT_NE(Get("startup.sta").find("lab2"), std::string::npos);
  EXPECT_EQ(page.DefinitionCombo()->currentText(), "lab2");
  EXPECT_EQ(exits_, 0);

  g_allowDualScreens = 1;
  page.SaveDesktopButton()->click();
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  const std::string name = FormatC("Defaults/default_dual%ix%i", size.width(), size.height());
  EXPECT_EQ(std::string(g_settingsFileNames.desktop), name);
  EXPECT_FALSE(Get(name + ".des").empty());
}

// A definition or start-up file that cannot be written is said with the system's reason, and
// nothing goes on as if it had been: NEW keeps the current name and start-up file, the interface
// and definition choices do not end the program (the next start would not know of them).
TEST_F(SetupPagesTest, DefinitionWritesThatFailAreSaidAndChangeNothing)
{
  profileMode_ = 1;
  g_interfaceType = 4;
  std::strcpy(g_settingsFileNames.controllerDefinition, "sim");
  Put("Hardware/lab.def", "x");
  Put("startup.sta", "start");
  // Tests run as root, whom permissions do not stop: folders stand where the files would go.
  QDir().mkpath(QString::fromStdString(Path("Hardware/lab2.def")));
  QDir().mkpath(QString::fromStdString(Path("Hardware/sim.def")));
  prefpage5 page(state_);
  page.Refresh();
  const std::string restart = "The program will now close.\nPlease restart to activate new definition file";

  dialogs_.QueueReply(Typed(1, "lab2"));
  page.NewButton()->click();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to write " + Path("Hardware/lab2.def") + ": Is a directory"});
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "sim");
  EXPECT_EQ(Get("startup.sta"), "start");

  boxes_.Clear();
  boxes_.QueueAnswer(kIdOk);
  g_profileModificationMode = 1;
  InSheet([](prefpage5& sheetPage) { Q_EMIT sheetPage.InterfaceCombo()->activated(2); });
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{restart, "Unable to write " + Path("Hardware/sim.def") + ": Is a directory"}));
  EXPECT_EQ(exits_, 0);
  EXPECT_EQ(g_interfaceType, 4);

  QFile::remove(QString::fromStdString(Path("startup.sta")));
  QDir().mkpath(QString::fromStdString(Path("startup.sta")));
  boxes_.Clear();
  boxes_.QueueAnswer(kIdOk);
  InSheet([](prefpage5& sheetPage) {
    const int lab = sheetPage.DefinitionCombo()->findText("lab");
    ASSERT_GE(lab, 0);
    sheetPage.DefinitionCombo()->setCurrentIndex(lab);
    Q_EMIT sheetPage.DefinitionCombo()->activated(lab);
  });
  g_profileModificationMode = 0;
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{restart, "Unable to write " + Path("startup.sta") + ": Is a directory"}));
  EXPECT_EQ(exits_, 0);
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "sim");
}

TEST_F(SetupPagesTest, OutputsPageTestsEditsAndTrial)
{
  g_controllerModel = 100;
  record_.calibration.values[kCalMaxXVolt] = 0.0f;
  CPrefPageCalibDAC page(state_);
  page.Refresh();
  EXPECT_FALSE(page.TestButton(1559)->isEnabled());
  EXPECT_EQ(page.Box(106)->text(), "0.0");
  EXPECT_FALSE(page.IsModified());
  EXPECT_EQ(controller_flag_, 0);

  pageController_.calls.clear();
  page.RampBox()->click();
  page.RampBox()->click();
  EXPECT_EQ(pageController_.calls, (std::vector<std::string>{"DefineTest 3", "DefineTest 0"}));

  g_controllerModel = 305;
  page.Refresh();
  pageController_.calls.clear();
  page.TestButton(1560)->click();
  page.TestButton(1561)->click();
  EXPECT_EQ(pageController_.calls,
            (std::vector<std::string>{"DefineTest 4", "DefineTest 5", "DefineTest 4", "DefineTest 6"}));

  Edit(page.Box(163), "1.25");
  EXPECT_FLOAT_EQ(io_.auxDacGain[2], 1.25f);
  EXPECT_EQ(controller_flag_, 1);
  EXPECT_TRUE(page.IsModified());

  const float liveGain = g_ioCalibration.auxDacGain[2];
  pageController_.calls.clear();
  page.OnApply();
  EXPECT_EQ(pageController_.calls, (std::vector<std::string>{"SendBufferParameters 0"}));
  EXPECT_FLOAT_EQ(g_ioCalibration.auxDacGain[2], liveGain);

  page.RampBox()->setChecked(true);
  pageController_.calls.clear();
  page.OnCancel();
  EXPECT_FALSE(page.RampBox()->isChecked());
  EXPECT_EQ(pageController_.calls, (std::vector<std::string>{"DefineTest 0"}));
}

// The value boxes of the scanner, inputs and outputs pages take a number when the operator leaves
// the box (or presses Enter), not on every keystroke: "-", "-1e" on the way to "-1e1" store nothing
// and say nothing, and a box only passed through keeps the stored value unrounded and unflagged. Text that is no number
// at that moment is refused: the stored value stays and is shown again in the page's own form, no change flag is raised
// and a message names the text and the kept value. A number is then taken, within the value's limits, and raises the
// page's flag; one held to a limit says so.
TEST_F(SetupPagesTest, ValueBoxesRefuseTextThatIsNoNumberWhenLeftNotWhileTyped)
{
  record_.calibration.values[kCalXSens0] = 123.375f;
  record_.calibration.values[kCalHysteresisX] = 1.5f;
  io_.auxDacGain[2] = 1.25f;
  io_.ApprDevMaxV = 150.0f;
  io_.servoAdcGain = 1.5f;
  ValuePages pages(state_);
  PrefPageRQNCal& scanner = pages.scanner;
  CPrefPageCalibDAC& outputs = pages.outputs;
  PrefPageCalibr& inputs = pages.inputs;
  struct Case {
    const char* name;
    QLineEdit* box;
    float* stored;
    int32_t* flag;
    const char* shown;      // the stored value as the page shows it
    float taken;            // what -1e1 becomes within the value's limits
    const char* least;      // the limit it was held to, or nullptr
    const char* unit = "";  // the unit the box's caption names
    const char* what = "";  // the value as its caption names it
  };
  const Case cases[] = {
      {"X first order", scanner.Box(1383), &record_.calibration.values[kCalXSens0], &scanner_, "123.4", 0.01f, "0.01",
       " A/V", "X first order"},
      {"hysteresis X", scanner.Box(106), &record_.calibration.values[kCalHysteresisX], &scanner_, "1.50", -10.0f,
       nullptr, " %"},
      {"DAC 8 gain", outputs.Box(163), &io_.auxDacGain[2], &controller_flag_, "1.2500", 0.1f, "0.1", "",
       "DAC 8 (Aux Out 1) Gain"},
      {"DAC 5 range", outputs.Box(1505), &io_.ApprDevMaxV, &controller_flag_, "150.00", 0.0f, "0", " V",
       "DAC 5 (Approach) Range +/-"},
      {"ADC 0 gain", inputs.Box(141), &io_.servoAdcGain, &controller_flag_, "1.5000", 0.1f, "0.1", "",
       "ADC 0 (Feedback) Gain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.box, nullptr);
    const float before = *c.stored;
    *c.flag = 0;
    boxes_.Clear();
    // Passed through without typing: the shown, rounded text is not taken and nothing is changed.
    EXPECT_EQ(c.box->text(), c.shown);
    Q_EMIT c.box->editingFinished();
    EXPECT_EQ(*c.stored, before);
    EXPECT_EQ(*c.flag, 0);
    for (const char* typing : {"-", "-1", "-1e"}) {
      c.box->setText(QString::fromLatin1(typing));
      Q_EMIT c.box->textEdited(c.box->text());
    }
    EXPECT_FLOAT_EQ(*c.stored, before) << "nothing is taken while the operator types";
    EXPECT_TRUE(boxes_.Boxes().empty());
    for (const char* typed : {"abc", "1.5x", ""}) {
      SCOPED_TRACE(typed);
      boxes_.Clear();
      c.box->setText(QString::fromLatin1(typed));
      Q_EMIT c.box->editingFinished();
      EXPECT_FLOAT_EQ(*c.stored, before);
      EXPECT_EQ(c.box->text(), c.shown);
      EXPECT_EQ(*c.flag, 0);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("\"") + typed +
                                                     "\" is not a number: the field keeps " + c.shown + c.unit + "."});
    }
    boxes_.Clear();
    Edit(c.box, "-1e1");
    EXPECT_FLOAT_EQ(*c.stored, c.taken);
    EXPECT_EQ(*c.flag, 1);
    if (c.least) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("\"-1e1\" is limited (") + c.what + " is at least " +
                                                     c.least + c.unit + "): " + c.what + " is set to " +
                                                     c.box->text().toStdString() + c.unit + "."});
    } else {
      EXPECT_TRUE(boxes_.Boxes().empty());
    }
  }
  EXPECT_TRUE(outputs.IsModified());
  EXPECT_TRUE(inputs.IsModified());
}

// A number beyond what a calibration value can be is brought within the value's limits, the box
// shows the value stored (a first-order twin too) and a line names the value by its caption and the limit: a scanner's
// sensitivities 0.01 to 100,000 A/V, second orders -100 to 100 A/V^2, the conversion coefficient 0.001 to 100,000, the
// servo gain multiplier 0.01 to 100; converter offsets -10 to 10 V, gains 0.1 to 10, output ranges
// 0 to 1000 V. A number within them is stored as typed and the box keeps the operator's text.
TEST_F(SetupPagesTest, NumbersBeyondACalibrationValuesLimitsAreBroughtWithinThemAndShown)
{
  float* p = record_.calibration.values;
  p[kCalXSens0] = 50.0f;
  p[kCalHysteresisY] = 2.5f;
  const ValuePages pages(state_);
  struct Case {
    const char* name;
    QLineEdit* box;
    const char* typed;
    float* stored;
    float expected;
    const char* shown;
    const char* end;        // the limit said, or nullptr for a number within them
    const char* unit = "";  // the unit the box's caption names
    const char* what = "";  // the value as its caption names it
    bool kept = false;      // the value was already at that limit: the field keeps it
  };
  const Case cases[] = {
      {"X first order 0", pages.scanner.Box(1383), "0", &p[kCalXSens0], 0.01f, "0.010000", "least 0.01", " A/V",
       "X first order"},
      {"X first order -1 at the least", pages.scanner.Box(1383), "-1", &p[kCalXSens0], 0.01f, "0.010000", "least 0.01",
       " A/V", "X first order", true},
      {"X first order 1e12", pages.scanner.Box(1383), "1e12", &p[kCalXSens0], 100000.0f, "100000.0", "most 100000",
       " A/V", "X first order"},
      {"Y first order -5", pages.scanner.Box(1385), "-5", &p[kCalYSens0], 0.01f, "0.010000", "least 0.01", " A/V",
       "Y first order"},
      {"X second order 1e12", pages.scanner.Box(1384), "1e12", &p[kCalXSens1], 100.0f, "100.0", "most 100", " A/V^2",
       "X second order"},
      {"Y second order -1e12", pages.scanner.Box(1386), "-1e12", &p[kCalYSens1], -100.0f, "-100.0", "least -100",
       " A/V^2", "Y second order"},
      {"Z 0", pages.scanner.Box(103), "0", &p[kCalZSens], 0.01f, "0.010000", "least 0.01", " A/V", "Z"},
      {"conversion 0", pages.scanner.Box(111), "0", &p[kCalConversion], 0.001f, "0.001000", "least 0.001", " nm/Volt",
       "Conversion coefficient"},
      {"servo gain multiplier 1e12", pages.scanner.Box(112), "1e12", &p[21], 100.0f, "100.0", "most 100", "",
       "Servo gain multiplier"},
      {"X second order within", pages.scanner.Box(1384), "-0.25", &p[kCalXSens1], -0.25f, "-0.25", nullptr},
      {"DAC 0 offset 1e12", pages.outputs.Box(128), "1e12", &p[16], 10.0f, "10.0000", "most 10", " V",
       "DAC 0 (SampleBias/FSP) Offset"},
      {"DAC 8 gain 0", pages.outputs.Box(163), "0", &io_.auxDacGain[2], 0.1f, "0.1000", "least 0.1", "",
       "DAC 8 (Aux Out 1) Gain"},
      {"DAC 2 range 1e12", pages.outputs.Box(106), "1e12", &p[kCalMaxXVolt], 1000.0f, "1000.0", "most 1000", " V",
       "DAC 2 (X) Range +/-"},
      {"DAC 4 range 0 (the page shows 0.0)", pages.outputs.Box(108), "0", &p[kCalMaxZVolt], 0.0f, "0", nullptr},
      {"ADC 0 offset -1e12", pages.inputs.Box(140), "-1e12", &io_.servoAdcOffset, -10.0f, "-10.0000", "least -10", " V",
       "ADC 0 (Feedback) Offset"},
      {"Aux In 10 gain 1e12", pages.inputs.Box(159), "1e12", &io_.auxInGain[7], 10.0f, "10.0000", "most 10", "",
       "ADC 3, Chan 4 (Aux In 10) Gain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.box, nullptr);
    boxes_.Clear();
    Edit(c.box, c.typed);
    EXPECT_FLOAT_EQ(*c.stored, c.expected);
    EXPECT_EQ(c.box->text(), c.shown);
    if (c.end) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("\"") + c.typed + "\" is limited (" + c.what +
                                                     " is at " + c.end + c.unit + "): " +
                                                     (c.kept ? "the field keeps " + std::string(c.shown) + c.unit
                                                             : c.what + std::string(" is set to ") + c.shown + c.unit) +
                                                     "."});
    } else {
      EXPECT_TRUE(boxes_.Boxes().empty());
    }
  }
  EXPECT_EQ(pages.scanner.Box(101)->text(), "100000.0") << "the first order's read-only twin";

  // A hysteresis above 10 % is not stored: the box shows the stored one again, by the program's
  // general value format (2.5 with three decimals), and a message says why. Nor is a number no float
  // holds, either side (it has no lower limit), refused as in every field before the hysteresis's
  // own rule: the box shows the stored one as the page shows it. Typed key by key into either box.
  p[kCalHysteresisX] = 2.5f;
  const struct {
    int box;
    const char* typed;
    const char* reason;
    const char* kept;
  } refusals[] = {
      {107, "12", "a hysteresis is at most 10 %", "2.500"},
      {107, "1e12", "a hysteresis is at most 10 %", "2.500"},
      {106, "1e39", "a number is within -3.40282e+38 to 3.40282e+38", "2.50"},
      {106, "-1e39", "a number is within -3.40282e+38 to 3.40282e+38", "2.50"},
      {107, "-1e39", "a number is within -3.40282e+38 to 3.40282e+38", "2.50"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(std::to_string(c.box) + " " + c.typed);
    boxes_.Clear();
    TypeKeysIntoField(pages.scanner.Box(c.box), c.typed);
    EXPECT_EQ(p[c.box == 106 ? kCalHysteresisX : kCalHysteresisY], 2.5f);
    EXPECT_EQ(pages.scanner.Box(c.box)->text(), c.kept);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("\"") + c.typed + "\" is refused (" + c.reason +
                                                   "): the field keeps " + c.kept + " %."});
  }
  // Within them any hysteresis is taken, a negative one too.
  boxes_.Clear();
  TypeKeysIntoField(pages.scanner.Box(106), "-25");
  EXPECT_EQ(p[kCalHysteresisX], -25.0f);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

}  // namespace
}  // namespace quorra::test
