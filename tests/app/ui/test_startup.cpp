#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>

#include "../../control/command_log_controller.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "analysis/fourier_filter.h"
#include "analysis/fourier_page.h"
#include "app/shell_state.h"
#include "app/ui/main_frame.h"
#include "app/ui/print_helpers.h"
#include "app/ui/startup.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/controller_definition.h"
#include "data/preference_file.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/ui/scanner_list_dialog.h"
#include "data/view_only_state.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "platform/dialog_service.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_service.h"
#include "platform/print_service.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"
#include "program_folder_fixture.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

// A definition elsewhere on the disk that names no controller, so no connection is tried.
QString WriteForeignDefinition(const QString& folder, const char* name)
{
  g_noController = 1;
  const QString saved = QString::fromLocal8Bit(g_programFolder);
  quorra_test::SetProgramFolderText(folder);
  QDir(folder).mkpath("Hardware");
  SaveControllerDefinition(*g_bufferTable[0], g_scanSettings, name);
  quorra_test::SetProgramFolderText(saved);
  g_noController = 0;
  return folder + "/Hardware/" + name + ".def";
}

// What a start-up case leaves in the globals, put back before the next.
void EndStartupCase()
{
  RestoreStartupCursor();
  g_controller = &g_nullController;
  g_controllerAbsent = 0;
  g_viewOnly = 0;
  FreeBufferMemory();
}

// A start-up from a freshly laid-out program folder, boxes and dialogs recorded; what start-up
// leaves in the globals is put back afterwards.
struct StartupFromFolder {
  explicit StartupFromFolder(bool showNoEnvList)
  {
    quorra_test::EnsureWidgetsApp();
    g_showNoEnvList = showNoEnvList ? 1 : 0;
    quorra_test::WriteProgramFolder(dir.path());
  }
  ~StartupFromFolder()
  {
    RestoreStartupCursor();  // as the rest of start-up does
    g_controller = &g_nullController;
    g_viewMode = 0;
    g_showNoEnvList = 0;
    FreeBufferMemory();
  }

  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  TestDialogService dialogs;
  ScopedDialogService scopedDialogs{dialogs};
  QTemporaryDir dir;
};

}  // namespace

TEST(StartupDataAndController, UnreadableDefinitionOffersTheChooser)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    const char* name;
    int answer;                         // to "Please insert floppy ..."
    int choice;                         // 0 a file elsewhere, 1 the file already in Hardware/, 2 nothing, 3 copy fails
    std::vector<std::string> messages;  // after the question
  };
  const Case cases[] = {
      {"copied",
       kIdOk,
       0,
       {"Controller definition file copied sucessfully.", "Controller definition file loaded sucessfully."}},
      {"in place", kIdOk, 1, {"Controller definition file loaded sucessfully."}},
      {"nothing chosen", kIdOk, 2, {"No controller definition file selected, switching to VIEW mode."}},
      {"cancelled", kIdCancel, 0, {"No controller definition file selected, switching to VIEW mode."}},
      {"copy fails", kIdOk, 3, {"Unable to copy controller definition file, switching to VIEW mode."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMessageService boxes;
    ScopedMessageService scoped(boxes);
    QTemporaryDir dir, elsewhere;
    quorra_test::ProgramFolderOptions options;
    options.withDefinition = false;
    quorra_test::WriteProgramFolder(dir.path(), options);
    const QString foreign = WriteForeignDefinition(elsewhere.path(), "lab");
    const QString inPlace = WriteForeignDefinition(dir.path(), "lab");
    if (c.choice != 1) QFile::remove(inPlace);
    if (c.choice == 3) QDir(dir.path()).mkpath("Hardware/lab.def");  // a folder where the copy must go
    int chooserCalls = 0;
    SetDefinitionChooser([&](char(&path)[255], char(&name)[255]) {
      ++chooserCalls;
      if (c.choice == 2) return -1;
      const QByteArray p = (c.choice == 1 ? inPlace : foreign).toLocal8Bit();
      std::snprintf(path, sizeof path, "%s", p.constData());
      std::snprintf(name, sizeof name, "lab");
      return 0;
    });
    g_controllerAbsent = 0;
    boxes.QueueAnswer(c.answer);

    EXPECT_EQ(StartupDataAndController(), 1);

    std::vector<std::string> texts;
    for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0],
              "Please insert floppy with the controller definition file into a:\n"
              "or select a suitable definition file.");
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()), c.messages);
    EXPECT_EQ(chooserCalls, c.answer == kIdOk ? 1 : 0);
    // Every case ends in VIEW mode: the chosen definition names no controller.
    EXPECT_EQ(g_viewMode.load(), 1);
    if (c.choice == 0 && c.answer == kIdOk) {
      EXPECT_TRUE(QFileInfo(inPlace).isFile());
    }
    EndStartupCase();
  }
  SetDefinitionChooser([](char(&)[255], char(&)[255]) { return -1; });
}

