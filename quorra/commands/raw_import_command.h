#pragma once
// Import of a raw image file of another instrument into the live buffers, with the options of
// data/raw_import.h; a step of the "Import Raw Data..." command.
#include <string>

#include "platform/window_handle.h"

namespace quorra {

// Imports the raw file `path` into buffers `buffer`, `buffer` + 1, ... with g_rawImportOptions;
// buffer `buffer` is named `name` when the file's images are read. Every image is read before a
// buffer changes: a file that cannot be opened or read (reported) leaves the buffers' sizes, samples
// and names as they were. `images` receives how many buffers the file takes (also when it could not be read, so the
// next file goes after them) and `loaded` whether any buffer received an image. Returns false when the command is to
// stop (the file cannot be opened, is too small, or no buffer is left).
bool ImportRawFile(WindowHandle owner, int buffer, const std::string& path, const std::string& name, int& images,
                   bool& loaded);

}  // namespace quorra
