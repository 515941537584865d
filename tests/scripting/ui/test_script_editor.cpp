// The Script Editor on the offscreen platform with a scripts folder of its own: saving keeps the
// script's name, program entries start without a shell, a second run only asks, and the script
// host process is suspended (counted), resumed and aborted.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>

#include "../../app/app_test_env.h"
#include "../../app/ui/ui_test_env.h"
#include "../../platform/ui/modal_helpers.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../../value_field_said.h"
#include "app/ui/browser_dlg.h"
#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "display/mouse_tool_state.h"
#include "display/tile_drawing.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/ui/qt_file_dialog_service.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "resources/program_folder_defaults.h"
#include "scripting/automation_protocol.h"
#include "scripting/automation_server.h"
#include "scripting/member_table.h"
#include "scripting/script_process.h"
#include "scripting/script_ticker.h"
#include "scripting/services.h"
#include "scripting/ui/script_editor_dlg.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"

namespace quorra::test {
namespace {

class ScriptEditorTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ASSERT_TRUE(folder.isValid());
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", folder.path().toLocal8Bit().constData());
    QDir(folder.path()).mkpath("Scripts");
    editor = CreateScriptEditor(nullptr);
  }
  void TearDown() override
  {
    TheScriptProcess().Abort();
    delete editor;
    ResetAllServices();
  }
  QString Scripts(const char* name) const { return folder.path() + "/Scripts/" + name; }
  void Write(const char* name, const QByteArray& text)
  {
    QFile f(Scripts(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray Read(const char* name) const
  {
    QFile f(Scripts(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // The editor's tool of that caption, nullptr when there is none.
  QAction* Tool(const char* caption) const
  {
    QAction* found = nullptr;
    for (QAction* a : editor->findChild<WrappingBand*>()->actions()) {
      if (a->text() == QLatin1String(caption)) found = a;
    }
    return found;
  }
  void Select(const char* name)
  {
    CopyField(g_settingsFileNames.script, name);
    editor->LoadScript();
  }
  // The process state letter of /proc/<pid>/stat: 'T' stopped, 'S' or 'R' running.
  static char ProcessState(qint64 pid)
  {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return '?';
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() ? line[close + 2] : '?';
  }

  QTemporaryDir folder;
  CScriptEditorDlg* editor = nullptr;
};

TEST_F(ScriptEditorTest, SavingAChangedScriptKeepsItsNameAndExtension)
{
  Write("same.vbs", "WScript.Echo 1\r\n");
  Write("same.js", "WScript.Echo(1)\r\n");
  Select("same.js");
  EXPECT_EQ(editor->Editor()->toPlainText(), "WScript.Echo(1)\n");
  editor->Editor()->setPlainText("WScript.Echo(2)\nWScript.Echo(3)");
  EXPECT_EQ(editor->SaveIfChanged(0), 1);
  EXPECT_EQ(Read("same.js"), "WScript.Echo(2)\r\nWScript.Echo(3)");
  EXPECT_EQ(Read("same.vbs"), "WScript.Echo 1\r\n");  // never overwritten by the ".js"
}

TEST_F(ScriptEditorTest, OpeningTheEditorShowsTheCurrentScriptAndItsLine)
{
  Write("shown.vbs", "a = 1\r\nb = 2\r\n");
  CopyField(g_settingsFileNames.script, "shown.vbs");
  editor->show();
  EXPECT_EQ(editor->Editor()->toPlainText(), "a = 1\nb = 2\n");
  QTextCursor cursor = editor->Editor()->textCursor();
  cursor.movePosition(QTextCursor::Down);
  editor->Editor()->setTextCursor(cursor);
  EXPECT_EQ(editor->findChild<QLabel*>()->text(), "Ln 2");
  CopyField(g_settingsFileNames.script, "*");
  editor->hide();
  editor->show();
  EXPECT_TRUE(editor->Editor()->toPlainText().startsWith("This script can not be edited!"));
  EXPECT_FALSE(editor->Editor()->isEnabled());
}

TEST_F(ScriptEditorTest, ListShowsVbsBeforeJsAndAnUntitledScriptSavesThroughSaveAs)
{
  Write("b.vbs", "");
  Write("a.js", "");
  Write("c.vbs", "");
  Select("c.vbs");
  QStringList shown;
  for (int i = 0; i < editor->ScriptList()->count(); ++i) shown << editor->ScriptList()->itemText(i);
  EXPECT_EQ(shown, (QStringList{"b.vbs", "c.vbs", "a.js"}));
  EXPECT_EQ(editor->ScriptList()->currentText(), "c.vbs");

  TestFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  dialogs.QueueAccept({Scripts("new.vbs").toStdString()});
  editor->OnToolClick(12);  // New
  EXPECT_STREQ(g_settingsFileNames.script, "Untitled.vbs");
  editor->Editor()->setPlainText("x = 1");
  EXPECT_EQ(editor->SaveIfChanged(0), 1);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Save Script");
  EXPECT_EQ(Read("new.vbs"), "x = 1");
  EXPECT_STREQ(g_settingsFileNames.script, "new.vbs");
}

// Saving before a run says what happened: a new script saved as "Untitled.vbs" is saved and the
// run goes on; one whose file cannot be written is said with the file and the system's reason,
// keeps its name and stays unsaved, and only then is the run given up.
TEST_F(ScriptEditorTest, SavingBeforeARunSaysWhatHappened)
{
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  TestFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  editor->OnToolClick(12);  // New
  editor->Editor()->setPlainText("x = 1\ny = 2");
  dialogs.QueueAccept({Scripts("Untitled.vbs").toStdString()});
  EXPECT_EQ(editor->SaveIfChanged(0), 1);
  EXPECT_EQ(Read("Untitled.vbs"), "x = 1\r\ny = 2");
  EXPECT_TRUE(boxes.Boxes().empty());

  // Tests run as root, whom permissions do not stop: a folder stands where the script would go.
  ASSERT_TRUE(QDir(folder.path()).mkpath("Scripts/kept.vbs"));
  editor->Editor()->setPlainText("z = 3");
  boxes.QueueAnswer(kIdYes);
  dialogs.QueueAccept({Scripts("kept.vbs").toStdString()});
  EXPECT_EQ(editor->RunScript(QStringLiteral("Untitled.vbs"), 0), 0);
  std::vector<std::string> said;
  for (const MessageBoxRequest& box : boxes.Boxes()) said.push_back(box.text);
  EXPECT_EQ(said, (std::vector<std::string>{"Script has changed, do you want to save the changes ?",
                                            "Unable to write " + Scripts("kept.vbs").toStdString() + ": Is a directory",
                                            "Changes not saved. Script run abandoned."}));
  EXPECT_STREQ(g_settingsFileNames.script, "Untitled.vbs");
  EXPECT_EQ(TheScriptProcess().Pid(), 0);
}

// Save As in the program's own dialog: a name typed without a suffix takes the suffix of the filter
// the user chose there, and a name typed with one keeps it.
TEST_F(ScriptEditorTest, ANameTypedWithoutSuffixTakesTheChosenFiltersSuffix)
{
  QtFileDialogService qtDialogs;
  ScopedFileDialogService useDialogs(qtDialogs);
  QAction* saveAs = Tool("Save As");
  ASSERT_NE(saveAs, nullptr);
  const struct {
    int downs;  // presses of the down key on the filter list, which starts at "Scripts(*.vbs)"
    const char* typed;
    const char* saved;
  } cases[] = {
      {1, "probe", "probe.js"},
      {0, "plain", "plain.vbs"},
      {1, "kept.vbs", "kept.vbs"},
  };
  for (const auto& c : cases) {
    editor->OnToolClick(12);  // New
    editor->Editor()->setPlainText("x = 1");
    QString filterShown;
    quorra_test::OnModal<QFileDialog>([&](QFileDialog* dialog) {
      auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      if (!filters || !name || !buttons || !buttons->button(QDialogButtonBox::Save)) {
        ADD_FAILURE() << "the save dialog lacks its filter list, name field or Save button";
        dialog->reject();
        return;
      }
      for (int i = 0; i < c.downs; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(filters, &down);
      }
      filterShown = filters->currentText();
      name->selectAll();
      name->insert(QString::fromLatin1(c.typed));
      buttons->button(QDialogButtonBox::Save)->click();
    });
    saveAs->trigger();
    EXPECT_EQ(filterShown, c.downs ? "Scripts(*.js)" : "Scripts(*.vbs)") << c.typed;
    EXPECT_EQ(Read(c.saved), "x = 1") << c.typed;
    EXPECT_STREQ(g_settingsFileNames.script, c.saved);
  }
  EXPECT_EQ(Read("probe.vbs"), "<missing>");
  EXPECT_EQ(Read("plain.js"), "<missing>");
}

// The save dialog of a new script proposes "Untitled.vbs" selected, as the system's dialogs do,
// however the name field gets the focus: the name the operator types key by key replaces it and
// takes the dialog's suffix, and the script of the proposed name stays as it was.
TEST_F(ScriptEditorTest, ANameTypedIntoTheSaveDialogReplacesTheProposedOne)
{
  QtFileDialogService qtDialogs;
  ScopedFileDialogService useDialogs(qtDialogs);
  QAction* saveAs = Tool("Save As");
  ASSERT_NE(saveAs, nullptr);
  editor->show();
  Write("Untitled.vbs", "old");
  const struct {
    const char* how;
    bool activatedLater;  // the focus comes back when the window manager activates the dialog
    const char* typed;
  } cases[] = {{"focus as the dialog opens", false, "bias7"}, {"focus from the window manager", true, "bias8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    editor->OnToolClick(12);  // New
    editor->Editor()->setPlainText("x = 7");
    QString proposed;
    quorra_test::OnModal<QFileDialog>([&](QFileDialog* dialog) {
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      // The keys go where the dialog put the focus as it opened.
      if (!name || !quorra_test::ServeEventsUntil([name] { return QApplication::focusWidget() == name; }, 5000)) {
        ADD_FAILURE() << "the save dialog's keys do not go to its name field";
        dialog->reject();
        return;
      }
      if (c.activatedLater) {
        name->clearFocus();
        name->setFocus(Qt::ActiveWindowFocusReason);
      }
      proposed = name->text();
      TypeKeys(name, c.typed);
      PressKey(name, Qt::Key_Return);
    });
    saveAs->trigger();
    const std::string saved = std::string(c.typed) + ".vbs";
    EXPECT_EQ(proposed, "Untitled.vbs");
    EXPECT_EQ(Read(saved.c_str()), "x = 7");
    EXPECT_EQ(Read("Untitled.vbs"), "old");
    EXPECT_STREQ(g_settingsFileNames.script, saved.c_str());
  }
  EXPECT_EQ(QDir(folder.path() + "/Scripts").entryList({"Untitled.vbs?*"}), QStringList{});
}

// Open and Save As take the script a name stands for: the proposed name, one typed without ".vbs",
// and the script's name in another letter case with and without its suffix all reach walk.vbs.
// Open shows it without a word; Save As asks once, naming walk.vbs, and Yes replaces it without a
// second file of another case.
TEST_F(ScriptEditorTest, OpenAndSaveAsTakeTheScriptANameStandsFor)
{
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  Write("other.vbs", "b = 2\r\n");
  const char* const typedNames[] = {nullptr, "walk", "WALK.VBS", "Walk"};  // nullptr: the proposed name
  for (const char* typed : typedNames) {
    SCOPED_TRACE(typed ? typed : "the proposed name");
    Write("walk.vbs", "a = 1\r\n");
    Select(typed ? "other.vbs" : "walk.vbs");
    const auto queue = [&](std::vector<QMessageBox::StandardButton> answers) {
      if (typed)
        dialogs.QueueTyped(QString::fromLatin1(typed), std::move(answers));
      else
        dialogs.QueueProposed(std::move(answers));
    };
    queue({});
    editor->OnToolClick(1);  // Open
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Open Script");
    EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
    EXPECT_EQ(editor->Editor()->toPlainText(), "a = 1\n");
    EXPECT_STREQ(g_settingsFileNames.script, "walk.vbs");

    Select(typed ? "other.vbs" : "walk.vbs");
    editor->Editor()->setPlainText("c = 3");
    queue({QMessageBox::Yes});
    editor->OnToolClick(2);  // Save As
    EXPECT_EQ(dialogs.runs.back().request.title, "Save Script");
    EXPECT_EQ(dialogs.runs.back().boxes,
              std::vector<std::string>{"walk.vbs already exists.\nDo you want to replace it?"});
    EXPECT_EQ(Read("walk.vbs"), "c = 3");
    EXPECT_EQ(Read("other.vbs"), "b = 2\r\n");
    EXPECT_STREQ(g_settingsFileNames.script, "walk.vbs");
    EXPECT_EQ(QDir(folder.path() + "/Scripts").entryList(QDir::Files), (QStringList{"other.vbs", "walk.vbs"}));
  }
}

// Save As's question names the script its Yes replaces: a dotted name is a name of its own, and of
// two scripts whose names differ only in case the one of the name typed, or of the name with its
// suffix spelt ".vbs", is asked about, written and becomes the script's name. No changes no byte
// of any file and keeps the script's name.
TEST_F(ScriptEditorTest, SaveAsReplacesOnlyTheScriptItsQuestionNames)
{
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  const QString scripts = folder.path() + "/Scripts";
  const quorra_test::SaveRow cases[] = {
      {{"walk.vbs"}, "walk.01", QMessageBox::Yes, nullptr, "walk.01"},
      {{"walk.vbs", "walk.01"}, "walk.01", QMessageBox::No, "walk.01", nullptr},
      {{"walk.vbs", "walk.01"}, "walk.01", QMessageBox::Yes, "walk.01", "walk.01"},
      {{"walk.vbs"}, "walk.2024", QMessageBox::Yes, nullptr, "walk.2024"},
      {{"walk.vbs", "WALK.vbs"}, "WALK", QMessageBox::Yes, "WALK.vbs", "WALK.vbs"},
      {{"walk.vbs", "WALK.vbs"}, "walk", QMessageBox::No, "walk.vbs", nullptr},
      {{"walk.vbs", "WALK.vbs"}, "WALK.VBS", QMessageBox::Yes, "WALK.vbs", "WALK.vbs"},
      {{"walk.vbs", "WALK.vbs"}, "walk.VBS", QMessageBox::Yes, "walk.vbs", "walk.vbs"},
      {{"walk.vbs", "walk.VBS"}, "walk.VBS", QMessageBox::Yes, "walk.VBS", "walk.VBS"},
      {{"walk.vbs", "walk.VBS"}, "walk", QMessageBox::No, "walk.vbs", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    quorra_test::PutRowFiles(scripts, c);
    editor->OnToolClick(12);  // New
    editor->Editor()->setPlainText("x = 9");
    std::map<std::string, std::string> expected = quorra_test::FilesBelow(scripts);
    dialogs.QueueTyped(QString::fromLatin1(c.typed), {c.answer});
    editor->OnToolClick(2);  // Save As

    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().boxes, quorra_test::RowQuestion(c));
    if (c.written) expected[c.written] = "x = 9";
    EXPECT_EQ(quorra_test::FilesBelow(scripts), expected);
    EXPECT_STREQ(g_settingsFileNames.script, c.written ? c.written : "Untitled.vbs");
  }
}

TEST_F(ScriptEditorTest, ShowingAnotherScriptEndsARunningRampAndItsTimer)
{
  Write("a.vbs", "a = 1\r\n");
  Write("b.vbs", "b = 2\r\n");
  Select("a.vbs");
  automation::ScriptTicker& ticker = automation::ScriptTicker::Instance();
  ticker.Reset();
  // Opened with the Open tool, chosen in the list, then opened from the main window (LoadScript).
  TestFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  const std::function<void()> shows[] = {
      [&] {
        dialogs.QueueAccept({Scripts("a.vbs").toStdString()});
        editor->OnToolClick(1);
      },
      [&] { editor->ScriptList()->setCurrentIndex(editor->ScriptList()->findText("b.vbs")); },
      [&] { editor->LoadScript(); },
  };
  for (const auto& show : shows) {
    ASSERT_EQ(ticker.StartRamp(automation::kSpsSlot, automation::kParamTipBias, 0.0f, 1.0f, 2.0f), 1);
    ASSERT_TRUE(ticker.TimerArmed());
    show();
    EXPECT_FALSE(ticker.RampRunning());
    EXPECT_FALSE(ticker.TimerArmed());
  }
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Open Script");
  EXPECT_STREQ(g_settingsFileNames.script, "b.vbs");
  // A pause still counting keeps its timer, or the paused script would never go on.
  ticker.PauseScript(500);
  ticker.StartRamp(automation::kSpsSlot, automation::kParamTipBias, 0.0f, 1.0f, 2.0f);
  editor->LoadScript();
  EXPECT_FALSE(ticker.RampRunning());
  EXPECT_TRUE(ticker.TimerArmed());
  EXPECT_EQ(ticker.PauseCountdown(), 5);
  ticker.Reset();
}

TEST_F(ScriptEditorTest, ScriptAndHelpToolsStandBeforeTheHelpFiles)
{
  Write("a.vbs", "a = 1\r\n");
  Select("a.vbs");
  const struct {
    int id;
    const char *name, *caption, *tip;
  } tools[] = {{7, "SCRIPT", "Script", "Script"},  // no description: the tip is the caption
               {14, "HELP", "Help", "Help"}};
  for (const auto& t : tools) {
    QAction* tool = editor->Tool(t.id);
    ASSERT_NE(tool, nullptr) << t.id;
    EXPECT_EQ(tool->objectName(), t.name);
    EXPECT_EQ(tool->text(), t.caption);
    EXPECT_EQ(tool->toolTip(), t.tip);
  }
  // The second row: the running script's tools, the list, the line, then Script, Help and the help files.
  QStringList row;
  for (WrappingBand* bar : editor->findChildren<WrappingBand*>())
    if (bar->actions().contains(editor->Tool(7)))
      for (QAction* a : bar->actions()) row << a->text();
  EXPECT_EQ(row, (QStringList{"Abort", "Suspend", "Resume", "", "", "Script", "Help", "Help VBScript",
                              "Help Methods && Properties"}));
}

// The help tools on a program folder as the build delivers it. "Help Methods & Properties" and
// "Script" show the reference of the automation members, one line per member with its arguments
// and result, written afresh over an older one; "Help" shows the program help, from which the
// reference is one link away; "Help VBScript" says that its file is not delivered and where it was
// looked for, and opens it once it is there.
TEST_F(ScriptEditorTest, HelpToolsShowTheMemberReferenceAndTheHelpOrSayWhatIsMissing)
{
  const QString delivered = QCoreApplication::applicationDirPath() + "/program_folder_files";
  if (!QFileInfo::exists(delivered + "/Tarvix5.htm")) GTEST_SKIP() << "the build delivered no help page";
  ASSERT_TRUE(WriteDefaultProgramFolder(std::string(g_programFolder), false, delivered.toStdString()));
  const QString folder = QString::fromLocal8Bit(g_programFolder);
  const QString reference = folder + "Tarvix5VBS.htm";
  ASSERT_TRUE(QFileInfo::exists(reference));  // delivered with the folder
  {
    QFile stale(reference);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("<html><body><pre>OldMember As Short</pre></body></html>");
  }
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  auto shown = [] {
    CBrowserDlg* browser = BrowserDlg();
    return browser && browser->isVisible() ? browser : nullptr;
  };
  for (int tool : {16, 7}) {
    SCOPED_TRACE(tool);
    if (CBrowserDlg* browser = BrowserDlg()) browser->hide();
    editor->OnToolClick(tool);
    CBrowserDlg* browser = shown();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->windowTitle().toStdString(), "Help Methods & Properties");
    EXPECT_EQ(browser->Browser()->source().toLocalFile(), reference);
    const QStringList lines = browser->Browser()->toPlainText().split('\n');
    // The members' lines as the interface defines them.
    for (const char* line :
         {"AccessFrameTool(Short, Variant ByRef, Variant ByRef, Variant ByRef, Variant ByRef) As Short",
          "EnableTools(String, String, Boolean)", "StartSPMScan() As Boolean", "TipBias As Single (read and write)",
          "SelectLayout(Short) As Boolean"})
      EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    EXPECT_FALSE(browser->Browser()->toPlainText().contains("OldMember"));
    // Every one of the 215 members has its line, and no other name has one.
    int memberLines = 0;
    for (const QString& line : lines) {
      const QString name = line.section(QRegularExpression("[( ]"), 0, 0);
      if (!name.isEmpty() && automation::MemberByName(name) && automation::MemberByName(name)->name == name)
        ++memberLines;
    }
    EXPECT_EQ(memberLines, 215);
  }
  EXPECT_TRUE(boxes.Boxes().empty());

  // Help: the program help, and from it the reference by its link.
  BrowserDlg()->hide();
  editor->OnToolClick(14);
  CBrowserDlg* help = shown();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->Browser()->source().toLocalFile(), folder + "Tarvix5.htm");
  // The keys a reader presses: Tab to the first link, Enter to follow it.
  for (int key : {int(Qt::Key_Tab), int(Qt::Key_Return)}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(help->Browser(), &press);
  }
  EXPECT_EQ(help->Browser()->source().toLocalFile(), reference);
  EXPECT_TRUE(help->Browser()->toPlainText().contains("AccessFrameTool("));

  // Help VBScript: not delivered, said with the folder; once there, opened by the desktop.
  editor->OnToolClick(15);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "The VBScript help \"Script56.chm\" is not delivered with the program: it was "
            "looked for in " +
                std::string(g_programFolder) + ".");
  {
    QFile chm(folder + "Script56.chm");
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
  }
  QTextBrowser opened;  // what the desktop's viewer is given
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "setSource");
  editor->OnToolClick(15);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  EXPECT_EQ(opened.source().toLocalFile(), folder + "Script56.chm");
  EXPECT_EQ(boxes.Boxes().size(), 1u);

  // Without the help page, Help says which files it looked for and where.
  QFile::remove(folder + "Tarvix5.htm");
  editor->OnToolClick(14);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "No help file is installed: neither \"Tarvix5.chm\" nor \"Tarvix5.htm\" is in " +
                                       std::string(g_programFolder) + ".");
  DestroyBrowserDlg();
}

// Every tool, the script list and the line stay on screen at any width the editor takes (the
// delivered desktop gives it 400 pixels): the tool rows wrap instead of tucking tools behind an
// overflow button, and the text starts below the last row.
TEST_F(ScriptEditorTest, EveryToolIsOnScreenAtAnyWidth)
{
  Write("a.vbs", "a = 1\r\n");
  Select("a.vbs");
  const int ids[] = {12, 1, 11, 2, 3, 4, 17, 8, 9, 10, 7, 14, 15, 16};
  for (int width : {640, 400, 260}) {
    SCOPED_TRACE(width);
    editor->resize(width, 300);
    editor->show();
    QApplication::processEvents();
    QStringList hidden;
    auto check = [&](const QWidget* shown, const QString& name) {
      const QRect onWindow = shown ? QRect(shown->mapTo(editor, QPoint(0, 0)), shown->size()) : QRect();
      if (!shown || !shown->isVisible() || !editor->rect().contains(onWindow) ||
          onWindow.bottom() >= editor->Editor()->y())
        hidden << name;
    };
    for (int id : ids) {
      QAction* tool = editor->Tool(id);
      ASSERT_NE(tool, nullptr) << id;
      const QToolButton* shown = nullptr;
      for (const QToolButton* button : editor->findChildren<QToolButton*>())
        if (button->defaultAction() == tool && button->isVisible()) shown = button;
      check(shown, tool->text());
    }
    check(editor->ScriptList(), "Script Name");
    check(editor->findChild<QLabel*>(), "info");
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
    EXPECT_EQ(editor->Editor()->geometry().bottom(), editor->height() - 1);
  }
  editor->hide();
}

TEST_F(ScriptEditorTest, ProgramEntryStartsFromItsPathWithoutAShell)
{
  // A shell would split this name at the blank and run "touch" on its own.
  const QString marker = folder.path() + "/started";
  Write("run me.exe", QByteArray("#!/bin/sh\ntouch '") + marker.toLocal8Bit() + "'\n");
  QFile(Scripts("run me.exe")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Select("keep.vbs");
  editor->Editor()->setPlainText("unsaved");
  EXPECT_EQ(editor->RunScript("run me.exe", 0), 1);
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(marker) && waited.elapsed() < 60000) QThread::msleep(20);
  EXPECT_TRUE(QFile::exists(marker));
  EXPECT_EQ(editor->Editor()->toPlainText(), "unsaved");  // the editor's text is not touched
  EXPECT_FALSE(QFile::exists(Scripts("keep.vbs")));
}

TEST_F(ScriptEditorTest, RunningScriptIsSuspendedCountedResumedAndAborted)
{
  if (ScriptHostProgram().isEmpty()) GTEST_SKIP() << "no script host built beside the tests";
  Write("wait.vbs", "WScript.Sleep 20000\r\n");
  Select("wait.vbs");
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  ASSERT_EQ(editor->RunScript("wait.vbs", 0), 1);
  const qint64 pid = TheScriptProcess().Pid();
  ASSERT_NE(pid, 0);
  EXPECT_TRUE(editor->Tool(8)->isEnabled());

  // A second run only asks; No leaves the first one running.
  boxes.QueueAnswer(kIdNo);
  EXPECT_EQ(editor->RunScript("wait.vbs", 0), 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Do you want to abort the script ?");
  EXPECT_EQ(TheScriptProcess().Pid(), pid);

  // Two suspends (the operator's and a pause) need two resumes. A stop or a continue takes effect
  // once the host is scheduled, which on a loaded machine can take a while.
  editor->OnToolClick(9);
  EXPECT_EQ(TheScriptProcess().SetThreadState(0), 1);
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return ProcessState(pid) == 'T'; }));
  editor->OnToolClick(10);
  QThread::msleep(100);
  EXPECT_EQ(ProcessState(pid), 'T');
  editor->OnToolClick(10);
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return ProcessState(pid) != 'T'; }));

  // Aborting a suspended script ends it too; the process is reaped before the abort returns.
  editor->OnToolClick(9);
  editor->OnToolClick(8);
  EXPECT_EQ(TheScriptProcess().Pid(), 0);
  EXPECT_EQ(ProcessState(pid), '?');
  EXPECT_FALSE(editor->Tool(8)->isEnabled());
}

