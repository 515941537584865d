#pragma once
// Calls that other threads hand to the user-interface thread. The acquisition worker never waits
// for the UI: it queues a call carrying its data by value and goes on. With a Qt application
// running, the queue is drained by a queued call on the application object; GUI-free tests
// drain it themselves.
#include <functional>

namespace quorra {

// Any thread. Calls run in the order they were posted.
void PostToUi(std::function<void()> call);
// UI thread: runs every call queued so far; returns how many ran.
int DrainUiCalls();
// Forgets queued calls (tests).
void DiscardUiCalls();
// Whether the caller runs on the user-interface thread (the application's, else the one that
// started the program).
bool OnUiThread();

}  // namespace quorra
