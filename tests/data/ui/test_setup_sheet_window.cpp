// The setup sheet window on the offscreen platform: its six pages in tab order, OK running the
// shown pages, and what the Microscope and Misc options pages show from the working copies.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "../../platform/ui/modal_helpers.h"
#include "../../value_field_said.h"
#include "../settings_test_support.h"
#include "app/services.h"
#include "commands/setup_sheet_sequence.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/microscope_file.h"
#include "data/preference_sets.h"
#include "data/setup_sheet.h"
#include "data/ui/setup_controller_page.h"
#include "data/ui/setup_inputs_page.h"
#include "data/ui/setup_microscope_page.h"
#include "data/ui/setup_misc_page.h"
#include "data/ui/setup_sheet.h"
#include "platform/cformat.h"
#include "platform/dialog_service.h"
#include "scripting/automation_object.h"

namespace quorra::test {
namespace {

class SetupSheetWindowTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    SettingsTest::SetUp();
    g_profileModificationMode = 0;
    g_resetToolbars = 0;
    CopyField(g_settingsFileNames.microscopeDefinition, "head");
    SaveMicroscopeFile(Buffer(0), "head");
    for (int b = 0; b < MaxBuffers; ++b) InitBufferScanRange(Buffer(b));
  }
  void TearDown() override { SettingsTest::TearDown(); }
};

// The value written after `key` in a settings file (keys padded to 14 columns, a longer or
// as long key followed directly by its value), "" when the key is absent.
std::string ValueOf(const std::string& text, const std::string& key)
{
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key, 0) != 0) continue;
    if (key.size() < 14 && line.size() > key.size() && line[key.size()] != ' ') continue;
    std::istringstream rest(line.substr(key.size()));
    std::string value;
    rest >> value;
    return value;
  }
  return {};
}

// Another controller definition file or interface takes effect at the next start. With changes
// pending in the sheet (a device ticked on the same page, a scanner coefficient typed), the sheet
// closes first with its own question, shown before the program ends: Yes discards them, No applies
// them. The files the next start reads then hold the choice, and nothing is written after the end.
TEST_F(SetupSheetWindowTest, DefinitionOrInterfaceChoiceClosesTheSheetWithItsQuestionBeforeTheEnd)
{
  InstallSetupSheetWindow();
  const std::string restart = "The program will now close.\nPlease restart to activate new definition file";
  const std::string discard = "Do you want to discard the changes you made ?";
  const std::string scannerFile = CalibrationFilePath(Buffer(0).op_mode, g_settingsFileNames.scannerCalibration);
  struct Ending : ShellServicesStandIn {
    void EndProgram() override { atEnd(); }
    std::function<void()> atEnd;
  } ending;
  struct AtEnd {
    int ends = 0;
    int sheetOpen = -1;
    std::vector<std::string> asked;
    std::string definition, lab, startup, scanner;
  } seen;
  ending.atEnd = [&] {
    ++seen.ends;
    seen.sheetOpen = g_setupOpen;
    seen.asked = BoxTexts();
    seen.definition = Get("Hardware/default.def");
    seen.lab = Get("Hardware/lab.def");
    seen.startup = Get("startup.sta");
    seen.scanner = ReadBytes(scannerFile);
  };
  RegisterShellServices(&ending);
  for (const bool interfaceChoice : {false, true}) {
    for (const int answer : {kIdYes, kIdNo}) {
      SCOPED_TRACE(std::string(interfaceChoice ? "interface" : "definition") + (answer == kIdYes ? ", Yes" : ", No"));
      seen = AtEnd{};
      g_profileModificationMode = 1;
      g_interfaceType = 4;
      g_scanSettings.Enable_DCmotor = 0;
      Buffer(0).calibration.values[kCalXSens0] = 50.0f;
      for (int b = 1; b < MaxBuffers; ++b) Buffer(b).calibration = Buffer(0).calibration;
      CopyField(g_settingsFileNames.controllerDefinition, "default");
      ASSERT_EQ(SaveControllerDefinition(Buffer(0), g_scanSettings, "default"), 0);
      ASSERT_EQ(SaveControllerDefinition(Buffer(0), g_scanSettings, "lab"), 0);
      ASSERT_EQ(SaveCalibrationFile(Buffer(0), g_scanSettings, g_settingsFileNames.scannerCalibration), 0);
      const std::string labBefore = Get("Hardware/lab.def");
      boxes_.Clear();
      boxes_.QueueAnswer(kIdOk);
      boxes_.QueueAnswer(answer);
      bool closed = false;
      quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
        auto* coefficient = sheet->Tabs()->widget(0)->findChild<QLineEdit*>("1383");
        ASSERT_NE(coefficient, nullptr);
        coefficient->setText("123.4");
        coefficient->setModified(true);
        Q_EMIT coefficient->editingFinished();
        sheet->Tabs()->setCurrentIndex(2);
        auto* page = sheet->findChild<prefpage5*>();
        ASSERT_NE(page, nullptr);
        page->DeviceBox(1007)->click();
        if (interfaceChoice) {
          page->InterfaceCombo()->setCurrentIndex(2);  // "USB-1"
          Q_EMIT page->InterfaceCombo()->activated(2);
        } else {
          const int lab = page->DefinitionCombo()->findText("lab");
          ASSERT_GE(lab, 0);
          page->DefinitionCombo()->setCurrentIndex(lab);
          Q_EMIT page->DefinitionCombo()->activated(lab);
        }
        closed = !sheet->isVisible();
        if (sheet->isVisible()) sheet->findChild<QPushButton*>("sheetCancel")->click();
      });
      RunSetupSheet();
      const bool applied = answer == kIdNo;
      EXPECT_TRUE(closed) << "the choice closes the sheet";
      ASSERT_EQ(seen.ends, 1);
      EXPECT_EQ(seen.sheetOpen, 0) << "the sheet has closed before the end";
      EXPECT_EQ(seen.asked, (std::vector<std::string>{restart, discard}));
      EXPECT_EQ(ValueOf(seen.definition, "HardInterface"), interfaceChoice ? "3" : "4");
      EXPECT_EQ(ValueOf(seen.definition, "Enable_DCmotor"), applied ? "TRUE" : "FALSE");
      EXPECT_EQ(seen.lab, labBefore);
      // The start-up file names the chosen definition for the next start.
      if (!interfaceChoice) {
        EXPECT_EQ(ValueOf(seen.startup, "Cntr_def_file").rfind("lab", 0), 0u) << ValueOf(seen.startup, "Cntr_def_file");
      }
      EXPECT_EQ(ValueOf(seen.scanner, "x_v_to_angs_0"), applied ? "123.400002" : "50.000000");
      EXPECT_EQ(g_interfaceType, 4) << "this run keeps its interface";
      // Nothing after the end: no further question, no file written again.
      EXPECT_EQ(BoxTexts(), seen.asked);
      EXPECT_EQ(Get("Hardware/default.def"), seen.definition);
      EXPECT_EQ(ReadBytes(scannerFile), seen.scanner);
      EXPECT_EQ(g_setupOpen, 0);
    }
  }
  g_profileModificationMode = 0;
}

