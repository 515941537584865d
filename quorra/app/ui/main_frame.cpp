#include "app/ui/main_frame.h"

#include <cstring>
#include <string>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_info.h"
#include "app/data_file_open.h"
#include "app/file_list_commands.h"
#include "app/file_list_menus.h"
#include "app/gdi_primitives.h"
#include "app/housekeeping.h"
#include "app/main_bar_layout.h"
#include "app/main_frame_logic.h"
#include "app/program_identity.h"
#include "app/services.h"
#include "app/shell_state.h"
#include "app/ui/browser_dlg.h"
#include "app/ui/desktop_windows.h"
#include "app/ui/download_dlg.h"
#include "app/window_arrangement.h"
#include "commands/deferred_actions.h"
#include "commands/mode_switch.h"
#include "commands/preference_set_commands.h"
#include "commands/setup_sheet_sequence.h"
#include "commands/unsaved_work.h"
#include "commands/view_mode.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/firmware_work.h"
#include "control/group_enable.h"
#include "control/scan_start.h"
#include "control/services.h"
#include "control/ui/scan_control_sheet.h"
#include "control/ui/servo_window.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/calibration_file.h"
#include "data/comments_text.h"
#include "data/controller_definition.h"
#include "data/deferred_action.h"
#include "data/microscope_file.h"
#include "data/preference_file.h"
#include "data/preference_sets.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/setup_pages.h"
#include "data/setup_sheet.h"
#include "data/startup_file.h"
#include "data/update_dates.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/rendering_pages.h"
#include "platform/app_windows.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/program_folder.h"
#include "platform/single_instance.h"
#include "platform/ui/wrapping_band.h"
#include "platform/ui_wait.h"
#include "platform/wait_cursor.h"
#include "platform/window_registry.h"
#include "scripting/script_process.h"
#include "scripting/services.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

using namespace quorra;

namespace quorra {
QPointer<QWidget> g_spectroscopyFrames[kSpectroscopyFrameSlots];
CMainFrameDlg* g_mainFrame = nullptr;
}  // namespace quorra

