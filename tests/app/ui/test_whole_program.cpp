#include <algorithm>
#include <iostream>
#include <signal.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "program_folder_fixture.h"
#include "ui_test_env.h"

namespace {

const char* const kSimulationTitle = "Veltrane Corporation: Tarvix 5.3  SIMULATION";

QString QuorraPath()
{
  return QCoreApplication::applicationDirPath() + "/quorra";
}

// One installation: a program folder, a configuration folder of its own, a log.
struct Installation {
  QTemporaryDir root;
  QString folder = root.path() + "/Tarvix";
  QString log = root.path() + "/log.txt";
  QString instance = QStringLiteral("quorra-wp-%1-%2").arg(QCoreApplication::applicationPid()).arg(quintptr(this));
  QProcessEnvironment extra;  // further variables of this installation's starts

  explicit Installation(const quorra_test::ProgramFolderOptions& options = {})
  {
    quorra_test::WriteProgramFolder(folder, options);
  }
  // A stopped program leaves its socket file behind.
  ~Installation() { QLocalServer::removeServer(instance); }

  QProcessEnvironment Environment(const QString& logFile) const
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", root.path() + "/user");
    env.insert("XDG_CONFIG_DIRS", root.path() + "/machine");
    env.insert("QUORRA_INSTANCE_NAME", instance);
    env.insert("QUORRA_TEST_LOG", logFile);
    env.insert(extra);
    return env;
  }

  void Start(QProcess& p, const QStringList& args = {}, const QString& logFile = {},
             const QString& program = QuorraPath()) const
  {
    p.setProcessEnvironment(Environment(logFile.isEmpty() ? log : logFile));
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted(60000));
  }

  static QStringList Lines(const QString& file, const QString& kind)
  {
    QFile f(file);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith(kind.toUtf8() + ' ')) out << QString::fromUtf8(line.mid(kind.size() + 1));
    return out;
  }
  QStringList Lines(const QString& kind) const { return Lines(log, kind); }

  // Waits until the log holds a line of the kind (start-up writes its title once it is done).
  bool WaitFor(const QString& kind, int timeoutMs = 120000, const QString& file = {}) const
  {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      if (!Lines(file.isEmpty() ? log : file, kind).isEmpty()) return true;
      QThread::msleep(5);
    }
    return false;
  }
};

// Ends a copy at once; SIGTERM would run its whole exit sequence, which the tests that end
// this way do not look at.
void Stop(QProcess& p)
{
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished(5000);
  }
}

bool HasBoxEndingWith(const QStringList& boxes, const QString& end)
{
  return std::any_of(boxes.begin(), boxes.end(), [&](const QString& b) { return b.endsWith(end); });
}

}  // namespace

class WholeProgram : public ::testing::Test {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    if (!QFileInfo(QuorraPath()).isExecutable()) GTEST_SKIP() << "the program is not built beside the tests";
  }
};