// Of the main window put on top, the offscreen platform shows only that it is shown: it has no
// stacking order (raise() does nothing) and activates every window that is shown.
TEST_F(ScriptEditorTest, ActivatedWithoutAClickTheEditorShowsTheMainWindow)
{
  QWidget main;
  RegisterWindow(WindowId::MainFrame, &main);
  editor->show();
  editor->activateWindow();
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return main.isVisible(); }));
  RegisterWindow(WindowId::MainFrame, nullptr);
}

// The program's automation endpoint beside the editor, so that a script run by Execute reaches the
// program from the real script host. The scripts mark their progress in the current buffer's name.
class ScriptEditorWithProgram : public ScriptEditorTest {
 protected:
  void SetUp() override
  {
    ScriptEditorTest::SetUp();
    if (ScriptHostProgram().isEmpty()) GTEST_SKIP() << "no script host built beside the tests";
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    InitBufferRecords();
    g_currentBuffer = 0;
    ticker.Abort();
    ASSERT_TRUE(server.Listen());
    Write("pause.vbs",
          "Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"paused\"\r\nt.pause 30\r\n"
          "t.BufferName = \"resumed\"\r\n");
    Write("short.vbs",
          "Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"paused\"\r\nt.pause 0.5\r\n"
          "t.BufferName = \"resumed\"\r\n");
    Write("after.vbs", "Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"after\"\r\n");
  }
  void TearDown() override
  {
    TheScriptProcess().Abort();
    server.Close();
    ticker.Abort();
    qunsetenv("XDG_RUNTIME_DIR");
    ScriptEditorTest::TearDown();
  }
  static std::string Name() { return g_bufferTable[0]->buffername; }
  // Execute on `name`, then waits until the script's answer is held in its pause.
  void ExecuteUntilPaused(const char* name)
  {
    Select(name);
    editor->OnToolClick(4);
    ASSERT_NE(TheScriptProcess().Pid(), 0);
    ASSERT_TRUE(quorra_test::ServeEventsUntil([&] { return Name() == "paused" && ticker.Suspended(); }));
  }
  // The program lives on: the dead host's connection is gone and Execute runs the next script.
  void ExpectProgramServesTheNextScript()
  {
    EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return server.ConnectionCount() == 0; }));
    EXPECT_NE(Name(), "resumed");
    Select("after.vbs");
    editor->OnToolClick(4);
    EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return Name() == "after" && !TheScriptProcess().IsRunning(); }));
  }

  QTemporaryDir runtime;
  automation::AutomationServer server;
  automation::ScriptTicker& ticker = automation::ScriptTicker::Instance();
};

