/*
 * Each test gets its own server process: SetUp picks a random port, spawns the server and probes
 * the port until a connection succeeds, and TearDown kills the process. A test fills the served
 * folder with Serve and the program folder with Local, calls Run, then looks at the outcome,
 * lastStatus and the files through Read. The start, wait and stop methods share serverPid, running
 * and port, so running means something only after WaitForServer. A changed account or password
 * reaches the server through RestartServer, since both go in on its command line.
 */
#pragma once
// An FTP server on 127.0.0.1 (pyftpdlib) serving a temporary folder, and a program folder beside it,
// for the software update's tests.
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
#include <utime.h>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "app/update_client.h"

namespace quorra {

constexpr const char* kPython = "/usr/bin/python3";

class UpdateServerTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The skip returns from SetUp before a process exists; TearDown still runs, and serverPid at
    // -1 makes StopServer return at once.
    if (std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0)
      GTEST_SKIP() << "python3-pyftpdlib missing";
    serverRoot = served.path().toStdString() + "/";
    programFolder = program.path().toStdString() + "/";
    QDir().mkpath(served.path() + "/Updates/bin");
    QDir().mkpath(program.path() + "/bin");
    // A free port is found by trying: the server ends at once when its port is taken.
    for (int attempt = 0; attempt < 10 && !running; ++attempt) {
      // Gives 20000 to 49999, as bounded excludes its upper end.
      port = 20000 + static_cast<int>(QRandomGenerator::global()->bounded(30000));
      StartServer();
      WaitForServer();
      if (!running) StopServer();
    }
    ASSERT_TRUE(running) << "no FTP server";
    server.host = "127.0.0.1";
    server.port = port;
    server.account = account;
    server.password = password;
  }
  void WaitForServer()
  {
    running = false;
    // Up to a minute: a server started on a loaded machine may take seconds to listen.
    for (int i = 0; i < 3000 && !running && ServerAlive(); ++i) {
      running = PortAnswers();
      if (!running) usleep(20000);
    }
  }
  // The same port, with the account and password as they are now.
  void RestartServer()
  {
    StopServer();
    running = false;
    // server keeps the port copied in SetUp, so a restart has to get that same port back: up to 50
    // starts, with 100 ms after each failed one.
    for (int attempt = 0; attempt < 50 && !running; ++attempt) {
      StartServer();
      WaitForServer();
      if (!running) {
        StopServer();
        usleep(100000);
      }
    }
    ASSERT_TRUE(running) << "the FTP server did not come back on port " << port;
  }
  void TearDown() override { StopServer(); }

  void StartServer()
  {
    const std::string portText = std::to_string(port), root = served.path().toStdString();
    // The array holds pointers into portText, root, account and password, which must stay alive
    // until posix_spawn returns.
    const char* argv[] = {kPython,      "-m", "pyftpdlib",     "-i", "127.0.0.1",      "-p",   portText.c_str(), "-d",
                          root.c_str(), "-u", account.c_str(), "-P", password.c_str(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn(&serverPid, kPython, &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
  }
  // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, so a server
  // that ended early stops the wait loop at once.
  bool ServerAlive() { return serverPid > 0 && waitpid(serverPid, nullptr, WNOHANG) == 0; }
  void StopServer()
  {
    if (serverPid <= 0) return;
    kill(serverPid, SIGKILL);
    // Waiting after the kill reaps the child, so the process is gone before a restart tries its
    // port.
    waitpid(serverPid, nullptr, 0);
    serverPid = -1;
  }
  bool PortAnswers()
  {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  void Serve(const std::string& name, const std::string& text)
  {
    std::ofstream(serverRoot + "Updates/" + name, std::ios::binary) << text;
  }
  // The file is dated noon UTC of the given day in 2026, whatever the clock and time zone of the
  // machine. The month counts from 1: 3 becomes tm_mon 2, March.
  void Local(const std::string& name, const std::string& text, int month, int day)
  {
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
  // An empty file gives an empty string, so it can be told from one that cannot be opened.
  std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string("(missing)");
  }
  UpdateOutcome Run()
  {
    UpdateProgress progress;
    UpdateOutcome outcome = RunSoftwareUpdate(server, programFolder, progress);
    lastStatus = progress.Status();
    return outcome;
  }

  QTemporaryDir served, program;
  std::string serverRoot, programFolder;
  pid_t serverPid = -1;
  bool running = false;
  int port = 0;
  // The maker's update account, which the server accepts.
  std::string account = "licensevx";
  std::string password = "Kq713-wn";
  UpdateServer server;
  std::string lastStatus;
};

}  // namespace quorra
