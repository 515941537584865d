#pragma once
// Writes that fail the way a full disk fails them. While a FileSizeLimit lives, no file of the
// process may grow past the given size: a write beyond it fails with EFBIG ("File too large")
// instead of ending the process. Unlike a folder made read-only, this stops root as well, so a
// test can show that the file that was there is left as it was.
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>

namespace quorra::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    getrlimit(RLIMIT_FSIZE, &kept_);
    keptHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, kept_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &kept_);
    std::signal(SIGXFSZ, keptHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit kept_{};
  void (*keptHandler_)(int) = nullptr;
};

// The bytes of a file, empty when it cannot be read.
inline std::string FileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quorra::test