TEST_F(WholeProgram, StartsInOrderOnTheSimulatedControllerAndRunsItsWorker)
{
  Installation inst;
  // Start-up makes the undo folder where it is missing.
  ASSERT_TRUE(QDir(inst.folder + "/Undo").removeRecursively());
  QProcess p;
  inst.Start(p);
  ASSERT_TRUE(inst.WaitFor("TITLE"));
  // The program writes, as each traced start-up step begins, what the steps before it left
  // ("STATE <step> key=value ..."), and "STATE end ..." once start-up has returned.
  std::vector<std::pair<QString, QMap<QString, QString>>> states;
  for (const QString& line : inst.Lines("STATE")) {
    QMap<QString, QString> values;
    const QStringList words = line.split(QLatin1Char(' '));
    for (qsizetype i = 1; i < words.size(); ++i)
      values.insert(words[i].section(QLatin1Char('='), 0, 0), words[i].section(QLatin1Char('='), 1));
    states.emplace_back(words.value(0), values);
  }
  ASSERT_FALSE(states.empty());
  ASSERT_EQ(states.back().first, "end");
  const auto major = [](const QString& step) { return step == "end" ? 1000 : step.section('.', 0, 0).toInt(); };
  // What a step leaves behind, by its place in the start-up order: the value holds as the first
  // later step begins; with `fresh` the step itself began without it (the step made it, not an
  // earlier one).
  struct Effect {
    int step;
    const char* key;
    QString value;
    bool fresh;
  } const effects[] = {
      {8, "folder", inst.folder + "/", true},
      {8, "absent", "0", false},
      {10, "stage", "1", true},
      {10, "pixels", "1", true},
      // 120 records: each its own group, 256 x 256, window index mod 20, partial, no name.
      {11, "record1", "1,256x256,1,1,0", true},
      {11, "record21", "21,256x256,1,1,0", true},
      {11, "record119", "119,256x256,19,1,0", true},
      {13, "main", "1", true},
      {19, "buffers", "1", true},
      {20, "rendering", "1", true},
      {21, "monitor", "1", true},
      // The data and controller start-up finds the simulated controller and leaves VIEW mode.
      {25, "interface", "4", false},
      {25, "view", "0", true},
      {27, "cross", "1", false},
      {27, "info", "1", false},
      {27, "script", "1", false},
      {27, "layout", "1", false},
      {27, "bitmap", "1", false},
      {29, "display", "1", true},
      {30, "assign", "1", true},
      {35, "stage", "2", true},
      {38, "undo", "1", true},
      // The simulated interface has only the 500 ms timer.
      {40, "timer500", "1", true},
      {40, "timer10", "0", false},
      {46, "complete", "1", true},
      {46, "worker", "1", true},
  };
  for (const Effect& e : effects) {
    SCOPED_TRACE(QStringLiteral("step %1 %2").arg(e.step).arg(e.key).toStdString());
    const auto after =
        std::find_if(states.begin(), states.end(), [&](const auto& s) { return major(s.first) > e.step; });
    ASSERT_NE(after, states.end());
    EXPECT_EQ(after->second.value(e.key).toStdString(), e.value.toStdString())
        << "as step " << after->first.toStdString() << " began";
    if (e.fresh) {
      const auto at =
          std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.first == QString::number(e.step); });
      ASSERT_NE(at, states.end()) << "the step is not traced";
      EXPECT_NE(at->second.value(e.key).toStdString(), e.value.toStdString()) << "already as the step began";
    }
  }
  // The start-up stage runs 0, 1, 2 and never goes back.
  QString stages;
  for (const auto& s : states)
    if (!stages.endsWith(s.second.value("stage"))) stages += s.second.value("stage");
  EXPECT_EQ(stages, "012");
  EXPECT_EQ(inst.Lines("TITLE"), QStringList{kSimulationTitle});
  EXPECT_EQ(inst.Lines("BOX"), QStringList{});
  // The template's bar is written at every start, before the set's layout is read.
  EXPECT_TRUE(QFile::exists(inst.folder + "/MainMaster.tb"));
  EXPECT_EQ(p.state(), QProcess::Running);
  Stop(p);
}

// Every seam whose window exists is served by that window; the rest is the list of what later work
// must serve, printed for the reader.
TEST_F(WholeProgram, AfterStartupOnlyMembersOfWindowsNotBuiltAreLeftToStandIns)
{
  Installation inst;
  QProcess p;
  inst.Start(p);
  ASSERT_TRUE(inst.WaitFor("TITLE"));
  const QStringList unserved = inst.Lines("UNSERVED");
  std::cout << "Members still served by stand-ins after start-up (" << unserved.size() << "):\n";
  for (const QString& member : unserved) std::cout << "  " << member.toStdString() << "\n";
  EXPECT_EQ(inst.Lines("UNSERVED_OWNED").join(QLatin1Char('\n')).toStdString(), "");
  // The shell's status line and the setup sheet are served by their windows from start-up on.
  EXPECT_FALSE(unserved.contains("ShellServices::SetStatusText (CMainFrameDlg)"));
  EXPECT_FALSE(unserved.contains("DataServices::ShowSetupSheet (CMainFrameDlg)"));
  Stop(p);
}

