#pragma once
// A live spectroscopy page ("X vs. Y"), point spectroscopy (slot 0) or electrochemistry (slot 1):
// its sweep controls, the plots of the current buffer's three channels and the status patch. The
// page's data is g_spectroscopyPages[slot]; the window only shows it and hands the operator's
// commands to the page logic.
#include <memory>
#include <vector>

#include <QWidget>

#include "spectroscopy/spectroscopy_page.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;
class QVBoxLayout;

namespace quorra {

class CBufferColorStrip;
class CSpectroscopyPageControls;
class CSpectroscopyPlotArea;
class CSpectroscopyPlotFrame;
class CompactOverlay;
class CSpectroscopyParameterPanel;

class CIVSpectroscopyXY : public QWidget {
  Q_OBJECT

 public:
  CIVSpectroscopyXY(SpectroscopyPage& page, QWidget* parent = nullptr);
  SpectroscopyPage& Page() { return m_page; }

  // Brings texts, combo boxes and plots up to date with the page.
  void OnRefresh();
  // Only the file tools ("save", "saveas", "NamePP"), after a change of the saving options.
  void UpdateFileTools();
  void OnStart();
  void OnStop();
  void OnContinue();
  // Closing the page or its viewer while it sweeps asks whether the sweep stops; kept, it runs on.
  void AskToStopSweep();
  // Combo 213: a new amplifier gain for a gain-dependent profile.
  void OnGainSelChange(int item);
  // A parameter control (185 time per point, 182/144/145 outputs, 169/180 sweep range, 173/175
  // and 167/166 the selected plot's y and x range) takes a value as when typed into its field.
  void ApplyParameterValue(int id, float value);
  // Loads the named profile (without extension) from "Plots/".
  bool SelectProfile(const QString& name);
  // The page's profile, by its name, read again from disk after the profile editor.
  void ReloadProfile();
  // The frequency (kHz) and value of an AC-mode sweep as they arrive.
  void ShowLiveSweepValues(float kHz, float value);
  // The live read-outs of the inputs as the meter reads them now.
  void ShowLiveReadouts();
  // Compact view shows the plots alone over the whole page.
  void SetCompact(bool compact);
  bool IsCompact() const;
  QWidget* PlotFrame() const;
  // Every shown plot drawn again: whole (1), or quickly (0) erasing only the last curves; then the
  // pan bar and the legend.
  void DrawAllPlots(int full);
  // The plot title and the sweep counter of the current buffer.
  void ShowTitleAndCounter();
  // The size of the frame around the plots; the multi-buffer page cuts its small plots from it.
  QSize PlotFrameSize();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FillProfileCombo();
  // One beat of the live page's display timer.
  void OnLiveTimer();
  // Combo boxes, the points count and the parameter rows from the page and its profile.
  void UpdatePageControls();
  // "Log" and the log-scale combos of the selected plot, and the linear range rows they replace.
  void UpdateLogControls();
  void TakeEdits();
  void UpdateSweepButtons();
  // Every second timer tick: START, STOP and CONTINUE follow the sweep state.
  void EnableSweepButtons();
  void OnPageMessage(int wParam, int lParam, const int32_t (&words)[6]);
  // After points or a completion: the waiting automatic save, then the new points drawn alone
  // (pointsOnly) or the whole page refreshed.
  void ShowSweepProgress(bool pointsOnly);
  // An electrochemistry time sweep's points that the timer records (control 1 coded 'T').
  bool IsTimeSweepRunning() const;
  // A time sweep just started or continued has the timer running, shown page or not.
  void KeepTimeSweepTimer();
  void RecordTimeSweep();
  // A defined AC-mode frequency sweep starts a second later, on a timer.
  void ArmAcModeStart();
  // A second (1) or third (2) channel input chosen, 99 none.
  void OnChannelInput(int channel, int input);
  // A page that shows a file keeps its plots, cursors, ranges and buffers in sight and moves its
  // sweep information under the plots.
  void EnterViewOnlyLayout();
  void LeaveViewOnlyLayout();
  bool StaysInViewOnlyLayout(QWidget* widget) const;
  // The widgets of the sweep definition beside the plots and of the sweep controls under them.
  std::vector<QWidget*> SweepBlockWidgets() const;

  SpectroscopyPage& m_page;
  CSpectroscopyPlotArea* m_plots[3] = {};
  QVBoxLayout* m_plotColumn = nullptr;
  QGridLayout* m_sweepGrid = nullptr;
  QGridLayout* m_runGrid = nullptr;
  bool m_viewOnlyLayout = false;
  CSpectroscopyPlotFrame* m_plotFrame = nullptr;
  CompactOverlay* m_compact = nullptr;
  CBufferColorStrip* m_colorStrip = nullptr;
  CSpectroscopyPageControls* m_controls = nullptr;
  QComboBox* m_channelInputs[2] = {};
  QComboBox* m_profiles = nullptr;
  QComboBox* m_direction = nullptr;
  QComboBox* m_buffer = nullptr;
  QComboBox* m_displayMode = nullptr;
  QComboBox* m_gain = nullptr;
  QCheckBox* m_log = nullptr;      // "Log": the selected plot's y axis logarithmic
  QComboBox* m_logLimits[2] = {};  // "Log Scale Min" and "Log Scale Max"
  QComboBox* m_pointsChoice = nullptr;
  QLineEdit* m_points = nullptr;  // the user's points per sweep
  CSpectroscopyParameterPanel* m_parameters = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_continue = nullptr;
  QLabel* m_status = nullptr;
  QLabel* m_counter = nullptr;
  QLabel* m_sweepEnd = nullptr;  // where an electrochemistry sweep left its output
  QLabel* m_notice = nullptr;    // why the page cannot sweep, a curve beyond its plot
  QLabel* m_legend[2] = {};      // "up" and "down"
  QLabel* m_plotNames[4] = {};   // first channel, swept quantity, second and third channel
  QScrollBar* m_pan = nullptr;   // the selected plot's x window over the swept range
  QTimer* m_timer = nullptr;
  QTimer* m_acModeStart = nullptr;
  bool m_blink = false;
  QString m_loadedProfile;  // the profile whose controls the page holds
};

// Create the live point-spectroscopy page (slot 0) and the live electrochemistry page (slot 1),
// hidden, set up for their kind; each becomes its slot of g_spectroscopyPages and is registered
// with what it serves of the spectroscopy services.
CIVSpectroscopyXY* CreatePointSpectroscopyPage(QWidget* parent);
CIVSpectroscopyXY* CreateElectrochemistryPage(QWidget* parent);

}  // namespace quorra