TEST_F(SetupSheetWindowTest, SixPagesInTabOrderAndOkAppliesTheEdits)
{
  InstallSetupSheetWindow();
  QStringList captions;
  quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
    for (int i = 0; i < sheet->Tabs()->count(); ++i) captions << sheet->Tabs()->tabText(i);
    sheet->Tabs()->setCurrentIndex(5);
    auto* type = sheet->Tabs()->widget(5)->findChild<QComboBox*>("ctl1582");
    ASSERT_NE(type, nullptr);
    type->setCurrentIndex(3);
    Q_EMIT type->activated(3);
    sheet->findChild<QPushButton*>("sheetOk")->click();
  });
  RunSetupSheet();
  EXPECT_EQ(captions, (QStringList{"Scanner && Preamp Calibration", "Microscope", "Controller Definition",
                                   "Inputs Calibration", "Outputs Calibration", "Misc. Options"}));
  EXPECT_EQ(g_scanSettings.Combine_files, 0);
  EXPECT_EQ(g_scanSettings.SaveAsASCII, 1);
  EXPECT_EQ(g_setupOpen, 0);
}

// OK with a file it has to write that cannot be written says so, with the system's reason, and
// keeps the sheet open with the change in it rather than closing as if saved.
TEST_F(SetupSheetWindowTest, OkWithAFileThatCannotBeWrittenKeepsTheSheetOpen)
{
  InstallSetupSheetWindow();
  struct Case {
    const char* name;
    int tab;
    const char* box;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"scanner calibration", 0, "1383",
       CalibrationFilePath(Buffer(0).op_mode, g_settingsFileNames.scannerCalibration)},
      {"microscope file", 1, "ctl1906", Path("Hardware/head.mic")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tests run as root, whom permissions do not stop: a folder stands where the file goes.
    QFile::remove(QString::fromStdString(c.file));
    QDir().mkpath(QString::fromStdString(c.file));
    bool openAfterOk = false;
    std::vector<std::string> said;
    quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
      sheet->Tabs()->setCurrentIndex(c.tab);
      auto* box = sheet->Tabs()->widget(c.tab)->findChild<QLineEdit*>(c.box);
      ASSERT_NE(box, nullptr);
      box->setText("7.25");
      box->setModified(true);
      Q_EMIT box->editingFinished();
      boxes_.Clear();
      sheet->findChild<QPushButton*>("sheetOk")->click();
      openAfterOk = sheet->isVisible();
      said = BoxTexts();
      boxes_.QueueAnswer(kIdYes);  // discard the changes
      if (sheet->isVisible()) sheet->findChild<QPushButton*>("sheetCancel")->click();
    });
    RunSetupSheet();
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(said, std::vector<std::string>{"Unable to write " + c.file + ": Is a directory"});
    EXPECT_TRUE(QDir(QString::fromStdString(c.file)).exists());
    QDir(QString::fromStdString(c.file)).removeRecursively();
  }
  EXPECT_EQ(g_setupOpen, 0);
}

// NEW on the Microscope page names a new file: OK writes the changed values into it, and the file
// in use until then keeps its own.
TEST_F(SetupSheetWindowTest, MicroscopeNewFileTakesTheChangesAndTheOldFileKeepsItsOwn)
{
  InstallSetupSheetWindow();
  g_profileModificationMode = 1;
  TestDialogService dialogs;
  ScopedDialogService scopedDialogs(dialogs);
  DialogReply typed;
  typed.result = 1;
  typed.typed = "lab2";
  dialogs.QueueReply(typed);
  const std::string before = Get("Hardware/head.mic");
  ASSERT_EQ(before.find("7.250000"), std::string::npos);
  quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
    sheet->Tabs()->setCurrentIndex(1);
    QWidget* page = sheet->Tabs()->widget(1);
    page->findChild<QPushButton*>("ctl1569")->click();
    auto* gain = page->findChild<QLineEdit*>("ctl1906");
    gain->setText("7.25");
    gain->setModified(true);
    Q_EMIT gain->editingFinished();
    sheet->findChild<QPushButton*>("sheetOk")->click();
  });
  RunSetupSheet();
  EXPECT_EQ(Get("Hardware/head.mic"), before);
  EXPECT_NE(Get("Hardware/lab2.mic").find("Deflect_gain  7.250000"), std::string::npos);
  EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "lab2");
  EXPECT_TRUE(BoxTexts().empty());
}

