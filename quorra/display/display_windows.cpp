/*
 * Defines the one shared set of display window handles, initially all empty.
 */
#include "display/display_windows.h"

namespace quorra {

DisplayWindows g_displayWindows;

}  // namespace quorra
