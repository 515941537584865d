// Boot and flash files of the controller hold one hexadecimal 16-bit word per line; the PC-link
// boot loaders and the flash programmers of all three drivers read them the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace quorra {

using FileCloser = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads the next word ("%x", kept to its low 16 bits); false at the end of the file.
inline bool ReadHexWord(std::FILE* file, uint16_t& word) {
  unsigned value = 0;
  if (std::fscanf(file, "%x", &value) != 1) return false;
  word = static_cast<uint16_t>(value);
  return true;
}

// Counts the words from the current position to the end and rewinds the file for the sender.
inline int32_t CountHexWords(std::FILE* file) {
  int32_t words = 0;
  uint16_t word = 0;
  while (ReadHexWord(file, word)) ++words;
  std::rewind(file);
  return words;
}

}  // namespace quorra