TEST_F(ScriptEditorWithProgram, AbortWhileTheScriptWaitsInItsPause)
{
  ExecuteUntilPaused("pause.vbs");
  const qint64 pid = TheScriptProcess().Pid();
  editor->OnToolClick(8);  // Abort
  EXPECT_EQ(TheScriptProcess().Pid(), 0);
  EXPECT_EQ(ProcessState(pid), '?');
  EXPECT_FALSE(ticker.Suspended());
  EXPECT_FALSE(editor->Tool(8)->isEnabled());
  ExpectProgramServesTheNextScript();
}

TEST_F(ScriptEditorWithProgram, SuspendOutlastsThePauseAndAbortEndsASuspendedPause)
{
  // Suspended during its pause, the script stays stopped after the pause has ended and goes on
  // only when resumed.
  ExecuteUntilPaused("short.vbs");
  const qint64 pid = TheScriptProcess().Pid();
  editor->OnToolClick(9);  // Suspend
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return ProcessState(pid) == 'T'; }));
  ASSERT_TRUE(quorra_test::ServeEventsUntil([&] { return !ticker.Suspended(); }));
  quorra_test::ServeEventsUntil([] { return false; }, 300);
  EXPECT_EQ(Name(), "paused");
  editor->OnToolClick(10);  // Resume
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return Name() == "resumed" && !TheScriptProcess().IsRunning(); }));

  // Suspended in its pause and then aborted.
  ExecuteUntilPaused("pause.vbs");
  const qint64 second = TheScriptProcess().Pid();
  editor->OnToolClick(9);
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return ProcessState(second) == 'T'; }));
  editor->OnToolClick(8);
  EXPECT_EQ(TheScriptProcess().Pid(), 0);
  EXPECT_EQ(ProcessState(second), '?');
  ExpectProgramServesTheNextScript();
}

