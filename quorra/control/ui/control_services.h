#pragma once

namespace quorra {

// Registers what the instrument-control windows serve of the control services; the main window's
// control frames must exist.
void InstallControlServices();

}  // namespace quorra
