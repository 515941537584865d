#pragma once
// Automatic contrast of a buffer and, as the "Optimizing" page of the Data Rendering frame asks,
// of the buffers on screen or of the buffer's group.
namespace quorra {

// Fits the display window of `buffer` to its data and, by the page's boxes, that of every live
// buffer on screen or of the same group.
void AutoAdjustBufferDisplays(int buffer);

}  // namespace quorra
