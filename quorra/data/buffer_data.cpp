#include "data/buffer_data.h"

#include "data/buffer_banks.h"

namespace quorra {

int AnyBufferHasData() {
  const int count = LoadBufferCount();
  for (int b = 0; b < count && b < MaxBuffers; ++b) {
    if (LoadValidCount(*g_bufferTable[b]) > 0) return 1;
  }
  return 0;
}

}  // namespace quorra
