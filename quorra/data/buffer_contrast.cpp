/*
 * Adjusts one buffer and those the two page boxes add in a single pass over the live bank, so a
 * buffer that meets several conditions is still adjusted once.
 */
#include "data/buffer_contrast.h"

#include "data/buffer_banks.h"
#include "display/rendering.h"
#include "display/services.h"

namespace quorra {

void AutoAdjustBufferDisplays(int buffer)
{
  if (buffer < 0 || buffer >= MaxBuffers) return;
  MarkGroupRenderingChanged();
  const bool onScreen = display().AdjustAllOnScreen();
  const bool inGroup = display().AdjustAllInGroup();
  const int32_t group = g_bufferTable[buffer]->Group_id;
  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& r = *g_bufferTable[i];
    if (i == buffer || (onScreen && r.on_screen) || (inGroup && r.Group_id == group)) AutoAdjustDisplayWindow(r);
  }
}

}  // namespace quorra