TEST_F(WholeProgram, StartFromAnotherFolderFindsTheDefaultProgramFolder)
{
  const QString defaults = QCoreApplication::applicationDirPath() + "/program";
  if (!QFileInfo::exists(defaults + "/startup.sta")) GTEST_SKIP() << "the build laid out no default program folder";
  Installation inst;
  QTemporaryDir elsewhere;
  QProcess p;
  p.setProcessEnvironment(inst.Environment(inst.log));
  p.setWorkingDirectory(elsewhere.path());
  p.start(QuorraPath(), {});
  ASSERT_TRUE(p.waitForStarted(60000));
  ASSERT_TRUE(inst.WaitFor("TITLE"));
  EXPECT_EQ(inst.Lines("TITLE"), QStringList{kSimulationTitle});
  EXPECT_TRUE(inst.Lines("STEP").contains("46 worker thread"));
  EXPECT_EQ(inst.Lines("BOX"), QStringList{});
  Stop(p);
}

// Two copies of the program, each laid out by the build's step with its program folder beside it,
// started by one user from the same folder elsewhere: each runs in its own folder although the
// other copy remembered its own last, and neither the build's step nor an exit writes the system's
// configuration.
TEST_F(WholeProgram, TwoCopiesEachRunInTheProgramFolderBesideThem)
{
  const QString bin = QCoreApplication::applicationDirPath();
  if (!QFileInfo(bin + "/quorra_program_folder").isExecutable() || !QFileInfo::exists(bin + "/libtarvix.so"))
    GTEST_SKIP() << "the program folder writer or the controller library is not built beside the tests";
  Installation inst;
  QProcessEnvironment env = inst.Environment(inst.log);
  env.insert("HOME", inst.root.path() + "/home");
  const QString elsewhere = inst.root.path() + "/elsewhere";
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString systemRecord = QLibraryInfo::path(QLibraryInfo::SettingsPath) + "/Veltrane/Tarvix5.ini";
  const auto systemMentionsThisTest = [&] {
    QFile f(systemRecord);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(inst.root.path().toUtf8());
  };
  const auto remembered = [&](const QString& file, const QString& key) {
    return QSettings(inst.root.path() + "/user/" + file, QSettings::IniFormat).value(key).toString().toStdString();
  };

  struct Copy {
    QString program, folder;
  };
  std::vector<Copy> copies;
  for (const char* name : {"A", "B"}) {
    const QString copyBin = inst.root.path() + "/" + name + "/bin";
    ASSERT_TRUE(QDir().mkpath(copyBin));
    ASSERT_TRUE(QFile::copy(bin + "/quorra", copyBin + "/quorra"));
    ASSERT_TRUE(QFile::copy(bin + "/libtarvix.so", copyBin + "/libtarvix.so"));
    copies.push_back({copyBin + "/quorra", copyBin + "/program/"});
    QProcess layout;
    layout.setProcessEnvironment(env);
    layout.setProcessChannelMode(QProcess::ForwardedChannels);
    layout.start(bin + "/quorra_program_folder", {copyBin + "/program"});
    ASSERT_TRUE(layout.waitForFinished(120000));
    ASSERT_EQ(layout.exitCode(), 0);
    ASSERT_TRUE(QFileInfo::exists(copies.back().folder + "startup.sta"));
    // The build records the folder in the user's configuration only.
    EXPECT_EQ(remembered("Veltrane/Tarvix5.ini", "InitialDir"), copies.back().folder.toStdString());
    EXPECT_FALSE(systemMentionsThisTest());
  }

  QThread::msleep(20);
  for (const Copy& copy : copies) {
    SCOPED_TRACE(copy.folder.toStdString());
    QFile::remove(inst.log);
    QDateTime before[2];
    for (int i = 0; i < 2; ++i) before[i] = QFileInfo(copies[i].folder + "startup.sta").lastModified();
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(elsewhere);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(copy.program, {});
    ASSERT_TRUE(p.waitForStarted(60000));
    ASSERT_TRUE(inst.WaitFor("TITLE"));
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), SIGTERM), 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(inst.Lines("EXIT"), QStringList{"0"});
    // The exit wrote this copy's start-up file and left the other copy's alone.
    for (int i = 0; i < 2; ++i) {
      const bool own = copies[i].folder == copy.folder;
      EXPECT_EQ(QFileInfo(copies[i].folder + "startup.sta").lastModified() > before[i], own) << i;
    }
    EXPECT_EQ(remembered("Veltrane Corp/quorra.ini", "quorra2002/InitialDir"), copy.folder.toStdString());
    EXPECT_EQ(remembered("Veltrane/Tarvix5.ini", "InitialDir"), copy.folder.toStdString());
    EXPECT_FALSE(systemMentionsThisTest());
  }
}

