#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextStream>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "../../platform/folder_files.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../../program_state.h"
#include "analysis/filter_commands.h"
#include "analysis/filter_engine.h"
#include "analysis/services.h"
#include "app/data_file_open.h"
#include "app/enable_all_windows.h"
#include "app/file_list_commands.h"
#include "app/file_list_menus.h"
#include "app/gdi_primitives.h"
#include "app/program_identity.h"
#include "app/services.h"
#include "app/shell_state.h"
#include "app/software_update.h"
#include "app/ui/browser_dlg.h"
#include "app/ui/desktop_windows.h"
#include "app/ui/main_app.h"
#include "app/ui/main_frame.h"
#include "app/ui/shell_services.h"
#include "app/work_blocks.h"
#include "commands/acquired_data_saving.h"
#include "commands/open_commands.h"
#include "commands/preference_set_commands.h"
#include "commands/unsaved_work.h"
#include "commands/view_mode.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "control/ui/ac_mode_window.h"
#include "control/ui/control_services.h"
#include "control/ui/signal_monitor.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/calibration_file.h"
#include "data/color_table.h"
#include "data/comments_text.h"
#include "data/controller_definition.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/preference_file.h"
#include "data/preference_sets.h"
#include "data/scanner_listing.h"
#include "data/services.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/setup_pages.h"
#include "data/setup_sheet.h"
#include "data/startup_file.h"
#include "data/ui/comments_window.h"
#include "data/ui/setup_controller_page.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/buffer_window_commands.h"
#include "display/color_editing.h"
#include "display/color_file.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/dialog_service.h"
#include "platform/file_dialog_service.h"
#include "platform/message_service.h"
#include "platform/program_folder.h"
#include "platform/ui/qt_file_dialog_service.h"
#include "platform/ui/tool_band.h"
#include "platform/ui/window_service_qt.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "program_folder_fixture.h"
#include "resources/program_folder_defaults.h"
#include "scripting/automation_object.h"
#include "scripting/script_process.h"
#include "scripting/services.h"
#include "scripting/ui/script_editor_dlg.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_settings.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/spectroscopy_profile.h"
#include "spectroscopy/sweep_run.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/ui/xt_recorder_window.h"
#include "ui_test_env.h"

using namespace quorra;

namespace {

// Records what the exit sequence asks of the controller, and whether the worker still ran then.
class RecordingController : public CControllerBase {
 public:
  std::vector<std::string> calls;
  std::mutex m;
  void Record(const std::string& call)
  {
    std::lock_guard<std::mutex> lock(m);
    calls.push_back(call + (AcquisitionThreadActive() ? " (worker running)" : ""));
  }
  void ProcessReplies() override {}
  void DisableData() override { Record("DisableData"); }
  void SetRelay(int32_t state) override { Record("SetRelay " + std::to_string(state)); }
  void ResetLink(uint8_t value) override { Record("ResetLink " + std::to_string(value)); }
  void DefineScan(int32_t command) override { Record("DefineScan " + std::to_string(command)); }
  void EnableData() override { Record("EnableData"); }
  bool answers = true;  // whether a controller answers Connect
  int32_t Connect() override
  {
    Record("Connect");
    g_viewMode = answers ? 0 : 1;
    return answers ? 0 : -1;
  }
};

// A program folder, profile and message boxes of the test's own, with start-up complete.
struct ShellFixture {
  TestMessageService boxes;
  ScopedMessageService scopedBoxes{boxes};
  TestDialogService dialogs;
  ScopedDialogService scopedDialogs{dialogs};
  QTemporaryDir dir;
  QTemporaryDir settings;
  ShellFixture()
  {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path() + "/user");
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settings.path() + "/machine");
    quorra_test::WriteProgramFolder(dir.path());
    InitBufferRecords();
    ResetShellState();
    g_viewOnly = 0;
    g_viewMode = 0;
    theApp.m_startupComplete = 1;
  }
  // A test that went view-only leaves a program that starts live to the next one.
  ~ShellFixture()
  {
    g_viewOnly = 0;
    g_viewMode = 0;
  }
  std::vector<std::string> Texts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }
  // A script of the scripts folder, made the current one.
  QString WriteCurrentScript(const char* name, const QByteArray& text) const
  {
    const QString path = QString::fromLocal8Bit(g_programFolder) + "Scripts/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
    CopyField(g_settingsFileNames.script, name);
    return path;
  }
  static QByteArray Read(const QString& path)
  {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
};

struct FrameFixture : ShellFixture {
  CMainFrameDlg frame;
  ~FrameFixture()
  {
    // The exit posts the end of the event loop: let it end one, so no later test meets it.
    if (frame.ExitStarted()) QCoreApplication::exec();
    ResetWindowRegistry();
    for (auto& f : g_spectroscopyFrames) f = nullptr;
    g_controller = &g_nullController;
  }
};

// The frame with the Scan and Approach Control frame shown, its pages reaching their controls by id
// and the shell, instrument and display windows serving the program.
struct ScanControlFixture : FrameFixture {
  QtWindowService windows;
  ScopedWindowService windowScope{windows};
  ScanControlFixture()
  {
    InstallShellServices();
    InstallControlServices();
    InstallDisplayServices();
    frame.CreateScanControlFrame();
    frame.m_scanControlFrame->show();
  }
  ~ScanControlFixture()
  {
    g_acquisitionTimers.displayActive = 0;
    ResetAllServices();
  }
};

}  // namespace

TEST(MainFrame, WindowToolsRaiseOrToggleTheirWindowsOnlyAfterStartup)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  QWidget monitor, crossSection, buffers, assign, layout, colorEditor, spsPage;
  RegisterWindow(WindowId::SignalMonitor, &monitor);
  RegisterWindow(WindowId::CrossSection, &crossSection);
  RegisterWindow(WindowId::DataBuffers, &buffers);
  RegisterWindow(WindowId::BufferAssignment, &assign);
  RegisterWindow(WindowId::LayoutEditor, &layout);
  RegisterWindow(WindowId::ColorEditor, &colorEditor);
  RegisterWindow(WindowId::PointSpectroscopyPage, &spsPage);

  theApp.m_startupComplete = 0;
  f.frame.OnToolClick(18, {}, {});
  EXPECT_FALSE(monitor.isVisible());  // clicks wait for the end of start-up
  f.frame.OnToolClick(124, {}, {});
  EXPECT_TRUE(f.boxes.Boxes().empty());  // not even the close refusal
  theApp.m_startupComplete = 1;

  struct Case {
    int id;
    QWidget* window;
    bool visibleAfter;
  };
  const Case cases[] = {
      {18, &monitor, true},   // raise a hidden window
      {18, &monitor, true},   // raise a visible one: it stays
      {65, &monitor, false},  // toggle a visible window
      {65, &monitor, true},   // and back
      {64, &crossSection, true}, {23, &crossSection, true}, {64, &crossSection, false},
      {4, &layout, false},  // the layout editor only while the image window is visible
      {21, &buffers, true},      {4, &layout, true},        {111, &assign, true},
      {3, &colorEditor, true},   {1, &spsPage, true},       {1, &spsPage, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    f.frame.OnToolClick(c.id, {}, {});
    EXPECT_EQ(c.window->isVisible(), c.visibleAfter) << "case " << i << " id " << c.id;
    ++i;
  }
  // Frames that do not exist yet: a click does nothing; once created they are raised.
  f.frame.OnToolClick(17, {}, {});
  EXPECT_EQ(f.frame.m_renderingFrame, nullptr);
  f.frame.CreateRenderingFrame();
  CMiniFrame* rendering = f.frame.m_renderingFrame;
  f.frame.CreateRenderingFrame();
  EXPECT_EQ(f.frame.m_renderingFrame, rendering);  // created once
  f.frame.OnToolClick(17, {}, {});
  EXPECT_TRUE(rendering->isVisible());
  EXPECT_EQ(rendering->windowTitle(), "Data Rendering");
}

// Desktop Save As proposes the current desktop's name, which the dialog completes with ".des":
// saving over a desktop file that is there asks first, whether its name is the proposed one, typed
// in another case, typed with its suffix in either case or with another suffix, which the name
// loses; No leaves the file as it was.
TEST(MainFrame, DesktopSaveAsAsksBeforeReplacingADesktopFile)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  QtFileDialogService fileDialogs;
  ScopedFileDialogService useFileDialogs(fileDialogs);
  const QString desktop = QString::fromLocal8Bit(g_programFolder) + QStringLiteral("default.des");
  {
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
  }
  CopyField(g_settingsFileNames.desktop, "default");
  for (const char* typed : {"", "DEFAULT", "default.des", "DEFAULT.DES", "Default.layout"}) {
    SCOPED_TRACE(typed);
    f.boxes.Clear();
    f.boxes.QueueAnswer(kIdNo);
    std::vector<std::string> questions;
    bool saved = false;
    QObject chain;  // ends the answers with the case
    std::function<void()> answer = [&] {
      // Each step is set before a click that may wait in a question of its own.
      QTimer::singleShot(10, &chain, answer);
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        questions.push_back(box->text().toStdString());
        box->button(QMessageBox::No)->click();
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && dialog->isVisible()) {
        if (saved) {
          dialog->reject();  // still open after No: the operator gives up
          return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(name && buttons);
        if (*typed) name->setText(QString::fromLatin1(typed));
        saved = true;
        buttons->button(QDialogButtonBox::Save)->click();
      }
    };
    QTimer::singleShot(10, &chain, answer);
    f.frame.OnToolClick(37, {}, {});
    for (const MessageBoxRequest& box : f.boxes.Boxes()) questions.push_back(box.text);

    EXPECT_TRUE(saved);
    EXPECT_EQ(questions, std::vector<std::string>{"default.des already exists.\nDo you want to replace it?"});
    QFile file(desktop);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().left(4).toStdString(), "kept");
  }
}

// Desktop Save As writes into the program folder whatever folder the dialog shows, the name cut at
// its first "." and given ".des". The dialog asks before replacing the file really written, named
// with its folder when the dialog showed another; Yes replaces that file and no other, No changes
// no byte in either folder. Of two files that differ only in case, the one typed is written.
TEST(MainFrame, DesktopSaveAsAsksAboutAndWritesTheDesktopFileOfTheProgramFolder)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService useDialogs(dialogs);
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString program = QString::fromLocal8Bit(g_programFolder);
  const QString other = elsewhere.path();
  g_layoutChanged = 0;
  const struct {
    bool moved;         // the dialog is first moved to the other folder
    const char* typed;  // nullptr: the proposed name, the current desktop "default"
    const char* written;
    bool existed;
    const char* name;  // the current desktop after: the written file's name cut at its first "."
  } cases[] = {
      {false, nullptr, "default.des", true, "default"}, {true, "default", "default.des", true, "default"},
      {true, "Lab.DES", "Lab.des", true, "Lab"},        {false, "default.v2", "default.des", true, "default"},
      {false, "lab.2024", "Lab.des", true, "Lab"},      {false, "LAB", "Lab.des", true, "Lab"},
      {false, "Lab.DES", "Lab.des", true, "Lab"},       {false, "pair.DES", "pair.DES", true, "pair"},
      {false, "pair", "pair.des", true, "pair"},        {true, "pair.DES", "pair.DES", true, "pair"},
      {false, "fresh.01", "fresh.des", false, "fresh"}, {true, "fresh", "fresh.des", false, "fresh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.moved ? "elsewhere: " : "") + (c.typed ? c.typed : "the proposed name"));
    for (const char* name : {"default.des", "Lab.des", "pair.des", "pair.DES"}) {
      QFile file(program + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("kept ") + name);
    }
    QFile::remove(program + "fresh.des");
    CopyField(g_settingsFileNames.desktop, "default");
    const std::string written = (program + QLatin1String(c.written)).toStdString();
    const std::string question =
        (c.moved ? written : std::string(c.written)) + " already exists.\nDo you want to replace it?";
    const auto run = [&](QMessageBox::StandardButton answer) {
      const QString typed = c.typed ? QString::fromLatin1(c.typed) : QString();
      if (c.moved)
        dialogs.QueueTypedIn(other, typed, {answer});
      else if (c.typed)
        dialogs.QueueTyped(typed, {answer});
      else
        dialogs.QueueProposed({answer});
      f.boxes.Clear();
      f.boxes.QueueAnswer(answer == QMessageBox::Yes ? kIdYes : kIdNo);  // for a question after the dialog
      f.frame.OnToolClick(37, {}, {});
      std::vector<std::string> asked = dialogs.runs.back().boxes;
      for (const std::string& text : f.Texts()) asked.push_back(text);
      return asked;
    };
    const std::map<std::string, std::string> before = quorra_test::FilesBelow({program, other});
    if (c.existed) {
      EXPECT_EQ(run(QMessageBox::No), std::vector<std::string>{question});
      EXPECT_EQ(quorra_test::ChangedFiles(before, quorra_test::FilesBelow({program, other})),
                std::vector<std::string>{});
      EXPECT_STREQ(g_settingsFileNames.desktop, "default");
    }
    EXPECT_EQ(run(QMessageBox::Yes), c.existed ? std::vector<std::string>{question} : std::vector<std::string>{});
    std::map<std::string, std::string> after = quorra_test::FilesBelow({program, other});
    EXPECT_EQ(quorra_test::ChangedFiles(before, after), std::vector<std::string>{written});
    EXPECT_EQ(after[written].substr(0, 7), "ZU RORA");  // a desktop file
    EXPECT_STREQ(g_settingsFileNames.desktop, c.name);
  }
}

// The information bar's status field and clock are commands too: a click on the field tiles the
// point-spectroscopy viewers that show loaded data, a click on the clock cascades the
// electrochemistry viewers. Each click arranges its own kind only.
TEST(MainFrame, ClicksOnTheInfoFieldAndTheClockArrangeTheViewersThatShowLoadedData)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  f.frame.show();
  QApplication::processEvents();
  QWidget spsA, spsB, ecA, ecB, live;
  for (QWidget* w : {&spsA, &spsB, &ecA, &ecB, &live}) {
    w->resize(270, 227);
    w->show();
    w->move(500, 500);
  }
  for (QWidget* w : {&spsA, &spsB, &ecA, &ecB}) w->setProperty("viewOnlyLayout", true);
  // Already in the view each arrangement asks for, so the plain widgets need no switch between them.
  spsA.setProperty("compactView", true);
  spsB.setProperty("compactView", true);
  g_spectroscopyFrames[0] = &live;  // the live viewer shows the acquisition layout: left alone
  g_spectroscopyFrames[2] = &spsA;
  g_spectroscopyFrames[4] = &spsB;
  g_spectroscopyFrames[3] = &ecA;
  g_spectroscopyFrames[5] = &ecB;
  QToolBar* info = f.frame.m_activeBar->ToolBar(QStringLiteral("B1"));
  ASSERT_NE(info, nullptr);
  const auto clickBox = [info](const QString& name) {
    QLineEdit* box = nullptr;
    for (QLineEdit* e : info->findChildren<QLineEdit*>())
      if (e->accessibleName() == name) box = e;
    ASSERT_NE(box, nullptr) << name.toStdString();
    const QPointF at(box->width() / 2.0, box->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, box->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
  };

  clickBox(QStringLiteral("Info Field"));
  EXPECT_EQ(spsA.pos(), QPoint(0, 44));
  EXPECT_EQ(spsB.pos(), QPoint(270, 44));
  for (QWidget* w : {&ecA, &ecB, &live}) EXPECT_EQ(w->pos(), QPoint(500, 500));

  clickBox(QStringLiteral("Time"));
  EXPECT_EQ(ecA.pos(), QPoint(0, 44));
  EXPECT_EQ(ecB.pos(), QPoint(14, 64));
  EXPECT_EQ(spsA.pos(), QPoint(0, 44));
  EXPECT_EQ(spsB.pos(), QPoint(270, 44));
  EXPECT_EQ(live.pos(), QPoint(500, 500));
  f.frame.hide();
}

TEST(MainFrame, CloseRequestWaitsForStartupThenAsksBeforeTheExit)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  theApp.m_startupComplete = 0;
  f.frame.close();
  ASSERT_EQ(f.boxes.Boxes().size(), 1u);
  EXPECT_EQ(f.boxes.Boxes()[0].text,
            "Please wait until the program initialization has finished before terminating it!");
  EXPECT_FALSE(f.frame.ExitStarted());

  theApp.m_startupComplete = 1;
  f.boxes.Clear();
  f.boxes.QueueAnswer(kIdNo);
  f.frame.OnToolClick(124, {}, {});
  ASSERT_EQ(f.boxes.Boxes().size(), 1u);
  EXPECT_EQ(f.boxes.Boxes()[0].text, "Terminate Program?");
  EXPECT_EQ(f.boxes.Boxes()[0].defaultButton, 0);  // Yes is the default
  EXPECT_FALSE(f.frame.ExitStarted());
}

TEST(MainFrame, ExitWritesSettingsStopsTheWorkerBeforeTheControllerAndCleansUp)
{
  quorra_test::EnsureWidgetsApp();
  // The high voltage goes off under the wait cursor; on FireWire and USB the 10 ms reply timer
  // stops with it, and with it off a relay call sees no wait cursor.
  struct Case {
    int interfaceType;
    int viewMode;
    std::vector<std::string> controllerCalls;
    bool pollTimerAfter;
  };
  const Case cases[] = {
      {4, 0, {"DisableData"}, false},
      {1, 0, {"DisableData", "SetRelay 0 waiting", "SetRelay -1 waiting"}, false},
      {1, 1, {"DisableData"}, true},
      {3, 0, {"DisableData", "SetRelay 0 waiting", "SetRelay -1 waiting"}, false},
      {3, 1, {"DisableData"}, false},
      {2, 0, {"DisableData", "SetRelay 0 waiting", "SetRelay -1 waiting"}, true},
      {2, 1, {"DisableData", "ResetLink 252"}, true},
  };
  struct CursorController : RecordingController {
    void SetRelay(int32_t state) override
    {
      const QCursor* shown = QGuiApplication::overrideCursor();
      Record("SetRelay " + std::to_string(state) +
             (shown && shown->shape() == Qt::WaitCursor ? " waiting" : " not waiting"));
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interfaceType * 10 + c.viewMode);
    FrameFixture f;
    CursorController controller;
    g_controller = &controller;
    g_interfaceType = c.interfaceType;
    AcquisitionTimerDriver timers;
    ASSERT_TRUE(timers.Arm(c.interfaceType));
    const QString folder = QString::fromLocal8Bit(g_programFolder);
    QFile::remove(folder + "startup.sta");
    QFile::remove(folder + "Preferences/default/Preferences.env");
    for (const char* undo : {"UNDO1.STP", "UNDO2.STP", "UNDO4.STP", "UNDO1.xts"}) {
      QFile u(folder + "Undo/" + undo);
      ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    }
    g_recentFileMenu[0] = "/data/first.stp";
    g_recentFileMenu[1] = "/data/second.stp";
    g_recentFileMenu[2] = "/data/FIRST.stp";  // another file on this system, not the first one again
    g_acquisitionRunning = 1;
    g_viewMode = 0;
    StartAcquisitionThread();
    ASSERT_TRUE(AcquisitionThreadActive());
    g_viewMode = c.viewMode;

    f.frame.OnToolClick(124, {}, {});  // the default answer is Yes

    EXPECT_TRUE(f.frame.ExitStarted());
    EXPECT_FALSE(AcquisitionThreadActive());
    EXPECT_EQ(controller.calls, c.controllerCalls);  // none of them while the worker ran
    EXPECT_EQ(timers.PollTimerActive(), c.pollTimerAfter);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(folder + "startup.sta"));
    EXPECT_TRUE(QFileInfo::exists(folder + "Preferences/default/Preferences.env"));
    // Each kind from UNDO1 up to the first missing number; what lies beyond a gap stays.
    EXPECT_EQ(QDir(folder + "Undo").entryList(QDir::Files), QStringList{"UNDO4.STP"});
    EXPECT_EQ(GetProfileString(kProfileSection, kInitialDirKey), folder);
    char machine[256];
    ASSERT_EQ(ReadInitialDirFromRegistry(machine), 0);
    EXPECT_EQ(QString::fromLocal8Bit(machine), folder);
    EXPECT_EQ(GetProfileString(kRecentFileSection, "File1"), "/data/first.stp");
    EXPECT_EQ(GetProfileString(kRecentFileSection, "File2"), "/data/second.stp");
    EXPECT_EQ(GetProfileString(kRecentFileSection, "File3"), "/data/FIRST.stp");
    g_recentFileMenu[2].clear();
    g_viewMode = 0;
  }
}

TEST(MainFrame, ClosingDuringAScanOffersThePartialFrameAndRestoresTheIncrementSetting)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  struct ScanController : RecordingController {
    void DefineBoolParameter(int32_t id, int32_t value) override
    {
      Record("DefineBoolParameter " + std::to_string(id) + " " + std::to_string(value));
    }
  } controller;
  g_controller = &controller;
  g_interfaceType = 4;
  QTemporaryDir data;
  const DataFolder keptFolder = g_dataFolder;
  g_dataFolder.drive[0] = '\0';
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", qPrintable(data.path()));
  // A frame under way with automatic saving on: the end-of-frame save is scheduled, the buffer holds
  // the lines scanned so far.
  g_bufferCount = 1;
  g_bufferTable[0]->samples_x = g_bufferTable[0]->samples_y = 16;
  AllocateBufferMemory();
  for (int s = 0; s < 16 * 5; ++s) g_bufferTable[0]->samples[s] = static_cast<uint16_t>(100 + s);
  StoreValidCount(*g_bufferTable[0], 16 * 5);
  std::snprintf(g_bufferTable[0]->buffername, sizeof g_bufferTable[0]->buffername, "%s", "exit001");
  g_scanSettings.file_auto_sav = 1;
  g_scanSettings.SingleScan = 1;
  g_autoSave.scheduled = 1;
  g_autoSave.buffer = 0;
  StoreScanning(1);
  f.boxes.QueueAnswer(kIdYes);  // terminate
  f.boxes.QueueAnswer(kIdYes);  // store the partial frame

  f.frame.OnToolClick(124, {}, {});

  const std::vector<std::string> expected = {
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC buffers, "
      "and image buffers)",
      "Store data of partial scan?"};
  EXPECT_EQ(f.Texts(), expected);
  EXPECT_TRUE(QFileInfo::exists(data.path() + "/exit001.STP")) << QDir(data.path()).entryList().join(' ').toStdString();
  EXPECT_EQ(g_autoSave.scheduled, 0);
  // The stop, then the buffer-increment parameter as a single scan sets it, and only then the
  // controller's data stream ends.
  const std::vector<std::string> calls = {"DefineScan 0", "DefineBoolParameter 3 1", "DisableData"};
  EXPECT_EQ(controller.calls, calls);
  StoreScanning(0);
  g_scanSettings.file_auto_sav = 0;
  g_autoSave = AutoSave{};
  FreeBufferMemory();
  g_dataFolder = keptFolder;
}

TEST(MainFrame, CloseAsksAboutEveryRunningAcquisitionAndStopsItBeforeTheExitSequence)
{
  quorra_test::EnsureWidgetsApp();
  // The exit sequence writes the settings, then ends the controller's data stream: what still ran
  // by then, and whether the settings had been written.
  struct StreamController : RecordingController {
    QString startup;
    void DisableData() override
    {
      for (int slot : {0, 1}) {
        if (LiveRecorder(slot) && LiveRecorder(slot)->Recorder().recording)
          Record("recorder " + std::to_string(slot) + " records");
        if (g_spectroscopyPages[slot] && g_spectroscopyPages[slot]->sweepRunning)
          Record("page " + std::to_string(slot) + " sweeps");
      }
      Record(QFileInfo::exists(startup) ? "DisableData after the settings" : "DisableData");
    }
  };
  // What still ran when the preference file was written (its tool-bar layouts go first, after the
  // start-up file), and whether the start-up file was there by then.
  struct SettingsWatch : ShellServicesStandIn {
    QString startup, preferences;
    std::vector<std::string> seen;
    void SaveToolbarLayout(const char* setName) override
    {
      std::string state = QFileInfo::exists(startup) ? "startup.sta written" : "startup.sta not written";
      for (int slot : {0, 1}) {
        if (LiveRecorder(slot) && LiveRecorder(slot)->Recorder().recording)
          state += ", recorder " + std::to_string(slot) + " records";
        if (g_spectroscopyPages[slot] && g_spectroscopyPages[slot]->sweepRunning)
          state += ", page " + std::to_string(slot) + " sweeps";
      }
      seen.push_back(state + (QFileInfo::exists(preferences) ? ", preference file there" : ""));
      if (g_mainFrame) g_mainFrame->SaveToolbarLayout(setName);
    }
  };
  enum What { Recorder0, Recorder1, PointSweep, EcSweep };
  for (const What what : {Recorder0, Recorder1, PointSweep, EcSweep}) {
    SCOPED_TRACE(what);
    FrameFixture f;
    InstallShellServices();
    SettingsWatch watch;
    RegisterShellServices(&watch);
    StreamController controller;
    g_controller = &controller;
    g_interfaceType = 4;
    controller.startup = QString::fromLocal8Bit(g_programFolder) + "startup.sta";
    QFile::remove(controller.startup);
    watch.startup = controller.startup;
    watch.preferences = QString::fromLocal8Bit(g_programFolder) + "Preferences/default/Preferences.env";
    QFile::remove(watch.preferences);
    CreatePointSpectroscopyPage(&f.frame);
    CreateElectrochemistryPage(&f.frame);
    CreateLiveRecorder(0, &f.frame);
    CreateLiveRecorder(1, &f.frame);
    if (what == Recorder0 || what == Recorder1)
      LiveRecorder(what == Recorder0 ? 0 : 1)->OnStart();
    else
      ASSERT_TRUE(StartSweep(*g_spectroscopyPages[what == PointSweep ? 0 : 1]));
    f.boxes.Clear();

    f.frame.OnToolClick(124, {}, {});

    ASSERT_FALSE(f.boxes.Boxes().empty());
    EXPECT_EQ(f.boxes.Boxes()[0].text,
              "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC "
              "buffers, and image buffers)");
    EXPECT_TRUE(f.frame.ExitStarted());
    EXPECT_EQ(watch.seen, std::vector<std::string>{"startup.sta written"});
    EXPECT_EQ(controller.calls, std::vector<std::string>{"DisableData after the settings"});
    EXPECT_EQ(LiveRecorder(0)->Recorder().recording, 0);
    EXPECT_EQ(LiveRecorder(1)->Recorder().recording, 0);
    EXPECT_EQ(g_spectroscopyPages[0]->sweepRunning, 0);
    EXPECT_EQ(g_spectroscopyPages[1]->sweepRunning, 0);
    ResetAllServices();
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
  }
}

