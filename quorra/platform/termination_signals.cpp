#include "platform/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <QSocketNotifier>

namespace quorra {

namespace {

int g_signalPipe[2] = {-1, -1};

struct Installation {
  std::unique_ptr<QSocketNotifier> notifier;
  std::function<void(int)> onRequest;
};
Installation* g_installation = nullptr;

// Only async-signal-safe calls here: write(2), with errno kept for the interrupted code.
extern "C" void OnTerminationSignal(int signal)
{
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

void SetAction(void (*handler)(int))
{
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls of the program go on as if nothing had happened.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void ServePipe()
{
  unsigned char bytes[16];
  const ssize_t n = read(g_signalPipe[0], bytes, sizeof bytes);
  // The request may end the program and remove the installation: take what it needs first.
  const std::function<void(int)> onRequest = g_installation ? g_installation->onRequest : nullptr;
  for (ssize_t i = 0; i < n && onRequest; ++i) onRequest(bytes[i]);
}

}  // namespace

bool InstallTerminationSignals(std::function<void(int signal)> onRequest)
{
  RemoveTerminationSignals();
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_signalPipe[0] = g_signalPipe[1] = -1;
    return false;
  }
  g_installation = new Installation;
  g_installation->onRequest = std::move(onRequest);
  g_installation->notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(g_installation->notifier.get(), &QSocketNotifier::activated, [] { ServePipe(); });
  SetAction(OnTerminationSignal);
  return true;
}

void RemoveTerminationSignals()
{
  if (g_signalPipe[1] < 0) return;
  SetAction(SIG_DFL);
  delete g_installation;
  g_installation = nullptr;
  close(g_signalPipe[0]);
  close(g_signalPipe[1]);
  g_signalPipe[0] = g_signalPipe[1] = -1;
}

}  // namespace quorra
