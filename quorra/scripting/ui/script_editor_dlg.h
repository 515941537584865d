#pragma once
// "Script Editor": the modeless tool window that edits the scripts of the "Scripts" folder and runs
// the current script, or any named one, in the script host; it pauses, resumes and aborts the
// running script. Every script other parts start is run through it (its scripting services).
#include <QString>
#include <QWidget>

#include "platform/file_dialog_service.h"

class QAction;
class QComboBox;
class QLabel;
class QTextEdit;

namespace quorra {

class WrappingBand;

class CScriptEditorDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CScriptEditorDlg(QWidget* parent = nullptr);
  ~CScriptEditorDlg() override;

  int LoadScript();
  // 1 started or handled, 0 not started.
  int RunScript(const QString& name, int debugger);
  void AbortScript();
  // 1 when the caller may go on, 0 when the user refused to save.
  int SaveIfChanged(int ask);
  void UpdateTools(int runningShown);
  // The 500 ms watch over the script process: blinks the run tools while it runs, forgets it once
  // it has ended.
  void WatchScriptProcess(int blink);

  QTextEdit* Editor() const { return m_editor; }
  // The text over the client area below the tools, as the layout will place it once
  // the window is shown (a window never shown is not laid out yet).
  void FitTextToWindow();
  QComboBox* ScriptList() const { return m_list; }
  QAction* Tool(int id) const;
  // The tools' actions: a click on tool `id`.
  void OnToolClick(int id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ResetState();
  void FillScriptList();
  void OnListSelected(int index);
  FileDialogRequest ScriptFileRequest(const char* title);
  void OnOpen();
  // "Help Methods & Properties" and "Script": the reference of the automation members, written
  // afresh from the member table into the program folder and shown in the web page window.
  void ShowMemberReference();
  // "Help VBScript": the language's help file when it is in the program folder, else a message
  // that it is not delivered and where it was looked for.
  void ShowLanguageHelp();
  // True when the text was written and the script took the chosen name.
  bool OnSaveAs();
  void OnTextChanged();
  void RefreshTools();
  void ShowFile(const QString& path);
  bool SaveTextTo(const QString& path);
  QString ScriptName() const;
  void SetScriptName(const QString& name);

  WrappingBand* m_bar;
  QComboBox* m_list;
  QLabel* m_lineInfo;
  QTextEdit* m_editor;
  QString m_savedText;
  int m_changed = 0;
  bool m_watching = false;
  bool m_filling = false;
};

// Creates the single window (hidden) at start-up, registers it and its services; nullptr when it
// cannot be created.
CScriptEditorDlg* CreateScriptEditor(QWidget* parent);

}  // namespace quorra
