#pragma once
// "Comments (Saved with data file)": the modeless tool window over the comment text that data
// files carry. The box shows CommentsText() and every edit goes back into it.
#include <QWidget>

class QMenuBar;
class QTextEdit;

namespace quorra {

class CCommentsDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CCommentsDlg(QWidget* parent = nullptr);

  QTextEdit* Box() const { return m_box; }
  // The comment text changed: shows it.
  void OnCommentsChanged();

 public Q_SLOTS:
  void OnPrint();  // "Print..." (101)
  void OnCopy();   // "Copy" (102)

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowStoredText();

  QMenuBar* m_menu;
  QTextEdit* m_box;
  bool m_storing = false;
};

// Prints the box's selected text, or all of it, as the document "script" (the comments window and
// the script editor print this way).
void PrintTextBox(QWidget* owner, QTextEdit* box);

// Creates the single window (hidden) at start-up and registers its handle; returns it.
CCommentsDlg* CreateCommentsWindow(QWidget* parent);
// Raises the window: the main window's "Comments" tool.
void ShowCommentsWindow();

}  // namespace quorra