// The definition chosen in the file dialog after an unreadable one goes into "Hardware/" under its
// name, landing on the file of that name in any letter case. A different file standing there (a
// person's edit) is replaced only after the question that names it, and only by a whole copy; No
// goes on as when nothing was chosen and changes no byte. An identical copy asks nothing.
TEST(StartupDataAndController, AChosenDefinitionReplacesTheOneInHardwareOnlyWhenAsked)
{
  quorra_test::EnsureWidgetsApp();
  const std::string floppy =
      "Please insert floppy with the controller definition file into a:\nor select a suitable definition file.";
  const std::string copied = "Controller definition file copied sucessfully.";
  const std::string loaded = "Controller definition file loaded sucessfully.";
  const std::string noneSelected = "No controller definition file selected, switching to VIEW mode.";
  const std::string copyFailed = "Unable to copy controller definition file, switching to VIEW mode.";
  struct Row {
    const char* what;
    std::vector<std::string> standing;  // files in "Hardware/" holding a person's edit
    std::string chosen;                 // the file chosen elsewhere
    bool identical;                     // "Hardware/" + chosen already holds the chosen bytes
    bool tooLarge;                      // the chosen file cannot be read whole, so no copy is made
    std::vector<int> answers;           // after OK to the first question
    std::string asked;                  // the file the question names, "" none
    std::vector<std::string> after;     // the messages after the question
    std::string written;                // the file in "Hardware/" whose bytes change, "" none
  };
  const Row rows[] = {
      {"a different file of that name, Yes",
       {"sim2.def"},
       "sim2.def",
       false,
       false,
       {kIdYes},
       "sim2.def",
       {copied, loaded},
       "sim2.def"},
      {"a different file of that name, No",
       {"sim2.def"},
       "sim2.def",
       false,
       false,
       {kIdNo},
       "sim2.def",
       {noneSelected},
       ""},
      {"an identical copy", {}, "sim2.def", true, false, {}, "", {copied, loaded}, "sim2.def"},
      {"the name in another case",
       {"sim2.def"},
       "SIM2.def",
       false,
       false,
       {kIdYes},
       "sim2.def",
       {copied, loaded},
       "sim2.def"},
      {"two files that differ only in case",
       {"Sim2.def", "sim2.def"},
       "sim2.def",
       false,
       false,
       {kIdYes},
       "sim2.def",
       {copied, loaded},
       "sim2.def"},
      // The reader cuts "x.01" at its short extension: the name stands for x.def.
      {"a name cut at a short extension",
       {"x.def"},
       "x.01.def",
       false,
       false,
       {kIdYes},
       "x.def",
       {copied, loaded},
       "x.def"},
      {"a dotted name kept whole", {"x.def"}, "x.2024.def", false, false, {}, "", {copied, loaded}, "x.2024.def"},
      {"a copy that cannot be made whole",
       {"sim2.def"},
       "sim2.def",
       false,
       true,
       {kIdYes},
       "sim2.def",
       {copyFailed},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TestMessageService boxes;
    ScopedMessageService scoped(boxes);
    quorra_test::TypingFileDialogService files;
    ScopedFileDialogService scopedFiles(files);
    SetDefinitionChooser(
        [](char(&path)[255], char(&name)[255]) { return ChooseControllerDefinitionFile(nullptr, path, name); });
    QTemporaryDir dir, elsewhere;
    quorra_test::ProgramFolderOptions options;
    options.withDefinition = false;
    quorra_test::WriteProgramFolder(dir.path(), options);
    const QString chosenPath = elsewhere.path() + "/" + QString::fromStdString(row.chosen);
    const QString base = QFileInfo(chosenPath).completeBaseName();
    QFile::rename(WriteForeignDefinition(elsewhere.path(), base.toLocal8Bit().constData()), chosenPath);
    if (row.tooLarge) {
      QFile chosen(chosenPath);
      ASSERT_TRUE(chosen.open(QIODevice::Append));
      chosen.write(QByteArray(int(kMostSettingsFileBytes), ';'));
    }
    const std::string hardware = dir.path().toStdString() + "/Hardware/";
    for (const std::string& file : row.standing) {
      QFile standing(QString::fromStdString(hardware + file));
      ASSERT_TRUE(standing.open(QIODevice::WriteOnly));
      standing.write(QByteArray::fromStdString("someone's edit of " + file));
    }
    if (row.identical) QFile::copy(chosenPath, QString::fromStdString(hardware + row.chosen));
    auto filesIn = [](const QString& folder) {
      std::map<std::string, std::string> found;
      for (const QString& f : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + "/" + f);
        found[f.toStdString()] = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
      }
      return found;
    };
    const auto hardwareBefore = filesIn(QString::fromStdString(hardware));
    const auto elsewhereBefore = filesIn(elsewhere.path());
    files.QueueTyped(chosenPath);
    g_controllerAbsent = 0;
    boxes.QueueAnswer(kIdOk);
    for (int answer : row.answers) boxes.QueueAnswer(answer);

    EXPECT_EQ(StartupDataAndController(), 1);

    std::vector<std::string> expected{floppy};
    if (!row.asked.empty()) expected.push_back(hardware + row.asked + " already exists! Overwrite ?");
    expected.insert(expected.end(), row.after.begin(), row.after.end());
    std::vector<std::string> texts;
    for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(filesIn(elsewhere.path()), elsewhereBefore);
    const auto hardwareAfter = filesIn(QString::fromStdString(hardware));
    for (const auto& [file, bytes] : hardwareBefore) {
      if (file != row.written) {
        EXPECT_EQ(hardwareAfter.count(file) ? hardwareAfter.at(file) : "(gone)", bytes) << file;
      }
    }
    if (!row.written.empty()) {
      EXPECT_EQ(hardwareAfter.count(row.written) ? hardwareAfter.at(row.written) : "(none)",
                elsewhereBefore.at(row.chosen))
          << "the chosen bytes in " << row.written;
      EXPECT_EQ(std::string(g_settingsFileNames.controllerDefinition), row.written.substr(0, row.written.size() - 4));
    }
    EXPECT_EQ(hardwareAfter.size(),
              hardwareBefore.size() + (row.written.empty() || hardwareBefore.count(row.written) ? 0 : 1));
    EXPECT_EQ(g_viewMode.load(), 1);
    EndStartupCase();
  }
  SetDefinitionChooser([](char(&)[255], char(&)[255]) { return -1; });
}

