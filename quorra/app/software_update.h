#pragma once
// The update list of the software update ("UpdateList.txt"): its lines, the check of each listed
// file's date against the date it must have, the marking of files that are up to date, and the
// installation batch written at exit from the local copy of the list. Paths from the server are
// taken only when they stay inside the folders they are meant for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorra {

// Limits of the list format: a line of at most 254 characters, a key of at most 51, a value of at
// most 255; lines shorter than 10 characters (the line break included) carry nothing.
inline constexpr size_t kUpdateLineLimit = 254;
inline constexpr size_t kUpdateKeyLimit = 51;
inline constexpr size_t kUpdateValueLimit = 255;

struct UpdateListEntry {
  std::string key;
  std::string value;
};

// One line with its line break (if any). Nothing for a line to pass over: too short, longer than
// the limits, or without a key and a value.
std::optional<UpdateListEntry> ParseUpdateListLine(std::string_view line);

enum class UpdateKey { Other, SourcePath, DestPath, FileInfo, InstallToSystem, ExecuteFile };
// Keys are matched as substrings of the key word, the first match in this order winning:
// "SourcePath", "DestPath", "FileInfo", "ExecuteFile", "InstallToSystem".
UpdateKey KindOfUpdateKey(const std::string& key);

// A listed path (backslashes allowed) as a path relative to a folder, with '/': empty when it is
// absolute, names a drive, is empty or has a ".." component.
std::string SafeUpdatePath(const std::string& listed);

// "FileInfo" values: a number not used, the required date YYYYMMDD, the size in bytes or -1. A
// value with fewer than three numbers keeps the size given (the last one read in this pass).
struct UpdateFileInfo {
  int32_t date = 0;
  int32_t size = -1;
};
UpdateFileInfo ParseUpdateFileInfo(const std::string& value, int32_t sizeBefore);

// The last-write date of folder + relative in universal time as YYYYMMDD; nothing when the path
// does not exist. A folder is found but has no date (0).
std::optional<int32_t> FileDateUtc(const std::string& folder, const std::string& relative);

// The scan of the local list: the files to fetch, in list order, with the "FileInfo" lines of files
// that are up to date marked with '-' in place.
class UpdateListScan {
 public:
  struct Fetch {
    std::string source;  // relative to the program folder, '/' separated
    std::string remote;  // below the server's "Updates" folder, '/' separated
    int32_t expectedSize = -1;
  };
  explicit UpdateListScan(std::string listText) : m_text(std::move(listText)) {}
  // The next file that is missing or older than required, or nothing at the end of the list.
  // Pairs whose paths would leave their folders are passed over and named in Refused() as
  // "source -> remote", in list order: a path that is absolute or climbs out, and a source whose
  // folders below "Updates/", "Backup/" or the program folder lead elsewhere through a link. The
  // folders of a file returned may then be made (MakeFolderLevels) below each of the three.
  std::optional<Fetch> Next(const std::string& programFolder);
  const std::string& Text() const { return m_text; }
  const std::vector<std::string>& Refused() const { return m_refused; }

 private:
  std::string m_text;
  size_t m_position = 0;
  std::string m_source, m_remote;
  int32_t m_size = -1;
  std::vector<std::string> m_refused;
};

// The installation batch "zmove.bat" written at exit from the local list, line by line as the
// program writes it (CR LF line ends): the cd line, then per "FileInfo" the move of the old file into
// "backup\" and of the new one into place, controls and "InstallToSystem" files copied into the
// system folder and registered (for the newer or older system family), "ExecuteFile" lines as they
// stand. The batch is carried out by quorra-zmove, never by a shell.
std::string BuildInstallBatch(const std::string& listText, const std::string& programFolder, bool newerFamily);

// The whole content of a file, read as bytes; nothing when it cannot be opened. Writing: false
// when the file cannot be created or a write falls short.
std::optional<std::string> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& bytes);

// Folders of the update. The real path of an existing folder, links resolved, with a final '/'.
std::optional<std::string> RealFolderPath(const std::string& path);
// The folder levels of the directory part of `relative` ('/' separated) made below `base`.
void MakeFolderLevels(const std::string& base, const std::string& relative);
// Asked before anything is made: every level of the directory part of base + relative that exists,
// links resolved, lies inside base, so the levels still missing would be made inside it too. A base
// that does not exist has nothing made below it and passes.
bool FolderPartInside(const std::string& base, const std::string& relative);

// The failure message of the installation.
inline constexpr const char* kInstallFailedText =
    "Unable to update program.\nPlease copy all files from the 'Updates' folder\ninto the Tarvix program "
    "folder.\nThen restart Tarvix.";

// The installation at exit: the batch from the local list "Updates/UpdateList.txt" written to
// "zmove.bat" in the program folder, and `helper` (quorra-zmove) started on it with this process's
// id, to carry it out once the program has ended. False, after the failure message, when the list
// cannot be read, the batch cannot be written or the helper cannot be started.
bool InstallPendingUpdate(const std::string& programFolder, const std::string& helper);

// At the next start: the failure message once when the last installation reported a failure (its
// report, "Updates/zmove.log", is then renamed "zmove.log.shown"). True when it was shown.
bool ReportFailedInstallation(const std::string& programFolder);

}  // namespace quorra
