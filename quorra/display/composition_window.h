#pragma once
// What the layout editor does to the windows of a composition: normalising one window, adding
// one, and the sizing and alignment commands over all windows of a composition.
#include "data/window_layout.h"

namespace quorra {

// For a window whose frame is shown: a negative frame or image left becomes 0, a bottom above
// the height (bottom below the height, counted upwards) becomes the height.
void NormalizeCompositionWindow(int composition, int window);

// The first window of the composition without a frame gets a frame and an image, its stored
// geometry brought within the area value by value (x 0 .. 1260, y 20 .. 1004, width 20 .. 1280,
// height 20 .. 1024); its index, or -1 when all 20 windows are framed.
int AddCompositionWindow(WindowComposition& table, int composition);
// Every framed window's width becomes its height.
void MakeCompositionSquare(WindowComposition& table, int composition);
// Every framed window takes window 1's frame size, and every window with an image its image size
// when window 1 has one; nothing when window 1 has no frame.
void MakeCompositionEqualToFirst(WindowComposition& table, int composition);
// Windows near window 1's column or row line up below or beside their predecessor with `gap`
// pixels between them, then every pair of nearby windows shares its left or bottom.
void AlignCompositionToFirst(WindowComposition& table, int composition, int gap);

}  // namespace quorra
