#pragma once
// The program's main window: maximised over the whole screen, its client area filled with the
// dialog colour, carrying the tool-band bar (menus, tool bars, the information bar "B1"). It owns
// every message box, the three tool frames and the spectroscopy viewer frames, dispatches every
// tool click, takes files handed over by a second start and runs the orderly end of the program.
#include <optional>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "app/main_commands.h"
#include "platform/ui/tool_band.h"

class QTabWidget;

// A small frame around a property sheet ("Data Rendering", "Scan and Approach Control", "Servo
// Control"): a tool window with a caption and a system menu, not resizable. The pages come from
// the subsystems that own them.
class CMiniFrame : public QWidget {
  Q_OBJECT
 public:
  CMiniFrame(const QString& title, QWidget* owner);
  QTabWidget* Sheet() const { return m_sheet; }

 private:
  QTabWidget* m_sheet;
};

namespace quorra {

// The spectroscopy viewer slots (0 the live point-spectroscopy viewer, 1 the live electrochemistry
// viewer, even slots point spectroscopy, odd slots electrochemistry).
inline constexpr int kSpectroscopyFrameSlots = 32;
extern QPointer<QWidget> g_spectroscopyFrames[kSpectroscopyFrameSlots];

}  // namespace quorra

class CMainFrameDlg : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrameDlg(QWidget* parent = nullptr);
  ~CMainFrameDlg() override;

  CMiniFrame* m_servoFrame = nullptr;
  CMiniFrame* m_scanControlFrame = nullptr;
  CMiniFrame* m_renderingFrame = nullptr;
  quorra::ToolBandBar* m_activeBar = nullptr;

  // Writes the "Info Field" tool; nothing while the window is hidden.
  void SetStatusText(const QString& text);
  // One status-line tick: clock, today's date, the blinking "Enable" tool, the title.
  void UpdateStatusBar();
  void UpdateEnableTool();
  void RefreshToolbars();
  void SetAuxIoToolAvailable(bool available);
  void UpdateTitle();

  // The close request (window close and tool 124) and the orderly end.
  void OnClose();
  // What a confirmed close does: a running scan stops, then the live sweeps and recordings, then
  // the exit sequence.
  void EndProgram();
  void ExitProgram();
  // True once the exit sequence has started (start-up then stops where it is).
  bool ExitStarted() const { return m_exitRun; }

  void OnToolClick(int id, const QString& caption, const QString& name);

  // The five file-list menus of the bar and the live viewers' profile lists, from the disk.
  void BuildFolderMenus();
  void BuildPlotMenu();
  // The bar's layout file of a preference set, the template's layout in "MainMaster.tb", and
  // the set's layout read back with every microscope mode and the EC viewer kept reachable.
  void SaveToolbarLayout(const char* setName);
  void SaveMasterToolbarLayout();
  void LoadToolbarLayout(const char* setName);
  // Both bar layouts of a preference set: the main bar's and the Data Buffers window's.
  void SaveSetToolbarLayouts(const char* setName);
  void LoadSetToolbarLayouts(const char* setName);
  // A band torn off the bar: bands of the program's own stay where the bar put them, others
  // float near the window's top-left corner.
  void PlaceFloatingBand(const QString& band);
  void OnMenuDropDown(int id);
  void UpdateViewMenuChecks();

  void CreateRenderingFrame();
  void CreateScanControlFrame();
  void CreateServoFrame();
  void TileSpectroscopyWindows(int kind);
  void CascadeSpectroscopyWindows(int kind);

  // The receiving side of a second start's hand-over: code 2 opens the file, 1 prints it.
  // The image window's open result when the file was an image.
  std::optional<int> HandOver(int code, const QString& path);

  // Puts a window on top and shows it without activating it.
  static void ShowOnTop(QWidget* window);
  // Puts the main window on top behind `active`, which keeps the focus.
  static void ShowBehind(QWidget* active);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildBar();
  void RunCommand(quorra::MainCommand command);
  void RaiseWindow(QWidget* window, bool desktopCheck = true, bool restore = true);
  void ToggleWindow(QWidget* window);
  // Toggles a live spectroscopy page; shown, it comes up in its viewer, which is shown and raised.
  void ToggleLivePage(QWidget* page, QWidget* viewer);
  void SwitchMode(char letter, char subMode, bool setSubMode);
  void DesktopSaveAs();
  void ReloadPreferenceSet();
  void LeaveViewOnly();
  // Takes the current buffer a preference file named, as the reload and the return to live do.
  void TakeCurrentBufferFromFile(int32_t index);
  void LoadDefaultDesktop();

  bool m_exitRun = false;
};

namespace quorra {
// The main window of the run; null until start-up creates it.
extern CMainFrameDlg* g_mainFrame;
}  // namespace quorra
