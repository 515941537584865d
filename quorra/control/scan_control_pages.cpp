/*
 * Defines the global page pointer, which starts out null.
 */
#include "control/scan_control_pages.h"

namespace quorra {

ScanControlPages* g_scanControlPages = nullptr;

}  // namespace quorra
