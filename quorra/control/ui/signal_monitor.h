#pragma once
// The signal monitor: a small oscilloscope of the feedback signals. The reply pump's trace is drawn
// into the trace area over a 10 x 10 division grid; two linear gauges show the Z or error voltage and
// the input signal; the scale choices are scan settings that travel to the controller with the
// buffer parameters. Created once at start-up and only hidden when closed.
#include <QDialog>
#include <QImage>

#include "control/services.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace quorra {

class LinearGauge;
class PageSpin;

// The trace area (control 1128): a picture of the grid and the last trace.
class ScopeTraceArea : public QWidget {
  Q_OBJECT
 public:
  explicit ScopeTraceArea(QWidget* parent);
  // The empty grid; forgets that a trace is drawn, so the next trace does not erase first.
  void DrawScopeGrid();
  // Draws the trace's polyline, or, with `erase`, takes the previous one away.
  // While the area is hidden only the trace is kept; the picture is drawn when it is shown.
  void DrawTrace(const ScopePoint* points, int count, bool erase);
  const QImage& Picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PaintGrid();
  void PaintTrace();
  QImage m_picture;
  // The trace the picture shows (or will show once the area is visible), and whether the picture
  // still lacks what came while the area was hidden.
  QPolygon m_trace;
  bool m_stale = false;
};

class CScopeDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CScopeDlg(QWidget* owner);
  ~CScopeDlg() override;

  // Labels, lists and gauges from the settings and the current buffer.
  void OnPaint();
  // The gauges' values from the meter state.
  void UpdateSignalMonitor();
  bool GetScopeArea(ScopeArea& area) const;
  void DrawScopeTrace(const ScopePoint* points, int count, bool erase);
  void SetTitle(const char* title);
  // The four signal choices, hidden once the controller is set up.
  void HideSignalChoices();
  // Command 102: the window's picture to the clipboard.
  void OnCopy();

  LinearGauge* ZGauge() const { return m_gauges[0]; }
  // The servo window on the Z gauge, in gauge units, in a colour of the colour table.
  void ShowServoWindow(float minimum, float maximum, int colorIndex);
  LinearGauge* InputGauge() const { return m_gauges[1]; }
  ScopeTraceArea* TraceArea() const { return m_trace; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnGaugeSignal(int id);
  void OnChannel(char channel);
  void OnVerticalScale(int index);
  void OnHorizontalScale(int index);
  void OnOffsetStep(int direction);
  void OnOffsetEdited();
  void ShowOffset();

  ScopeTraceArea* m_trace = nullptr;
  LinearGauge* m_gauges[2] = {};  // 1729, 1730
  bool m_zGaugeDimmed = false;
  QRadioButton* m_vz = nullptr;
  QRadioButton* m_verr = nullptr;
  QRadioButton* m_channel1 = nullptr;
  QRadioButton* m_channel2 = nullptr;
  QLineEdit* m_verticalLabel = nullptr;
  QComboBox* m_vertical = nullptr;
  QComboBox* m_horizontal = nullptr;
  QLineEdit* m_offset = nullptr;
  PageSpin* m_offsetSpin = nullptr;
  int m_gaugeSignal = 1115;
  bool m_filling = false;
};

CScopeDlg* CreateSignalMonitor(QWidget* owner);

}  // namespace quorra