// Exit says that it loses what no file holds: curves of a live spectroscopy page never saved, an
// image scanned and never saved. No leaves the program and the data as they were.
TEST(MainFrame, CloseAsksAboutUnsavedCurvesOfEitherLivePage)
{
  quorra_test::EnsureWidgetsApp();
  const std::string unsaved =
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost "
      "(SPS buffers, EC buffers, and image buffers)";
  struct Case {
    const char* what;
    int slot;
    bool saved;
    std::string question;
  };
  const Case cases[] = {
      {"point spectroscopy, unsaved", 0, false, unsaved},
      {"electrochemistry, unsaved", 1, false, unsaved},
      {"point spectroscopy, saved", 0, true, "Terminate Program?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameFixture f;
    CreatePointSpectroscopyPage(&f.frame);
    CreateElectrochemistryPage(&f.frame);
    SpectroscopyPage& page = *g_spectroscopyPages[c.slot];
    page.buffers[2].points[0] = {0.5f, 1.25f, 0.5f, 0, {}, 1};
    page.dataSaved[0] = c.saved ? 1 : 0;
    f.boxes.QueueAnswer(kIdNo);

    f.frame.OnToolClick(124, {}, {});

    ASSERT_EQ(f.Texts(), std::vector<std::string>{c.question});
    EXPECT_EQ(f.boxes.Boxes()[0].defaultButton, 0);  // Yes is the default
    EXPECT_FALSE(f.frame.ExitStarted());
    EXPECT_EQ(page.buffers[2].points[0].y, 1.25f);
    ResetAllServices();
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
  }
}

// A scan stamps its group; the image is unsaved until Save Data writes it, and a new scan makes it
// unsaved again. A file opened into the buffer, unchanged, is not unsaved.
TEST(MainFrame, CloseAsksAboutAScannedImageUntilItIsSaved)
{
  quorra_test::EnsureWidgetsApp();
  const std::string unsaved =
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost "
      "(SPS buffers, EC buffers, and image buffers)";
  const std::string plain = "Terminate Program?";
  FrameFixture f;
  RecordingController controller;
  g_controller = &controller;
  QTemporaryDir data;
  const DataFolder keptFolder = g_dataFolder;
  g_dataFolder.drive[0] = '\0';
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", qPrintable(data.path()));
  g_bufferCount = 1;
  g_bufferTable[0]->samples_x = g_bufferTable[0]->samples_y = 16;
  ASSERT_EQ(AllocateBufferMemory(), 1);
  // A finished frame as the scan leaves it: every line valid, the group stamped when it started.
  const auto scan = [](double stamp, const char* name) {
    BufferRecord& r = *g_bufferTable[0];
    for (int s = 0; s < 256; ++s) r.samples[s] = static_cast<uint16_t>(1000 + s);
    StoreValidCount(r, 256);
    r.image_id_ole = stamp;
    std::snprintf(r.buffername, sizeof r.buffername, "%s", name);
  };
  const auto closeAnswered = [&f](int answer) {
    f.boxes.QueueAnswer(answer);
    f.frame.OnToolClick(124, {}, {});
  };
  int nameAdvanced = 0;

  closeAnswered(kIdNo);  // nothing acquired
  scan(46372.25, "exit46a");
  closeAnswered(kIdNo);
  EXPECT_FALSE(f.frame.ExitStarted());
  EXPECT_EQ(LoadValidCount(*g_bufferTable[0]), 256);
  EXPECT_EQ(g_bufferTable[0]->samples[255], 1255);
  ASSERT_EQ(SaveGroupToDataFile(nameAdvanced, 0, 0), 1);
  closeAnswered(kIdNo);
  scan(46372.5, "exit46b");
  closeAnswered(kIdNo);
  ASSERT_EQ(SaveGroupToDataFile(nameAdvanced, 0, 0), 1);
  closeAnswered(kIdNo);
  // The first image opened again in place of the second (the buffers' data are not kept).
  f.boxes.QueueAnswer(kIdNo);
  OpenDataFileCommand(kOpenDataCommand, nullptr, qPrintable(data.path() + "/exit46a.STP"));
  ASSERT_EQ(g_viewOnly, 1);
  ASSERT_EQ(g_bufferTable[0]->image_id_ole, 46372.25);
  ASSERT_EQ(LoadValidCount(*g_bufferTable[0]), 256);
  closeAnswered(kIdNo);

  const std::vector<std::string> expected = {
      plain, unsaved, plain, unsaved, plain, "Do you want to keep data currently in buffers", plain};
  EXPECT_EQ(f.Texts(), expected);
  EXPECT_FALSE(f.frame.ExitStarted());
  ResetAllServices();
  g_viewOnly = 0;
  FreeBufferMemory();
  g_dataFolder = keptFolder;
}

TEST(MainFrame, ScriptEditorToolBringsAnOpenEditorForwardWithItsEdits)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  CScriptEditorDlg* editor = CreateScriptEditor(&f.frame);
  const QString path = f.WriteCurrentScript("probe.vbs", "WScript.Echo 1\r\n");
  f.frame.OnToolClick(87, {}, {});
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->Editor()->toPlainText(), "WScript.Echo 1\n");

  editor->Editor()->setPlainText("WScript.Echo 2");
  f.frame.OnToolClick(87, {}, {});
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->Editor()->toPlainText(), "WScript.Echo 2");
  EXPECT_TRUE(f.boxes.Boxes().empty());
  EXPECT_EQ(f.Read(path), "WScript.Echo 1\r\n");

  // Closed with its changes saved, the editor opens again on the script as the disk holds it.
  f.boxes.QueueAnswer(kIdYes);
  editor->close();
  EXPECT_EQ(f.Read(path), "WScript.Echo 2");
  f.WriteCurrentScript("probe.vbs", "WScript.Echo 3\r\n");
  f.frame.OnToolClick(87, {}, {});
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->Editor()->toPlainText(), "WScript.Echo 3\n");
  ResetAllServices();
}

// Closing the editor with changes asks to save them and hides the window whatever the answer: Yes
// writes the script, No leaves the file as it was.
TEST(MainFrame, ClosingTheScriptEditorWithChangesAsksAndHidesItWhateverTheAnswer)
{
  quorra_test::EnsureWidgetsApp();
  const struct {
    int answer;
    QByteArray fileAfter;
  } cases[] = {{kIdYes, "WScript.Echo 2"}, {kIdNo, "WScript.Echo 1\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    FrameFixture f;
    CScriptEditorDlg* editor = CreateScriptEditor(&f.frame);
    const QString path = f.WriteCurrentScript("probe.vbs", "WScript.Echo 1\r\n");
    f.frame.OnToolClick(87, {}, {});
    ASSERT_TRUE(editor->isVisible());
    editor->Editor()->setPlainText("WScript.Echo 2");
    f.boxes.QueueAnswer(c.answer);
    editor->close();
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"Script has changed, do you want to save the changes ?"});
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(f.Read(path), c.fileAfter);
    ResetAllServices();
  }
}

TEST(MainFrame, ExitOffersTheChangedScriptOfTheShownEditorForSaving)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    int answer;
    std::vector<std::string> asked;
    QByteArray fileAfter;
  };
  const std::string terminate = "Terminate Program?";
  const std::string changed = "Script has changed, do you want to save the changes ?";
  const Case cases[] = {
      {kIdYes, {terminate, changed}, "WScript.Echo 2"},
      {kIdNo, {terminate, changed}, "WScript.Echo 1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ShellFixture f;
    CMainApp app;
    theApp.m_startupComplete = 1;
    g_startupStage = 1;
    g_interfaceType = 4;
    auto* frame = new CMainFrameDlg;
    CScriptEditorDlg* editor = CreateScriptEditor(frame);
    const QString path = f.WriteCurrentScript("probe.vbs", "WScript.Echo 1\r\n");
    frame->OnToolClick(87, {}, {});
    editor->Editor()->setPlainText("WScript.Echo 2");
    f.boxes.QueueAnswer(kIdYes);  // terminate
    f.boxes.QueueAnswer(c.answer);

    frame->OnToolClick(124, {}, {});
    ASSERT_TRUE(frame->ExitStarted());
    QCoreApplication::exec();  // the exit sequence ends the event loop
    app.ExitInstance();

    EXPECT_EQ(g_mainFrame, nullptr);
    EXPECT_EQ(f.Texts(), c.asked);
    EXPECT_EQ(f.Read(path), c.fileAfter);
    ResetWindowRegistry();
    ResetAllServices();
    g_startupStage = 0;
  }
}

// The application's end frees what the start-up stage it reached made: nothing after a start that
// failed before its blocks; the blocks and windows, but neither the controller nor the ReadMe, after
// one that failed later; everything after a complete start. A waiting update is installed in the
// last two (its list is missing here, so the attempt shows its failure).
TEST(MainFrame, ExitInstanceEndsOnlyWhatTheReachedStartupStageMade)
{
  quorra_test::EnsureWidgetsApp();
  struct ClosingController : RecordingController {
    void Close() override { Record("Close"); }
  };
  const struct {
    int stage;
    bool freed;
    bool closedAndRenamed;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    ShellFixture f;
    CMainApp app;
    ClosingController controller;
    g_controller = &controller;
    g_controllerAbsent = 0;
    const QString readMe = QString::fromLocal8Bit(g_programFolder) + kReadMeFolder;
    QDir().mkpath(readMe);
    QFile::remove(readMe + kReadMe);
    QFile first(readMe + kFirstReadMe);
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.close();
    for (int b = 0; b < MaxBuffers; ++b) g_bufferTable[b]->samples_x = g_bufferTable[b]->samples_y = 4;
    ASSERT_EQ(AllocateBufferMemory(), 1);
    ASSERT_TRUE(AllocateDisplayPixels());
    new CMainFrameDlg;
    ASSERT_NE(g_mainFrame, nullptr);
    theApp.m_updatePending = 1;
    g_startupStage = c.stage;

    app.ExitInstance();

    EXPECT_EQ(g_bufferTable[0]->samples == nullptr, c.freed);
    EXPECT_EQ(g_displayPixels == nullptr, c.freed);
    EXPECT_EQ(g_mainFrame == nullptr, c.freed);
    EXPECT_EQ(f.Texts(), c.freed ? std::vector<std::string>{kInstallFailedText} : std::vector<std::string>{});
    EXPECT_EQ(controller.calls, c.closedAndRenamed ? std::vector<std::string>{"Close"} : std::vector<std::string>{});
    EXPECT_EQ(QFileInfo::exists(readMe + kReadMe), c.closedAndRenamed);
    EXPECT_EQ(QFileInfo::exists(readMe + kFirstReadMe), !c.closedAndRenamed);

    delete g_mainFrame;
    FreeBufferMemory();
    FreeWorkBlocks();
    theApp.m_updatePending = 0;
    g_startupStage = 0;
    g_controller = &g_nullController;
    ResetWindowRegistry();
    ResetAllServices();
  }
}

TEST(MainFrame, ViewOnlyExitAsksAboutChangedCalibrationAndKeepsThePreferenceFile)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  const QString folder = QString::fromLocal8Bit(g_programFolder);
  const QString calibration = folder + "Hardware/default.stm";
  QFile::remove(calibration);
  QFile::remove(folder + "Preferences/default/Preferences.env");
  // The start-up file as the last acquiring run left it; the view-only run then changed one of its
  // basics and the preference-list choice.
  g_windowCompositions.Graphics_contr = 3;
  g_showNoEnvList = 0;
  ASSERT_EQ(SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder), 0);
  g_windowCompositions.Graphics_contr = 5;
  g_showNoEnvList = 1;
  const QString mainBar = QString::fromStdString(FormatToolbarLayoutPath("default"));
  QFile::remove(mainBar);
  // The Data Buffers window's bar, as its window is asked to write it.
  struct BarLog : DisplayServicesStandIn {
    std::vector<std::string> saved;
    void SaveToolbarLayout(const char* setName) override { saved.push_back(setName); }
  } bars;
  RegisterDisplayServices(&bars);
  g_viewOnly = 1;
  g_interfaceType = 4;
  g_settingsChanged = kCalibrationChanged;
  f.boxes.QueueAnswer(kIdYes);  // terminate
  f.boxes.QueueAnswer(kIdNo);   // do not save the calibration
  f.frame.OnToolClick(124, {}, {});
  ASSERT_EQ(f.boxes.Boxes().size(), 2u);
  EXPECT_EQ(f.boxes.Boxes()[1].text,
            "Calibration and/or approach parameter changed.\nDo you want to save these changes?");
  EXPECT_FALSE(QFileInfo::exists(calibration));
  EXPECT_FALSE(QFileInfo::exists(folder + "Preferences/default/Preferences.env"));
  // Of the view-only run only the preference-list choice reaches the start-up file.
  const QList<QByteArray> lines = f.Read(folder + "startup.sta").split('\n');
  const auto value = [&](const QByteArray& key) {
    for (const QByteArray& line : lines)
      if (line.startsWith(key.leftJustified(14, ' '))) return line.mid(14).trimmed();
    return QByteArray("<missing>");
  };
  EXPECT_EQ(value("Graphics_contr"), "3");
  EXPECT_EQ(value("ShowNoEnvList"), "TRUE");
  EXPECT_TRUE(QFileInfo::exists(mainBar));
  EXPECT_EQ(bars.saved, std::vector<std::string>{"default"});
  ResetAllServices();
  g_viewOnly = 0;
  g_settingsChanged = 0;
  g_showNoEnvList = 0;
}

// A controller definition that could not be written when the setup sheet was left with Cancel
// and "discard?" No is written at Exit, live or view-only (there after Yes to saving the changes).
// View and then Live on the way keep the edit in force: the file still holds the old values.
TEST(MainFrame, ControllerDefinitionNotWrittenAtSetupIsWrittenAtExit)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    const char* name;
    int viewOnly;
    bool viewThenLive;
  };
  for (const Case& c : {Case{"live", 0, false}, Case{"view-only", 1, false}, Case{"live, View, Live", 0, true}}) {
    SCOPED_TRACE(c.name);
    const int viewOnly = c.viewOnly;
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    // The sheet, closed with Cancel after an edit of the inputs calibration.
    struct Sheet : DataServicesStandIn {
      int ShowSetupSheet() override
      {
        g_setupIoCalibration.adc1Gain = 2.5f;
        g_setupChangedController = 1;
        return 0;
      }
    } sheet;
    RegisterDataServices(&sheet);
    g_viewOnly = viewOnly;
    g_interfaceType = 4;
    g_settingsChanged = 0;
    CopyField(g_settingsFileNames.controllerDefinition, "lab");
    const QString file = QString::fromLocal8Bit(g_programFolder) + "Hardware/lab.def";
    ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file goes: it cannot be written
    f.boxes.QueueAnswer(kIdNo);        // do not discard the changes

    f.frame.OnToolClick(36, {}, {});

    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"Do you want to discard the changes you made ?",
                                                   "Unable to write " + file.toStdString() + ": Is a directory"}));
    EXPECT_EQ(g_ioCalibration.adc1Gain, 2.5f);
    ASSERT_TRUE(QDir(file).removeRecursively());
    if (c.viewThenLive) {
      // The file holds the values from before the edit.
      QFile older(file);
      ASSERT_TRUE(older.open(QIODevice::WriteOnly));
      older.write(QByteArray("AuxADC1_gain").leftJustified(14, ' ') + "1.000000\r\nlast_entry\r\n");
      older.close();
      f.boxes.Clear();
      f.frame.OnToolClick(38, {}, {});
      ASSERT_EQ(g_viewOnly, 1);
      g_viewMode = 0;
      f.frame.OnToolClick(39, {}, {});
      ASSERT_EQ(g_viewOnly, 0);
      EXPECT_EQ(g_ioCalibration.adc1Gain, 2.5f);
    }
    f.boxes.Clear();
    f.boxes.QueueAnswer(kIdYes);                // terminate
    if (viewOnly) f.boxes.QueueAnswer(kIdYes);  // save the changes

    f.frame.OnToolClick(124, {}, {});

    bool written = false;
    for (const QByteArray& line : f.Read(file).split('\n'))
      if (line.startsWith(QByteArray("AuxADC1_gain").leftJustified(14, ' ')))
        written = line.mid(14).trimmed() == "2.500000";
    EXPECT_TRUE(written);
    ResetAllServices();
    g_settingsChanged = 0;
    g_ioCalibration.adc1Gain = 1.0f;
  }
}

TEST(MainFrame, HandedOverFileOpensByItsKindOnlyWhileViewOnly)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  std::vector<std::string> opened;
  // The viewers and the image window, logging what they are asked to open and print.
  struct Viewers : SpectroscopyServicesStandIn {
    std::vector<std::string>* log = nullptr;
    void OpenDataFile(int slot, const char* p) override { log->push_back("sps" + std::to_string(slot) + " " + p); }
    void LoadRecording(int slot, const char* p) override { log->push_back("rec" + std::to_string(slot) + " " + p); }
    void PrintViewer(int slot, bool recorder, bool atOnce) override
    {
      log->push_back("print viewer" + std::to_string(slot) + (recorder ? " recorder" : "") + (atOnce ? " now" : ""));
    }
  } viewers;
  struct ImageWindow : DisplayServicesStandIn {
    std::vector<std::string>* log = nullptr;
    int OpenDataFile(const char* p) override
    {
      log->push_back(std::string("image ") + p);
      return 0;
    }
    void PrintImage() override { log->push_back("print image"); }
  } image;
  viewers.log = &opened;
  image.log = &opened;
  RegisterSpectroscopyServices(&viewers);
  RegisterDisplayServices(&image);

  g_viewOnly = 0;
  f.frame.HandOver(2, "/data/cell.ECH");
  ASSERT_EQ(f.boxes.Boxes().size(), 1u);
  EXPECT_EQ(f.boxes.Boxes()[0].text, "Please switch to VIEW mode to display\nor print images loaded from disk.");
  EXPECT_TRUE(opened.empty());

  g_viewOnly = 1;
  struct Case {
    int code;
    const char* path;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {2, "/data/Curve.IVS", {"sps0 /data/Curve.IVS"}},
      {2, "/data/curve.ivs", {"sps0 /data/curve.ivs"}},
      {2, "/data/cell.ech", {"sps1 /data/cell.ech"}},
      {1, "/data/Curve.IVS", {"sps0 /data/Curve.IVS", "print viewer0 now"}},
      {1, "/data/rec.XT1", {"rec0 /data/rec.XT1", "print viewer0 recorder now"}},
      {2, "/data/rec.xts", {"rec1 /data/rec.xts"}},
      {1, "/data/runs.IVS/img.stp", {"sps0 /data/runs.IVS/img.stp", "print viewer0 now"}},
      {2, "/data/img.stp", {"image /data/img.stp"}},
      // Printing takes the path as it came: only the upper-case markers name a curve.
      {1, "/data/curve.ivs", {"image /data/curve.ivs", "print image"}},
      {1, "/data/rec.xts", {"image /data/rec.xts", "print image"}},
      {1, "/data/cell.ECH", {"sps1 /data/cell.ECH", "print viewer1 now"}},
      {1, "/data/runs.ivs/Cell.ECH", {"sps1 /data/runs.ivs/Cell.ECH", "print viewer1 now"}},
      {3, "/data/img.stp", {}},
  };
  for (const Case& c : cases) {
    opened.clear();
    f.frame.HandOver(c.code, c.path);
    EXPECT_EQ(opened, c.expected) << c.path;
  }
  g_viewOnly = 0;
  RegisterSpectroscopyServices(nullptr);
  RegisterDisplayServices(nullptr);
}

TEST(MainFrame, MenuDropDownSetsViewAndModeStates)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  ToolBandBar& bar = *f.frame.m_activeBar;
  f.frame.OnMenuDropDown(129);
  EXPECT_FALSE(bar.IsChecked("MOD", 125));  // the frames are missing: nothing is updated
  f.frame.CreateRenderingFrame();
  f.frame.CreateScanControlFrame();
  f.frame.CreateServoFrame();
  f.frame.m_servoFrame->show();

  struct Case {
    int viewOnly, highVoltage;
    char mode, sub;
    bool stm, afm, acafm, enabled;
  };
  const Case cases[] = {
      {0, 0, 'S', '0', true, false, false, true},  {0, 0, 'A', '0', false, true, false, true},
      {0, 0, 'A', 'M', false, false, true, true},  {1, 0, 'S', '0', true, false, false, false},
      {0, 1, 'S', '0', true, false, false, false},
  };
  for (const Case& c : cases) {
    g_viewOnly = c.viewOnly;
    g_highVoltageOn = c.highVoltage;
    g_bufferTable[0]->op_mode = c.mode;
    g_bufferTable[0]->sub_mode = c.sub;
    f.frame.OnMenuDropDown(129);
    EXPECT_EQ(bar.IsChecked("MOD", 125), c.stm);
    EXPECT_EQ(bar.IsChecked("MOD", 128), c.afm);
    EXPECT_EQ(bar.IsChecked("MOD", 127), c.acafm);
    EXPECT_EQ(bar.IsEnabled("MOD", 125), c.enabled);
    EXPECT_EQ(bar.IsChecked("MFL", 38), c.viewOnly == 1);
    EXPECT_EQ(bar.IsChecked("MFL", 39), c.viewOnly == 0);
    EXPECT_TRUE(bar.IsChecked("VIEW", 110));  // the servo frame is shown
    EXPECT_FALSE(bar.IsChecked("VIEW", 17));  // the rendering frame is not
  }
  g_viewOnly = 0;
  g_highVoltageOn = 0;
}

// With both control frames open, Mode > AFM, View and Live retitle them at once, and the Servo page
// drops the STM set-point group in AFM.
// While start-up waits for the preference set, the controller definition is not read yet and the
// interface type holds its initial PC-link value: the title names no interface until it is known.
TEST(MainFrame, TitleNamesTheInterfaceOnlyOnceStartupKnowsIt)
{
  quorra_test::EnsureWidgetsApp();
  const int32_t kept = g_interfaceType;
  g_interfaceType = 2;
  {
    FrameFixture f;
    EXPECT_EQ(f.frame.windowTitle().toStdString(), "Veltrane Corporation: Tarvix 5.3");
    g_interfaceType = 4;
    f.frame.UpdateTitle();
    EXPECT_EQ(f.frame.windowTitle().toStdString(), "Veltrane Corporation: Tarvix 5.3  SIMULATION");
  }
  g_interfaceType = kept;
}

TEST(MainFrame, ModeAndViewSwitchesRetitleTheOpenControlFrames)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  QtWindowService windows;  // the pages reach their controls by id
  ScopedWindowService windowScope{windows};
  RecordingController controller;
  controller.answers = true;
  g_controller = &controller;
  InstallShellServices();
  InstallControlServices();
  quorra_test::CountGroupsWithinBanks();
  for (int i = 0; i < kBufferRecordCount; ++i)
    g_bufferTable[i]->i_servo_gain = 1.0f;  // the servo is on in every mode's buffers
  g_bufferTable[0]->op_mode = 'S';
  g_bufferTable[0]->sub_mode = '0';
  f.frame.CreateScanControlFrame();
  f.frame.CreateServoFrame();
  f.frame.m_scanControlFrame->show();
  f.frame.m_servoFrame->show();
  QWidget* setpoint = f.frame.m_servoFrame->findChild<QWidget*>(QStringLiteral("113"));
  ASSERT_NE(setpoint, nullptr);
  EXPECT_EQ(f.frame.m_scanControlFrame->windowTitle().toStdString(), "Scan and Approach Control STM");
  EXPECT_EQ(f.frame.m_servoFrame->windowTitle().toStdString(), "Servo Control STM");
  EXPECT_TRUE(setpoint->isVisible());

  struct Step {
    int tool;
    const char* scanTitle;
    const char* servoTitle;
    bool setpointShown;
  };
  const Step steps[] = {
      {128, "Scan and Approach Control AFM", "Servo Control AFM", false},
      {38, "Scan and Approach Control AFM  View Only", "Servo Control AFM  View Only", false},
      {39, "Scan and Approach Control AFM", "Servo Control AFM", false},
      {125, "Scan and Approach Control STM", "Servo Control STM", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tool);
    f.frame.OnToolClick(s.tool, {}, {});
    EXPECT_EQ(f.frame.m_scanControlFrame->windowTitle().toStdString(), s.scanTitle);
    EXPECT_EQ(f.frame.m_servoFrame->windowTitle().toStdString(), s.servoTitle);
    EXPECT_EQ(setpoint->isVisible(), s.setpointShown);
  }
  StopAcquisitionThread();
  ResetAllServices();
  g_viewOnly = 0;
  g_viewMode = 0;
  FreeBufferMemory();
}

