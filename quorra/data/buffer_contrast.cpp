#include "data/buffer_contrast.h"

#include "control/control_hooks.h"
#include "data/buffer_banks.h"
#include "display/rendering.h"

namespace quorra {

OptimizingPageHooks& OptimizingHooks()
{
    static OptimizingPageHooks hooks;
    return hooks;
}

void AutoAdjustBufferDisplays(int buffer)
{
    if (buffer < 0 || buffer >= MaxBuffers)
        return;
    OptimizingPageHooks& h = OptimizingHooks();
    CallHook(h.markGroupRenderingChanged);
    const bool onScreen = CallHook(h.adjustAllOnScreen, false);
    const bool inGroup = CallHook(h.adjustAllInGroup, false);
    const int32_t group = g_bufferTable[buffer]->Group_id;
    for (int i = 0; i < MaxBuffers; ++i) {
        BufferRecord& r = *g_bufferTable[i];
        if (i == buffer || (onScreen && r.on_screen) || (inGroup && r.Group_id == group))
            AutoAdjustDisplayWindow(r);
    }
}

}  // namespace quorra
