#include "platform/file_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/cformat.h"
#include "platform/message_boxes.h"

namespace quorra {
namespace {

bool Exists(const std::string& path)
{
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` but for ASCII letter case; the smallest such
// name when there are several, so the choice does not depend on the directory order.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name, std::string& found)
{
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

}  // namespace

std::string ResolvePathCase(const std::string& pathIn)
{
  std::string path = pathIn;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || Exists(path)) return path;

  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  std::string resolved;
  bool lost = false;  // once a component is missing altogether, the rest is kept as given
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    const std::string folder = resolved;
    if (i > 0) resolved += '/';
    if (!lost && !part.empty() && part != "." && part != ".." && !Exists(resolved + part)) {
      std::string found;
      if (FindEntryIgnoringCase(folder.empty() && i > 0 ? "/" : folder, part, found))
        part = found;
      else
        lost = true;
    }
    resolved += part;
  }
  return resolved;
}

std::string ExistingFileFor(const std::string& path)
{
  std::string found = ResolvePathCase(path);
  struct stat st;
  if (found.empty() || stat(found.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return found;
}

std::string FileWrittenFor(const std::string& own, const std::string& typed)
{
  struct stat st;
  if (!typed.empty() && typed != own && strcasecmp(typed.c_str(), own.c_str()) == 0 && lstat(typed.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode))
    return typed;
  if (own.empty() || Exists(own)) return own;
  std::string existing = ExistingFileFor(own);
  return existing.empty() ? own : existing;
}

int OpenRegularFile(const std::string& path, const char* mode)
{
  bool plus = false;
  for (const char* m = mode; *m; ++m) plus = plus || *m == '+';
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  const int fd = ::open(ResolvePathCase(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& contents)
{
  contents.clear();
  const int fd = OpenRegularFile(path, "r");
  if (fd < 0) return false;
  bool ok = true;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (contents.size() + static_cast<size_t>(n) > maxBytes) {
      ok = false;
      break;
    }
    contents.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) contents.clear();
  return ok;
}

std::string SystemReason(int error)
{
  char buffer[256];
  // The GNU strerror_r: the text may be static rather than in the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

bool CopyRegularFile(const std::string& from, const std::string& to, size_t maxBytes, std::string* reason)
{
  std::string contents;
  errno = 0;
  if (!ReadRegularFile(from, maxBytes, contents)) {
    // The copy's failure lies in what it was to copy: the reason names that file.
    if (reason) *reason = from + ": " + SystemReason(errno != 0 ? errno : EFBIG);
    return false;
  }
  return WriteFileChecked(to, contents, false, reason);
}

namespace {

bool WriteAll(int fd, const char* data, size_t size)
{
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string WithCrLf(std::string_view bytes)
{
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  // Copied a line at a time: a data file's header is thousands of lines.
  for (size_t at = 0; at < bytes.size();) {
    const size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) {
      out.append(bytes.substr(at));
      break;
    }
    out.append(bytes.substr(at, lf - at));
    out += "\r\n";
    at = lf + 1;
  }
  return out;
}

namespace {

// Where a whole-file write of `path` lands: the name found in any letter case, a link followed to
// the file it names (the link stays). 0 when a file can stand there, else the system's error.
int WriteTarget(const std::string& path, std::string& target, struct stat& st, bool& exists)
{
  target = ResolvePathCase(path);
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  exists = false;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;  // a fifo or device is no file to the program
    exists = true;
  } else if (errno != ENOENT) {
    return errno;
  }
  if (target.empty() || target.back() == '/') return EISDIR;
  return 0;
}

// A hidden name beside `target` that no listing of the program matches ("*.mic", "*.vbs" ...).
std::string BesideName(const std::string& target)
{
  static std::atomic<unsigned> s_count{0};
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name.substr(0, 200) + "." + std::to_string(::getpid()) + "." +
         std::to_string(s_count.fetch_add(1)) + "~";
}

// A new, hidden file beside `target` (BesideName), made afresh (O_EXCL) so no other file is
// written through it. 0 and the open descriptor, or the system's error.
int CreateBeside(const std::string& target, std::string& temporary, int& fd)
{
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = BesideName(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// The start of a whole-file write of `path`: the place found and a new file made beside it (its
// descriptor in `fd`). 0, or the system's error and nothing made.
int BeginReplacing(const std::string& path, std::string& target, std::string& temporary, struct stat& st, bool& exists,
                   int& fd)
{
  if (const int error = WriteTarget(path, target, st, exists)) return error;
  return CreateBeside(target, temporary, fd);
}

// Closes, one after another on a thread of its own, the descriptors of replaced files handed to
// it. A replaced file whose name is gone is freed by the file system only when its last
// descriptor closes, and freeing megabytes costs more than writing them on some disks: the save
// need not wait for it. The thread starts with the first file and is joined, every descriptor
// closed, when the program ends.
class ReplacedFileReleaser {
 public:
  ~ReplacedFileReleaser()
  {
    {
      std::lock_guard<std::mutex> lock(gate_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Release(int fd)
  {
    {
      std::lock_guard<std::mutex> lock(gate_);
      if (!stopping_) {
        waiting_.push_back(fd);
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        fd = -1;
      }
    }
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    wake_.notify_all();
  }
  void WaitUntilReleased()
  {
    std::unique_lock<std::mutex> lock(gate_);
    done_.wait(lock, [this] { return waiting_.empty() && closing_ == 0; });
  }

 private:
  void Run()
  {
    std::unique_lock<std::mutex> lock(gate_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      const int fd = waiting_.front();
      waiting_.pop_front();
      ++closing_;
      lock.unlock();
      ::close(fd);
      lock.lock();
      --closing_;
      done_.notify_all();
    }
  }

  std::mutex gate_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<int> waiting_;
  int closing_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

ReplacedFileReleaser& Releaser()
{
  static ReplacedFileReleaser releaser;
  return releaser;
}

// The end of a whole-file write whose data is on `fd`, which `close` closes (0, or false with
// errno, as close). With no `error` so far, the old file's permissions are kept and the new file
// takes its place; else, or when that fails, the new file goes. 0, or the first error. The old
// file is held open across the rename, so that it is freed later by the releaser.
template <typename Close>
int FinishReplacing(int fd, Close close, int error, const std::string& target, const std::string& temporary,
                    bool exists, mode_t mode)
{
  if (error == 0 && exists && ::fchmod(fd, mode & 07777) != 0) error = errno;
  if (!close() && error == 0) error = errno;
  // A file that cannot be held is freed by the rename itself.
  const int old = error == 0 && exists ? ::open(target.c_str(), O_PATH | O_CLOEXEC) : -1;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  if (old >= 0) {
    if (error == 0)
      Releaser().Release(old);
    else
      ::close(old);
  }
  return error;
}

}  // namespace

bool WriteFileChecked(const std::string& path, std::string_view bytes, bool text, std::string* reason)
{
  std::string target;
  std::string temporary;
  struct stat st {};
  bool exists = false;
  int fd = -1;
  int error = BeginReplacing(path, target, temporary, st, exists, fd);
  if (error == 0) {
    const std::string converted = text ? WithCrLf(bytes) : std::string();
    const std::string_view out = text ? std::string_view(converted) : bytes;
    const int written = WriteAll(fd, out.data(), out.size()) ? 0 : errno;
    const auto close = [fd] { return ::close(fd) == 0; };
    error = FinishReplacing(fd, close, written, target, temporary, exists, st.st_mode);
  }
  if (error == 0) return true;
  if (reason) *reason = SystemReason(error);
  return false;
}

void WaitForReplacedFiles()
{
  Releaser().WaitUntilReleased();
}

bool CanWriteFile(const std::string& path, std::string* reason)
{
  std::string target;
  std::string temporary;
  struct stat st {};
  bool exists = false;
  int fd = -1;
  const int error = BeginReplacing(path, target, temporary, st, exists, fd);
  if (error == 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
  }
  if (reason) *reason = SystemReason(error);
  return false;
}

bool RemoveFileChecked(const std::string& path, std::string* reason)
{
  const auto fail = [reason](int error) {
    if (reason) *reason = SystemReason(error);
    return false;
  };
  const std::string target = ResolvePathCase(path);
  struct stat st {};
  if (lstat(target.c_str(), &st) != 0) return errno == ENOENT ? true : fail(errno);
  if (S_ISDIR(st.st_mode)) return fail(EISDIR);
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return fail(EINVAL);
  if (::unlink(target.c_str()) != 0) return fail(errno);
  return true;
}

namespace {

// A hidden name beside `target` that `place` (link or rename from the entry to the name) takes;
// 0 and the name, or the system's error.
template <typename Place>
int PlaceBeside(const std::string& target, std::string& kept, Place place)
{
  for (int attempt = 0; attempt < 100; ++attempt) {
    kept = BesideName(target);
    if (place(kept) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// A copy of the file at `target` (with its permissions `mode`) under a new hidden name, for a
// folder that takes no second link.
int CopyBeside(const std::string& target, mode_t mode, std::string& kept)
{
  std::string contents;
  if (!ReadRegularFile(target, SIZE_MAX, contents)) return errno != 0 ? errno : EIO;
  int fd = -1;
  if (const int error = CreateBeside(target, kept, fd)) return error;
  int error = 0;
  if (!WriteAll(fd, contents.data(), contents.size())) error = errno;
  if (error == 0 && ::fchmod(fd, mode & 07777) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(kept.c_str());
  return error;
}

}  // namespace

FileSetReplacement::~FileSetReplacement()
{
  if (committed_) return;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->kept.empty()) ::unlink(it->target.c_str());
    // A file that was not replaced is the kept one under both names: then the rename leaves both,
    // and the kept name goes.
    else if (std::rename(it->kept.c_str(), it->target.c_str()) == 0)
      ::unlink(it->kept.c_str());
  }
}

bool FileSetReplacement::Keep(const std::string& path, std::string* reason)
{
  std::string target;
  struct stat st {};
  bool exists = false;
  int error = WriteTarget(path, target, st, exists);
  std::string kept;
  if (error == 0 && exists) {
    error =
        PlaceBeside(target, kept, [&target](const std::string& name) { return ::link(target.c_str(), name.c_str()); });
    if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) error = CopyBeside(target, st.st_mode, kept);
  }
  if (error != 0) {
    if (reason) *reason = SystemReason(error);
    return false;
  }
  entries_.push_back({target, kept});
  return true;
}

bool FileSetReplacement::Remove(const std::string& path, std::string* reason)
{
  const std::string target = ResolvePathCase(path);
  struct stat st {};
  int error = 0;
  if (lstat(target.c_str(), &st) != 0)
    error = errno == ENOENT ? -1 : errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    error = EINVAL;
  if (error == -1) return true;  // nothing stands there
  std::string kept;
  if (error == 0) {
    error = PlaceBeside(target, kept, [&target](const std::string& name) {
      // The entry itself moves, a link as a link; a name already taken is not replaced.
      const int moved = ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
      return moved != 0 && errno == EINVAL ? std::rename(target.c_str(), name.c_str()) : moved;
    });
  }
  if (error != 0) {
    if (reason) *reason = SystemReason(error);
    return false;
  }
  entries_.push_back({target, kept});
  return true;
}

void FileSetReplacement::Commit()
{
  for (const Entry& entry : entries_) {
    if (!entry.kept.empty()) ::unlink(entry.kept.c_str());
  }
  committed_ = true;
}

std::string WriteFailureText(const std::string& path, const std::string& reason)
{
  return "Unable to write " + path + ": " + reason;
}

bool WriteFileOrSay(const std::string& path, std::string_view bytes, bool text)
{
  std::string reason;
  if (WriteFileChecked(path, bytes, text, &reason)) return true;
  ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
  return false;
}

FileStream::FileStream(FileStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), text_(other.text_), pending_(std::move(other.pending_))
{}

FileStream& FileStream::operator=(FileStream&& other) noexcept
{
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    text_ = other.text_;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

bool FileStream::Open(const std::string& path, const char* mode)
{
  Close();
  std::string cmode;
  text_ = true;
  for (const char* m = mode; *m; ++m) {
    if (*m == 'b')
      text_ = false;
    else if (*m != 't')
      cmode += *m;
  }
  // Only regular files: a folder, a fifo or a device is no file to the program.
  const int fd = OpenRegularFile(path, cmode.c_str());
  if (fd < 0) return false;
  file_ = fdopen(fd, cmode.c_str());
  if (!file_) ::close(fd);
  return file_ != nullptr;
}

bool FileStream::OpenChecked(const std::string& path, bool text, std::string* reason)
{
  Close();
  text_ = text;
  auto pending = std::make_unique<Pending>();
  struct stat st {};
  int fd = -1;
  int error = BeginReplacing(path, pending->target, pending->temporary, st, pending->exists, fd);
  pending->mode = st.st_mode;
  if (error == 0) {
    file_ = fdopen(fd, "w");
    if (file_) {
      pending_ = std::move(pending);
      return true;
    }
    error = errno != 0 ? errno : ENOMEM;
    ::close(fd);
    ::unlink(pending->temporary.c_str());
  }
  if (reason) *reason = SystemReason(error);
  return false;
}

bool FileStream::Commit(std::string* reason)
{
  int error = EINVAL;
  if (file_ && pending_) {
    error = pending_->error;
    errno = 0;
    if (error == 0 && (std::fflush(file_) != 0 || std::ferror(file_))) error = errno != 0 ? errno : EIO;
    std::FILE* file = std::exchange(file_, nullptr);
    const std::unique_ptr<Pending> p = std::move(pending_);
    const auto close = [file] { return std::fclose(file) == 0; };
    error = FinishReplacing(fileno(file), close, error, p->target, p->temporary, p->exists, p->mode);
  } else {
    Close();
  }
  if (error == 0) return true;
  if (reason) *reason = SystemReason(error);
  return false;
}

bool FileStream::Discard(std::string* reason)
{
  if (pending_ && pending_->error != 0 && reason) *reason = SystemReason(pending_->error);
  Close();
  return false;
}

bool FileStream::Close()
{
  if (!file_) return false;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  // A checked write that was not committed leaves nothing behind.
  if (pending_) ::unlink(pending_->temporary.c_str());
  pending_.reset();
  return ok;
}

int FileStream::GetChar()
{
  // A stream belongs to one thread at a time: the unlocked read spares a lock per character,
  // which header and text reading pay for every byte.
  if (!file_) return EOF;
  const int c = getc_unlocked(file_);
  if (c != '\r' || !text_) return c;
  const int next = getc_unlocked(file_);
  if (next == '\n') return '\n';
  if (next != EOF) std::ungetc(next, file_);
  return c;
}

size_t FileStream::GetLine(char* buffer, size_t max, bool& atEnd)
{
  atEnd = false;
  size_t n = 0;
  while (n < max) {
    // A binary line is taken from the stream's buffer with one search for its end: headers are
    // thousands of lines, and a call per character cost more than reading the file.
    if (!text_ && file_ && file_->_IO_read_ptr < file_->_IO_read_end) {
      const size_t ahead = static_cast<size_t>(file_->_IO_read_end - file_->_IO_read_ptr);
      const size_t most = std::min(ahead, max - n);
      const void* lf = std::memchr(file_->_IO_read_ptr, '\n', most);
      const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - file_->_IO_read_ptr) + 1 : most;
      std::memcpy(buffer + n, file_->_IO_read_ptr, take);
      file_->_IO_read_ptr += take;
      n += take;
      if (lf) break;
      continue;
    }
    const int c = text_ ? GetChar() : (file_ ? getc_unlocked(file_) : EOF);
    if (c == EOF) {
      atEnd = true;
      break;
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return n;
}

size_t FileStream::Read(void* data, size_t size)
{
  if (!file_) return 0;
  if (!text_) return std::fread(data, 1, size, file_);
  auto* out = static_cast<unsigned char*>(data);
  size_t n = 0;
  for (int c; n < size && (c = GetChar()) != EOF;) out[n++] = static_cast<unsigned char>(c);
  return n;
}

size_t FileStream::Write(const void* data, size_t size)
{
  const size_t written = WriteBytes(data, size);
  // A checked write says why its first write failed (the disk is full ...) when it is committed.
  if (written != size && pending_ && pending_->error == 0) pending_->error = errno != 0 ? errno : EIO;
  return written;
}

size_t FileStream::WriteBytes(const void* data, size_t size)
{
  if (!file_) return 0;
  errno = 0;
  if (!text_) return std::fwrite(data, 1, size, file_);
  const char* p = static_cast<const char*>(data);
  const char* end = p + size;
  size_t written = 0;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const size_t run = lf ? static_cast<size_t>(lf - p) : static_cast<size_t>(end - p);
    if (std::fwrite(p, 1, run, file_) != run) return written;
    written += run;
    p += run;
    if (lf) {
      if (std::fwrite("\r\n", 1, 2, file_) != 2) return written;
      ++written;
      ++p;
    }
  }
  return written;
}

int FileStream::VPrint(const char* fmt, va_list args)
{
  const std::string text = VFormatC(fmt, args);
  return Write(text) ? static_cast<int>(text.size()) : -1;
}

int FileStream::Print(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = VPrint(fmt, args);
  va_end(args);
  return n;
}

bool FileStream::AtEnd() const
{
  return !file_ || std::feof(file_);
}
bool FileStream::HasError() const
{
  return !file_ || std::ferror(file_);
}
int64_t FileStream::Tell() const
{
  return file_ ? static_cast<int64_t>(std::ftell(file_)) : -1;
}
int64_t FileStream::Size() const
{
  struct stat st;
  return file_ && fstat(fileno(file_), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}
bool FileStream::Seek(int64_t offset, int whence)
{
  return file_ && std::fseek(file_, static_cast<long>(offset), whence) == 0;
}
bool FileStream::Flush()
{
  return file_ && std::fflush(file_) == 0;
}

}  // namespace quorra
