/*
 * Turns script names into paths and runs one script host as a child process. ScriptPath resolves a
 * name, ScriptHostProgram finds an executable, and Start launches the program it is given.
 * SetThreadState and Abort first call IsRunning, which drops an ended child and clears the suspend
 * count, so signals go to a child still held here. ProcessHasEnded works from a bare pid and
 * shares none of that state.
 */
#include "scripting/script_process.h"

#include <cerrno>
#include <signal.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "app/program_identity.h"
#include "data/settings_names.h"
#include "platform/file_stream.h"

namespace quorra {

QString ScriptsFolder()
{
  return QString::fromLocal8Bit(g_programFolder) + QStringLiteral("Scripts/");
}

QString ScriptPath(const QString& name)
{
  const QString path = QDir::isAbsolutePath(name) ? name : ScriptsFolder() + name;
  return QString::fromStdString(ResolvePathCase(path.toStdString()));
}

QString ScriptNameForPath(const QString& path)
{
  const QFileInfo file(path);
  // QDir compares the folders as they are on disk (links followed) when both exist.
  return QDir(file.absolutePath()) == QDir(ScriptsFolder()) ? file.fileName() : file.absoluteFilePath();
}

bool IsProgramEntry(const QString& name)
{
  // Only the file's own name counts: a script kept with its folder may lie below a folder "x.exe.d".
  return QFileInfo(name).fileName().contains(QLatin1String(".exe"), Qt::CaseInsensitive);
}

bool IsUnnamedScript(const QString& name)
{
  return name.isEmpty() || name == QLatin1String("Untitled.vbs") || name.startsWith(QLatin1Char('*'));
}

QStringList ListScripts()
{
  const QDir folder(ScriptsFolder());
  QStringList names;
  for (const char* pattern : {"*.vbs", "*.js"})
    names += folder.entryList({QLatin1String(pattern)}, QDir::Files, QDir::Name);
  return names;
}

QString ScriptHostProgram()
{
  const QString besideProgram = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
  if (!besideProgram.isEmpty()) {
    const QString found = QStandardPaths::findExecutable(QLatin1String(kScriptHostProgram), {besideProgram});
    if (!found.isEmpty()) return found;
  }
  return QStandardPaths::findExecutable(QLatin1String(kScriptHostProgram));
}

bool ProcessHasEnded(qint64 pid)
{
  if (pid <= 0) return true;
  // Signal 0 delivers nothing and only checks the pid. A permission error means the process
  // exists, so only ESRCH counts as ended.
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
  // An ended process not yet reaped is a zombie: its state follows the name in parentheses.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  // The name may itself contain parentheses, so the last one counts: in "42 (a) b) Z 1" the state
  // is two characters after it.
  const qsizetype close = text.lastIndexOf(')');
  return close >= 0 && close + 2 < text.size() && text.at(close + 2) == 'Z';
}

ScriptProcess::ScriptProcess() = default;
ScriptProcess::~ScriptProcess()
{
  if (process_ && process_->state() != QProcess::NotRunning) Abort();
}

bool ScriptProcess::Start(const QString& program, const QStringList& arguments)
{
  auto process = std::make_unique<QProcess>();
  // The host shows echoed lines in boxes when its output goes nowhere.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(program, arguments);
  // Blocks for up to five seconds. On failure the new object is destroyed, while process_ and its
  // suspend count stay as they were.
  if (!process->waitForStarted(5000)) return false;
  process_ = std::move(process);
  suspends_ = 0;
  return true;
}

bool ScriptProcess::IsRunning()
{
  if (!process_) return false;
  // The zero wait lets QProcess notice an exit even when no event loop has run since.
  if (process_->state() == QProcess::NotRunning || process_->waitForFinished(0)) {
    process_.reset();
    suspends_ = 0;
    return false;
  }
  return true;
}

qint64 ScriptProcess::Pid() const
{
  return process_ ? process_->processId() : 0;
}

int ScriptProcess::SetThreadState(int state)
{
  if ((state != 0 && state != 1) || !IsRunning()) return 0;
  const pid_t pid = pid_t(process_->processId());
  // Only the first suspend and the last resume send a signal: states 0, 0, 1, 1 stop the process
  // at the first call and continue it at the fourth. A resume with no suspend in force sends
  // nothing and still returns 1.
  if (state == 0) {
    if (suspends_++ == 0) ::kill(pid, SIGSTOP);
  } else if (suspends_ > 0 && --suspends_ == 0) {
    ::kill(pid, SIGCONT);
  }
  return 1;
}

bool ScriptProcess::Abort()
{
  if (!IsRunning()) return false;
  const pid_t pid = pid_t(process_->processId());
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);  // a stopped process takes its SIGTERM only once it runs
  // A script that outlasts SIGTERM by three seconds gets SIGKILL, which it cannot catch or ignore.
  if (!process_->waitForFinished(3000)) {
    ::kill(pid, SIGKILL);
    process_->waitForFinished(3000);
  }
  process_.reset();
  suspends_ = 0;
  return true;
}

ScriptProcess& TheScriptProcess()
{
  static ScriptProcess process;
  return process;
}

}  // namespace quorra
