#pragma once
// The tip and line icons the heartbeat draws on the image tiles of the current group: each icon
// saves the 32 x 32 pixels beneath it and gives them back when it is taken off.
#include <cstdint>

namespace quorra {

// Takes every drawn icon off, restoring the pixels beneath.
void RemoveTipIcons();
// Draws the icons at the controller's positions (sample coordinates): with the controller's line
// apart from the tip's row, the tip at (tipX, tipY) and the line icon at the live line; else the
// tip at (tipX, liveLine).
void DrawTipIcons(int32_t line, int32_t tipX, int32_t tipY, int32_t liveLine);
// Forgets the icons without restoring (the picture was drawn anew).
void ForgetTipIcons();

}  // namespace quorra