TEST_F(WholeProgram, StartupFailuresGiveTheirTextAndOutcome)
{
  struct Case {
    const char* name;
    quorra_test::ProgramFolderOptions options;
    bool programAlone;     // the program copied alone: no library, no default program folder
    const char* box;       // a box ending with this text
    const char* lastStep;  // the last step start-up ran
    bool keepsRunning;     // false: the program ends by itself
    QStringList args;
    bool onlyBox = false;  // the one box shown, and its whole text
  };
  const Case cases[] = {
      {"no startup file",
       {4, true, false, true},
       true,
       "Startup file damaged or not found. ABORTING program!",
       "25.10 startup file",
       false,
       {}},
      {"no definition",
       {4, false, true, true},
       false,
       "No controller definition file selected, switching to VIEW mode.",
       "46 end",
       true,
       {}},
      {"no preference set",
       {4, true, true, false},
       false,
       "Aborting program.\\nUnable to locate the folder containing the Preferences files.",
       "25.25 preference file",
       false,
       {}},
      {"no library", {4, true, true, true}, true, "Controller not found, switching to VIEW mode.", "46 end", true, {}},
      // A data-file start needs a remembered folder or the program folder beside the program; the
      // working folder (here a program folder) is only where the file was clicked.
      {"data file, no folder known",
       {4, true, true, true},
       true,
       "Unable to get the initial folder from the registry.\\nPlease run the program once from the desktop "
       "before clicking on a data file!.",
       "8 program folder",
       false,
       {"/data/scan.stp"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst(c.options);
    QString program = QuorraPath();
    if (c.programAlone) {
      program = inst.root.path() + "/bin/quorra";
      QDir().mkpath(inst.root.path() + "/bin");
      ASSERT_TRUE(QFile::copy(QuorraPath(), program));
    }
    QProcess p;
    inst.Start(p, c.args, {}, program);
    if (c.keepsRunning) {
      ASSERT_TRUE(inst.WaitFor("TITLE"));
    } else {
      ASSERT_TRUE(p.waitForFinished(120000));
      EXPECT_EQ(p.exitCode(), 0);
    }
    const QStringList steps = inst.Lines("STEP");
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), c.lastStep);
    EXPECT_FALSE(steps.contains("46 worker thread"));  // VIEW mode or no start-up at all
    const QStringList shown = inst.Lines("BOX") + inst.Lines("DIALOG");
    EXPECT_TRUE(HasBoxEndingWith(shown, c.box)) << shown.join(" | ").toStdString();
    if (c.onlyBox) {
      EXPECT_EQ(shown, QStringList{c.box});
    }
    Stop(p);
  }
}

TEST_F(WholeProgram, SecondStartHandsItsFileOverUnchangedAndEnds)
{
  // A copy on USB without a device runs in VIEW mode under a title a second start looks for.
  Installation inst({3, true, true, true});
  QProcess first;
  inst.Start(first);
  ASSERT_TRUE(inst.WaitFor("TITLE"));
  EXPECT_EQ(inst.Lines("TITLE"), QStringList{"Veltrane Corporation: Tarvix 5.3  USB"});

  struct Case {
    QStringList args;
    const char* handOver;
  };
  const Case cases[] = {
      {{"/data/Run 3/Mixed Case.IVS"}, "2 /data/Run 3/Mixed Case.IVS"},
      {{"/p", "/data/runs.ivs/scan.stp"}, "1 /data/runs.ivs/scan.stp"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString secondLog = inst.root.path() + QStringLiteral("/second%1.txt").arg(n++);
    QProcess second;
    inst.Start(second, c.args, secondLog);
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), 0);
    // The second start ended right after handing over, before any window or file.
    const QStringList steps = Installation::Lines(secondLog, "STEP");
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), "5 hand over");
    EXPECT_TRUE(Installation::Lines(secondLog, "TITLE").isEmpty());
  }
  QElapsedTimer t;
  t.start();
  while (inst.Lines("HANDOVER").size() < 2 && t.elapsed() < 60000) QThread::msleep(10);
  EXPECT_EQ(inst.Lines("HANDOVER"), (QStringList{cases[0].handOver, cases[1].handOver}));
  Stop(first);
}