// Entering View repaints the signal monitor when it is on screen: a trace channel chosen behind its
// back (as a script does) shows at once; a hidden monitor is left for its next showing.
TEST(MainFrame, EnteringViewRepaintsTheShownSignalMonitor)
{
  quorra_test::EnsureWidgetsApp();
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    ScanControlFixture f;
    RecordingController controller;
    controller.answers = true;
    g_controller = &controller;
    quorra_test::CountGroupsWithinBanks();
    g_scopeTraceSelector = '1';
    std::unique_ptr<QWidget> monitor(CreateSignalMonitor(nullptr));
    monitor->setVisible(shown);
    auto* channel2 = monitor->findChild<QAbstractButton*>(QStringLiteral("1203"));  // "Verr(feedback)"
    ASSERT_NE(channel2, nullptr);
    ASSERT_FALSE(channel2->isChecked());
    g_scopeTraceSelector = '2';
    f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
    EXPECT_EQ(channel2->isChecked(), shown);
    monitor.reset();
    StopAcquisitionThread();
    g_scopeTraceSelector = '1';
    g_viewOnly = 0;
    g_viewMode = 0;
    FreeBufferMemory();
  }
}

// An operator's change on any of the nine instrument windows (Servo, Servo Advanced, Scan,
// Advanced Scan, both approach pages, Signal Levels, Optimizing, AC Mode Controls) shows in the
// Buffer Info window at the next heartbeat: the window's edited mark makes the heartbeat show every
// buffer's values again. Here the
// rotation of buffer 1 changes behind the windows' backs (as a script would), so only a refresh
// shows it; without an edit the heartbeat leaves the shown grid alone.
TEST(MainFrame, EditsOnTheInstrumentWindowsReachTheShownBufferInfo)
{
  quorra_test::EnsureWidgetsApp();
  ScanControlFixture f;
  g_bufferCount = 2;
  std::unique_ptr<QWidget> acMode(CreateAcModeWindow(nullptr));
  std::unique_ptr<QWidget> info(CreateBufferInfoWindow(nullptr));
  info->show();
  auto* grid = info->findChild<QTableWidget*>(QStringLiteral("1193"));
  ASSERT_NE(grid, nullptr);
  int rotationRow = -1;
  for (int row = 0; row < grid->rowCount(); ++row)
    if (grid->item(row, 0)->text() == QStringLiteral("Rotation[deg]")) rotationRow = row;
  ASSERT_GE(rotationRow, 0);
  auto shownRotation = [&] { return grid->item(rotationRow, 1)->text().toStdString(); };
  auto control = [&](QWidget* window, const char* id) {
    QAbstractButton* button = window->findChild<QAbstractButton*>(QString::fromLatin1(id));
    EXPECT_NE(button, nullptr) << id;
    return button;
  };
  QWidget* scan = f.frame.m_scanControlFrame;
  f.frame.CreateServoFrame();
  f.frame.CreateRenderingFrame();
  // A value typed into a field of a window and the field left, as the operator does.
  auto type = [&](WindowId window, const char* id, const char* text) {
    auto* page = qobject_cast<QWidget*>(RegisteredWindow(window));
    ASSERT_NE(page, nullptr) << id;
    QLineEdit* field = page->findChild<QLineEdit*>(QString::fromLatin1(id));
    ASSERT_NE(field, nullptr) << id;
    field->setText(QString::fromLatin1(text));
    Q_EMIT field->textEdited(field->text());
    Q_EMIT field->editingFinished();
  };
  g_acquisitionTimers.displayActive = 1;
  g_acquisitionTimers.OnTimer(kDisplayTimer);  // whatever the windows' making marked

  struct Case {
    const char* what;
    std::function<void()> edit;
    bool refreshed;
  };
  const Case cases[] = {
      {"no edit", [] {}, false},
      {"Scan page: Down", [&] { control(scan, "1047")->click(); }, true},
      {"Advanced Scan page: Tip Lift, toggled by an assistive tool", [&] { control(scan, "170")->toggle(); }, true},
      {"AC Mode Controls: Frequency Plot", [&] { control(acMode.get(), "plot")->click(); }, true},
      {"Servo page: integral gain", [&] { type(WindowId::ServoPage, "114", "5"); }, true},
      {"Servo Advanced page: pulse duration", [&] { type(WindowId::ServoAdvancedPage, "143", "7"); }, true},
      {"motor Approach page: stop at", [&] { type(WindowId::ApproachPage, "1014", "2"); }, true},
      {"inchworm Approach page: stop at", [&] { type(WindowId::InchwormApproachPage, "1014", "3"); }, true},
      {"Signal Levels page: lower limit", [&] { type(WindowId::SignalLevelsPage, "209", "40"); }, true},
      {"Optimizing page: adjust period", [&] { type(WindowId::OptimizingPage, "125", "9"); }, true},
  };
  float rotation = 10.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = shownRotation();
    rotation += 5.0f;
    g_bufferTable[0]->scan_rot = rotation;
    c.edit();
    EXPECT_EQ(shownRotation(), before);
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    const std::string now = FormatC("%0.1f", rotation);
    EXPECT_EQ(shownRotation() == now, c.refreshed) << shownRotation();
    // The mark was taken: the next heartbeat leaves the grid as it is.
    g_bufferTable[0]->scan_rot = rotation + 1.0f;
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    EXPECT_EQ(shownRotation() == now, c.refreshed);
  }
}

// The status tick animates the shown approach page's movement indicator by the second (closing
// and opening pictures while approaching, opening and idle ones while withdrawing) and writes the
// coarse Z position into its read-out; the motor page shows an overflow, the inchworm page the number.
TEST(MainFrame, StatusTickAnimatesTheShownApproachPageAndShowsTheCoarseZPosition)
{
  quorra_test::EnsureWidgetsApp();
  ScanControlFixture f;
  auto* sheet = f.frame.m_scanControlFrame->findChild<QTabWidget*>();
  ASSERT_NE(sheet, nullptr);
  QStyle* style = QApplication::style();
  auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
  const QImage closing = image(style->standardIcon(QStyle::SP_ArrowDown));
  const QImage opening = image(style->standardIcon(QStyle::SP_ArrowUp));
  const QImage idle = image(style->standardIcon(QStyle::SP_MediaPause));
  g_acquisitionTimers.displayActive = 1;

  struct Case {
    const char* what;
    float device;  // 3 the DC-motor page, 1 the inchworm page
    int state;
    float position;
    const QImage* evenSecond;  // null: the indicator keeps its picture
    const QImage* oddSecond;
    const char* readout;
  };
  const Case cases[] = {
      {"motor, approaching", 3.0f, 1, 123.4f, &closing, &opening, "00123.4"},
      {"motor, scripted approach", 3.0f, 100, -5.0f, &closing, &opening, "-0005.0"},
      {"motor, withdrawing", 3.0f, 2, 100000.0f, &idle, &opening, " +OVFL"},
      {"motor, withdrawing by script", 3.0f, 101, -10000.0f, &idle, &opening, " -OVFL"},
      {"motor, still", 3.0f, 0, 0.0f, nullptr, nullptr, "00000.0"},
      {"inchworm, approaching", 1.0f, 1, 100000.0f, &closing, &opening, "100000.0"},
      {"inchworm, withdrawing", 1.0f, 2, -10000.0f, &idle, &opening, "-10000.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_approachParameters[0].values[0] = c.device;
    control().UpdateApproachPages(1, static_cast<int>(c.device));  // the device changed
    QWidget* page = qobject_cast<QWidget*>(
        RegisteredWindow(c.device == 3.0f ? WindowId::ApproachPage : WindowId::InchwormApproachPage));
    ASSERT_NE(page, nullptr);
    sheet->setCurrentWidget(page);
    ASSERT_TRUE(page->isVisible());
    auto* indicator = page->findChild<QPushButton*>(QStringLiteral("1580"));
    auto* readout = page->findChild<QLabel*>(QStringLiteral("1578"));
    ASSERT_TRUE(indicator && readout);
    indicator->setIcon(QIcon());  // so that a picture left alone shows
    MeterState m{};
    m.readout = c.position;
    PublishMeterState(m);
    g_approachState = c.state;
    // Ticks until one has run in an even and one in an odd second, each within its second.
    bool seen[2] = {false, false};
    QElapsedTimer waited;
    waited.start();
    while (!(seen[0] && seen[1]) && waited.elapsed() < 60000) {
      const int second = QTime::currentTime().second();
      f.frame.UpdateStatusBar();
      if (QTime::currentTime().second() != second || seen[second % 2]) {
        QThread::msleep(20);
        continue;
      }
      seen[second % 2] = true;
      const QImage* expected = second % 2 ? c.oddSecond : c.evenSecond;
      if (expected)
        EXPECT_TRUE(image(indicator->icon()) == *expected) << "second " << second;
      else
        EXPECT_TRUE(indicator->icon().isNull()) << "second " << second;
      EXPECT_EQ(readout->text().toStdString(), c.readout);
      EXPECT_EQ(readout->palette().color(readout->foregroundRole()), QColor(0, 0, 255));
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both phases ticked";
  }
  g_approachState = 0;
  PublishMeterState(MeterState{});
}

// Every command of the main window's bar, clicked as the operator clicks it, does something the
// program can see: a window shown, hidden or moved, a service of another window asked, a message or
// dialog shown, the controller or a file of the program folder touched, the program's state changed.
// An empty handler fails here. Each command runs in the state in which it acts (View in the
// acquisition state, Live in the view-only state, STM from AFM).
TEST(MainFrame, EveryCommandOfTheBarHasAnEffect)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    int id;
    std::function<void(FrameFixture&)> setup;
  };
  const auto none = [](FrameFixture&) {};
  const Case cases[] = {
      {1, none},
      {2, none},
      {3, none},
      {4, [](FrameFixture&) { qobject_cast<QWidget*>(RegisteredWindow(WindowId::DataBuffers))->show(); }},
      {10, none},
      {11, none},
      {17, none},
      {18, none},
      {19, none},
      {20, none},
      {21, none},
      {22, none},
      {23, none},
      {25, none},
      {31, none},
      {34, none},
      {35, none},
      {36, none},
      {37, none},
      {38, none},
      {39, [](FrameFixture&) { g_viewOnly = 1; }},
      {40, none},
      {41, [](FrameFixture&) { SaveDesktopFile("", g_programFolder, g_settingsFileNames.desktop); }},
      {61, none},
      {62, none},
      {64, none},
      {65, none},
      {68, none},
      {98, none},
      {69, none},
      {72, none},
      {82, none},
      {83, none},
      {84, none},
      {85, none},
      {86, none},
      {87, none},
      {88, none},
      {89, none},
      {90, none},
      {91, none},
      {92, none},
      {93, none},
      {110, none},
      {111, none},
      {113, none},
      {124, none},
      {125, [](FrameFixture&) { g_bufferTable[0]->op_mode = 'A'; }},
      {126, none},
      {127, none},
      {128, none},
      {130, none},
      {131, none},
      {132, none},
  };
  // The Data Buffers window as the desktop files place it: where it is asked to go is kept.
  struct PlacedWindow : LayoutWindow {
    std::vector<std::string> moves;
    CompositionRect ScreenRect() const override { return {10, 10, 410, 310}; }
    CompositionRect ClientRect() const override { return {0, 0, 400, 300}; }
    bool IsVisible() const override { return true; }
    void MoveTo(int32_t left, int32_t top) override
    {
      moves.push_back("moved to " + std::to_string(left) + "," + std::to_string(top));
    }
    void ResizeTo(int32_t, int32_t) override {}
    void SetShown(bool) override {}
  } dataBuffers;
  // Handlers still empty that another piece of work builds: listed until it lands.
  const std::set<int> knownEmpty = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    // File dialogs (the desktop's Save As) are cancelled as they open.
    TestFileDialogService fileDialogs;
    ScopedFileDialogService useFileDialogs(fileDialogs);
    f.boxes.QueueAnswer(kIdNo);  // the close request is declined
    // The program's help beside it, as installed.
    QFile help(QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Tarvix5.chm"));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("help");
    help.close();
    // Every window the commands reach, hidden; two viewers that show files for the arrangements.
    f.frame.CreateScanControlFrame();
    f.frame.CreateServoFrame();
    f.frame.CreateRenderingFrame();
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < static_cast<int>(WindowId::Count); ++i) {
      if (RegisteredWindow(WindowId(i))) continue;
      windows.push_back(std::make_unique<QWidget>());
      windows.back()->setObjectName(QString::fromLatin1(DescribeWindow(WindowId(i)).name));
      RegisterWindow(WindowId(i), windows.back().get());
    }
    for (int slot : {2, 3}) {
      windows.push_back(std::make_unique<QWidget>());
      windows.back()->setProperty("viewOnlyLayout", true);
      windows.back()->setGeometry(40 * slot, 40 * slot, 300, 200);
      windows.back()->show();
      g_spectroscopyFrames[slot] = windows.back().get();
    }
    // A file that the system would open: its address is kept.
    QTextBrowser opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "setSource");
    g_layoutWindows[kDataBuffersSlot] = &dataBuffers;
    c.setup(f);
    dataBuffers.moves.clear();

    auto state = [&] {
      std::vector<std::string> seen;
      for (QWidget* w : QApplication::allWidgets())
        if (w->isWindow())
          seen.push_back(w->objectName().toStdString() + " " + std::to_string(w->isVisible()) + " " +
                         std::to_string(w->geometry().x()) + "," + std::to_string(w->geometry().y()) + " " +
                         w->windowTitle().toStdString());
      QDirIterator files(QString::fromLocal8Bit(g_programFolder), QDir::Files, QDirIterator::Subdirectories);
      while (files.hasNext()) {
        const QFileInfo file(files.next());
        seen.push_back(file.filePath().toStdString() + " " + std::to_string(file.size()) + " " +
                       std::to_string(file.lastModified().toMSecsSinceEpoch()));
      }
      seen.push_back("view only " + std::to_string(g_viewOnly) + ", mode " + g_bufferTable[0]->op_mode +
                     g_bufferTable[0]->sub_mode + ", enabled " + std::to_string(g_bufferTable[0]->controller_enabled));
      seen.push_back("opened " + opened.source().toString().toStdString());
      std::sort(seen.begin(), seen.end());
      return seen;
    };
    ServiceStandInBase* const standIns[] = {
        &ShellServicesStandInObject(),    &ControlServicesStandInObject(),   &DisplayServicesStandInObject(),
        &DataServicesStandInObject(),     &ScriptingServicesStandInObject(), &SpectroscopyServicesStandInObject(),
        &AnalysisServicesStandInObject(),
    };
    for (ServiceStandInBase* standIn : standIns) standIn->ClearCalls();
    controller.calls.clear();
    const auto before = state();
    const size_t boxesBefore = f.boxes.Boxes().size(), dialogsBefore = f.dialogs.dialogs.size();

    // Modal windows (the about box, the setup sheet) are closed as they open.
    std::vector<std::string> modals;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        modals.push_back(modal->windowTitle().toStdString());
        modal->close();
      }
    });
    closer.start(10);
    f.frame.OnToolClick(c.id, {}, {});
    closer.stop();

    std::vector<std::string> effects = modals;
    for (const FileDialogRequest& request : fileDialogs.requests) effects.push_back("file dialog " + request.title);
    for (ServiceStandInBase* standIn : standIns)
      for (const std::string& call : standIn->Calls()) effects.push_back("asked " + call);
    effects.insert(effects.end(), controller.calls.begin(), controller.calls.end());
    effects.insert(effects.end(), dataBuffers.moves.begin(), dataBuffers.moves.end());
    if (f.boxes.Boxes().size() > boxesBefore || f.dialogs.dialogs.size() > dialogsBefore)
      effects.push_back("message or dialog");
    if (state() != before) effects.push_back("state changed");
    if (knownEmpty.count(c.id))
      EXPECT_TRUE(effects.empty()) << "now built: take it off the known list";
    else
      EXPECT_FALSE(effects.empty()) << "the command does nothing";

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    g_layoutWindows[kDataBuffersSlot] = nullptr;
    for (int slot : {2, 3}) g_spectroscopyFrames[slot] = nullptr;
    ResetAllServices();
    g_viewOnly = 0;
    g_viewMode = 0;
    StopAcquisitionThread();
    FreeBufferMemory();
  }
}

// The live spectroscopy commands act on their own page: 1 and 2 show a hidden page window of the
// point-spectroscopy and the electrochemistry viewer and hide a shown one, leaving the other page
// as it is; 72 and 82 open the profile editor of that page.
TEST(MainFrame, LivePageCommandsActOnTheirOwnPage)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  struct Profiles : SpectroscopyServicesStandIn {
    void EditProfile(int slot) override { asked.push_back(slot); }
    std::vector<int> asked;
  } profiles;
  RegisterSpectroscopyServices(&profiles);
  QWidget point, ec;
  RegisterWindow(WindowId::PointSpectroscopyPage, &point);
  RegisterWindow(WindowId::EcPage, &ec);
  struct Case {
    int id;
    bool pointShown, ecShown;
    std::vector<int> profile;
  };
  const Case cases[] = {
      {1, true, false, {}}, {1, false, false, {}},  {2, false, true, {}},   {1, true, true, {}},
      {2, true, false, {}}, {72, true, false, {0}}, {82, true, false, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    profiles.asked.clear();
    f.frame.OnToolClick(c.id, {}, {});
    EXPECT_EQ(point.isVisible(), c.pointShown);
    EXPECT_EQ(ec.isVisible(), c.ecShown);
    EXPECT_EQ(profiles.asked, c.profile);
  }
  RegisterWindow(WindowId::PointSpectroscopyPage, nullptr);
  RegisterWindow(WindowId::EcPage, nullptr);
  RegisterSpectroscopyServices(nullptr);
}

// Every window the program shows is kept wholly on the available screen: one shown reaching past
// the right and bottom edges comes in by as much, one larger than the screen shrinks to it; with the
// keeping off (the program has ended) a window stays where it was put.
TEST(MainFrame, ShownWindowsAreKeptOnTheScreen)
{
  quorra_test::EnsureWidgetsApp();
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  KeepShownWindowsOnScreen(true);
  QWidget edge(nullptr, Qt::Tool);
  edge.resize(300, 200);
  edge.move(room.right() - 99, room.bottom() - 49);
  edge.show();
  const QRect e = edge.frameGeometry();
  EXPECT_EQ(e.right(), room.right());
  EXPECT_EQ(e.bottom(), room.bottom());
  EXPECT_EQ(edge.size(), QSize(300, 200));

  QWidget large(nullptr, Qt::Tool);
  large.resize(room.width() + 400, room.height() + 300);
  large.move(room.left() + 50, room.top() + 40);
  large.show();
  EXPECT_TRUE(room.contains(large.frameGeometry()))
      << large.frameGeometry().width() << "x" << large.frameGeometry().height();

  KeepShownWindowsOnScreen(false);
  QWidget left(nullptr, Qt::Tool);
  left.resize(300, 200);
  left.move(room.right() - 99, room.top() + 10);
  left.show();
  EXPECT_EQ(left.frameGeometry().left(), room.right() - 99);
}

// A window shown while the main window fills the screen from its top is kept below the main
// window's menu and tool rows, where the status field and Enable stand: one shown at the top of
// the screen comes down to the rows' bottom, one taller than the room left shrinks into it (the
// spectroscopy viewer at 1366 x 768 covered the status field and Enable). The main window itself
// keeps the top of the screen.
TEST(MainFrame, ShownWindowsStayBelowTheMainWindowsRows)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  RegisterWindow(WindowId::MainFrame, &f.frame);
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  f.frame.setGeometry(room);
  f.frame.show();
  QApplication::processEvents();
  const int rowsBottom = f.frame.centralWidget()->mapToGlobal(QPoint(0, 0)).y();
  ASSERT_GT(rowsBottom, room.top() + 20) << "the menu row and the tool row";
  KeepShownWindowsOnScreen(true);

  QWidget top(nullptr, Qt::Tool);
  top.resize(300, 200);
  top.move(room.left() + 200, room.top());
  top.show();
  EXPECT_EQ(top.frameGeometry().top(), rowsBottom);
  EXPECT_EQ(top.size(), QSize(300, 200));

  QWidget tall(nullptr, Qt::Tool);
  tall.resize(900, room.height());
  tall.move(room.left() + 100, room.top());
  tall.show();
  const QRect t = tall.frameGeometry();
  EXPECT_EQ(t.top(), rowsBottom);
  EXPECT_LE(t.bottom(), room.bottom());

  // A dialog still centres itself on the screen as it is shown (a message box pushed down before
  // it had placed itself stayed in the screen's corner).
  QDialog dialog;
  dialog.resize(300, 120);
  dialog.show();
  QApplication::processEvents();
  const QRect d = dialog.frameGeometry();
  EXPECT_GE(d.top(), rowsBottom);
  EXPECT_NEAR(d.center().x(), room.center().x(), 2) << d.left();

  f.frame.resize(room.width() - 10, room.height() - 10);
  EXPECT_EQ(f.frame.frameGeometry().top(), room.top()) << "the main window is not pushed below itself";
  KeepShownWindowsOnScreen(false);
  f.frame.hide();
}

namespace {

// Writes the current desktop file: the slots named get their "winpos" values, every other slot
// 100 100 500 400, hidden.
bool WriteCurrentDesktopFile(const std::map<int, const char*>& winpos)
{
  QFile desktop(QString::fromLocal8Bit(g_programFolder) + g_settingsFileNames.desktop + ".des");
  if (!desktop.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  QTextStream out(&desktop);
  out << "ZU RORA\nsoftware      RA2002R 5.3\n";
  for (int slot = 0; slot < kDesktopSlotCount; ++slot) {
    const auto it = winpos.find(slot);
    out << "winpos        " << (it != winpos.end() ? it->second : "100 100 500 400 0") << "\n";
  }
  out << "last_entry\n";
  return true;
}

}  // namespace

// "Reload Desktop" places the tool windows as the desktop file says: each "winpos" line is a slot
// (left, top, right, bottom, 9 shown or 0 hidden), slot 0 the Servo Control frame, 1 the Scan and
// Approach Control frame, 11 Buffer Info. The file's windows move and show or hide; the
// positions taken back by "Save" are the windows' own.
TEST(MainFrame, ReloadDesktopPlacesTheToolWindowsOfTheFile)
{
  quorra_test::EnsureWidgetsApp();
  ScanControlFixture f;
  f.frame.CreateServoFrame();
  std::unique_ptr<QWidget> info(CreateBufferInfoWindow(nullptr));
  JoinDesktopLayout();
  QWidget* scan = f.frame.m_scanControlFrame;
  QWidget* servo = f.frame.m_servoFrame;
  servo->show();
  scan->move(700, 500);
  ASSERT_TRUE(WriteCurrentDesktopFile({{0, "40 60 340 460 0"}, {1, "300 200 700 600 9"}, {11, "120 140 520 540 9"}}));
  f.frame.OnToolClick(41, {}, {});
  EXPECT_EQ(scan->frameGeometry().topLeft(), QPoint(300, 200));
  EXPECT_TRUE(scan->isVisible());
  EXPECT_EQ(info->frameGeometry().topLeft(), QPoint(120, 140));
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(servo->frameGeometry().topLeft(), QPoint(40, 60));
  EXPECT_FALSE(servo->isVisible());

  // Saved, then moved away and closed, the windows come back as they were when saved.
  scan->move(260, 180);
  f.frame.OnToolClick(126, {}, {});
  scan->move(900, 700);
  info->hide();
  f.frame.OnToolClick(41, {}, {});
  EXPECT_EQ(scan->frameGeometry().topLeft(), QPoint(260, 180));
  EXPECT_TRUE(info->isVisible());
  ResetWindowLayout();
}

// "Save Default Desktop" of the setup sheet's Controller Definition page writes the tool windows'
// places to "Defaults/default<W>x<H>.des", W x H the desktop's pixels, and makes it the current
// desktop; the "Default Desktop" tool (88) of the same desktop loads that file back before the
// older "default.des" of the program folder (here one that puts every window elsewhere).
TEST(MainFrame, SavedDefaultDesktopComesBackThroughTheDefaultDesktopTool)
{
  quorra_test::EnsureWidgetsApp();
  ScanControlFixture f;
  f.frame.CreateServoFrame();
  JoinDesktopLayout();
  QWidget* scan = f.frame.m_scanControlFrame;
  QWidget* servo = f.frame.m_servoFrame;
  // With a second screen the main window is on it: the desktop is still the primary screen's.
  f.frame.setScreen(QGuiApplication::screens().last());
  g_allowDualScreens = 0;
  CopyField(g_settingsFileNames.desktop, "default");
  ASSERT_TRUE(WriteCurrentDesktopFile({{0, "600 420 900 700 0"}, {1, "640 460 1040 860 0"}}));

  scan->move(260, 180);
  servo->move(40, 60);
  servo->show();
  BufferRecord record{};
  ScanSettings settings{};
  IoCalibrationTable io{};
  char scannerName[256] = "default";
  int32_t scanner = 0, controller = 0, misc = 0, profileMode = 1;
  prefpage5 page({&record, &settings, &io, scannerName, &scanner, &controller, &misc, &profileMode});
  page.Refresh();
  ASSERT_TRUE(page.SaveDesktopButton()->isEnabled());
  page.SaveDesktopButton()->click();
  const QSize desktop = QGuiApplication::primaryScreen()->size();
  const std::string saved = FormatC("Defaults/default%ix%i", desktop.width(), desktop.height());
  EXPECT_EQ(std::string(g_settingsFileNames.desktop), saved);
  ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(g_programFolder) + QString::fromStdString(saved + ".des")));

  scan->move(900, 700);
  scan->hide();
  servo->move(500, 400);
  servo->hide();
  std::strcpy(g_settingsFileNames.desktop, "other");
  f.frame.OnToolClick(88, {}, {});
  EXPECT_TRUE(f.boxes.Boxes().empty());
  EXPECT_EQ(std::string(g_settingsFileNames.desktop), saved);
  EXPECT_EQ(scan->frameGeometry().topLeft(), QPoint(260, 180));
  EXPECT_TRUE(scan->isVisible());
  EXPECT_EQ(servo->frameGeometry().topLeft(), QPoint(40, 60));
  EXPECT_TRUE(servo->isVisible());
  ResetWindowLayout();
}

