#include "app/ui/main_app.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "analysis/ui/cross_section_dlg.h"
#include "analysis/ui/filter_toolbox.h"
#include "app/app_info.h"
#include "app/command_line.h"
#include "app/data_file_open.h"
#include "app/gdi_primitives.h"
#include "app/housekeeping.h"
#include "app/main_frame_logic.h"
#include "app/program_identity.h"
#include "app/progress_dlg.h"
#include "app/shell_state.h"
#include "app/software_update.h"
#include "app/startup_trace.h"
#include "app/ui/browser_dlg.h"
#include "app/ui/desktop_windows.h"
#include "app/ui/download_dlg.h"
#include "app/ui/image_printing.h"
#include "app/ui/main_frame.h"
#include "app/ui/shell_services.h"
#include "app/ui/startup.h"
#include "app/ui/ui_services.h"
#include "app/work_blocks.h"
#include "commands/deferred_actions.h"
#include "commands/open_commands.h"
#include "commands/view_mode.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/firmware_work.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "control/ui/ac_mode_window.h"
#include "control/ui/aux_io_window.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "control/ui/signal_monitor.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/controller_definition.h"
#include "data/deferred_action.h"
#include "data/microscope_file.h"
#include "data/settings_names.h"
#include "data/setup_sheet.h"
#include "data/startup_file.h"
#include "data/ui/comments_window.h"
#include "data/ui/scanner_list_dialog.h"
#include "data/ui/setup_sheet.h"
#include "data/update_dates.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/bitmap_view.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/buffer_window.h"
#include "display/ui/color_editor.h"
#include "display/ui/display_services.h"
#include "display/ui/layout_editor.h"
#include "display/ui/title_bitmap.h"
#include "platform/ansi_text.h"
#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "platform/program_folder.h"
#include "platform/service_stand_in.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "platform/window_registry.h"
#include "scripting/automation_server.h"
#include "scripting/script_process.h"
#include "scripting/services.h"
#include "scripting/ui/script_editor_dlg.h"
#include "spectroscopy/services.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/ui/xt_recorder_window.h"

