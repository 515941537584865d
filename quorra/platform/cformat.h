#pragma once
// Number formatting and scanning in the "C" locale. Qt installs the user's locale on Unix, which
// would put decimal commas into files and texts; every number the program writes, shows or reads
// goes through these functions instead of printf/scanf.
//
// Exponents of %e, %E, %g and %G are written with at least three digits ("1.500000e+002",
// "1e+005"), as the files and texts of this system have always carried them.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorra {

// printf-like formatting; the result as a string.
std::string FormatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatC(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

// printf-like formatting into a fixed buffer of `size` bytes (snprintf semantics: the text is cut
// to size - 1 characters and always terminated when size > 0). Returns the full length.
int FormatCInto(char* buffer, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
int VFormatCInto(char* buffer, size_t size, const char* fmt, va_list args) __attribute__((format(printf, 3, 0)));

// sscanf-like scanning in the C locale (every conversion of the C library, %[...] included).
// Returns the number of fields stored, or EOF when the input ends before the first conversion.
int ScanC(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
int VScanC(const char* text, const char* fmt, va_list args) __attribute__((format(scanf, 2, 0)));

// The leading decimal integer of a text: blanks skipped, optional sign, digits up to the first
// non-digit; 0 when there is none. Out-of-range values are held at the int32 limits.
int32_t LeadingIntC(const char* text);

// The leading decimal number of a text (strtod in the C locale); 0 when there is none.
double LeadingDoubleC(const char* text);

}  // namespace quorra