// A restored desktop keeps the tool windows below the main window's menu and tool rows: a window
// whose slot starts at the top of the screen comes down to the first pixel below the rows, one
// already lower stays where its slot puts it.
TEST(MainFrame, ReloadDesktopKeepsTheToolWindowsBelowTheMainWindowsRows)
{
  quorra_test::EnsureWidgetsApp();
  ScanControlFixture f;
  f.frame.CreateServoFrame();
  RegisterWindow(WindowId::MainFrame, &f.frame);
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  f.frame.setGeometry(room);
  f.frame.show();
  QApplication::processEvents();
  JoinDesktopLayout();
  const int rowsBottom = f.frame.centralWidget()->mapToGlobal(QPoint(0, 0)).y();
  ASSERT_GT(rowsBottom, room.top() + 20) << "the menu row and the tool row";
  ASSERT_TRUE(WriteCurrentDesktopFile({{0, "900 0 1248 476 9"}, {1, "100 300 740 838 9"}}));
  f.frame.OnToolClick(41, {}, {});
  QWidget* servo = f.frame.m_servoFrame;
  QWidget* scan = f.frame.m_scanControlFrame;
  EXPECT_TRUE(servo->isVisible());
  EXPECT_EQ(servo->frameGeometry().topLeft(), QPoint(900, rowsBottom));
  EXPECT_EQ(scan->frameGeometry().topLeft(), QPoint(100, 300));
  f.frame.hide();
  ResetWindowLayout();
}

// "Reload Desktop" with the editor, Buffer Info and the two live spectroscopy viewers: a shown
// Script Editor takes its slot's size and loads its script, a shown Buffer Info is refreshed; the
// viewers move to their slots but keep shown or hidden whatever the file says, and a shown one is
// raised.
TEST(MainFrame, ReloadDesktopLoadsTheEditorsScriptRefreshesBufferInfoAndOnlyMovesTheViewers)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  std::vector<std::string> asked;
  struct Scripts : ScriptingServicesStandIn {
    std::vector<std::string>* log = nullptr;
    void LoadScript() override { log->push_back("load script"); }
  } scripts;
  scripts.log = &asked;
  struct Display : DisplayServicesStandIn {
    std::vector<std::string>* log = nullptr;
    void RefreshBufferInfo() override { log->push_back("refresh buffer info"); }
  } display;
  display.log = &asked;
  RegisterScriptingServices(&scripts);
  RegisterDisplayServices(&display);
  QWidget editor, info, pointViewer, ecViewer;
  quorra_test::EventCounter pointRaises(QEvent::ZOrderChange), ecRaises(QEvent::ZOrderChange);
  pointViewer.installEventFilter(&pointRaises);
  ecViewer.installEventFilter(&ecRaises);
  RegisterWindow(WindowId::ScriptEditor, &editor);
  RegisterWindow(WindowId::BufferInfo, &info);
  RegisterWindow(WindowId::PointSpectroscopyViewer, &pointViewer);
  RegisterWindow(WindowId::EcViewer, &ecViewer);
  editor.show();
  pointViewer.show();
  JoinDesktopLayout();
  {
    QFile desktop(QString::fromLocal8Bit(g_programFolder) + g_settingsFileNames.desktop + ".des");
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&desktop);
    out << "ZU RORA\nsoftware      RA2002R 5.3\n";
    for (int slot = 0; slot < kDesktopSlotCount; ++slot) {
      const char* line = slot == kScriptEditorSlot             ? "winpos        200 100 700 500 9\n"
                         : slot == kBufferInfoSlot             ? "winpos        120 140 520 540 9\n"
                         : slot == kSpectroscopyViewerSlot     ? "winpos        50 70 450 370 0\n"
                         : slot == kElectrochemistryViewerSlot ? "winpos        60 80 460 380 9\n"
                                                               : "winpos        100 100 500 400 0\n";
      out << line;
    }
    out << "last_entry\n";
  }
  pointRaises.count = ecRaises.count = 0;

  f.frame.OnToolClick(41, {}, {});

  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(editor.frameGeometry(), QRect(200, 100, 500, 400));
  EXPECT_TRUE(info.isVisible());
  EXPECT_EQ(asked, (std::vector<std::string>{"refresh buffer info", "load script"}));
  EXPECT_EQ(pointViewer.frameGeometry().topLeft(), QPoint(50, 70));
  EXPECT_TRUE(pointViewer.isVisible()) << "a hidden flag does not hide a live viewer";
  EXPECT_GE(pointRaises.count, 1);
  EXPECT_EQ(ecViewer.frameGeometry().topLeft(), QPoint(60, 80));
  EXPECT_FALSE(ecViewer.isVisible()) << "a shown flag does not show a live viewer";
  EXPECT_EQ(ecRaises.count, 0);

  for (WindowId id :
       {WindowId::ScriptEditor, WindowId::BufferInfo, WindowId::PointSpectroscopyViewer, WindowId::EcViewer})
    RegisterWindow(id, nullptr);
  ResetWindowLayout();
  ResetAllServices();
}

// The current desktop file, each slot's "winpos" values as `values` gives them.
static void WriteDesktopFile(const std::function<QString(int slot)>& values)
{
  QFile desktop(QString::fromLocal8Bit(g_programFolder) + g_settingsFileNames.desktop + ".des");
  ASSERT_TRUE(desktop.open(QIODevice::WriteOnly | QIODevice::Text));
  QTextStream out(&desktop);
  out << "ZU RORA\nsoftware      RA2002R 5.3\n";
  for (int slot = 0; slot < kDesktopSlotCount; ++slot) out << "winpos        " << values(slot) << "\n";
  out << "last_entry\n";
}

// "Reload Desktop" with a Script Editor that was never shown: brought up by its flag (9), its
// frame takes the slot's size like that of an editor shown before; left hidden (0), its text
// already fills the window below its two rows of tools.
TEST(MainFrame, ReloadDesktopSizesANeverShownScriptEditorToItsSlot)
{
  quorra_test::EnsureWidgetsApp();
  for (int flag : {kShownFlag, 0}) {
    SCOPED_TRACE(flag);
    FrameFixture f;
    CScriptEditorDlg* editor = CreateScriptEditor(&f.frame);
    ASSERT_NE(editor, nullptr);
    JoinDesktopLayout();
    WriteDesktopFile([&](int slot) {
      return slot == kScriptEditorSlot ? QString("200 100 700 500 %1").arg(flag) : QString("100 100 500 400 0");
    });

    f.frame.OnToolClick(41, {}, {});

    EXPECT_EQ(editor->isVisible(), flag != 0);
    if (flag != 0) {
      EXPECT_EQ(editor->frameGeometry(), QRect(200, 100, 500, 400));
    } else {
      const QRect text = editor->Editor()->geometry();
      EXPECT_EQ(text.left(), 0);
      EXPECT_EQ(text.width(), editor->width());
      EXPECT_EQ(text.bottom(), editor->height() - 1);
      EXPECT_GT(text.top(), 0) << "the tools stay above the text";
      editor->show();
      EXPECT_EQ(editor->frameGeometry().size(), QSize(500, 400));
    }
    RegisterWindow(WindowId::ScriptEditor, nullptr);
    ResetWindowLayout();
    ResetAllServices();
  }
}

// The slot's flag is the show command the window was given: 0 hides it, any other shows it, and
// Buffer Info is refreshed exactly when it is shown.
TEST(MainFrame, ReloadDesktopShowsEveryWindowWhoseFlagIsNotZero)
{
  quorra_test::EnsureWidgetsApp();
  for (int flag : {0, 1, 5, 9}) {
    SCOPED_TRACE(flag);
    FrameFixture f;
    int refreshes = 0;
    struct Display : DisplayServicesStandIn {
      int* count = nullptr;
      void RefreshBufferInfo() override { ++*count; }
    } display;
    display.count = &refreshes;
    RegisterDisplayServices(&display);
    QWidget info, comments;
    if (flag == 0) {
      info.show();
      comments.show();
    }
    RegisterWindow(WindowId::BufferInfo, &info);
    RegisterWindow(WindowId::Comments, &comments);
    JoinDesktopLayout();
    WriteDesktopFile(
        [&](int slot) { return QString("100 100 500 400 %1").arg(slot == kBufferInfoSlot || slot == 14 ? flag : 0); });

    f.frame.OnToolClick(41, {}, {});

    EXPECT_EQ(info.isVisible(), flag != 0);
    EXPECT_EQ(comments.isVisible(), flag != 0);
    EXPECT_EQ(refreshes, flag != 0 ? 1 : 0);
    RegisterWindow(WindowId::BufferInfo, nullptr);
    RegisterWindow(WindowId::Comments, nullptr);
    ResetWindowLayout();
    ResetAllServices();
  }
}

TEST(MainFrame, ScriptToolMembersReachTheMenusAndToolsOfTheBar)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  InstallShellServices();
  ToolBandBar& bar = *f.frame.m_activeBar;
  automation::AutomationObject object;
  auto call = [&](const char* member, std::vector<automation::Value> args) {
    return object.Dispatch({automation::Kind::Call, 0, member, std::move(args)}).result;
  };
  auto accessTool = [&](const char* name, const char* action) {
    return call("AccessTool", {automation::Value::MakeString(name), automation::Value::MakeString(action)});
  };
  // Each menu of the menu bar that a script knows by name, hidden and shown again.
  const struct {
    const char* name;
    int id;
    const char* caption;
  } menus[] = {
      {"MenuFile", 120, "File"},        {"MenuOpModes", 129, "Mode"}, {"MenuPreferences", 115, "Preferences"},
      {"MenuScanners", 118, "Scanner"}, {"MenuColors", 119, "Color"}, {"MenuScripts", 121, "Scripts"},
      {"MenuPlots", 114, "Desktop"},    {"MenuView", 12, "View"},
  };
  for (const auto& m : menus) {
    QAction* menu = bar.Action("Menu", m.id);
    ASSERT_NE(menu, nullptr) << m.name;
    EXPECT_EQ(menu->text(), QString::fromLatin1(m.caption)) << m.name;
    EXPECT_EQ(accessTool(m.name, "Hide"), automation::Value::MakeShort(0)) << m.name;
    EXPECT_FALSE(menu->isVisible()) << m.name;
    EXPECT_EQ(accessTool(m.name, "Show"), automation::Value::MakeShort(0)) << m.name;
    EXPECT_TRUE(menu->isVisible()) << m.name;
    EXPECT_EQ(accessTool(m.name, "Disable"), automation::Value::MakeShort(0)) << m.name;
    EXPECT_FALSE(menu->isEnabled()) << m.name;
    EXPECT_EQ(accessTool(m.name, "Enable"), automation::Value::MakeShort(0)) << m.name;
    EXPECT_TRUE(menu->isEnabled()) << m.name;
  }
  EXPECT_EQ(accessTool("MenuScripts", "hide"), automation::Value::MakeShort(-1));
  EXPECT_TRUE(bar.Action("Menu", 121)->isVisible());
  EXPECT_EQ(accessTool("MenuHelp", "Hide"), automation::Value::MakeShort(-2));
  EXPECT_TRUE(bar.Action("Menu", 14)->isVisible());
  EXPECT_EQ(accessTool("OpModeACAFM", "Disable"), automation::Value::MakeShort(0));
  EXPECT_FALSE(bar.Action("MOD", 127)->isEnabled());

  // EnableTools: the band and the tool by the first two characters of their keys.
  ASSERT_TRUE(bar.HasTool("B1", 93));
  call("EnableTools",
       {automation::Value::MakeString("B1"), automation::Value::MakeString("93"), automation::Value::MakeBool(false)});
  EXPECT_FALSE(bar.Action("B1", 93)->isEnabled());
  call("EnableTools", {automation::Value::MakeString("B1 band"), automation::Value::MakeString("93rd"),
                       automation::Value::MakeBool(true)});
  EXPECT_TRUE(bar.Action("B1", 93)->isEnabled());
  // A tool's key is its id in decimal: of a key that is no such text, nothing names a tool.
  bar.AddTool("B1", 9, "Nine");
  auto enableTool9 = [&](const char* key, bool on) {
    call("EnableTools",
         {automation::Value::MakeString("B1"), automation::Value::MakeString(key), automation::Value::MakeBool(on)});
  };
  for (const char* key : {"09", " 9", "+9", "9a", "9 ", "-9", ""}) {
    enableTool9(key, false);
    EXPECT_TRUE(bar.Action("B1", 9)->isEnabled()) << "'" << key << "'";
  }
  enableTool9("9", false);
  EXPECT_FALSE(bar.Action("B1", 9)->isEnabled());
  enableTool9("9", true);
  EXPECT_TRUE(bar.Action("B1", 9)->isEnabled());
  EXPECT_TRUE(bar.Action("B1", 93)->isEnabled()) << "only the tool the key names";
  ResetAllServices();
}

namespace {

// The frame with both live spectroscopy pages in their viewers and the shell served by it.
struct LiveViewersFixture : FrameFixture {
  ToolBandBar& bar = *frame.m_activeBar;
  LiveViewersFixture()
  {
    InstallShellServices();
    CreatePointSpectroscopyPage(&frame);
    CreateElectrochemistryPage(&frame);
  }
  ~LiveViewersFixture()
  {
    ResetAllServices();
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
  }
};

// A 2 x 2 image file with the given header lines and what follows its samples, in the fixture's
// folder.
std::string WriteImageFile(const ShellFixture& f, const char* name, const std::string& lines,
                           const std::string& tail = std::string())
{
  const std::string path = f.dir.path().toStdString() + "/" + name;
  std::ofstream(path, std::ios::binary)
      << "ZU RORA\r\nsoftware      RA2002S 5.3\r\nData_type     attached\r\nop_mode       STM\r\n"
         "buffer_id     0\r\nsamples_y     2\r\nsamples_x     2\r\n"
      << lines << "last_entry    \r\nData_section  \r\n"
      << std::string("\x01\x00\x02\x00\x03\x00\x04\x01", 8) << tail;
  return path;
}

}  // namespace

// Stepping to the next buffer in the Data Buffers window rescales both live pages to the new
// current image: a channel on the current input (unit V) is bounded by 10 V over the image's
// input gain, gain code 2 being x4.
TEST(MainFrame, LivePageNextBufferRescalesBothPagesToItsInputGain)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  SpectroscopyPage* sps = g_spectroscopyPages[0];
  SpectroscopyPage* ec = g_spectroscopyPages[1];
  ASSERT_NE(sps, nullptr);
  ASSERT_NE(ec, nullptr);
  ASSERT_GE(g_bufferCount, 2);
  g_bufferTable[0]->Prog_inp_gain = 0;
  g_bufferTable[1]->Prog_inp_gain = 2;
  for (SpectroscopyPage* page : {sps, ec}) {
    CopyText(page->inputChannels[4].unit, "V");
    page->aux_input_id = 4;
    page->aux_input_lo = -10.0f;
    page->aux_input_hi = 10.0f;
  }
  g_currentBuffer = 0;

  OnToolClick(251, nullptr);  // "Scroll forward"

  ASSERT_EQ(g_currentBuffer, 1);
  for (const SpectroscopyPage* page : {sps, ec}) {
    SCOPED_TRACE(page->pageKind);
    EXPECT_FLOAT_EQ(page->yLimitLow[1], -2.5f);
    EXPECT_FLOAT_EQ(page->yLimitHigh[1], 2.5f);
    EXPECT_FLOAT_EQ(page->aux_input_lo, -2.5f) << "the shown range is kept inside";
    EXPECT_FLOAT_EQ(page->aux_input_hi, 2.5f);
  }
}

// Opening a grid file: its points per spectrum become the point-spectroscopy page's points per
// sweep, and its custom count when the combo has no such entry.
TEST(MainFrame, LivePageGridFileSetsThePointPagesPointsPerSweep)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    int points;
    int32_t userCount;
  } cases[] = {{300, 300}, {400, 1000}, {2048, 2048}};
  for (const Case c : cases) {
    SCOPED_TRACE(c.points);
    LiveViewersFixture f;
    SpectroscopyPage* sps = g_spectroscopyPages[0];
    ASSERT_NE(sps, nullptr);
    sps->data_channels = 200;
    sps->user_channels = 1000;
    // Grid step 2 on a 2 x 2 image: one position, its spectrum of c.points records.
    const std::string path =
        WriteImageFile(f, "grid.stp", "bulkdata      2 100 0 " + std::to_string(c.points) + " 1 11 2 0\r\n",
                       std::string(static_cast<size_t>(c.points) * 20, '\0'));
    EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, path.c_str()), 0);
    EXPECT_EQ(sps->data_channels, c.points);
    EXPECT_EQ(sps->user_channels, c.userCount);
  }
}

// An image file with the point-spectroscopy page's curve beside it, resampled to a buffer of
// another width: the curve's position moves with the image (by the buffer's width over the file's).
TEST(MainFrame, LivePageTakesItsCurveBesideAResampledImage)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  SpectroscopyPage* sps = g_spectroscopyPages[0];
  ASSERT_NE(sps, nullptr);
  const int32_t columns = g_bufferTable[0]->samples_x;
  ASSERT_EQ(columns % 2, 0);
  const std::string path = WriteImageFile(f, "small.stp", "");
  QDir().mkpath(f.dir.path() + "/Plots");
  ASSERT_EQ(SaveProfile(DefaultIvProfile(), f.dir.path().toStdString() + "/Plots/iv.pro"), 0);
  CopyText(sps->profileName, "iv");
  sps->currentBuffer = 0;
  sps->bufferInfo[0].acq_tip_pos_x = 1;
  sps->bufferInfo[0].acq_tip_pos_y = 1;
  ASSERT_EQ(SaveDataFile(*sps, f.dir.path().toStdString() + "/small.ivs", true, 0, false, true), 0);
  sps->bufferInfo[0] = SpectroscopyBufferInfo{};
  g_fitDiskData = true;

  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, path.c_str()), 0);
  g_fitDiskData = false;

  ASSERT_EQ(g_bufferTable[0]->samples_x, columns) << "the image was fitted to the buffer";
  EXPECT_EQ(sps->bufferInfo[0].acq_tip_pos_x, columns / 2);
  EXPECT_EQ(sps->bufferInfo[0].acq_tip_pos_y, columns / 2);
}

// Choosing another scanner in the scanner list: both live pages take the new Z sensitivity of the
// current buffer.
TEST(MainFrame, LivePagesTakeTheZSensitivityOfAChosenScanner)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  ASSERT_NE(g_spectroscopyPages[0], nullptr);
  ASSERT_NE(g_spectroscopyPages[1], nullptr);
  StoreBufferCount(16);
  AllocateBufferMemory();
  BufferRecord& b0 = *g_bufferTable[0];
  b0.op_mode = 'A';
  b0.sub_mode = '0';
  ASSERT_EQ(LoadCalibrationFile(g_bufferTable, g_settingsFileNames.afmCalibration, "AFM"), 0);
  BufferRecord other = b0;
  other.calibration.values[kCalZSens] = 37.5f;
  ASSERT_EQ(SaveCalibrationFile(other, g_scanSettings, "other"), 0);
  for (int slot : {0, 1}) g_spectroscopyPages[slot]->z_v_to_angs = 20.0f;
  g_currentBuffer = 0;

  SelectScannerCalibration("other", "AFM");

  for (int slot : {0, 1}) EXPECT_FLOAT_EQ(g_spectroscopyPages[slot]->z_v_to_angs, 37.5f) << slot;
}

// Mode > AFM: the point-spectroscopy page takes the Z sensitivity of the AFM scanner that the
// buffers now carry.
TEST(MainFrame, LivePointPageTakesTheNewModesZSensitivity)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  // The switch works only with the Scan and Approach Control frame and its approach pages.
  QWidget frameAndPages[4];
  const WindowId switchWindows[4] = {WindowId::ScanControlFrame, WindowId::ApproachPage, WindowId::InchwormApproachPage,
                                     WindowId::EsdApproachPage};
  for (int k = 0; k < 4; ++k) RegisterWindow(switchWindows[k], &frameAndPages[k]);
  StoreBufferCount(16);
  AllocateBufferMemory();
  for (int i = 0; i < MaxBuffers; ++i) {
    g_bufferTable[i]->op_mode = 'S';
    g_bufferTable[i]->sub_mode = '0';
  }
  BufferRecord afm = *g_bufferTable[0];
  afm.op_mode = 'A';
  afm.calibration.values[kCalZSens] = 41.0f;
  ASSERT_EQ(SaveCalibrationFile(afm, g_scanSettings, g_settingsFileNames.afmCalibration), 0);
  g_spectroscopyPages[0]->z_v_to_angs = 20.0f;

  f.frame.OnToolClick(128, {}, {});

  ASSERT_EQ(g_bufferTable[0]->op_mode, 'A');
  EXPECT_FLOAT_EQ(g_bufferTable[0]->calibration.values[kCalZSens], 41.0f);
  EXPECT_FLOAT_EQ(g_spectroscopyPages[0]->z_v_to_angs, 41.0f);
  for (WindowId id : switchWindows) RegisterWindow(id, nullptr);
}

// An electrochemistry image (data type 12) spans -s .. s with s = 32767 / the live
// electrochemistry page's scale: a measured channel of maximum 100 on 10 V output has the scale
// 0.1, so s = 327670.
TEST(MainFrame, LivePageElectrochemistryImageTakesItsRangeFromTheLivePage)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  SpectroscopyPage* ec = g_spectroscopyPages[1];
  ASSERT_NE(ec, nullptr);
  ec->gainDependence = 0;
  ec->profile.maximum[kFirstInputControl] = 100.0f;
  ec->profile.maxOutput[kFirstInputControl] = 10.0f;
  UpdateScaleFactors(*ec);
  const std::string path = WriteImageFile(f, "cell.stp", "source_mode   12\r\n");

  EXPECT_EQ(OpenDataFileCommand(kOpenDataCommand, nullptr, path.c_str()), 0);

  ASSERT_EQ(g_bufferTable[0]->source_mode, 12);
  EXPECT_FLOAT_EQ(g_bufferTable[0]->z_full_max, 327670.0f);
  EXPECT_FLOAT_EQ(g_bufferTable[0]->z_full_min, -327670.0f);
}

TEST(MainFrame, ClosingALiveViewerUnchecksItsViewEntryAtOnce)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  ToolBandBar& bar = f.bar;
  struct Case {
    int slot, viewTool;
  };
  for (const Case c : {Case{0, 25}, Case{1, 31}}) {
    CIVFrameNew* viewer = ViewerFrame(c.slot);
    ASSERT_NE(viewer, nullptr);
    viewer->show();
    f.frame.UpdateViewMenuChecks();
    EXPECT_TRUE(bar.IsChecked("VIEW", c.viewTool)) << c.slot;
    viewer->close();
    EXPECT_FALSE(bar.IsChecked("VIEW", c.viewTool)) << "no menu opened in between, slot " << c.slot;
  }
}

// The Customize menu's "SPS X vs. Y" and "EC X vs. Y" toggle the live page inside its viewer: with
// the viewer closed, or showing another of its pages, showing the page brings the viewer up on it;
// hiding the page leaves the viewer open.
TEST(MainFrame, LivePageToolShowsItsViewerOnThePageAndHidingLeavesTheViewer)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  ToolBandBar& bar = f.bar;
  theApp.m_startupComplete = 1;
  struct Case {
    int id, slot, viewTool;
  };
  for (const Case c : {Case{1, 0, 25}, Case{2, 1, 31}}) {
    SCOPED_TRACE(c.id);
    CIVFrameNew* viewer = ViewerFrame(c.slot);
    ASSERT_NE(viewer, nullptr);
    QWidget* page = viewer->PageWindow();
    viewer->Sheet()->setCurrentIndex(2);  // left on the recorder page when it was closed
    viewer->hide();
    f.frame.UpdateViewMenuChecks();

    f.frame.OnToolClick(c.id, {}, {});
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(viewer->Sheet()->currentWidget(), page);
    EXPECT_TRUE(bar.IsChecked("VIEW", c.viewTool));

    f.frame.OnToolClick(c.id, {}, {});
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(viewer->isVisible());

    // Shown again within the open viewer, and again after the viewer was closed.
    f.frame.OnToolClick(c.id, {}, {});
    EXPECT_TRUE(page->isVisible());
    viewer->close();
    f.frame.OnToolClick(c.id, {}, {});
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(page->isVisible());
  }
}