// The three NEW buttons name a file in "Hardware/" by the name typed and the command's suffix (the
// scanner calibration's by the mode, ".stm" for STM). A file standing there is replaced only after
// the question that names it, and the file it names is the one whose bytes change; No asks for the
// name again with the typed one, and a cancelled request then changes no byte. A name in another
// letter case lands on the file of that name; the typed case wins between two spellings.
TEST_F(SetupSheetWindowTest, NewNamesAskBeforeReplacingTheFileTheyWrite)
{
  InstallSetupSheetWindow();
  struct Command {
    const char* what;
    int tab;
    const char* button;
    const char* suffix;
    char* name;  // the current name the file is written under
    const char* before;
  };
  const Command commands[] = {
      {"scanner calibration", 0, "1568", ".stm", g_settingsFileNames.scannerCalibration, "default"},
      {"approach definition", 1, "ctl1569", ".mic", g_settingsFileNames.microscopeDefinition, "head"},
      {"controller definition", 2, "1568", ".def", g_settingsFileNames.controllerDefinition, "sim"},
  };
  struct Row {
    const char* what;
    std::vector<std::string> standing;  // files in "Hardware/" before, without the suffix
    std::vector<std::string> typed;     // one name per request; "" cancels it; "+" stands for the suffix
    std::vector<int> answers;           // to the questions, in turn
    std::vector<std::string> asked;     // the files the questions name, without the suffix
    std::string written;                // the file whose bytes change, without the suffix; "" none
    // What the controller definition asks and writes instead, its name cut at an extension of up
    // to three characters as the next start reads it.
    std::optional<std::pair<std::vector<std::string>, std::string>> cut = std::nullopt;
  };
  const Row rows[] = {
      {"a new name", {"lab"}, {"lab2"}, {}, {}, "lab2"},
      {"an existing file, Yes", {"lab"}, {"lab"}, {kIdYes}, {"lab"}, "lab"},
      {"an existing file, No, then Cancel", {"lab"}, {"lab", ""}, {kIdNo}, {"lab"}, ""},
      {"an existing file, No, then another name", {"lab"}, {"lab", "lab3"}, {kIdNo}, {"lab"}, "lab3"},
      {"the name of a file in another case", {"sim2"}, {"SIM2"}, {kIdYes}, {"sim2"}, "sim2"},
      {"two files that differ only in case", {"Sim2", "sim2"}, {"sim2"}, {kIdYes}, {"sim2"}, "sim2"},
      {"a dotted name beside the undotted one", {"x"}, {"x.01"}, {kIdYes}, {}, "x.01", {{{"x"}, "x"}}},
      {"a dotted name that exists",
       {"x", "x.2024"},
       {"x.2024", "x.2024"},
       {kIdNo, kIdYes},
       {"x.2024", "x.2024"},
       "x.2024"},
      {"the suffix typed too", {"lab"}, {"lab+"}, {kIdYes}, {}, "lab+", {{{"lab"}, "lab"}}},
  };
  const std::string hardware = Path("Hardware/");
  auto filesIn = [&] {
    std::map<std::string, std::string> files;
    for (const QString& f : QDir(QString::fromStdString(hardware)).entryList(QDir::Files))
      files[f.toStdString()] = Get("Hardware/" + f.toStdString());
    return files;
  };
  g_profileModificationMode = 1;
  Buffer(0).op_mode = 'S';
  for (const Command& command : commands) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(command.what) + ": " + row.what);
      auto withSuffix = [&](std::string name) {
        if (!name.empty() && name.back() == '+') name.replace(name.size() - 1, 1, command.suffix);
        return name;
      };
      QDir(QString::fromStdString(hardware)).removeRecursively();
      QDir().mkpath(QString::fromStdString(hardware));
      ASSERT_EQ(SaveMicroscopeFile(Buffer(0), "head"), 0);
      for (const std::string& name : row.standing) Put("Hardware/" + name + command.suffix, "someone's " + name);
      CopyField(g_settingsFileNames.scannerCalibration, "default");
      CopyField(g_settingsFileNames.microscopeDefinition, "head");
      CopyField(g_settingsFileNames.controllerDefinition, "sim");
      const std::map<std::string, std::string> before = filesIn();
      TestDialogService dialogs;
      ScopedDialogService scopedDialogs(dialogs);
      for (const std::string& typed : row.typed) {
        DialogReply reply;
        reply.result = typed.empty() ? 27 : 1;
        reply.typed = withSuffix(typed);
        dialogs.QueueReply(reply);
      }
      boxes_.Clear();
      for (int answer : row.answers) boxes_.QueueAnswer(answer);

      quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
        sheet->Tabs()->setCurrentIndex(command.tab);
        auto* button = sheet->Tabs()->widget(command.tab)->findChild<QPushButton*>(command.button);
        ASSERT_NE(button, nullptr);
        button->click();
        sheet->findChild<QPushButton*>("sheetOk")->click();
      });
      RunSetupSheet();

      const bool cut = command.suffix == std::string(".def") && row.cut;
      const std::vector<std::string>& asked = cut ? row.cut->first : row.asked;
      const std::string& writtenName = cut ? row.cut->second : row.written;
      std::vector<std::string> questions;
      for (const std::string& name : asked)
        questions.push_back(hardware + name + command.suffix + " already exists! Overwrite ?");
      EXPECT_EQ(BoxTexts(), questions);
      EXPECT_EQ(dialogs.dialogs.size(), row.typed.size());
      for (size_t i = 1; i < std::min(row.typed.size(), dialogs.dialogs.size()); ++i)
        EXPECT_EQ(dialogs.dialogs[i].answer, withSuffix(row.typed[i - 1])) << "asked again with the name typed";
      const std::string written = writtenName.empty() ? "" : withSuffix(writtenName) + command.suffix;
      const std::map<std::string, std::string> after = filesIn();
      for (const auto& [file, bytes] : before) {
        if (file != written) {
          EXPECT_EQ(after.count(file) ? after.at(file) : "(gone)", bytes) << file;
        }
      }
      if (!written.empty()) {
        EXPECT_TRUE(after.count(written)) << written;
        if (after.count(written)) {
          EXPECT_NE(after.at(written), before.count(written) ? before.at(written) : "") << written;
        }
      }
      EXPECT_EQ(after.size(), before.size() + (written.empty() || before.count(written) ? 0 : 1));
      EXPECT_STREQ(command.name, writtenName.empty() ? command.before : withSuffix(writtenName).c_str());
    }
  }
  g_profileModificationMode = 0;
}