TEST(StartupDataAndController, PreferenceSetChoice)
{
  quorra_test::EnsureWidgetsApp();
  const std::string abort = "Aborting program.\nUnable to locate the folder containing the Preferences files.";
  struct Case {
    const char* name;
    int32_t showNoEnvList;
    int32_t automation;
    bool viewOnlyStart;    // a start with a data file
    bool defaultReadable;  // the preference file of "default"
    bool withLab;          // a second set "lab" with its preference file
    std::vector<DialogReply> replies;
    int result;
    std::vector<int> chooserModePrompts;  // 0 the start-up list, 2 the missing-file list
    const char* setAfter;
    int32_t showNoEnvListAfter;
    std::vector<std::string> messages;
  };
  DialogReply lab;
  lab.select = 1;  // "default", "lab"
  lab.checkClicks = {true};
  DialogReply labOnly;
  labOnly.select = 1;
  const Case cases[] = {
      {"list shown, another set chosen, not again", 0, 0, false, true, true, {lab}, 1, {0}, "lab", 1, {}},
      {"list suppressed", 1, 0, false, true, true, {}, 1, {}, "default", 1, {}},
      {"automation client", 0, 1, false, true, true, {}, 1, {}, "default", 0, {}},
      {"data file start", 0, 0, true, true, true, {}, 1, {}, "default", 0, {}},
      {"unreadable set: listed again", 1, 0, false, false, true, {labOnly}, 1, {2}, "lab", 1, {}},
      {"unreadable set, the same chosen again", 1, 0, false, false, true, {}, 0, {2}, "default", 1, {abort}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMessageService boxes;
    ScopedMessageService scopedBoxes(boxes);
    TestDialogService dialogs;
    ScopedDialogService scopedDialogs(dialogs);
    QTemporaryDir dir;
    g_showNoEnvList = c.showNoEnvList;
    quorra_test::WriteProgramFolder(dir.path());  // its start-up file keeps the flag
    if (c.withLab) {
      QDir(dir.path()).mkpath("Preferences/lab");
      quorra_test::CountGroupsWithinBanks();
      ASSERT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "lab", ".env", 0), 0);
    }
    if (!c.defaultReadable) QFile::remove(dir.path() + "/Preferences/default/Preferences.env");
    for (const DialogReply& r : c.replies) dialogs.QueueReply(r);
    g_showNoEnvList = 0;
    g_automationStart = c.automation;
    g_viewOnly = c.viewOnlyStart ? 1 : 0;

    EXPECT_EQ(StartupDataAndController(), c.result);

    std::vector<int> modes;
    for (const DialogRecord& d : dialogs.dialogs) {
      ASSERT_EQ(d.kind, DialogKind::ListChooser);
      modes.push_back(d.checkBoxShown ? 0 : 2);
    }
    EXPECT_EQ(modes, c.chooserModePrompts);
    EXPECT_STREQ(g_settingsFileNames.preferenceSet, c.setAfter);
    EXPECT_EQ(g_showNoEnvList, c.showNoEnvListAfter);
    std::vector<std::string> texts;
    for (const MessageBoxRequest& b : boxes.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, c.messages);
    RestoreStartupCursor();
    g_controller = &g_nullController;
    g_automationStart = 0;
    g_showNoEnvList = 0;
    g_viewOnly = 0;
    g_viewMode = 0;
    FreeBufferMemory();
  }
}