TEST(MainFrame, ReloadOfThePreferenceSetAsksBeforeDroppingImageData)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    bool withData;
    int answer;
    int32_t columnsAfter;
    bool asked;
    bool emptied;
  };
  const Case cases[] = {
      {false, 0, 128, false, true},  // nothing to lose: no question
      {true, kIdOk, 128, true, true},
      {true, kIdCancel, 256, true, false},  // the old resolution and the data stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withData * 10 + c.answer);
    FrameFixture f;
    // The stored set scans 128 columns; the live buffers hold 256.
    g_bufferTable[0]->samples_x = g_bufferTable[0]->samples_y = 128;
    quorra_test::CountGroupsWithinBanks();
    ASSERT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "default", ".env", 0), 0);
    g_bufferTable[0]->samples_x = g_bufferTable[0]->samples_y = 256;
    AllocateBufferMemory();
    StoreValidCount(*g_bufferTable[0], c.withData ? 10 : 0);
    if (c.answer) f.boxes.QueueAnswer(c.answer);

    f.frame.OnToolClick(62, {}, {});

    const auto& boxes = f.boxes.Boxes();
    const bool asked = std::any_of(boxes.begin(), boxes.end(), [](const MessageBoxRequest& b) {
      return b.text ==
             "Do you want to use the scan resolution\nassociated with the new Preference File?\n"
             "Image data will be lost.";
    });
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(g_bufferTable[0]->samples_x, c.columnsAfter);
    EXPECT_EQ(LoadValidCount(*g_bufferTable[0]) == 0, c.emptied);
    FreeBufferMemory();
  }

  FrameFixture f;
  QFile::remove(QString::fromLocal8Bit(g_programFolder) + "Preferences/default/Preferences.env");
  f.frame.OnToolClick(62, {}, {});
  ASSERT_FALSE(f.boxes.Boxes().empty());
  EXPECT_EQ(f.boxes.Boxes().back().text, "Unable to load Preference File");
}

// The status field and "Enable" stand in the menu row, above the area the tool windows cover, on
// the small screen too, and the field is wide enough for the whole of each status text (it was
// cut to ":ked: Press >>" at the bottom edge, under the Data Buffers window).
TEST(MainFrame, StatusFieldAndEnableStayInViewAndShowTheWholeText)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  f.frame.resize(1366, 768);
  f.frame.show();
  QApplication::processEvents();
  QToolBar* info = f.frame.m_activeBar->ToolBar(QStringLiteral("B1"));
  ASSERT_NE(info, nullptr);
  QLineEdit* field = nullptr;
  for (QLineEdit* box : info->findChildren<QLineEdit*>())
    if (box->accessibleName() == QStringLiteral("Info Field")) field = box;
  ASSERT_NE(field, nullptr);
  QWidget* enable = info->widgetForAction(f.frame.m_activeBar->Action(QStringLiteral("B1"), 93));
  ASSERT_NE(enable, nullptr);
  for (const char* text : {" Controller Locked: Press >>", "Scan Values Changed : Press to Activate>>",
                           "View Only: No Access to Controller. "}) {
    SCOPED_TRACE(text);
    f.frame.SetStatusText(QString::fromLatin1(text));
    QApplication::processEvents();
    EXPECT_EQ(field->text(), QString::fromLatin1(text));
    EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text()) + 8);
    for (QWidget* w : {static_cast<QWidget*>(field), enable}) {
      const QRect onFrame(w->mapTo(&f.frame, QPoint(0, 0)), w->size());
      EXPECT_TRUE(w->isVisible());
      EXPECT_TRUE(f.frame.rect().contains(onFrame));
      EXPECT_LE(onFrame.bottom(), f.frame.centralWidget()->y()) << "below the top rows, under the tool windows";
    }
  }
  f.frame.hide();
}

// Every tool of the main window's tool row ("Data Buffers (Images)" to "Electrochemitry") is in
// view at any width the window takes: the row wraps onto more rows instead of tucking tools behind
// an overflow button, and the area the tool windows cover starts below its last row.
TEST(MainFrame, EveryToolOfTheToolRowIsInViewAtAnyWidth)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  const QStringList captions = {
      "Data Buffers (Images)", "Buffer Assignment", "Scan && Approach Control", "Servo Control",
      "Data Rendering",        "Oscilloscope",      "Cross Section Analysis",   "SPS",
      "Electrochemitry"};
  for (int width : {1600, 1000, 640, 360}) {
    SCOPED_TRACE(width);
    f.frame.resize(width, 600);
    f.frame.show();
    QApplication::processEvents();
    QStringList found, hidden;
    for (const QToolButton* button : f.frame.findChildren<QToolButton*>()) {
      const QAction* tool = button->defaultAction();
      if (!tool || !captions.contains(tool->text()) || !button->isVisibleTo(&f.frame)) continue;
      found << tool->text();
      const QRect onFrame(button->mapTo(&f.frame, QPoint(0, 0)), button->size());
      if (!f.frame.rect().contains(onFrame) || onFrame.bottom() >= f.frame.centralWidget()->y()) hidden << tool->text();
    }
    found.sort();
    QStringList expected = captions;
    expected.sort();
    EXPECT_EQ(found.join(", ").toStdString(), expected.join(", ").toStdString());
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(", ").toStdString();
  }
  f.frame.hide();
}

TEST(MainFrame, EnableToolMakesTheCurrentGroupLiveWhenItMay)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    int viewMode;
    int32_t sourceMode;
    bool alreadyLive;
    bool currentLiveAfter;
    bool otherLiveAfter;
  };
  const Case cases[] = {
      {0, 1, false, true, false},   // the other group's flags are cleared
      {0, 99, false, false, true},  // script-generated data is never sent
      {1, 1, false, false, true},   // VIEW mode
      {0, 1, true, true, true},     // already live: nothing changes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewMode * 1000 + c.sourceMode);
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    g_bufferCount = 4;
    g_bufferTable[2]->Group_id = g_bufferTable[3]->Group_id = 2;
    g_currentBuffer = 2;
    g_bufferTable[2]->source_mode = c.sourceMode;
    g_bufferTable[0]->controller_enabled = 1;
    g_bufferTable[3]->controller_enabled = c.alreadyLive ? 1 : 0;
    g_viewMode = c.viewMode;
    f.frame.OnToolClick(93, {}, {});
    EXPECT_EQ(GroupIsControllerEnabled(2), c.currentLiveAfter);
    EXPECT_EQ(g_bufferTable[0]->controller_enabled != 0, c.otherLiveAfter);
    g_viewMode = 0;
    g_currentBuffer = 0;
  }
}

// The Scan page's refresh shows whether the Enable tool may make the current group live, also when
// the buffers or VIEW mode changed behind the main window's back (a script, a loaded file): the tool
// is set against the expected state before each refresh, so only the refresh can put it right.
TEST(MainFrame, TheScanPageRefreshOffersTheEnableToolOnlyWhenTheCurrentGroupMayGoLive)
{
  quorra_test::EnsureWidgetsApp();
  ScanControlFixture f;
  g_bufferCount = 3;
  for (int b = 0; b < 3; ++b) g_bufferTable[b]->Group_id = b == 2 ? 1 : 0;  // groups {0, 1}, {2}
  QWidget* scanPage = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage));
  ASSERT_NE(scanPage, nullptr);
  QTabWidget* sheet = f.frame.m_scanControlFrame->findChild<QTabWidget*>();
  ASSERT_NE(sheet, nullptr);
  sheet->setCurrentWidget(scanPage);  // the Scan tab in front
  ASSERT_TRUE(scanPage->isVisible());
  ToolBandBar& bar = *f.frame.m_activeBar;
  struct Case {
    const char* what;
    bool group0Live;
    int current;
    int viewMode;
    bool offered;
  };
  const Case cases[] = {
      {"the current group is live", true, 0, 0, false},
      {"another group is live", true, 2, 0, true},
      {"nothing is live", false, 0, 0, true},
      {"VIEW mode", false, 0, 1, false},
      {"VIEW mode, another group live", true, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_bufferTable[0]->controller_enabled = g_bufferTable[1]->controller_enabled = c.group0Live ? 1 : 0;
    g_currentBuffer = c.current;
    g_viewMode = c.viewMode;
    bar.SetEnabled(QStringLiteral("B1"), 93, !c.offered);
    control().RefreshScanControlPages();
    EXPECT_EQ(bar.IsEnabled("B1", 93), c.offered);
  }
  g_viewMode = 0;
  g_currentBuffer = 0;
}

// With the high voltage on the current group stays live when the operator scrolls to another group:
// the Enable tool offers to make that group live, and is greyed again back on the live one.
TEST(MainFrame, EnableToolFollowsTheCurrentBufferAsTheOperatorScrolls)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  InstallShellServices();
  g_bufferCount = 3;
  for (int b = 0; b < 3; ++b) g_bufferTable[b]->Group_id = b == 2 ? 1 : 0;  // groups {0, 1}, {2}
  g_bufferTable[0]->controller_enabled = g_bufferTable[1]->controller_enabled = 1;
  g_highVoltageOn = 1;
  g_currentBuffer = 0;
  f.frame.UpdateEnableTool();
  ToolBandBar& bar = *f.frame.m_activeBar;
  ASSERT_FALSE(bar.IsEnabled("B1", 93));

  struct Step {
    int tool;
    int current;
    bool enableOffered;
  };
  const Step steps[] = {{251, 1, false}, {251, 2, true}, {251, 0, false}, {252, 2, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tool * 10 + s.current);
    OnToolClick(s.tool, nullptr);
    ASSERT_EQ(g_currentBuffer, s.current);
    EXPECT_EQ(bar.IsEnabled("B1", 93), s.enableOffered);
  }
  ResetAllServices();
  g_highVoltageOn = 0;
  g_currentBuffer = 0;
}

TEST(MainFrame, DefaultDesktopPrefersTheScreenSizedFile)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  const QSize screen = f.frame.screen()->size();
  const std::string sized = "default" + std::to_string(screen.width()) + "x" + std::to_string(screen.height());
  // The Data Buffers window's picture, marked so that a redraw with its background shows: after
  // every load, found or not, no pixel keeps the mark.
  ASSERT_TRUE(CreateScreenBitmap());
  g_acquisitionTimers.displayActive = 1;
  constexpr QRgb kMark = qRgb(1, 2, 3);
  auto markedPixels = [&] {
    int marked = 0;
    for (int y = 0; y < g_screenBitmap.image.height(); ++y)
      for (int x = 0; x < g_screenBitmap.image.width(); ++x)
        marked += (g_screenBitmap.image.pixel(x, y) & 0xFFFFFFu) == (kMark & 0xFFFFFFu);
    return marked;
  };

  g_screenBitmap.image.fill(kMark);
  f.frame.OnToolClick(88, {}, {});
  ASSERT_FALSE(f.boxes.Boxes().empty());
  EXPECT_EQ(f.boxes.Boxes().back().text, "Unable to find desktop default file");
  EXPECT_STREQ(g_settingsFileNames.desktop, "default");
  EXPECT_EQ(markedPixels(), 0) << "redrawn although no desktop was found";

  ASSERT_EQ(SaveDesktopFile("", g_programFolder, "default"), 0);
  f.boxes.Clear();
  g_screenBitmap.image.fill(kMark);
  f.frame.OnToolClick(88, {}, {});
  EXPECT_TRUE(f.boxes.Boxes().empty());
  EXPECT_STREQ(g_settingsFileNames.desktop, "default");
  EXPECT_EQ(markedPixels(), 0) << "redrawn after the plain default";

  ASSERT_EQ(SaveDesktopFile("", g_programFolder, sized.c_str()), 0);
  g_screenBitmap.image.fill(kMark);
  f.frame.OnToolClick(88, {}, {});
  EXPECT_EQ(std::string(g_settingsFileNames.desktop), sized);
  EXPECT_EQ(markedPixels(), 0) << "redrawn after the screen-sized default";

  // "Save Default Desktop" of the setup sheet writes "Defaults/default<W>x<H>.des": the tool takes
  // that one before the two in the program folder.
  const std::string saved = "Defaults/" + sized;
  QDir().mkpath(QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Defaults"));
  ASSERT_EQ(SaveDesktopFile("", g_programFolder, saved.c_str()), 0);
  g_screenBitmap.image.fill(kMark);
  f.frame.OnToolClick(88, {}, {});
  EXPECT_TRUE(f.boxes.Boxes().empty());
  EXPECT_EQ(std::string(g_settingsFileNames.desktop), saved);
  EXPECT_EQ(markedPixels(), 0) << "redrawn after the saved default";
  g_acquisitionTimers.displayActive = 0;
  FreeScreenBitmap();
}

TEST(MainFrame, LiveToolReconnectsAndStartsTheWorkerOnlyWhenAControllerAnswers)
{
  quorra_test::EnsureWidgetsApp();
  struct Case {
    int viewOnly;
    bool answers;
    int viewOnlyAfter;
    bool worker;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {0, true, 0, false, {}},  // already live: nothing
      {1, false, 1, false, {"Connect"}},
      {1, true, 0, true, {"Connect", "SetRelay 0", "EnableData"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewOnly * 10 + c.answers);
    FrameFixture f;
    RecordingController controller;
    controller.answers = c.answers;
    g_controller = &controller;
    g_viewOnly = c.viewOnly;
    g_viewMode = 1;
    g_highVoltageOn = 0;
    f.frame.OnToolClick(39, {}, {});
    EXPECT_EQ(g_viewOnly, c.viewOnlyAfter);
    EXPECT_EQ(AcquisitionThreadActive(), c.worker);
    StopAcquisitionThread();
    EXPECT_EQ(controller.calls, c.calls);
    g_viewOnly = 0;
    g_viewMode = 0;
    FreeBufferMemory();
  }
}

TEST(MainFrame, ToolFramesAreLockedWithEveryOtherWindow)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  SetMainFrameWindow(&f.frame);
  f.frame.CreateRenderingFrame();
  f.frame.CreateScanControlFrame();
  f.frame.CreateServoFrame();
  const std::vector<std::pair<WindowHandle, bool>> locked = {{&f.frame, false},
                                                             {f.frame.m_renderingFrame, false},
                                                             {f.frame.m_scanControlFrame, false},
                                                             {f.frame.m_servoFrame, false}};
  EnableAllWindows(0);
  EXPECT_EQ(f.dialogs.enableCalls, locked);
  SetMainFrameWindow(nullptr);
}

namespace {

// Four buffers of 16 x 16 samples in the groups {0, 1}, {2}, {3}; buffer 0 holds an image (7 x s).
void PutImageInBufferZero()
{
  quorra_test::CountGroupsWithinBanks();
  g_bufferCount = 4;
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->samples_x = g_bufferTable[i]->samples_y = 16;
  g_bufferTable[1]->Group_id = 0;  // groups {0, 1}, {2}, {3}
  AllocateBufferMemory();
  for (int s = 0; s < 256; ++s) g_bufferTable[0]->samples[s] = static_cast<uint16_t>(7 * s);
  StoreValidCount(*g_bufferTable[0], 256);
}

// Buffers of 16 x 16 samples, none holding data, and an image file of them written as folder + "image.STP".
void WriteImageFileFromEmptyBuffers(const std::string& folder)
{
  quorra_test::CountGroupsWithinBanks();
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->samples_x = g_bufferTable[i]->samples_y = 16;
  AllocateBufferMemory();
  for (int s = 0; s < 256; ++s) g_bufferTable[0]->samples[s] = 9;
  StoreValidCount(*g_bufferTable[0], 256);
  int first = 0, last = 0;
  ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           folder.c_str(), "image", -1),
            1);
  StoreValidCount(*g_bufferTable[0], 0);
}

}  // namespace

TEST(MainFrame, ViewToolKeepsTheImagesAndLiveToolBringsThemBack)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  RecordingController controller;
  g_controller = &controller;
  const QString folder = QString::fromLocal8Bit(g_programFolder);
  PutImageInBufferZero();
  SetCommentsText("notes on gold");  // waits with the images
  f.boxes.QueueAnswer(kIdYes);       // keep the data

  f.frame.OnToolClick(38, {}, {});
  EXPECT_EQ(g_viewOnly, 1);
  EXPECT_EQ(g_keptTempFileCount, 1);
  EXPECT_TRUE(QFileInfo::exists(folder + "templ0.STP"));
  f.frame.OnToolClick(38, {}, {});  // already view-only: nothing is asked again
  EXPECT_EQ(f.boxes.Boxes().size(), 1u);

  // A file loaded while view-only replaces the samples.
  std::fill(g_bufferTable[0]->samples, g_bufferTable[0]->samples + 256, 1);
  QFile stray(folder + "templ0.ivs");
  ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
  stray.close();
  g_viewMode = 0;

  f.frame.OnToolClick(39, {}, {});
  EXPECT_EQ(g_viewOnly, 0);
  ASSERT_EQ(LoadValidCount(*g_bufferTable[0]), 256);
  for (int s = 0; s < 256; ++s) ASSERT_EQ(g_bufferTable[0]->samples[s], static_cast<uint16_t>(7 * s)) << s;
  EXPECT_FALSE(QFileInfo::exists(folder + "templ0.STP"));
  EXPECT_FALSE(QFileInfo::exists(folder + "templ0.ivs"));
  EXPECT_EQ(CommentsText(), "notes on gold") << "the kept images bring their comment back";
  SetCommentsText("");
  FreeBufferMemory();
}

// A scan stopped after 8 of its 16 lines, kept through View and brought back by Live, comes back as
// it was measured and shown: its 8 lines and no more (the memory below them holds no measurement),
// the same samples and the same display window, rendering mode and colour table. Counting the 128
// unmeasured zeros as data would make 0 the histogram's peak and fit the window there, drawing every
// measured sample in the top colour; a flat image shown in the middle of its window would come
// back in the top colour too if its window were fitted again.
TEST(MainFrame, LiveBringsAPartialScanBackAsItWasShown)
{
  quorra_test::EnsureWidgetsApp();
  // An upward scan fills the buffer from its start, a downward one from its end.
  const struct {
    int32_t direction;
    bool flat;
  } cases[] = {{0, false}, {1, false}, {0, true}};
  for (const auto& c : cases) {
    const int32_t direction = c.direction;
    SCOPED_TRACE(std::to_string(direction) + (c.flat ? " flat" : ""));
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    PutImageInBufferZero();
    g_currentBuffer = 0;
    BufferRecord& r = *g_bufferTable[0];
    r.scan_dir = direction;
    r.drawmode = 0;
    r.histogr_thresh = 10.0f;
    const auto measured = [&](int s) { return direction == 0 ? s < 128 : s >= 128; };
    for (int s = 0; s < 256; ++s) r.samples[s] = measured(s) ? static_cast<uint16_t>(32000 + 4 * s) : 0;
    StoreValidCount(r, 128);
    r.partial_data = 1;
    ASSERT_EQ(AutoAdjustDisplayWindow(r), 1);  // the window the image is shown with
    const auto sample = [&](int s) { return c.flat ? 32256 : 32000 + 4 * s; };
    for (int s = 0; s < 256; ++s) r.samples[s] = measured(s) ? static_cast<uint16_t>(sample(s)) : 0;
    const float lo = r.co_window_lo, hi = r.co_window_hi, offset = r.display_offset, span = r.display_span;
    ASSERT_LT(lo, hi - 0.01f);
    std::vector<ColorTableEntry> colors(std::begin(g_colorTable), std::end(g_colorTable));
    f.boxes.QueueAnswer(kIdYes);  // keep the data

    f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
    g_viewMode = 0;
    f.frame.OnToolClick(39, {}, {});

    ASSERT_EQ(g_viewOnly, 0);
    EXPECT_EQ(LoadValidCount(r), 128);
    EXPECT_EQ(r.partial_data, 1);
    for (int s = 0; s < 256; ++s) ASSERT_EQ(r.samples[s], measured(s) ? sample(s) : 0) << s;
    EXPECT_EQ(r.co_window_lo, lo);
    EXPECT_EQ(r.co_window_hi, hi);
    EXPECT_EQ(r.display_offset, offset);
    EXPECT_EQ(r.display_span, span);
    EXPECT_EQ(r.drawmode, 0);
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(g_colorTable[i].red, colors[i].red) << i;
      EXPECT_EQ(g_colorTable[i].green, colors[i].green) << i;
      EXPECT_EQ(g_colorTable[i].blue, colors[i].blue) << i;
    }
    r.partial_data = 0;
    r.scan_dir = 0;
    FreeBufferMemory();
  }
}

// The comment typed for the live images is theirs: View and Open Data (keeping the data) show the
// view-only state without it, and Live brings it back with the images.
TEST(MainFrame, CommentTypedForTheLiveImagesComesBackWithThemOnLive)
{
  quorra_test::EnsureWidgetsApp();
  for (const bool openData : {false, true}) {
    SCOPED_TRACE(openData ? "Open Data" : "View");
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    WriteImageFileFromEmptyBuffers(g_programFolder);  // image.STP, no comment
    PutImageInBufferZero();
    SetCommentsText("tip changed at line 40");
    f.boxes.QueueAnswer(kIdYes);  // keep the data

    if (openData)
      OpenDataFileCommand(kOpenDataCommand, nullptr, (std::string(g_programFolder) + "image.STP").c_str());
    else
      f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
    EXPECT_EQ(CommentsText(), "");
    g_viewMode = 0;
    f.frame.OnToolClick(39, {}, {});

    EXPECT_EQ(g_viewOnly, 0);
    EXPECT_EQ(LoadValidCount(*g_bufferTable[0]), 256);
    EXPECT_EQ(g_bufferTable[0]->samples[255], 7 * 255);
    EXPECT_EQ(CommentsText(), "tip changed at line 40");
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"Do you want to keep data currently in buffers"});
    SetCommentsText("");
    FreeBufferMemory();
  }
}

// A group that cannot be kept in its temporary file (its name taken by a folder, a full disk) is
// said, and View ends with everything as it was: the program stays live with its images, and no
// file of the other groups is left behind. A kept file that does not load back on Live is said
// and stays, the only copy of its images: under a name of its own, which the next View does not
// write, and named by Exit as unsaved data while its image was never saved.
TEST(MainFrame, TemporaryKeepFileThatCannotBeWrittenOrReadIsSaidAndLosesNothing)
{
  quorra_test::EnsureWidgetsApp();
  // View, answering Yes to keeping the buffers' data.
  const auto viewKeepingTheBuffers = [](FrameFixture& f) {
    f.boxes.QueueAnswer(kIdYes);
    f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
  };
  {
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    const QString folder = QString::fromLocal8Bit(g_programFolder);
    PutImageInBufferZero();
    StoreValidCount(*g_bufferTable[3], 256);  // a second group with data, kept in templ3
    ASSERT_TRUE(QDir().mkpath(folder + "templ3.STP"));
    f.boxes.QueueAnswer(kIdYes);

    f.frame.OnToolClick(38, {}, {});

    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"Do you want to keep data currently in buffers",
                                                   "Unable to keep the data in buffers in the temporary file " +
                                                       std::string(g_programFolder) + "templ3.STP.\nUnable to write " +
                                                       std::string(g_programFolder) +
                                                       "templ3.STP: Is a directory\nNothing has been changed."}));
    EXPECT_EQ(g_viewOnly, 0);
    EXPECT_EQ(LoadValidCount(*g_bufferTable[0]), 256);
    EXPECT_EQ(LoadValidCount(*g_bufferTable[3]), 256);
    EXPECT_EQ(g_bufferTable[0]->samples[255], 7 * 255);
    EXPECT_FALSE(QFileInfo::exists(folder + "templ0.STP"));
    EXPECT_EQ(g_savedForRestore[0], 0);
    QDir(folder + "templ3.STP").removeRecursively();
    FreeBufferMemory();
  }
  {
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    const QString folder = QString::fromLocal8Bit(g_programFolder);
    PutImageInBufferZero();
    g_bufferTable[0]->image_id_ole = 46000.25;  // scanned, never saved
    viewKeepingTheBuffers(f);
    ASSERT_TRUE(QFileInfo::exists(folder + "templ0.STP"));
    {
      QFile damaged(folder + "templ0.STP");
      ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
      damaged.write("not a data file\r\n");
    }
    g_viewMode = 0;

    f.frame.OnToolClick(39, {}, {});

    EXPECT_EQ(g_viewOnly, 0);
    ASSERT_GE(f.Texts().size(), 2u);
    EXPECT_EQ(f.Texts().back(), "Unable to load the kept data back from the temporary file " +
                                    std::string(g_programFolder) + "templ0.STP.\nThe file has been kept as " +
                                    std::string(g_programFolder) + "templ0-1.STP.");
    EXPECT_EQ(f.Read(folder + "templ0-1.STP"), "not a data file\r\n");

    // Exit names it although the buffers are empty; No keeps the program.
    f.boxes.Clear();
    f.boxes.QueueAnswer(kIdNo);
    f.frame.OnToolClick(124, {}, {});
    EXPECT_EQ(f.Texts(), std::vector<std::string>{"Terminate Program with unsaved data?\nThis will cause all unsaved "
                                                  "data to be lost (SPS buffers, EC buffers, and image buffers)"});
    EXPECT_FALSE(f.frame.ExitStarted());

    // A new image in buffer 0, and View again with Yes: the new image is kept, the old file stays.
    for (int s = 0; s < 256; ++s) g_bufferTable[0]->samples[s] = static_cast<uint16_t>(3 * s);
    StoreValidCount(*g_bufferTable[0], 256);
    f.boxes.QueueAnswer(kIdYes);
    f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "templ0.STP"));
    EXPECT_EQ(f.Read(folder + "templ0-1.STP"), "not a data file\r\n");
    g_viewMode = 0;
    f.frame.OnToolClick(39, {}, {});
    EXPECT_EQ(g_bufferTable[0]->samples[255], 3 * 255);
    QFile::remove(folder + "templ0-1.STP");
    g_keptImagesUnsaved = 0;
    FreeBufferMemory();
  }
  {
    // A kept file removed before Live is not said to be kept.
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    const QString folder = QString::fromLocal8Bit(g_programFolder);
    PutImageInBufferZero();
    viewKeepingTheBuffers(f);
    ASSERT_TRUE(QFile::remove(folder + "templ0.STP"));
    g_viewMode = 0;

    f.frame.OnToolClick(39, {}, {});

    EXPECT_EQ(g_viewOnly, 0);
    ASSERT_GE(f.Texts().size(), 2u);
    EXPECT_EQ(f.Texts().back(), "Unable to load the kept data back from the temporary file " +
                                    std::string(g_programFolder) + "templ0.STP.");
    EXPECT_FALSE(QFileInfo::exists(folder + "templ0-1.STP"));
    g_keptImagesUnsaved = 0;
    FreeBufferMemory();
  }
}