// Enter in a box whose text is no number refuses the text with its message and keeps the sheet
// open: the default OK button does not take that Enter. Enter after a number still closes the
// sheet with OK, the number taken.
TEST_F(SetupSheetWindowTest, EnterOnRefusedTextKeepsTheSheetOpen)
{
  InstallSetupSheetWindow();
  struct Seen {
    bool hadFocus = false;
    bool open = false;
    std::vector<std::string> messages;
    QString shown;
  } refused;
  bool accepted = false;
  float taken = 0.0f;
  quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
    QObject::connect(sheet, &QDialog::accepted, [&] { accepted = true; });
    auto* box = sheet->Tabs()->widget(0)->findChild<QLineEdit*>("1383");  // X first order
    ASSERT_NE(box, nullptr);
    const QString stored = box->text();
    sheet->activateWindow();
    box->setFocus();
    QApplication::processEvents();
    refused.hadFocus = box->hasFocus();
    auto enter = [&](const char* text) {
      box->setText(QString::fromLatin1(text));
      box->setModified(true);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(box, &press);
    };
    boxes_.Clear();
    enter("abc");
    refused.open = sheet->isVisible() && !accepted;
    refused.messages = BoxTexts();
    refused.shown = box->text();
    if (refused.shown != stored) refused.shown += " (stored " + stored + ")";
    enter("250");
    taken = g_setupRecord.calibration.values[kCalXSens0];
    if (sheet->isVisible()) sheet->findChild<QPushButton*>("sheetCancel")->click();
  });
  RunSetupSheet();
  ASSERT_TRUE(refused.hadFocus) << "the box has the keyboard as the operator types into it";
  EXPECT_TRUE(refused.open) << "the sheet stays open after the refusal";
  ASSERT_EQ(refused.messages.size(), 1u);
  EXPECT_EQ(refused.messages[0].rfind("\"abc\" is not a number: the field keeps ", 0), 0u) << refused.messages[0];
  EXPECT_EQ(refused.shown.toStdString().find("(stored"), std::string::npos) << refused.shown.toStdString();
  EXPECT_TRUE(accepted) << "Enter after a number is OK";
  EXPECT_FLOAT_EQ(taken, 250.0f);
  EXPECT_EQ(g_setupOpen, 0);
}

// The six page tabs are all in view side by side: none hides behind the tab bar's scroll arrows,
// where "Outputs Calibration" and "Misc. Options" were.
TEST_F(SetupSheetWindowTest, EveryPageTabIsInView)
{
  InstallSetupSheetWindow();
  QStringList hidden;
  int tabs = 0;
  quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
    QApplication::processEvents();
    const QTabBar* bar = sheet->Tabs()->tabBar();
    tabs = bar->count();
    for (int i = 0; i < bar->count(); ++i) {
      const QRect tab = bar->tabRect(i);
      const QRect onSheet(bar->mapTo(sheet, tab.topLeft()), tab.size());
      if (!bar->rect().contains(tab) || !sheet->rect().contains(onSheet)) hidden << bar->tabText(i);
    }
    sheet->findChild<QPushButton*>("sheetCancel")->click();
  });
  RunSetupSheet();
  EXPECT_EQ(tabs, 6);
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
}

TEST_F(SetupSheetWindowTest, MicroscopePageShowsTheControlsOfTheWorkingDevice)
{
  Buffer(0).op_mode = 'S';
  OpenSetupSheet();
  PrefPage3 page;
  auto radio = [&](int id) { return static_cast<QRadioButton*>(page.Control(id)); };
  auto label = [&](const char* name) { return page.findChild<QLabel*>(name); };
  // The heading over the permitted minimum and maximum of the DC motor's check values.
  auto headingShown = [&] {
    for (QLabel* l : page.findChildren<QLabel*>())
      if (l->text() == "Permitted Values   Minimum    Maximum") return l->isVisibleTo(&page);
    ADD_FAILURE() << "no permitted-values heading";
    return false;
  };

  g_setupApproach.values[0] = 4.0f;
  page.Refresh();
  EXPECT_FALSE(headingShown());
  EXPECT_TRUE(radio(123)->isChecked()) << "stick-slip shares the third button";
  EXPECT_EQ(radio(123)->text(), "3 Stepper");
  EXPECT_FALSE(radio(120)->isVisibleTo(&page));
  EXPECT_FALSE(page.Control(107)->isVisibleTo(&page));
  EXPECT_EQ(label("samplesLabel")->text(), "Incremental Range");
  EXPECT_EQ(label("unit112")->text(), "nm");

  // The stepper motor shows its micrometres per step without limits, and no heading for any.
  g_setupApproach.values[0] = 6.0f;
  page.Refresh();
  EXPECT_TRUE(radio(121)->isChecked());
  EXPECT_EQ(label("label107")->text(), QString::fromUtf8("\u00B5m Per Step"));
  EXPECT_FALSE(label("max107")->isVisibleTo(&page));
  EXPECT_FALSE(page.Control(111)->isVisibleTo(&page));
  EXPECT_FALSE(headingShown());

  g_setupApproach.values[0] = 3.0f;
  page.Refresh();
  EXPECT_TRUE(headingShown());
  EXPECT_TRUE(radio(122)->isChecked());
  EXPECT_TRUE(page.Control(111)->isVisibleTo(&page));
  EXPECT_EQ(label("checksLabel")->text(),
            "#times computer checks that tunnel position has been reached, before alerting user and stopping.");
  EXPECT_EQ(label("max111")->text(), "100.00");

  g_setupApproach.values[0] = 1.0f;
  g_setupApproach.values[4] = 20000.0f;
  page.Refresh();
  EXPECT_TRUE(page.Control(110)->isVisibleTo(&page));
  EXPECT_EQ(label("label109")->text(), QString::fromUtf8("phase delay [\u00B5sec]"));
  page.OnOk();
  EXPECT_EQ(static_cast<QLineEdit*>(page.Control(109))->text(), "10000.00");

  // Buttons are locked and NEW hidden outside profile-modification mode.
  EXPECT_FALSE(page.Control(1569)->isVisibleTo(&page));
  EXPECT_FALSE(radio(122)->isEnabled());
  g_profileModificationMode = 1;
  g_setupSettings.Enable_DCmotor = 1;
  page.Refresh();
  EXPECT_TRUE(page.Control(1569)->isVisibleTo(&page));
  EXPECT_TRUE(radio(122)->isEnabled());
  EXPECT_FALSE(radio(121)->isEnabled());
  CloseSetupSheet(0);
}

