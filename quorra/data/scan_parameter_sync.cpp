/*
 * Goes upward through the table, so parameters pass along a whole run of neighbours sharing one
 * Group_id.
 */
#include "data/scan_parameter_sync.h"

#include "data/buffer_banks.h"

namespace quorra {

void SyncGroupScanParameters()
{
  for (int b = 0; b + 1 < MaxBuffers; ++b) {
    if (g_bufferTable[b]->Group_id == g_bufferTable[b + 1]->Group_id)
      CopyScanParameters(*g_bufferTable[b], *g_bufferTable[b + 1], true);
  }
}

}  // namespace quorra
