/*
 * Reads one character at a time and checks the length before each append, so the string stays
 * bounded.
 */
#include "spectroscopy/text_lines.h"

#include <cstdio>

namespace quorra {

TextLineStatus ReadTextLine(FileStream& file, std::string& line, size_t maxLength)
{
  line.clear();
  for (;;) {
    const int c = file.GetChar();
    if (c == EOF) return TextLineStatus::End;
    if (c == '\n') break;
    if (line.size() >= maxLength + 1) return TextLineStatus::TooLong;  // room for a carriage return
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // With maxLength 3, "abc" plus a carriage return passes, while "abcd" is too long.
  return line.size() > maxLength ? TextLineStatus::TooLong : TextLineStatus::Line;
}

}  // namespace quorra