TEST_F(ScriptEditorWithProgram, HostKilledFromOutsideWhileItsAnswerIsHeld)
{
  ExecuteUntilPaused("pause.vbs");
  const qint64 pid = TheScriptProcess().Pid();
  ::kill(pid_t(pid), SIGKILL);
  QElapsedTimer waited;
  waited.start();
  while (ProcessState(pid) != 'Z' && waited.elapsed() < 60000) QThread::msleep(10);
  ASSERT_EQ(ProcessState(pid), 'Z');
  // The pause ends (the script editor's timer ticks) before the program has seen the host go.
  for (int tick = 0; tick <= 300; ++tick) ticker.Tick();
  EXPECT_FALSE(ticker.Suspended());
  editor->WatchScriptProcess(0);  // the 500 ms watch finds the host ended
  EXPECT_EQ(TheScriptProcess().Pid(), 0);
  EXPECT_FALSE(editor->Tool(8)->isEnabled());
  ExpectProgramServesTheNextScript();
}

// A first start: the program folder as it is delivered, the current script named by the delivered
// preference set. Execute runs that script to its end in the host; it asks its question through
// the program and is answered No.
TEST_F(ScriptEditorWithProgram, ExecuteOnAFirstStartRunsTheScriptTheSetNames)
{
  ASSERT_TRUE(WriteDefaultProgramFolder(std::string(g_programFolder), false, QUORRA_DELIVERED_FILES_DIR));
  InitBufferRecords();
  SetDefaultSettingsFileNames();
  int32_t current = 0;
  ASSERT_EQ(LoadEnvironmentFile(g_bufferTable, g_scanSettings, "default", current, 0, ".env", 1), 0);
  g_currentBuffer = current;
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  boxes.QueueAnswer(kIdNo);
  editor->show();
  EXPECT_NE(editor->ScriptList()->currentIndex(), -1);  // the named script is in the list
  EXPECT_FALSE(editor->Editor()->toPlainText().isEmpty());
  editor->OnToolClick(4);  // Execute
  ASSERT_NE(TheScriptProcess().Pid(), 0);
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return !TheScriptProcess().IsRunning(); }));
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Calibration Guide");
  EXPECT_EQ(shown[0].buttons, BoxButtons::YesNo);
  EXPECT_EQ(shown[0].text.rfind("Scanner calibration in use", 0), 0u) << shown[0].text;
}