// Clicking the device button that is already chosen changes nothing, so Cancel closes the sheet
// without asking whether to discard changes; choosing another device does ask.
TEST_F(SetupSheetWindowTest, MicroscopeDeviceButtonAlreadyChosenIsNoChange)
{
  InstallSetupSheetWindow();
  g_profileModificationMode = 1;
  g_scanSettings.Enable_Stmotor = g_scanSettings.Enable_DCmotor = g_scanSettings.Enable_3Step = 1;
  struct Case {
    float code;
    int button;
    bool asked;
  };
  const Case cases[] = {{6, 121, false}, {3, 122, false}, {2, 123, false}, {3, 121, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    g_approachParameters[0].values[0] = c.code;
    boxes_.Clear();
    boxes_.QueueAnswer(kIdNo);  // keep the changes if asked
    quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
      sheet->Tabs()->setCurrentIndex(1);
      auto* button = sheet->Tabs()->widget(1)->findChild<QRadioButton*>(QString("ctl%1").arg(c.button));
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(button->isEnabled());
      button->click();
      sheet->findChild<QPushButton*>("sheetCancel")->click();
    });
    RunSetupSheet();
    EXPECT_EQ(BoxTexts(), c.asked ? std::vector<std::string>{"Do you want to discard the changes you made ?"}
                                  : std::vector<std::string>{});
  }
  g_profileModificationMode = 0;
}

