/*
 * Implements the objects a script can create or is given: a dictionary, a file system object with
 * its files, folders and text streams, and the list of script arguments. Members are reached by
 * name: Call serves methods and property reads, Put and PutItem serve assignments, and Enumerate
 * yields the items to loop over. Names are compared without regard to case, and failures leave as
 * ScriptError with a VBScript error number. FileSystemObject keeps no state; it turns script text
 * into native paths and passes them to free helpers, which FileOrFolder and Collection use as
 * well, so File.Copy and CopyFile follow the same rules. File and folder objects hold a path and
 * no open handle, so they ask the disk at the time of each call.
 */
#include "scripting/vbscript/vbs_objects.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

#include "scripting/vbscript/vbs_dates.h"
#include "scripting/vbscript/vbs_text.h"

namespace quorra::vbs {
namespace objects_detail {

namespace fs = std::filesystem;
using Args = std::vector<Value>;

// Being noreturn, this and the helpers built on it may end a function that must give a value: a
// Call whose name tests all miss simply runs into NoMember.
[[noreturn]] void Fail(int number, const char* text)
{
  throw ScriptError(number, text);
}
[[noreturn]] void NoMember()
{
  Fail(438, "Object doesn't support this property or method");
}
[[noreturn]] void BadArgument()
{
  Fail(5, "Invalid procedure call or argument");
}

// Both bounds are inclusive. An argument omitted between two others still takes a slot and counts
// here; Given tells whether it holds anything.
void ArgCount(const Args& a, size_t least, size_t most)
{
  if (a.size() < least || a.size() > most) Fail(450, "Wrong number of arguments or invalid property assignment");
}
bool Is(const std::string& name, const char* member)
{
  return EqualsNoCase(name, member);
}
// An argument left out at the end and one that is Empty count alike as not given, so the caller's
// default applies to both.
bool Given(const Args& a, size_t i)
{
  return i < a.size() && !a[i].IsEmpty();
}

// ---- Scripting.Dictionary

class Dictionary : public ScriptObject {
 public:
  Value Call(const std::string& name, Args& a) override
  {
    if (name.empty() || Is(name, "item")) {
      ArgCount(a, 1, 1);
      // With add set, Lookup inserts a missing key first, so the pointer is never null here; the
      // other callers pass false and must test it.
      return Lookup(a[0], true)->item;
    }
    if (Is(name, "add")) {
      ArgCount(a, 2, 2);
      if (Lookup(a[0], false)) Fail(457, "This key is already associated with an element of this collection");
      Insert(a[0], a[1]);
      return {};
    }
    if (Is(name, "exists")) {
      ArgCount(a, 1, 1);
      return Value::Boolean(Lookup(a[0], false) != nullptr);
    }
    if (Is(name, "remove")) {
      ArgCount(a, 1, 1);
      const auto it = index_.find(KeyOf(a[0]));
      if (it == index_.end()) Fail(32811, "Element not found");
      // The list entry goes first, because its iterator is stored in the index entry that the next
      // line destroys.
      entries_.erase(it->second);
      index_.erase(it);
      return {};
    }
    if (Is(name, "removeall")) {
      ArgCount(a, 0, 0);
      entries_.clear();
      index_.clear();
      return {};
    }
    if (Is(name, "keys") || Is(name, "items")) {
      ArgCount(a, 0, 0);
      const bool keys = Is(name, "keys");
      std::vector<Value> out;
      // The loop follows the list, so Keys and Items come in the order of insertion and match
      // position by position. Items leave as deep copies, which keeps the stored ones out of reach
      // of changes to the result.
      for (const Entry& e : entries_) out.push_back(keys ? e.key : e.item.DeepCopy());
      return Value::ArrayOf(std::move(out));
    }
    if (Is(name, "count")) {
      ArgCount(a, 0, 0);
      return Value::Long(int32_t(entries_.size()));
    }
    if (Is(name, "comparemode")) {
      ArgCount(a, 0, 0);
      return Value::Long(textCompare_ ? 1 : 0);
    }
    NoMember();
  }
  void Put(const std::string& name, const Value& value) override
  {
    if (Is(name, "comparemode")) {
      const int32_t mode = ToLong(value);
      // The strings in index_ were built under the present mode, so it may change only while the
      // dictionary is empty. If "A" and "a" were both stored, a switch to text compare would leave
      // two entries for what is then one key.
      if (!entries_.empty() || mode < 0) BadArgument();
      textCompare_ = mode == 1;
      return;
    }
    NoMember();
  }
  void PutItem(const std::string& name, Args& a, const Value& value) override
  {
    if (name.empty() || Is(name, "item")) {
      ArgCount(a, 1, 1);
      // Assignment replaces the item of a known key and adds an unknown one, where Add raises
      // error 457 for a known key. A replaced item keeps its place in the order and the key as it
      // was first written.
      if (Entry* e = Lookup(a[0], false))
        e->item = value.DeepCopy();
      else
        Insert(a[0], value);
      return;
    }
    if (Is(name, "key")) {
      ArgCount(a, 1, 1);
      const auto it = index_.find(KeyOf(a[0]));
      if (it == index_.end()) Fail(32811, "Element not found");
      const std::string fresh = KeyOf(value);
      if (index_.count(fresh)) Fail(457, "This key is already associated with an element of this collection");
      // The list iterator is copied out before its index entry is erased. The entry itself stays
      // in the list, so a renamed key keeps its item and its position; only the index string
      // changes.
      auto entry = it->second;
      index_.erase(it);
      entry->key = value;
      index_[fresh] = entry;
      return;
    }
    ScriptObject::PutItem(name, a, value);
  }
  // The keys are copied out, so a loop over them is not disturbed when its body adds or removes
  // entries.
  std::vector<Value> Enumerate() override
  {
    std::vector<Value> keys;
    for (const Entry& e : entries_) keys.push_back(e.key);
    return keys;
  }
  bool IsMethod(const std::string& name) const override { return !Is(name, "count") && !Is(name, "comparemode"); }
  std::string TypeName() const override { return "Dictionary"; }

