/*
 * Gives the shared window pointer its storage, empty from program start.
 */
#include "control/buffer_assign_window.h"

namespace quorra {

BufferAssignWindow* g_bufferAssignDlg = nullptr;

}  // namespace quorra
