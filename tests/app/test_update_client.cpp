// The software update against a real FTP server on 127.0.0.1 (pyftpdlib), serving an update list
// and files from a temporary folder: what is fetched, what is marked up to date, the size check,
// paths that would leave the program folder, and the failure texts.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <utime.h>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "app/software_update.h"
#include "app/update_client.h"
#include "ftp_server_fixture.h"

namespace quorra {
namespace {

class UpdateClientTest : public UpdateServerTest {};

TEST_F(UpdateClientTest, FetchesMissingAndOlderFilesAndMarksTheRest)
{
  const std::string block(2048, 'b');
  Serve("bin/older.dat", block);
  Serve("bin/missing.dat", "fresh");
  Serve("bin/same.dat", "never fetched");
  const std::string list =
      "SourcePath bin\\same.dat\r\nDestPath bin\\same.dat\r\nFileInfo 0 20261201 13\r\n"
      "SourcePath bin\\older.dat\r\nDestPath bin\\older.dat\r\nFileInfo 0 20261201 2048\r\n"
      "SourcePath ..\\outside.dat\r\nDestPath bin\\missing.dat\r\nFileInfo 0 20261201 -1\r\n"
      "SourcePath bin\\missing.dat\r\nDestPath bin\\missing.dat\r\nFileInfo 0 20261201 -1\r\n";
  Serve("UpdateList.txt", list);
  Local("bin/same.dat", "old", 12, 1);
  Local("bin/older.dat", "old", 11, 30);
  const UpdateOutcome o = Run();
  EXPECT_FALSE(o.failed) << o.message;
  EXPECT_TRUE(o.downloaded);
  EXPECT_EQ(o.message,
            "These entries of the update list lead outside the program folder and were passed over:\n"
            "..\\outside.dat -> bin/missing.dat\n\n"
            "Download successful. Installation will begin when you exit the program.\nDo you want to exit now?");
  EXPECT_EQ(Read(programFolder + "Updates/bin/older.dat"), block) << "2,048 bytes expected 2048 are taken";
  EXPECT_EQ(Read(programFolder + "Updates/bin/missing.dat"), "fresh");
  EXPECT_EQ(Read(programFolder + "Updates/bin/same.dat"), "(missing)");
  EXPECT_EQ(Read(programFolder + "bin/same.dat"), "old") << "nothing is replaced while the program runs";
  EXPECT_EQ(Read(programFolder + "Updates/outside.dat"), "(missing)");
  EXPECT_EQ(Read(program.path().toStdString() + "/../outside.dat"), "(missing)");
  EXPECT_EQ(o.refused, std::vector<std::string>{"..\\outside.dat -> bin/missing.dat"});
  std::string marked = list;
  marked[marked.find("FileInfo 0 20261201 13")] = '-';
  EXPECT_EQ(Read(programFolder + "Updates/UpdateList.txt"), marked);
  // Five bytes are no whole block: nothing is announced after the file was opened.
  EXPECT_EQ(lastStatus, "Opening bin/missing.dat ...") << "the status of the last file";
  EXPECT_FALSE(QFile::exists(QString::fromStdString(programFolder + "Updates/bin/older.dat.part")));
}

TEST_F(UpdateClientTest, SizeErrorsUpToDateListsAndFailuresGiveTheirTexts)
{
  Serve("bin/a.dat", std::string(2048, 'a'));
  Serve("UpdateList.txt", "SourcePath bin\\a.dat\r\nDestPath bin\\a.dat\r\nFileInfo 0 20261201 2047\r\n");
  UpdateOutcome o = Run();
  EXPECT_TRUE(o.failed);
  EXPECT_EQ(o.message, "File size error 2047 expected 2048 received\nDownload aborted.");
  EXPECT_EQ(Read(programFolder + "Updates/bin/a.dat"), "(missing)");
  EXPECT_EQ(Read(programFolder + "Updates/bin/a.dat.part"), "(missing)");

  Local("bin/a.dat", "kept", 12, 2);
  o = Run();
  EXPECT_FALSE(o.failed);
  EXPECT_FALSE(o.downloaded);
  EXPECT_EQ(o.message,
            "No software updates are necessary.\nYour current files have been verified to be up to "
            "date.\nPlease try again next week.");

  Serve("UpdateList.txt", "SourcePath bin\\b.dat\r\nDestPath bin\\b.dat\r\nFileInfo 0 20261201 5\r\n");
  o = Run();
  EXPECT_EQ(o.message, "Error: bin/b.dat specified in UpdateList not found on server.\nDownload aborted.");

  QFile::remove(served.path() + "/Updates/UpdateList.txt");
  o = Run();
  EXPECT_EQ(o.message,
            "No UpdateList File Found on Remote Server.\nThis can be due to network timeout or missing "
            "file.\nPlease try again later.");
  // The status shows the step that failed: the list, the folder, the connection.
  EXPECT_EQ(lastStatus, "Opening Update List ...");
  ASSERT_TRUE(QDir(served.path()).rename("Updates", "Moved"));
  EXPECT_EQ(Run().message, "No Updates Folder Found on Remote Server.");
  EXPECT_EQ(lastStatus, "Opening Update Directory ...");
  ASSERT_TRUE(QDir(served.path()).rename("Moved", "Updates"));

  server.password = "wrong";
  EXPECT_EQ(Run().message, "Update Failed.\nCan't get FTP connection (no internet or no server)");
  EXPECT_EQ(lastStatus, "Searching for Update Server ...");
  StopServer();
  server.password = password;
  EXPECT_EQ(Run().message, "Update Failed.\nCan't get FTP connection (no internet or no server)");
}

// A listed file comes in at one 1,024-byte block per 20 ms: each whole block is announced and then
// followed by a 20 ms pause, so 5,000 bytes make four pauses and 2,048 bytes two, after 0 to 3 and
// 0 to 1 kB; the update list itself is copied at once. The pauses are recorded, not slept.
TEST_F(UpdateClientTest, AListedFileComesInOneBlockPer20Milliseconds)
{
  Serve("bin/p.dat", std::string(5000, 'p'));
  Serve("bin/q.dat", std::string(2048, 'q'));
  Serve("UpdateList.txt",
        "SourcePath bin\\p.dat\r\nDestPath bin\\p.dat\r\nFileInfo 0 20261201 5000\r\n"
        "SourcePath bin\\q.dat\r\nDestPath bin\\q.dat\r\nFileInfo 0 20261201 2048\r\n");
  UpdateProgress progress;
  std::vector<std::pair<long, std::string>> pauses;
  progress.pause = [&](std::chrono::milliseconds ms) { pauses.emplace_back(ms.count(), progress.Status()); };
  const UpdateOutcome o = RunSoftwareUpdate(server, programFolder, progress);
  EXPECT_FALSE(o.failed) << o.message;
  EXPECT_TRUE(o.downloaded);
  EXPECT_EQ(Read(programFolder + "Updates/bin/p.dat"), std::string(5000, 'p'));
  EXPECT_EQ(Read(programFolder + "Updates/bin/q.dat"), std::string(2048, 'q'));
  const auto block = [](const char* name, int kb) {
    return std::pair<long, std::string>(
        20, "Downloading bin/" + std::string(name) + " ... " + std::to_string(kb) + " kB transferred.");
  };
  // 5,000 bytes: four whole blocks and the end; 2,048 bytes: two whole blocks and an empty end. The
  // end's pause comes while the last whole block's status still shows.
  EXPECT_EQ(pauses, (std::vector<std::pair<long, std::string>>{block("p.dat", 0), block("p.dat", 1), block("p.dat", 2),
                                                               block("p.dat", 3), block("p.dat", 3), block("q.dat", 0),
                                                               block("q.dat", 1), block("q.dat", 1)}));
}

// A folder inside "Updates" that is a link leading elsewhere takes nothing there.
TEST_F(UpdateClientTest, ALinkInTheUpdatesFolderTakesNoDownloadOutside)
{
  QTemporaryDir outside;
  QDir().mkpath(program.path() + "/Updates");
  ASSERT_EQ(symlink(outside.path().toLocal8Bit().constData(), (programFolder + "Updates/bin").c_str()), 0);
  Serve("bin/x.dat", "payload");
  Serve("UpdateList.txt", "SourcePath bin\\x.dat\r\nDestPath bin\\x.dat\r\nFileInfo 0 20261201 7\r\n");
  const UpdateOutcome o = Run();
  EXPECT_FALSE(o.downloaded);
  EXPECT_EQ(o.refused, std::vector<std::string>{"bin\\x.dat -> bin/x.dat"});
  EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

}  // namespace
}  // namespace quorra