 private:
  struct Entry {
    Value key, item;
  };
  // Keys of different kinds never match; numbers match by value, texts by their letters (without
  // regard to case in text compare mode), objects by identity.
  std::string KeyOf(const Value& key) const
  {
    // The first letter keeps the kinds apart: the text "1" becomes "s1" and the number 1 becomes
    // "n1". Whoever adds a kind must give it a letter of its own.
    switch (key.type()) {
      case Type::String:
        return "s" + (textCompare_ ? LowerCase(key.AsString()) : key.AsString());
      case Type::Object:
        return "o" + std::to_string(reinterpret_cast<uintptr_t>(key.AsObject().get()));
      case Type::Array:
        Fail(13, "Type mismatch");
      case Type::Empty:
        return "e";
      case Type::Null:
        return "z";
      default: {
        std::ostringstream s;
        // 17 significant digits tell any two different doubles apart. With the stream's default of
        // 6, the numbers 1000000 and 1000001 would both print as 1e+06 and share one entry.
        s.precision(17);
        s << 'n' << ToDouble(key);
        return s.str();
      }
    }
  }
  Entry* Lookup(const Value& key, bool add)
  {
    const auto it = index_.find(KeyOf(key));
    if (it != index_.end()) return &*it->second;
    if (!add) return nullptr;
    return Insert(key, Value());  // reading a missing key adds it, as the reference says
  }
  // Does not look for the key itself: callers must have found it missing, or the list would hold
  // two entries while the index knows only the later one.
  Entry* Insert(const Value& key, const Value& item)
  {
    const std::string k = KeyOf(key);
    entries_.push_back({key, item.DeepCopy()});
    index_[k] = std::prev(entries_.end());
    return &entries_.back();
  }

