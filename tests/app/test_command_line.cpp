/*
 * Feeds argument lists to ParseCommandLine and checks the command, the file name and the two
 * switch flags that come back, one table row at a time.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "app/command_line.h"

using namespace quorra;

TEST(CommandLine, FileOpenPrintAndAutomationSwitches)
{
  struct Case {
    QStringList args;
    ShellCommand command;
    const char* file;
    bool embedding, automation;
  };
  // Switches are taken with "/" or "-", and "-P" counts as "/p". Of two files the first one is
  // opened. The two automation switches set their flag and leave the command at FileNew.
  const Case cases[] = {
      {{}, ShellCommand::FileNew, "", false, false},
      {{"/data/Scan 1.STP"}, ShellCommand::FileOpen, "/data/Scan 1.STP", false, false},
      {{"/p", "/data/curve.ivs"}, ShellCommand::FilePrint, "/data/curve.ivs", false, false},
      {{"-P", "rel/curve.ivs"}, ShellCommand::FilePrint, "rel/curve.ivs", false, false},
      {{"/p"}, ShellCommand::FileNew, "", false, false},                       // print without a file does nothing
      {{"/p/scan.stp"}, ShellCommand::FileOpen, "/p/scan.stp", false, false},  // a path, not the switch
      {{"-Embedding"}, ShellCommand::FileNew, "", true, false},
      {{"/Automation"}, ShellCommand::FileNew, "", false, true},
      {{"a.stp", "b.stp"}, ShellCommand::FileOpen, "a.stp", false, false},
  };
  for (const Case& c : cases) {
    const CommandLineInfo info = ParseCommandLine(c.args);
    EXPECT_EQ(info.command, c.command) << c.args.join(' ').toStdString();
    // Relative paths come out full, from the folder the program was started in.
    const QString expected =
        QDir::isRelativePath(c.file) && *c.file ? QDir::current().absoluteFilePath(c.file) : QString(c.file);
    // An empty name is expected back empty: the *c.file test above keeps it from being joined to
    // the current folder.
    EXPECT_EQ(info.fileName, expected) << c.args.join(' ').toStdString();
    EXPECT_EQ(info.embedding, c.embedding);
    EXPECT_EQ(info.automation, c.automation);
  }
}
