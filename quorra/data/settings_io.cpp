/*
 * Builds keyword files in memory and reads them back line by line. Writing pads each key to 14
 * columns and puts the value right behind it, so reading finds the value by position and never
 * looks for a separator. A reader opens its file in the constructor; the caller then repeats Next,
 * tests Line with KeyIs and takes the value with the function for its type.
 */
#include "data/settings_io.h"

#include <cstring>

#include "data/keyword_line.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"

namespace quorra {

namespace {

constexpr int kKeyWidth = 14;

// Keys must fit in 14 characters: a longer one is not cut and pushes its value out of the column
// the readers use.
std::string PaddedKey(const char* key)
{
  std::string padded(key);
  if (padded.size() < kKeyWidth) padded.resize(kKeyWidth, ' ');
  return padded;
}

}  // namespace

void SettingsText::Line(const std::string& text)
{
  m_text += text;
  m_text += '\n';
}

void SettingsText::Entry(const char* key, const std::string& value)
{
  Line(PaddedKey(key) + value);
}

void SettingsText::KeyAlone(const char* key)
{
  Line(PaddedKey(key));
}

void SettingsText::Int(const char* key, int32_t value)
{
  Entry(key, FormatC("%i", value));
}

void SettingsText::Float(const char* key, float value)
{
  Entry(key, FormatC("%f", static_cast<double>(value)));
}

void SettingsText::Bool(const char* key, int32_t value)
{
  // Only the low byte counts: 257 gives TRUE, while 256 and 2 give FALSE.
  Entry(key, (value & 0xFF) == 1 ? "TRUE" : "FALSE");
}

bool WriteSettingsFile(const std::string& path, const SettingsText& text)
{
  // Text mode: every line ends in CR LF on disk, as the files have always been written.
  return WriteFileOrSay(path, text.Text(), true);
}

SettingsLineReader::SettingsLineReader(const std::string& path) : m_file(new FileStream(path, "rb"))
{
  // Leaves m_file null after a failed open, which is what IsOpen and Next test.
  if (!m_file->IsOpen()) Close();
}

SettingsLineReader::~SettingsLineReader()
{
  Close();
}

void SettingsLineReader::Close()
{
  delete m_file;
  m_file = nullptr;
}

bool SettingsLineReader::Next()
{
  m_line[0] = '\0';
  if (!m_file) return false;
  int32_t count = 0;
  return ReadLine(*m_file, m_line, count) == 1;
}

bool KeyIs(const char* line, const char* key)
{
  // The first 14 columns hold the key and then spaces. Compared in place: a reader tries every
  // line against hundreds of keys, so building the padded key each time was most of a load.
  const size_t length = std::strlen(key);
  if (length > kKeyWidth || std::strncmp(line, key, length) != 0) return false;
  // Keeps a key from matching a longer one that begins the same. A line shorter than 14 characters
  // ends the loop at its terminating zero, which is not a space.
  for (size_t i = length; i < kKeyWidth; ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

bool IsEndMarker(const char* line)
{
  return KeyIs(line, "last_entry");
}

const char* TextValue(const char* line)
{
  return std::strlen(line) > kKeyWidth ? line + kKeyWidth : "";
}

int32_t IntValue(const char* line)
{
  int32_t value = 0;
  ReadIntValue(line, value);
  return value;
}

float FloatValue(const char* line)
{
  float value = 0.0f;
  ReadFloatValue(line, value);
  return value;
}

bool FloatValueInto(const char* line, float& destination)
{
  return ScanC(TextValue(line), "%f", &destination) == 1;
}

int32_t BoolValue(const char* line)
{
  return std::strlen(line) > kKeyWidth && line[kKeyWidth] == 'T' ? 1 : 0;
}

void CopyField(char* field, size_t size, const char* text)
{
  if (size == 0) return;
  size_t i = 0;
  // A null text gives an empty field, and i + 1 keeps the last byte for the terminator.
  for (; text && text[i] && i + 1 < size; ++i) field[i] = text[i];
  field[i] = '\0';
}

void StripShortExtension(char* name)
{
  size_t length = std::strlen(name);
  // "tube.STM" is searched from index 4 and becomes "tube"; "scan.data" is searched from index 5,
  // past its dot, and stays whole.
  size_t from = length > 4 ? length - 4 : 0;
  for (size_t i = from; i < length; ++i) {
    if (name[i] == '.') {
      name[i] = '\0';
      return;
    }
  }
}

}  // namespace quorra
