#include "control/group_reset.h"

#include <mutex>

#include "data/buffer_banks.h"

namespace quorra {

void ResetBufferGroups()
{
  // The rows and columns of live buffers change: the pump must not be writing meanwhile.
  std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
  g_scanSettings.uniform_groups = 1;
  g_scanSettings.buffer_mode = 0;
  g_scanSettings.buffer_arg_1 = 0;
  const int32_t columns = g_bufferTable[0]->samples_x;
  for (int i = 1; i < MaxBuffers; ++i) {
    g_bufferTable[i]->samples_x = columns;
    g_bufferTable[i]->samples_y = columns;
  }
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->Group_id = i;
  LimitBufferCountToMemory();
  AlignBufferCountToGroupSize();
}

}  // namespace quorra
