#pragma once
// The "signal vs. time" page of a spectroscopy viewer: the recorder's controls, its plot with
// cursors and the time-stamp strip. The recorders of the live viewers (slots 0 and 1) record from
// the controller on their own timer; the others only show loaded files.
#include <memory>
#include <string>

#include <QFont>
#include <QWidget>

#include "platform/file_dialog_service.h"
#include "spectroscopy/xt_recorder.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace quorra {

class CXtPlotArea;
class CompactOverlay;
class CXtTimeStrip;

// The read-out font of the spectroscopy pages and the recorders: bold fixed-width characters 18
// pixels high, in "Courier New" where it is installed, else in the system's fixed-width family.
QFont ReadoutFont();

class CxtSpectroscopy : public QWidget {
  Q_OBJECT

 public:
  // kind 0 point spectroscopy (".xt1", ".pro"), 1 electrochemistry (".xts", ".pec").
  CxtSpectroscopy(int kind, int viewerSlot, QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~CxtSpectroscopy() override;
  XtRecorder& Recorder() { return *m_rec; }

  void OnStart();
  void OnStop();
  void OnContinue();
  void OnDelete();
  void OnAcquisitionControl();
  // "200 ms" (fast) or "1 s"; the button of the time base in force changes nothing.
  void OnTimeBase(bool fast);
  void OnTimer();
  // Arms the recording timer with the sample period; false when it cannot run.
  bool ArmTimer();
  bool TimerArmed() const;

  void StopRecording();
  void SetViewOnly(bool viewOnly);
  // Compact view shows the plot alone, without the time-stamp strip.
  void SetCompact(bool compact);
  // The plot area, which a printout draws as the second channel's plot.
  QWidget* PlotArea() const;
  // Axes and traces drawn over a plot of the given size; the live page's second plot shows the
  // recording this way. The cursors only `withCursors`, the area between them `shadeIntegral`
  // (this page's integrate flag, or the integration of the page that shows the recording).
  void PaintPlot(QPainter& p, const QSize& size, bool withCursors, bool shadeIntegral = false);
  void UpdateScales();
  void FillChannelCombo();
  void EnableInputs();
  void UpdateAxisTexts();
  void Refresh();
  void RescaleAndRedraw();
  // The present value of the current slot with its unit.
  QString FormatLiveValue() const;
  // Places the left (0) or right (1) cursor and shows its read-out.
  void SetCursorIndex(int which, int index);
  // The sample recorded while the line of the image buffer was scanned becomes the left cursor.
  void MarkImageLineTime(int buffer, int line);
  // The recorder's position icon on the image window at a line of the frame of that date.
  void ShowPositionIcon(bool show, double frameTime, int line);

  // The recorder files; LoadFile also renews the title and the channel list.
  int LoadFile(const std::string& path, bool withData);
  // 0 written; -1 after a failure, which is said (the file and the system's reason) unless
  // `failure` is given to take its text.
  int SaveFile(const std::string& path, bool withData, std::string* failure = nullptr);
  // The save and open dialogs: they start in the data folder, and the folder chosen becomes it.
  void OnSaveAs();
  void OnOpen();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void ShowButtons();
  void ShowLiveValue();
  void ShowCursorReadouts();
  void ShowIntegral();
  void ApplyEdit(int id, QLineEdit* edit);
  // The axis scroll bars: each action of bar `id` as a scroll code with the thumb's position.
  void ConnectScrollBar(QScrollBar* bar, int id);
  void OnScrollBar(int id, int code, int position);
  void OnValueButton(int id);
  void OnTimeButton(int id);
  void OnColorEdit();
  void Redraw();
  FileDialogRequest FileRequest(bool save);
  // The path a chosen name stands for: its extension replaced by the page's data extension.
  std::string DataFileOf(const std::string& chosen) const;
  // The file Save As writes for a chosen name: DataFileOf spelt as the file that stands there.
  std::string FileSavedFor(const std::string& chosen) const;
  // The data folder and the page's file name from the path read or written.
  void TakeChosenFile(const std::string& path);

  std::unique_ptr<XtRecorder> m_rec;
  CXtPlotArea* m_plot = nullptr;
  CXtTimeStrip* m_strip = nullptr;
  CompactOverlay* m_compact = nullptr;
  QTimer* m_timer = nullptr;
  QPushButton* m_start = nullptr;
  QPushButton* m_stop = nullptr;
  QPushButton* m_continue = nullptr;
  QRadioButton* m_fast = nullptr;
  QRadioButton* m_slow = nullptr;
  QLineEdit* m_retained = nullptr;
  QScrollBar* m_capacityBar = nullptr;
  QCheckBox* m_inputs[14] = {};
  QLabel* m_patches[14] = {};
  QRadioButton* m_axisRadios[14] = {};
  QButtonGroup* m_axisGroup = nullptr;
  QComboBox* m_channels = nullptr;
  QPushButton* m_colorPatch = nullptr;
  QLabel* m_lamp = nullptr;
  QLabel* m_elapsed = nullptr;
  QLabel* m_channelLabel = nullptr;
  QLabel* m_liveValue = nullptr;
  QCheckBox* m_adjustAll = nullptr;
  QCheckBox* m_grid = nullptr;
  QLineEdit* m_displayMin = nullptr;
  QLineEdit* m_displayMax = nullptr;
  QScrollBar* m_minBar = nullptr;
  QScrollBar* m_maxBar = nullptr;
  QScrollBar* m_valuePosition = nullptr;
  QLineEdit* m_span = nullptr;
  QScrollBar* m_spanBar = nullptr;
  QScrollBar* m_timePosition = nullptr;
  QLineEdit* m_cursorTimes[2] = {};
  QLabel* m_cursorValues[2] = {};
  QLabel* m_units[2] = {};
  QLabel* m_integralTime = nullptr;
  QLabel* m_integralValue = nullptr;
  QLabel* m_integralCaptions[2] = {};  // beside the time and the integral
  QWidget* m_yAxisTitle = nullptr;     // the range bars' title fields
  QWidget* m_timeAxisTitle = nullptr;
  bool m_updating = false;  // the controls are being set from the recorder
  bool m_opened = false;    // shown once: labels, units and limits taken from the live pages
};

// The live recorder of slot 0 (point spectroscopy) or 1 (electrochemistry), made at start-up and
// registered with its window id; nullptr before.
CxtSpectroscopy* CreateLiveRecorder(int slot, QWidget* parent);
CxtSpectroscopy* LiveRecorder(int slot);
// The signal-versus-time page of a viewer's sheet: the live recorder of slots 0 and 1 (made when it
// does not exist yet), a view-only recorder of the kind for the viewers that show files.
CxtSpectroscopy* MakeRecorderPage(int slot, int kind, QWidget* sheet);

}  // namespace quorra
