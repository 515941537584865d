#pragma once
// State of the Buffer Assignment window that code outside the window raises; the window's
// 500 ms timer consumes it.
#include <cstdint>

namespace quorra {

struct BufferAssignState {
  // Set to 1 by any code that changed settings the preference set holds; the next timer tick
  // clears it, marks the preference set as changed and shows Buffer Info again.
  int32_t settingsChanged = 0;
};

extern BufferAssignState g_bufferAssignState;

}  // namespace quorra
