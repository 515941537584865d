#pragma once
// The framework's plain message box and the text hand-off to the clipboard.
#include "platform/window_handle.h"

namespace quorra {

// 1 when the text is on the clipboard as plain text; 0 for an empty text or without a clipboard.
int CopyTextToClipboard(const char* text, WindowHandle owner);

// The framework's plain message box: caption the application title, no owner.
int ShowFrameworkMessage(const char* text, bool systemModal = false);

}  // namespace quorra
