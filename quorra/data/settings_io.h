#pragma once
// The small layer every settings, calibration and definition file is written and read through:
// a text that collects keyword lines (CR LF ends, C-locale numbers) and is written in one go, and
// a reader (binary, so CR LF and bare LF read the same) that hands out the file's lines with the keyword-line limits.
#include <cstdint>
#include <cstdio>
#include <string>

namespace quorra {

class FileStream;

// Collects the lines of one settings file. Keys are given unpadded and padded to 14 characters.
class SettingsText {
 public:
  void Line(const std::string& text);                     // text alone
  void Entry(const char* key, const std::string& value);  // padded key, then the value
  void KeyAlone(const char* key);
  void Int(const char* key, int32_t value);   // "%i"
  void Float(const char* key, float value);   // "%f"
  void Bool(const char* key, int32_t value);  // "TRUE" only for a low byte of 1
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

// Writes the collected text to a file through the checked write (WriteFileOrSay): a file that
// cannot be written whole is left as it was, the failure is said with the file and the system's
// reason, and the result is false.
bool WriteSettingsFile(const std::string& path, const SettingsText& text);

// Reads the lines of one settings file (binary, so CR LF and bare LF read the same).
class SettingsLineReader {
 public:
  explicit SettingsLineReader(const std::string& path);
  ~SettingsLineReader();
  SettingsLineReader(const SettingsLineReader&) = delete;
  SettingsLineReader& operator=(const SettingsLineReader&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  // The next line into `line` (at most 253 characters); false at the end of the file or for a
  // line cut at the length limit, which every reader treats as the end of the file.
  bool Next();
  const char* Line() const { return m_line; }
  void Close();

 private:
  FileStream* m_file = nullptr;
  char m_line[255] = {};
};

// Key matching and values of a keyword line (key in columns 0 to 13, value from column 14).
bool KeyIs(const char* line, const char* key);
bool IsEndMarker(const char* line);
int32_t IntValue(const char* line);                         // leading decimal integer, 0 when none
float FloatValue(const char* line);                         // "%f" scan, 0 when none
bool FloatValueInto(const char* line, float& destination);  // leaves the destination when none
int32_t BoolValue(const char* line);                        // 1 when column 14 holds 'T'
const char* TextValue(const char* line);                    // the text from column 14 ("" for a short line)

// Copies a text into a fixed field of `size` bytes, cut to size - 1 characters.
void CopyField(char* field, size_t size, const char* text);
template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
  CopyField(field, N, text);
}

// Removes an extension of up to three characters: a '.' among the last four characters ends
// the name (with several, the one farthest from the end).
void StripShortExtension(char* name);

}  // namespace quorra