// Open Data with a path takes the file's folder as the data folder before the live settings are put
// aside, so going live again keeps it.
TEST(MainFrame, OpenDataWithAPathKeepsTheFilesFolderAfterLive)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  RecordingController controller;
  g_controller = &controller;
  const std::string other = std::string(g_programFolder) + "elsewhere/";
  ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(other.c_str())));
  WriteImageFileFromEmptyBuffers(other);
  CopyField(g_dataFolder.drive, "");
  CopyField(g_dataFolder.directory, g_programFolder);

  OpenDataFileCommand(kOpenDataCommand, nullptr, (other + "image.STP").c_str());
  ASSERT_EQ(g_viewOnly, 1);
  g_viewMode = 0;
  f.frame.OnToolClick(39, {}, {});

  EXPECT_EQ(g_viewOnly, 0);
  EXPECT_EQ(std::string(g_dataFolder.drive) + g_dataFolder.directory, other);
  QDir(QString::fromLocal8Bit(other.c_str())).removeRecursively();
  FreeBufferMemory();
}

// Cancel on the keep question ends the View tool: the program stays live with its images, groups,
// names, comments and points, nothing is put aside, and so the Live tool has nothing to empty.
TEST(MainFrame, ViewToolCancelledStaysLiveWithEverythingAsItWas)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  RecordingController controller;
  g_controller = &controller;
  PutImageInBufferZero();
  CopyField(g_bufferTable[0]->buffername, "gold");
  g_bufferTable[0]->controller_enabled = 1;
  SetCommentsText("notes on gold");
  g_storedPoints[2] = {5, 6};
  f.boxes.QueueAnswer(kIdCancel);

  f.frame.OnToolClick(38, {}, {});

  EXPECT_EQ(f.Texts(), std::vector<std::string>{"Do you want to keep data currently in buffers"});
  EXPECT_EQ(g_viewOnly, 0);
  ASSERT_EQ(LoadValidCount(*g_bufferTable[0]), 256);
  for (int s = 0; s < 256; ++s) ASSERT_EQ(g_bufferTable[0]->samples[s], static_cast<uint16_t>(7 * s)) << s;
  EXPECT_STREQ(g_bufferTable[0]->buffername, "gold");
  EXPECT_EQ(g_bufferTable[1]->Group_id, 0) << "groups kept";
  EXPECT_EQ(g_bufferTable[0]->controller_enabled, 1) << "the group stays live on the controller";
  EXPECT_EQ(CommentsText(), "notes on gold");
  EXPECT_EQ(g_storedPoints[2].x, 5);
  EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(g_programFolder) + "templ0.STP"));
  SetCommentsText("");
  g_storedPoints[2] = {-1, -1};
  FreeBufferMemory();
}

// The line above the Data Buffers window's picture takes two rows while the program is view-only,
// so the picture gets shorter by a row when File > View switches and longer again on File > Live.
// Either way the tiles are fitted to the picture they are drawn in: one square tile in a picture
// wider than high is scaled to the picture's height, its frame reaching the picture's last row.
// Fitted to the picture as it was, the tile's bottom would be cut off in the view-only state and a
// strip left empty below it after Live.
TEST(MainFrame, ViewAndLiveFitTheTilesToThePictureBelowTheStateLine)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  RecordingController controller;
  g_controller = &controller;
  InstallDisplayServices();
  ASSERT_TRUE(CreateScreenBitmap());
  ResetWindowLayout();
  g_savedCompositions.rects[0] = {0, 0, 400, 400};
  float* saved = g_savedCompositions.windows[0];
  saved[0] = 1.0f, saved[2] = 0.0f, saved[3] = 400.0f, saved[4] = 400.0f, saved[5] = 400.0f;
  g_windowCompositions = g_savedCompositions;
  const int32_t composition = g_scanSettings.comp_entry;
  g_scanSettings.comp_entry = 0;
  std::unique_ptr<CBufferWindowDlg> window(CreateBufferWindow(nullptr));
  window->resize(600, 560);
  window->show();
  QCoreApplication::processEvents();
  const CompositionRect r = window->ScreenRect();
  g_desktopLayout[kDataBuffersSlot] = {r.left, r.top, r.right, r.bottom, kShownFlag};
  g_acquisitionTimers.displayActive = 1;
  // The lowest row of the picture that holds a tile's pixel.
  const auto lowestTileRow = [&] {
    std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
    const QImage& picture = g_screenBitmap.image;
    for (int y = picture.height() - 1; y >= 0; --y)
      for (int x = 0; x < window->Canvas()->width(); ++x)
        if ((picture.pixel(x, y) | 0xFF000000u) != (g_dialogColor | 0xFF000000u)) return y;
    return -1;
  };
  // What the user's command changed reaches the window, then the 500 ms timer ticks.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    g_acquisitionTimers.OnTimer(kDisplayTimer);
    QCoreApplication::processEvents();
  };
  g_acquisitionTimers.pendingLayout = 1;  // the fit of the start-up
  settle();
  const int liveHeight = window->Canvas()->height();
  ASSERT_LT(liveHeight, window->Canvas()->width());
  EXPECT_EQ(lowestTileRow(), liveHeight - 1) << "live before View";

  f.frame.OnToolClick(38, {}, {});
  ASSERT_EQ(g_viewOnly, 1);
  settle();
  const int viewHeight = window->Canvas()->height();
  ASSERT_LT(viewHeight, liveHeight) << "the view-only line takes more rows";
  EXPECT_EQ(lowestTileRow(), viewHeight - 1) << "view-only";

  g_viewMode = 0;
  f.frame.OnToolClick(39, {}, {});
  ASSERT_EQ(g_viewOnly, 0);
  settle();
  EXPECT_EQ(window->Canvas()->height(), liveHeight);
  EXPECT_EQ(lowestTileRow(), liveHeight - 1) << "live again";

  window.reset();
  g_acquisitionTimers.displayActive = 0;
  g_acquisitionTimers.pendingLayout = 0;
  g_scanSettings.comp_entry = composition;
  ResetWindowLayout();
  FreeScreenBitmap();
  ResetAllServices();
  FreeBufferMemory();
}

// With no image in the buffers nothing is kept in temporary files, so unsaved curves on a live
// spectroscopy page would be cleared by the switch to the view-only state, and going live again
// does not bring them back. The View tool and Open Data ask first: Cancel ends the command with
// the curves and the live state kept, OK clears them. Saved curves are not asked about.
TEST(MainFrame, SwitchingToViewOnlyAsksBeforeClearingUnsavedCurves)
{
  quorra_test::EnsureWidgetsApp();
  const std::string question =
      "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nSwitch to View Mode anyway ?";
  struct Case {
    const char* what;
    int slot;  // 0 the point-spectroscopy page, 1 the electrochemistry page
    bool openData;
    bool saved;
    int answer;  // 0: no question expected
    bool viewOnlyAfter;
    bool curvesAfter;
    int imageIn = -1;  // the buffer holding an image (groups {0, 1}, {2} ...), -1 none
    int keepAnswer = 0;
    bool settingsSaved = false;  // the page's settings saved (as when it closes) before the command
  };
  const Case cases[] = {
      {"View, Cancel", 0, false, false, kIdCancel, false, true},
      {"View, OK", 0, false, false, kIdOk, true, false},
      {"Open Data, Cancel", 0, true, false, kIdCancel, false, true},
      {"Open Data, OK", 0, true, false, kIdOk, true, false},
      {"EC page, View, Cancel", 1, false, false, kIdCancel, false, true},
      {"saved curves, View", 0, false, true, 0, true, false},
      // The images are dropped: nothing is kept beside the curves.
      {"image, No, Cancel", 0, false, false, kIdCancel, false, true, 0, kIdNo},
      {"image, No, OK", 0, false, false, kIdOk, true, false, 0, kIdNo},
      // The only image is not first in its group, so no group is kept.
      {"second of a group, Yes, Cancel", 0, false, false, kIdCancel, false, true, 1, kIdYes},
      {"image kept, Yes", 0, false, false, 0, true, true, 0, kIdYes},
      {"settings saved, View, Cancel", 0, false, false, kIdCancel, false, true, -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    // A data file of 16 x 16 samples for Open Data.
    WriteImageFileFromEmptyBuffers(g_programFolder);
    g_bufferTable[1]->Group_id = 0;
    if (c.imageIn >= 0) StoreValidCount(*g_bufferTable[c.imageIn], 256);
    CreatePointSpectroscopyPage(&f.frame);
    CreateElectrochemistryPage(&f.frame);
    for (int slot : {0, 1})
      CopyField(g_spectroscopyPages[slot]->profileName, slot ? "STM Potentiostat" : "STM IV spectroscopy");
    SpectroscopyPage& page = *g_spectroscopyPages[c.slot];
    page.buffers[2].points[0] = {0.5f, 1.25f, 0.5f, 0, {}, 1};
    page.dataSaved[0] = c.saved ? 1 : 0;
    if (c.settingsSaved) SavePageEpilog(page);
    std::vector<std::string> asked;
    if (c.keepAnswer) {
      f.boxes.QueueAnswer(c.keepAnswer);
      asked.push_back("Do you want to keep data currently in buffers");
    }
    if (c.answer) {
      f.boxes.QueueAnswer(c.answer);
      asked.push_back(question);
    }

    if (c.openData)
      OpenDataFileCommand(kOpenDataCommand, nullptr, (std::string(g_programFolder) + "image.STP").c_str());
    else
      f.frame.OnToolClick(38, {}, {});

    EXPECT_EQ(f.Texts(), asked);
    EXPECT_EQ(g_viewOnly, c.viewOnlyAfter ? 1 : 0);
    EXPECT_EQ(HasData(page, -1), c.curvesAfter);
    if (c.imageIn >= 0) {
      EXPECT_EQ(LoadValidCount(*g_bufferTable[c.imageIn]), c.viewOnlyAfter && c.keepAnswer == kIdNo ? 0 : 256);
    }
    if (c.curvesAfter) {
      EXPECT_EQ(page.buffers[2].points[0].y, 1.25f);
    }
    // Open Data loads its file only when the switch went ahead.
    if (c.imageIn < 0) {
      EXPECT_EQ(LoadValidCount(*g_bufferTable[0]), c.openData && c.viewOnlyAfter ? 256 : 0);
    }
    for (int i = 0; i < 4; ++i)
      QFile::remove(QString::fromLocal8Bit(g_programFolder) + "templ" + QString::number(i) + ".STP");
    ResetAllServices();
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
    g_viewOnly = 0;
    FreeBufferMemory();
  }
}

TEST(MainFrame, SaveAsToolCreatesTheSetThatBecomesCurrentAndTheSetEntrySwitchesBack)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  quorra_test::CountGroupsWithinBanks();
  DialogReply reply;
  reply.typed = "lab";
  f.dialogs.QueueReply(reply);
  f.frame.OnToolClick(34, {}, {});
  EXPECT_STREQ(g_settingsFileNames.preferenceSet, "lab");
  EXPECT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(g_programFolder) + "Preferences/lab/Preferences.env"));

  f.frame.OnToolClick(20001, "default", "ENV1");
  EXPECT_STREQ(g_settingsFileNames.preferenceSet, "default");
  EXPECT_TRUE(f.boxes.Boxes().empty());
  FreeBufferMemory();
}

namespace {

// The values a preference set holds in the common part, in every bank and in the approach sets.
void SetSetValues(const char* word, float bias, int32_t pointX, float approach)
{
  CopyField(g_scanSettings.env_startup_script, (std::string(word) + ".vbs").c_str());
  CopyField(g_scanSettings.Default_name, word);
  CopyField(g_dataFolder.drive, "");
  CopyField(g_dataFolder.directory, (std::string("/data/") + word + "/").c_str());
  for (int i = 0; i < kBufferRecordCount; ++i) {
    g_bufferTable[i]->tip_bias = bias;
    CopyField(g_bufferTable[i]->buffername, word);
  }
  g_storedPoints[3] = {pointX, 50};
  for (ApproachParameters& row : g_approachParameters)
    for (int e : {8, 9, 14}) row.values[e] = approach + static_cast<float>(e);
}

std::string FileBytes(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(missing)");
}

}  // namespace

// A switch to a set whose file cannot be taken whole leaves the live state as it was: the next
// save writes the current set's own values back into its file, and the other set's file is not
// touched.
TEST(MainFrame, FailedSetSwitchLosesNothingOfTheCurrentSet)
{
  quorra_test::EnsureWidgetsApp();
  constexpr const char* kUnable = "Unable to Open new Preference File";
  enum class Damage { NoEnd, BadSection, MissingScanner, NoFile };
  struct Case {
    const char* name;
    Damage damage;
    std::vector<std::string> messages;
    std::vector<std::string> scannerQuestions;
  };
  const Case cases[] = {
      {"damaged file",
       Damage::NoEnd,
       {"Environment file read error:\nRead past end of file or incorrect line format", kUnable},
       {}},
      {"bad section name", Damage::BadSection, {"invalid section identifier, load aborted", kUnable}, {}},
      {"scanner list cancelled",
       Damage::MissingScanner,
       {kUnable},
       {"AFM Scanner Calibration File not Found: gone. Please select ascanner from the following list."}},
      {"missing file", Damage::NoFile, {kUnable}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameFixture f;
    TestScannerListBackEnd scanners;  // answers Cancel
    InstallScannerListBackEnd(&scanners);
    quorra_test::CountGroupsWithinBanks();
    const QString folder = QString::fromLocal8Bit(g_programFolder);
    const QString current = folder + "Preferences/default/Preferences.env";
    const QString other = folder + "Preferences/other/Preferences.env";
    const SettingsFileNames names = g_settingsFileNames;

    // The set "other", with a colour table of its own.
    InitDefaultColorTable();
    const std::array<ColorTableEntry, 256> ownColors = std::to_array(g_colorTable);
    if (c.damage != Damage::NoFile) {
      QDir().mkpath(folder + "Preferences/other");
      for (ColorTableEntry& e : g_colorTable) e = {200, 10, 10};
      CopyField(g_colorTableName, "other");
      ASSERT_NE(SaveColorTable("other"), 0);
      CopyField(g_settingsFileNames.colorTable, "other");
      if (c.damage == Damage::MissingScanner) CopyField(g_settingsFileNames.afmCalibration, "gone");
      SetSetValues("theirs", -2.5f, 7, 500.0f);
      ASSERT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "other", ".env", 0), 0);
      std::string text = FileBytes(other);
      if (c.damage == Damage::NoEnd) text.erase(text.find("last_entry"));
      if (c.damage == Damage::BadSection) {
        const size_t at = text.find("ACAFM", text.find("mode_section"));
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 5, "AC-AFM");
      }
      QFile file(other);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(text.data(), static_cast<qint64>(text.size()));
    }
    const std::string otherBefore = FileBytes(other);

    // The current set "default" holds values of its own.
    g_settingsFileNames = names;
    std::copy(ownColors.begin(), ownColors.end(), g_colorTable);
    CopyField(g_colorTableName, names.colorTable);
    SetSetValues("mine", 1.25f, 40, 100.0f);

    f.frame.OnToolClick(20002, "other", "ENV2");

    std::vector<std::string> shown;
    for (const auto& box : f.boxes.Boxes()) shown.push_back(box.text);
    EXPECT_EQ(shown, c.messages);
    EXPECT_EQ(scanners.messages, c.scannerQuestions);
    EXPECT_STREQ(g_settingsFileNames.preferenceSet, "default");
    EXPECT_STREQ(g_settingsFileNames.colorTable, names.colorTable);
    EXPECT_STREQ(g_settingsFileNames.afmCalibration, names.afmCalibration);
    EXPECT_STREQ(g_scanSettings.env_startup_script, "mine.vbs");
    EXPECT_STREQ(g_scanSettings.Default_name, "mine");
    EXPECT_EQ(std::string(g_dataFolder.drive) + g_dataFolder.directory, "/data/mine/");
    EXPECT_TRUE(std::equal(ownColors.begin(), ownColors.end(), g_colorTable,
                           [](const ColorTableEntry& a, const ColorTableEntry& b) {
                             return a.red == b.red && a.green == b.green && a.blue == b.blue;
                           }));
    for (int i : {0, 29, 30, 60, 90, 119}) {
      EXPECT_EQ(g_bufferTable[i]->tip_bias, 1.25f) << i;
      EXPECT_STREQ(g_bufferTable[i]->buffername, "mine") << i;
    }
    EXPECT_EQ(g_storedPoints[3].x, 40);
    EXPECT_EQ(g_storedPoints[3].y, 50);
    for (int row = 1; row <= 7; ++row)
      for (int e : {8, 9, 14})
        EXPECT_EQ(g_approachParameters[row].values[e], 100.0f + static_cast<float>(e)) << row << " " << e;
    const std::string savedBySwitch = FileBytes(current);
    EXPECT_NE(savedBySwitch.find("mine.vbs"), std::string::npos);
    EXPECT_EQ(FileBytes(other), otherBefore);

    // The next save, here on entering the view-only state, writes the same file again.
    f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
    const std::string savedNext = FileBytes(current);
    EXPECT_EQ(savedNext.find("theirs"), std::string::npos);
    EXPECT_EQ(savedNext, savedBySwitch);
    EXPECT_EQ(FileBytes(other), otherBefore);
    InstallScannerListBackEnd(nullptr);
    FreeBufferMemory();
  }
}

namespace {

// The script editor's runs, each as the name and the debug flag.
struct ScriptRunRecorder : ScriptingServicesStandIn {
  std::vector<std::string> runs;
  int RunScript(const char* name, int debug) override
  {
    runs.push_back(std::string(name) + " " + std::to_string(debug));
    return 1;
  }
};

}  // namespace

// "Run Script" runs the current script; Customize > "Pulse Script EC" and "Pulse Script SPS" make
// their script current and run it. A pulse script the scripts folder does not hold is said with the
// path looked for, and the current script stays.
TEST(MainFrame, ScriptToolsMakeTheirScriptCurrentAndRunIt)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  ScriptRunRecorder editor;
  RegisterScriptingServices(&editor);
  const QString scripts = QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Scripts/");
  QDir().mkpath(scripts);
  QFile::remove(scripts + "pulsescriptSPS.vbs");
  {
    QFile ec(scripts + "pulsescriptEC.vbs");
    ASSERT_TRUE(ec.open(QIODevice::WriteOnly));
  }
  CopyField(g_settingsFileNames.script, "mine.vbs");
  struct Case {
    const char* band;
    int id;
    const char* current;
    bool runs;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"MFL", 86, "mine.vbs", true, {}},  // Run keeps the current script
      {"SysCustomize", 84, "pulsescriptEC.vbs", true, {}},
      {"SysCustomize",
       85,
       "pulsescriptEC.vbs",
       false,
       {"Unable to find the pulse script: " + scripts.toStdString() + "pulsescriptSPS.vbs does not exist."}},
      {"MFL", 86, "pulsescriptEC.vbs", true, {}},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.boxes.Clear();
    QAction* tool = f.frame.m_activeBar->Action(QString::fromLatin1(c.band), c.id);
    ASSERT_NE(tool, nullptr);
    tool->trigger();
    EXPECT_STREQ(g_settingsFileNames.script, c.current);
    if (c.runs) expected.push_back(std::string(c.current) + " 0");
    EXPECT_EQ(editor.runs, expected);
    EXPECT_EQ(f.Texts(), c.said);
  }
  QFile::remove(scripts + "pulsescriptEC.vbs");
  RegisterScriptingServices(nullptr);
}

