/*
 * Formats text by walking the format string: literal runs are copied, and each conversion is
 * parsed into a Spec, rebuilt as a format of its own and handed to snprintf. Handling conversions
 * one at a time is what lets the exponent forms be widened before they are padded. Formatting and
 * scanning run under a guard that switches the thread's locale, while the two Leading functions
 * need no switch. The other formatting functions all end in VFormatC, so its rules hold for them
 * too.
 */
#include "platform/cformat.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace quorra {
namespace {

// Built on first use and never freed, so the handle stays valid for any guard or strtod_l call.
locale_t CLocale()
{
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  return locale;
}

// Switches the calling thread to the C locale for the life of the guard; other threads and the
// process-wide locale are left alone.
class CLocaleScope {
 public:
  // uselocale returns the locale that was in force, so nested guards each put back what they
  // found.
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

// `spec` must hold exactly one conversion and no '*', and T must be the type that conversion
// expects, because the value goes through a variable argument list again.
template <typename T>
void AppendConversion(std::string& out, const std::string& spec, T value)
{
  char small[128];
  const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
  // A failed conversion, such as a wide character the C locale can't encode, adds nothing.
  if (n < 0) return;
  // n leaves out the terminator, so a text of 127 characters still fits and one of 128 takes the
  // second pass.
  if (static_cast<size_t>(n) < sizeof small) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), static_cast<size_t>(n));
}

// Widens the exponent of an %e-style text to at least three digits ("1.5e+02" -> "1.5e+002").
void WidenExponent(std::string& text)
{
  const size_t e = text.find_first_of("eE");
  if (e == std::string::npos || e + 1 >= text.size()) return;
  size_t digits = e + 1;
  if (text[digits] == '+' || text[digits] == '-') ++digits;
  // Everything after the sign counts as exponent digits, so the text must not be padded yet:
  // trailing blanks would be counted too. "1e+05" has two digits and gets one zero; "inf" and
  // "0.5" have no exponent and returned above.
  const size_t count = text.size() - digits;
  if (count < 3) text.insert(digits, 3 - count, '0');
}

// One parsed conversion. A negative width or precision means none was given, and BuildSpec leaves
// it out.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  std::string length;
  char conversion = 0;
};

// Puts the parts back in the order printf requires. Without width and pad flags, "%-12.3e" becomes
// "%.3e", while flags such as '+' and '#' stay.
std::string BuildSpec(const Spec& s, bool withWidth, bool withPadFlags)
{
  std::string spec = "%";
  for (char f : s.flags)
    if (withPadFlags || (f != '-' && f != '0')) spec += f;
  if (withWidth && s.width >= 0) spec += std::to_string(s.width);
  if (s.precision >= 0) spec += "." + std::to_string(s.precision);
  spec += s.length;
  spec += s.conversion;
  return spec;
}

// %e/%E/%g/%G: formatted without width, the exponent widened, then padded to the width as the
// flags ask (zero fill goes after the sign, and never into "inf" or "nan").
template <typename T>
void AppendExponentForm(std::string& out, const Spec& s, T value)
{
  // Padding has to come last because widening lengthens the text. For "%012.2e" and -150,
  // "-1.50e+02" becomes "-1.50e+002", and two zeros after the sign give "-001.50e+002", exactly 12
  // characters; padding first would give 13.
  std::string text;
  AppendConversion(text, BuildSpec(s, false, false), value);
  WidenExponent(text);
  const size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
  if (text.size() < width) {
    const size_t fill = width - text.size();
    const bool left = s.flags.find('-') != std::string::npos;
    const bool finite =
        text.find_first_of("0123456789") != std::string::npos && text.find_first_of("nN") == std::string::npos;
    // '-' is tested first because it overrides '0', as in printf.
    if (left) {
      text.append(fill, ' ');
    } else if (s.flags.find('0') != std::string::npos && finite) {
      const size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
      text.insert(at, fill, '0');
    } else {
      text.insert(0, fill, ' ');
    }
  }
  out += text;
}

// The count is the length of the output so far, widened exponents included. T must match the
// pointer the caller passed, since it decides how many bytes are written.
template <typename T>
void StoreCount(va_list& args, size_t count)
{
  *va_arg(args, T*) = static_cast<T>(count);
}

