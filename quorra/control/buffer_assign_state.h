#pragma once
// State of the Buffer Assignment window that code outside the window raises; the window's
// 500 ms timer consumes it.
#include <cstdint>

namespace quorra {

struct BufferAssignState {
  // Set to 1 by any code that changed settings the preference set holds; the next timer tick
  // clears it and marks the preference set as changed.
  int32_t settingsChanged = 0;
  // Set by the scan-control, servo, display-settings and AC-mode pages when the operator edited a
  // value; the heartbeat takes it and refreshes the Buffer Info window.
  int32_t pageEdited = 0;
};

extern BufferAssignState g_bufferAssignState;

}  // namespace quorra
