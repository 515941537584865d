// Counts this process's threads that carry the simulated firmware's name.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace sim {

inline int CountThreadsNamed(const std::string& name)
{
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

// The firmware threads once the count has reached `expected`, or after thirty seconds (a loaded
// sanitizer run starts and ends threads slowly). A joined
// thread's entry can stay listed for a moment after the join returns (the kernel wakes the joiner
// before it has taken the thread off the list), so a count right after a join can be one too high.
inline int FirmwareThreads(int expected, const std::string& name = "tarvix-fw")
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int count = CountThreadsNamed(name);
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = CountThreadsNamed(name);
  }
  return count;
}

}  // namespace sim
