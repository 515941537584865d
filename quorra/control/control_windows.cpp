/*
 * Defines the one shared handle set, which starts with every handle empty.
 */
#include "control/control_windows.h"

namespace quorra {

ControlWindows g_controlWindows;

}  // namespace quorra
