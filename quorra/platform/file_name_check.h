#pragma once
namespace quorra {

// Removes in place every character a Windows file name may not hold (codes below 16 read as
// signed bytes, so also every code from 128 up, and \ / : * ? " | < >); 1 when nothing was
// removed, else 0. Shows no message: each caller words its own.
int IsValidFileName(char* name);

}  // namespace quorra
