#include "platform/file_stream.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/cformat.h"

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

bool CopyRegularFile(const std::string& from, const std::string& to, size_t maxBytes)
{
  std::string contents;
  if (!ReadRegularFile(from, maxBytes, contents)) return false;
  FileStream out(to, "wb");
  return out.IsOpen() && out.Write(contents.data(), contents.size()) == contents.size() && out.Close();
}

FileStream::FileStream(FileStream&& other) noexcept : file_(std::exchange(other.file_, nullptr)), text_(other.text_) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept
{
  if (this != &other) {
    Close();
    file_ = std::exchange(other.file_, nullptr);
    text_ = other.text_;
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

bool FileStream::Close()
{
  if (!file_) return false;
  const bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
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
    // Binary lines are read without a call per character: headers are thousands of lines.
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
  if (!file_) return 0;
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
