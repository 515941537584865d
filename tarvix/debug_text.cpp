#include "debug_text.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum class ArgumentKind { None, Float, Integer };

ArgumentKind KindOf(char conversion)
{
  if (conversion == '\0') return ArgumentKind::None;
  if (std::strchr("eEfgG", conversion) != nullptr) return ArgumentKind::Float;
  if (std::strchr("cdiouxXp", conversion) != nullptr) return ArgumentKind::Integer;
  return ArgumentKind::None;
}

// Builds in `format` a copy of `text` whose single conversion is of `kind` and takes one 32-bit
// word. False when the text is not such a format.
bool SanitiseFormat(const char* text, ArgumentKind kind, std::string& format, char& conversion)
{
  int conversions = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    format += *p;
    if (*p != '%') continue;
    ++p;
    if (*p == '%') {
      format += '%';
      continue;
    }
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) format += *p++;
    while (*p >= '0' && *p <= '9') format += *p++;
    if (*p == '.') {
      format += *p++;
      while (*p >= '0' && *p <= '9') format += *p++;
    }
    // 'h' and 'hh' are safe with an int argument; 'l' (the controller's 32-bit long) is dropped.
    if (*p == 'h') {
      format += *p++;
      if (*p == 'h') format += *p++;
    } else if (*p == 'l') {
      ++p;
    }
    if (*p == '\0' || KindOf(*p) != kind) return false;  // '*', '$', 'n', 's', 'L' and the like
    format += *p;
    conversion = *p;
    ++conversions;
  }
  return conversions == 1;
}

void CopyAsItStands(const char* text, char (&out)[kDebugTextMax + 1])
{
  const size_t length = strnlen(text, kDebugTextMax);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

void FormatDebugText(const char* text, int32_t length, bool hasArgument, int32_t argument,
                     char (&out)[kDebugTextMax + 1])
{
  const ArgumentKind kind =
      (length >= 1 && length <= kDebugTextMax && static_cast<int32_t>(strnlen(text, kDebugTextMax)) >= length)
          ? KindOf(text[length - 1])
          : ArgumentKind::None;
  std::string format;
  char conversion = 0;
  if (!hasArgument || kind == ArgumentKind::None || !SanitiseFormat(text, kind, format, conversion)) {
    CopyAsItStands(text, out);
    return;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  if (kind == ArgumentKind::Float) {
    std::snprintf(out, sizeof out, format.c_str(), static_cast<double>(std::bit_cast<float>(argument)));
  } else if (conversion == 'p') {
    // The word is printed as a number; it is never used as an address.
    std::snprintf(out, sizeof out, format.c_str(),
                  reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(argument))));
  } else {
    std::snprintf(out, sizeof out, format.c_str(), argument);
  }
#pragma GCC diagnostic pop
}