// The Microscope page's value edits take a number when the operator leaves the edit, not on every
// keystroke ("-" on the way to a number is not 0), nor when the edit was only passed through. Text
// that is no number is refused: the working value stays and is shown again ("%4.2f", the deflection
// gain "%0.2f", the incremental range "%0.1f"), the sheet is not marked changed and a message names
// the text and the kept value. A number is taken; a negative incremental range becomes 1, is
// shown "%0.3f" and said.
TEST_F(SetupSheetWindowTest, MicroscopeEditsRefuseTextThatIsNoNumberWhenLeft)
{
  CurrentRecord().range_z = 100.0f;
  CurrentRecord().calibration.values[kCalZSens] = 20.0f;  // largest incremental range 100 nm
  OpenSetupSheet();
  g_setupApproach.values[0] = 1.0f;  // inchworm: ramp, phase delay and incremental range
  g_setupApproach.values[4] = 500.0f;
  g_setupApproach.values[14] = 40.0f;
  g_setupDeflectionGain = 2.5f;
  PrefPage3 page;
  page.Refresh();
  auto edit = [&](int id) { return static_cast<QLineEdit*>(page.Control(id)); };
  struct Case {
    int id;
    std::function<float()> stored;
    const char* shown;
    const char* number;
    float taken;
    const char* shownTaken;
    const char* said;       // nullptr: nothing
    const char* unit = "";  // the unit beside the box
  };
  const Case cases[] = {
      {109, [] { return g_setupApproach.values[4]; }, "500.00", "5000", 5000.0f, "5000", nullptr, " \xB5sec"},
      {1906, [] { return g_setupDeflectionGain; }, "2.50", "0.75", 0.75f, "0.75", nullptr},
      {112, [] { return g_setupApproach.values[14]; }, "40.0", "-3", 1.0f, "1.000",
       "\"-3\" is limited (a negative incremental range is taken as 1 nm): the incremental range is set to 1.000 nm.",
       " nm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QLineEdit* box = edit(c.id);
    ASSERT_NE(box, nullptr);
    const float before = c.stored();
    g_setupChangedMicroscope = 0;
    boxes_.Clear();
    EXPECT_EQ(box->text(), c.shown);
    Q_EMIT box->editingFinished();  // passed through without typing
    EXPECT_EQ(g_setupChangedMicroscope, 0);
    box->setText("-");
    Q_EMIT box->textEdited(box->text());
    EXPECT_EQ(c.stored(), before) << "nothing is taken while the operator types";
    for (const char* typed : {"abc", "1.5x"}) {
      SCOPED_TRACE(typed);
      boxes_.Clear();
      box->setText(typed);
      Q_EMIT box->editingFinished();
      EXPECT_EQ(c.stored(), before);
      EXPECT_EQ(box->text(), c.shown);
      EXPECT_EQ(g_setupChangedMicroscope, 0);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("\"") + typed +
                                                     "\" is not a number: the field keeps " + c.shown + c.unit + "."});
    }
    boxes_.Clear();
    box->setText(c.number);
    Q_EMIT box->editingFinished();
    EXPECT_FLOAT_EQ(c.stored(), c.taken);
    EXPECT_EQ(box->text(), c.shownTaken);
    EXPECT_EQ(g_setupChangedMicroscope, 1);
    EXPECT_EQ(BoxTexts(), c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
  g_setupChangedMicroscope = 0;  // closed as Cancel without a question
  CloseSetupSheet(0);
}

// A number typed into a Microscope page edit beyond its value's limits is brought within them as
// the edit is left, the edit shows the value stored ("%4.2f") and a line names the value and the limit; a number
// within them is stored as typed without a word. The DC motor's checks and samples averaged are held
// to 1 to 100, the inchworm's phase delay to 1 to ten times its shown 1000. The stepper devices'
// "um Per Step" has no limits: any number is stored (the automatic ramp amplitude's 0 to 2 x 100 V
// are not its own), and only a text that is no float is refused.
TEST_F(SetupSheetWindowTest, MicroscopeEditsBringANumberWithinItsLimitsAndShowIt)
{
  CurrentRecord().calibration.values[kCalMaxZVolt] = 100.0f;
  OpenSetupSheet();
  PrefPage3 page;
  struct Case {
    float device;
    int id;
    int value;
    const char* typed;
    float stored;
    const char* shown;
    const char* end;        // the limit said, or nullptr
    const char* unit = "";  // the unit the box's caption names
    const char* what = "";  // the value as the message names it
  };
  const Case cases[] = {
      {6.0f, 107, 2, "1e12", 1e12f, "1e12", nullptr},
      {6.0f, 107, 2, "150", 150.0f, "150", nullptr},
      {2.0f, 107, 2, "1e12", 1e12f, "1e12", nullptr},
      {2.0f, 107, 2, "250", 250.0f, "250", nullptr},
      {3.0f, 111, 10, "500", 100.0f, "100.00", "most 100", "", "the number of checks"},
      {3.0f, 112, 11, "0", 1.0f, "1.00", "least 1", "", "the number of samples averaged"},
      {1.0f, 109, 4, "20000", 10000.0f, "10000.00", "most 10000", " \xB5sec", "the phase delay"},
      {1.0f, 109, 4, "5000", 5000.0f, "5000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    g_setupApproach.values[0] = c.device;
    page.Refresh();
    auto* box = static_cast<QLineEdit*>(page.Control(c.id));
    ASSERT_TRUE(box->isVisibleTo(&page));
    boxes_.Clear();
    box->setText(c.typed);
    Q_EMIT box->editingFinished();
    EXPECT_FLOAT_EQ(g_setupApproach.values[c.value], c.stored);
    EXPECT_EQ(box->text(), c.shown);
    if (c.end) {
      EXPECT_EQ(BoxTexts(),
                std::vector<std::string>{std::string("\"") + c.typed + "\" is limited (" + c.what + " is at " + c.end +
                                         c.unit + "): " + c.what + " is set to " + c.shown + c.unit + "."});
    } else {
      EXPECT_TRUE(boxes_.Boxes().empty());
    }
  }
  // A stepper's micrometres per step that is no length above 0, or a number no float can hold (either
  // side, before the step length's own rule), is refused and the value kept, for either stepper
  // device: typed key by key.
  const struct {
    float device;
    const char* typed;
    const char* reason;
  } refusals[] = {
      {6.0f, "1e39", "a number is within -3.40282e+38 to 3.40282e+38"},
      {6.0f, "-5", "a step length is above 0 \xB5m"},
      {6.0f, "-1e12", "a step length is above 0 \xB5m"},
      {2.0f, "0", "a step length is above 0 \xB5m"},
      {2.0f, "-1e39", "a number is within -3.40282e+38 to 3.40282e+38"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.typed);
    g_setupApproach.values[0] = c.device;
    g_setupApproach.values[2] = 2.5f;
    page.Refresh();
    auto* perStep = static_cast<QLineEdit*>(page.Control(107));
    boxes_.Clear();
    TypeKeysIntoField(perStep, c.typed);
    EXPECT_FLOAT_EQ(g_setupApproach.values[2], 2.5f);
    EXPECT_EQ(perStep->text(), "2.50");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string("\"") + c.typed + "\" is refused (" + c.reason +
                                                   "): the field keeps 2.50 \xB5m."});
  }
  g_setupChangedMicroscope = 0;  // closed as Cancel without a question
  CloseSetupSheet(0);
}

// The Microscope page's Apply sends the working approach values to the controller, with them and
// the working gain in the live row for that moment, and writes them into the microscope file in
// use; afterwards the live row and gain are what they were. A file that cannot be written is said.
TEST_F(SetupSheetWindowTest, MicroscopeApplySendsTheWorkingValuesWritesTheFileAndKeepsTheLiveRow)
{
  InstallSetupSheetWindow();
  struct ApproachController : RecordingController {
    void DefineApproach(int32_t direction, int32_t command) override
    {
      const float* live = g_approachParameters[0].values;
      calls.push_back(FormatC("DefineApproach %i %i: device %g, per step %g, gain %g", direction, command,
                              double(live[0]), double(live[2]), double(g_deflectionGain)));
    }
  } controller;
  CControllerBase* previous = g_controller;
  g_controller = &controller;
  g_approachParameters[0].values[0] = 6.0f;  // stepper motor
  g_approachParameters[0].values[2] = 1.5f;
  g_deflectionGain = 4.0f;
  ASSERT_EQ(SaveMicroscopeFile(Buffer(0), "head"), 0);
  const std::string file = Path("Hardware/head.mic");
  // The value of `key` in the stepper motor's block of the microscope file.
  auto stepperValue = [](const std::string& text, const std::string& key) {
    // The block runs from its tag line to the next one.
    const size_t block = text.find("Appr_dev_tag");
    const size_t stepper = text.find('\n', text.find("Appr_dev_tag  6"));
    if (block == std::string::npos || stepper == std::string::npos) return std::string();
    const std::string rest = text.substr(stepper);
    return ValueOf(rest.substr(0, rest.find("Appr_dev_tag")), key);
  };
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "file written" : "file that cannot be written");
    if (!writable) {
      // Tests run as root, whom permissions do not stop: a folder stands where the file goes.
      QFile::remove(QString::fromStdString(file));
      QDir().mkpath(QString::fromStdString(file));
    }
    std::vector<std::string> sent, said;
    float liveStep = 0.0f, liveGain = 0.0f;
    std::string written;
    quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
      sheet->Tabs()->setCurrentIndex(1);
      QWidget* page = sheet->Tabs()->widget(1);
      for (auto [box, text] : {std::pair{"ctl107", "0.35"}, {"ctl1906", "7.25"}}) {
        auto* edit = page->findChild<QLineEdit*>(box);
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        edit->setModified(true);
        Q_EMIT edit->editingFinished();
      }
      controller.calls.clear();
      boxes_.Clear();
      sheet->findChild<QPushButton*>("sheetApply")->click();
      sent = controller.calls;
      said = BoxTexts();
      liveStep = g_approachParameters[0].values[2];
      liveGain = g_deflectionGain;
      written = writable ? Get("Hardware/head.mic") : std::string();
      boxes_.QueueAnswer(kIdYes);  // discard what OK would apply
      sheet->findChild<QPushButton*>("sheetCancel")->click();
    });
    RunSetupSheet();
    EXPECT_EQ(sent, std::vector<std::string>{"DefineApproach 0 0: device 6, per step 0.35, gain 7.25"});
    EXPECT_FLOAT_EQ(liveStep, 1.5f);
    EXPECT_FLOAT_EQ(liveGain, 4.0f);
    if (writable) {
      EXPECT_TRUE(said.empty());
      EXPECT_EQ(ValueOf(written, "Deflect_gain"), "7.250000");
      EXPECT_EQ(stepperValue(written, "appr_par_2"), "0.350000");
    } else {
      EXPECT_EQ(said, std::vector<std::string>{"Unable to write " + file + ": Is a directory"});
      QDir(QString::fromStdString(file)).removeRecursively();
    }
  }
  g_controller = previous;
}

