#pragma once
// Names shared within buffer groups.

namespace quorra {

struct BufferRecord;

// Walks the live buffers in order and gives each the name of the buffer before it when both have
// the same group id, so every group carries its first buffer's name.
void PropagateGroupNames(BufferRecord* const* table);

}  // namespace quorra
