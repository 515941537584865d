/*
 * Holds the one shared flag record, starting with no change raised.
 */
#include "data/buffer_assign_state.h"

namespace quorra {

BufferAssignState g_bufferAssignState;

}  // namespace quorra