// A deflection gain typed beyond what a float holds, either side, is refused as in every other
// field: the box shows the gain kept, a message says why, the Enter that finished it leaves the
// sheet open, and OK then writes the kept gain into the microscope file, never the largest float.
TEST_F(SetupSheetWindowTest, MicroscopeDeflectionGainBeyondAFloatIsRefusedAndOkWritesTheGainKept)
{
  InstallSetupSheetWindow();
  for (const char* typed : {"1e39", "-1e39"}) {
    SCOPED_TRACE(typed);
    g_deflectionGain = 4.0f;
    ASSERT_EQ(SaveMicroscopeFile(Buffer(0), "head"), 0);
    struct Seen {
      std::vector<std::string> said;
      QString shown;
      float working = 0.0f;
      bool open = false;
    } seen;
    quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
      sheet->Tabs()->setCurrentIndex(1);
      auto* gain = sheet->Tabs()->widget(1)->findChild<QLineEdit*>("ctl1906");
      ASSERT_NE(gain, nullptr);
      sheet->activateWindow();
      gain->setFocus();
      QApplication::processEvents();
      boxes_.Clear();
      TypeKeysIntoField(gain, typed);
      seen.said = BoxTexts();
      seen.shown = gain->text();
      seen.working = g_setupDeflectionGain;
      seen.open = sheet->isVisible();
      if (sheet->isVisible()) sheet->findChild<QPushButton*>("sheetOk")->click();
    });
    RunSetupSheet();
    EXPECT_EQ(seen.said, std::vector<std::string>{std::string("\"") + typed +
                                                  "\" is refused (a number is within -3.40282e+38 to 3.40282e+38): "
                                                  "the field keeps 4.00."});
    EXPECT_EQ(seen.shown, "4.00");
    EXPECT_FLOAT_EQ(seen.working, 4.0f);
    EXPECT_TRUE(seen.open) << "the Enter of the refused text does not close the sheet";
    EXPECT_FLOAT_EQ(g_deflectionGain, 4.0f);
    EXPECT_EQ(ValueOf(Get("Hardware/head.mic"), "Deflect_gain"), "4.000000");
  }
}

