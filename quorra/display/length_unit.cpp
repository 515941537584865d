/*
 * Rescales a length in place and writes its unit; the sign is ignored when choosing, so -2500
 * becomes -250 nm.
 */
#include "display/length_unit.h"

#include <cmath>
#include <cstring>

namespace quorra {

void FormatLengthUnit(float& value, char* unit)
{
  const float magnitude = std::fabs(value);
  if (magnitude >= 100000.0f) {
    value *= 0.0001f;
    std::strcpy(unit, "\xB5m");
  } else if (magnitude >= 1000.0f) {
    value *= 0.1f;
    std::strcpy(unit, "nm");
  } else {
    std::strcpy(unit, " \xC5");
  }
}

}  // namespace quorra
