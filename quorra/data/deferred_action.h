#pragma once
// Screen work posted to the 500 ms acquisition timer, so that it runs once after the user has
// stopped typing or dragging rather than for every change.
#include <cstdint>

namespace quorra {

struct DeferredAction {
  int32_t state = 0;      // 0 nothing pending, 1 run at the next tick, n > 1 wait n - 1 more ticks
  int32_t action = 0;     // action code
  int32_t redrawAll = 0;  // the next redraw of the current buffer redraws every tile
};
extern DeferredAction g_deferredAction;

// The exit that a start made to print posts for the next tick.
inline constexpr int32_t kDeferredExit = 12;

// A later post overwrites an earlier one, except a pending exit: a reply or a buffer change
// posted after it must not leave a print start running for ever.
inline void PostDeferredAction(int32_t state, int32_t action)
{
  if (g_deferredAction.action == kDeferredExit && g_deferredAction.state != 0) return;
  g_deferredAction.action = action;
  g_deferredAction.state = state;
}

// Redraws (codes 1 and 4) leave a pending bring-into-view (2) in place, as it redraws too; it
// only takes the new delay.
inline void PostRedrawAction(int32_t state, int32_t action)
{
  if (g_deferredAction.action == 2)
    g_deferredAction.state = state;
  else
    PostDeferredAction(state, action);
}

// The buffer shown in the first tile of the current composition.
extern int32_t g_firstShownBuffer;

}  // namespace quorra
