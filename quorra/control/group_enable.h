#pragma once
// Marking a group as the one whose parameters are live on the controller.
#include <cstdint>

namespace quorra {

// 1 while the scanner's high voltage is switched on.
extern int32_t g_highVoltageOn;

// Unless the program is in VIEW mode: sets controller_enabled of every buffer of that buffer's
// group, sends the buffer's scan parameters, refreshes the scan-control windows and posts a
// redraw.
void EnableGroupOnController(int buffer);

// The current group's parameters become the controller's: every enabled mark cleared, the group
// enabled and sent, the main window's Enable tool shown.
void EnableCurrentGroupAfresh();

}  // namespace quorra
