#include "control/group_enable.h"

#include "control/controller_base.h"
#include "data/buffer_banks.h"

namespace quorra {

int32_t g_highVoltageOn = 0;

void EnableGroupOnController(int buffer) {
  if (g_viewMode.load() != 0 || buffer < 0 || buffer >= MaxBuffers) return;
  const int32_t group = g_bufferTable[buffer]->Group_id;
  const int count = LoadBufferCount();
  for (int b = 0; b < count && b < MaxBuffers; ++b) {
    if (g_bufferTable[b]->Group_id == group) g_bufferTable[b]->controller_enabled = 1;
  }
  g_controller->SendBufferParameters(buffer);
}

}  // namespace quorra