TEST_F(ScriptEditorWithProgram, ANewScriptSavedWhenAskedRunsUnderItsSavedName)
{
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  TestFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  editor->OnToolClick(12);  // New
  editor->Editor()->setPlainText(
      "Set t = CreateObject(\"Tarvix\")\nSet d = CreateObject(\"Scripting.Dictionary\")\n"
      "d(\"name\") = \"saved\" & vbTab & FormatNumber(1234.5, 1)\nt.BufferName = Replace(d(\"name\"), vbTab, \" \")\n");
  // Given up, the Save As leaves nothing to run.
  boxes.QueueAnswer(kIdYes);
  editor->OnToolClick(4);  // Execute
  EXPECT_EQ(TheScriptProcess().Pid(), 0);
  // Saved when asked, the new script runs under its new name.
  boxes.QueueAnswer(kIdYes);
  dialogs.QueueAccept({Scripts("first.vbs").toStdString()});
  editor->OnToolClick(4);  // Execute
  ASSERT_NE(TheScriptProcess().Pid(), 0);
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return !TheScriptProcess().IsRunning(); }));
  EXPECT_EQ(Name(), "saved 1,234.5");
  EXPECT_STREQ(g_settingsFileNames.script, "first.vbs");
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "Script has changed, do you want to save the changes ?");
  EXPECT_EQ(shown[1].text, "Changes not saved. Script run abandoned.");
  EXPECT_EQ(shown[2].text, "Script has changed, do you want to save the changes ?");
  // Both dialogs offer scripts of both kinds.
  ASSERT_EQ(dialogs.requests.size(), 2u);
  ASSERT_EQ(dialogs.requests[1].filters.size(), 2u);
  EXPECT_EQ(dialogs.requests[1].filters[0].caption, "Scripts(*.vbs)");
  EXPECT_EQ(dialogs.requests[1].filters[1].pattern, "*.js");
}

