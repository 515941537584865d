// The controller's debug text is a printf format sent from outside: only a text with exactly one
// conversion of the kind its last character names is formatted; anything else is shown as sent.
#include <bit>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "debug_text.h"

namespace {

struct DebugCase {
  const char* text;
  bool hasArgument;
  int32_t argument;
  std::string shown;
};

int32_t FloatWord(float value)
{
  return std::bit_cast<int32_t>(value);
}

class DebugTextFormat : public ::testing::TestWithParam<DebugCase> {};

TEST_P(DebugTextFormat, FormatsOnlyAWellFormedSingleConversion)
{
  const DebugCase& c = GetParam();
  char out[kDebugTextMax + 1];
  FormatDebugText(c.text, static_cast<int32_t>(std::strlen(c.text)), c.hasArgument, c.argument, out);
  EXPECT_EQ(std::string(out), c.shown) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DebugTextFormat,
    ::testing::Values(DebugCase{"count %d", true, 5, "count 5"}, DebugCase{"count %i", true, -12, "count -12"},
                      DebugCase{"gain %u", true, 7, "gain 7"}, DebugCase{"flags %x", true, 255, "flags ff"},
                      DebugCase{"flags %#X", true, 255, "flags 0XFF"}, DebugCase{"mode %c", true, 'A', "mode A"},
                      DebugCase{"at %p", true, 16, "at 0x10"}, DebugCase{"long %ld", true, -3, "long -3"},
                      DebugCase{"short %hd", true, 70000, "short 4464"}, DebugCase{"100%% at %d", true, 7, "100% at 7"},
                      DebugCase{"level %f", true, FloatWord(1.5f), "level 1.500000"},
                      DebugCase{"level %8.3f", true, FloatWord(-2.25f), "level   -2.250"},
                      DebugCase{"level %g", true, FloatWord(0.5f), "level 0.5"},
                      DebugCase{"value %d y", true, 5, "value %d y"},  // no conversion character last
                      DebugCase{"value %d e", true, 5, "value %d e"},  // an integer conversion, a float named
                      DebugCase{"value %f d", true, 5, "value %f d"},
                      DebugCase{"no argument %d", false, 5, "no argument %d"},
                      DebugCase{"%d and %d", true, 5, "%d and %d"}, DebugCase{"%s", true, 5, "%s"},
                      DebugCase{"%s at %d", true, 5, "%s at %d"}, DebugCase{"%n%d", true, 5, "%n%d"},
                      DebugCase{"%*d", true, 5, "%*d"}, DebugCase{"%.*f", true, 5, "%.*f"},
                      DebugCase{"%1$d", true, 5, "%1$d"}, DebugCase{"%lld", true, 5, "%lld"},
                      DebugCase{"%Lf", true, 5, "%Lf"}, DebugCase{"%a %f", true, 5, "%a %f"},
                      DebugCase{"ends in %", true, 5, "ends in %"}, DebugCase{"plain text", true, 5, "plain text"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DebugTextFormat, NeverMoreThan255Characters)
{
  char out[kDebugTextMax + 1];
  FormatDebugText("%0400d", 6, true, 9, out);
  EXPECT_EQ(std::strlen(out), 255u);
  EXPECT_EQ(out[254], '0');

  // A text longer than what is shown is shown unformatted: its last character was not kept.
  const std::string longText = std::string(300, 'a') + "%d";
  std::string kept = longText.substr(0, 255);
  FormatDebugText(kept.c_str(), static_cast<int32_t>(longText.size()), true, 9, out);
  EXPECT_EQ(std::string(out), std::string(255, 'a'));
}

}  // namespace