// The incremental range of every device but the DC motor: a negative entry becomes 1 nm, one
// above half the Z travel (0.5 x 100 V x 20 / 10 = 100 nm here) becomes that travel, and either is
// shown "%0.3f" and said in the words of that rule, naming the range and its unit; 0 and any
// other range within them are taken as typed without a word.
TEST_F(SetupSheetWindowTest, MicroscopeIncrementalRangeSaysTheRuleItApplies)
{
  CurrentRecord().range_z = 100.0f;
  CurrentRecord().calibration.values[kCalZSens] = 20.0f;
  OpenSetupSheet();
  g_setupApproach.values[0] = 6.0f;  // stepper motor
  PrefPage3 page;
  const struct {
    const char* typed;
    float stored;
    const char* shown;
    const char* said;  // nullptr: nothing
  } cases[] = {
      {"-1", 1.0f, "1.000",
       "\"-1\" is limited (a negative incremental range is taken as 1 nm): the incremental range is set to 1.000 nm."},
      {"0", 0.0f, "0", nullptr},
      {"-0.5", 1.0f, "1.000",
       "\"-0.5\" is limited (a negative incremental range is taken as 1 nm): the incremental range is set to 1.000 "
       "nm."},
      {"150", 100.0f, "100.000",
       "\"150\" is limited (the incremental range is at most 100 nm): the incremental range is set to 100.000 nm."},
      {"1e12", 100.0f, "100.000",
       "\"1e12\" is limited (the incremental range is at most 100 nm): the field keeps 100.000 nm."},
      {"55.5", 55.5f, "55.5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    page.Refresh();
    auto* range = static_cast<QLineEdit*>(page.Control(112));
    boxes_.Clear();
    TypeIntoField(range, c.typed);
    EXPECT_FLOAT_EQ(g_setupApproach.values[14], c.stored);
    EXPECT_EQ(range->text(), c.shown);
    EXPECT_EQ(BoxTexts(), c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
  g_setupChangedMicroscope = 0;  // closed as Cancel without a question
  CloseSetupSheet(0);
}

TEST_F(SetupSheetWindowTest, MicroscopeFileCaptionShowsItsWholeText)
{
  OpenSetupSheet();
  PrefPage3 page;
  page.Refresh();
  page.resize(page.minimumSizeHint());
  page.show();
  auto* box = static_cast<QLineEdit*>(page.Control(1615));
  EXPECT_EQ(box->text(), "Microscope Definition File");
  box->end(false);
  box->grab();  // the box works out its scrolling when it paints
  // A box too narrow for its text scrolls it, so its left edge no longer shows the first letter.
  const QRect inside = box->contentsRect();
  EXPECT_EQ(box->cursorPositionAt(QPoint(inside.left() + 3, inside.center().y())), 0);
  CloseSetupSheet(0);
}

TEST_F(SetupSheetWindowTest, MiscPageRepaintsFromTheCopiesAndResetNeedsYes)
{
  OpenSetupSheet();
  PrefPageMisc page;
  SetFileTypeEntry(g_setupSettings, 3);
  page.Refresh();
  EXPECT_EQ(static_cast<QComboBox*>(page.Control(1582))->currentIndex(), 3);

  auto* reset = static_cast<QCheckBox*>(page.Control(1748));
  boxes_.QueueAnswer(kIdNo);
  reset->click();
  EXPECT_FALSE(reset->isChecked());
  boxes_.QueueAnswer(kIdYes);
  reset->click();
  EXPECT_TRUE(reset->isChecked());
  EXPECT_EQ(page.Control(1091)->toolTip(), "Default file name at startup");
  CloseSetupSheet(0);
}

// A script adds, removes, enables and disables the Misc. Options and Inputs Calibration pages while
// the sheet is open; unknown pages and actions are refused, and without the sheet nothing changes.
TEST_F(SetupSheetWindowTest, ScriptsAddRemoveEnableAndDisableTwoPagesOfTheOpenSheet)
{
  InstallSetupSheetWindow();
  automation::AutomationObject object;
  const auto access = [&](const char* page, const char* action) {
    std::vector<automation::Value> args{automation::Value::MakeString(page), automation::Value::MakeString(action)};
    return object.Dispatch({automation::Kind::Call, 0, "AccessDialog", args}).result;
  };
  const auto shortValue = [](int v) { return automation::Value::MakeShort(int16_t(v)); };
  const auto captions = [](CPrefSheet* sheet) {
    QStringList list;
    for (int i = 0; i < sheet->Tabs()->count(); ++i) list << sheet->Tabs()->tabText(i);
    return list;
  };
  const QStringList six{"Scanner && Preamp Calibration", "Microscope",   "Controller Definition", "Inputs Calibration",
                        "Outputs Calibration",           "Misc. Options"};

  // The sheet's window does not exist: accepted, and the next sheet has all its pages.
  EXPECT_EQ(access("SetupOptions", "RemovePage"), shortValue(0));
  EXPECT_EQ(access("SetupCalibration", "Disable"), shortValue(0));

  QStringList before, removed, added, addedTwice;
  bool miscDisabled = false, miscEnabledAgain = false, inputsEnabled = false, refusedLeftAlone = false;
  QString refusals;
  quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
    QWidget* misc = sheet->findChild<PrefPageMisc*>();
    QWidget* inputs = sheet->findChild<PrefPageCalibr*>();
    if (!misc || !inputs) {
      ADD_FAILURE() << "the two pages a script reaches";
      sheet->findChild<QPushButton*>("sheetCancel")->click();
      return;
    }
    before = captions(sheet);
    inputsEnabled = inputs->isEnabled();

    EXPECT_EQ(access("SetupOptions", "Disable"), shortValue(0));
    miscDisabled = !misc->isEnabled() && sheet->Tabs()->indexOf(misc) >= 0;
    EXPECT_EQ(access("SetupOptions", "Enable"), shortValue(0));
    miscEnabledAgain = misc->isEnabled();

    EXPECT_EQ(access("SetupCalibration", "RemovePage"), shortValue(0));
    EXPECT_EQ(access("SetupCalibration", "RemovePage"), shortValue(0));
    removed = captions(sheet);
    EXPECT_EQ(access("SetupCalibration", "AddPage"), shortValue(0));
    added = captions(sheet);
    EXPECT_EQ(access("SetupCalibration", "AddPage"), shortValue(0));
    addedTwice = captions(sheet);

    // Page names and actions are taken as written; the page is looked at first.
    for (auto [page, action, result] : {std::tuple{"SetupOptions", "disable", -1},
                                        {"SetupOptions", "Hide", -1},
                                        {"setupoptions", "Disable", -2},
                                        {"Setup", "Nonsense", -2}})
      if (access(page, action) != shortValue(result)) refusals += QString("%1 %2; ").arg(page, action);
    refusedLeftAlone = misc->isEnabled() && captions(sheet) == added;
    sheet->findChild<QPushButton*>("sheetCancel")->click();
  });
  RunSetupSheet();

  EXPECT_EQ(before, six) << "a change without the sheet's window is not kept for the next sheet";
  EXPECT_TRUE(inputsEnabled);
  EXPECT_TRUE(miscDisabled) << "disabled, and still a page of the sheet";
  EXPECT_TRUE(miscEnabledAgain);
  EXPECT_EQ(removed, (QStringList{"Scanner && Preamp Calibration", "Microscope", "Controller Definition",
                                  "Outputs Calibration", "Misc. Options"}));
  EXPECT_EQ(added, (QStringList{"Scanner && Preamp Calibration", "Microscope", "Controller Definition",
                                "Outputs Calibration", "Misc. Options", "Inputs Calibration"}));
  EXPECT_EQ(addedTwice, added) << "a page already in the sheet is not added twice";
  EXPECT_EQ(refusals, QString()) << "refused with the wrong result";
  EXPECT_TRUE(refusedLeftAlone);
  EXPECT_EQ(g_setupOpen, 0);
}

}  // namespace
}  // namespace quorra::test
