/*
 * Writes a value box's number as text and picks its arrow-key step; both functions scan a fixed
 * table in order and take the first row that fits.
 */
#include "platform/number_format.h"

#include <cmath>
#include <cstring>

#include "platform/cformat.h"

namespace quorra {

void FormatValue(float* value, char* text)
{
  struct Band {
    double atLeast;
    const char* format;
  };
  // Bands run from large to small and the magnitude is tested before rounding, so 999.999 takes
  // "%0.2f" and reads "1000.00".
  static constexpr Band kBands[] = {
      {1000000.0, "%0.3e"}, {1000.0, "%0.1f"}, {10.0, "%0.2f"},    {0.01, "%0.3f"},
      {0.001, "%0.4f"},     {0.0001, "%0.5f"}, {0.00001, "%0.1e"},
  };
  const double magnitude = std::fabs(static_cast<double>(*value));
  for (const Band& band : kBands) {
    if (magnitude >= band.atLeast) {
      FormatCInto(text, kValueTextSize, band.format, static_cast<double>(*value));
      return;
    }
  }
  *value = 0.0f;
  std::strcpy(text, "0.0");
}

float GetIncrementStep(float value, int fine)
{
  struct Row {
    float upTo;
    float coarse;
    float fine;
  };
  static constexpr Row kRows[] = {
      {0.01f, 0.00005f, 0.000001f}, {0.1f, 0.0005f, 0.00001f}, {1.0f, 0.005f, 0.0001f}, {10.0f, 0.05f, 0.001f},
      {100.0f, 0.5f, 0.01f},        {1000.0f, 5.0f, 0.1f},     {10000.0f, 50.0f, 1.0f},
  };
  // Upper bounds are inclusive: 10 steps by 0.05 coarse, 10.5 by 0.5.
  for (const Row& row : kRows)
    if (value <= row.upTo) return fine ? row.fine : row.coarse;
  return fine ? 10.0f : 500.0f;
}

}  // namespace quorra
