#include "scripting/ui/script_editor_dlg.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/program_identity.h"
#include "app/services.h"
#include "app/ui/browser_dlg.h"
#include "app/ui/main_frame.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/ui/comments_window.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "scripting/member_reference.h"
#include "scripting/script_process.h"
#include "scripting/script_ticker.h"
#include "scripting/services.h"

namespace quorra {
namespace script_editor_detail {

struct ToolInfo {
  int id;
  const char* name;
  const char* caption;
  const char* description;
};

// The tools of the editor's bar, in their order on it.
const ToolInfo kTools[] = {
    {12, "new", "New", "New Script"},
    {1, "open", "&Open", "Open Script"},
    {11, "save", "Save", "Save Script"},
    {2, "saveas", "Save As", "Save Script As"},
    {3, "print", "Print...", "Print Script"},
    {4, "EXEC", "Execute", "Play/Stop Script"},
    {17, "EXECDEBUG", "Execute with Debugger", "Run script with debugger"},
    {8, "ABORT", "Abort", "abort script"},
    {9, "SUSPEND", "Suspend", "suspend script"},
    {10, "RESUME", "Resume", "resume script"},
    {7, "SCRIPT", "Script", ""},
    {14, "HELP", "Help", "Help"},
    {15, "HELPVB", "Help VBScript", "VBScript Help (Microsoft)"},
    {16, "HELPMP", "Help Methods && Properties", "Help Methods & Properties"},
};

CScriptEditorDlg* Editor()
{
  return qobject_cast<CScriptEditorDlg*>(RegisteredWindow(WindowId::ScriptEditor));
}

class ScriptEditorServices : public ScriptingServicesStandIn {
 public:
  void AbortScript() override
  {
    if (auto* e = Editor()) e->AbortScript();
  }
  void LoadScript() override
  {
    if (auto* e = Editor()) e->LoadScript();
  }
  int RunScript(const char* name, int debug) override
  {
    auto* e = Editor();
    return e ? e->RunScript(QString::fromLocal8Bit(name ? name : ""), debug) : 0;
  }
  int SaveIfChanged(int ask) override
  {
    auto* e = Editor();
    return e ? e->SaveIfChanged(ask) : 1;
  }
  void UpdateTools(int blink) override
  {
    if (auto* e = Editor()) e->UpdateTools(blink);
  }
  void WatchScriptProcess(int blink) override
  {
    if (auto* e = Editor()) e->WatchScriptProcess(blink);
  }
};

ScriptEditorServices g_scriptEditorServices;

}  // namespace script_editor_detail

using namespace script_editor_detail;

CScriptEditorDlg::CScriptEditorDlg(QWidget* parent) : QWidget(parent, Qt::Tool)
{
  setWindowTitle(QStringLiteral("Script Editor"));
  setObjectName(QStringLiteral("IDD_SCRIPT_EDITOR"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Two bands of tools: the file and run tools, then the running script's tools, the script list
  // and the line indicator. In a narrow window they wrap onto more rows, so that every tool stays
  // in view.
  m_bar = new WrappingBand(QStringLiteral("Script Tools"), this);
  auto* secondRow = new WrappingBand(QStringLiteral("Running Script"), this);
  m_list = new QComboBox(secondRow);
  m_list->setAccessibleName(QStringLiteral("Script Name"));
  m_list->setToolTip(QStringLiteral("Script Name"));
  m_list->setMinimumContentsLength(16);
  connect(m_list, &QComboBox::currentIndexChanged, this, &CScriptEditorDlg::OnListSelected);
  m_lineInfo = new QLabel(QStringLiteral("Ln 1"), secondRow);
  m_lineInfo->setAccessibleName(QStringLiteral("info"));
  m_lineInfo->setContentsMargins(8, 0, 8, 0);
  for (const ToolInfo& t : kTools) {
    const bool running = t.id == 8 || t.id == 9 || t.id == 10 || t.id == 7 || t.id == 14 || t.id == 15 || t.id == 16;
    WrappingBand* row = running ? secondRow : m_bar;
    // The list and the line stand after Resume, before Script.
    if (t.id == 7) {
      secondRow->AddWidgetTool(m_list);
      secondRow->AddWidgetTool(m_lineInfo);
    }
    QAction* a = row->addAction(QString::fromLatin1(t.caption));
    a->setObjectName(QLatin1String(t.name));
    a->setData(t.id);
    a->setToolTip(QLatin1String(t.description));
    const int id = t.id;
    connect(a, &QAction::triggered, this, [this, id] { OnToolClick(id); });
  }
  layout->addWidget(m_bar);
  layout->addWidget(secondRow);
  m_editor = new QTextEdit(this);
  m_editor->setAcceptRichText(false);
  m_editor->setLineWrapMode(QTextEdit::NoWrap);
  m_editor->setAccessibleName(QStringLiteral("Script"));
  m_editor->installEventFilter(this);
  connect(m_editor, &QTextEdit::textChanged, this, &CScriptEditorDlg::OnTextChanged);
  connect(m_editor, &QTextEdit::cursorPositionChanged, this, &CScriptEditorDlg::OnTextChanged);
  layout->addWidget(m_editor);
  resize(640, 480);
  ResetState();
}

CScriptEditorDlg::~CScriptEditorDlg() = default;

void CScriptEditorDlg::FitTextToWindow()
{
  int top = 0;
  for (const WrappingBand* row : findChildren<WrappingBand*>(Qt::FindDirectChildrenOnly))
    top += row->heightForWidth(width());
  m_editor->setGeometry(0, top, width(), std::max(1, height() - top));
}

QAction* CScriptEditorDlg::Tool(int id) const
{
  for (QAction* a : findChildren<QAction*>()) {
    if (a->data().toInt() == id && !a->objectName().isEmpty()) return a;
  }
  return nullptr;
}

QString CScriptEditorDlg::ScriptName() const
{
  return QString::fromLocal8Bit(g_settingsFileNames.script);
}

void CScriptEditorDlg::SetScriptName(const QString& name)
{
  CopyField(g_settingsFileNames.script, name.toLocal8Bit().constData());
}

void CScriptEditorDlg::ResetState()
{
  // Another script shown ends the ramp the last one started.
  automation::ScriptTicker::Instance().EndRamp();
  m_changed = 0;
}

void CScriptEditorDlg::FillScriptList()
{
  m_filling = true;
  m_list->clear();
  const QStringList names = ListScripts();
  m_list->addItems(names);
  int selected = -1;
  for (int i = 0; i < names.size(); ++i) {
    if (names[i].compare(ScriptName(), Qt::CaseInsensitive) == 0) selected = i;
  }
  m_list->setCurrentIndex(selected);
  m_filling = false;
}

void CScriptEditorDlg::ShowFile(const QString& path)
{
  std::string text;
  if (ReadRegularFile(path.toLocal8Bit().toStdString(), kMostScriptBytes, text))
    m_editor->setPlainText(QString::fromLocal8Bit(text));
  else
    m_editor->clear();
}

bool CScriptEditorDlg::SaveTextTo(const QString& path)
{
  // Lines end in CR LF on disk; a file that cannot be written is said with the system's reason.
  return WriteFileOrSay(path.toLocal8Bit().toStdString(), m_editor->toPlainText().toLocal8Bit().toStdString(), true);
}

int CScriptEditorDlg::LoadScript()
{
  ResetState();
  FillScriptList();
  setWindowTitle(QStringLiteral("Script Editor"));
  const QString name = ScriptName();
  if (name == QLatin1String("*") || name.contains(QLatin1String(".exe"))) {
    m_editor->setPlainText(
        QStringLiteral("This script can not be edited!\nPlease select a script from the script list-box or select the "
                       "New Script tool."));
  } else if (QFileInfo::exists(ScriptPath(name))) {
    ShowFile(ScriptPath(name));
  }
  m_savedText = m_editor->toPlainText();
  UpdateTools(0);
  return 1;
}

void CScriptEditorDlg::OnListSelected(int index)
{
  if (m_filling || index < 0) return;
  const QString entry = m_list->itemText(index);
  if (entry.compare(ScriptName(), Qt::CaseInsensitive) == 0) return;
  SaveIfChanged(1);
  SetScriptName(entry);
  shell().BuildFolderMenus();
  ShowFile(ScriptPath(entry));
  m_savedText = m_editor->toPlainText();
  ResetState();
  FillScriptList();
  UpdateTools(1);
  m_changed = 0;
}

int CScriptEditorDlg::RunScript(const QString& name, int debugger)
{
  QString path = ScriptPath(name);
  if (IsProgramEntry(name)) {
    // A program entry starts from its own path with no arguments, never through a shell.
    QProcess::startDetached(path, {});
    return 1;
  }
  // Saving a new script names it: the run takes the name it was just saved under.
  const bool current = name.compare(ScriptName(), Qt::CaseInsensitive) == 0;
  if (!SaveIfChanged(1)) {
    ShowWarning(this, "Changes not saved. Script run abandoned.");
    return 0;
  }
  if (current) path = ScriptPath(ScriptName());
  ScriptProcess& process = TheScriptProcess();
  if (process.IsRunning()) {
    if (AskYesNoOwned(this, "Do you want to abort the script ?") == kIdYes) AbortScript();
    return 1;
  }
  const QString host = ScriptHostProgram();
  QStringList arguments;
  if (debugger) arguments << QStringLiteral("//X");
  arguments << path;
  if (host.isEmpty() || !process.Start(host, arguments)) {
    CheckScriptHost();
    return 0;
  }
  m_watching = true;
  RefreshTools();
  return 1;
}

void CScriptEditorDlg::AbortScript()
{
  if (TheScriptProcess().Abort()) {
    m_watching = false;
    // The script's ramp ends with it, and its pause and suspends are dropped.
    automation::ScriptTicker::Instance().Abort();
  }
  RefreshTools();
}

int CScriptEditorDlg::SaveIfChanged(int ask)
{
  if (m_editor->toPlainText() == m_savedText) return 1;
  if (ask && AskYesNoOwned(this, "Script has changed, do you want to save the changes ?") != kIdYes) return 0;
  const QString name = ScriptName();
  if (IsUnnamedScript(name)) {
    // A Save As given up, or one whose file could not be written, leaves the script unsaved: the
    // caller must not go on. One written is saved, whatever name it took ("Untitled.vbs" too).
    if (!OnSaveAs()) return 0;
  } else {
    // The script keeps its own name and extension: a changed ".js" stays ".js" and never
    // overwrites a ".vbs" of the same name.
    if (!SaveTextTo(ScriptPath(name))) return 0;
  }
  m_savedText = m_editor->toPlainText();
  return 1;
}

void CScriptEditorDlg::UpdateTools(int runningShown)
{
  const bool running = TheScriptProcess().Pid() != 0;
  const QString name = ScriptName();
  // The run tool is shown pressed while the script runs (it blinks with the 500 ms watch); it stays
  // a plain button, so pressing it always means running.
  if (auto* run = m_bar->ButtonFor(Tool(4))) run->setDown(runningShown && running);
  Tool(8)->setEnabled(running);
  Tool(11)->setEnabled(!IsUnnamedScript(name));
  m_editor->setEnabled(!(name.isEmpty() || name.startsWith(QLatin1Char('*'))));
  m_list->setEnabled(name != QLatin1String("Untitled.vbs"));
  if (g_mainFrame && g_mainFrame->m_activeBar)
    g_mainFrame->m_activeBar->SetCheckedEverywhere(86, runningShown && running);
}

void CScriptEditorDlg::RefreshTools()
{
  UpdateTools(1);
  m_bar->update();
}

void CScriptEditorDlg::WatchScriptProcess(int blink)
{
  if (!m_watching) return;
  if (TheScriptProcess().IsRunning()) {
    UpdateTools(blink);
    return;
  }
  m_watching = false;
  UpdateTools(0);
}

void CScriptEditorDlg::OnToolClick(int id)
{
  switch (id) {
    case 1:
      SaveIfChanged(1);
      OnOpen();
      break;
    case 2:
      OnSaveAs();
      shell().BuildFolderMenus();
      break;
    case 3:
      PrintTextBox(this, m_editor);
      break;
    case 4:
    case 17:
      RunScript(ScriptName(), id == 17 ? 1 : 0);
      break;
    case 8:
      AbortScript();
      break;
    case 9:
      TheScriptProcess().SetThreadState(0);
      break;
    case 10:
      TheScriptProcess().SetThreadState(1);
      break;
    case 11:
      SaveIfChanged(0);
      break;
    case 12:
      SaveIfChanged(1);
      SetScriptName(QStringLiteral("Untitled.vbs"));
      shell().BuildFolderMenus();
      m_editor->clear();
      RefreshTools();
      m_savedText = m_editor->toPlainText();
      break;
    case 7:
    case 16:
      ShowMemberReference();
      break;
    case 14:
      ShowHelpContents(parentWidget());
      break;
    case 15:
      ShowLanguageHelp();
      break;
    default:
      return;
  }
  RefreshTools();
}

void CScriptEditorDlg::ShowMemberReference()
{
  const std::string page = std::string(g_programFolder) + automation::kMemberReferenceFile;
  // Written each time, so that it lists the members of this program even in a folder an older one
  // laid out; one that cannot be written is still shown when it is there.
  if (!automation::WriteMemberReference(page) && !QFileInfo::exists(QString::fromLocal8Bit(page.c_str()))) {
    ShowWarning(this, FormatC("The reference of the script members could not be written to %s.", page.c_str()).c_str());
    return;
  }
  ShowHelpPage(parentWidget(), "Help Methods & Properties", QString::fromLocal8Bit(page.c_str()));
}

void CScriptEditorDlg::ShowLanguageHelp()
{
  const std::string help = ResolvePathCase(std::string(g_programFolder) + "Script56.chm");
  if (!QFileInfo::exists(QString::fromLocal8Bit(help.c_str()))) {
    ShowWarning(this, FormatC("The VBScript help \"Script56.chm\" is not delivered with the program: it was looked "
                              "for in %s.",
                              g_programFolder)
                          .c_str());
    return;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(help.c_str()))))
    ShowWarning(this, FormatC("No viewer of the desktop opens %s.", help.c_str()).c_str());
}

// The open and save dialogs of scripts: ".vbs" and ".js" files, starting at the current script
// and with its kind chosen.
FileDialogRequest CScriptEditorDlg::ScriptFileRequest(const char* title)
{
  FileDialogRequest request;
  request.owner = this;
  request.title = title;
  request.filters = {{"Scripts(*.vbs)", "*.vbs"}, {"Scripts(*.js)", "*.js"}};
  const bool js = ScriptName().endsWith(QLatin1String(".js"), Qt::CaseInsensitive);
  request.filterIndex = js ? 2 : 1;
  request.defaultExtension = js ? "js" : "vbs";
  // A script kept with its folder starts the dialog there.
  const QFileInfo current(ScriptPath(ScriptName()));
  request.initialFolder = (current.absolutePath() + QLatin1Char('/')).toStdString();
  request.initialName = current.fileName().toStdString();
  return request;
}

void CScriptEditorDlg::OnOpen()
{
  FileDialogRequest request = ScriptFileRequest("Open Script");
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  const QString path = QString::fromStdString(result.paths.front());
  SetScriptName(ScriptNameForPath(path));
  shell().BuildFolderMenus();
  ShowFile(path);
  m_savedText = m_editor->toPlainText();
  ResetState();
  FillScriptList();
  m_changed = 0;
}

bool CScriptEditorDlg::OnSaveAs()
{
  FileDialogRequest request = ScriptFileRequest("Save Script");
  request.mustExist = false;
  request.saveDialog = true;
  // The dialog asks about the file the write lands on: where two scripts differ only in the case
  // of their names, the one of the name typed, or of the suffix spelt ".vbs" or ".js".
  const auto written = [](const std::string& chosen) { return SavedFileFor(chosen, {"vbs", "js"}); };
  request.writtenFile = written;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return false;
  const QString path = QString::fromLocal8Bit(written(result.paths.front()));
  // Nothing written, nothing named or marked saved.
  if (path.size() <= 4 || !SaveTextTo(path)) return false;
  SetScriptName(ScriptNameForPath(path));
  FillScriptList();
  shell().BuildFolderMenus();
  m_savedText = m_editor->toPlainText();
  return true;
}

void CScriptEditorDlg::OnTextChanged()
{
  m_lineInfo->setText(QStringLiteral("Ln %1").arg(m_editor->textCursor().blockNumber() + 1));
}

bool CScriptEditorDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_editor && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter and Tab belong to the script, never to the window.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      m_editor->textCursor().insertText(QStringLiteral("\n"));
      return true;
    }
    if (key->key() == Qt::Key_Tab) {
      m_editor->textCursor().insertText(QStringLiteral("\t"));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CScriptEditorDlg::closeEvent(QCloseEvent* event)
{
  // Closing only hides the editor; changes are offered for saving first, whatever the answer.
  SaveIfChanged(1);
  hide();
  event->ignore();
}

void CScriptEditorDlg::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  if (!event->spontaneous()) LoadScript();
}

void CScriptEditorDlg::changeEvent(QEvent* event)
{
  QWidget::changeEvent(event);
  // Brought up other than by a click into it (the window switcher, the keyboard, a script), the
  // editor puts the main window on top, behind itself, without taking the focus from the editor.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || QGuiApplication::mouseButtons() != Qt::NoButton)
    return;
  CMainFrameDlg::ShowBehind(this);
}

CScriptEditorDlg* CreateScriptEditor(QWidget* parent)
{
  auto* window = new CScriptEditorDlg(parent);
  RegisterWindow(WindowId::ScriptEditor, window);
  RegisterScriptingServices(&g_scriptEditorServices);
  return window;
}

}  // namespace quorra
