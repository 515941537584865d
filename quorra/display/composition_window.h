#pragma once
// What the layout editor does to one window of a composition in the live block.
namespace quorra {

// For a window whose frame is shown: a negative frame or image left becomes 0, a bottom above
// the height (bottom below the height, counted upwards) becomes the height.
void NormalizeCompositionWindow(int composition, int window);

}  // namespace quorra