// A script opened from, or saved into, a folder other than the scripts folder runs from there, not
// the scripts folder's file of the same name, and Save writes it back there; one of the scripts
// folder keeps its bare name, as preference files hold it.
TEST_F(ScriptEditorWithProgram, ExecuteRunsTheScriptFromTheFolderItWasOpenedFrom)
{
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString away = elsewhere.path() + "/away.vbs";
  {
    QFile f(away);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"away\"\r\n");
  }
  Write("away.vbs", "Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"scripts folder\"\r\n");
  Write("here.vbs", "Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"here\"\r\n");
  const QString saved = elsewhere.path() + "/saved.vbs";
  ASSERT_TRUE(QDir(elsewhere.path()).mkpath("tools.exe.d"));
  const QString inExeFolder = elsewhere.path() + "/tools.exe.d/plain.vbs";
  {
    QFile f(inExeFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"plain\"\r\n");
  }
  struct Case {
    const char* how;
    int tool;  // 1 Open, 2 Save As
    QString path;
    QString name;  // the current script's name afterwards
    const char* ran;
  };
  const Case cases[] = {
      {"opened from another folder", 1, away, away, "away"},
      {"opened from the scripts folder", 1, Scripts("here.vbs"), "here.vbs", "here"},
      {"saved into another folder", 2, saved, saved, "saved elsewhere"},
      {"a script in a folder whose name holds \".exe\"", 1, inExeFolder, inExeFolder, "plain"},
  };
  TestMessageService boxes;
  ScopedMessageService useBoxes(boxes);
  TestFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Select("here.vbs");
    if (c.tool == 2)
      editor->Editor()->setPlainText("Set t = CreateObject(\"Tarvix\")\nt.BufferName = \"saved elsewhere\"\n");
    dialogs.QueueAccept({c.path.toStdString()});
    editor->OnToolClick(c.tool);
    EXPECT_EQ(std::string(g_settingsFileNames.script), c.name.toStdString());
    editor->OnToolClick(4);  // Execute
    ASSERT_NE(TheScriptProcess().Pid(), 0);
    EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return !TheScriptProcess().IsRunning(); }));
    EXPECT_EQ(Name(), c.ran);
  }
  EXPECT_TRUE(boxes.Boxes().empty());

  // Changed and saved, the script opened from another folder is written there; the next Open
  // starts in its folder.
  dialogs.QueueAccept({away.toStdString()});
  editor->OnToolClick(1);
  editor->Editor()->setPlainText("' changed\n");
  editor->OnToolClick(11);  // Save
  QFile written(away);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), "' changed\r\n");
  EXPECT_EQ(Read("away.vbs"), "Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = \"scripts folder\"\r\n");
  editor->OnToolClick(1);  // Open, cancelled
  ASSERT_FALSE(dialogs.requests.empty());
  EXPECT_EQ(QDir(QString::fromStdString(dialogs.requests.back().initialFolder)).canonicalPath().toStdString(),
            QDir(elsewhere.path()).canonicalPath().toStdString());
  EXPECT_EQ(dialogs.requests.back().initialName, "away.vbs");
}