  // The list keeps insertion order, and its iterators stay valid while other entries come and go,
  // which lets index_ store them. Each entry has exactly one index string, so the two containers
  // must change together.
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  bool textCompare_ = false;
};

// ---- Paths: scripts write either separator.

bool IsSeparator(char c)
{
  return c == '/' || c == '\\';
}

// Script text becomes a UTF-8 path with "/" as its only separator, since a backslash is an
// ordinary character in a Linux file name. Text goes the other way but leaves the slashes as they
// are.
fs::path Native(const Value& v)
{
  std::string s = ToUtf8(ToStr(v));
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return fs::path(s);
}
std::string Text(const fs::path& p)
{
  return FromUtf8(p.string());
}

// The last character is never removed, so "/" stays the root instead of becoming empty, while
// "a//" becomes "a".
std::string StripTrailing(std::string s)
{
  while (s.size() > 1 && IsSeparator(s.back())) s.pop_back();
  return s;
}
// A separator at the end does not hide the name: "/a/b/" gives "b". The root has no name and gives
// an empty text.
std::string FileNameOf(const std::string& path)
{
  const std::string s = StripTrailing(path);
  if (s.size() == 1 && IsSeparator(s[0])) return {};
  size_t at = s.find_last_of("/\\");
  return at == std::string::npos ? s : s.substr(at + 1);
}
// "/a/b" gives "/a", "/a" gives "/", and both "/" and a bare name such as "a" give an empty text,
// which callers take as no parent. In "a//b" the cut leaves "a/", so the loop below trims it to
// "a".
std::string ParentOf(const std::string& path)
{
  const std::string s = StripTrailing(path);
  const size_t at = s.find_last_of("/\\");
  if (at == std::string::npos) return {};
  if (at == 0) return s.size() > 1 ? s.substr(0, 1) : std::string();
  std::string parent = s.substr(0, at);
  while (parent.size() > 1 && IsSeparator(parent.back())) parent.pop_back();
  return parent;
}

[[noreturn]] void FileNotFound()
{
  Fail(53, "File not found");
}
[[noreturn]] void PathNotFound()
{
  Fail(76, "Path not found");
}
[[noreturn]] void AlreadyExists()
{
  Fail(58, "File already exists");
}
[[noreturn]] void PermissionDenied()
{
  Fail(70, "Permission denied");
}

// The time a file was last changed, or read ("a").
Value TimeOf(const fs::path& p, char which)
{
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return {};
  return Value::Date(DateFromTimeT(which == 'a' ? st.st_atime : st.st_mtime));
}

// The files a name with "*" or "?" in its last part stands for; the name itself otherwise.
std::vector<fs::path> Matches(const fs::path& spec, bool folders)
{
  const std::string pattern = spec.filename().string();
  // A plain name is returned without a look at the disk, so callers must still test that it exists
  // and is of the right kind.
  if (pattern.find_first_of("*?") == std::string::npos) return {spec};
  std::vector<fs::path> out;
  // A bare pattern such as "*.txt" has no parent path; "." makes it search the current folder.
  const fs::path folder = spec.has_parent_path() ? spec.parent_path() : fs::path(".");
  std::error_code ec;
  // A folder that can not be opened gives no entries through this error code form, so the caller
  // sees an empty list. The matches are collected before anything is done with them, so that
  // copying or deleting does not alter a folder still being walked.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_directory() != folders) continue;
    // With no flags set, upper and lower case differ, and "*" also matches a name that begins with
    // a dot.
    if (fnmatch(pattern.c_str(), entry.path().filename().c_str(), 0) == 0) out.push_back(entry.path());
  }
  return out;
}

// ---- Text streams

constexpr int kForReading = 1, kForWriting = 2, kForAppending = 8;

// A stream works in one direction only. A reader loads and decodes the whole file when it opens
// and then moves pos_ through text_, so later changes to the file are not seen; a writer passes
// each piece on through out_ and leaves text_ empty.
class TextStream : public ScriptObject {
 public:
  // Opens `path` for `mode`; `unicode` reads and writes UTF-16 little-endian with its mark.
  TextStream(const fs::path& path, int mode, bool create, bool unicode) : mode_(mode), unicode_(unicode)
  {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    // The order of these tests decides the error: a folder gives 70, a missing parent 76, and only
    // then does a missing file give 53.
    if (exists && fs::is_directory(path, ec)) PermissionDenied();
    if (!exists && path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) PathNotFound();
    if (mode == kForReading) {
      if (!exists) {
        if (!create) FileNotFound();
        // Reading with create set makes an empty file. The stream closes at the end of this block,
        // before the file is opened again to be read.
        std::ofstream touch(path, std::ios::binary);
        if (!touch) PermissionDenied();
      }
      std::ifstream in(path, std::ios::binary);
      if (!in) PermissionDenied();
      std::ostringstream all;
      all << in.rdbuf();
      text_ = Decode(all.str());
      return;
    }
    if (!exists && !create) FileNotFound();
    // Appending to a file that does not exist yet is treated as writing a new one, so it also gets
    // the UTF-16 mark when Unicode was asked for.
    const bool append = mode == kForAppending && exists;
    if (append && !unicode_) {
      // Appending to a file that has the UTF-16 mark keeps writing UTF-16.
      std::ifstream in(path, std::ios::binary);
      char mark[2] = {};
      in.read(mark, 2);
      // A file shorter than two bytes can not hold the mark, so the byte count is tested first and
      // the 8-bit format stays.
      unicode_ = in.gcount() == 2 && uint8_t(mark[0]) == 0xFF && uint8_t(mark[1]) == 0xFE;
    }
    out_.open(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out_) PermissionDenied();
    // The mark belongs at the very start of the file; written on an append it would land in the
    // middle of the text.
    if (unicode_ && !append) out_.write("\xFF\xFE", 2);
  }

  Value Call(const std::string& name, Args& a) override
  {
    // Close, Line and Column are answered before any test of the mode, so they work for both
    // directions and on a stream already closed; a second Close does nothing more.
    if (Is(name, "close")) {
      ArgCount(a, 0, 0);
      if (out_.is_open()) out_.close();
      closed_ = true;
      return {};
    }
    if (Is(name, "line")) return Value::Long(line_);
    if (Is(name, "column")) return Value::Long(column_);
    if (Is(name, "write") || Is(name, "writeline") || Is(name, "writeblanklines")) {
      Writable();
      if (Is(name, "write")) {
        ArgCount(a, 1, 1);
        Write(ToStr(a[0]));
      } else if (Is(name, "writeline")) {
        ArgCount(a, 0, 1);
        Write((a.empty() ? std::string() : ToStr(a[0])) + "\r\n");
      } else {
        ArgCount(a, 1, 1);
        const int32_t n = ToLong(a[0]);
        if (n < 0) BadArgument();
        for (int32_t i = 0; i < n; ++i) Write("\r\n");
      }
      return {};
    }
    // The members below all need the decoded text, so a stream opened for writing, or one that is
    // closed, stops here with error 54.
    Readable();
    if (Is(name, "atendofstream")) return Value::Boolean(pos_ >= text_.size());
    if (Is(name, "atendofline"))
      return Value::Boolean(pos_ >= text_.size() || text_[pos_] == u'\n' || text_[pos_] == u'\r');
    if (Is(name, "readline") || Is(name, "skipline")) {
      ArgCount(a, 0, 0);
      PastEnd();
      // Only a line feed ends a line; a carriage return just before it is dropped from the result.
      // In "ab\r\ncd" the feed is at 3, the line is "ab", and Advance(4) puts pos_ on "c". A last
      // line without a feed runs to the end of the text.
      size_t end = text_.find(u'\n', pos_);
      std::u16string line = text_.substr(pos_, end == std::u16string::npos ? std::u16string::npos : end - pos_);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      Advance(end == std::u16string::npos ? text_.size() - pos_ : end - pos_ + 1);
      return Is(name, "readline") ? Value::String(FromUnits(line)) : Value();
    }
    if (Is(name, "readall")) {
      ArgCount(a, 0, 0);
      PastEnd();
      const std::u16string rest = text_.substr(pos_);
      Advance(rest.size());
      return Value::String(FromUnits(rest));
    }
    if (Is(name, "read") || Is(name, "skip")) {
      ArgCount(a, 1, 1);
      const int32_t n = ToLong(a[0]);
      if (n < 0) BadArgument();
      // Skip may be called at the end, where Read raises error 62. Near the end substr gives just
      // what is left, and the advance uses that length instead of n, so pos_ can not pass the end.
      if (Is(name, "read")) PastEnd();
      const std::u16string part = text_.substr(pos_, size_t(n));
      Advance(part.size());
      return Is(name, "read") ? Value::String(FromUnits(part)) : Value();
    }
    NoMember();
  }
  void Put(const std::string&, const Value&) override { NoMember(); }
  bool IsMethod(const std::string& name) const override
  {
    return !Is(name, "atendofstream") && !Is(name, "atendofline") && !Is(name, "line") && !Is(name, "column");
  }
  std::string TypeName() const override { return "TextStream"; }

