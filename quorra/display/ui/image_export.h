#pragma once
// The Data Buffers window's copy, export and print commands: the picture of a command goes to the
// clipboard and on into the Bitmap View for export, or through the page-layout dialog to the
// printer. Other windows copy themselves to the clipboard with CopyWindowToClipboard.
#include "platform/window_handle.h"

namespace quorra {

// 32787 the window, 32788 the current image as shown, 32789 without labels, 32831 at one pixel
// per sample, 101 the cut-out: 1 when a picture reached the clipboard, else 0.
int CopyExportImage(int command);
// 32787, 32788, 32789 or 101 (the cut-out, at least 17 pixels inside its frame each way).
void PrintBufferImages(int command);
// Copies the window's client area from (1, 1), one pixel less each way, to the clipboard: 1, or 0
// when the area is smaller than 10 x 10 pixels or the clipboard cannot be opened.
int CopyWindowToClipboard(WindowHandle window);
// The window's client area as far as it lies on the desktop, less 10 pixels at the desktop's right
// edge and 40 at its bottom, to the clipboard; 0 when nothing of it is left or there is no clipboard.
int CopyScreenWindowToClipboard(WindowHandle window);

}  // namespace quorra
