/*
 * Checks the text, returned length and untouched input of ScanCntrlFormatValue in modes 0 to 2.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/compact_value_format.h"
#include "platform/number_format.h"

namespace {

TEST(CompactValueFormat, ModesOfTheScanPages)
{
  struct Case {
    float value;
    int mode;
    const char* text;
  };
  // In mode 0 smaller magnitudes get more decimals: 2.0, 1.50, 0.500. In mode 1, -0.09 becomes 0.0
  // and loses its sign.
  const Case cases[] = {
      {2.0f, 0, "2.0"},   {-2.5f, 0, "-2.5"},  {1.5f, 0, "1.50"},  {0.5f, 0, "0.500"},    {0.05f, 1, "0.0"},
      {-0.09f, 1, "0.0"}, {50.0f, 1, "50.00"}, {5.0f, 2, "5.000"}, {0.000001f, 2, "0.0"},
  };
  for (const auto& c : cases) {
    char text[quorra::kValueTextSize];
    const float before = c.value;
    EXPECT_EQ(quorra::ScanCntrlFormatValue(&c.value, text, c.mode), static_cast<int>(std::string(c.text).size()));
    EXPECT_STREQ(text, c.text) << c.value << " mode " << c.mode;
    EXPECT_EQ(c.value, before);  // the caller's value is never changed
  }
}

}  // namespace
