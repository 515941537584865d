/*
 * Turns a float into short text whose precision depends on its magnitude and the mode.
 */
#include "platform/compact_value_format.h"

#include <cmath>
#include <cstring>

#include "platform/cformat.h"
#include "platform/number_format.h"

namespace quorra {

int ScanCntrlFormatValue(const float* value, char* text, int mode)
{
  const double magnitude = std::fabs(static_cast<double>(*value));
  if (mode == 0) {
    // The unrounded magnitude picks the format, so 1.996 still takes two decimals and prints as
    // "2.00".
    const char* format = magnitude >= 2.0 ? "%0.1f" : magnitude >= 1.0 ? "%0.2f" : "%0.3f";
    FormatCInto(text, kValueTextSize, format, static_cast<double>(*value));
  } else if (mode == 1 && magnitude < 0.1) {
    std::strcpy(text, "0.0");
  } else {
    float copy = *value;
    FormatValue(&copy, text);
  }
  return static_cast<int>(std::strlen(text));
}

}  // namespace quorra
