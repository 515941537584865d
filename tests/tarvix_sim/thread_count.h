// Counts this process's threads that carry the simulated firmware's name.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace sim {

inline int FirmwareThreads(const std::string& name = "tarvix-fw") {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

}  // namespace sim
