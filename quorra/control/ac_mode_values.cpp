/*
 * Gives the AC mode globals their single, zero-initialised storage.
 */
#include "control/ac_mode_values.h"

namespace quorra {

AcModeValues g_acModeValues = {};
// Null at startup; test before dereferencing.
CACModeDlg* g_acModeWindow = nullptr;

}  // namespace quorra
