// The installation at exit, carried out in a program folder of its own: old files kept in
// "Backup", new ones from "Updates" in place, a program run only when the update delivered it, and a
// failure part-way leaving every old file where it was.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/software_update.h"
#include "platform/message_service.h"
#include "zmove.h"

namespace quorra {
namespace {

class ZmoveTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString() + "/";
    for (const char* sub : {"bin", "Updates", "Updates/bin", "Backup"}) mkdir((folder + sub).c_str(), 0755);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder + name) << text; }
  std::string Read(const std::string& name)
  {
    std::ifstream in(folder + name);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("(missing)");
  }
  bool Reported(const InstallOutcome& o, const std::string& start)
  {
    return std::any_of(o.report.begin(), o.report.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
  QTemporaryDir dir;
  std::string folder;
};

TEST_F(ZmoveTest, NewFilesReplaceTheOldOnesAndOnlyDeliveredProgramsRun)
{
  Write("bin/quorra", "old");
  Write("Updates/bin/quorra", "new");
  Write("Updates/post.sh", "#!/bin/sh\necho \"$1\" > ran.txt\n");
  chmod((folder + "Updates/post.sh").c_str(), 0755);
  const std::string list =
      "SourcePath bin\\quorra\r\nDestPath bin\\quorra\r\nFileInfo 0 20261201 3\r\n"
      "SourcePath post.sh\r\nDestPath post.sh\r\nFileInfo 0 20261201 3\r\n"
      "ExecuteFile post.sh \"with blank\"\r\nExecuteFile /bin/touch hacked.txt\r\n"
      "InstallToSystem helper.dll\r\n";
  const InstallOutcome o = CarryOutInstallBatch(BuildInstallBatch(list, folder, true));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(Read("bin/quorra"), "new");
  EXPECT_EQ(Read("Backup/bin/quorra"), "old");
  EXPECT_EQ(Read("ran.txt"), "with blank\n") << "the delivered program ran with its argument";
  EXPECT_EQ(Read("hacked.txt"), "(missing)");
  EXPECT_TRUE(Reported(o, "not run, not delivered by this update: /bin/touch"));
  EXPECT_TRUE(Reported(o, "new file, nothing to keep: post.sh"));
  EXPECT_TRUE(Reported(o, "not on this system: copy /Y \"helper.dll\""));
}

TEST_F(ZmoveTest, AFailurePartWayKeepsEveryOldFile)
{
  Write("bin/quorra", "old");
  Write("bin/tarvix", "old lib");
  Write("Updates/bin/quorra", "new");  // the new library was never downloaded
  const std::string list =
      "SourcePath bin\\quorra\r\nDestPath bin\\quorra\r\nFileInfo 0 20261201 3\r\n"
      "SourcePath bin\\tarvix\r\nDestPath bin\\tarvix\r\nFileInfo 0 20261201 3\r\n";
  const InstallOutcome o = CarryOutInstallBatch(BuildInstallBatch(list, folder, true));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(Read("bin/quorra"), "old");
  EXPECT_EQ(Read("bin/tarvix"), "old lib");
  EXPECT_EQ(Read("Updates/bin/quorra"), "new") << "the download waits for another try";
  EXPECT_EQ(o.report.back(), "FAILED: the old files are kept");
}

TEST_F(ZmoveTest, NothingIsMovedOutsideTheProgramFolder)
{
  QTemporaryDir outside;
  ASSERT_EQ(symlink(outside.path().toLocal8Bit().constData(), (folder + "link").c_str()), 0);
  Write("Updates/a", "new");
  for (const char* target : {"link\\a", "link\\sub\\a"}) {
    const std::string batch = "cd \"" + folder + "\"\r\nmove /Y \"updates\\a\" \"" + std::string(target) + "\"\r\n";
    EXPECT_FALSE(CarryOutInstallBatch(batch).ok) << target;
  }
  // Nothing lands there, and a path refused makes no folder through the link either.
  EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  EXPECT_EQ(Read("Updates/a"), "new");
  EXPECT_FALSE(CarryOutInstallBatch("cd \"/no/such/folder\"\r\n").ok);
}

// The exit writes the batch and hands it to quorra-zmove, which waits for the program to end; the
// next start tells a failure once.
TEST_F(ZmoveTest, ExitHandsTheBatchToTheHelperAndTheNextStartReportsAFailure)
{
  TestMessageService boxes;
  ScopedMessageService boxScope{boxes};
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string helper = std::string(self).substr(0, std::string(self).find_last_of('/') + 1) + "quorra-zmove";
  if (access(helper.c_str(), X_OK) != 0) GTEST_SKIP() << "quorra-zmove is not built beside the tests";

  Write("bin/quorra", "old");
  Write("Updates/bin/quorra", "new");
  Write("Updates/UpdateList.txt", "SourcePath bin\\quorra\r\nDestPath bin\\quorra\r\nFileInfo 0 20261201 3\r\n");
  // A helper that only records what it was given stands in for the real one here.
  Write("record.sh", "#!/bin/sh\necho \"$1 $2\" > \"$(dirname \"$1\")/given.txt\"\n");
  chmod((folder + "record.sh").c_str(), 0755);
  ASSERT_TRUE(InstallPendingUpdate(folder, folder + "record.sh"));
  // The shell creates the file before it writes the line: wait for the whole line.
  for (int i = 0; i < 6000 && Read("given.txt").find('\n') == std::string::npos; ++i) usleep(10000);
  EXPECT_EQ(Read("given.txt"), folder + "zmove.bat " + std::to_string(getpid()) + "\n");
  EXPECT_EQ(Read("zmove.bat"), BuildInstallBatch(Read("Updates/UpdateList.txt"), folder, true));
  EXPECT_FALSE(InstallPendingUpdate(folder, folder + "no-helper"));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kInstallFailedText);

  // The real helper, given a process that has already ended, installs at once and reports.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string command = helper + " '" + folder + "zmove.bat' " + std::to_string(ended);
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Read("bin/quorra"), "new");
  EXPECT_EQ(Read("Updates/zmove.log").substr(Read("Updates/zmove.log").size() - 4), "OK\r\n");
  boxes.Clear();
  EXPECT_FALSE(ReportFailedInstallation(folder)) << "a successful installation is not reported";

  Write("Updates/zmove.log", "FAILED: bin\\quorra\r\nFAILED: the old files are kept\r\n");
  EXPECT_TRUE(ReportFailedInstallation(folder));
  EXPECT_FALSE(ReportFailedInstallation(folder)) << "told once";
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kInstallFailedText);
}

}  // namespace
}  // namespace quorra
