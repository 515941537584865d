/*
 * Runs two number helpers through tables of values: one turns a float into text whose precision
 * depends on its size and may change the float itself, the other picks a coarse or fine step for a
 * value.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/number_format.h"

namespace {

TEST(FormatValue, FormatByMagnitude)
{
  struct Case {
    float value;
    const char* text;
    // The float after the call: -0.000001 is set to 0 to match its text "0.0", while the other
    // rows keep their value.
    float after;
  };
  const Case cases[] = {
      {2000000.0f, "2.000e+006", 2000000.0f},
      {-1000000.0f, "-1.000e+006", -1000000.0f},
      {5000.0f, "5000.0", 5000.0f},
      {999999.0f, "999999.0", 999999.0f},
      {50.0f, "50.00", 50.0f},
      {5.0f, "5.000", 5.0f},
      {-5.0f, "-5.000", -5.0f},
      {0.05f, "0.050", 0.05f},
      {0.005f, "0.0050", 0.005f},
      {0.0005f, "0.00050", 0.0005f},
      {0.00005f, "5.0e-005", 0.00005f},
      {-0.000001f, "0.0", 0.0f},
      {0.0f, "0.0", 0.0f},
  };
  for (const auto& c : cases) {
    float value = c.value;
    // Prefilled so that text left unwritten or unterminated would show.
    char text[quorra::kValueTextSize] = "garbage";
    quorra::FormatValue(&value, text);
    EXPECT_STREQ(text, c.text) << c.value;
    EXPECT_EQ(value, c.after) << c.value;
  }
}

TEST(GetIncrementStep, ChosenByTheValueNotItsMagnitude)
{
  struct Case {
    float value;
    float coarse;
    float fine;
  };
  // An upper limit belongs to the lower band: 10 gives a coarse step of 0.05, 10.5 gives 0.5.
  // Negative values share the smallest steps with zero, however large their magnitude.
  const Case cases[] = {
      {-100.0f, 0.00005f, 0.000001f}, {0.0f, 0.00005f, 0.000001f}, {0.01f, 0.00005f, 0.000001f},
      {0.05f, 0.0005f, 0.00001f},     {0.5f, 0.005f, 0.0001f},     {1.0f, 0.005f, 0.0001f},
      {10.0f, 0.05f, 0.001f},         {10.5f, 0.5f, 0.01f},        {1000.0f, 5.0f, 0.1f},
      {10000.0f, 50.0f, 1.0f},        {10001.0f, 500.0f, 10.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(quorra::GetIncrementStep(c.value, 0), c.coarse) << c.value;
    EXPECT_FLOAT_EQ(quorra::GetIncrementStep(c.value, 1), c.fine) << c.value;
  }
}

}  // namespace