TEST(StartupDataAndController, NoPreferenceSetFolderEndsStartup)
{
  StartupFromFolder start(false);
  QDir(start.dir.path() + "/Preferences").removeRecursively();

  EXPECT_EQ(StartupDataAndController(), 0);

  EXPECT_TRUE(start.dialogs.dialogs.empty());  // an empty list ends the chooser at once
  ASSERT_EQ(start.boxes.Boxes().size(), 1u);
  EXPECT_EQ(start.boxes.Boxes()[0].text,
            "Aborting program.\nUnable to locate the folder containing the Preferences files.");
}

// Until a colour file is loaded the tiles are drawn with the grey default table, never with zeros.
TEST(StartupDataAndController, ColourTableIsTheDefaultTableBeforeAnyColourFile)
{
  StartupFromFolder start(true);
  QDir(start.dir.path() + "/Colors").removeRecursively();
  for (ColorTableEntry& entry : g_colorTable) entry = ColorTableEntry{7, 7, 7};

  EXPECT_EQ(StartupDataAndController(), 1);

  struct Case {
    int index;
    uint8_t red, green, blue;
  } cases[] = {{0, 0, 0, 0},   {1, 0, 0, 0},         {2, 2, 2, 2},     {100, 100, 100, 100}, {242, 242, 242, 242},
               {243, 0, 0, 0}, {244, 104, 104, 200}, {253, 248, 0, 0}, {255, 248, 248, 248}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(g_colorTable[c.index].red, c.red);
    EXPECT_EQ(g_colorTable[c.index].green, c.green);
    EXPECT_EQ(g_colorTable[c.index].blue, c.blue);
  }
}

