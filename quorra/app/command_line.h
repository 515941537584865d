#pragma once
// The program's command line as the framework reads it: a data file to open, "/p" (or "-p") and a
// data file to print, "/Embedding" or "/Automation" for a start by an automation client.
#include <QString>
#include <QStringList>

namespace quorra {

enum class ShellCommand { FileNew, FileOpen, FilePrint };

struct CommandLineInfo {
  ShellCommand command = ShellCommand::FileNew;
  QString fileName;
  bool embedding = false;
  bool automation = false;
};

// arguments without the program name.
CommandLineInfo ParseCommandLine(const QStringList& arguments);

}  // namespace quorra