TEST_F(WholeProgram, SecondStartBesideASimulationCopyStopsAtTheSecondGuard)
{
  Installation inst;
  QProcess first;
  inst.Start(first);
  ASSERT_TRUE(inst.WaitFor("TITLE"));
  const QString secondLog = inst.root.path() + "/second.txt";
  QProcess second;
  inst.Start(second, {}, secondLog);
  ASSERT_TRUE(second.waitForFinished(120000));
  const QStringList steps = Installation::Lines(secondLog, "STEP");
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.last(), "18 second guard");
  EXPECT_TRUE(inst.Lines("HANDOVER").isEmpty());
  EXPECT_EQ(first.state(), QProcess::Running);

  // An automation client's start passes both checks.
  const QString clientLog = inst.root.path() + "/client.txt";
  QProcess client;
  inst.Start(client, {"-Embedding"}, clientLog);
  ASSERT_TRUE(inst.WaitFor("TITLE", 120000, clientLog));
  EXPECT_TRUE(Installation::Lines(clientLog, "STEP").contains("25 data and controller"));
  Stop(client);
  Stop(first);
}

TEST_F(WholeProgram, CloseRequestRunsTheExitSequenceAndReleasesEverything)
{
  Installation inst;
  const QString folder = inst.folder + "/";
  QDir(folder).mkpath("Readme Files");
  for (const QString& file : {folder + "Undo/UNDO1.STP", folder + "Undo/UNDO2.STP", folder + "Undo/UNDO1.ivs",
                              folder + "Readme Files/FirstReadMe.htm"}) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QDateTime before = QFileInfo(folder + "startup.sta").lastModified();
  QThread::msleep(20);

  QProcess p;
  QProcessEnvironment env = inst.Environment(inst.log);
  env.insert("QUORRA_TEST_CLOSE", "300");
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(inst.folder);
  p.start(QuorraPath(), {});
  ASSERT_TRUE(p.waitForStarted(60000));
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(inst.Lines("EXIT"), QStringList{"0"});
  // The ReadMe start may first report a missing script host.
  ASSERT_FALSE(inst.Lines("BOX").isEmpty());
  EXPECT_EQ(inst.Lines("BOX").last(), "Terminate Program?");
  EXPECT_GT(QFileInfo(folder + "startup.sta").lastModified(), before);
  EXPECT_TRUE(QDir(folder + "Undo").entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(folder + "Readme Files/FirstReadMe.htm"));
  EXPECT_TRUE(QFileInfo::exists(folder + "Readme Files/ReadMe.htm"));
  QSettings profile(inst.root.path() + "/user/Veltrane Corp/quorra.ini", QSettings::IniFormat);
  EXPECT_EQ(profile.value("quorra2002/InitialDir").toString(), folder);
}

TEST_F(WholeProgram, TerminationSignalsRunTheExitSequenceWithoutAsking)
{
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Installation inst;
    const QString folder = inst.folder + "/";
    {
      QFile undo(folder + "Undo/UNDO1.STP");
      ASSERT_TRUE(undo.open(QIODevice::WriteOnly));
    }
    const QDateTime startup = QFileInfo(folder + "startup.sta").lastModified();
    const QDateTime preferences = QFileInfo(folder + "Preferences/default/Preferences.env").lastModified();
    QThread::msleep(20);
    QProcess p;
    inst.Start(p);
    ASSERT_TRUE(inst.WaitFor("TITLE"));
    ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), signal), 0);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(inst.Lines("EXIT"), QStringList{"0"});
    // Nobody is asked whether to terminate.
    EXPECT_FALSE(inst.Lines("BOX").contains("Terminate Program?"));
    // The exit sequence ran: settings written, housekeeping done, the folder remembered.
    EXPECT_GT(QFileInfo(folder + "startup.sta").lastModified(), startup);
    EXPECT_GT(QFileInfo(folder + "Preferences/default/Preferences.env").lastModified(), preferences);
    EXPECT_TRUE(QDir(folder + "Undo").entryList(QDir::Files).isEmpty());
    QSettings profile(inst.root.path() + "/user/Veltrane Corp/quorra.ini", QSettings::IniFormat);
    EXPECT_EQ(profile.value("quorra2002/InitialDir").toString(), folder);
  }
}

