/*
 * Writes and reads text lines that hold a fixed-width key followed by a value. A reader calls
 * ReadLine, tests the key with KeyMatches and then calls the value reader of the wanted type,
 * which finds its text through ValueText. The value readers do not look at the key themselves, so
 * the test has to come first.
 */
#include "data/keyword_line.h"

#include <algorithm>
#include <cstring>

#include "platform/cformat.h"
#include "platform/text_helpers.h"

namespace quorra {
namespace {

// Column 14 onwards, or an empty text for a line too short to carry a value.
const char* ValueText(const char* line)
{
  // A line of exactly 14 characters gives a pointer to its terminator, which also reads as empty
  // text.
  return std::strlen(line) >= static_cast<size_t>(kKeyLength) ? line + kKeyLength : "";
}

}  // namespace

void WriteIntEntry(FileStream& stream, const char* key, int32_t value)
{
  stream.Print("%s%i\n", key, value);
}

void WriteFloatEntry(FileStream& stream, const char* key, float value)
{
  stream.Print("%s%f\n", key, static_cast<double>(value));
}

void WriteBoolEntry(FileStream& stream, const char* key, uint8_t value)
{
  stream.Print("%s%s\n", key, value == 1 ? "TRUE" : "FALSE");
}

int ReadLine(FileStream& stream, char* buffer, int32_t& count)
{
  constexpr int kMaxStored = kLineBufferSize - 1;
  bool atEnd = false;
  int stored = static_cast<int>(stream.GetLine(buffer, kMaxStored, atEnd));
  // The count is taken before the line end is stripped: "abc" with carriage return and line feed
  // counts 5 and stores 3.
  count = stored;
  for (int i = 0; i < 3 && stored > 0 && (buffer[stored - 1] == '\n' || buffer[stored - 1] == '\r'); ++i) --stored;
  buffer[stored] = '\0';
  return (atEnd || stored == kMaxStored) ? 0 : 1;
}

bool KeyMatches(const char* line, const char* paddedKey)
{
  char key[kKeyLength + 1];
  // A shorter line is padded with zeros and so cannot equal a full key. With 14 or more characters
  // strncpy adds no terminator, hence the next line.
  std::strncpy(key, line, kKeyLength);
  key[kKeyLength] = '\0';
  return StringsEqual(key, paddedKey) == 1;
}

void ReadIntValue(const char* line, int32_t& value)
{
  value = LeadingIntC(ValueText(line));
}

void ReadFloatValue(const char* line, float& value)
{
  value = 0.0f;
  ScanC(ValueText(line), "%f", &value);
}

void ReadBoolValue(const char* line, int32_t& value)
{
  value = ValueText(line)[0] == 'T' ? 1 : 0;
}

void ReadBoolByte(const char* line, uint8_t& value)
{
  value = ValueText(line)[0] == 'T' ? 1 : 0;
}

void ReadByteValue(const char* line, uint8_t& value)
{
  int32_t full = 0;
  ReadIntValue(line, full);
  // 300 is stored as 44 and -1 as 255.
  value = static_cast<uint8_t>(full & 0xFF);
}

void ReadCalibrationValue(float (&parameters)[36], const char* line, int index)
{
  if (index < 0 || index >= 36) return;
  ScanC(ValueText(line), "%f", &parameters[index]);
}

void ReadTextValue(const char* line, char* text, size_t size)
{
  if (size == 0) return;
  const char* value = ValueText(line);
  const size_t n = std::min(std::strlen(value), size - 1);
  std::memcpy(text, value, n);
  text[n] = '\0';
}

int ReadFloatLine(FileStream& stream, float& value)
{
  char line[kLineBufferSize];
  int32_t count = 0;
  const int result = ReadLine(stream, line, count);
  // The number is taken even when the result is 0, so a last line without a line feed still
  // delivers its value.
  value = static_cast<float>(LeadingDoubleC(line));
  return result;
}

int ReadIntLine(FileStream& stream, int32_t& value)
{
  char line[kLineBufferSize];
  int32_t count = 0;
  const int result = ReadLine(stream, line, count);
  value = LeadingIntC(line);
  return result;
}

int FileExists(const std::string& path)
{
  FileStream file(path, "rt");
  return file.IsOpen() ? 1 : 0;
}

}  // namespace quorra