// The preference start-up makes the current buffer's parameters live: after the single-scan
// parameter the whole scan-parameter hand-off goes out, then the data sources, the stop of any scan
// and the approach definitions, in this order.
TEST(StartupPreferences, ControllerParametersGoOutInTheirOrder)
{
  StartupFromFolder start(true);
  ASSERT_EQ(StartupDataAndController(), 1);
  ASSERT_EQ(g_viewMode.load(), 0);
  std::vector<std::string> log;
  quorra::testing::CommandLogController recorder(log);
  CControllerBase* connected = g_controller;
  g_controller = &recorder;
  g_currentBuffer = 0;
  g_scanSettings.SingleScan = 1;
  g_bufferTable[0]->Prog_inp_gain = 2;
  g_bufferTable[0]->nextscan_dir = 1;
  g_approachDirection = 1;

  StartupPreferences();

  // From the single-scan parameter on, the operations that follow it.
  const auto single = std::find(log.begin(), log.end(), "DefineBoolParameter(3, 1)");
  ASSERT_NE(single, log.end());
  const std::vector<std::string> after(single + 1, log.end());
  ASSERT_GE(after.size(), 4u);
  EXPECT_EQ(after[0], "SendBufferParameters(0)");
  EXPECT_EQ(after[1], "DefineBoolParameter(6, 2)");
  const auto last = std::find(after.begin(), after.end(), "DefineBoolParameter(5, 1)");
  ASSERT_NE(last, after.end()) << "the hand-off ends with the next scan's direction";
  const std::vector<std::string> tail(last + 1, last + std::min<std::ptrdiff_t>(6, after.end() - last));
  EXPECT_EQ(tail, (std::vector<std::string>{"DefineDataSources()", "DefineScan(0)", "DefineApproach(1, 48)",
                                            "DefineApproach(1, 86)", "DefineApproach(1, 82)"}));
  g_controller = connected;
  g_controller->Close();
  g_scanSettings.SingleScan = 0;
}

// The Servo Control frame that start-up creates names the advanced page's smoothing box by the
// program's caption, not by the page's template caption.
TEST(StartupDataAndController, ServoFramesSmoothingBoxReadsSmoothOutputAdjust)
{
  StartupFromFolder start(true);
  QtWindowService windows;
  ScopedWindowService scopedWindows{windows};
  CMainFrameDlg frame;
  ASSERT_EQ(StartupDataAndController(), 1);
  auto* page = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ServoAdvancedPage));
  ASSERT_NE(page, nullptr);
  QStringList captions;
  for (const QAbstractButton* box : page->findChildren<QAbstractButton*>()) captions << box->text();
  EXPECT_TRUE(captions.contains("Smooth Output Adjust")) << captions.join(" | ").toStdString();
  EXPECT_FALSE(captions.contains("Smooth Bias Adjust"));
  ResetWindowRegistry();
}

