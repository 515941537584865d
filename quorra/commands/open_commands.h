#pragma once
// The one entry through which image data come from disk into the live buffers: the program's own
// data files (one-file ".STP" and ".DAT" files and the members of split sets, named by a base
// name, an apostrophe and a number), raw images of other instruments and picture files. Every
// command puts the program into the view-only state first.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window_handle.h"

namespace quorra {

struct BufferRecord;

// Command codes.
inline constexpr int kOpenDataCommand = 234;         // "Open Data...", recent files, hand-over, scripts
inline constexpr int kImportImageCommand = 108;      // "Import Image (bmp,jpg,tif)"
inline constexpr int kImportRawDataCommand = 40002;  // "Import Raw Data..."
inline constexpr int kLoadDataCommand = 118;         // the scripting method LoadData

// Open options, shown as check boxes of the open dialog's preview panel. g_fitDiskData and
// g_loadAllImages live with the data file reader (data/data_file.h).
extern bool g_forceContrastAdjust;  // "Force Contrast Adjust": fit the display window after loading

// `owner` owns the reader's error boxes; `path` is a full file path, or empty or null for a file
// dialog. Returns 0, or -1 when a file of Open Data cannot be loaded.
int OpenDataFileCommand(int code, WindowHandle owner, const char* path);

// Open command entry: loads with the program's open options and prepares every loaded buffer.
// count receives the number of buffers loaded. 1, 0 on failure, or kLoadDeclined (nothing
// prepared, nothing changed).
int LoadFileIntoBuffers(WindowHandle parent, int first, const char* drive, const char* folder, const char* name,
                        int& count);

// Loads the data file the current image buffer is named after from drive + folder into the
// buffers from the current one on (the stored points cleared first) and refreshes what shows
// them; false after "file not found" (owned by `messageOwner`), or without a message when the
// user declined reconfiguring the buffers for it.
bool LoadCurrentBufferFile(WindowHandle owner, WindowHandle messageOwner, const char* drive, const char* folder);

// Position of the first apostrophe of the name; -1 for an empty name or none.
int FindApostrophe(const char* name);
// Ends the record's name at an apostrophe above position 0, dropping the blanks directly before
// it (the first character always stays).
void CutNameAtApostrophe(BufferRecord& record);

}  // namespace quorra
