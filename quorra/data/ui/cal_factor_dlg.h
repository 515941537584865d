#pragma once
// "Calibration Factor Tabulator": the window over g_calFactorTabulator. A calibration script
// opens it; the operator places grid points with the image window's grid-point tool.
#include <map>

#include <QDialog>

#include "data/cal_factor_tabulator.h"

class QCheckBox;
class QEventLoop;
class QHideEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace quorra {

class CCalFactorDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CCalFactorDlg(QWidget* parent = nullptr);
  ~CCalFactorDlg() override;

  // Selects the grid-point tool, redraws the current buffer and runs the dialog until it ends,
  // holding back only its owner: 1 OK, 2 Cancel, 1114 Skip.
  int DoModal();
  void StartPlacement();
  // Shows the tabulator's state.
  void Refresh();
  // Shows the point and series lists again (after the image window placed a point).
  void ShowLists();

  // The image window ended its grid-point tool: while shown, placement can be reactivated and the
  // point list is left alone until then.
  void OnGridToolEnded();

  // The entries the image window runs after each placed point.
  void DrawPoints();
  void FitX();
  void FitY();
  void ComputeHysteresis();

  QLineEdit* Box(int id) const;
  QListWidget* PointList() const { return m_points; }
  QListWidget* SeriesList() const { return m_series; }
  QPushButton* Button(int id) const;

 public Q_SLOTS:
  void OnBoxEdited(int id);
  void OnClearList();
  void OnClearPoint();
  void OnReactivatePlacement();
  void OnSkip();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QEventLoop* m_loop = nullptr;  // the loop of a running DoModal
  std::map<int, QLineEdit*> m_boxes;
  std::map<int, QPushButton*> m_buttons;
  QListWidget* m_points = nullptr;
  QListWidget* m_series = nullptr;
  QCheckBox* m_xBox = nullptr;
  QCheckBox* m_yBox = nullptr;
  QCheckBox* m_hBox = nullptr;
  QRadioButton* m_seriesButtons[4] = {};
  QTextEdit* m_instruction = nullptr;
  bool m_filling = false;
};

// The scripting interface's opening of the tabulator: an instruction text (kept when shorter than
// 500 characters), a series number and the Skip code are kept for every mode; then by the mode, an
// axis letter: 'X' copies buffer record 0 into `setupRecord`, starts placement, sets the spacing to
// 1000 nm and runs the dialog; 'Y' and 'H' the same without the spacing; 'R' runs it without copy
// or placement; 0 hides it and clears the mouse tool. The dialog's result; 0 for the hiding and
// for any other mode.
int RunCalFactorTabulator(const char* instruction, int mode, int series, int skipCode, BufferRecord& setupRecord,
                          int32_t* changedScanner);

}  // namespace quorra
