#pragma once
// The buffer-change command: the current buffer moves to another record, with the questions,
// the controller's group enable, the acquisition pump and the windows that follow it.

namespace quorra {

// Current buffer.
void SetCurrentBuffer(int index, bool askCopy);

}  // namespace quorra