// The electrochemistry page's pulse buttons on a delivered program folder: each runs its script in
// the host, which takes the output of its button to the height typed beside it for the pulse
// duration and then back. The page's parameters go through the spectroscopy viewers, recorded here
// with the time they arrive.
class PulseParameters : public SpectroscopyServicesStandIn {
 public:
  struct Call {
    int slot, id;
    float value;
    qint64 ms;
  };
  void ApplyParameter(int slot, int id, float value) override { calls.push_back({slot, id, value, clock.elapsed()}); }
  std::vector<Call> calls;
  QElapsedTimer clock;
};

TEST_F(ScriptEditorWithProgram, PulseButtonsRunTheirDeliveredScriptsToTheEnd)
{
  ASSERT_TRUE(WriteDefaultProgramFolder(std::string(g_programFolder), false, QUORRA_DELIVERED_FILES_DIR));
  for (const char* name : {"pulseECtip.vbs", "pulseECaux.vbs", "pulseECaux2.vbs"})
    EXPECT_TRUE(QFile::exists(Scripts(name))) << name;
  auto ec = std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*ec, 1, 1);
  for (int c : {1, 5, 8}) {
    ec->profile.minimum[c] = -2.0f;
    ec->profile.maximum[c] = 2.0f;
  }
  ec->controlValues[1] = 0.25f;
  ec->controlValues[5] = -0.5f;
  ec->controlValues[8] = 0.75f;
  ec->pulse_length_s = 0.3f;
  SpectroscopyPage* kept = g_spectroscopyPages[1];
  g_spectroscopyPages[1] = ec.get();
  PulseParameters parameters;
  RegisterSpectroscopyServices(&parameters);
  {
    CIVSpectroscopyXY window(*ec);
    window.show();
    const struct {
      const char* output;
      const char* typed;
      int id;
      float height, before;
    } cases[] = {
        {"Pulse output 1", "1.5", 182, 1.5f, 0.25f},
        {"Pulse output 2", "-1.25", 144, -1.25f, -0.5f},
        {"Pulse output 3", "0.5", 145, 0.5f, 0.75f},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.output);
      QLineEdit* height = nullptr;
      QPushButton* run = nullptr;
      for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->accessibleName() == QLatin1String(c.output)) height = e;
      for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->accessibleName() == QString(c.output) + " run") run = b;
      ASSERT_NE(height, nullptr);
      ASSERT_NE(run, nullptr);
      height->setText(c.typed);
      parameters.calls.clear();
      parameters.clock.start();
      run->click();
      ASSERT_NE(TheScriptProcess().Pid(), 0);
      // A host that met an error would wait in its box and never end.
      EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return !TheScriptProcess().IsRunning(); }));
      ASSERT_EQ(parameters.calls.size(), 2u);
      EXPECT_EQ(parameters.calls[0].slot, 1);
      EXPECT_EQ(parameters.calls[0].id, c.id);
      EXPECT_FLOAT_EQ(parameters.calls[0].value, c.height);
      EXPECT_EQ(parameters.calls[1].slot, 1);
      EXPECT_EQ(parameters.calls[1].id, c.id);
      EXPECT_FLOAT_EQ(parameters.calls[1].value, c.before);
      EXPECT_GE(parameters.calls[1].ms - parameters.calls[0].ms, 250) << "the output is held for the pulse";
    }
  }
  RegisterSpectroscopyServices(nullptr);
  g_spectroscopyPages[1] = kept;
}