// Nobody sees the boxes of an end by a signal, so each also goes to standard error, where a terminal
// or the session's journal keeps it: one line, after the program's name, its line breaks written
// as \n. The default answers and the test log stay as they were.
TEST_F(WholeProgram, BoxesOfAnEndBySignalAreWrittenToStandardError)
{
  Installation inst;
  // Neither the profile nor the folder record can be written: a folder holds each name.
  const QString profile = inst.root.path() + "/user/Veltrane Corp/quorra.ini";
  const QString record = inst.root.path() + "/user/Veltrane/Tarvix5.ini";
  ASSERT_TRUE(QDir().mkpath(profile));
  ASSERT_TRUE(QDir().mkpath(record));
  QProcess p;
  p.setProcessEnvironment(inst.Environment(inst.log));
  p.setWorkingDirectory(inst.folder);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(QuorraPath(), {});
  ASSERT_TRUE(p.waitForStarted(60000));
  ASSERT_TRUE(inst.WaitFor("TITLE"));
  const qsizetype boxesBefore = inst.Lines("BOX").size();
  ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), SIGTERM), 0);
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(inst.Lines("EXIT"), QStringList{"0"});

  QStringList said;
  for (const QByteArray& line : p.readAllStandardError().split('\n'))
    if (line.startsWith("quorra: ") && !line.endsWith("is not served by a window yet")) said << QString::fromUtf8(line);
  const QStringList expected{
      "quorra: Unable to write " + profile + ": Is a directory",
      "quorra: Unable to create Registry Key:\\nSoftware\\Veltrane\\Tarvix\\5 in HKEY_LOCAL_MACHINE\\n"
      "You must have administrators priviledge to do this.\\nUnable to write " +
          record + ": Is a directory",
  };
  EXPECT_EQ(said.join('\n').toStdString(), expected.join('\n').toStdString());
  // The test log keeps every box as before, the end's two after those of the run.
  const QStringList boxes = inst.Lines("BOX");
  ASSERT_EQ(boxes.size(), boxesBefore + 2);
  EXPECT_EQ(boxes.mid(boxesBefore), (QStringList{expected[0].mid(8), expected[1].mid(8)}));
}

