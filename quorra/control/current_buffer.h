#pragma once
// The buffer-change command: the current buffer moves to another record, with the questions,
// the controller's group enable, the acquisition pump and the windows that follow it.

namespace quorra {

// Current buffer.
void SetCurrentBuffer(int index, bool askCopy);

// Buffer `index` (0 .. 29) becomes the current buffer and nothing more happens to it: no question,
// no redraw, nothing sent to the controller. The control frames take its microscope mode into
// their titles, and the acquisition pump reads it from now on.
void TakeCurrentBuffer(int index);

}  // namespace quorra
