#pragma once
// The recorder's files, ".xt1" (point spectroscopy) and ".xts" (electrochemistry): keyword lines
// with, in the data form, binary or text blocks of samples and time stamps; the settings form
// carries only the slots' choice, colours and display windows.
#include <string>

#include "platform/file_stream.h"
#include "spectroscopy/xt_recorder.h"

namespace quorra {

// Results of LoadXtFile besides 0 and -1.
inline constexpr int kXtFileUnreadable = -10;     // ended before "last_entry", or a line too long
inline constexpr int kXtFileWrongSoftware = -11;  // the software line lacks "2002"

// Writes the data form (withData, the path then enters the kind's recent-file list) or the
// settings form, through the checked write. 0 written, -1 the file cannot be written (the old
// file stays, the recording stays unsaved and `reason` gets the system's words).
int SaveXtFile(XtRecorder& rec, const std::string& path, bool withData, std::string* reason = nullptr);

// Reads a file of either form and of any older version. 0 read; -1 the file cannot be opened, a
// slot number outside 0..23, or an old file's profile cannot be loaded; kXtFileUnreadable,
// kXtFileWrongSoftware. What was read before a failure stays.
int LoadXtFile(XtRecorder& rec, const std::string& path, bool withData);

// The slot an old file names through the profile "Plots/" + name + the recorder's profile
// extension; 0, or -1 with "unable to load >name<" when the profile cannot be opened.
int LoadProfileChannel(XtRecorder& rec, const std::string& name, int& slot);

// The recent-file list of the spectroscopy viewers of the kind (shared with the curve files): a
// path already listed changes nothing; otherwise it becomes the first entry.
void AddToXtFileHistory(int kind, const char* path);

}  // namespace quorra
