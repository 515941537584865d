#pragma once
// What the 500 ms acquisition timer runs on every tick: first the end-of-frame step (automatic
// contrast, the scheduled save, the move to the next buffer group, the frame count and the
// restart of the scan), then the deferred action posted through g_deferredAction.
#include <cstdint>

#include "data/deferred_action.h"

namespace quorra {

// Set when the user stops a scan while a save is scheduled (the stop offers the partial frame
// itself); cleared when a scan starts. While set no scheduled save runs and none is scheduled.
extern int32_t g_scanStopped;

// timerTick 1 from the timer; 0 from a poster that wants the action at once.
void ProcessDeferredAction(int timerTick);
// The end-of-frame step, run by the timer before ProcessDeferredAction(1).
void AdvanceScanFrame();
// The exit-time step: the live spectroscopy pages save and stop, then the timer steps end.
void ShutdownDisplay();

// Back to the start values (tests): no action pending, counters and flags cleared.
void ResetDeferredActions();

}  // namespace quorra
