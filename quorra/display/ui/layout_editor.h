#pragma once
// The "Layout Editor": picks one of eight window compositions of the Data Buffers window and
// changes the windows of the current one. Every change acts on the live compositions at once and
// the Data Buffers window redraws; Cancel (or closing without keeping) restores what was there
// when the editor was opened, OK keeps it and writes "COMP.STA" when the layout mouse tools
// changed it.
#include <QDialog>

#include "data/window_layout.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLayoutEditorDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CLayoutEditorDlg(QWidget* parent);

  // Makes composition n current (nothing when it already is): the mouse tool ends, the stored
  // cross sections are forgotten and the Data Buffers window brings the current buffer into view.
  void SelectComposition(int n);
  // The command handlers of the editor's buttons, by control id (401, 403, 402, 112, 113, 114,
  // 1007, 1744), and OK and Cancel.
  void RunCommand(int id);
  void OnOK();
  void OnCancel();
  // The red frames of "Move Or Modify Shape" and "Remove", the crop tick and the previews.
  void UpdateButtonStates();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Refresh();
  void EndLayoutTool();
  void Close();

  quorra::WindowComposition m_copyAtOpening{};
  int m_compositionAtOpening = 0;
  QLabel* m_status = nullptr;
  QLineEdit* m_gap = nullptr;
  QString m_shownGap = QStringLiteral("8");  // the gap last taken, shown again for text that is no number
  QCheckBox* m_crop = nullptr;
  QPushButton* m_move = nullptr;
  QPushButton* m_remove = nullptr;
  QWidget* m_previews[8] = {};
};

namespace quorra {

// Made once at start-up, hidden; registered as the Layout Editor window.
CLayoutEditorDlg* CreateLayoutEditor(QWidget* parent);
// Button states and previews again, while the editor is shown (the Data Buffers window's layout
// tools changed the layout or ended).
void RedrawLayoutEditor();

}  // namespace quorra