namespace {

std::string SetFolder()
{
  return PreferenceSetFolder(g_settingsFileNames.preferenceSet);
}

const char* CurrentSet()
{
  return g_settingsFileNames.preferenceSet;
}

// The tool-bar layouts of the current set, unless a reset of the tool bars waits for the next start.
void SaveToolbarLayouts()
{
  if (!g_resetToolbars && g_mainFrame) g_mainFrame->SaveSetToolbarLayouts(CurrentSet());
}

// Days since 30 December 1899 with the time of day as fraction, as the update dates count.
double OleDate(const QDateTime& t)
{
  const qint64 days = QDate(1899, 12, 30).daysTo(t.date());
  return static_cast<double>(days) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

bool Visible(const QWidget* w)
{
  return w && w->isVisible();
}

// The registered window of the id as a widget, or null.
QWidget* Win(WindowId id)
{
  return qobject_cast<QWidget*>(RegisteredWindow(id));
}

// The viewer slots as the arrangement sees them. A slot qualifies only with a page that shows the
// view-only layout; the viewer pages register that with their frames as the "viewOnlyLayout"
// property, the compact view as "compactView".
class FrameSlots : public ViewerSlotOps {
 public:
  bool Qualifies(int slot) const override
  {
    QWidget* f = g_spectroscopyFrames[slot];
    return f && f->isVisible() && f->property("viewOnlyLayout").toBool();
  }
  bool IsCompact(int slot) const override { return g_spectroscopyFrames[slot]->property("compactView").toBool(); }
  bool IsMinimized(int slot) const override { return g_spectroscopyFrames[slot]->isMinimized(); }
  void Restore(int slot) override { g_spectroscopyFrames[slot]->showNormal(); }
  void ToggleCompact(int slot) override
  {
    QMetaObject::invokeMethod(g_spectroscopyFrames[slot], "OnCompactView", Qt::DirectConnection);
  }
  void MoveOnTop(int slot, int x, int y) override
  {
    QWidget* f = g_spectroscopyFrames[slot];
    f->move(x, y);
    CMainFrameDlg::ShowOnTop(f);
  }
};

}  // namespace

CMiniFrame::CMiniFrame(const QString& title, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_sheet(new QTabWidget(this))
{
  setWindowTitle(title);
}

CMainFrameDlg::CMainFrameDlg(QWidget* parent) : QMainWindow(parent)
{
  setCentralWidget(new QWidget(this));
  QPalette pal = centralWidget()->palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(g_dialogColor));
  centralWidget()->setPalette(pal);
  centralWidget()->setAutoFillBackground(true);
  // The information bar (status text, clock, "Enable") stands at the right end of the menu
  // row: the tool windows cover the rest of the main window, and the operator must see at once
  // when the controller is locked and where to enable it.
  // Below that row the window tools wrap onto more rows in a narrow window, so that none hides
  // behind an overflow button.
  auto* bars = new QWidget(this);
  auto* barsLayout = new QVBoxLayout(bars);
  barsLayout->setContentsMargins(0, 0, 0, 0);
  barsLayout->setSpacing(0);
  auto* menuRowLayout = new QHBoxLayout;
  menuRowLayout->setSpacing(0);
  menuRowLayout->addWidget(new QMenuBar(bars), 1);
  barsLayout->addLayout(menuRowLayout);
  setMenuWidget(bars);
  m_activeBar = new ToolBandBar(this);
  // The information bar's status field and clock are commands as well: the field tiles the point
  // spectroscopy viewers, the clock cascades the electrochemistry viewers.
  m_activeBar->SetTextToolClicks(true);
  BuildBar();
  if (QToolBar* info = m_activeBar->ToolBar(QStringLiteral("B1"))) {
    removeToolBar(info);
    info->setMovable(false);
    info->setFloatable(false);
    menuRowLayout->addWidget(info);
    info->show();
  }
  if (WrappingBand* tools = m_activeBar->Wrapping(QStringLiteral("Tools"))) barsLayout->addWidget(tools);
  connect(m_activeBar, &ToolBandBar::ToolClick, this, &CMainFrameDlg::OnToolClick);
  connect(m_activeBar, &ToolBandBar::MenuDropDown, this, &CMainFrameDlg::OnMenuDropDown);
  // The interface is known only once start-up has read the controller definition (and the
  // preference set has been chosen): until then the title names none.
  setWindowTitle(QString::fromLatin1(kTitlePrefix) + QString::fromLatin1(kProgramVersion));
  for (const BarBand& b : MainBarBands())
    if (QToolBar* bar = m_activeBar->ToolBar(QString::fromLatin1(b.name)))
      connect(bar, &QToolBar::topLevelChanged, this, [this, name = QString::fromLatin1(b.name)](bool floating) {
        if (floating) PlaceFloatingBand(name);
      });
  // A changed display moves every tool window back onto the desktop, shortly afterwards.
  for (QScreen* screen : QGuiApplication::screens())
    connect(screen, &QScreen::geometryChanged, this, [] { PostDeferredAction(2, 10); });
  g_mainFrame = this;
}

CMainFrameDlg::~CMainFrameDlg()
{
  if (g_mainFrame == this) g_mainFrame = nullptr;
  SetMainFrameWindow(nullptr);
}

void CMainFrameDlg::BuildBar()
{
  for (const BarBand& b : MainBarBands()) {
    const QString name = QString::fromLatin1(b.name);
    if (name == QLatin1String("Tools"))
      m_activeBar->AddWrappingBand(name, QString::fromLatin1(b.caption));
    else
      m_activeBar->AddBand(name, b.kind, QString::fromLatin1(b.caption));
  }
  for (const BarTool& t : MainBarTools())
    m_activeBar->AddTool(QString::fromLatin1(t.band), t.id, QString::fromLatin1(t.caption), t.kind, {},
                         t.subBand ? QString::fromLatin1(t.subBand) : QString(), t.beginGroup);
}

void CMainFrameDlg::UpdateTitle()
{
  setWindowTitle(BuildTitle(g_interfaceType));
}

void CMainFrameDlg::SetStatusText(const QString& text)
{
  if (!isVisible()) return;
  m_activeBar->SetText(QStringLiteral("B1"), 90, text);
}

void CMainFrameDlg::UpdateStatusBar()
{
  if (!g_acquisitionTimers.displayActive) return;
  const QDateTime now = QDateTime::currentDateTime();
  WriteClockTexts(now);
  g_updateDates[0] = OleDate(now);
  control().ShowApproachStatus(now.time().second());
  m_activeBar->SetText(QStringLiteral("B1"), 92, QString::fromLatin1(g_timeText));
  if (IsEnableAllowed()) m_activeBar->SetChecked(QStringLiteral("B1"), 93, now.time().second() % 2 == 1);
  UpdateTitle();
}

void CMainFrameDlg::UpdateEnableTool()
{
  m_activeBar->SetEnabled(QStringLiteral("B1"), 93, IsEnableAllowed() == 1);
}

void CMainFrameDlg::RefreshToolbars()
{
  if (g_acquisitionTimers.displayActive) m_activeBar->RecalcLayout();
  UpdateEnableTool();
}

void CMainFrameDlg::SetAuxIoToolAvailable(bool available)
{
  m_activeBar->SetEnabled(QStringLiteral("VIEW"), 69, available);
}

void CMainFrameDlg::ShowOnTop(QWidget* window)
{
  if (!window) return;
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->show();
  window->raise();
  window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void CMainFrameDlg::ShowBehind(QWidget* active)
{
  QWidget* main = qobject_cast<QWidget*>(RegisteredWindow(WindowId::MainFrame));
  if (!main || main == active) return;
  ShowOnTop(main);
  active->raise();  // a window manager keeps a tool window above its owner; without one it goes back up itself
}

void CMainFrameDlg::closeEvent(QCloseEvent* event)
{
  // The program ends only through the exit sequence, which ends the event loop itself.
  event->ignore();
  OnClose();
}

void CMainFrameDlg::changeEvent(QEvent* event)
{
  if (event->type() == QEvent::WindowStateChange && !isMinimized() && RegisteredWindow(WindowId::DataBuffers))
    g_acquisitionTimers.displayActive = 1;
  QMainWindow::changeEvent(event);
}

void CMainFrameDlg::keyPressEvent(QKeyEvent* event)
{
  // Esc never closes the main window.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  // While the inchworm approach page is visible, 1, 2 and 3 move the tip by hand and stop it.
  const int key = event->key();
  if ((key == Qt::Key_1 || key == Qt::Key_2 || key == Qt::Key_3) && quorra::control().IsApproachPageVisible()) {
    if (key == Qt::Key_1)
      quorra::control().ApproachManualClose();
    else if (key == Qt::Key_2)
      quorra::control().ApproachManualOpen();
    else
      quorra::control().ApproachStop();
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void CMainFrameDlg::OnClose()
{
  if (!theApp.m_startupComplete) {
    ShowFrameworkMessage("Please wait until the program initialization has finished before terminating it!");
    return;
  }
  if (!MayEndProgram()) return;
  EndProgram();
}

void CMainFrameDlg::EndProgram()
{
  // The scan stops through the scan page's own stop, which offers a partial frame that automatic
  // saving was going to store and gives the buffers back their increment setting.
  if (LoadScanning()) StopScan(0);
  // Sweeps and recordings end before any settings are written, so that the files describe a
  // stopped instrument and no point arrives while the program winds down.
  spectroscopy().StopSweeps();
  ExitProgram();
}

void CMainFrameDlg::ExitProgram()
{
  if (m_exitRun) return;
  m_exitRun = true;
  WritePendingSettings(kUnsavedLayout);

  const char* drive = "";
  const char* directory = g_programFolder;
  if (g_viewOnly) {
    if (g_settingsChanged) {
      char answer = 0;
      AskConfirmation(MainFrameWindow(), 0,
                      "Calibration and/or approach parameter changed.\nDo you want to save these changes?", 'O',
                      &answer);
      // A change whose write failed is asked about again before anything of the end happens; No
      // keeps the program running with the change waiting.
      if (answer == 'O' && !MayEndAfterWriting(kPendingSettings)) {
        m_exitRun = false;
        return;
      }
    }
    // Of what a view-only run changed, only the basics of the start-up file are kept.
    ScanSettings settings = g_scanSettings;
    LoadStartupFile(g_bufferTable, settings, g_windowCompositions, drive, directory, true);
    SaveStartupFile(g_bufferTable, settings, g_windowCompositions, drive, directory);
    SaveToolbarLayouts();
  } else {
    SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, drive, directory);
    WritePendingSettings(kPendingSettings);
    SavePreferenceFile(1);
  }

  // The worker must be out of the pump, and flash or firmware work over, before the controller
  // stops sending and anything they use is freed.
  JoinFirmwareWork();
  StopAcquisitionThread();
  g_controller->DisableData();
  ShutdownHousekeeping();

  // The display stops (its waits let the spectroscopy pages finish) before the high voltage is
  // switched off, except on the PC-link card, which switches it off first.
  switch (g_interfaceType) {
    case 4:
      ShutdownDisplay();
      break;
    case 1:
    case 3:
      if (g_viewMode.load()) {
        ShutdownDisplay();
        break;
      }
      {
        WaitCursor wait;
        ShutdownDisplay();
        g_controller->SetRelay(0);
        g_controller->SetRelay(-1);
        StopPollTimer();
      }
      break;
    default:
      ShutdownDisplayAndController();
      break;
  }

  RememberProgramAtExit();

  // Posted, so that the event loop ends once this handler has returned.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void CMainFrameDlg::RaiseWindow(QWidget* window, bool desktopCheck, bool restore)
{
  if (!window) return;
  if (window->isVisible()) {
    window->raise();
    return;
  }
  if (restore)
    window->showNormal();
  else
    window->show();
  if (desktopCheck) KeepWindowsOnDesktop();
}

void CMainFrameDlg::ToggleWindow(QWidget* window)
{
  if (!window) return;
  if (window->isVisible()) {
    window->hide();
    return;
  }
  window->showNormal();
  KeepWindowsOnDesktop();
}

void CMainFrameDlg::ToggleLivePage(QWidget* page, QWidget* viewer)
{
  // Until the viewer exists its page stands alone; a shown page is hidden and its viewer stays.
  if (!page || !viewer || page->isVisible()) {
    ToggleWindow(page);
    return;
  }
  // Inside a hidden viewer, or behind another of its tabs, a shown page would be out of sight.
  for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w); tabs && tabs->indexOf(page) >= 0) {
      tabs->setCurrentWidget(page);
      break;
    }
  page->show();
  RaiseWindow(viewer);
  UpdateViewMenuChecks();
}

namespace {

// Makes the named script current (none: keeps the current one) and runs it in the script editor,
// which starts a name ending ".exe" as a program; then the lists are rebuilt.
void RunCurrentScript(const char* name)
{
  if (name) CopyField(g_settingsFileNames.script, name);
  scripting().RunScript(g_settingsFileNames.script, 0);
  if (g_mainFrame) g_mainFrame->BuildFolderMenus();
}

// A pulse script runs from the scripts folder; one the folder does not hold is said, with the path
// looked for, and the current script stays.
void RunPulseScript(const char* name)
{
  const QString path = ScriptPath(QString::fromLatin1(name));
  if (!QFileInfo::exists(path)) {
    const std::string said =
        "Unable to find the pulse script: " + path.toLocal8Bit().toStdString() + " does not exist.";
    ShowWarning(MainFrameWindow(), said.c_str());
    return;
  }
  RunCurrentScript(name);
}

// The calibration guide is the program "calscript.exe" of the scripts folder; where it is not
// installed, the guide script delivered with the program folder runs through the script host.
void RunCalibrationGuide()
{
  for (const char* name : {"calscript.exe", "calscript.vbs"}) {
    if (QFileInfo::exists(ScriptPath(QString::fromLatin1(name)))) {
      RunCurrentScript(name);
      return;
    }
  }
  ShowWarning(MainFrameWindow(),
              "Unable to find the calibration guide: neither Scripts/calscript.exe nor Scripts/calscript.vbs exists.");
}

}  // namespace

void CMainFrameDlg::OnToolClick(int id, const QString& caption, const QString& name)
{
  if (!theApp.m_startupComplete) return;
  const MainCommand command = CommandForTool(id);
  // File-list entries carry the file or folder they name as caption, the scanner entries the
  // calibration's kind as name.
  const QByteArray text = caption.toLocal8Bit();
  switch (command) {
    case MainCommand::PreferenceSetEntry:
      SwitchPreferenceFile(text.constData());
      BuildFolderMenus();
      return;
    case MainCommand::ScannerEntry:
      SelectScannerCalibration(text.constData(), name.toLatin1().constData());
      return;
    case MainCommand::DesktopEntry:
      SelectDesktop(text.constData());
      return;
    case MainCommand::ColorTableEntry:
      SelectColorTable(text.constData());
      return;
    case MainCommand::ScriptEntry:
      SelectScript(text.constData());
      return;
    default:
      break;
  }
  RunCommand(command);
}

void CMainFrameDlg::BuildFolderMenus()
{
  if (!m_activeBar->HasBands()) return;
  BuildPlotMenu();
  for (const FileListMenu& menu : BuildFileListMenus()) {
    const QString band = QString::fromLatin1(menu.band);
    m_activeBar->RemoveAllTools(band);
    for (const FileListTool& t : menu.tools) {
      m_activeBar->AddTool(band, t.id, QString::fromLocal8Bit(t.caption), ToolKind::Button, QString::fromLatin1(t.name),
                           {}, t.beginGroup);
      m_activeBar->SetEnabled(band, t.id, t.enabled);
      m_activeBar->SetChecked(band, t.id, t.checked);
    }
  }
  m_activeBar->RecalcLayout();
}

void CMainFrameDlg::BuildPlotMenu()
{
  quorra::BuildPlotMenu();
}

void CMainFrameDlg::SaveToolbarLayout(const char* setName)
{
  m_activeBar->SaveLayout(FormatToolbarLayoutPath(setName));
}

void CMainFrameDlg::SaveMasterToolbarLayout()
{
  m_activeBar->SaveLayout(MasterToolbarLayoutPath());
}

void CMainFrameDlg::SaveSetToolbarLayouts(const char* setName)
{
  SaveToolbarLayout(setName);
  display().SaveToolbarLayout(setName);
}

void CMainFrameDlg::LoadSetToolbarLayouts(const char* setName)
{
  LoadToolbarLayout(setName);
  display().LoadToolbarLayout(setName);
}

void CMainFrameDlg::LoadToolbarLayout(const char* setName)
{
  m_activeBar->LoadLayout(FormatToolbarLayoutPath(setName));
  // Whatever the file holds, every microscope mode and the EC viewer stay reachable.
  const QString view = QStringLiteral("VIEW");
  const QString mod = QStringLiteral("MOD");
  m_activeBar->SetVisible(view, 89, true);
  m_activeBar->SetVisibleEverywhere(31, true);
  m_activeBar->SetVisibleEverywhere(129, true);
  m_activeBar->SetVisible(mod, 125, true);
  if (!m_activeBar->HasTool(mod, 128)) m_activeBar->AddTool(mod, 128, QStringLiteral("AFM"));
  if (!m_activeBar->HasTool(mod, 127)) m_activeBar->AddTool(mod, 127, QStringLiteral("AC AFM"));
  if (!m_activeBar->HasTool(view, 68)) m_activeBar->AddTool(view, 68, QStringLiteral("AC mode control"));
  // A file written before the customisation band held its commands would leave them unreachable.
  const QString customize = QString::fromLatin1(kCustomizeBand);
  m_activeBar->AddBand(customize, BandKind::Menu, QStringLiteral("Customize"));
  for (const BarTool& t : CustomizeBandTools())
    if (!m_activeBar->HasTool(customize, t.id))
      m_activeBar->AddTool(customize, t.id, QString::fromLatin1(t.caption), t.kind, {}, {}, t.beginGroup);
  if (!m_activeBar->HasTool(QStringLiteral("Menu"), kCustomizeMenuTool))
    m_activeBar->AddTool(QStringLiteral("Menu"), kCustomizeMenuTool, QStringLiteral("Customize"), ToolKind::SubMenu, {},
                         customize);
  m_activeBar->RecalcLayout();
}

void CMainFrameDlg::PlaceFloatingBand(const QString& band)
{
  static const QStringList kFixed = {"B1",  "VIEW", "HELP", "MSC", "MDE",         "MCO",
                                     "MST", "MFL",  "MOD",  "MEV", "SysCustomize"};
  if (!kFixed.contains(band))
    if (QToolBar* bar = m_activeBar->ToolBar(band)) bar->move(geometry().topLeft() + QPoint(10, 20));
  m_activeBar->RecalcLayout();
}

void CMainFrameDlg::RunCommand(MainCommand command)
{
  switch (command) {
    case MainCommand::None:
      break;
    case MainCommand::TogglePointSpectroscopyPage:
      ToggleLivePage(Win(WindowId::PointSpectroscopyPage), Win(WindowId::PointSpectroscopyViewer));
      break;
    case MainCommand::ToggleEcPage:
      ToggleLivePage(Win(WindowId::EcPage), Win(WindowId::EcViewer));
      break;
    case MainCommand::RaiseColorEditor:
      RaiseWindow(Win(WindowId::ColorEditor), true, false);
      break;
    case MainCommand::LayoutEditor:
      if (Visible(Win(WindowId::DataBuffers))) RaiseWindow(Win(WindowId::LayoutEditor), true, false);
      break;
    case MainCommand::RaiseRenderingFrame:
      RaiseWindow(m_renderingFrame);
      break;
    case MainCommand::RaiseSignalMonitor:
      RaiseWindow(Win(WindowId::SignalMonitor));
      break;
    case MainCommand::RaiseBufferInfo:
      // A hidden window opens through its own show, which fits it to the tiles on screen.
      if (QWidget* info = Win(WindowId::BufferInfo); info && !info->isVisible()) {
        ShowAndFitBufferInfoWindow(info);
        KeepWindowsOnDesktop();
      } else {
        RaiseWindow(info);
      }
      break;
    case MainCommand::RaiseScanControlFrame:
      RaiseWindow(m_scanControlFrame);
      break;
    case MainCommand::RaiseDataBuffers:
      RaiseWindow(Win(WindowId::DataBuffers), false);
      break;
    case MainCommand::RaiseBitmapView:
      RaiseWindow(Win(WindowId::BitmapView));
      break;
    case MainCommand::RaiseCrossSection:
      RaiseWindow(Win(WindowId::CrossSection));
      break;
    case MainCommand::RaisePointSpectroscopyViewer:
      // Until the viewer frame exists its live page stands alone.
      RaiseWindow(Win(WindowId::PointSpectroscopyViewer) ? Win(WindowId::PointSpectroscopyViewer)
                                                         : Win(WindowId::PointSpectroscopyPage));
      UpdateViewMenuChecks();
      break;
    case MainCommand::RaiseEcViewer:
      RaiseWindow(Win(WindowId::EcViewer) ? Win(WindowId::EcViewer) : Win(WindowId::EcPage));
      UpdateViewMenuChecks();
      break;
    case MainCommand::RaiseComments:
      RaiseWindow(Win(WindowId::Comments));
      break;
    case MainCommand::ToggleCrossSection:
      ToggleWindow(Win(WindowId::CrossSection));
      break;
    case MainCommand::ToggleSignalMonitor:
      ToggleWindow(Win(WindowId::SignalMonitor));
      break;
    case MainCommand::RaiseAcMode:
      RaiseWindow(Win(WindowId::AcMode), true, false);
      break;
    case MainCommand::RaiseAuxIo:
      RaiseWindow(Win(WindowId::AuxIo), false);
      break;
    case MainCommand::RaiseScriptEditor: {
      // An open editor only comes forward: loading the script again would drop its edits.
      QWidget* editor = Win(WindowId::ScriptEditor);
      const bool wasShown = Visible(editor);
      RaiseWindow(editor);
      if (!wasShown) scripting().LoadScript();
      break;
    }
    case MainCommand::RaiseServoFrame:
      RaiseWindow(m_servoFrame);
      break;
    case MainCommand::RaiseBufferAssignment:
      RaiseWindow(Win(WindowId::BufferAssignment));
      break;
    case MainCommand::RaiseFilterToolbox:
      RaiseWindow(Win(WindowId::FilterToolbox));
      if (Win(WindowId::FilterToolbox)) KeepWindowsOnDesktop();
      break;

    case MainCommand::HelpContents:
      quorra::ShowHelpContents(this);
      break;
    case MainCommand::About:
      QMessageBox::about(this, QStringLiteral("About Tarvix"), BuildTitle(g_interfaceType));
      break;
    case MainCommand::CreatePreferenceSet:
      quorra::CreatePreferenceSet();
      BuildFolderMenus();
      break;
    case MainCommand::SavePreferenceSet:
      // Asked for in so many words: the bars are kept as they are now, a pending reset or not.
      SaveSetToolbarLayouts(CurrentSet());
      SaveEnvironmentFile(g_bufferTable, g_scanSettings, CurrentSet(), ".env", 1);
      g_layoutEditorChanged = 0;
      break;
    case MainCommand::EnterViewOnly:
      if (!g_viewOnly) EnterViewMode();
      break;
    case MainCommand::DesktopSaveAs:
      DesktopSaveAs();
      break;
    case MainCommand::ReloadPreferenceSet:
      ReloadPreferenceSet();
      break;
    case MainCommand::LeaveViewOnly:
      if (g_viewOnly) LeaveViewOnly();
      break;
    case MainCommand::ReloadDesktop:
      LoadDesktopFile("", g_programFolder, g_settingsFileNames.desktop);
      break;
    case MainCommand::DefaultDesktop:
      LoadDefaultDesktop();
      break;
    case MainCommand::TileEc:
      TileSpectroscopyWindows(1);
      break;
    case MainCommand::TileSps:
      TileSpectroscopyWindows(0);
      break;
    case MainCommand::CascadeSps:
      CascadeSpectroscopyWindows(0);
      break;
    case MainCommand::CascadeEc:
      CascadeSpectroscopyWindows(1);
      break;
    case MainCommand::EnableGroup:
      if (!g_viewMode.load() && !GroupIsControllerEnabled(g_currentBuffer) &&
          g_bufferTable[g_currentBuffer]->source_mode != 99) {
        ClearControllerEnabledFlags();
        EnableGroupOnController(g_currentBuffer);
        UpdateEnableTool();
      }
      break;
    case MainCommand::Exit:
      OnClose();
      break;
    case MainCommand::ModeStm:
      SwitchMode('S', 0, false);
      break;
    case MainCommand::SaveDesktop:
      SaveDesktopFile("", g_programFolder, g_settingsFileNames.desktop);
      BuildFolderMenus();
      break;
    case MainCommand::ModeAcAfm:
      SwitchMode('A', 'M', true);
      break;
    case MainCommand::ModeAfm:
      SwitchMode('A', '0', true);
      break;
    case MainCommand::Homepage:
      ShowMakerWebPage(this);
      break;
    case MainCommand::Feedback:
      OpenSupportMail(this);
      break;

    case MainCommand::Setup:
      RunSetupSheet();
      break;
    case MainCommand::CalibrationGuide:
      RunCalibrationGuide();
      break;
    case MainCommand::PulseScriptEc:
      RunPulseScript("pulsescriptEC.vbs");
      break;
    case MainCommand::PulseScriptSps:
      RunPulseScript("pulsescriptSPS.vbs");
      break;
    case MainCommand::RunScript:
      RunCurrentScript(nullptr);
      break;
    case MainCommand::SoftwareUpdate:
      CheckForUpdates();
      break;

    case MainCommand::EditSpsProfile:
    case MainCommand::EditEcProfile:
      spectroscopy().EditProfile(command == MainCommand::EditSpsProfile ? 0 : 1);
      break;
    case MainCommand::SwitchEcCell:
      spectroscopy().SwitchEcCell();
      break;
    // File-list entries never get here: OnToolClick takes them.
    case MainCommand::PreferenceSetEntry:
    case MainCommand::ScannerEntry:
    case MainCommand::DesktopEntry:
    case MainCommand::ColorTableEntry:
    case MainCommand::ScriptEntry:
      break;
  }
}

void CMainFrameDlg::SwitchMode(char letter, char subMode, bool setSubMode)
{
  BufferRecord& b0 = *g_bufferTable[0];
  const char oldLetter = b0.op_mode;
  const char oldSub = b0.sub_mode;
  if (ModeSwitchChangesMode(oldLetter, oldSub, letter, setSubMode ? subMode : oldSub) &&
      !MayDiscardUnsavedWork(kModeSwitchLoses, "Switch the microscope mode"))
    return;
  b0.op_mode = letter;
  if (setSubMode) b0.sub_mode = subMode;
  int result = 0;
  SwitchMicroscopeMode(oldLetter, oldSub, b0.op_mode, b0.sub_mode, 0, &result);
  int mask = 0;
  ClampScanAreasToRange(mask);
  // The scanner list depends on the mode.
  BuildFolderMenus();
}

namespace {

// The desktop file a name chosen in "store desktop file" writes: in the program folder whatever
// folder the dialog showed, since the desktop list and its loads read that folder only.
std::string DesktopFileWrittenFor(const std::string& chosen)
{
  return FolderFileWrittenFor(g_programFolder, chosen, "des");
}

}  // namespace

void CMainFrameDlg::DesktopSaveAs()
{
  FileDialogRequest request;
  request.owner = this;
  request.title = "store desktop file";
  request.filters = {{"desktop files(*.des)", "*.des"}};
  request.defaultExtension = "des";
  request.initialFolder = g_programFolder;
  request.initialName = QString::fromLocal8Bit(g_settingsFileNames.desktop).left(255).toLocal8Bit().toStdString();
  request.mustExist = false;
  request.saveDialog = true;
  // The dialog asks before replacing the file the name writes, naming it with its folder where
  // that is not the one shown; the write below lands on that same file and asks nothing more.
  request.writtenFile = DesktopFileWrittenFor;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  struct Rebuild {
    CMainFrameDlg* frame;
    ~Rebuild() { frame->BuildFolderMenus(); }
  } rebuild{this};
  // The desktop's name is the file's as it stands, so that it names the file written.
  const std::string written = DesktopFileWrittenFor(result.paths.front());
  const std::string name = FileTitleOf(written);
  if (!written.empty() && SaveDesktopFileTo(written) == 0) {
    std::strncpy(g_settingsFileNames.desktop, name.c_str(), sizeof g_settingsFileNames.desktop - 1);
    g_settingsFileNames.desktop[sizeof g_settingsFileNames.desktop - 1] = '\0';
  }
  if (g_layoutChanged) SaveLayoutFile(SetFolder());
}

void CMainFrameDlg::LoadDefaultDesktop()
{
  const char* base = g_allowDualScreens ? "default_dual" : "default";
  const QSize screen = DesktopSize();
  // "Save Default Desktop" writes into the folder "Defaults"; desktops of earlier versions lie in
  // the program folder itself, with the screen's size in their name or without it.
  const std::string saved = DefaultDesktopName(g_allowDualScreens, screen.width(), screen.height());
  const std::string sized = std::string(base) + std::to_string(screen.width()) + "x" + std::to_string(screen.height());
  bool loaded = false;
  for (const std::string& name : {saved, sized, std::string(base)}) {
    std::strncpy(g_settingsFileNames.desktop, name.c_str(), sizeof g_settingsFileNames.desktop - 1);
    g_settingsFileNames.desktop[sizeof g_settingsFileNames.desktop - 1] = '\0';
    if (LoadDesktopFile("", g_programFolder, name.c_str()) == 0) {
      loaded = true;
      break;
    }
  }
  if (!loaded) ShowWarning(MainFrameWindow(), "Unable to find desktop default file");
  // Whatever was loaded, the Data Buffers window is drawn anew around the current buffer.
  RedrawBufferWindow(g_currentBuffer, 1, 1);
}

void CMainFrameDlg::UpdateViewMenuChecks()
{
  const QString band = QStringLiteral("VIEW");
  for (int i = 0; i < static_cast<int>(WindowId::Count); ++i) {
    const WindowInfo& info = DescribeWindow(static_cast<WindowId>(i));
    if (info.viewMenuTool == 0) continue;
    QWidget* window = Win(info.id);
    // The layout editor's and the AC-mode window's entries are left alone while they do not exist.
    if (!window && (info.id == WindowId::LayoutEditor || info.id == WindowId::AcMode)) continue;
    m_activeBar->SetChecked(band, info.viewMenuTool, Visible(window));
  }
  if (RegisteredWindow(WindowId::AcMode))
    m_activeBar->SetEnabled(band, 68, !g_viewOnly && g_scanSettings.ACmode_enable);
}

void CMainFrameDlg::OnMenuDropDown(int id)
{
  if (!m_servoFrame || !m_scanControlFrame || !m_renderingFrame) return;
  if (id != 120 && id != 12 && id != 129 && id != 114 && id != 121 && id != 119) return;
  UpdateViewMenuChecks();
  m_activeBar->SetCheckedEverywhere(39, g_viewOnly == 0);
  m_activeBar->SetCheckedEverywhere(38, g_viewOnly != 0);
  m_activeBar->SetCheckedEverywhere(87, Visible(Win(WindowId::ScriptEditor)));
  m_activeBar->SetCheckedEverywhere(3, Visible(Win(WindowId::ColorEditor)));
  const QString mod = QStringLiteral("MOD");
  const bool modeSwitchAllowed = g_viewOnly == 0 && g_highVoltageOn == 0;
  for (int tool : {125, 128, 127}) m_activeBar->SetEnabled(mod, tool, modeSwitchAllowed);
  const BufferRecord& b0 = *g_bufferTable[0];
  m_activeBar->SetChecked(mod, 125, b0.op_mode == 'S');
  m_activeBar->SetChecked(mod, 128, b0.op_mode == 'A' && b0.sub_mode != 'M');
  m_activeBar->SetChecked(mod, 127, b0.op_mode == 'A' && b0.sub_mode == 'M');
}

void CMainFrameDlg::CreateRenderingFrame()
{
  if (m_renderingFrame) return;
  m_renderingFrame = new CMiniFrame(QStringLiteral("Data Rendering"), this);
  quorra::BuildRenderingSheet(m_renderingFrame->Sheet());
  // Locked and freed with every other tool window around modal work.
  quorra::RegisterWindow(quorra::WindowId::RenderingFrame, m_renderingFrame);
}

void CMainFrameDlg::CreateScanControlFrame()
{
  if (m_scanControlFrame) return;
  m_scanControlFrame = new CScanCntrlPropertyFrame(this);
  // Locked and freed with every other tool window around modal work.
  quorra::RegisterWindow(quorra::WindowId::ScanControlFrame, m_scanControlFrame);
}

void CMainFrameDlg::CreateServoFrame()
{
  if (m_servoFrame) return;
  m_servoFrame = new CServoControlFrame(this);
  // Locked and freed with every other tool window around modal work.
  quorra::RegisterWindow(quorra::WindowId::ServoControlFrame, m_servoFrame);
}

void CMainFrameDlg::TileSpectroscopyWindows(int kind)
{
  FrameSlots slots;
  quorra::TileSpectroscopyWindows(slots, kind);
}

void CMainFrameDlg::CascadeSpectroscopyWindows(int kind)
{
  FrameSlots slots;
  quorra::CascadeSpectroscopyWindows(slots, kind);
}

std::optional<int> CMainFrameDlg::HandOver(int code, const QString& path)
{
  if (!g_viewOnly) {
    ShowFrameworkMessage("Please switch to VIEW mode to display\nor print images loaded from disk.", true);
    return std::nullopt;
  }
  if (code != kHandOverOpen && code != kHandOverPrint) return std::nullopt;
  // An open hand-over stands for the upper-cased path, so its kind marker counts in any case; a
  // print hand-over carries the path as it was, and only the upper-case markers count.
  return OpenDataFileByKind(path, code == kHandOverPrint,
                            code == kHandOverPrint ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void CMainFrameDlg::TakeCurrentBufferFromFile(int32_t index)
{
  TakeSelectedBuffer(index);
}

void CMainFrameDlg::ReloadPreferenceSet()
{
  PreferenceLoadGuard guard;
  if (!guard.Ask("Reload the Preference File")) return;
  if (LoadScanning()) {
    g_controller->DefineScan(0);
    WaitKeepingWindowsPainted(2000);
  }
  ClearControllerEnabledFlags();
  UpdateEnableTool();

  const char oldLetter = g_bufferTable[0]->op_mode;
  const char oldSub = g_bufferTable[0]->sub_mode;
  const int oldDevice = static_cast<int>(g_approachParameters[0].values[0]);
  const ResolutionSnapshot before = ResolutionSnapshot::Take();

  int32_t selected = g_currentBuffer;
  if (LoadEnvironmentFile(g_bufferTable, g_scanSettings, CurrentSet(), selected, 0, ".env", 1) != 0) {
    ShowWarning(MainFrameWindow(), "Unable to load Preference File");
    return;
  }
  guard.Loaded();
  LoadSetToolbarLayouts(CurrentSet());
  TakeSelectedBuffer(selected);
  LoadSpectroscopySettings(CurrentSet());

  if (before.Changed()) {
    if (!AnyBufferHasData() || AskOkCancel(MainFrameWindow(),
                                           "Do you want to use the scan resolution\nassociated with the new "
                                           "Preference File?\nImage data will be lost.") == kIdOk)
      RebuildSampleMemory();
    else
      before.Restore();
  }

  int result = 0;
  const int device = static_cast<int>(g_approachParameters[0].values[0]);
  SwitchMicroscopeMode(oldLetter, oldSub, g_bufferTable[0]->op_mode, g_bufferTable[0]->sub_mode,
                       device != oldDevice ? 1 : 0, &result);
  display().RecalcLayoutAspect();
  int mask = 0;
  ClampScanAreasToRange(mask);
  control().UpdateSignalMonitor();
  control().FillBufferTabs();
  UpdateScanControlWindow();
  RefreshToolbars();
  if (g_scanSettings.env_startup_script[0]) scripting().RunScript(g_scanSettings.env_startup_script, 0);
}

void CMainFrameDlg::LeaveViewOnly()
{
  // The put-aside preference file brings its colour file back over the Color Editor's edits, the
  // kept images take the place of those shown and the comment shown goes: they are asked about
  // before anything changes.
  PreferenceLoadGuard guard;
  if (!guard.Ask("Switch to Live Mode", kUnsavedColors | kUnsavedImages | kUnsavedComments | kUnsavedCalibration |
                                            kUnsavedMicroscope | kUnsavedControllerDefinition))
    return;
  ClearComments();
  g_viewOnly = 0;
  EnableScanControls(1);
  // A settings change that waited for its write was written by the question above, or let go with
  // its OK: the files hold what is read now.
  LoadControllerDefinition(g_bufferTable, g_scanSettings, g_settingsFileNames.controllerDefinition);
  LoadStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder, false);
  const ResolutionSnapshot before = ResolutionSnapshot::Take();

  if (g_viewMode.load()) {
    g_viewMode = 0;
    g_controller->Connect();
    if (g_viewMode.load()) {
      g_viewOnly = 1;  // no controller answered
      return;
    }
    g_controller->SetRelay(g_highVoltageOn ? 1 : 0);
    g_controller->EnableData();
    g_acquisitionRunning = 1;
    StartAcquisitionThread();
  }

  // The preference file put aside when the view-only state was entered.
  int32_t selected = g_currentBuffer;
  if (LoadEnvironmentFile(g_bufferTable, g_scanSettings, CurrentSet(), selected, 0, ".bak", 1) == 0)
    TakeSelectedBuffer(selected);
  guard.Loaded();
  LoadSpectroscopySettings(CurrentSet());
  if (before.Changed()) RebuildSampleMemory();

  control().FillBufferTabs();
  std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->time[0] = '\0';
  spectroscopy().SetViewOnlyLayout(false);
  spectroscopy().ClearCurveBuffers();

  RestoreBuffersFromTempFiles(g_keptTempFileCount, "templ");
  // The curves measured beside the kept images come back with them, still unsaved.
  if (RestoreLiveCurves())
    for (int slot : {0, 1}) spectroscopy().RefreshPage(slot);
  RestoreLiveComments();

  // Every image in the buffers now came back from a kept file with the display window it was shown
  // with: fitting that window again would show it otherwise (a flat image in the top colour).
  int result = 0;
  SwitchMicroscopeMode(0, 0, 0, 0, 0, &result);
  EnableGroupOnController(g_currentBuffer);
  g_controller->DefineBoolParameter(10, g_scanSettings.hold_slow);
  activateWindow();
}