namespace quorra {

namespace {

// The interface suffixes a second start hands a file to; a copy on the simulated controller is
// not among them.
bool IsHandOverTitle(const QString& title)
{
  const QString base = QString::fromLatin1(kTitlePrefix) + QString::fromLatin1(kProgramVersion);
  for (const char* suffix : {"  FIREWIRE", "  PCLINK", "  USB"})
    if (title == base + QString::fromLatin1(suffix)) return true;
  return false;
}

void SetProgramFolder(const QString& folder)
{
  const QByteArray bytes = WithTrailingSeparator(folder).toLocal8Bit();
  std::strncpy(g_programFolder, bytes.constData(), sizeof g_programFolder - 1);
  g_programFolder[sizeof g_programFolder - 1] = '\0';
}

void RaiseMainFrame()
{
  if (!g_mainFrame) return;
  if (g_mainFrame->isMinimized()) g_mainFrame->showMaximized();
  g_mainFrame->raise();
  g_mainFrame->activateWindow();
}

// Days since 30 December 1899, as the update dates count.
double Today()
{
  return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

// With QUORRA_TEST_LOG naming a file, a whole-program test runs the program unattended: every box
// answers with its default button and is written to that file with the start-up steps, the title
// and the exit code, one line each; QUORRA_TEST_CLOSE asks to close that many milliseconds after
// start-up.
class TestLog {
 public:
  TestLog() : m_path(QString::fromLocal8Bit(qgetenv("QUORRA_TEST_LOG"))) {}
  bool Active() const { return !m_path.isEmpty(); }
  void Write(const QString& kind, const QString& text) const
  {
    if (!Active()) return;
    QFile f(m_path);
    if (f.open(QIODevice::Append)) {
      QString oneLine = text;
      oneLine.replace(QLatin1Char('\n'), QLatin1String("\\n"));
      f.write((kind + QLatin1Char(' ') + oneLine + QLatin1Char('\n')).toUtf8());
    }
  }
  void WriteTrace() const
  {
    for (const std::string& step : StartupTrace()) Write(QStringLiteral("STEP"), QString::fromStdString(step));
    // What each step found, by its number; "end" what start-up left.
    const std::vector<std::string>& states = StartupStates();
    for (size_t i = 0; i < states.size() && i < StartupTrace().size(); ++i) {
      const std::string& step = StartupTrace()[i];
      Write(QStringLiteral("STATE"), QString::fromStdString(step.substr(0, step.find(' ')) + ' ' + states[i]));
    }
    if (!states.empty()) Write(QStringLiteral("STATE"), QString::fromStdString("end " + ProbeStartupState()));
  }

 private:
  QString m_path;
};

const TestLog& Log()
{
  static const TestLog log;
  return log;
}

// What a whole-program test reads at each start-up step: the values and windows that the steps
// before it leave behind, as "key=value" words.
std::string StartupStateWords(const AcquisitionTimerDriver& timers)
{
  std::string words;
  const auto add = [&words](const char* key, const std::string& value) {
    if (!words.empty()) words += ' ';
    words += key;
    words += '=';
    words += value;
  };
  const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  add("stage", std::to_string(g_startupStage));
  add("view", std::to_string(g_viewMode.load()));
  add("absent", std::to_string(g_controllerAbsent.load()));
  add("folder", g_programFolder);
  add("pixels", flag(g_displayPixels != nullptr));
  // Records 1, 21 and 119: group, size, window (tile), partial data, name length.
  for (int index : {1, 21, 119}) {
    const BufferRecord* r = g_bufferTable[index];
    add(("record" + std::to_string(index)).c_str(),
        r ? std::to_string(r->Group_id) + "," + std::to_string(r->samples_y) + "x" + std::to_string(r->samples_x) +
                "," + std::to_string(r->tile_index) + "," + std::to_string(r->partial_data) + "," +
                std::to_string(std::strlen(r->buffername))
          : std::string("-"));
  }
  add("main", flag(g_mainFrame != nullptr));
  const std::pair<const char*, WindowId> windows[] = {
      {"buffers", WindowId::DataBuffers}, {"rendering", WindowId::RenderingFrame}, {"monitor", WindowId::SignalMonitor},
      {"cross", WindowId::CrossSection},  {"info", WindowId::BufferInfo},          {"script", WindowId::ScriptEditor},
      {"layout", WindowId::LayoutEditor}, {"bitmap", WindowId::BitmapView}};
  for (const auto& [key, id] : windows) add(key, flag(RegisteredWindow(id) != nullptr));
  const auto* assign = qobject_cast<QWidget*>(RegisteredWindow(WindowId::BufferAssignment));
  add("assign", assign ? flag(assign->isVisible()) : std::string("-"));
  add("interface", std::to_string(g_interfaceType));
  add("display", std::to_string(g_acquisitionTimers.displayActive));
  add("undo", flag(QDir(QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Undo")).exists()));
  add("timer10", flag(timers.PollTimerActive()));
  add("timer500", flag(timers.DisplayTimerActive()));
  add("complete", std::to_string(theApp.m_startupComplete));
  add("worker", flag(AcquisitionThreadActive()));
  return words;
}

// A data file named on the command line or handed over by a second start: after an image was
// opened, the open command's result and the first buffer's name and sample count.
void LogImageOpen(const std::optional<int>& result)
{
  if (!result) return;
  const BufferRecord& first = *g_bufferTable[g_currentBuffer];
  Log().Write(
      QStringLiteral("OPEN"),
      QStringLiteral("%1 %2 %3").arg(*result).arg(QString::fromLocal8Bit(first.buffername)).arg(first.valid_count));
}

// Set once a termination signal has started the end of the program.
std::atomic<bool> s_endedBySignal{false};

// A box that nobody sees at the end after a signal goes to standard error, where a terminal or the
// desktop session's journal keeps it: one line after the program's name, with each line break of
// the box written as \n.
void SayOnStandardError(const std::string& text)
{
  QString oneLine = AnsiToQString(text);
  oneLine.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
  oneLine.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  oneLine.replace(QLatin1Char('\r'), QLatin1String("\\n"));
  const QByteArray line = "quorra: " + oneLine.toUtf8() + '\n';
  // One write for the whole line, so that lines of boxes raised on two threads never mix.
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

class UnattendedMessageService : public MessageService {
 public:
  int Show(const MessageBoxRequest& request) override
  {
    Log().Write(QStringLiteral("BOX"), QString::fromLatin1(request.text.c_str()));
    if (s_endedBySignal) SayOnStandardError(request.text);
    return DefaultResult(request);
  }
};

class UnattendedDialogService : public TestDialogService {
 public:
  int RunMessageDialog(const MessageDialogContent& content, const std::function<void(bool)>& checkChanged) override
  {
    Log().Write(QStringLiteral("DIALOG"), QString::fromLatin1(content.text.c_str()));
    return TestDialogService::RunMessageDialog(content, checkChanged);
  }
};

// SIGTERM or SIGINT: the program ends as after a confirmed close. Nobody may be there to answer
// (a logout), so the close question is not asked and any question of the exit sequence takes its
// default answer, and each box is also written to standard error. A start-up that has not
// completed ends by itself; the request is dropped then.
void EndOnSignal()
{
  if (!g_mainFrame || g_mainFrame->ExitStarted() || !theApp.m_startupComplete) return;
  s_endedBySignal = true;
  UnattendedMessageService defaultAnswers;
  ScopedMessageService scoped(defaultAnswers);
  g_mainFrame->EndProgram();
}

// A changed script in the shown Script Editor is offered for saving before the editor goes, as
// closing the editor would offer it. After a signal the question takes its default answer, which
// saves.
void SaveScriptOfShownEditor()
{
  const auto* editor = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScriptEditor));
  if (!editor || !editor->isVisible()) return;
  UnattendedMessageService defaultAnswers;
  std::optional<ScopedMessageService> unattended;
  if (s_endedBySignal) unattended.emplace(defaultAnswers);
  scripting().SaveIfChanged(1);
}

void InstallUnattendedServices()
{
  static UnattendedMessageService messages;
  static UnattendedDialogService dialogs;
  InstallMessageService(&messages);
  InstallDialogService(&dialogs);
  SetDefinitionChooser([](char(&)[255], char(&)[255]) { return -1; });
}

// Start-up failures once the windows exist end the program through the normal exit path: the
// quit goes out once the event loop runs, and start-up reports success so that the loop starts.
bool QuitAfterStartup()
{
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  return true;
}

bool AbortStartup(const char* text)
{
  ShowWarning(MainFrameWindow(), text);
  return QuitAfterStartup();
}

}  // namespace

CMainApp::CMainApp() = default;
CMainApp::~CMainApp() = default;

bool CMainApp::InitInstance(const QStringList& arguments)
{
  ClearStartupTrace();
  if (Log().Active()) SetStartupStateProbe([this] { return StartupStateWords(m_timers); });
  TraceStartupStep("1 clear flags");
  theApp = MainAppState{};
  g_acqVersionId = 0x4205;

  // The registered message is an in-process queued call here (control/private_message.h); it
  // cannot fail to exist.
  TraceStartupStep("2 register message");

  TraceStartupStep("3 look for running copy");
  const QString instanceName = DefaultInstanceName();
  const std::optional<QString> runningTitle = QueryRunningTitle(instanceName, 1000);
  const bool handOverCopy = runningTitle && IsHandOverTitle(*runningTitle);

  TraceStartupStep("4 parse command line");
  const CommandLineInfo cmd = ParseCommandLine(arguments);
  const bool byClient = cmd.embedding || cmd.automation;
  const bool fileStart = cmd.command == ShellCommand::FileOpen || cmd.command == ShellCommand::FilePrint;

  if (!byClient && handOverCopy) {
    TraceStartupStep("5 hand over");
    // The path goes over as typed, never upper-cased: the running copy opens exactly this path,
    // and on a file system that tells letter case apart an upper-cased copy names another file.
    if (fileStart)
      SendHandOver(instanceName, cmd.command == ShellCommand::FileOpen ? kHandOverOpen : kHandOverPrint, cmd.fileName);
    SendRaise(instanceName, InstanceRequest::Raise);
    return false;
  }

  TraceStartupStep("6 view mode");
  g_viewMode = 1;

  TraceStartupStep("8 program folder");
  const QString working = QDir::currentPath();
  SetProgramFolder(working);
  if (fileStart) {
    g_viewOnly = 1;
    const QString folder = LocateDataFileProgramFolder(QCoreApplication::applicationDirPath());
    if (folder.isEmpty()) {
      ShowFrameworkMessage(
          "Unable to get the initial folder from the registry.\nPlease run the program "
          "once from the desktop before clicking on a data file!.");
      return false;
    }
    SetProgramFolder(folder);
  } else {
    g_controllerAbsent = 0;
    if (!byClient) SetProgramFolder(LocateProgramFolder(working, QCoreApplication::applicationDirPath()));
  }
  if (byClient) {
    SetProgramFolder(
        GetProfileString(QString::fromLatin1(kProfileSection), QString::fromLatin1(kInitialDirKey), working));
    g_automationStart = 1;
  }

  TraceStartupStep("10 work blocks");
  g_startupStage = 1;
  if (!AllocateDisplayPixels()) {
    ShowWarning(MainFrameWindow(), "FATAL: NO SPACE FOR PREPMAP");
    return false;
  }
  if (!AllocateFrameBuffer()) {
    ShowWarning(MainFrameWindow(), "FATAL: NO FRAMEBUFFER HANDLE");
    return false;
  }

  TraceStartupStep("11 buffer records");
  InitBufferRecords();
  InitSettingsDefaults();
  InitIoCalibrationDefaults();

  TraceStartupStep("13 main window");
  auto* frame = new CMainFrameDlg();
  SetMainFrameWindow(frame);
  InstallUiServices(frame);
  if (Log().Active())
    InstallUnattendedServices();
  else
    InstallScannerListWindow(frame);
  InstallShellServices();
  InstallControlServices();
  // The live point-spectroscopy and electrochemistry pages live hidden from here to the end.
  CreatePointSpectroscopyPage(frame);
  CreateElectrochemistryPage(frame);
  CreateLiveRecorder(0, frame);
  CreateLiveRecorder(1, frame);
  // The comments window lives hidden from here to the end; the setup sheet is made when opened.
  CreateCommentsWindow(nullptr);
  // The Buffer Assignment panel lives hidden from here to the end, above the main window.
  CreateBufferAssignWindow(frame);
  InstallSetupSheetWindow();
  // Maximised over the whole screen, also where no window manager maximises it.
  if (QScreen* screen = frame->screen()) frame->setGeometry(screen->availableGeometry());
  frame->showMaximized();
  m_instanceServer = std::make_unique<InstanceServer>(InstanceServer::Handlers{
      // The title as the window shows it: none of the interface titles before start-up knows it.
      [] { return g_mainFrame ? g_mainFrame->windowTitle() : QString(); },
      [](int code, const QString& path) {
        Log().Write(QStringLiteral("HANDOVER"), QString::number(code) + QLatin1Char(' ') + path);
        if (g_mainFrame) LogImageOpen(g_mainFrame->HandOver(code, path));
      },
      [] { RaiseMainFrame(); },
      [] {
        // The running copy's image window, or its main window while it has none.
        if (auto* w = qobject_cast<QWidget*>(RegisteredWindow(WindowId::DataBuffers))) {
          if (w->isMinimized()) w->showMaximized();
          w->raise();
        } else {
          RaiseMainFrame();
        }
        return true;
      }});

  TraceStartupStep("15 display resolution");
  if (QScreen* screen = frame->screen(); screen && static_cast<int>(screen->logicalDotsPerInchX()) != 96)
    ShowFrameworkMessage(
        "Tarvix has been designed for a 'normal' display DPI(dots per inch) setting of 96.\nYou have choosen a "
        "different setting, which means Tarvix windows will not be displayed properly.\nYou are therefore "
        "adviced to change the windows DPI back to 'normal'.\nTo do that, quit Tarvix, then go to Desktop "
        "Properties->Settings->Advanced->Display DPI settings and select 'normal'.\nThank you.");

  std::srand(static_cast<unsigned>(std::time(nullptr)));

  TraceStartupStep("18 second guard");
  if (!byClient && runningTitle && SendRaise(instanceName, InstanceRequest::RaiseDataBuffers, 1000)) return false;
  m_instanceServer->Listen(instanceName);

  TraceStartupStep("19 dialog colour");
  // The image window asks the tool box to refresh as it sets its tools up; the analysis services
  // answer that while the tool box is not there yet.
  InstallAnalysisServices();
  CBufferWindowDlg* bufferWindow = CreateBufferWindow(frame);
  if (!bufferWindow) {
    ShowWarning(MainFrameWindow(), "Unable to create IDD_BUFFER_WINDOW");
    return false;
  }
  InstallDisplayServices();
  CreateFilterToolbox(bufferWindow);
  if (!CreateCrossSectionWindow(bufferWindow))
    return AbortStartup("Aborting program: Unable to create dlgcross_section");
  if (!CreateScriptEditor(frame)) return AbortStartup("Aborting program: Unable to create script dialog");
  g_dialogColor = frame->palette().color(QPalette::Button).rgb();

  TraceStartupStep("20 rendering frame");
  frame->CreateRenderingFrame();
  CreateColorEditor(frame);
  if (!CreateBufferInfoWindow(frame)) return AbortStartup("Aborting program: Unable to create BufferInfoDlg");
  if (!CreateBitmapView(frame)) ShowWarning(MainFrameWindow(), "Unable to create IDD_BITMAPVIEW");
  RegisterBitmapSavePanel();
  if (!CreateLayoutEditor(frame)) return AbortStartup("Aborting program: Unable to create layout dialog");

  TraceStartupStep("21 signal monitor and auxiliary window");
  if (!CreateSignalMonitor(frame)) {
    ShowWarning(MainFrameWindow(), "Unable to create IDD_SCOPE");
    return false;
  }
  CreateAuxIoWindow(frame);  // a failure here is ignored
  CreateAcModeWindow(frame);

  TraceStartupStep("22 title");
  DrawTitleBitmap(frame);

  if (fileStart) {
    TraceStartupStep("24 view-only pages");
    g_viewOnly = 1;
    // The live pages read their settings files below: as views of files, so that a connected
    // controller is sent nothing by them and no automatic saving or numbering is taken over.
    spectroscopy().SetViewOnlyLayout(true);
  }

  TraceStartupStep("25 data and controller");
  if (!StartupDataAndController()) return QuitAfterStartup();

  frame->UpdateTitle();

  TraceStartupStep("29 display active");
  if (!CreateScreenBitmap()) ShowWarning(MainFrameWindow(), "NO SPACE FOR BITMAP");
  g_acquisitionTimers.displayActive = 1;
  TraceStartupStep("30 buffer assignment");
  // Shown now; the desktop layout read below hides it again where the operator had it hidden.
  if (QWidget* assign = qobject_cast<QWidget*>(RegisteredWindow(WindowId::BufferAssignment))) assign->show();
  control().ForgetServoDisplays();
  RefreshZRangeViews();
  // The preference start-up may ask about adjusted scan areas or groups: no wait cursor over its boxes.
  RestoreStartupCursor();

  TraceStartupStep("31 preferences");
  StartupPreferences();
  InitSpectroscopyWindow();
  InitECWindow();

  TraceStartupStep("32 window positions");
  for (int i = 0; i < g_bufferCount && i < MaxBuffers; ++i) ComputeBufferZRange(*g_bufferTable[i]);
  SendBufferBiasSettings(0);
  JoinDesktopLayout();
  KeepShownWindowsOnScreen(true);
  RestoreWindowPositions();
  KeepWindowsOnDesktop();
  if (g_bufferTable[g_currentBuffer]->view3d_draw_mode >= 1)
    Add3DViewPages();
  else
    Remove3DViewPages();

  if (fileStart) {
    TraceStartupStep("34 command line file");
    g_viewOnly = 1;
    LogImageOpen(OpenDataFileByKind(cmd.fileName, cmd.command == ShellCommand::FilePrint));
    if (cmd.command == ShellCommand::FilePrint) g_printAndExit = 1;
    // A live viewer that came up with the file stays up when start-up shows the viewers as
    // their slots remember.
    for (int slot : {kSpectroscopyViewerSlot, kElectrochemistryViewerSlot})
      if (g_layoutWindows[slot] && g_layoutWindows[slot]->IsVisible()) g_desktopLayout[slot].shown = kShownFlag;
  }

  TraceStartupStep("35 stage 2");
  g_startupStage = 2;
  // The layout and the file on the command line may have changed what a shown Buffer Info holds.
  FitBufferInfoWindow();
  display().RefreshBufferInfo();
  if (!g_viewOnly) EnableScanControls(1);
  display().LoadToolbarLayout(g_settingsFileNames.preferenceSet);
  RedrawBufferWindow(g_currentBuffer, 1, 1);

  TraceStartupStep("36 controller state");
  g_controller->SetRelay(g_highVoltageOn ? 1 : 0);
  if (g_interfaceType == 1 || g_interfaceType == 3 || g_interfaceType == 4) {
    SendBufferScanParameters(g_currentBuffer);
    g_controller->DefineBoolParameter(10, g_scanSettings.hold_slow);
  }

  TraceStartupStep("37 recent files");
  for (int i = 0; i < kRecentFileCount; ++i)
    g_recentFileMenu[i] =
        GetProfileString(QString::fromLatin1(kRecentFileSection), QStringLiteral("File%1").arg(i + 1));
  frame->BuildFolderMenus();

  TraceStartupStep("38 readme");
  QDir().mkpath(QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Undo"));
  ShowReadMe(frame);

  TraceStartupStep("39 approach script");
  // A scripted stick-slip approach needs its script running before the controller is driven. The
  // microscope definition's reader has usually started it already (the script editor exists by
  // then); it runs only while still pending, as a second run would offer to abort the first.
  if (RegisteredWindow(WindowId::ScriptEditor) && g_settingsFileNames.approachScript[0] &&
      g_approachParameters[0].values[0] == 4.0f && g_approachParameters[0].values[5] == 12.0f &&
      g_libController.approachScriptPending.load() != 0)
    control().RunApproachScript();

  TraceStartupStep("40 timers");
  // A timer that cannot be had is reported by the driver; start-up goes on without it.
  m_timers.Arm(g_interfaceType);

  TraceStartupStep("41 tool bars");
  frame->RefreshToolbars();
  // The start-up file's script, then the preference set's, each only when named.
  if (g_scanSettings.startup_script[0]) scripting().RunScript(g_scanSettings.startup_script, 0);
  if (g_scanSettings.env_startup_script[0]) scripting().RunScript(g_scanSettings.env_startup_script, 0);

  TraceStartupStep("42 refresh");
  control().UpdateSetpointTips();
  display().UpdateToolStates();
  UpdateScanControlWindow();
  if (const QWidget* optimizing = qobject_cast<QWidget*>(RegisteredWindow(WindowId::OptimizingPage));
      optimizing && optimizing->isVisible())
    display().UpdateOptimizingPage();
  g_controller->EnableData();
  frame->UpdateStatusBar();

  TraceStartupStep("43 update offer");
  OfferWeeklyUpdateCheck(Today());
  // An installation that failed after the last run is told once; the old files are in place.
  ReportFailedInstallation(g_programFolder);
  // An update that ends the program here leaves start-up at once: no worker thread.
  if (frame->ExitStarted()) return true;

  TraceStartupStep("44 tool windows");
  MoveLiveViewersToSlots();
  EnableToolWindows(1);
  // Without a controller the program starts in the view-only state, with the live settings put
  // aside as when the operator chooses View.
  if (g_viewMode.load() && !g_viewOnly) EnterViewMode();
  spectroscopy().SetViewOnlyLayout(g_viewOnly != 0);
  g_corvan2Electronics = g_approachParameters[0].values[7] == 1.0f ? 1 : 0;
  // The electronics type just set decides the pages' input ranges and scales, and the controller's
  // answers so far which inputs the recorders list.
  for (int slot : {0, 1}) spectroscopy().RenewPage(slot);
  // The viewers the operator had open come back; the desktop layout above only moved them.
  ShowLiveViewersBySlots();

  TraceStartupStep("46 end");
  if (g_printAndExit) {
    PostDeferredAction(1, 12);
    return true;
  }
  theApp.m_startupComplete = 1;
  // Scripts reach the program once its state is complete; a start by an automation client is
  // served the same way.
  automation::StartAutomationEndpoint();
  if (!g_viewMode.load()) {
    TraceStartupStep("46 worker thread");
    StartAcquisitionThread();
  }
  return true;
}

int CMainApp::ExitInstance()
{
  SetStartupStateProbe({});
  KeepShownWindowsOnScreen(false);
  if (g_startupStage == 0) return 0;
  // Flash or firmware work still under way talks to the controller: it ends first.
  JoinFirmwareWork();
  if (g_startupStage == 2) {
    if (g_automationStart) ShutdownForAutomationClient();
    if (!g_controllerAbsent.load() && g_controller) {
      // The worker uses the controller: it is joined before the controller closes.
      StopAcquisitionThread();
      g_controller->Close();
    }
    RenameReadMe();
  }
  StopAcquisitionThread();
  m_timers.Kill();
  // A script still running has no program to talk to any more.
  TheScriptProcess().Abort();
  SaveScriptOfShownEditor();
  automation::StopAutomationEndpoint();
  m_instanceServer.reset();
  DestroyBrowserDlg();
  g_progressDlg.ShowWindow(false);
  g_acquisitionTimers.displayActive = 0;
  delete g_mainFrame;
  FreeScreenBitmap();
  FreeBufferMemory();
  FreeWorkBlocks();
  g_acquisitionTimers.displayActive = 0;
  // Last: a downloaded update is installed by the helper once this process has ended.
  if (theApp.m_updatePending)
    InstallPendingUpdate(g_programFolder, (QCoreApplication::applicationDirPath() + "/quorra-zmove").toStdString());
  return 0;
}

int RunMainApp(const QStringList& arguments)
{
  InstallUiServices();
  if (Log().Active()) InstallUnattendedServices();
  CMainApp app;
  int code = 0;
  // A signal during start-up is served once start-up has returned.
  static bool inStartup = true;
  static bool endPending = false;
  InstallTerminationSignals([](int) {
    if (inStartup)
      endPending = true;
    else
      QMetaObject::invokeMethod(
          qApp, [] { EndOnSignal(); }, Qt::QueuedConnection);
  });
  const bool started = app.InitInstance(arguments);
  inStartup = false;
  if (endPending)
    QMetaObject::invokeMethod(
        qApp, [] { EndOnSignal(); }, Qt::QueuedConnection);
  Log().WriteTrace();
  // The members whose windows are not built yet, and any a built window leaves unserved.
  for (const std::string& member : UnservedServiceMembers())
    Log().Write(QStringLiteral("UNSERVED"), QString::fromStdString(member));
  for (const std::string& member : UnservedMembersOfExistingWindows())
    Log().Write(QStringLiteral("UNSERVED_OWNED"), QString::fromStdString(member));
  if (g_mainFrame) Log().Write(QStringLiteral("TITLE"), g_mainFrame->windowTitle());
  // An unattended run may ask for the operator's close request after start-up.
  if (started && Log().Active() && !qEnvironmentVariableIsEmpty("QUORRA_TEST_CLOSE"))
    QTimer::singleShot(qEnvironmentVariableIntValue("QUORRA_TEST_CLOSE"), [] {
      if (g_mainFrame) g_mainFrame->close();
    });
  if (started) code = QCoreApplication::exec();
  RemoveTerminationSignals();
  const int exitCode = app.ExitInstance();
  Log().Write(QStringLiteral("EXIT"), QString::number(code != 0 ? code : exitCode));
  return code != 0 ? code : exitCode;
}

}  // namespace quorra
