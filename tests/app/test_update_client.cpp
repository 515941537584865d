// The software update against a real FTP server on 127.0.0.1 (pyftpdlib), serving an update list
// and files from a temporary folder: what is fetched, what is marked up to date, the size check,
// paths that would leave the program folder, and the failure texts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "app/software_update.h"
#include "app/update_client.h"

namespace quorra {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

class UpdateClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0)
      GTEST_SKIP() << "python3-pyftpdlib missing";
    serverRoot = served.path().toStdString() + "/";
    programFolder = program.path().toStdString() + "/";
    QDir().mkpath(served.path() + "/Updates/bin");
    QDir().mkpath(program.path() + "/bin");
    // A free port is found by trying: the server ends at once when its port is taken.
    for (int attempt = 0; attempt < 10 && !running; ++attempt) {
      port = 20000 + static_cast<int>(QRandomGenerator::global()->bounded(30000));
      StartServer();
      for (int i = 0; i < 150 && !running && ServerAlive(); ++i) {
        running = PortAnswers();
        if (!running) usleep(20000);
      }
      if (!running) StopServer();
    }
    ASSERT_TRUE(running) << "no FTP server";
    server.host = "127.0.0.1";
    server.port = port;
  }
  void TearDown() override { StopServer(); }

  void StartServer() {
    const std::string portText = std::to_string(port), root = served.path().toStdString();
    const char* argv[] = {kPython, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", portText.c_str(), "-d", root.c_str(),
                          "-u", "licensevx", "-P", "Kq713-wn", nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn(&serverPid, kPython, &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
  }
  bool ServerAlive() { return serverPid > 0 && waitpid(serverPid, nullptr, WNOHANG) == 0; }
  void StopServer() {
    if (serverPid <= 0) return;
    kill(serverPid, SIGKILL);
    waitpid(serverPid, nullptr, 0);
    serverPid = -1;
  }
  bool PortAnswers() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  void Serve(const std::string& name, const std::string& text) {
    std::ofstream(serverRoot + "Updates/" + name, std::ios::binary) << text;
  }
  void Local(const std::string& name, const std::string& text, int month, int day) {
    const std::string path = programFolder + name;
    std::ofstream(path, std::ios::binary) << text;
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    const time_t when = timegm(&t);
    const utimbuf times{when, when};
    utime(path.c_str(), &times);
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("(missing)");
  }
  UpdateOutcome Run() {
    std::atomic<bool> cancel{false};
    return RunSoftwareUpdate(server, programFolder, [this](const std::string& s) { statuses.push_back(s); }, cancel);
  }

  QTemporaryDir served, program;
  std::string serverRoot, programFolder;
  pid_t serverPid = -1;
  bool running = false;
  int port = 0;
  UpdateServer server;
  std::vector<std::string> statuses;
};

TEST_F(UpdateClientTest, FetchesMissingAndOlderFilesAndMarksTheRest) {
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
  EXPECT_EQ(o.message, "Download successful. Installation will begin when you exit the program.\nDo you want to exit now?");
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
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Opening bin/older.dat ..."), statuses.end());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(programFolder + "Updates/bin/older.dat.part")));
}

TEST_F(UpdateClientTest, SizeErrorsUpToDateListsAndFailuresGiveTheirTexts) {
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
  EXPECT_EQ(o.message, "No software updates are necessary.\nYour current files have been verified to be up to "
                       "date.\nPlease try again next week.");

  Serve("UpdateList.txt", "SourcePath bin\\b.dat\r\nDestPath bin\\b.dat\r\nFileInfo 0 20261201 5\r\n");
  o = Run();
  EXPECT_EQ(o.message, "Error: bin/b.dat specified in UpdateList not found on server.\nDownload aborted.");

  QFile::remove(served.path() + "/Updates/UpdateList.txt");
  o = Run();
  EXPECT_EQ(o.message, "No UpdateList File Found on Remote Server.\nThis can be due to network timeout or missing "
                       "file.\nPlease try again later.");

  server.password = "wrong";
  EXPECT_EQ(Run().message, "Update Failed.\nCan't get FTP connection (no internet or no server)");
  StopServer();
  server.password = "Kq713-wn";
  EXPECT_EQ(Run().message, "Update Failed.\nCan't get FTP connection (no internet or no server)");
}

}  // namespace
}  // namespace quorra
