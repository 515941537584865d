#pragma once
// Number texts of the image display's read-outs, value fields and axis labels, and a few small
// helpers the plots share. Every text is written by the C-locale formatter (platform/cformat.h),
// whose exponents have three digits; the exponent forms here drop the first of them.
#include <optional>
#include <string>

#include <QRgb>

#include "platform/window_handle.h"

namespace quorra {

// Size a text buffer for FormatValueText and FormatNiceValue needs at the least.
inline constexpr int kNumberTextSize = 24;

// Value fields: by magnitude "%0.0e" (100000 and above), "%0.1f", "%0.2f", "%0.3f", "%0.4f"
// (down to 0.0001); a smaller magnitude sets *value to 0 and writes "0.0".
void FormatValueText(float* value, char* text);

// Axis labels and read-outs: "%0.0e" (100000 and above), "%6.0f", "%3.1f", "%2.2f", "%1.3f",
// "%1.4f" (down to 0.0001), with a trailing ".0", ".00" or ".000" dropped in the bands that
// allow it; a smaller magnitude sets *value to 0 and writes "0.0".
void FormatNiceValue(float* value, char* text);

// Sets a dialog control's text to FormatValueText of the value; nothing without the control.
void SetDlgItemFormatted(WindowHandle dialog, int id, float value);

// The colours the plots give the fixed indexes 243 to 255; grey (96, 96, 96) for any other.
QRgb FixedIndexRgb(int index);

// The number a value field holds, or nothing when its text is not one number (blanks around it
// allowed); such text is never taken as 0. Every value field reads its text through this
// (platform/ui/value_field.h), so that all refuse the same texts. Digits beyond a float's range
// give the largest float of their sign, which the value fields then refuse.
std::optional<float> ReadFieldNumber(const char* text);

// A number as a message names it (a limit, a range): "%g" with the exponent as the C library
// writes it, two digits at the least ("3.40282e+38", "1e+06").
std::string MessageNumberText(double value);

// A number's text as a field shows it, readably: a fixed-point text longer than 14 characters
// ("300000000549775575777803994281145270272.0" for 3e38), whose digits beyond a float's nine say
// nothing, becomes the shortest text that reads back as the same float ("3e+38"). Any other text
// is returned as it is.
std::string ReadableNumberText(const std::string& text);

// Sets *value to 0 when its magnitude is below `threshold`.
void ZeroIfBelow(float* value, float threshold);

// `value` truncated to a whole number, held within an int's range at the nearer end; NaN gives 0.
// For pixel and dot positions worked out from a value the operator chose, however large.
int TruncatedToInt(double value);
// A capital letter stays, a small letter becomes capital, anything else gives 'A'.
char ToUpperLetter(char c);
// Stores 'A' + n in *out and returns it.
char IndexToLetter(int n, char* out);

}  // namespace quorra
