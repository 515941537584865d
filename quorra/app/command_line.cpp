#include "app/command_line.h"

#include <QDir>

namespace quorra {

namespace {

// "-p" or "/p"; a path such as "/p/scan.stp" is never a switch.
bool IsSwitch(const QString& arg, const char* word)
{
  if (arg.size() < 2 || (arg[0] != QLatin1Char('-') && arg[0] != QLatin1Char('/'))) return false;
  return arg.mid(1).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

}  // namespace

CommandLineInfo ParseCommandLine(const QStringList& arguments)
{
  CommandLineInfo info;
  bool print = false;
  for (const QString& arg : arguments) {
    if (IsSwitch(arg, "p"))
      print = true;
    else if (IsSwitch(arg, "Embedding"))
      info.embedding = true;
    else if (IsSwitch(arg, "Automation"))
      info.automation = true;
    else if (info.fileName.isEmpty() && !arg.startsWith(QLatin1Char('-')))
      info.fileName = arg;
  }
  // The desktop hands over full paths; a path typed relative to a shell's folder is made full
  // here, because the running copy that opens it, and start-up itself, work in other folders.
  if (!info.fileName.isEmpty() && QDir::isRelativePath(info.fileName))
    info.fileName = QDir::current().absoluteFilePath(info.fileName);
  if (!info.fileName.isEmpty()) info.command = print ? ShellCommand::FilePrint : ShellCommand::FileOpen;
  return info;
}

}  // namespace quorra
