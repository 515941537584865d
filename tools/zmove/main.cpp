// quorra-zmove BATCH [PID]: waits until the program with PID has ended, then carries out the
// installation batch it wrote, and leaves its report in the program folder's "Updates/zmove.log"
// for the next start.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <signal.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "zmove.h"

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::cerr << "usage: quorra-zmove BATCH [PID]\n";
    return 2;
  }
  if (argc >= 3) {
    // The program's files can be replaced only once it has ended; a program that does not end
    // within a minute keeps its files.
    const pid_t pid = static_cast<pid_t>(std::atol(argv[2]));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid > 0 && (kill(pid, 0) == 0 || errno == EPERM)) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::cerr << "quorra-zmove: the program did not end\n";
        return 3;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "quorra-zmove: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const quorra::InstallOutcome outcome = quorra::CarryOutInstallBatch(text.str());
  // The batch lies in the program folder: the report goes beside the downloads there.
  std::string folder = argv[1];
  const size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  std::ofstream report(folder + quorra::kInstallReportName, std::ios::binary | std::ios::trunc);
  for (const std::string& line : outcome.report) {
    report << line << "\r\n";
    std::cerr << line << "\n";
  }
  return outcome.ok ? 0 : 1;
}
