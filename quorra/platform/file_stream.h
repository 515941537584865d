#pragma once
// A file opened the way the system's files were always opened: in text mode every "\n" written
// becomes "\r\n" on disk and "\r\n" read back becomes "\n"; in binary mode ('b' in the mode)
// bytes pass unchanged. Paths may use '\' as folder separator, and an existing file or folder is
// found case-insensitively when the exact name is missing. Numbers go through the C-locale
// formatter.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorra {

class FileStream {
 public:
  FileStream() = default;
  // Opens at once; check IsOpen().
  FileStream(const std::string& path, const char* mode) { Open(path, mode); }
  ~FileStream() { Close(); }
  FileStream(FileStream&& other) noexcept;
  FileStream& operator=(FileStream&& other) noexcept;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // `mode` as for fopen ("r", "w", "a", with "+" and "t" or "b"); without 'b' the file is in
  // text mode. Returns false when the file cannot be opened.
  bool Open(const std::string& path, const char* mode);
  // Begins the checked write of `path` (see WriteFileChecked): what is written goes straight to a
  // new file beside it, which takes the file's place only when Commit succeeds; a stream closed
  // or destroyed without Commit removes the new file, and the file at `path` stays as it was.
  // `text` as for Open. False (with the system's `reason`) when no file can be written there.
  bool OpenChecked(const std::string& path, bool text, std::string* reason = nullptr);
  // Ends a checked write: the data flushed, the old file's permissions kept, the new file put in
  // its place, and the stream closed. False (with the system's `reason`) when the stream is no
  // checked write, a write to it failed or the file cannot be put in place; then the new file is
  // gone and the file at the path is left as it was.
  bool Commit(std::string* reason = nullptr);
  // Ends a checked write that the caller could not make whole: the new file goes and the file at
  // the path stays as it was. Always false; `reason` then holds the system's words for the first
  // write to the stream that failed (the disk is full ...), and is left alone when none did.
  bool Discard(std::string* reason = nullptr);
  bool IsOpen() const { return file_ != nullptr; }
  bool IsText() const { return text_; }
  // Closes the file; false when it was not open or its last data could not be written.
  bool Close();

  // One character, or EOF at the end of the file.
  int GetChar();
  size_t Read(void* data, size_t size);
  // Characters into `buffer` (not terminated) up to and including a line end, at most `max`;
  // the number stored. `atEnd` tells whether the file ended before either.
  size_t GetLine(char* buffer, size_t max, bool& atEnd);
  size_t Write(const void* data, size_t size);
  bool Write(std::string_view text) { return Write(text.data(), text.size()) == text.size(); }
  // printf-like output in the C locale; the number of characters formatted, or -1 on failure.
  int Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  int VPrint(const char* fmt, va_list args) __attribute__((format(printf, 2, 0)));

  bool AtEnd() const;
  bool HasError() const;
  // Byte offset on disk (line ends count two bytes in text mode, as written).
  int64_t Tell() const;
  // The file's length on disk in bytes, -1 when it is not open.
  int64_t Size() const;
  bool Seek(int64_t offset, int whence);
  bool Flush();

 private:
  size_t WriteBytes(const void* data, size_t size);

  std::FILE* file_ = nullptr;
  bool text_ = true;
  // What a checked write needs to put its new file in place (see OpenChecked); held apart so
  // that the stream may be moved.
  struct Pending {
    std::string target;
    std::string temporary;
    bool exists = false;
    unsigned mode = 0;  // the old file's permissions
    int error = 0;      // the first failed write's errno
  };
  std::unique_ptr<Pending> pending_;
};

// The path with '\' turned into '/' and each missing component replaced by an existing entry of
// the same name in another letter case, where there is one; components after the first that
// does not exist at all are kept as given.
std::string ResolvePathCase(const std::string& path);
// The file that a read or a write of `path` reaches, found as every file the program opens is found
// (ResolvePathCase): the file at `path`, else the one of the same name in another letter case; empty
// when no regular file stands there. A question before a file is replaced asks about this file and
// names it, so that it names the file the write then replaces.
std::string ExistingFileFor(const std::string& path);
// The file a command's write of a chosen name lands on, spelt as it stands: `typed` (the path as
// the operator gave it) where it is `own` (the path as the command spells it: its folder, cut and
// suffix) in another letter case and a file stands at it exactly, so that a name typed in the case
// of a file it names replaces that file; else `own` where anything stands at it exactly; else the
// file of that name in another letter case (ExistingFileFor); else `own`, a new file.
std::string FileWrittenFor(const std::string& own, const std::string& typed = {});

