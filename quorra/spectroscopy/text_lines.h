#pragma once
// The line reader of the spectroscopy files: characters up to a line feed, a carriage return
// before it dropped.
#include <cstddef>
#include <string>

#include "platform/file_stream.h"

namespace quorra {

enum class TextLineStatus {
  Line,     // a complete line
  TooLong,  // more than `maxLength` characters before the line feed
  End,      // the end of the file came before a line feed
};

TextLineStatus ReadTextLine(FileStream& file, std::string& line, size_t maxLength);

}  // namespace quorra