// The Calibration Guide runs the program "calscript.exe" of the scripts folder; without it the
// guide script delivered with the program folder, "calscript.vbs"; without either it says which
// files it looked for, and nothing runs.
TEST(MainFrame, CalibrationGuideRunsTheProgramOrElseTheDeliveredScript)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  ScriptRunRecorder editor;
  RegisterScriptingServices(&editor);
  const QString scripts = QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Scripts/");
  QDir().mkpath(scripts);
  struct Case {
    std::vector<const char*> files;
    std::vector<std::string> runs;
    const char* current;
    std::vector<std::string> messages;
  } cases[] = {
      {{"calscript.exe", "calscript.vbs"}, {"calscript.exe 0"}, "calscript.exe", {}},
      {{"calscript.vbs"}, {"calscript.vbs 0"}, "calscript.vbs", {}},
      {{},
       {},
       "mine.vbs",
       {"Unable to find the calibration guide: neither Scripts/calscript.exe nor Scripts/calscript.vbs exists."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    for (const char* name : {"calscript.exe", "calscript.vbs"}) QFile::remove(scripts + QLatin1String(name));
    for (const char* name : c.files) {
      QFile file(scripts + QLatin1String(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    CopyField(g_settingsFileNames.script, "mine.vbs");
    editor.runs.clear();
    f.boxes.Clear();
    f.frame.OnToolClick(83, {}, {});
    EXPECT_EQ(editor.runs, c.runs);
    EXPECT_STREQ(g_settingsFileNames.script, c.current);
    EXPECT_EQ(f.Texts(), c.messages);
  }
  RegisterScriptingServices(nullptr);
}

// Help, Contents: the compiled help with the desktop's viewer when installed; otherwise the help
// page delivered with the program folder in the web page window; with neither, a message that
// names both and the folder looked in.
TEST(MainFrame, HelpContentsOpensTheInstalledHelpOrSaysThereIsNone)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  const QString folder = QString::fromLocal8Bit(g_programFolder);
  auto write = [&](const char* name, const char* text) {
    QFile file(folder + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  struct Case {
    std::vector<const char*> files;
    QString viewer;   // file given to the desktop's viewer
    QString browser;  // file shown in the web page window
    std::vector<std::string> messages;
  } cases[] = {
      {{"Tarvix5.chm", "Tarvix5.htm"}, folder + "Tarvix5.chm", {}, {}},
      {{"Tarvix5.htm"}, {}, folder + "Tarvix5.htm", {}},
      {{},
       {},
       {},
       {"No help file is installed: neither \"Tarvix5.chm\" nor \"Tarvix5.htm\" is in " + std::string(g_programFolder) +
        "."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.size());
    for (const char* name : {"Tarvix5.chm", "Tarvix5.htm"}) QFile::remove(folder + QLatin1String(name));
    for (const char* name : c.files) write(name, "<html><body><p>quorra help</p></body></html>");
    QTextBrowser opened;  // what the desktop's viewer is given
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "setSource");
    if (CBrowserDlg* browser = BrowserDlg()) browser->hide();
    f.boxes.Clear();
    f.frame.OnToolClick(10, {}, {});
    EXPECT_EQ(opened.source().toLocalFile(), c.viewer);
    CBrowserDlg* browser = BrowserDlg();
    const bool shown = browser && browser->isVisible();
    EXPECT_EQ(shown, !c.browser.isEmpty());
    if (shown) {
      EXPECT_EQ(browser->Browser()->source().toLocalFile(), c.browser);
      EXPECT_TRUE(browser->Browser()->toPlainText().contains(QStringLiteral("quorra help")));
    }
    EXPECT_EQ(f.Texts(), c.messages);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  }
  DestroyBrowserDlg();
}

// Help, Contents on a program folder as the build lays it out, over a folder that an earlier
// version left with another help page: the user's contents page, from which the reference of the
// script members is one link away.
TEST(MainFrame, HelpContentsShowsTheDeliveredContentsPage)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  const QString delivered = QCoreApplication::applicationDirPath() + "/program_folder_files";
  ASSERT_TRUE(QFileInfo::exists(delivered + "/Tarvix5.htm")) << "the build delivers the help page";
  const QString folder = QString::fromLocal8Bit(g_programFolder);
  {
    QFile older(folder + "Tarvix5.htm");
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("<html><body><pre>Run the tests: scripts/test</pre></body></html>");
  }
  ASSERT_TRUE(WriteDefaultProgramFolder(std::string(g_programFolder), true, delivered.toStdString()));
  if (CBrowserDlg* browser = BrowserDlg()) browser->hide();
  f.boxes.Clear();
  f.frame.OnToolClick(10, {}, {});
  CBrowserDlg* browser = BrowserDlg();
  ASSERT_TRUE(browser && browser->isVisible());
  EXPECT_EQ(browser->Browser()->source().toLocalFile(), folder + "Tarvix5.htm");
  const QString text = browser->Browser()->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Tarvix 5.3 Help: Contents"))) << text.left(200).toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("scripts/"))) << "no developer's notes";
  // The keys a reader presses: Tab to the first link, Enter to follow it.
  for (int key : {int(Qt::Key_Tab), int(Qt::Key_Return)}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(browser->Browser(), &press);
  }
  EXPECT_EQ(browser->Browser()->source().toLocalFile(), folder + "Tarvix5VBS.htm");
  EXPECT_TRUE(browser->Browser()->toPlainText().contains(QStringLiteral("StartSPMScan() As Boolean")));
  EXPECT_TRUE(f.Texts().empty());
  DestroyBrowserDlg();
}

// Tool 61 switches the live electrochemistry page's cell: the control word goes out as Boolean
// parameter 19 (gain code 12 for a gain of 10, the cell's bit 2, control character 0 '0'), and the
// page's own cell tool shows the state.
TEST(MainFrame, CellToolSwitchesTheElectrochemistryCell)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  ResetAllServices();
  struct CellController : RecordingController {
    void DefineBoolParameter(int32_t id, int32_t value) override
    {
      Record("DefineBoolParameter " + std::to_string(id) + " " + std::to_string(value));
    }
  } controller;
  g_controller = &controller;
  CIVSpectroscopyXY* page = CreateElectrochemistryPage(&f.frame);
  ASSERT_NE(page, nullptr);
  SpectroscopyPage& ec = *g_spectroscopyPages[1];
  ec.y_gain = 10.0f;
  ec.digitalStates[0] = '0';
  ec.digitalStates[1] = 'x';  // anything but '1' switches on
  QAction* cellTool = nullptr;
  for (QAction* action : page->findChildren<QAction*>())
    if (action->data().toInt() == 61 && action->isCheckable()) cellTool = action;
  ASSERT_NE(cellTool, nullptr);
  for (const auto& [state, word, checked] : {std::tuple{'1', 14, true}, std::tuple{'0', 12, false}}) {
    controller.calls.clear();
    f.frame.OnToolClick(61, {}, {});
    EXPECT_EQ(ec.digitalStates[1], state);
    EXPECT_EQ(controller.calls, std::vector<std::string>{"DefineBoolParameter 19 " + std::to_string(word)});
    EXPECT_EQ(cellTool->isChecked(), checked);
  }
  ResetAllServices();
  g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
}

// "Buffer Info" opens a hidden window through its show-and-fit: with "Auto Size" ticked it takes
// (n + 5) x 65 by 466 pixels for n visible tiles (here 2: 455 by 466).
TEST(MainFrame, BufferInfoOpensFittedToTheVisibleTiles)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  g_bufferCount = 2;
  g_scanSettings.comp_entry = 0;
  for (int w = 0; w < kWindowsPerComposition; ++w) g_windowCompositions.windows[w][0] = w < 2 ? 1.0f : 0.0f;
  std::unique_ptr<QWidget> info(CreateBufferInfoWindow(nullptr));
  QAction* autoSize = nullptr;
  for (QAction* action : info->findChildren<QAction*>())
    if (action->text() == "Auto Size") autoSize = action;
  ASSERT_NE(autoSize, nullptr);
  autoSize->setChecked(true);
  info->resize(200, 200);
  ASSERT_FALSE(info->isVisible());
  f.frame.OnToolClick(19, {}, {});
  EXPECT_TRUE(info->isVisible());
  EXPECT_EQ(info->size(), QSize(455, 466));
  info->hide();
}

// Reloading the preference set reads both bar layouts back and brings every dependent view up to
// date: the image window's layout aspect, the signal monitor, the Buffer Assignment window's tabs
// and controls and the scan-control pages.
TEST(MainFrame, SaveAndReloadOfThePreferenceSetKeepBothBarsAndRefreshTheViews)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  ResetAllServices();
  {
    f.frame.OnToolClick(62, {}, {});
    const std::vector<std::string> display = DisplayServicesStandInObject().Calls();
    const std::vector<std::string> control = ControlServicesStandInObject().Calls();
    for (const char* member : {"RecalcLayoutAspect", "LoadToolbarLayout"})
      EXPECT_NE(std::find(display.begin(), display.end(), member), display.end()) << member;
    for (const char* member :
         {"UpdateSignalMonitor", "FillBufferTabs", "UpdateBufferAssignControls", "RefreshScanControlPages"})
      EXPECT_NE(std::find(control.begin(), control.end(), member), control.end()) << member;
  }

  InstallDisplayServices();
  std::unique_ptr<QWidget> window(CreateBufferWindow(nullptr));
  auto* zoom = window->findChild<WrappingBand*>(QStringLiteral("BZM"));
  ASSERT_NE(zoom, nullptr);
  ToolBandBar& bar = *f.frame.m_activeBar;
  const QString set = QString::fromLocal8Bit(g_programFolder) + "Preferences/default/";
  zoom->hide();
  bar.SetCaption("HELP", 130, "Our homepage");
  f.frame.OnToolClick(35, {}, {});
  EXPECT_TRUE(QFileInfo::exists(set + "Main53.tb"));
  EXPECT_TRUE(QFileInfo::exists(set + "Images53.tb"));
  zoom->show();
  bar.SetCaption("HELP", 130, "Homepage");
  f.frame.OnToolClick(62, {}, {});
  EXPECT_TRUE(zoom->isHidden());
  EXPECT_EQ(bar.Caption("HELP", 130), "Our homepage");
  window.reset();
  ResetAllServices();
}

// "Save" of the preference menu is the operator's own request to keep the bars as they are now: it
// writes both bar layouts of the set also while a reset of the tool bars waits for the next start.
TEST(MainFrame, SaveOfThePreferenceSetWritesBothBarsAlsoWithAResetPending)
{
  quorra_test::EnsureWidgetsApp();
  FrameFixture f;
  InstallDisplayServices();
  std::unique_ptr<QWidget> window(CreateBufferWindow(nullptr));
  const QString set = QString::fromLocal8Bit(g_programFolder) + "Preferences/default/";
  QFile::remove(set + "Main53.tb");
  QFile::remove(set + "Images53.tb");
  g_resetToolbars = 1;
  f.frame.OnToolClick(35, {}, {});
  g_resetToolbars = 0;
  EXPECT_TRUE(QFileInfo::exists(set + "Main53.tb"));
  EXPECT_TRUE(QFileInfo::exists(set + "Images53.tb"));
  EXPECT_TRUE(QFileInfo::exists(set + "Preferences.env"));
  window.reset();
  ResetAllServices();
}

namespace {

// The live state with one kind of unsaved work: an image scanned into buffer 0 (stamped, never
// saved, its record giving bias 0.8 V), curves measured on the point-spectroscopy page, or an edit
// of the colour table in the Color Editor.
enum class UnsavedKind { Image, Curves, Colors, Nothing };

struct UnsavedWorkFixture : LiveViewersFixture {
  QWidget switchWindows[4];
  static constexpr WindowId kSwitchIds[4] = {WindowId::ScanControlFrame, WindowId::ApproachPage,
                                             WindowId::InchwormApproachPage, WindowId::EsdApproachPage};
  ColorTableEntry loadedColor{};
  explicit UnsavedWorkFixture(UnsavedKind kind)
  {
    // The switch works only with the Scan and Approach Control frame and its approach pages.
    for (int k = 0; k < 4; ++k) RegisterWindow(kSwitchIds[k], &switchWindows[k]);
    for (int i = 0; i < MaxBuffers; ++i) {
      g_bufferTable[i]->op_mode = 'S';
      g_bufferTable[i]->sub_mode = '0';
      g_bufferTable[i]->tip_bias = 0.0f;
    }
    quorra_test::CountGroupsWithinBanks();
    // Both sets on disk hold the live settings, so only the unsaved work can make a difference.
    const QString folder = QString::fromLocal8Bit(g_programFolder);
    QDir().mkpath(folder + "Preferences/other");
    EXPECT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "default", ".env", 0), 0);
    EXPECT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "other", ".env", 0), 0);
    EXPECT_EQ(LoadColorTable(g_settingsFileNames.colorTable, 1), 1);
    loadedColor = g_colorTable[10];
    EXPECT_EQ(AllocateBufferMemory(), 1);
    for (int i = 0; i < MaxBuffers; ++i) StoreValidCount(*g_bufferTable[i], 0);
    switch (kind) {
      case UnsavedKind::Image: {
        BufferRecord& r = *g_bufferTable[0];
        for (int s = 0; s < 16; ++s) r.samples[s] = static_cast<uint16_t>(1000 + s);
        StoreValidCount(r, 16);
        r.image_id_ole = 46372.25;
        r.tip_bias = 0.8f;
        break;
      }
      case UnsavedKind::Curves:
        g_spectroscopyPages[0]->buffers[2].points[0] = {0.5f, 1.25f, 0.5f, 0, {}, 1};
        g_spectroscopyPages[0]->dataSaved[0] = 0;
        break;
      case UnsavedKind::Colors:
        g_colorTable[10] = {1, 2, 3};
        g_colorTableChanged = 1;
        break;
      case UnsavedKind::Nothing:
        break;
    }
  }
  ~UnsavedWorkFixture()
  {
    for (WindowId id : kSwitchIds) RegisterWindow(id, nullptr);
    g_colorTableChanged = 0;
    FreeBufferMemory();
  }
  static bool ImageKept()
  {
    const BufferRecord& r = *g_bufferTable[0];
    return LoadValidCount(r) == 16 && r.samples[15] == 1015 && r.tip_bias == 0.8f;
  }
  static bool CurvesKept()
  {
    return HasData(*g_spectroscopyPages[0], -1) && g_spectroscopyPages[0]->buffers[2].points[0].y == 1.25f;
  }
  static bool ColorsKept()
  {
    return g_colorTableChanged == 1 && g_colorTable[10].red == 1 && g_colorTable[10].blue == 3;
  }
};

// The setup sheet, left with Cancel after the scanner calibration's X first order was changed to x.
struct CalibrationEditSheet : DataServicesStandIn {
  float x = 0.0f;
  int ShowSetupSheet() override
  {
    g_setupRecord.calibration.values[kCalXSens0] = x;
    g_setupChangedScanner = 1;
    return 0;  // Cancel
  }
};

}  // namespace

// Every command that empties, reloads or replaces unsaved work asks the one question that names
// it before anything changes; Cancel leaves the work and the command's own state as they were
// (the mode letter, the current set), OK goes ahead and the work is gone. A command that keeps a
// kind asks nothing about it.
TEST(MainFrame, CommandsAskBeforeReplacingUnsavedWorkAndCancelKeepsEverything)
{
  quorra_test::EnsureWidgetsApp();
  enum class Command { ModeAfm, ReloadSet, OtherSet, OtherScanner };
  struct Case {
    const char* name;
    Command command;
    UnsavedKind kind;
    const char* question;  // null: nothing to ask, the work stays
  };
  const Case cases[] = {
      {"Mode > AFM, scanned image", Command::ModeAfm, UnsavedKind::Image,
       "Unsaved image data (image buffers) will be lost.\nSwitch the microscope mode anyway ?"},
      {"Mode > AFM, measured curves", Command::ModeAfm, UnsavedKind::Curves,
       "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nSwitch the microscope mode anyway ?"},
      {"Mode > AFM, colour edits", Command::ModeAfm, UnsavedKind::Colors, nullptr},
      {"Reload Environment, scanned image", Command::ReloadSet, UnsavedKind::Image,
       "Unsaved image data (image buffers) will be lost.\nReload the Preference File anyway ?"},
      {"Reload Environment, measured curves", Command::ReloadSet, UnsavedKind::Curves,
       "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nReload the Preference File anyway ?"},
      {"Reload Environment, colour edits", Command::ReloadSet, UnsavedKind::Colors,
       "Unsaved Color Editor changes (color table) will be lost.\nReload the Preference File anyway ?"},
      {"Preferences > other, scanned image", Command::OtherSet, UnsavedKind::Image,
       "Unsaved image data (image buffers) will be lost.\nSwitch to the new Preference File anyway ?"},
      {"Preferences > other, measured curves", Command::OtherSet, UnsavedKind::Curves,
       "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nSwitch to the new Preference File anyway ?"},
      {"Preferences > other, colour edits", Command::OtherSet, UnsavedKind::Colors,
       "Unsaved Color Editor changes (color table) will be lost.\nSwitch to the new Preference File anyway ?"},
      // Another scanner gives every record its calibration: the image is asked about, the rest stays.
      {"Scanner > other, scanned image", Command::OtherScanner, UnsavedKind::Image,
       "Unsaved image data (image buffers) will be lost.\nChoose another scanner anyway ?"},
      {"Scanner > other, measured curves", Command::OtherScanner, UnsavedKind::Curves, nullptr},
      {"Scanner > other, colour edits", Command::OtherScanner, UnsavedKind::Colors, nullptr},
  };
  for (const Case& c : cases) {
    for (const int answer : {kIdCancel, kIdOk}) {
      SCOPED_TRACE(std::string(c.name) + (answer == kIdOk ? ", OK" : ", Cancel"));
      UnsavedWorkFixture f(c.kind);
      const float scannedZSens = g_bufferTable[0]->calibration.values[kCalZSens];
      if (c.command == Command::OtherScanner) {
        BufferRecord other = *g_bufferTable[0];
        other.calibration.values[kCalZSens] = 2.0f * scannedZSens + 1.0f;
        ASSERT_EQ(SaveCalibrationFile(other, g_scanSettings, "other"), 0);
      }
      f.boxes.QueueAnswer(answer);

      switch (c.command) {
        case Command::ModeAfm:
          f.frame.OnToolClick(128, {}, {});
          break;
        case Command::ReloadSet:
          f.frame.OnToolClick(62, {}, {});
          break;
        case Command::OtherSet:
          f.frame.OnToolClick(20002, "other", "ENV2");
          break;
        case Command::OtherScanner:
          f.frame.OnToolClick(20065, "other", "STM");
          break;
      }

      const std::vector<std::string> texts = f.Texts();
      const bool goesAhead = !c.question || answer == kIdOk;
      if (c.question) {
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), c.question);
        if (answer == kIdCancel) {
          EXPECT_EQ(texts.size(), 1u);
        }
      } else {
        for (const std::string& text : texts) EXPECT_EQ(text.find("will be lost"), std::string::npos) << text;
      }
      // The command's own effect happened only when it went ahead.
      switch (c.command) {
        case Command::ModeAfm:
          EXPECT_EQ(g_bufferTable[0]->op_mode, goesAhead ? 'A' : 'S');
          break;
        case Command::ReloadSet:
          break;
        case Command::OtherSet:
          EXPECT_STREQ(g_settingsFileNames.preferenceSet, goesAhead ? "other" : "default");
          break;
        case Command::OtherScanner:
          EXPECT_STREQ(g_settingsFileNames.scannerCalibration, goesAhead ? "other" : "default");
          EXPECT_EQ(g_bufferTable[0]->calibration.values[kCalZSens],
                    goesAhead ? 2.0f * scannedZSens + 1.0f : scannedZSens);
          break;
      }
      const bool lost = c.question && answer == kIdOk;
      switch (c.kind) {
        case UnsavedKind::Image:
          EXPECT_EQ(UnsavedWorkFixture::ImageKept(), !lost);
          if (lost) {
            EXPECT_EQ(LoadValidCount(*g_bufferTable[0]), 0);  // no image under another record
          }
          break;
        case UnsavedKind::Curves:
          EXPECT_EQ(UnsavedWorkFixture::CurvesKept(), !lost);
          break;
        case UnsavedKind::Colors:
          EXPECT_EQ(UnsavedWorkFixture::ColorsKept(), !lost);
          if (lost) {
            // The loaded table, and nothing left for Undo or for "keep the changes".
            EXPECT_EQ(g_colorTableChanged, 0);
            EXPECT_EQ(g_colorTable[10].red, f.loadedColor.red);
          }
          break;
        case UnsavedKind::Nothing:
          break;
      }
    }
  }
}

// A scanner calibration change that the setup sheet could not write (its file a folder, Cancel and
// then No to discarding) waits to be written at Exit. Every command that reads that file again
// writes the change first: with the file back, the change reaches the file and is what the
// command reads. With the file still a folder, the question names the change and its file, and
// Cancel keeps the change waiting with nothing read; OK lets it go.
TEST(MainFrame, CommandsWriteAWaitingCalibrationChangeBeforeReadingItsFileAgain)
{
  quorra_test::EnsureWidgetsApp();
  enum class Command { ModeAfmThenStm, ReloadSet, OtherSet, Live, Scanner, Exit };
  const struct {
    const char* name;
    Command command;
    int tool;             // the command's tool (Mode > AFM for the mode switch, Mode > STM follows)
    const char* caption;  // of a file-list entry
    const char* entry;
    const char* action;  // what the question asks to do anyway
  } cases[] = {
      {"Mode > AFM, Mode > STM", Command::ModeAfmThenStm, 128, "", "", "Switch the microscope mode"},
      {"Reload Environment", Command::ReloadSet, 62, "", "", "Reload the Preference File"},
      {"Preferences > other", Command::OtherSet, 20002, "other", "ENV2", "Switch to the new Preference File"},
      {"View, then Live", Command::Live, 39, "", "", "Switch to Live Mode"},
      {"Scanner > default", Command::Scanner, 20065, "default", "STM", "Choose another scanner"},
      {"Exit", Command::Exit, 124, "", "", nullptr},
  };
  for (const auto& c : cases) {
    for (const bool fileBack : {true, false}) {
      for (const int answer : {kIdCancel, kIdOk}) {
        if (fileBack && answer == kIdOk) continue;  // nothing is asked
        if (c.command != Command::ModeAfmThenStm && answer == kIdOk) continue;
        SCOPED_TRACE(std::string(c.name) + (fileBack ? ", file back" : answer == kIdOk ? ", folder, OK" : ", folder"));
        UnsavedWorkFixture f(UnsavedKind::Nothing);
        const std::string stm = std::string(g_programFolder) + "Hardware/default.stm";
        const QString stmFile = QString::fromStdString(stm);
        const QByteArray filed = f.Read(stmFile);
        const float filedX = g_bufferTable[0]->calibration.values[kCalXSens0];
        const float changedX = filedX + 10.0f;
        CalibrationEditSheet sheet;
        sheet.x = changedX;
        RegisterDataServices(&sheet);
        g_settingsChanged = 0;
        ASSERT_TRUE(QFile::remove(stmFile));
        ASSERT_TRUE(QDir().mkpath(stmFile));  // a folder where the file goes
        f.boxes.QueueAnswer(kIdNo);           // do not discard the changes
        f.frame.OnToolClick(36, {}, {});
        const std::string failure = "Unable to write " + stm + ": Is a directory";
        ASSERT_EQ(f.Texts(), (std::vector<std::string>{"Do you want to discard the changes you made ?", failure}));
        ASSERT_EQ(g_bufferTable[0]->calibration.values[kCalXSens0], changedX);
        ASSERT_TRUE(g_settingsChanged & kCalibrationChanged);
        if (c.command == Command::Live) {
          f.frame.OnToolClick(38, {}, {});
          ASSERT_EQ(g_viewOnly, 1);
          g_viewMode = 0;
        }
        if (fileBack) {
          ASSERT_TRUE(QDir(stmFile).removeRecursively());
          QFile back(stmFile);
          ASSERT_TRUE(back.open(QIODevice::WriteOnly));
          back.write(filed);
          back.close();
        }
        f.boxes.Clear();
        if (!fileBack) f.boxes.QueueAnswer(kIdOk);  // the failed write said again
        if (c.command == Command::Exit)
          f.boxes.QueueAnswer(kIdNo);  // do not end the program
        else if (!fileBack)
          f.boxes.QueueAnswer(answer);

        f.frame.OnToolClick(c.tool, c.caption, c.entry);
        if (c.command == Command::ModeAfmThenStm && fileBack) f.frame.OnToolClick(125, {}, {});

        const std::vector<std::string> texts = f.Texts();
        if (fileBack) {
          // Written, then read back: the file and the live records hold the change.
          for (const std::string& text : texts) EXPECT_EQ(text.find("default.stm"), std::string::npos) << text;
          EXPECT_FALSE(g_settingsChanged & kCalibrationChanged);
          EXPECT_NE(f.Read(stmFile), filed);
          EXPECT_EQ(g_bufferTable[0]->calibration.values[kCalXSens0], changedX);
          if (c.command == Command::Exit) {
            EXPECT_EQ(texts, std::vector<std::string>{"Terminate Program?"});
          }
        } else if (c.command == Command::Exit) {
          EXPECT_EQ(texts, (std::vector<std::string>{failure,
                                                     "Terminate Program with unsaved data?\nUnsaved scanner "
                                                     "calibration changes (" +
                                                         stm + ") will be lost."}));
          EXPECT_TRUE(g_settingsChanged & kCalibrationChanged);
          EXPECT_EQ(g_bufferTable[0]->calibration.values[kCalXSens0], changedX);
        } else {
          const std::string question =
              "Unsaved scanner calibration changes (" + stm + ") will be lost.\n" + c.action + " anyway ?";
          ASSERT_GE(texts.size(), 2u);
          EXPECT_EQ(texts[0], failure);
          EXPECT_EQ(texts[1], question);
          if (answer == kIdCancel) {
            // Nothing was read or switched: the change still waits, in force.
            EXPECT_EQ(texts.size(), 2u);
            EXPECT_TRUE(g_settingsChanged & kCalibrationChanged);
            EXPECT_EQ(g_bufferTable[0]->calibration.values[kCalXSens0], changedX);
            EXPECT_EQ(g_bufferTable[0]->op_mode, 'S');
            EXPECT_STREQ(g_settingsFileNames.preferenceSet, "default");
            EXPECT_EQ(g_viewOnly, c.command == Command::Live ? 1 : 0);
          } else {
            EXPECT_FALSE(g_settingsChanged & kCalibrationChanged);  // let go: Exit does not write it
            EXPECT_EQ(g_bufferTable[0]->op_mode, 'A');
          }
        }
        ResetAllServices();
        QDir(stmFile).removeRecursively();
        g_settingsChanged = 0;
      }
    }
  }
}

// In the view-only state Exit asks whether to write a waiting calibration change. When that write
// fails, the question of the live Exit follows, naming the file: No keeps the program running with
// the change waiting, so a later Exit writes it once the file can be written; Yes ends the program
// and the change is let go, nothing written.
// A live program whose scanner calibration was changed in the setup sheet and kept when its write
// failed (No to discarding it): a folder stands where Hardware/default.stm goes. `made` once the
// sheet said the discard question and the failure, and nothing else.
struct UnwritableCalibrationChange {
  struct Settings {
    quorra_test::ProgramState state;
    Settings()
    {
      state.Set(g_interfaceType, 4);
      state.Set(g_settingsChanged, 0);
    }
  } settings;
  UnsavedWorkFixture f{UnsavedKind::Nothing};
  RecordingController controller;
  CalibrationEditSheet sheet;
  std::string stm = std::string(g_programFolder) + "Hardware/default.stm";
  QString stmFile = QString::fromStdString(stm);
  std::string failure = "Unable to write " + stm + ": Is a directory";
  float changedX = g_bufferTable[0]->calibration.values[kCalXSens0] + 10.0f;
  bool made = false;

  UnwritableCalibrationChange()
  {
    g_controller = &controller;
    sheet.x = changedX;
    RegisterDataServices(&sheet);
    if (!QFile::remove(stmFile) || !QDir().mkpath(stmFile)) return;
    f.boxes.QueueAnswer(kIdNo);  // do not discard the changes
    f.frame.OnToolClick(36, {}, {});
    made = f.Texts() == std::vector<std::string>{"Do you want to discard the changes you made ?", failure};
  }
  ~UnwritableCalibrationChange()
  {
    ResetAllServices();
    QDir(stmFile).removeRecursively();
  }
};

TEST(MainFrame, ViewOnlyExitAsksAgainNamingTheCalibrationFileItCouldNotWrite)
{
  quorra_test::EnsureWidgetsApp();
  const std::string saveQuestion = "Calibration and/or approach parameter changed.\nDo you want to save these changes?";
  for (const int answer : {kIdNo, kIdYes}) {
    SCOPED_TRACE(answer == kIdNo ? "No, then the file back" : "Yes");
    UnwritableCalibrationChange change;
    ASSERT_TRUE(change.made);
    UnsavedWorkFixture& f = change.f;
    RecordingController& controller = change.controller;
    const std::string& stm = change.stm;
    const QString& stmFile = change.stmFile;
    const std::string& failure = change.failure;
    const float changedX = change.changedX;
    f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
    ASSERT_TRUE(g_settingsChanged & kCalibrationChanged);
    f.boxes.Clear();
    f.boxes.QueueAnswer(kIdYes);  // terminate
    f.boxes.QueueAnswer(kIdYes);  // save the changes
    f.boxes.QueueAnswer(kIdOk);   // the failed write said
    f.boxes.QueueAnswer(answer);

    f.frame.OnToolClick(124, {}, {});

    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"Terminate Program?", saveQuestion, failure,
                                                   "Terminate Program with unsaved data?\nUnsaved scanner "
                                                   "calibration changes (" +
                                                       stm + ") will be lost."}));
    EXPECT_TRUE(QFileInfo(stmFile).isDir());
    if (answer == kIdYes) {
      EXPECT_TRUE(f.frame.ExitStarted());
      EXPECT_EQ(controller.calls, std::vector<std::string>{"DisableData"});
    } else {
      // Nothing of the end ran: the program goes on, view-only, with the change in force.
      EXPECT_FALSE(f.frame.ExitStarted());
      EXPECT_TRUE(controller.calls.empty());
      EXPECT_EQ(g_viewOnly, 1);
      EXPECT_TRUE(g_settingsChanged & kCalibrationChanged);
      EXPECT_EQ(g_bufferTable[0]->calibration.values[kCalXSens0], changedX);

      ASSERT_TRUE(QDir(stmFile).removeRecursively());
      f.boxes.Clear();
      f.boxes.QueueAnswer(kIdYes);  // terminate
      f.boxes.QueueAnswer(kIdYes);  // save the changes

      f.frame.OnToolClick(124, {}, {});

      EXPECT_EQ(f.Texts(), (std::vector<std::string>{"Terminate Program?", saveQuestion}));
      EXPECT_TRUE(f.frame.ExitStarted());
      QByteArray written = "<missing>";
      for (const QByteArray& line : f.Read(stmFile).split('\n'))
        if (line.startsWith(QByteArray("x_v_to_angs_0").leftJustified(14, ' '))) written = line.mid(14).trimmed();
      EXPECT_NEAR(written.toFloat(), changedX, 1e-4f) << written.constData();
    }
  }
}

