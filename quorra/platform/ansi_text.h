#pragma once
// Text is 8-bit Windows-1252 in files, records and the controller's strings; windows show
// Unicode. Convert only where text crosses into or out of a window.
#include <string>
#include <string_view>

#include <QString>

namespace quorra {

// Every byte maps to one character; the five bytes that code page 1252 leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same value, so text survives a
// round trip unchanged.
QString AnsiToQString(std::string_view text);

// Characters outside code page 1252 become '?'.
std::string QStringToAnsi(const QString& text);

// A caption whose first character is meant for the symbol face: its sum (0xE5) and integral (0xF2)
// signs become the Unicode signs, so that no symbol face is needed; the rest as AnsiToQString.
QString SymbolLeadToQString(std::string_view text);

}  // namespace quorra