// A script places the frame tool's frame on the current buffer's tile and reads it back; the frame
// is drawn on the tile at once and the tool's prompt shows without the pointer touching the image.
TEST_F(ScriptEditorWithProgram, ScriptPlacesTheFrameOnTheTileReadsItBackAndSeesItDrawn)
{
  ResetWindowLayout();
  std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
  float* w = g_windowCompositions.windows[0];
  // One tile, 200 by 200 pixels, left edge 10, bottom edge 210 (it spans rows 10 to 210).
  w[0] = 1.0f, w[2] = 10, w[3] = 210, w[4] = 200, w[5] = 200;
  BufferRecord& r = *g_bufferTable[0];
  r.samples_x = r.samples_y = 256;
  r.length_x = r.length_y = 10.0f;
  MarkBuffersOnScreen(0, 0);
  ASSERT_TRUE(CreateScreenBitmap());
  ASSERT_TRUE(AllocateMarkerPixels());
  constexpr QRgb kBackground = qRgb(1, 2, 3);
  g_screenBitmap.image.fill(kBackground);
  std::unique_ptr<CBufferWindowDlg> window(CreateBufferWindow(nullptr));
  ASSERT_TRUE(window);
  InstallDisplayServices();
  ResetMouseToolState();

  Write("frame.vbs",
        "Set t = CreateObject(\"Tarvix\")\r\n"
        "placed = t.AccessFrameTool(2, 64, 32, 192, 160)\r\n"
        "Dim x1, y1, x2, y2\r\n"
        "read = t.AccessFrameTool(3, x1, y1, x2, y2)\r\n"
        "t.BufferName = placed & \" \" & read & \" \" & x1 & \" \" & y1 & \" \" & x2 & \" \" & y2\r\n");
  Select("frame.vbs");
  editor->OnToolClick(4);  // Execute
  ASSERT_NE(TheScriptProcess().Pid(), 0);
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return !TheScriptProcess().IsRunning(); }));
  EXPECT_EQ(Name(), "0 0 64 32 192 160");
  EXPECT_EQ(window->ToolText(15).toStdString(), "Click on Frame or Corner to Move or Modify");

  // 256 samples over 200 pixels: columns 64 and 192 are window x 60 and 160; rows 32 and 160
  // counted up from the bottom edge are window y 185 and 85.
  auto drawn = [](int x, int y) {
    return (g_screenBitmap.image.pixel(x, y) | 0xFF000000u) != (kBackground | 0xFF000000u);
  };
  for (auto [x, y] : {std::pair{110, 85}, std::pair{160, 135}, std::pair{110, 185}, std::pair{60, 135}})
    EXPECT_TRUE(drawn(x, y)) << x << "," << y;
  EXPECT_FALSE(drawn(110, 135));
  EXPECT_FALSE(drawn(110, 84));

  // Ended by the script, the tool takes the frame off the tile and its prompt with it.
  Write("end.vbs", "Set t = CreateObject(\"Tarvix\")\r\nt.BufferName = t.AccessFrameTool(0, 0, 0, 0, 0)\r\n");
  Select("end.vbs");
  editor->OnToolClick(4);
  ASSERT_NE(TheScriptProcess().Pid(), 0);
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return !TheScriptProcess().IsRunning(); }));
  EXPECT_EQ(Name(), "0");
  EXPECT_EQ(window->ToolText(15).trimmed().toStdString(), "");
  EXPECT_FALSE(drawn(110, 85));
  window.reset();
  FreeScreenBitmap();
  FreeWorkBlocks();
}

}  // namespace
}  // namespace quorra::test
