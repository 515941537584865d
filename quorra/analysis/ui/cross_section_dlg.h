#pragma once
// The modeless "Cross Section Analysis" window: one profile of an image buffer (a line profile, the
// power spectrum of a row or column, or the data distribution) with an optional overlay from a
// second buffer, two cursors with their read-outs, and the text export. Requests come from the Data
// Buffers window's mouse tools, the Cross Section command and the statistics command.
#include <map>

#include <QImage>
#include <QWidget>

#include "analysis/cross_section_export.h"
#include "analysis/cross_section_plots.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;

namespace quorra {

class CrossSectionPlot;
class CursorStepper;

class CCrossSectionDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CCrossSectionDlg(QWidget* owner);

  // 1 when something was plotted.
  int ShowProfile(CrossSectionLine* request, int allowSwitch);
  // The profile of the buffer between two sample positions, without looking for a tile.
  int ShowLine(CrossSectionLine* request, int buffer, int kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Redraw();
  // The "Show Markers on Image" box offered or hidden.
  void ShowMarkersBox(bool shown);
  void OnShowAllChannels();
  void SyncOverlayControls(int buffer);
  void UpdateCursorReadouts(int cursor, CrossSectionLine* request, int redrawImage);
  void DrawCursors(int restore);
  void OnSaveAsText();
  void OnCopyData();
  void OnCopy();
  void OnPrint();
  // A click at x of the plot control (cursor 0 the left, 1 the right button) and an up-down step.
  void PlaceCursor(int cursor, int x);
  void StepCursor(int cursor, int delta);
  // The cursor marks on the Data Buffers window's picture, while visible with markers shown.
  void DrawCursorMarks(QPainter& dc) const;
  void ForgetCursorMarks();

  CrossSectionLine* Request() const { return m_request; }
  QLineEdit* Readout(int id) const;
  const QImage& PlotPicture() const;
  int32_t PointCount() const { return m_pointCount; }
  int32_t CursorIndex(int cursor) const { return m_cursorIndex[cursor]; }
  int32_t CursorBuffer(int cursor) const { return m_cursorBuffer[cursor]; }
  QComboBox* OverlayList() const { return m_overlay; }
  QCheckBox* ShowAllChannelsBox() const { return m_showAll; }

 protected:
  // Activated, the window brings the main window up behind it.
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The Cross Section command shows the window on the last request, of the current tool's kind.
  void showEvent(QShowEvent* event) override;

 private:
  void ClearReadouts();
  void SetText(int id, const std::string& text);
  // The overlay's buffer for a profile of `buffer`, -1 for none or one beyond the live buffers.
  int OverlayBuffer(int buffer) const;
  void ShowByKind(int kind);
  void PlotLines(int buffer, int kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  CrossSectionPlot* m_plot = nullptr;
  QMenuBar* m_menu = nullptr;
  QLineEdit* m_title = nullptr;
  QComboBox* m_overlay = nullptr;
  QLabel* m_overlayLabel = nullptr;
  QCheckBox* m_showMarkers = nullptr;
  QCheckBox* m_showAll = nullptr;
  QGroupBox* m_coordinates = nullptr;
  QLabel* m_vectorLabel = nullptr;
  CursorStepper* m_steppers[2] = {};
  std::map<int, QLineEdit*> m_edits;

  CrossSectionLine* m_request = nullptr;
  int32_t m_cursorColumn[2] = {0, 0}, m_cursorRow[2] = {0, 0};
  int32_t m_cursorBuffer[2] = {-1, -1};
  int32_t m_overlaySelection = 0;
  bool m_markers = true;
  int32_t m_pointCount = -1;
  float m_lineLength = 0, m_overlayLineLength = 0;
  int32_t m_cursorIndex[2] = {-1, -1};
  CursorReadout m_read[2];  // each cursor's last read-out, for the differences
  QImage m_saved[2];
  QPoint m_icon[2] = {QPoint(-1, -1), QPoint(-1, -1)};
};

// Creates the window once, hidden, as a tool window of the Data Buffers window, and registers it.
CCrossSectionDlg* CreateCrossSectionWindow(QWidget* owner);

}  // namespace quorra
