#pragma once
// The "active" cursor: with it on, moving cursor 1 of a live page sets the swept output to the
// value under the cursor, so that the operator can park the instrument at a point of the curve.
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// After a cursor move: unless the page is view-only, with active_cursor on and cursor 1 inside the
// sweep, the x of cursor 1's point in the current buffer of the selected channel is applied: as
// the AC-mode controller's frequency (truncated to an integer) for an AC-mode frequency sweep,
// otherwise as the value of output 1, which goes to the controller. True when a value was applied.
bool ApplyActiveCursorValue(SpectroscopyPage& page);

}  // namespace quorra
