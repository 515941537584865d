// The controller's debug texts are shown through this small layer instead of a window: by default
// on standard error, or by a handler the host installs. Like the modal box it replaces, showing a
// text holds the calling thread only until the handler returns.
#pragma once

using DebugBoxHandler = void (*)(const char* text, const char* caption);

// Installs the handler; nullptr restores the default (standard error).
void SetDebugBoxHandler(DebugBoxHandler handler);
// Shows one text with the caption "Debug".
void ShowDebugBox(const char* text);
