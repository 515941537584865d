/*
 * Defines the one shared pointer to the image display, initially null.
 */
#include "display/buffer_display_link.h"

namespace quorra {

BufferDisplayLink* g_bufferDisplay = nullptr;

}  // namespace quorra