// The Data Buffers window comes with its template's menus; the preference start-up takes out the
// old-format open, the paste and the picture import, and nothing else.
TEST(StartupPreferences, DataBuffersMenuLosesTheOldOpenThePasteAndTheImport)
{
  StartupFromFolder start(true);
  InstallDisplayServices();
  std::unique_ptr<QWidget> window(CreateBufferWindow(nullptr));
  ASSERT_NE(window, nullptr);
  const auto menuItems = [&] {
    QStringList items;
    for (const QMenu* menu : window->findChildren<QMenu*>())
      for (const QAction* action : menu->actions())
        if (!action->isSeparator() && !action->text().isEmpty()) items << action->text();
    return items;
  };
  const QStringList removed = {"Open quorra 2000 data...", "Paste To Image Buffer", "Import Image (bmp,jpg,tif)"};
  const QStringList before = menuItems();
  for (const QString& item : removed) ASSERT_TRUE(before.contains(item)) << item.toStdString();

  ASSERT_EQ(StartupDataAndController(), 1);
  StartupPreferences();

  const QStringList after = menuItems();
  for (const QString& item : before) EXPECT_EQ(after.contains(item), !removed.contains(item)) << item.toStdString();
  g_controller->Close();
}

namespace {

// The texts of the boxes shown, only those that contain `part` when it is given.
std::vector<std::string> BoxTexts(const TestMessageService& boxes, const char* part = "")
{
  std::vector<std::string> texts;
  for (const MessageBoxRequest& b : boxes.Boxes())
    if (b.text.find(part) != std::string::npos) texts.push_back(b.text);
  return texts;
}

}  // namespace

