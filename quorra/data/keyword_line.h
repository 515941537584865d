#pragma once
// The line format of every settings, calibration and definition file and of the data-file
// headers: a key blank-padded to exactly 14 characters, the value from column 14, one line at
// most 253 characters long. Files are framed by the signature line, the software line and the
// end marker "last_entry".
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_stream.h"

namespace quorra {

inline constexpr int kKeyLength = 14;
// Size of the line buffer ReadLine fills: 253 characters, the line feed and the terminator.
inline constexpr int kLineBufferSize = 255;

inline constexpr const char* kFileSignature = "ZU RORA";
inline constexpr const char* kSoftwareKey = "software      ";
inline constexpr const char* kSoftwareVersion = "RA2002R 5.3";
inline constexpr const char* kEndMarkerKey = "last_entry    ";
inline constexpr const char* kBlankKey = "              ";

// Writers take the padded 14-character key; output errors are not checked (the file's writer
// reports only a failure to create the file).
void WriteIntEntry(FileStream& stream, const char* key, int32_t value);
void WriteFloatEntry(FileStream& stream, const char* key, float value);
// "TRUE" only when the byte is exactly 1.
void WriteBoolEntry(FileStream& stream, const char* key, uint8_t value);

// Reads one line into `buffer` (at least kLineBufferSize bytes) without its line end; `count`
// is the number of characters taken from the stream (bytes on disk when the file is opened in
// binary mode, as the readers open it; a carriage return before the line feed is dropped). Returns 1 for a complete
// line, 0 at the end of the file (a last line without line feed included) and for a line of 254 or more characters,
// which every reader treats as the end of the file.
int ReadLine(FileStream& stream, char* buffer, int32_t& count);

// True when the first 14 characters of `line` are exactly `paddedKey`.
bool KeyMatches(const char* line, const char* paddedKey);

// Value readers: each reads the value at column 14 of a line whose key matched.
void ReadIntValue(const char* line, int32_t& value);
// 0 first, so a missing number reads 0.
void ReadFloatValue(const char* line, float& value);
// 1 when column 14 holds 'T', else 0.
void ReadBoolValue(const char* line, int32_t& value);
void ReadBoolByte(const char* line, uint8_t& value);
// The integer's low 8 bits.
void ReadByteValue(const char* line, uint8_t& value);
// Element `index` (0 to 35) of a record's calibration values; left unchanged when the line holds
// no number.
void ReadCalibrationValue(float (&parameters)[36], const char* line, int index);
// The text from column 14 as it stands, cut to fit `size` bytes with its terminator.
void ReadTextValue(const char* line, char* text, size_t size);

// Lines without a key: ReadLine, then the leading number of the whole line (0 when none).
// Both return ReadLine's result.
int ReadFloatLine(FileStream& stream, float& value);
int ReadIntLine(FileStream& stream, int32_t& value);

// 1 when the file can be opened for reading, else 0.
int FileExists(const std::string& path);

}  // namespace quorra
