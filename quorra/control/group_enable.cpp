/*
 * Marks the buffers of one group as enabled, then publishes the pump's snapshot before sending the
 * scan parameters, so that replies find the new marks. EnableGroupOnController only adds marks;
 * EnableCurrentGroupAfresh clears the old ones first.
 */
#include "control/group_enable.h"

#include "app/services.h"
#include "control/controller_base.h"
#include "control/pump_snapshot.h"
#include "control/scan_parameter_handoff.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/deferred_action.h"

namespace quorra {

int32_t g_highVoltageOn = 0;

void EnableGroupOnController(int buffer)
{
  if (g_viewMode.load() == 1 || buffer < 0 || buffer >= MaxBuffers) return;
  const int32_t group = g_bufferTable[buffer]->Group_id;
  const int count = LoadBufferCount();
  for (int b = 0; b < count && b < MaxBuffers; ++b) {
    if (g_bufferTable[b]->Group_id == group) g_bufferTable[b]->controller_enabled = 1;
  }
  // Replies to what is sent from now on are for this group.
  PublishPumpSnapshot();
  SendBufferScanParameters(buffer);
  UpdateScanControlWindow();
  PostRedrawAction(5, 1);
}

void EnableCurrentGroupAfresh()
{
  // In VIEW mode the call after this one returns early, so no buffer stays marked.
  ClearControllerEnabledFlags();
  EnableGroupOnController(g_currentBuffer);
  shell().UpdateEnableTool();
}

}  // namespace quorra
