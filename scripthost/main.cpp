// quorra-wscript: runs a ".js" or ".vbs" script against the running program's automation object.
//   quorra-wscript [//X] script.vbs [arguments]
// Started from a shell, WScript.Echo prints its line and errors go to standard error; started by
// the program (standard output is the null device) both show a box.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>

#include "host_session.h"

namespace {

using quorra::scripthost::HostConsole;

bool StdoutIsNullDevice()
{
  struct stat out {
  }, null{};
  if (fstat(STDOUT_FILENO, &out) != 0) return true;
  if (stat("/dev/null", &null) != 0) return false;
  return S_ISCHR(out.st_mode) && out.st_rdev == null.st_rdev;
}

class TerminalConsole : public HostConsole {
 public:
  void Echo(const QString& line) override
  {
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  void ShowError(const QString& text) override
  {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
  }
};

class BoxConsole : public HostConsole {
 public:
  void Echo(const QString& line) override { QMessageBox::information(nullptr, QStringLiteral("quorra-wscript"), line); }
  void ShowError(const QString& text) override
  {
    QMessageBox::critical(nullptr, QStringLiteral("quorra-wscript"), text);
  }
};

}  // namespace

int main(int argc, char** argv)
{
  // Boxes need a GUI application; from a shell a plain one does, and needs no display.
  const bool boxes = StdoutIsNullDevice() &&
                     (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"));
  std::unique_ptr<QCoreApplication> app;
  if (boxes)
    app = std::make_unique<QApplication>(argc, argv);
  else
    app = std::make_unique<QCoreApplication>(argc, argv);

  // "//X" (run under a debugger) and the other host options before the script's name are accepted
  // and have no effect here; what follows the name is the script's own (WScript.Arguments).
  QString script;
  QStringList scriptArguments;
  const QStringList args = QCoreApplication::arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i].startsWith(QLatin1String("//"))) continue;
    script = args[i];
    scriptArguments = args.mid(i + 1);
    break;
  }
  TerminalConsole terminal;
  BoxConsole box;
  HostConsole& console = boxes ? static_cast<HostConsole&>(box) : terminal;
  if (script.isEmpty()) {
    console.ShowError(QStringLiteral("Usage: quorra-wscript [//X] script.vbs|script.js"));
    return 1;
  }
  quorra::scripthost::HostSettings settings;
  settings.program = quorra::automation::AutomationClient::ProgramBesideHost();
  settings.arguments = scriptArguments;
  return quorra::scripthost::RunScriptFile(script, settings, console);
}
