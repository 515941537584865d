#pragma once
// The working controls of a spectroscopy page beside the sweep definition: the tool bar (band
// "BE"), the cursor block with its read-outs and the lines through the cursors and the baseline,
// the zoom and scale buttons of the selected plot, the buffer commands, the numeric edits, the
// live read-outs, the pulse buttons of the electrochemistry page and the sweep information. The
// logic is in page_controls, page_cursors and page_tools; this widget shows it and asks the page
// window for a refresh after each command.
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "spectroscopy/plot_texts.h"
#include "spectroscopy/spectroscopy_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace quorra {

class CSpectroscopyPlotArea;
class WrappingBand;
class CxtSpectroscopy;
struct ControlState;
struct PageControlStates;

// A page control shown (when `mayShow`), enabled and checked as its state says.
void ApplyControlState(QWidget* widget, const ControlState& state, bool mayShow);

class CSpectroscopyPageControls : public QWidget {
  Q_OBJECT

 public:
  CSpectroscopyPageControls(SpectroscopyPage& page, QWidget* parent);
  WrappingBand* ToolBar() const { return m_toolBar; }
  // The plot title, shown by the tool bar's "Info" tool.
  void ShowPlotTitle(const QString& title);
  // Clicks on the plot place the cursors; the plot shows their marks.
  void AttachPlot(CSpectroscopyPlotArea* plot);
  // A left click on a cell of the overlay colour column takes its buffer into or out of the overlay.
  void AttachColorColumn(QWidget* column);
  // Texts, check boxes and read-outs from the page.
  void Refresh();
  // "save", "saveas" and "NamePP" from the page's saving flags.
  void UpdateFileTools();
  // The page's timer tick: the live read-outs.
  void OnTimer();
  // The live read-outs of the measured input and the second and third inputs, from the meter.
  void ShowLiveReadouts();
  // The frequency (x, kHz) and the measured value (y) of an AC-mode frequency sweep in the live
  // read-outs, each with its control's unit (x display, first input).
  void ShowLiveSweepValues(float x, float y);
  // The tool-bar command of a tool id (the tool-click event).
  void OnToolClick(int tool);
  // Cursor read-outs, the line through the cursors and the cursor marks of the selected plot.
  void ApplyActiveCursor();
  // The units beside both cursors' x and y read-outs.
  void ShowCursorUnits(const PlotText& x, const PlotText& y);
  // The sweep information box, which a view-only page shows under its plots; back in place with
  // ReturnSweepInformation.
  QWidget* SweepInformationBox() const;
  void ReturnSweepInformation();
  // After the operator moved a cursor: read-outs, then the active cursor's value.
  void CursorMoved();

 Q_SIGNALS:
  // The page changed: texts, combos and plots need a refresh.
  void refreshRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolBar();
  // Each control a page kind may leave out carries its id as the property "controlId".
  void TagControlIds();
  // The option controls, read-outs and tools as the profile and the selected plot offer them.
  void ApplyControlStates(const PageControlStates& states);
  QWidget* BuildCursorBlock();
  QWidget* BuildRangeBlock();
  QWidget* BuildBufferBlock();
  QWidget* BuildEditBlock();
  QWidget* BuildPulseBlock();
  void OnPlotClick(CSpectroscopyPlotArea* plot, const QPoint& at, bool left);
  void OnCursorTyped(int which);
  // The x of cursor 0 or 1 (the time on the selected recording) in its box, also while the box
  // has the focus: after Enter finished what was typed there.
  void ShowCursorX(int which);
  // The limit typed into the "Limit" tool, taken as every typed number is; false when it was
  // refused (the tool shows the kept limit again). The tool's own text for the limit takes nothing.
  bool TakeZeroLimit();
  void OnDirectionButton(int which);
  // A cursor's spin arrow: iDelta -1 steps on (to the right on the plot), +1 back.
  void StepCursor(int which, int iDelta);
  // The signal-versus-time recording the selected second plot shows ("x vs t"), else none.
  CxtSpectroscopy* SelectedRecorder() const;
  // Cursor 0 or 1 of that recording moved to a display position (one beyond the ring stands at its
  // end, a negative one at 0), its marks drawn again and its read-outs shown.
  void SetRecorderCursor(int which, int index);
  // The recording's cursor times (only `withTimes`) and values in the cursor boxes.
  void ShowRecorderCursorValues(bool withTimes);
  void OnBaselineCheck(bool on);
  void ShowIntegralReadout();
  void RunCommand(void (*command)(SpectroscopyPage&));
  void Changed();
  void RepaintPlots();

  SpectroscopyPage& m_page;
  WrappingBand* m_toolBar = nullptr;
  QLineEdit* m_limit = nullptr;  // the "Limit" tool
  QLabel* m_info = nullptr;
  CSpectroscopyPlotArea* m_plots[3] = {};
  QWidget* m_marks[3] = {};
  QWidget* m_colorColumn = nullptr;
  QLineEdit* m_cursorX[2] = {};
  QLabel* m_cursorY[2] = {};
  QLabel* m_cursorUnits[2][2] = {};  // per cursor: the x and the y unit
  QPushButton* m_direction[2] = {};
  QLineEdit* m_line = nullptr;
  QLineEdit* m_baseline = nullptr;
  QCheckBox* m_baselineCheck = nullptr;
  QCheckBox* m_relative = nullptr;
  QPushButton* m_integrate = nullptr;
  QPushButton* m_defaultColors = nullptr;  // "dflt colors", with the overlay on
  std::vector<QWidget*> m_kindHidden;      // controls the page's kind does not offer
  QLabel* m_caption = nullptr;
  QLabel* m_between[5] = {};    // sum and integral labels, time, integral, second integral
  bool m_readoutsShown = true;  // the read-outs between the cursors suit the selected plot
  // "NamePP" goes with the first view-only layout and does not come back when the page leaves it.
  bool m_namePPHidden = false;
  QLabel* m_live[4] = {};
  QTextEdit* m_information = nullptr;
  QLineEdit* m_pulseHeights[3] = {};
  QLineEdit* m_pulseDuration = nullptr;
  QWidget* m_pulseBlock = nullptr;
  QLineEdit* m_bufferName = nullptr;
  QLineEdit* m_associatedImage[2] = {};  // identifier and file of the current curve's image
  QLineEdit* m_overlayCount = nullptr;   // number of previous buffers overlaid
  std::vector<std::pair<QLineEdit*, std::string (*)(const SpectroscopyPage&)>> m_valueEdits;  // with their texts
  QTextEdit* m_comment = nullptr;
  std::vector<QWidget*> m_liveOnly;                                            // out of sight on a view-only page
  std::vector<std::pair<QCheckBox*, int32_t SpectroscopyPage::*>> m_switches;  // check boxes of page flags
};

// A text of the plots on the plot background in its colour.
void ShowPlotText(QLabel* label, const PlotText& text);

}  // namespace quorra
