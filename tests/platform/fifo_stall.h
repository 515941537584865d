#pragma once
// A fifo that stalls a reader that waits on it: without a writer its open waits, with a writer that
// sends nothing its reads wait. FinishesPromptly runs a step on a thread of its own and, when the
// step has not returned in time, releases the fifo, so that a test of a stalled reader fails
// instead of hanging.
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quorra::test {

class StallingFifo {
 public:
  // `withWriter`: a writer holds the fifo open without sending anything.
  StallingFifo(const std::string& path, bool withWriter) : path_(path)
  {
    ::mkfifo(path.c_str(), 0600);
    // Opening a fifo for reading and writing does not wait for a peer.
    if (withWriter) writer_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~StallingFifo()
  {
    if (writer_ >= 0) ::close(writer_);
    ::unlink(path_.c_str());
  }
  StallingFifo(const StallingFifo&) = delete;
  StallingFifo& operator=(const StallingFifo&) = delete;

  // Whether `step` returned within `seconds`. When it did not, a writer comes and goes (or the
  // held one leaves), which ends the stalled open or read with the end of the data, and the step
  // is waited for.
  bool FinishesPromptly(const std::function<void()>& step, double seconds = 5.0)
  {
    std::future<void> done = std::async(std::launch::async, step);
    if (done.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready) {
      done.get();
      return true;
    }
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      if (writer_ >= 0) {
        ::close(writer_);
        writer_ = -1;
      } else if (const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        ::close(fd);
      }
    }
    done.get();
    return false;
  }

 private:
  std::string path_;
  int writer_ = -1;
};

}  // namespace quorra::test
