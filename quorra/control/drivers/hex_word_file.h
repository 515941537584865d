// Boot and flash files of the controller hold one hexadecimal 16-bit word per line; the PC-link
// boot loaders and the flash programmers of all three drivers read them the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace quorra {

using FileCloser = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads the next word ("%x", kept to its low 16 bits); false at the end of the file.
inline bool ReadHexWord(std::FILE* file, uint16_t& word)
{
  unsigned value = 0;
  if (std::fscanf(file, "%x", &value) != 1) return false;
  word = static_cast<uint16_t>(value);
  return true;
}

// Counts the lines from the current position to the end (a last line without its line end counts
// too) and rewinds the file for the sender. The senders read one word for each line, so a line
// that holds no word leaves them short of the count: they stop there, as at an early end.
inline int32_t CountLines(std::FILE* file)
{
  int32_t lines = 0;
  int last = '\n';
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (c == '\n') ++lines;
    last = c;
  }
  if (last != '\n') ++lines;
  std::rewind(file);
  return lines;
}

}  // namespace quorra
