#pragma once
// SIGTERM and SIGINT (a desktop logout, Ctrl+C) end the program the way the operator's close does,
// so its settings are written and the controller closed. The signal handler only writes a byte
// into a pipe; a QSocketNotifier on the other end makes the request on the thread that installed
// it, where Qt may be used.
#include <functional>

namespace quorra {

// Catches SIGTERM and SIGINT from now on and calls onRequest (with the signal number) from the
// calling thread's event loop, once per signal received. Replaces an earlier installation.
// False when the pipe or the handlers cannot be set up; the signals then keep their default action.
bool InstallTerminationSignals(std::function<void(int signal)> onRequest);

// Gives both signals their default action back and closes the pipe.
void RemoveTerminationSignals();

}  // namespace quorra
