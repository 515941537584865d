#pragma once
// Automatic contrast of a buffer and, as the "Optimizing" page of the Data Rendering frame asks,
// of the buffers on screen or of the buffer's group.
#include <functional>

namespace quorra {

// The "Optimizing" page's check boxes and the rendering marks of the image display; the page and
// the display install their entries when they exist. An empty entry reads as an unchecked box.
struct OptimizingPageHooks {
    std::function<bool()> adjustAllOnScreen;        // check box 1008 "adjust all buffers on screen"
    std::function<bool()> adjustAllInGroup;         // check box 1007 "adjust all buffers in group"
    std::function<void(bool checked)> setAdjustAllInGroup;
    std::function<void()> markGroupRenderingChanged;  // every buffer of the current group re-rendered
};
OptimizingPageHooks& OptimizingHooks();

// Fits the display window of `buffer` to its data and, by the page's boxes, that of every live
// buffer on screen or of the same group.
void AutoAdjustBufferDisplays(int buffer);

}  // namespace quorra