// Formats one conversion, taking its argument from `args`.
void AppendOne(std::string& out, const Spec& s, va_list& args)
{
  // The length modifier picks the type read from the list. It must be the type the caller passed,
  // or this argument and those after it are misread. `args` is a reference so that the caller's
  // list moves on.
  const std::string& len = s.length;
  const std::string spec = BuildSpec(s, true, true);
  switch (s.conversion) {
    case 'd':
    case 'i':
      if (len == "l")
        AppendConversion(out, spec, va_arg(args, long));
      else if (len == "ll" || len == "q")
        AppendConversion(out, spec, va_arg(args, long long));
      else if (len == "j")
        AppendConversion(out, spec, va_arg(args, intmax_t));
      else if (len == "z")
        AppendConversion(out, spec, va_arg(args, ssize_t));
      else if (len == "t")
        AppendConversion(out, spec, va_arg(args, ptrdiff_t));
      else
        AppendConversion(out, spec, va_arg(args, int));  // hh and h arrive promoted to int
      return;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      if (len == "l")
        AppendConversion(out, spec, va_arg(args, unsigned long));
      else if (len == "ll" || len == "q")
        AppendConversion(out, spec, va_arg(args, unsigned long long));
      else if (len == "j")
        AppendConversion(out, spec, va_arg(args, uintmax_t));
      else if (len == "z")
        AppendConversion(out, spec, va_arg(args, size_t));
      else if (len == "t")
        AppendConversion(out, spec, va_arg(args, ptrdiff_t));
      else
        AppendConversion(out, spec, va_arg(args, unsigned int));
      return;
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      // A float arrives promoted to double, so only "L" needs a different type.
      if (len == "L")
        AppendExponentForm(out, s, va_arg(args, long double));
      else
        AppendExponentForm(out, s, va_arg(args, double));
      return;
    case 'f':
    case 'F':
    case 'a':
    case 'A':
      if (len == "L")
        AppendConversion(out, spec, va_arg(args, long double));
      else
        AppendConversion(out, spec, va_arg(args, double));
      return;
    case 'c':
      if (len == "l")
        AppendConversion(out, spec, va_arg(args, wint_t));
      else
        AppendConversion(out, spec, va_arg(args, int));
      return;
    case 's':
      if (len == "l")
        AppendConversion(out, spec, va_arg(args, const wchar_t*));
      else
        AppendConversion(out, spec, va_arg(args, const char*));
      return;
    case 'p':
      AppendConversion(out, spec, va_arg(args, void*));
      return;
    case 'n':
      if (len == "hh")
        StoreCount<signed char>(args, out.size());
      else if (len == "h")
        StoreCount<short>(args, out.size());
      else if (len == "l")
        StoreCount<long>(args, out.size());
      else if (len == "ll" || len == "q")
        StoreCount<long long>(args, out.size());
      else if (len == "j")
        StoreCount<intmax_t>(args, out.size());
      else if (len == "z")
        StoreCount<ssize_t>(args, out.size());
      else if (len == "t")
        StoreCount<ptrdiff_t>(args, out.size());
      else
        StoreCount<int>(args, out.size());
      return;
    // No argument is taken here, so the next conversion reads the one that follows.
    default:
      // An unknown conversion is copied as it stands, as the C library does.
      out += spec;
      return;
  }
}

}  // namespace

std::string VFormatC(const char* fmt, va_list argsIn)
{
  CLocaleScope cLocale;
  va_list args;
  // The copy leaves the caller's list unread. It also has the full va_list type, which AppendOne's
  // reference needs: where va_list is an array, a parameter of that type has decayed to a pointer.
  va_copy(args, argsIn);
  std::string out;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const size_t n = next ? static_cast<size_t>(next - p) : std::strlen(p);
      out.append(p, n);
      p += n;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // Arguments are taken in the order printf defines: a '*' width, a '*' precision, then the
    // value.
    Spec s;
    while (*p && std::strchr("-+ #0'", *p)) s.flags += *p++;
    if (*p == '*') {
      s.width = va_arg(args, int);
      // A negative '*' width means left-aligned at its magnitude: -8 acts as '-' with width 8.
      // INT_MIN has no positive counterpart in int, so INT_MAX stands in.
      if (s.width < 0) {
        s.flags += '-';
        s.width = s.width == INT_MIN ? INT_MAX : -s.width;
      }
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      s.width = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        s.precision = va_arg(args, int);  // a negative precision counts as none
        ++p;
      } else {
        // With no digits after the point strtol gives 0 and leaves p in place, so "%.f" means
        // "%.0f".
        s.precision = static_cast<int>(std::strtol(p, const_cast<char**>(&p), 10));
      }
    }
    while (*p && std::strchr("hlLqjzt", *p)) s.length += *p++;
    // A format that ends inside a conversion drops that conversion and keeps the text before it.
    if (!*p) break;
    s.conversion = *p++;
    AppendOne(out, s, args);
  }
  va_end(args);
  return out;
}

std::string FormatC(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  std::string out = VFormatC(fmt, args);
  va_end(args);
  return out;
}

int VFormatCInto(char* buffer, size_t size, const char* fmt, va_list args)
{
  const std::string text = VFormatC(fmt, args);
  if (size > 0) {
    // One byte is kept for the terminator: 8 characters into a buffer of 8 store 7 and return 8,
    // so a result of `size` or more tells the caller the text was cut. With size 0 the buffer
    // isn't touched.
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

int FormatCInto(char* buffer, size_t size, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = VFormatCInto(buffer, size, fmt, args);
  va_end(args);
  return n;
}

// Unlike VFormatC this reads the caller's own list, which can't be used again without a fresh
// start or copy.
int VScanC(const char* text, const char* fmt, va_list args)
{
  CLocaleScope cLocale;
  return std::vsscanf(text, fmt, args);
}

int ScanC(const char* text, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = VScanC(text, fmt, args);
  va_end(args);
  return n;
}

int32_t LeadingIntC(const char* text)
{
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value at 2147483648 after each digit keeps long inputs from overflowing int64.
    // That is one above INT32_MAX, so "-2147483648" still comes out exactly, while the same digits
    // without the sign are cut to 2147483647 below.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

double LeadingDoubleC(const char* text)
{
  // The locale is passed directly, so the thread's own locale needn't be switched.
  return strtod_l(text, nullptr, CLocale());
}

}  // namespace quorra
