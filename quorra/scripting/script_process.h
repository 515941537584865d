#pragma once
// The script runner's process work, without windows: where scripts are kept, which names are
// special, and the one script host process the editor watches. The host is started from an
// argument list (never through a shell), suspended and resumed with SIGSTOP and SIGCONT, ended
// with SIGTERM, and its process object is kept until the process has been reaped.
#include <memory>

#include <QString>
#include <QStringList>

class QProcess;

namespace quorra {

// g_programFolder + "Scripts/".
QString ScriptsFolder();
// The path of a script name: a bare name lies in the scripts folder, a full path stands for itself;
// an existing file in another letter case is found.
QString ScriptPath(const QString& name);
// The name a chosen script file is known by: its file name when it lies in the scripts folder,
// else its full path, so that it runs and saves where it was chosen.
QString ScriptNameForPath(const QString& path);
// A name that is a program to start rather than a script to run.
bool IsProgramEntry(const QString& name);
// "Untitled.vbs", empty, or beginning with "*": a script that is saved only through Save As.
bool IsUnnamedScript(const QString& name);
// The ".vbs" files of the scripts folder, then the ".js" files, each in name order.
QStringList ListScripts();
// The script host beside the program, else the one on the path.
QString ScriptHostProgram();

// Whether the process `pid` has ended, also when it waits to be reaped by its parent; for a
// process started detached, which is no child of this one.
bool ProcessHasEnded(qint64 pid);

class ScriptProcess {
 public:
  ScriptProcess();
  ~ScriptProcess();

  // Starts `program` with `arguments`; false when it could not be started.
  bool Start(const QString& program, const QStringList& arguments);
  // Whether a started process has not ended yet. An ended one is reaped and forgotten here.
  bool IsRunning();
  qint64 Pid() const;
  // 0 suspends, 1 resumes; suspends are counted, so the script runs again only when every
  // suspend has been resumed (a user's suspend outlasts a pause). 1 when done, 0 when no script
  // runs or the state is neither.
  int SetThreadState(int state);
  int SuspendCount() const { return suspends_; }
  // Ends the script (SIGTERM, delivered also to a suspended one) and waits until it is reaped;
  // true when a script was running.
  bool Abort();

 private:
  std::unique_ptr<QProcess> process_;
  int suspends_ = 0;
};

// The one script process of the program.
ScriptProcess& TheScriptProcess();

}  // namespace quorra
