/*
 * Copies names forward between neighbours only: buffers 0 to 2 with groups 5, 5, 7 leave buffer
 * 2's name alone, and fewer than two buffers change nothing.
 */
#include "app/group_names.h"

#include <algorithm>
#include <cstring>

#include "data/buffer_banks.h"

namespace quorra {

void PropagateGroupNames(BufferRecord* const* table)
{
  const int32_t count = std::min<int32_t>(g_bufferCount, MaxBuffers);
  for (int32_t i = 1; i < count; ++i) {
    if (table[i]->Group_id == table[i - 1]->Group_id)
      std::memcpy(table[i]->buffername, table[i - 1]->buffername, sizeof table[i]->buffername);
  }
}

}  // namespace quorra
