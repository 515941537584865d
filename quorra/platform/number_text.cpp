/*
 * Turns floats into short display texts and reads field texts back into floats. The two value
 * formatters choose a printf format by magnitude, then shorten the result in place, and write
 * their zero back to the caller's value so that number and text agree. Reading accepts only a text
 * that is one number from end to end, and the readable form of a long text is built on that same
 * reader. The remaining helpers are independent and keep no state.
 */
#include "platform/number_text.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/cformat.h"
#include "platform/window_service.h"

namespace quorra {

namespace {

// Drops the first of three exponent digits that the formatter writes ("1e+005" -> "1e+05") where
// it is a 0, as the C library writes the exponent.
void DropExponentZero(char* text)
{
  char* e = std::strchr(text, 'e');
  if (!e || (e[1] != '+' && e[1] != '-')) return;
  char* digits = e + 2;
  // Moves three bytes, the two digits kept and the terminator. "1e+105" has no leading 0 and stays
  // as it is.
  if (std::strlen(digits) == 3 && digits[0] == '0') std::memmove(digits, digits + 1, 3);
}

// "%0.0e" with a two-digit exponent: the formatter writes three ("1e+005"), the read-outs show
// two ("1e+05").
void WriteShortExponent(float value, char* text)
{
  FormatCInto(text, kNumberTextSize, "%0.0e", static_cast<double>(value));
  DropExponentZero(text);
}

// Drops `suffix` from text when the text is longer than `minLength` and ends in it.
void TrimSuffix(char* text, const char* suffix, size_t minLength)
{
  const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
  if (length > minLength && length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0)
    text[length - suffixLength] = '\0';
}

void WriteZero(float* value, char* text)
{
  *value = 0.0f;
  std::strcpy(text, "0.0");
}

}  // namespace

void FormatValueText(float* value, char* text)
{
  // The band comes from the unrounded magnitude. NaN fails each comparison and so ends as zero.
  const double magnitude = std::fabs(static_cast<double>(*value));
  const double v = *value;
  if (magnitude >= 100000.0)
    WriteShortExponent(*value, text);
  else if (magnitude >= 10000.0)
    FormatCInto(text, kNumberTextSize, "%0.1f", v);
  else if (magnitude >= 1000.0)
    FormatCInto(text, kNumberTextSize, "%0.2f", v);
  else if (magnitude >= 100.0)
    FormatCInto(text, kNumberTextSize, "%0.3f", v);
  else if (magnitude >= 0.0001)
    FormatCInto(text, kNumberTextSize, "%0.4f", v);
  else
    WriteZero(value, text);
}

void FormatNiceValue(float* value, char* text)
{
  // Rounding can carry a text past its band: 0.9996 is written "1.000" and trimmed to "1".
  const double magnitude = std::fabs(static_cast<double>(*value));
  const double v = *value;
  if (magnitude >= 100000.0) {
    WriteShortExponent(*value, text);
  } else if (magnitude >= 10000.0) {
    // The width of 6 pads five digits with a leading blank: 12345 gives " 12345".
    FormatCInto(text, kNumberTextSize, "%6.0f", v);
  } else if (magnitude >= 100.0) {
    FormatCInto(text, kNumberTextSize, "%3.1f", v);
    TrimSuffix(text, ".0", 3);
  } else if (magnitude >= 1.0) {
    FormatCInto(text, kNumberTextSize, "%2.2f", v);
    TrimSuffix(text, ".00", 3);
  } else if (magnitude >= 0.01) {
    FormatCInto(text, kNumberTextSize, "%1.3f", v);
    TrimSuffix(text, ".000", 4);
  } else if (magnitude >= 0.001) {
    // Not trimmed, and only one digit is left here: 0.0014 reads "0.001".
    FormatCInto(text, kNumberTextSize, "%1.3f", v);
  } else if (magnitude >= 0.0001) {
    FormatCInto(text, kNumberTextSize, "%1.4f", v);
  } else {
    WriteZero(value, text);
  }
}

void SetDlgItemFormatted(WindowHandle dialog, int id, float value)
{
  WindowService& service = CurrentWindowService();
  const WindowHandle control = dialog && id >= 0 ? service.Control(dialog, id) : nullptr;
  if (!control) return;
  char text[kNumberTextSize];
  // `value` is this function's own copy, so a tiny number set to 0 here does not change the
  // caller's.
  FormatValueText(&value, text);
  service.SetText(control, text);
}

QRgb FixedIndexRgb(int index)
{
  static constexpr QRgb kFixed[13] = {
      qRgb(0, 0, 0),       qRgb(200, 255, 255), qRgb(32, 32, 104),   qRgb(255, 200, 80), qRgb(104, 104, 104),
      qRgb(150, 150, 150), qRgb(48, 48, 48),    qRgb(230, 230, 230), qRgb(255, 255, 0),  qRgb(0, 0, 255),
      qRgb(255, 0, 0),     qRgb(0, 150, 0),     qRgb(255, 255, 255),
  };
  return index >= 243 && index <= 255 ? kFixed[index - 243] : qRgb(96, 96, 96);
}

std::optional<float> ReadFieldNumber(const char* text)
{
  if (!text) return std::nullopt;
  float value = 0.0f;
  int end = 0;
  // %n stores how far the scan got after trailing blanks, so anything left there refuses the text:
  // "1.5 " passes, "1.5 mm" does not.
  if (ScanC(text, " %f %n", &value, &end) != 1 || text[end] != '\0' || std::isnan(value)) return std::nullopt;
  if (std::isinf(value)) {
    // "inf" and "infinity" are words, not numbers; digits beyond a float's range are a number too
    // large, held at the largest of its sign for the field to limit as any other.
    if (std::strpbrk(text, "iI")) return std::nullopt;
    value = std::copysign(FLT_MAX, value);
  }
  return value;
}

std::string MessageNumberText(double value)
{
  char text[kNumberTextSize];
  FormatCInto(text, sizeof text, "%g", value);
  DropExponentZero(text);
  return text;
}

std::string ReadableNumberText(const std::string& text)
{
  constexpr size_t kLongestFixedText = 14;
  // The character test keeps exponent forms and words out, since only plain digits, signs and
  // points are to be shortened.
  if (text.size() <= kLongestFixedText || text.find_first_not_of("+-0123456789.") != std::string::npos) return text;
  const std::optional<float> value = ReadFieldNumber(text.c_str());
  if (!value) return text;
  char shortest[kNumberTextSize];
  // to_chars writes no terminator, so the string is built from the range up to r.ptr.
  // "0.1000000000000", 15 characters, becomes "0.1".
  const std::to_chars_result r = std::to_chars(shortest, shortest + sizeof shortest, *value);
  return r.ec == std::errc() ? std::string(shortest, r.ptr) : text;
}

int TruncatedToInt(double value)
{
  // Tested first because clamp would pass NaN through to the cast, where converting it is
  // undefined.
  if (std::isnan(value)) return 0;
  // Clamped as a double before the cast, as converting an out-of-range double to int is undefined:
  // 3e9 gives 2147483647.
  return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

void ZeroIfBelow(float* value, float threshold)
{
  // A magnitude equal to the threshold is kept.
  if (std::fabs(*value) < threshold) *value = 0.0f;
}

char ToUpperLetter(char c)
{
  if (c >= 'A' && c <= 'Z') return c;
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return 'A';
}

// n from 0 to 25 gives 'A' to 'Z'; 2 gives 'C'.
char IndexToLetter(int n, char* out)
{
  *out = static_cast<char>('A' + n);
  return *out;
}

}  // namespace quorra