// Every file the program reads or writes is opened here. A name can lead anywhere: a fifo, a
// device, a /proc file that waits for data. The open never waits (O_NONBLOCK) and only a regular
// file is kept (checked with fstat on the open descriptor); the descriptor stays non-blocking, so
// a read that would wait ends instead. `mode` as for fopen ("r", "w", "a", "+"; 'b' and 't' are
// ignored). The descriptor, or -1 (errno EINVAL for a file that is not regular).
int OpenRegularFile(const std::string& path, const char* mode);
// The whole of a regular file opened as above, at most `maxBytes`; false when it cannot be
// opened, a read fails or would wait, or the file holds more than `maxBytes`.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& contents);
// Copies a regular file of at most `maxBytes` read as above, through the checked write; false
// when it cannot be read or the copy cannot be written whole (`reason`, when given, then holds the
// system's words, after "<from>: " when the failure was the read; the file at `to` stays as it
// was).
bool CopyRegularFile(const std::string& from, const std::string& to, size_t maxBytes, std::string* reason = nullptr);
// The one checked write of a whole file: every settings, definition, colour, script and keep
// file the program writes goes through it. The bytes go to a new file beside `path` (found in any
// letter case, as FileStream finds it) which then takes the old file's place, so a write that
// fails leaves the old file as it was; a new file keeps the old one's permissions. With `text`
// every "\n" is written as "\r\n". False when anything fails: the folder takes no file, a folder
// or device stands at the name, the disk is full, the data cannot be flushed. `reason` (when
// given) then holds the system's words for it (strerror), and nothing is left behind.
bool WriteFileChecked(const std::string& path, std::string_view bytes, bool text, std::string* reason = nullptr);
// Waits until every file replaced by a checked write so far has been given back to the file
// system (the checked write leaves that to a thread of its own, so that a save need not wait).
void WaitForReplacedFiles();
// Whether a write of `path` could be made now: the folder takes a new file and nothing but a
// regular file stands at the name. For a command that must not go on when a later write would
// fail; the write itself is still checked. `reason` as for WriteFileChecked.
bool CanWriteFile(const std::string& path, std::string* reason = nullptr);
// Removes the file at `path` (found in any letter case, as WriteFileChecked finds it; a link goes,
// not the file it names). True when nothing stands there afterwards, also when nothing stood there;
// false when a folder or device stands at the name or the removal fails, with the system's words
// in `reason` as for WriteFileChecked.
bool RemoveFileChecked(const std::string& path, std::string* reason = nullptr);
// Files that are replaced as one, such as the files of a split image set: a set whose last file
// cannot be written must not leave its first files new beside old ones. Before a file of the set
// is written through the checked write, Keep holds the file that stands there under a hidden second
// name beside it (a second link, so a full disk needs no room for it); Remove takes a file of the
// old set away under such a name. Until Commit, ending the replacement puts every kept file back
// and removes the kept names' files that were not there before, so the old set stands as it was.
// Commit drops the kept files. Keep and Remove give false, with the system's words in `reason` as
// for WriteFileChecked, when the file cannot be held aside; nothing of the set has changed then.
class FileSetReplacement {
 public:
  FileSetReplacement() = default;
  ~FileSetReplacement();
  FileSetReplacement(const FileSetReplacement&) = delete;
  FileSetReplacement& operator=(const FileSetReplacement&) = delete;

  bool Keep(const std::string& path, std::string* reason = nullptr);
  bool Remove(const std::string& path, std::string* reason = nullptr);
  void Commit();

 private:
  struct Entry {
    std::string target;  // where the file stands (or will stand)
    std::string kept;    // the old file's hidden name; empty when nothing stood there
  };
  std::vector<Entry> entries_;
  bool committed_ = false;
};
// The bytes with every "\n" as "\r\n", as a text-mode stream stores them.
std::string WithCrLf(std::string_view bytes);
// The system's words for an error number (errno), as the checked write gives them.
std::string SystemReason(int error);
// How a failed write is said to the operator: "Unable to write <path>: <reason>".
std::string WriteFailureText(const std::string& path, const std::string& reason);
// WriteFileChecked, and a failure said through the message service with WriteFailureText;
// false after a failure said.
bool WriteFileOrSay(const std::string& path, std::string_view bytes, bool text);

// The largest settings file copied (a controller definition the operator chooses).
inline constexpr size_t kMostSettingsFileBytes = size_t{4} << 20;
// The largest script the editor and the script host read.
inline constexpr size_t kMostScriptBytes = size_t{16} << 20;

}  // namespace quorra