// Scan areas out of their range are put back and the operator is told once, in a message pieced
// together from what was wrong, in a fixed order, each later part with its leading blank.
TEST(StartupPreferences, AdjustedScanAreasGiveOneMessageOfTheirParts)
{
  const std::string closing =
      " adjusted at startup.\nPlease update your Preference File\nto avoid seeing this "
      "message again.";
  struct Case {
    const char* name;
    bool xNegative, yNegative, servoTooLarge;
    std::string text;
  };
  const Case cases[] = {
      {"x and servo", true, false, true, "X start < 0 ServoRange" + closing},
      {"y alone", false, true, false, " Y start < 0" + closing},
      {"nothing", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartupFromFolder start(true);
    ASSERT_EQ(StartupDataAndController(), 1);
    BufferRecord& r = *g_bufferTable[0];
    if (c.xNegative) r.start_x = -50.0f;
    if (c.yNegative) r.start_y = -50.0f;
    if (c.servoTooLarge) r.servo_range = r.range_z * 4.0f;
    start.boxes.Clear();
    StartupPreferences();
    EXPECT_EQ(BoxTexts(start.boxes, "adjusted at startup"),
              c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    g_controller->Close();
  }
}

// Every record of the four banks starts with its Z bias in the middle of its Z range and no date;
// a bank whose settings ask for the full servo range gets it, and the live bank takes the default
// name of the live settings.
TEST(StartupPreferences, DerivedFieldsOfEveryBank)
{
  StartupFromFolder start(true);
  ASSERT_EQ(StartupDataAndController(), 1);
  g_scanSettings.Start_maxservo = 1;
  std::snprintf(g_scanSettings.Default_name, sizeof g_scanSettings.Default_name, "%s", "sample");
  for (int bank : {1, 2, 3}) g_modeSettings[bank - 1].Start_maxservo = bank == 2 ? 1 : 0;
  for (int i = 0; i < 4 * MaxBuffers; ++i) {
    BufferRecord& r = *g_bufferTable[i];
    r.servo_range = 0.1f * r.range_z;
    r.z_bias = 0.0f;
    std::snprintf(r.Date, sizeof r.Date, "%s", "01.02.03");
    std::snprintf(r.time, sizeof r.time, "%s", "04:05:06");
    std::snprintf(r.buffername, sizeof r.buffername, "%s", "old");
  }

  StartupPreferences();

  for (int bank : {0, 1, 2, 3}) {
    for (int i : {0, 17, MaxBuffers - 1}) {
      SCOPED_TRACE(::testing::Message() << "bank " << bank << " buffer " << i);
      const BufferRecord& r = *g_bufferTable[bank * MaxBuffers + i];
      EXPECT_FLOAT_EQ(r.z_bias, 0.5f * r.range_z);
      EXPECT_FLOAT_EQ(r.servo_range, (bank == 0 || bank == 2 ? 0.5f : 0.1f) * r.range_z);
      EXPECT_STREQ(r.Date, "--.--.--");
      EXPECT_STREQ(r.time, "--:--:--");
      EXPECT_STREQ(r.buffername, bank == 0 ? "sample" : "old");
    }
  }
  g_controller->Close();
  g_scanSettings.Start_maxservo = 0;
  g_scanSettings.Default_name[0] = '\0';
  for (ScanSettings& s : g_modeSettings) s.Start_maxservo = 0;
}

// The window compositions come from the set folder, else from "Defaults/" (copied into the set),
// else from the program folder itself (copied into both); with none the program goes on.
TEST(StartupPreferences, WindowCompositionsFallBackAndAreCopied)
{
  const std::string noSet = "No layout composition file found.\nTrying to load defaults.";
  const std::string noDefaults = "No default layout composition file found.\nTrying to convert old style file.";
  const std::string none = "No old-style layout composition file found.\n Please download from our website";
  struct Case {
    const char* name;
    bool inSet, inDefaults, inProgram;
    std::vector<std::string> texts;
    bool copied;
  };
  const Case cases[] = {
      {"set", true, false, false, {}, false},
      {"defaults", false, true, false, {noSet}, true},
      {"program folder", false, false, true, {noSet, noDefaults}, true},
      {"nowhere", false, false, false, {noSet, noDefaults, none}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartupFromFolder start(true);
    const QString root = start.dir.path();
    const QString set = root + "/Preferences/default/COMP.STA";
    const QString defaults = root + "/Defaults/COMP.STA";
    const QString program = root + "/COMP.STA";
    if (c.inDefaults) {
      ASSERT_TRUE(QFile::copy(set, defaults));
    }
    if (c.inProgram) {
      ASSERT_TRUE(QFile::copy(set, program));
    }
    if (!c.inSet) {
      ASSERT_TRUE(QFile::remove(set));
    }
    ASSERT_EQ(StartupDataAndController(), 1);
    start.boxes.Clear();
    StartupPreferences();
    EXPECT_EQ(BoxTexts(start.boxes, "layout composition"), c.texts);
    EXPECT_EQ(QFile::exists(set), c.inSet || c.copied);
    EXPECT_EQ(QFile::exists(defaults), c.inDefaults || (c.copied && c.inProgram));
    g_controller->Close();
  }
}

// No colour file ends the program: the operator is told, and start-up leaves through the deferred
// exit. AFM in buffer 0 makes every live buffer AFM.
TEST(StartupPreferences, MissingColourFileEndsTheProgramAndAfmMakesEveryLiveBufferAfm)
{
  {
    StartupFromFolder start(true);
    ASSERT_EQ(StartupDataAndController(), 1);
    QDir colours(start.dir.path() + "/Colors");
    for (const QString& name : colours.entryList(QDir::Files)) ASSERT_TRUE(colours.remove(name));
    g_printAndExit = 0;
    start.boxes.Clear();
    StartupPreferences();
    const std::vector<std::string> texts = BoxTexts(start.boxes);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Aborting program.\nUnable to locate any color definition file!"),
              texts.end());
    EXPECT_EQ(g_printAndExit, 1);
    g_printAndExit = 0;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    g_controller->Close();
  }
  for (char mode : {'A', 'S'}) {
    SCOPED_TRACE(mode);
    StartupFromFolder start(true);
    ASSERT_EQ(StartupDataAndController(), 1);
    for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->op_mode = i == 0 ? mode : 'S';
    g_bufferTable[MaxBuffers]->op_mode = 'S';  // a stored bank stays as it is
    StartupPreferences();
    for (int i : {0, 1, 15, MaxBuffers - 1}) EXPECT_EQ(g_bufferTable[i]->op_mode, mode) << i;
    EXPECT_EQ(g_bufferTable[MaxBuffers]->op_mode, 'S');
    EXPECT_EQ(g_stmMode, mode == 'A' ? 0 : 1);
    g_controller->Close();
  }
}

// The preference start-up begins the run's measurements afresh and readies printing: curves the
// live pages held are gone (the point page's third channel and the electrochemistry page's curve
// Z too), no Fourier filter shape is left placed, the wait cursor put up before the start-up file
// was read is gone, and the print dialog belongs to the Data Buffers window and offers the
// system's default printer first, without page numbers or a selection to choose.
TEST(StartupPreferences, LivePagesEmptyFiltersClearCursorBackAndDefaultPrinterTaken)
{
  StartupFromFolder start(true);
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  TestPrintService printers;
  TestPrinter laser;
  laser.name = "Office Laser";
  laser.settings.paperSize = kPaperA4;
  printers.AddPrinter(laser);
  ScopedPrintService scopedPrinters(printers);
  QWidget dataBuffers;
  RegisterWindow(WindowId::DataBuffers, &dataBuffers);
  g_printDlg = PrintDialogRecord{};
  g_printDlg.noPageNumbers = false;
  g_printDlg.noSelection = false;
  ASSERT_EQ(StartupDataAndController(), 1);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  CreatePointSpectroscopyPage(nullptr);
  CreateElectrochemistryPage(nullptr);
  SpectroscopyPage& point = *g_spectroscopyPages[0];
  SpectroscopyPage& ec = *g_spectroscopyPages[1];
  point.buffers[77].points[3].valid = 1;
  point.bufferInfo[77].acq_tip_pos_x = 12;
  ec.buffers[25].points[0].valid = 1;
  ec.bufferInfo[25].acq_tip_pos_x = 7;
  g_fftPage.slots[4] = FFTFilterSlot{1, 10, 10, 5, 0};

  StartupPreferences();

  EXPECT_EQ(point.buffers[77].points[3].valid, 0);
  EXPECT_EQ(point.bufferInfo[77].acq_tip_pos_x, -1);
  EXPECT_EQ(ec.buffers[25].points[0].valid, 0);
  EXPECT_EQ(ec.bufferInfo[25].acq_tip_pos_x, -1);
  EXPECT_EQ(UsedSlotCount(g_fftPage.slots), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(g_printDlg.owner, &dataBuffers);
  EXPECT_EQ(g_printDlg.printerName, "Office Laser");
  ASSERT_TRUE(g_printDlg.settings.has_value());
  EXPECT_EQ(g_printDlg.settings->paperSize, kPaperA4);
  EXPECT_TRUE(g_printDlg.noPageNumbers);
  EXPECT_TRUE(g_printDlg.noSelection);
  EXPECT_TRUE(printers.dialogOwners.empty()) << "no dialog is shown for it";

  g_printDlg = PrintDialogRecord{};
  RegisterWindow(WindowId::DataBuffers, nullptr);
  for (int slot : {0, 1}) {
    delete ViewerFrame(slot);
    g_spectroscopyPages[slot] = nullptr;
  }
  RegisterSpectroscopyServices(nullptr);
  g_controller->Close();
}

// The wait cursor start-up puts up comes down at the first of its two steps that take it down: the
// preference start-up then leaves alone a cursor that another operation shows by then.
TEST(StartupPreferences, StartupsWaitCursorComesDownOnce)
{
  StartupFromFolder start(true);
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  ASSERT_EQ(StartupDataAndController(), 1);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  RestoreStartupCursor();  // before the preference start-up, the Buffer Assignment window shown
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  StartupPreferences();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  g_controller->Close();
}