// The live Exit with a calibration change whose write fails: the failure is said once, the close
// question names the file, and Yes ends the program without writing (and saying) it again.
TEST(MainFrame, LiveExitSaysAFailedCalibrationWriteOnceAndEndsOnYes)
{
  quorra_test::EnsureWidgetsApp();
  UnwritableCalibrationChange change;
  ASSERT_TRUE(change.made);
  UnsavedWorkFixture& f = change.f;
  const std::string& stm = change.stm;
  const std::string& failure = change.failure;
  ASSERT_EQ(g_viewOnly, 0);
  f.boxes.Clear();
  f.boxes.QueueAnswer(kIdOk);   // the failed write said
  f.boxes.QueueAnswer(kIdYes);  // terminate all the same

  f.frame.OnToolClick(124, {}, {});

  // (The end's own words about the fixture's pages without a profile may follow.)
  const std::vector<std::string> said = f.Texts();
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(
      std::vector<std::string>(said.begin(), said.begin() + 2),
      (std::vector<std::string>{failure, "Terminate Program with unsaved data?\nUnsaved scanner calibration changes (" +
                                             stm + ") will be lost."}));
  EXPECT_EQ(std::count(said.begin(), said.end(), failure), 1);
  EXPECT_TRUE(f.frame.ExitStarted());
  EXPECT_TRUE(QFileInfo(change.stmFile).isDir());
}

// View (or Open Data) keeping the images, then Live: the measured curves stay on the page with
// the images, still unsaved; colour edits that the put-aside set's colour file would replace are
// asked about before anything changes, and Cancel stays view-only with the edits.
TEST(MainFrame, LiveAfterViewKeepsTheCurvesAndAsksBeforeReplacingColourEdits)
{
  quorra_test::EnsureWidgetsApp();
  const std::string keep = "Do you want to keep data currently in buffers";
  const std::string colors = "Unsaved Color Editor changes (color table) will be lost.\nSwitch to Live Mode anyway ?";
  struct Case {
    const char* name;
    bool openData;
    UnsavedKind kind;
    int liveAnswer;  // 0: Live asks nothing
  };
  const Case cases[] = {
      {"View, curves", false, UnsavedKind::Curves, 0},
      {"Open Data, curves", true, UnsavedKind::Curves, 0},
      {"View, colour edits, Cancel", false, UnsavedKind::Colors, kIdCancel},
      {"View, colour edits, OK", false, UnsavedKind::Colors, kIdOk},
      {"Open Data, colour edits, Cancel", true, UnsavedKind::Colors, kIdCancel},
      {"Open Data, colour edits, OK", true, UnsavedKind::Colors, kIdOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnsavedWorkFixture f(c.kind);
    for (int slot : {0, 1})
      CopyField(g_spectroscopyPages[slot]->profileName, slot ? "STM Potentiostat" : "STM IV spectroscopy");
    // The file that Open Data shows has curves of its own beside it.
    SpectroscopyPage& page = *g_spectroscopyPages[0];
    const SpectroscopyPoint measured = page.buffers[2].points[0];
    page.buffers[2].points[0] = {0.5f, 7.5f, 0.5f, 0, {}, 1};
    page.dataSaved[0] = 0;
    WriteImageFileFromEmptyBuffers(g_programFolder);
    page.buffers[2].points[0] = measured;
    page.dataSaved[0] = c.kind == UnsavedKind::Curves ? 0 : 1;
    // A scanned image beside the curves or the edits, kept through the view-only state.
    BufferRecord& r = *g_bufferTable[0];
    for (int s = 0; s < 16; ++s) r.samples[s] = static_cast<uint16_t>(1000 + s);
    StoreValidCount(r, 16);
    r.image_id_ole = 46372.25;
    f.boxes.QueueAnswer(kIdYes);
    if (c.openData)
      OpenDataFileCommand(kOpenDataCommand, nullptr, (std::string(g_programFolder) + "image.STP").c_str());
    else
      f.frame.OnToolClick(38, {}, {});
    ASSERT_EQ(g_viewOnly, 1);
    ASSERT_EQ(f.Texts(), std::vector<std::string>{keep});
    if (c.liveAnswer) f.boxes.QueueAnswer(c.liveAnswer);
    g_viewMode = 0;

    f.frame.OnToolClick(39, {}, {});

    std::vector<std::string> asked{keep};
    if (c.liveAnswer) asked.push_back(colors);
    EXPECT_EQ(f.Texts(), asked);
    const bool stays = c.liveAnswer == kIdCancel;
    EXPECT_EQ(g_viewOnly, stays ? 1 : 0);
    if (c.kind == UnsavedKind::Curves) {
      EXPECT_TRUE(UnsavedWorkFixture::CurvesKept());
      EXPECT_TRUE(HoldsUnsavedCurves(*g_spectroscopyPages[0])) << "the curves are still unsaved";
      EXPECT_GT(LoadValidCount(*g_bufferTable[0]), 0);
      EXPECT_EQ(g_bufferTable[0]->samples[15], 1015);
    } else if (stays) {
      EXPECT_TRUE(UnsavedWorkFixture::ColorsKept());
    } else {
      // The put-aside set's table, and nothing left for Undo or "keep the changes".
      EXPECT_EQ(g_colorTableChanged, 0);
      EXPECT_EQ(g_colorTable[10].red, f.loadedColor.red);
      EXPECT_EQ(g_bufferTable[0]->samples[15], 1015);
    }
    if (stays) {
      g_viewOnly = 0;
      g_keptImagesUnsaved = 0;
      for (int32_t& kept : g_savedForRestore) kept = 0;
      for (int i = 0; i < 4; ++i)
        QFile::remove(QString::fromLocal8Bit(g_programFolder) + "templ" + QString::number(i) + ".STP");
    }
  }
}

// The end of the program names unsaved colour edits as it names images and curves: Exit and a
// new controller definition (which ends the program) ask, and No keeps the program and the edits.
TEST(MainFrame, ProgramEndAsksAboutUnsavedColourEdits)
{
  quorra_test::EnsureWidgetsApp();
  const std::string unsaved =
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC buffers, "
      "and image buffers)";
  const std::string colors = "\nUnsaved Color Editor changes (color table) will be lost.";
  struct Case {
    const char* name;
    UnsavedKind kind;
    bool image;  // an unsaved image as well
    std::string question;
  };
  const Case cases[] = {
      {"colour edits", UnsavedKind::Colors, false, "Terminate Program with unsaved data?" + colors},
      {"colour edits and an image", UnsavedKind::Colors, true, unsaved + colors},
      {"curves", UnsavedKind::Curves, false, unsaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnsavedWorkFixture f(c.kind);
    if (c.image) {
      StoreValidCount(*g_bufferTable[0], 16);
      g_bufferTable[0]->image_id_ole = 46372.25;
    }
    f.boxes.QueueAnswer(kIdNo);

    f.frame.OnToolClick(124, {}, {});

    EXPECT_EQ(f.Texts(), std::vector<std::string>{c.question});
    EXPECT_FALSE(f.frame.ExitStarted());
    if (c.kind == UnsavedKind::Colors) {
      EXPECT_TRUE(UnsavedWorkFixture::ColorsKept());
    }
  }
}

// In the view-only state the acquired image is put aside in a temporary file that only Live loads
// back: Exit names it as unsaved, as it does in the live state, and No keeps the program; after
// Live the image is unsaved in its buffer again.
TEST(MainFrame, ProgramEndInTheViewOnlyStateNamesTheImagePutAside)
{
  quorra_test::EnsureWidgetsApp();
  const std::string keep = "Do you want to keep data currently in buffers";
  const std::string unsaved =
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC buffers, "
      "and image buffers)";
  UnsavedWorkFixture f(UnsavedKind::Image);
  for (int slot : {0, 1})
    CopyField(g_spectroscopyPages[slot]->profileName, slot ? "STM Potentiostat" : "STM IV spectroscopy");
  f.boxes.QueueAnswer(kIdYes);
  f.frame.OnToolClick(38, {}, {});
  ASSERT_EQ(g_viewOnly, 1);
  f.boxes.QueueAnswer(kIdNo);

  f.frame.OnToolClick(124, {}, {});

  EXPECT_EQ(f.Texts(), (std::vector<std::string>{keep, unsaved}));
  EXPECT_FALSE(f.frame.ExitStarted());
  g_viewMode = 0;
  f.frame.OnToolClick(39, {}, {});
  EXPECT_EQ(g_viewOnly, 0);
  EXPECT_GT(LoadValidCount(*g_bufferTable[0]), 0);
  EXPECT_EQ(g_bufferTable[0]->samples[15], 1015);
  EXPECT_EQ(IsBufferUnsaved(0), 1);
}

namespace {

// A script member called as a script calls it.
automation::Value CallMember(const char* member, std::vector<automation::Value> args)
{
  automation::AutomationObject object;
  return object.Dispatch({automation::Kind::Call, 0, member, std::move(args)}).result;
}

std::vector<automation::Value> SampleArray(int count, int16_t value)
{
  return {
      automation::Value::MakeArray(std::vector<automation::Value>(size_t(count), automation::Value::MakeShort(value)))};
}

void SaveBufferZero(const char* name)
{
  int first = 0, last = 0;
  ASSERT_EQ(DataFileEngine(nullptr, kSaveOneFile, first, last, true, false, g_bufferTable, g_scanSettings, "",
                           g_programFolder, name, -1),
            1);
}

}  // namespace

// An image is unsaved when it changed since it was last written or read, whatever changed it: a
// saved scan then filtered, new samples a script puts into a buffer saved earlier that day (the
// script's stamp holds the day only), samples a script puts into a buffer never scanned into.
// Each command that empties the image asks as it asks about a scanned one, Cancel keeps it; an
// image saved and left alone is asked about by none.
TEST(MainFrame, CommandsAskAboutAnImageChangedSinceItWasSaved)
{
  quorra_test::EnsureWidgetsApp();
  enum class Change { Unchanged, Filter, ScriptPutOverSaved, ScriptPutNoScan };
  const int kExitTool = 124, kModeAfmTool = 128;
  const int kAll = 256 * 256;  // the buffers' samples
  struct ChangeCase {
    const char* name;
    Change change;
    uint16_t sample15;  // buffer 0's sample 15 after the change
    int32_t valid;      // its valid samples
  };
  const ChangeCase changes[] = {
      {"saved scan", Change::Unchanged, 1015, 16},
      {"saved scan, inverted", Change::Filter, 65536 - 1015, 16},
      {"script image saved, put again", Change::ScriptPutOverSaved, 6, kAll},
      {"script image, no scan", Change::ScriptPutNoScan, 3, kAll},
  };
  struct CommandCase {
    const char* name;
    int tool;  // with the menu entry's text and key, as the frame's tools carry them
    const char* text;
    const char* key;
    const char* question;
  };
  const CommandCase commands[] = {
      {"Mode > AFM", kModeAfmTool, "", "",
       "Unsaved image data (image buffers) will be lost.\nSwitch the microscope mode anyway ?"},
      {"Reload Environment", 62, "", "",
       "Unsaved image data (image buffers) will be lost.\nReload the Preference File anyway ?"},
      {"Preferences > other", 20002, "other", "ENV2",
       "Unsaved image data (image buffers) will be lost.\nSwitch to the new Preference File anyway ?"},
      {"Exit", kExitTool, "", "",
       "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC buffers, "
       "and image buffers)"},
  };
  for (const ChangeCase& change : changes) {
    for (const CommandCase& command : commands) {
      for (const int answer : {kIdCancel, kIdOk}) {
        if (command.tool == kExitTool && answer == kIdOk) continue;  // the end of the program
        SCOPED_TRACE(std::string(change.name) + ", " + command.name + (answer == kIdOk ? ", OK" : ", Cancel"));
        UnsavedWorkFixture f(UnsavedKind::Nothing);
        QDir().mkpath(QString::fromLocal8Bit(g_programFolder) + "Undo");
        BufferRecord& r = *g_bufferTable[0];
        g_currentBuffer = 0;
        switch (change.change) {
          case Change::Unchanged:
          case Change::Filter:
            for (int s = 0; s < 16; ++s) r.samples[s] = static_cast<uint16_t>(1000 + s);
            StoreValidCount(r, 16);
            r.image_id_ole = 46372.25;
            SaveBufferZero("scan");
            if (change.change == Change::Filter) ApplyAreaFilter(kInvertTool, kInvertCode);
            break;
          case Change::ScriptPutOverSaved:
            ASSERT_EQ(CallMember("PutBufferDataEx", {automation::Value::MakeShort(1), SampleArray(kAll, 5)[0]}),
                      automation::Value::MakeShort(0));
            SaveBufferZero("put");
            ASSERT_EQ(CallMember("PutBufferDataEx", {automation::Value::MakeShort(1), SampleArray(kAll, 6)[0]}),
                      automation::Value::MakeShort(0));
            break;
          case Change::ScriptPutNoScan:
            ASSERT_EQ(CallMember("PutBufferData", SampleArray(kAll, 3)), automation::Value::MakeShort(0));
            break;
        }
        ASSERT_EQ(r.samples[15], change.sample15);
        ASSERT_EQ(LoadValidCount(r), change.valid);
        ASSERT_TRUE(f.Texts().empty()) << f.Texts().front();
        f.boxes.QueueAnswer(command.tool == kExitTool ? kIdNo : answer);

        f.frame.OnToolClick(command.tool, command.text, command.key);

        const bool unsaved = change.change != Change::Unchanged;
        const std::vector<std::string> texts = f.Texts();
        if (command.tool == kExitTool) {
          EXPECT_EQ(texts, std::vector<std::string>{unsaved ? command.question : "Terminate Program?"});
          EXPECT_FALSE(f.frame.ExitStarted());
        } else if (unsaved) {
          ASSERT_FALSE(texts.empty());
          EXPECT_EQ(texts.front(), command.question);
        } else {
          for (const std::string& text : texts) EXPECT_EQ(text.find("will be lost"), std::string::npos) << text;
        }
        if (command.tool == kModeAfmTool) {
          EXPECT_EQ(g_bufferTable[0]->op_mode, unsaved && answer == kIdCancel ? 'S' : 'A');
        }
        if (unsaved && answer == kIdCancel) {
          EXPECT_EQ(LoadValidCount(r), change.valid);
          EXPECT_EQ(r.samples[15], change.sample15);
        }
        if (unsaved && answer == kIdOk) {
          EXPECT_EQ(LoadValidCount(r), 0);
        }
      }
    }
  }
}

namespace {

// other.STP: samples 9 and the comment "from the other file"; image.STP: samples 9, no comment.
void WriteImageFileAndOneWithAComment()
{
  ClearComments();
  SetCommentsText("from the other file");
  WriteImageFileFromEmptyBuffers(g_programFolder);
  ASSERT_EQ(std::rename((std::string(g_programFolder) + "image.STP").c_str(),
                        (std::string(g_programFolder) + "other.STP").c_str()),
            0);
  ClearComments();
  WriteImageFileFromEmptyBuffers(g_programFolder);
}

}  // namespace

// A comment typed in the Comments window is unsaved until it is written or read: Open Data of
// another file and Live, which replace it, name it first (and, in the view-only state, an image
// a script changed there), and Cancel keeps it and what the buffers show.
TEST(MainFrame, OpenDataAndLiveAskAboutACommentTypedSinceTheLastReadOrWrite)
{
  quorra_test::EnsureWidgetsApp();
  enum class Command { OpenOther, Live };
  struct Case {
    const char* name;
    const char* typed;  // into the Comments window after the first Open Data
    bool scriptPut;     // a script puts samples into buffer 0 as well
    Command command;
    const char* question;
  };
  const char* const commentsLost = "Unsaved typed comments (Comments window) will be lost.\n";
  const Case cases[] = {
      {"typed comment, Open Data", "tip changed at line 40", false, Command::OpenOther, "Open Data anyway ?"},
      {"typed comment, Live", "tip changed at line 40", false, Command::Live, "Switch to Live Mode anyway ?"},
      {"script image, Open Data", "", true, Command::OpenOther,
       "Unsaved image data (image buffers) will be lost.\nOpen Data anyway ?"},
  };
  for (const Case& c : cases) {
    for (const int answer : {kIdCancel, kIdOk}) {
      SCOPED_TRACE(std::string(c.name) + (answer == kIdOk ? ", OK" : ", Cancel"));
      FrameFixture f;
      RecordingController controller;
      g_controller = &controller;
      ASSERT_NO_FATAL_FAILURE(WriteImageFileAndOneWithAComment());
      CCommentsDlg* comments = CreateCommentsWindow(nullptr);
      OpenDataFileCommand(kOpenDataCommand, nullptr, (std::string(g_programFolder) + "image.STP").c_str());
      ASSERT_EQ(g_viewOnly, 1);
      ASSERT_TRUE(f.Texts().empty()) << f.Texts().front();
      comments->Box()->insertPlainText(c.typed);
      ASSERT_EQ(CommentsText(), c.typed);
      if (c.scriptPut) {
        ASSERT_EQ(CallMember("PutBufferData", SampleArray(256, 4)), automation::Value::MakeShort(0));
      }
      const uint16_t shown = c.scriptPut ? 4 : 9;
      f.boxes.QueueAnswer(answer);

      if (c.command == Command::OpenOther) {
        OpenDataFileCommand(kOpenDataCommand, nullptr, (std::string(g_programFolder) + "other.STP").c_str());
      } else {
        g_viewMode = 0;
        f.frame.OnToolClick(39, {}, {});
      }

      const std::string question = (*c.typed ? commentsLost : "") + std::string(c.question);
      ASSERT_FALSE(f.Texts().empty());
      EXPECT_EQ(f.Texts().front(), question);
      if (answer == kIdCancel) {
        EXPECT_EQ(f.Texts().size(), 1u);
        EXPECT_EQ(g_viewOnly, 1);
        EXPECT_EQ(CommentsText(), c.typed);
        EXPECT_EQ(comments->Box()->toPlainText().toStdString(), c.typed);
        EXPECT_EQ(g_bufferTable[0]->samples[100], shown);
      } else if (c.command == Command::OpenOther) {
        EXPECT_EQ(CommentsText(), "from the other file");
        EXPECT_EQ(g_bufferTable[0]->samples[100], 9);
      } else {
        EXPECT_EQ(g_viewOnly, 0);
        EXPECT_EQ(CommentsText(), "");  // the live images had none
      }
      if (g_viewOnly) {
        g_viewOnly = 0;
        for (int32_t& kept : g_savedForRestore) kept = 0;
      }
      delete comments;
      ClearComments();
      FreeBufferMemory();
    }
  }
}

// A script's LoadData in the view-only state: a file that brings a comment takes the place of the
// one typed, which is named first; a file without one leaves it beside the image and asks nothing.
// What a file was read into is what the file holds: the end of the program names no image.
TEST(MainFrame, ScriptLoadDataNamesATypedCommentOnlyWhenTheFileBringsOne)
{
  quorra_test::EnsureWidgetsApp();
  const std::string typed = "tip changed at line 40";
  struct Case {
    const char* file;
    bool bringsComment;
  };
  for (const Case& c : {Case{"other", true}, Case{"image", false}}) {
    SCOPED_TRACE(c.file);
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    ASSERT_NO_FATAL_FAILURE(WriteImageFileAndOneWithAComment());
    CCommentsDlg* comments = CreateCommentsWindow(nullptr);
    OpenDataFileCommand(kOpenDataCommand, nullptr, (std::string(g_programFolder) + "image.STP").c_str());
    ASSERT_EQ(g_viewOnly, 1);
    ASSERT_EQ(LoadValidCount(*g_bufferTable[0]), 256);
    EXPECT_EQ(CloseQuestion(), "Terminate Program?") << "Open Data";
    comments->Box()->insertPlainText(QString::fromStdString(typed));
    CopyText(g_bufferTable[0]->buffername, c.file);
    g_bufferTable[0]->samples[100] = 1;
    NoteBuffersInFile(0, 0);  // what buffer 0 shows is in a file
    f.boxes.QueueAnswer(kIdOk);

    EXPECT_EQ(CallMember("LoadData", {}), automation::Value::MakeShort(0));
    EXPECT_EQ(g_bufferTable[0]->samples[100], 9);
    if (c.bringsComment) {
      ASSERT_EQ(f.Texts().size(), 1u);
      EXPECT_EQ(f.Texts()[0], "Unsaved typed comments (Comments window) will be lost.\nLoad Data anyway ?");
      EXPECT_EQ(CommentsText(), "from the other file");
      EXPECT_EQ(CloseQuestion(), "Terminate Program?") << "LoadData";
    } else {
      EXPECT_TRUE(f.Texts().empty()) << f.Texts().front();
      EXPECT_EQ(CommentsText(), typed);
      EXPECT_EQ(CloseQuestion(),
                "Terminate Program with unsaved data?\nUnsaved typed comments (Comments window) will be lost.");
    }
    g_viewOnly = 0;
    for (int32_t& kept : g_savedForRestore) kept = 0;
    delete comments;
    ClearComments();
    FreeBufferMemory();
  }
}

// The end of the program names a comment typed since it was last written or read, also the live
// one that the view-only state put aside; a saved one is not named. No keeps the program.
TEST(MainFrame, ProgramEndNamesACommentTypedSinceItWasSaved)
{
  quorra_test::EnsureWidgetsApp();
  const std::string named =
      "Terminate Program with unsaved data?\nUnsaved typed comments (Comments window) will be lost.";
  enum class Then { Nothing, Save, View };
  struct Case {
    const char* name;
    Then then;
    std::string question;
  };
  const Case cases[] = {
      {"typed", Then::Nothing, named},
      {"typed, saved", Then::Save, "Terminate Program?"},
      {"typed, put aside by View", Then::View, named},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameFixture f;
    RecordingController controller;
    g_controller = &controller;
    ClearComments();
    WriteImageFileFromEmptyBuffers(g_programFolder);  // buffers of 16 x 16, none holding data
    CCommentsDlg* comments = CreateCommentsWindow(nullptr);
    comments->Box()->insertPlainText("tip changed at line 40");
    if (c.then == Then::Save) {
      StoreValidCount(*g_bufferTable[0], 256);
      SaveBufferZero("saved");
    }
    if (c.then == Then::View) {
      f.frame.OnToolClick(38, {}, {});
      ASSERT_EQ(g_viewOnly, 1);
      ASSERT_EQ(CommentsText(), "");
    }
    f.boxes.QueueAnswer(kIdNo);

    f.frame.OnToolClick(124, {}, {});

    EXPECT_EQ(f.Texts(), std::vector<std::string>{c.question});
    EXPECT_FALSE(f.frame.ExitStarted());
    if (c.then == Then::View) {
      g_viewMode = 0;
      f.frame.OnToolClick(39, {}, {});
      EXPECT_EQ(g_viewOnly, 0);
    }
    EXPECT_EQ(CommentsText(), "tip changed at line 40");
    delete comments;
    ClearComments();
    FreeBufferMemory();
  }
}

// A set saved with a tip bias of 1.25 V, reloaded: the current buffer's group takes 1.25 V again,
// and the live electrochemistry page, whose own output 1 (the same bias) was never sent and reads
// 0.0 V in its settings file, shows the set's bias instead of sending its 0.0 V over it.
TEST(MainFrame, ReloadEnvironmentKeepsTheTipBiasTheSetWasSavedWith)
{
  quorra_test::EnsureWidgetsApp();
  LiveViewersFixture f;
  QWidget switchWindows[4];
  const WindowId switchIds[4] = {WindowId::ScanControlFrame, WindowId::ApproachPage, WindowId::InchwormApproachPage,
                                 WindowId::EsdApproachPage};
  for (int k = 0; k < 4; ++k) RegisterWindow(switchIds[k], &switchWindows[k]);
  for (int i = 0; i < MaxBuffers; ++i) {
    g_bufferTable[i]->op_mode = 'S';
    g_bufferTable[i]->sub_mode = '0';
    g_bufferTable[i]->tip_bias = 1.25f;
  }
  quorra_test::CountGroupsWithinBanks();
  ASSERT_EQ(AllocateBufferMemory(), 1);
  g_currentBuffer = 0;
  SpectroscopyPage* ec = g_spectroscopyPages[1];
  ASSERT_NE(ec, nullptr);
  for (int kind : {0, 1}) {
    const std::string profile = DefaultProfileName(kind, 'S');
    CopyField(g_spectroscopyPages[kind]->profileName, profile.c_str());
    CopyField(g_modeProfileNames[kind][0], profile.c_str());  // the STM mode's
    ASSERT_GE(LoadProfile(*g_spectroscopyPages[kind], profile.c_str()), 0);
  }
  ASSERT_STREQ(ec->profile.codes[1], "S1");  // output 1 is the tip bias
  ec->controlValues[1] = 0.0f;
  ASSERT_EQ(SaveSpectroscopySettings(), 0);
  ASSERT_EQ(SaveEnvironmentFile(g_bufferTable, g_scanSettings, "default", ".env", 0), 0);
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->tip_bias = 0.3f;  // changed, not saved

  f.frame.OnToolClick(62, {}, {});  // Reload Environment

  EXPECT_TRUE(f.Texts().empty()) << f.Texts().front();
  EXPECT_EQ(g_bufferTable[g_currentBuffer]->tip_bias, 1.25f);
  EXPECT_EQ(GetOutput1Value(*ec), 1.25f);
  for (WindowId id : switchIds) RegisterWindow(id, nullptr);
  FreeBufferMemory();
}
