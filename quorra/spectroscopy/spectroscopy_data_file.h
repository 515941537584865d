#pragma once
// Spectroscopy data files ".ivs" (point spectroscopy) and ".ech" (electrochemistry): a page's
// settings as key lines and its curves as data blocks. Written without data blocks, the same
// format is the page's settings file.
#include <string>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Results of LoadDataFile.
inline constexpr int kSpsFileCannotOpen = -1;  // also: no profile_name in the file
inline constexpr int kSpsFileOtherProfile = -4;
inline constexpr int kSpsFileProfileMissing = -6;
inline constexpr int kSpsFileOtherScanner = -8;
inline constexpr int kSpsFileUnreadable = -10;
inline constexpr int kSpsFileBadSoftware = -11;

// Writes the page. `withData` 0 writes the settings form; otherwise the data of `bufferIndex`
// (0..77), or of every buffer of the multi-buffer set with `allBuffers`. 0 written; -1 when the
// file cannot be written (through the checked write: the old file stays, the curves stay unsaved
// and `reason` gets the system's words). A page without a profile name is written without its
// profile line, after the warning "profile name =0 !!". A data file written enters the recent
// files of the page's kind unless `noRecentList`.
int SaveDataFile(SpectroscopyPage& page, const std::string& path, bool withData, int bufferIndex, bool allBuffers,
                 bool noRecentList = false, std::string* reason = nullptr);

// Reads a file into the page. `targetBuffer` -1 empties every buffer (once the file's profile and
// scanner were accepted) and keeps the file's buffer ids; 0..77 redirects a single-buffer file
// into that buffer. `otherChannel` is set when the file carried second- or third-channel blocks;
// `selectBuffer` receives the buffer to show or -1. Unless `noRecentList`, the path enters the
// recent files of the page's kind. Returns 0 or one of the codes above.
int LoadDataFile(SpectroscopyPage& page, const std::string& path, int targetBuffer, int* otherChannel,
                 int* selectBuffer, bool noRecentList = false);

// What LoadDataFile would refuse the file with on a page that is not view-only, read from the
// file's header before anything of the page is touched: kSpsFileOtherProfile,
// kSpsFileOtherScanner, or 0 (taken, or failing for another reason that the reading says itself).
// A view-only page refuses nothing. The page is only read.
int LivePageRefusal(SpectroscopyPage& page, const std::string& path);

}  // namespace quorra
