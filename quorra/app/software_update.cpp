/*
 * Reads an update list, decides which files to fetch and turns the list into a batch file for a
 * helper process. SourcePath and DestPath lines set the current pair and a FileInfo line acts on
 * it, so their order in the list matters. UpdateListScan::Next hands out one file per call and
 * keeps its place between calls, while BuildInstallBatch walks the whole list at once.
 * InstallPendingUpdate writes the batch and starts the helper; ReportFailedInstallation looks for
 * failures in a log afterwards.
 */
#include "app/software_update.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_stream.h"
#include "platform/framework_calls.h"

namespace quorra {

namespace {

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string WithForwardSlashes(std::string path)
{
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The lines of a text, each with its line break; the offset of each line's start.
struct TextLine {
  size_t start = 0;
  std::string_view text;
};
// The views point into text, so it must outlive them and may be changed only in place.
std::vector<TextLine> LinesOf(const std::string& text, size_t from)
{
  std::vector<TextLine> lines;
  while (from < text.size()) {
    const size_t end = text.find('\n', from);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back({from, std::string_view(text).substr(from, next - from)});
    from = next;
  }
  return lines;
}

// Key and value of a line of the installation's reading, where short lines count too.
std::optional<UpdateListEntry> SplitEntry(std::string_view line)
{
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  const size_t keyStart = i;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  if (i == keyStart) return std::nullopt;
  UpdateListEntry entry;
  entry.key.assign(line.substr(keyStart, i - keyStart));
  while (i < line.size() && IsBlank(line[i])) ++i;
  entry.value.assign(line.substr(i));
  if (entry.key.size() > kUpdateKeyLimit || entry.value.size() > kUpdateValueLimit) return std::nullopt;
  return entry;
}

std::string Lower(std::string text)
{
  // tolower is undefined for most negative values, which plain char can hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<UpdateListEntry> ParseUpdateListLine(std::string_view line)
{
  if (line.size() < 10 || line.size() > kUpdateLineLimit + 1) return std::nullopt;
  std::optional<UpdateListEntry> entry = SplitEntry(line);
  if (!entry || entry->value.empty()) return std::nullopt;
  return entry;
}

// Finds the name anywhere in the key, case-sensitively, and the first table entry that matches
// wins: MySourcePath counts as SourcePath.
UpdateKey KindOfUpdateKey(const std::string& key)
{
  struct Known {
    const char* text;
    UpdateKey kind;
  };
  static constexpr Known kKeys[] = {{"SourcePath", UpdateKey::SourcePath},
                                    {"DestPath", UpdateKey::DestPath},
                                    {"FileInfo", UpdateKey::FileInfo},
                                    {"ExecuteFile", UpdateKey::ExecuteFile},
                                    {"InstallToSystem", UpdateKey::InstallToSystem}};
  for (const Known& k : kKeys)
    if (key.find(k.text) != std::string::npos) return k.kind;
  return UpdateKey::Other;
}

// Returns the path with forward slashes, or an empty string when it is refused, so callers test
// for empty. It judges the text alone; links on the disk are left to FolderPartInside.
std::string SafeUpdatePath(const std::string& listed)
{
  const std::string path = WithForwardSlashes(listed);
  if (path.empty() || path.front() == '/') return {};
  if (path.size() >= 2 && path[1] == ':') return {};  // a drive letter
  size_t from = 0;
  while (from <= path.size()) {
    const size_t slash = path.find('/', from);
    const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    // Only a whole part of two dots is refused: a/../b fails, a..b/c passes.
    if (part == "..") return {};
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == '"') return {};  // would break the batch's quoting
  return path;
}

UpdateFileInfo ParseUpdateFileInfo(const std::string& value, int32_t sizeBefore)
{
  UpdateFileInfo info;
  info.size = sizeBefore;
  int unused = 0, date = 0, size = 0;
  // %i also takes hexadecimal and octal forms, so a leading zero changes the value. From 1 20 300
  // the date is 20 and the size 300; without a third number the size stays sizeBefore.
  const int fields = std::sscanf(value.c_str(), "%i %i %i", &unused, &date, &size);
  if (fields >= 2) info.date = date;
  if (fields >= 3) info.size = size;
  return info;
}

std::optional<int32_t> FileDateUtc(const std::string& folder, const std::string& relative)
{
  const std::string path = folder + relative;
  struct stat s;
  if (stat(path.c_str(), &s) != 0) return std::nullopt;
  const size_t slash = relative.find_last_of('/');
  const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
  // A folder or a dot name counts as date 0, older than a positive listed date, so Next does not
  // skip it as current.
  if (S_ISDIR(s.st_mode) || (!name.empty() && name.front() == '.')) return 0;
  std::tm utc{};
  gmtime_r(&s.st_mtime, &utc);
  // Packs the day into one number that compares in calendar order: tm_year 100, tm_mon 1 and
  // tm_mday 9 give 20000000 + 200 + 9 = 20000209.
  return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

std::optional<UpdateListScan::Fetch> UpdateListScan::Next(const std::string& programFolder)
{
  m_size = -1;  // each pass starts without a size
  for (const TextLine& line : LinesOf(m_text, m_position)) {
    // Moved past the line before it is handled, so the call after a returned Fetch resumes with
    // the next line.
    m_position = line.start + line.text.size();
    const std::optional<UpdateListEntry> entry = ParseUpdateListLine(line.text);
    if (!entry) continue;
    switch (KindOfUpdateKey(entry->key)) {
      case UpdateKey::SourcePath:
        m_source = entry->value;
        break;
      case UpdateKey::DestPath:
        m_remote = WithForwardSlashes(entry->value);
        break;
      case UpdateKey::FileInfo: {
        const UpdateFileInfo info = ParseUpdateFileInfo(entry->value, m_size);
        m_size = info.size;
        const std::string source = SafeUpdatePath(m_source), remote = SafeUpdatePath(m_remote);
        // Asked before the file's date is read or any folder is made for it.
        const auto leadsElsewhere = [&programFolder](const std::string& relative) {
          for (const std::string& base : {programFolder + "Updates/", programFolder + "Backup/", programFolder})
            if (!FolderPartInside(base, relative)) return true;
          return false;
        };
        // A refused pair is noted as m_source and m_remote hold it, and the scan goes on. The disk
        // test comes last, so it sees only a path that passed the text test.
        if (source.empty() || remote.empty() || leadsElsewhere(source)) {
          m_refused.push_back(m_source + " -> " + m_remote);
          break;
        }
        const std::optional<int32_t> date = FileDateUtc(programFolder, source);
        // An equal date counts as current; a file that does not exist has no date and is fetched.
        if (date && *date >= info.date) {
          // A line that starts with FileInfo now starts with -ileInfo, a key KindOfUpdateKey does
          // not know, so a batch built from this text leaves the file out. The length is
          // unchanged, which keeps offsets and views valid.
          m_text[line.start] = '-';
          break;
        }
        return Fetch{source, remote, info.size};
      }
      default:
        break;
    }
  }
  return std::nullopt;
}

std::string BuildInstallBatch(const std::string& listText, const std::string& programFolder, bool newerFamily)
{
  std::string batch = "cd \"" + programFolder + "\"\r\n";
  auto line = [&batch](const std::string& text) { batch += text + "\r\n"; };
  auto installToSystem = [&](const std::string& file) {
    if (newerFamily) {
      line("copy /Y \"" + file + "\" %SYSTEMROOT%\\system32\\\"" + file + "\"");
      line("%SYSTEMROOT%\\system32\\regsvr32 /s \"" + file + "\"");
    } else {
      line("copy /Y \"" + file + "\" %SYSTEMROOT%\\system\\" + file);
      line("%SYSTEMROOT%\\system\\regsvr32 /s \"" + file + "\"");
    }
  };
  std::string source, destination;
  for (const TextLine& l : LinesOf(listText, 0)) {
    const std::optional<UpdateListEntry> entry = SplitEntry(l.text);
    if (!entry) continue;
    switch (KindOfUpdateKey(entry->key)) {
      case UpdateKey::SourcePath:
        source = entry->value;
        break;
      case UpdateKey::DestPath:
        destination = entry->value;
        break;
      case UpdateKey::FileInfo:
        // A pair that would reach outside the program folder is not installed.
        if (SafeUpdatePath(source).empty() || SafeUpdatePath(destination).empty()) break;
        // The old file has to leave for backup first, since the next move puts the new one under
        // the same name.
        line("move /Y \"" + destination + "\" \"backup\\" + destination + "\" ");
        line("move /Y \"updates\\" + source + "\" \"" + destination + "\"");
        if (Lower(destination).find(".ocx") != std::string::npos) installToSystem(destination);
        break;
      case UpdateKey::ExecuteFile:
        line(entry->value);
        break;
      case UpdateKey::InstallToSystem:
        installToSystem(entry->value);
        break;
      default:
        break;
    }
  }
  return batch;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char block[4096];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
  return WriteFileChecked(path, bytes, false);
}

std::optional<std::string> RealFolderPath(const std::string& path)
{
  // With a null buffer realpath allocates the result, which is freed below; it fails for a path
  // that does not exist.
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string folder(real);
  std::free(real);
  // The closing slash makes prefix tests stop at folder borders: /app/data2/ does not begin with
  // /app/data/.
  if (folder.back() != '/') folder += '/';
  return folder;
}

// Makes the folders above the file, outermost first: sub/x/a.dll gives sub/ and sub/x/ under base,
// which must end in a slash. For a level that exists mkdir fails and the loop goes on.
void MakeFolderLevels(const std::string& base, const std::string& relative)
{
  const size_t last = relative.find_last_of('/');
  if (last == std::string::npos) return;
  std::string path = base;
  size_t from = 0;
  while (from < last) {
    const size_t slash = relative.find('/', from);
    path += relative.substr(from, slash - from) + "/";
    mkdir(path.c_str(), 0755);
    from = slash + 1;
  }
}

// Follows the folder part of relative one level at a time and compares each real path with that of
// base, so a link that leads out is noticed. A base that does not resolve gives true.
bool FolderPartInside(const std::string& base, const std::string& relative)
{
  const std::optional<std::string> real = RealFolderPath(base);
  if (!real) return true;
  const size_t last = relative.find_last_of('/');
  if (last == std::string::npos) return true;
  std::string path = base;
  size_t from = 0;
  while (from < last) {
    const size_t slash = relative.find('/', from);
    path += relative.substr(from, slash - from) + "/";
    struct stat s;
    // Below a level that does not exist nothing exists yet: the rest is made inside.
    if (lstat(path.c_str(), &s) != 0) return true;
    const std::optional<std::string> level = RealFolderPath(path);
    // lstat also sees a link whose target is missing; such a level has no real path and is
    // refused.
    if (!level || level->rfind(*real, 0) != 0) return false;
    from = slash + 1;
  }
  return true;
}

// True means the helper was started, not that the files were moved; at that point only the batch
// has been written.
bool InstallPendingUpdate(const std::string& programFolder, const std::string& helper)
{
  const std::optional<std::string> list = ReadWholeFile(ResolvePathCase(programFolder + "Updates/UpdateList.txt"));
  if (!list) {
    ShowFrameworkMessage(kInstallFailedText);
    return false;
  }
  const std::string batchPath = programFolder + "zmove.bat";
  if (!WriteWholeFile(batchPath, BuildInstallBatch(*list, programFolder, true))) {
    ShowFrameworkMessage(kInstallFailedText);
    return false;
  }
  // The helper outlives this process; it waits for it to end before it moves anything.
  const std::string pid = std::to_string(getpid());
  char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(batchPath.c_str()),
                  const_cast<char*>(pid.c_str()), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own detaches the helper from this program's terminal, so a hangup there does
  // not end it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  // posix_spawn returns the error number itself and does not search PATH, so helper has to be a
  // usable file path.
  const int rc = posix_spawn(&child, helper.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    ShowFrameworkMessage(kInstallFailedText);
    return false;
  }
  return true;
}

bool ReportFailedInstallation(const std::string& programFolder)
{
  const std::string report = ResolvePathCase(programFolder + "Updates/zmove.log");
  const std::optional<std::string> text = ReadWholeFile(report);
  if (!text) return false;
  const bool failed = text->find("FAILED") != std::string::npos;
  if (failed) {
    // Renamed so that a later call does not show the same failure again; a log without FAILED
    // stays where it is.
    std::rename(report.c_str(), (report + ".shown").c_str());
    ShowFrameworkMessage(kInstallFailedText);
  }
  return failed;
}

}  // namespace quorra
