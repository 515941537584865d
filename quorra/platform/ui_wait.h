#pragma once
// Pauses of the UI thread that keep the windows painting: events other than user input are
// served while the time runs. On any other thread the pause is a plain sleep.
#include "platform/window_handle.h"

namespace quorra {

// `answering`, when given, is the one window whose own controls (an Abort button) take the
// user's clicks and keys during the pause; every other window's user input stays blocked.
void WaitKeepingWindowsPainted(int milliseconds, WindowHandle answering = nullptr);

}  // namespace quorra
