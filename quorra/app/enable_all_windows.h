#pragma once
// Locks (0) or frees (non-zero) every window of the program at once, around a modal operation that
// must not be disturbed: the main window and its tool frames, every modeless window that exists,
// and the setup sheet only while it is visible.
#include <cstdint>

namespace quorra {

void EnableAllWindows(int32_t enable);

}  // namespace quorra