 private:
  void Readable() const
  {
    if (mode_ != kForReading || closed_) Fail(54, "Bad file mode");
  }
  void Writable() const
  {
    if (mode_ == kForReading || closed_) Fail(54, "Bad file mode");
  }
  void PastEnd() const
  {
    if (pos_ >= text_.size()) Fail(62, "Input past end of file");
  }
  // Passes each unit through Count so that Line and Column stay in step with pos_. The caller must
  // give no more than the units that remain.
  void Advance(size_t n)
  {
    for (size_t i = 0; i < n; ++i) Count(text_[pos_ + i]);
    pos_ += n;
  }
  void Count(char16_t c)
  {
    if (c == u'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
  // 8-bit files are written in the code page, a character it lacks as "?".
  void Write(const std::string& s)
  {
    const std::u16string units = Units(s);
    for (char16_t c : units) Count(c);
    if (unicode_) {
      std::string wide;
      // Little-endian order puts the low byte first: "A", which is 0x0041, is written as 41 00.
      for (char16_t c : units) {
        wide += char(c & 0xFF);
        wide += char(c >> 8);
      }
      out_.write(wide.data(), std::streamsize(wide.size()));
    } else {
      const std::string bytes = ToCodePage(s);
      out_.write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The flush hands each write to the system at once, so a failure such as a full disk shows up
    // in this very call as error 57 and not unnoticed at Close.
    out_.flush();
    if (!out_) Fail(57, "Device I/O error");
  }
  // UTF-16 text (with its mark, or when asked for) or 8-bit text in the code page.
  std::u16string Decode(const std::string& raw) const
  {
    const bool marked = raw.size() >= 2 && uint8_t(raw[0]) == 0xFF && uint8_t(raw[1]) == 0xFE;
    std::u16string out;
    if (!marked && !unicode_) {
      for (char b : raw) out += UnitOfByte(static_cast<unsigned char>(b));
      return out;
    }
    // A mark wins over the format asked for and is skipped; without one, a Unicode stream starts
    // at byte 0. A single byte left at the end is dropped: FF FE 41 00 0D gives just "A".
    for (size_t i = marked ? 2 : 0; i + 1 < raw.size(); i += 2)
      out += char16_t(uint8_t(raw[i]) | (unsigned(uint8_t(raw[i + 1])) << 8));
    return out;
  }

  int mode_;
  bool unicode_;
  bool closed_ = false;
  std::u16string text_;
  size_t pos_ = 0;
  std::ofstream out_;
  int32_t line_ = 1, column_ = 1;
};

// modeArg is the index of the mode in the argument list; the create flag and the format must
// follow it directly. Without a mode the file is read, and without the create flag a missing file
// is an error.
std::shared_ptr<ScriptObject> OpenStream(const fs::path& path, const Args& a, size_t modeArg)
{
  const int32_t mode = Given(a, modeArg) ? ToLong(a[modeArg]) : kForReading;
  if (mode != kForReading && mode != kForWriting && mode != kForAppending) BadArgument();
  const bool create = Given(a, modeArg + 1) && ToBool(a[modeArg + 1]);
  const int32_t format = Given(a, modeArg + 2) ? ToLong(a[modeArg + 2]) : 0;
  // Only the format -1 asks for UTF-16. With any other value a file that carries the mark is still
  // read, or appended to, as UTF-16, because TextStream looks for the mark itself.
  return std::make_shared<TextStream>(path, mode, create, format == -1);
}

// overwriteArg is the index of the overwrite flag, with the Unicode flag right after it.
// Overwriting is the default and empties an existing file; a flag of False raises error 58
// instead.
std::shared_ptr<ScriptObject> CreateStream(const fs::path& path, const Args& a, size_t overwriteArg)
{
  const bool overwrite = Given(a, overwriteArg) ? ToBool(a[overwriteArg]) : true;
  const bool unicode = Given(a, overwriteArg + 1) && ToBool(a[overwriteArg + 1]);
  std::error_code ec;
  if (fs::exists(path, ec) && !overwrite) AlreadyExists();
  return std::make_shared<TextStream>(path, kForWriting, true, unicode);
}

// ---- Files, folders and their collections

std::shared_ptr<ScriptObject> MakeFolder(const fs::path& path);
// Both makers are declared ahead of the class they create, because folder objects make collections
// and collections make file and folder objects.
std::shared_ptr<ScriptObject> MakeFile(const fs::path& path);

// Copies or moves `source` (a file or a name with wildcards) to `dest`; a destination that ends
// in a separator receives the files under their own names, and so does a folder a file is moved to.
// A file copied onto the name of an existing folder is refused: the copy would be a file of that name.
void CopyOrMove(const Value& sourceArg, const Value& destArg, bool overwrite, bool move, bool folders)
{
  const fs::path source = Native(sourceArg);
  // The text is kept beside the path because a separator at its end, in either style, changes the
  // meaning: "out/" names a folder to copy into, "out" may be the new name itself.
  const std::string destText = ToStr(destArg);
  fs::path dest = Native(destArg);
  std::error_code ec;
  const std::vector<fs::path> sources = Matches(source, folders);
  const bool many = source.filename().string().find_first_of("*?") != std::string::npos;
  // The list can be empty only for a pattern without matches; a plain name always comes back and
  // is tested in the loop.
  if (sources.empty()) folders ? PathNotFound() : FileNotFound();
  const bool destIsFolder = fs::is_directory(dest, ec);
  const bool intoFolder =
      (!destText.empty() && IsSeparator(destText.back())) || many || (destIsFolder && !folders && move);
  if (!intoFolder && destIsFolder && !folders) PermissionDenied();
  // The sources are handled one after another and the first failure ends the call, so files copied
  // or moved before it stay where they were put.
  for (const fs::path& from : sources) {
    if (folders ? !fs::is_directory(from, ec) : !fs::is_regular_file(from, ec))
      folders ? PathNotFound() : FileNotFound();
    const fs::path to = intoFolder ? dest / from.filename() : dest;
    if (to.has_parent_path() && !fs::is_directory(to.parent_path(), ec)) PathNotFound();
    // This test must come before the rename, which on Linux would silently replace an existing
    // file. A move therefore never overwrites, whatever the flag says.
    if (fs::exists(to, ec) && (move || !overwrite)) AlreadyExists();
    if (move) {
      fs::rename(from, to, ec);
    } else if (folders) {
      fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    } else {
      fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    // Every failure of the operation itself is reported as error 70, and so is a move between two
    // file systems, which a rename can not do.
    if (ec) PermissionDenied();
  }
}

void DeleteMatches(const Value& spec, bool folders)
{
  const std::vector<fs::path> targets = Matches(Native(spec), folders);
  std::error_code ec;
  bool any = false;
  for (const fs::path& p : targets) {
    // Matches of the wrong kind are passed over, and the call fails only when nothing at all was
    // fit to delete: 76 for folders, 53 for files.
    if (folders ? !fs::is_directory(p, ec) : !fs::is_regular_file(p, ec)) continue;
    any = true;
    // The two calls report failure differently: remove_all gives the largest uintmax_t value,
    // while remove gives false.
    if (folders ? fs::remove_all(p, ec) == uintmax_t(-1) : !fs::remove(p, ec)) PermissionDenied();
  }
  if (!any) folders ? PathNotFound() : FileNotFound();
}

// A new folder at `path`, whose parent must exist.
std::shared_ptr<ScriptObject> CreateFolderAt(const fs::path& path)
{
  std::error_code ec;
  if (fs::exists(path, ec)) AlreadyExists();
  if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) PathNotFound();
  // Makes one level only. A false result covers every failure left after the tests above and
  // becomes error 70.
  if (!fs::create_directory(path, ec)) PermissionDenied();
  return MakeFolder(path);
}

// A folder's Files or SubFolders; SubFolders.Add makes a folder in it.
class Collection : public ScriptObject {
 public:
  // The paths are a snapshot taken when the collection is made: Count and Enumerate do not notice
  // files that appear or vanish later, except for folders made through this object's own Add.
  Collection(fs::path folder, std::vector<fs::path> paths, bool folders)
      : folder_(std::move(folder)), paths_(std::move(paths)), folders_(folders)
  {}
  Value Call(const std::string& name, Args& a) override
  {
    if (Is(name, "count")) return Value::Long(int32_t(paths_.size()));
    if (folders_ && Is(name, "add")) {
      ArgCount(a, 1, 1);
      auto added = CreateFolderAt(folder_ / Native(a[0]));
      // Added only after CreateFolderAt has returned, since that throws on failure. The new folder
      // goes to the end of the list and not into its sorted place.
      paths_.push_back(folder_ / Native(a[0]));
      return Value::Object(std::move(added));
    }
    if (name.empty() || Is(name, "item")) {
      ArgCount(a, 1, 1);
      // Items are found by their exact name, with upper and lower case distinct. A number is
      // turned into text and sought as a name, not used as a position.
      const std::string wanted = ToStr(a[0]);
      for (const fs::path& p : paths_) {
        if (Text(p.filename()) == wanted) return Value::Object(folders_ ? MakeFolder(p) : MakeFile(p));
      }
      folders_ ? PathNotFound() : FileNotFound();
    }
    NoMember();
  }
  void Put(const std::string&, const Value&) override { NoMember(); }
  std::vector<Value> Enumerate() override
  {
    std::vector<Value> out;
    for (const fs::path& p : paths_) out.push_back(Value::Object(folders_ ? MakeFolder(p) : MakeFile(p)));
    return out;
  }
  bool IsMethod(const std::string& name) const override { return !Is(name, "count"); }
  std::string TypeName() const override { return folders_ ? "Folders" : "Files"; }

 private:
  fs::path folder_;
  std::vector<fs::path> paths_;
  bool folders_;
};

// A file's or folder's full path, without "." and ".." and with no separator at its end.
fs::path FullPath(const fs::path& path)
{
  std::error_code ec;
  // The path is made absolute from the current folder at this moment, so a later change of that
  // folder does not move the object. Only the text is tidied: symbolic links are not followed.
  fs::path full = fs::absolute(path, ec).lexically_normal();
  // After tidying, "/a/b/" still ends in a separator and so has no file name; its parent path is
  // "/a/b". The root looks the same but must stay as it is.
  if (!full.has_filename() && full != full.root_path()) full = full.parent_path();
  return full;
}

class FileOrFolder : public ScriptObject {
 public:
  // The kind is taken from the caller and not tested against the disk, so whoever makes the object
  // must know what lies at the path, as GetFile and GetFolder do.
  FileOrFolder(const fs::path& path, bool folder) : path_(FullPath(path)), folder_(folder) {}
  Value Call(const std::string& name, Args& a) override
  {
    std::error_code ec;
    if (name.empty() || Is(name, "path")) return Value::String(Text(path_));
    if (Is(name, "name")) return Value::String(FileNameOf(Text(path_)));
    if (Is(name, "shortname")) return Value::String(FileNameOf(Text(path_)));
    if (Is(name, "shortpath")) return Value::String(Text(path_));
    // Linux keeps no creation time that every file system reports: a file's is its last change.
    if (Is(name, "datelastmodified") || Is(name, "datecreated")) return TimeOf(path_, 'm');
    if (Is(name, "datelastaccessed")) return TimeOf(path_, 'a');
    if (Is(name, "parentfolder")) {
      const std::string parent = ParentOf(Text(path_));
      // The root has no parent, so the script gets an object value that refers to nothing instead
      // of a folder with an empty path.
      if (parent.empty()) return Value::Object(nullptr);
      return Value::Object(MakeFolder(parent));
    }
    if (Is(name, "attributes")) return Value::Long(folder_ ? 16 : 32);
    if (Is(name, "type")) return Value::String(folder_ ? "File folder" : "File");
    if (Is(name, "size")) {
      if (!folder_) return SizeValue(fs::file_size(path_, ec));
      // A folder's size is the sum of the regular files at every depth below it. The walk does not
      // enter folders reached through symbolic links.
      uintmax_t total = 0;
      for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
        if (entry.is_regular_file(ec)) total += entry.file_size(ec);
      }
      return SizeValue(total);
    }
    if (Is(name, "delete")) {
      ArgCount(a, 0, 1);
      if (folder_ ? fs::remove_all(path_, ec) == uintmax_t(-1) : !fs::remove(path_, ec)) PermissionDenied();
      return {};
    }
    if (Is(name, "copy") || Is(name, "move")) {
      ArgCount(a, 1, 2);
      const bool overwrite = Given(a, 1) ? ToBool(a[1]) : true;
      CopyOrMove(Value::String(Text(path_)), a[0], overwrite, Is(name, "move"), folder_);
      if (Is(name, "move")) path_ = FullPath(Native(a[0]));
      return {};
    }
    if (!folder_ && Is(name, "openastextstream")) {
      ArgCount(a, 0, 2);
      // OpenAsTextStream takes a mode and a format but no create flag. The list is rebuilt in the
      // order OpenStream expects, with False in the middle, so a file that has vanished is not
      // made anew.
      Args shifted{Given(a, 0) ? a[0] : Value(), Value::Boolean(false), Given(a, 1) ? a[1] : Value()};
      return Value::Object(OpenStream(path_, shifted, 0));
    }
    if (folder_ && Is(name, "isrootfolder")) return Value::Boolean(path_ == path_.root_path());
    if (folder_ && (Is(name, "files") || Is(name, "subfolders"))) {
      const bool folders = Is(name, "subfolders");
      std::vector<fs::path> paths;
      for (const auto& entry : fs::directory_iterator(path_, ec)) {
        if (entry.is_directory(ec) == folders) paths.push_back(entry.path());
      }
      // A directory is read in no particular order; sorting gives scripts the same sequence on
      // every run.
      std::sort(paths.begin(), paths.end());
      return Value::Object(std::make_shared<Collection>(path_, std::move(paths), folders));
    }
    if (folder_ && Is(name, "createtextfile")) {
      ArgCount(a, 1, 3);
      return Value::Object(CreateStream(path_ / Native(a[0]), a, 1));
    }
    NoMember();
  }
  void Put(const std::string& name, const Value& value) override
  {
    if (Is(name, "name")) {
      std::error_code ec;
      const fs::path renamed = path_.parent_path() / ToStr(value);
      // A rename would replace an existing file of that name without notice, so the name is tested
      // first.
      if (fs::exists(renamed, ec)) AlreadyExists();
      fs::rename(path_, renamed, ec);
      if (ec) PermissionDenied();
      // The object follows the rename, so the script can go on using it.
      path_ = renamed;
      return;
    }
    NoMember();
  }
  bool IsMethod(const std::string& name) const override
  {
    static const char* const methods[] = {"delete", "copy", "move", "openastextstream", "createtextfile"};
    for (const char* m : methods) {
      if (Is(name, m)) return true;
    }
    return false;
  }
  std::string TypeName() const override { return folder_ ? "Folder" : "File"; }

 private:
  // A Long holds 32 bits, so sizes up to 2147483647 stay whole numbers and larger ones, such as
  // 3221225472, become a Double.
  static Value SizeValue(uintmax_t n) { return n <= 2147483647u ? Value::Long(int32_t(n)) : Value::Double(double(n)); }
  fs::path path_;
  bool folder_;
};

std::shared_ptr<ScriptObject> MakeFolder(const fs::path& path)
{
  return std::make_shared<FileOrFolder>(path, true);
}
std::shared_ptr<ScriptObject> MakeFile(const fs::path& path)
{
  return std::make_shared<FileOrFolder>(path, false);
}

// ---- Scripting.FileSystemObject

class FileSystemObject : public ScriptObject {
 public:
  Value Call(const std::string& name, Args& a) override
  {
    std::error_code ec;
    if (Is(name, "fileexists") || Is(name, "folderexists")) {
      ArgCount(a, 1, 1);
      const fs::path p = Native(a[0]);
      // Each test accepts its own kind only: FileExists is False for a folder, and FolderExists is
      // False for a file.
      return Value::Boolean(Is(name, "fileexists") ? fs::is_regular_file(p, ec) : fs::is_directory(p, ec));
    }
    if (Is(name, "createfolder")) {
      ArgCount(a, 1, 1);
      return Value::Object(CreateFolderAt(Native(a[0])));
    }
    if (Is(name, "deletefile") || Is(name, "deletefolder")) {
      ArgCount(a, 1, 2);
      DeleteMatches(a[0], Is(name, "deletefolder"));
      return {};
    }
    if (Is(name, "copyfile") || Is(name, "copyfolder")) {
      ArgCount(a, 2, 3);
      CopyOrMove(a[0], a[1], Given(a, 2) ? ToBool(a[2]) : true, false, Is(name, "copyfolder"));
      return {};
    }
    if (Is(name, "movefile") || Is(name, "movefolder")) {
      ArgCount(a, 2, 2);
      CopyOrMove(a[0], a[1], false, true, Is(name, "movefolder"));
      return {};
    }
    if (Is(name, "getfile")) {
      ArgCount(a, 1, 1);
      const fs::path p = Native(a[0]);
      if (!fs::is_regular_file(p, ec)) FileNotFound();
      return Value::Object(MakeFile(p));
    }
    if (Is(name, "getfolder")) {
      ArgCount(a, 1, 1);
      const fs::path p = Native(a[0]);
      if (!fs::is_directory(p, ec)) PathNotFound();
      return Value::Object(MakeFolder(p));
    }
    if (Is(name, "getspecialfolder")) {
      ArgCount(a, 1, 1);
      const int32_t which = ToLong(a[0]);
      // SpecialFolderPath treats every number except 0 and 1 as the temporary folder, so the range
      // has to be tested here.
      if (which < 0 || which > 2) BadArgument();
      return Value::Object(MakeFolder(SpecialFolderPath(which)));
    }
    if (Is(name, "buildpath")) {
      ArgCount(a, 2, 2);
      std::string path = ToStr(a[0]);
      std::string rest = ToStr(a[1]);
      while (!rest.empty() && IsSeparator(rest.front())) rest.erase(rest.begin());
      if (!path.empty() && !IsSeparator(path.back())) {
        // The separator follows the style of the first part: "C:\a" and "b" give "C:\a\b", while
        // "/a" and "/b" give "/a/b". A part with no separator, or with both kinds, gets "/".
        const bool backslashes = path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
        path += backslashes ? '\\' : '/';
      }
      return Value::String(path + rest);
    }
    if (Is(name, "getbasename") || Is(name, "getextensionname") || Is(name, "getfilename") ||
        Is(name, "getparentfoldername")) {
      ArgCount(a, 1, 1);
      const std::string path = ToStr(a[0]);
      if (Is(name, "getparentfoldername")) return Value::String(ParentOf(path));
      const std::string file = FileNameOf(path);
      if (Is(name, "getfilename")) return Value::String(file);
      // The last dot divides the name, and the disk is not consulted: "a.tar.gz" has the base
      // "a.tar" and the extension "gz". Without a dot the whole name is the base and the extension
      // is empty.
      const size_t dot = file.rfind('.');
      if (Is(name, "getbasename")) return Value::String(dot == std::string::npos ? file : file.substr(0, dot));
      return Value::String(dot == std::string::npos ? std::string() : file.substr(dot + 1));
    }
    if (Is(name, "getabsolutepathname")) {
      ArgCount(a, 1, 1);
      return Value::String(StripTrailing(Text(fs::absolute(Native(a[0]), ec).lexically_normal())));
    }
    if (Is(name, "gettempname")) {
      ArgCount(a, 0, 0);
      // The generator is seeded once and shared by all file system objects. The mask leaves 20
      // bits, which is at most five hexadecimal digits, so the name takes 13 bytes with its end
      // and fits the buffer. No file is made, nor is one of that name looked for.
      static std::mt19937 random(std::random_device{}());
      char name5[16];
      std::snprintf(name5, sizeof name5, "rad%05X.tmp", unsigned(random() & 0xFFFFF));
      return Value::String(name5);
    }
    if (Is(name, "opentextfile")) {
      ArgCount(a, 1, 4);
      return Value::Object(OpenStream(Native(a[0]), a, 1));
    }
    if (Is(name, "createtextfile")) {
      ArgCount(a, 1, 3);
      return Value::Object(CreateStream(Native(a[0]), a, 1));
    }
    NoMember();
  }
  void Put(const std::string&, const Value&) override { NoMember(); }
  std::string TypeName() const override { return "FileSystemObject"; }
};

// ---- WScript.Arguments and its Named and Unnamed parts

class ArgumentList : public ScriptObject {
 public:
  enum class Kind { All, Named, Unnamed };
  ArgumentList(std::vector<std::string> all, Kind kind) : all_(std::move(all)), kind_(kind)
  {
    for (const std::string& a : all_) {
      // A named argument is a slash followed by something other than a slash, so "/" and "//x"
      // stay unnamed. "/mode:fast" gives the name "mode" and the value "fast"; the first colon
      // divides, so "/a:b:c" has the value "b:c".
      const bool named = a.size() > 1 && a[0] == '/' && a[1] != '/';
      if (named) {
        const size_t colon = a.find(':');
        names_.push_back(a.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
        // One value is stored for each name, even without a colon, because names_ and values_ are
        // read by the same index.
        values_.push_back(colon == std::string::npos ? Value() : Value::String(a.substr(colon + 1)));
      } else {
        unnamed_.push_back(a);
      }
    }
  }
  Value Call(const std::string& name, Args& a) override
  {
    if (Is(name, "count") || Is(name, "length")) {
      ArgCount(a, 0, 0);
      return Value::Long(int32_t(kind_ == Kind::Named ? names_.size() : Positional().size()));
    }
    if (kind_ == Kind::All && (Is(name, "named") || Is(name, "unnamed"))) {
      // The part receives the full list and splits it again in its own constructor, so it does not
      // depend on the lifetime of this object.
      auto part = std::make_shared<ArgumentList>(all_, Is(name, "named") ? Kind::Named : Kind::Unnamed);
      if (!a.empty()) return part->Call("", a);  // Named("mode"): the part's item
      return Value::Object(part);
    }
    if (kind_ == Kind::Named && Is(name, "exists")) {
      ArgCount(a, 1, 1);
      return Value::Boolean(Find(ToStr(a[0])) >= 0);
    }
    if (name.empty() || Is(name, "item")) {
      ArgCount(a, 1, 1);
      if (kind_ == Kind::Named) {
        const int at = Find(ToStr(a[0]));
        // A name that is not there gives the same default value as a switch without a colon;
        // Exists tells the two apart.
        return at < 0 ? Value() : values_[size_t(at)];
      }
      const int32_t i = ToLong(a[0]);
      const auto& list = Positional();
      // Positions start at 0. The negative test must come first, because the cast to size_t would
      // turn -1 into a huge number.
      if (i < 0 || size_t(i) >= list.size()) Fail(9, "Subscript out of range");
      return Value::String(list[size_t(i)]);
    }
    NoMember();
  }
  void Put(const std::string&, const Value&) override { NoMember(); }
  std::vector<Value> Enumerate() override
  {
    std::vector<Value> out;
    if (kind_ == Kind::Named) {
      for (const std::string& n : names_) out.push_back(Value::String(n));
    } else {
      for (const std::string& s : Positional()) out.push_back(Value::String(s));
    }
    return out;
  }
  bool IsMethod(const std::string& name) const override
  {
    return !Is(name, "length") && !Is(name, "named") && !Is(name, "unnamed");
  }
  // The class names the object model gives the argument list and its two parts.
  std::string TypeName() const override
  {
    return kind_ == Kind::Named ? "WshNamed" : kind_ == Kind::Unnamed ? "WshUnnamed" : "WshArguments";
  }

 private:
  // The full list includes the named arguments in their original places, so an index into it can
  // differ from the index of the same argument in the unnamed part.
  const std::vector<std::string>& Positional() const { return kind_ == Kind::All ? all_ : unnamed_; }
  // Names are matched without regard to case, and when one is given twice the first wins, although
  // Count and Enumerate include both.
  int Find(const std::string& name) const
  {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (EqualsNoCase(names_[i], name)) return int(i);
    }
    return -1;
  }
  std::vector<std::string> all_, unnamed_, names_;
  std::vector<Value> values_;
  Kind kind_;
};

}  // namespace objects_detail

std::shared_ptr<ScriptObject> MakeArgumentsObject(const std::vector<std::string>& arguments)
{
  return std::make_shared<objects_detail::ArgumentList>(arguments, objects_detail::ArgumentList::Kind::All);
}

std::string SpecialFolderPath(int which)
{
  if (which == 0) return "/usr/share";
  if (which == 1) return "/usr/bin";
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like one that is not set. Separators at its end are cut off, so
  // "/var/tmp/" gives "/var/tmp".
  return tmp && *tmp ? objects_detail::StripTrailing(tmp) : std::string("/tmp");
}

// Each call makes a new object with no state shared between scripts' dictionaries. A null result
// means that the name is not one of the two served here, which is not an error at this point.
std::shared_ptr<ScriptObject> CreateStandardObject(const std::string& progId)
{
  if (EqualsNoCase(progId, "Scripting.Dictionary")) return std::make_shared<objects_detail::Dictionary>();
  if (EqualsNoCase(progId, "Scripting.FileSystemObject")) return std::make_shared<objects_detail::FileSystemObject>();
  return nullptr;
}

}  // namespace quorra::vbs
