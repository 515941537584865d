// Formatting of the controller's debug texts. The controller sends a printf format with at most one
// 32-bit argument, so the text is checked before it reaches the formatter.
#pragma once

#include <cstdint>

constexpr int kDebugTextMax = 255;

// Formats `text` (its sent length is `length` characters) into `out`, at most 255 characters.
// The last character names the argument's kind: 'e', 'E', 'f', 'g', 'G' a float (the argument
// word's bits), 'c', 'd', 'i', 'o', 'u', 'x', 'X', 'p' an integer. The text is used as a format
// only when that argument was sent and the text holds exactly one conversion of that kind (with
// no '*', '$', %n or %s); otherwise it is shown as it stands.
void FormatDebugText(const char* text, int32_t length, bool hasArgument, int32_t argument,
                     char (&out)[kDebugTextMax + 1]);