// A data file opened from the desktop before the program has ever run or ended: the build's step
// has recorded its folder for this user, or (a fresh install by someone else) nothing is recorded
// and the program folder lies beside the executable.
TEST_F(WholeProgram, DataFileOpensRightAfterTheBuildLaidOutTheProgramFolder)
{
  const QString bin = QCoreApplication::applicationDirPath();
  const QString tool = bin + "/quorra_program_folder";
  if (!QFileInfo(tool).isExecutable() || !QFileInfo::exists(bin + "/libtarvix.so"))
    GTEST_SKIP() << "the program folder writer or the controller library is not built beside the tests";
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "recorded by the build" : "nothing recorded, folder beside the program");
    Installation inst;
    QString program = QuorraPath();
    QString built = inst.root.path() + "/program";
    QProcessEnvironment layoutEnv = inst.Environment(inst.log);
    if (!recorded) {
      // A copy of its own, laid out as the build lays out its program folder, by a user whose
      // configuration this user never sees.
      const QString copyBin = inst.root.path() + "/bin";
      ASSERT_TRUE(QDir().mkpath(copyBin));
      ASSERT_TRUE(QFile::copy(bin + "/quorra", copyBin + "/quorra"));
      ASSERT_TRUE(QFile::copy(bin + "/libtarvix.so", copyBin + "/libtarvix.so"));
      program = copyBin + "/quorra";
      built = copyBin + "/program";
      layoutEnv.insert("XDG_CONFIG_HOME", inst.root.path() + "/installer");
    }
    QProcess layout;
    layout.setProcessEnvironment(layoutEnv);
    layout.setProcessChannelMode(QProcess::ForwardedChannels);
    layout.start(tool, {built});
    ASSERT_TRUE(layout.waitForFinished(120000));
    ASSERT_EQ(layout.exitCode(), 0);
    ASSERT_TRUE(QFileInfo::exists(built + "/startup.sta"));
    EXPECT_EQ(QFileInfo::exists(inst.root.path() + "/user/Veltrane/Tarvix5.ini"), recorded);

    const QString file = inst.root.path() + "/Run 1/scan.STP";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORRA_TEST_DATA_DIR "/../data/datafiles/one_file_binary.STP"), file));
    const QString home = inst.root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    QProcessEnvironment env = inst.Environment(inst.log);
    env.insert("HOME", home);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFileInfo(file).path());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, {file});
    ASSERT_TRUE(p.waitForStarted(60000));
    // Start-up opens the file before it writes its steps and title.
    ASSERT_TRUE(inst.WaitFor("TITLE"));
    ASSERT_EQ(inst.Lines("OPEN").size(), 1);
    EXPECT_TRUE(inst.Lines("OPEN").first().startsWith("0 gold(111) topography "));
    EXPECT_FALSE(HasBoxEndingWith(inst.Lines("BOX"), "before clicking on a data file!."));
    EXPECT_TRUE(inst.Lines("STEP").contains("34 command line file"));
    Stop(p);
  }
}

TEST_F(WholeProgram, HandedOverImageFileIsOpenedByTheViewOnlyCopy)
{
  // Without its USB device the running copy is in VIEW mode and so in the view-only state.
  Installation inst({3, true, true, true});
  const QString file = inst.root.path() + "/Run 3/scan.STP";
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORRA_TEST_DATA_DIR "/../data/datafiles/one_file_binary.STP"), file));
  QProcess first;
  inst.Start(first);
  ASSERT_TRUE(inst.WaitFor("TITLE"));

  QProcess second;
  inst.Start(second, {file}, inst.root.path() + "/second.txt");
  ASSERT_TRUE(second.waitForFinished(120000));
  ASSERT_TRUE(inst.WaitFor("OPEN", 120000));
  const QStringList opened = inst.Lines("OPEN").first().split(' ');
  ASSERT_GE(opened.size(), 4);
  EXPECT_EQ(opened.first(), "0");
  EXPECT_EQ(opened.mid(1, opened.size() - 2).join(' '), "gold(111) topography");
  EXPECT_GT(opened.last().toInt(), 0);  // samples loaded into the current buffer
  EXPECT_TRUE(inst.Lines("BOX").filter("Please switch to VIEW mode").isEmpty());
  Stop(first);
}

TEST_F(WholeProgram, PrintStartPrintsTheImageOnTheDefaultPrinterAndEnds)
{
  Installation inst;
  const QString file = inst.root.path() + "/scan.STP";
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORRA_TEST_DATA_DIR "/../data/datafiles/one_file_binary.STP"), file));
  const QString pdf = inst.root.path() + "/printed.pdf";
  inst.extra.insert("QUORRA_TEST_PRINTER", pdf);
  {
    // A start from the desktop has left the program folder in the profile.
    QSettings profile(inst.root.path() + "/user/Veltrane Corp/quorra.ini", QSettings::IniFormat);
    profile.setValue("quorra2002/InitialDir", inst.folder + "/");
  }
  QProcess p;
  inst.Start(p, {"/p", file});
  // The start prints, then leaves through the exit sequence on the first timer tick; no worker runs.
  ASSERT_TRUE(p.waitForFinished(120000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(inst.Lines("STEP").contains("46 worker thread"));
  ASSERT_EQ(inst.Lines("OPEN").size(), 1);
  EXPECT_TRUE(inst.Lines("OPEN").first().startsWith("0 gold(111) topography "));
  QFile printed(pdf);
  ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
  const QByteArray bytes = printed.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1);  // one page
}
