/*
 * Checks small text and geometry helpers, each against its own table of inputs and results.
 * Helpers that rewrite their argument get a writable 64-byte copy, and the name counter's shared
 * settingsChanged flag is cleared before each call.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/gdi_primitives.h"
#include "app/name_number.h"
#include "control/buffer_assign_state.h"
#include "platform/text_helpers.h"

namespace {

TEST(IncrementNameNumber, CountsTheLastThreeDigits)
{
  struct Case { std::string name; std::string want; };
  const Case cases[] = {
      {"scan007  ", "scan008"},
      {"scan999", "scan001"},
      {"scan12", "scan12001"},
      {"a-099", "a-100"},
      {"", "001"},
      {"12", "12001"},
      {std::string(60, 'n'), std::string(60, 'n') + "001"},
      {std::string(61, 'n'), std::string(61, 'n')},
  };
  for (const auto& c : cases) {
    char name[64] = {};
    // memcpy brings no ending zero; the zeroed buffer supplies it, as the longest name has 61
    // characters.
    std::memcpy(name, c.name.data(), c.name.size());
    quorra::g_bufferAssignState.settingsChanged = 0;
    quorra::IncrementNameNumber(name);
    EXPECT_EQ(std::string(name), c.want) << '"' << c.name << '"';
    EXPECT_EQ(quorra::g_bufferAssignState.settingsChanged, 1) << "every call raises the trigger";
  }
}

TEST(StripExtension, EndsBeforeTheFirstDotOfTheLastFour)
{
  struct Case { const char* name; const char* want; };
  // Only the last four characters are searched. In "a.b.c" they are ".b.c", so the cut falls at
  // the first dot; in "archive.tar.gz" they are "r.gz", so ".tar" stays.
  const Case cases[] = {{"image.STP", "image"}, {"a.b.c", "a"},       {"scan.x.y", "scan"},
                        {"data.ab", "data"},    {"x.y", "x"},         {"noext", "noext"},
                        {"archive.tar.gz", "archive.tar"},           {"", ""},
                        {"dir.d/file", "dir.d/file"}};
  for (const auto& c : cases) {
    char name[64];
    std::strcpy(name, c.name);
    quorra::StripExtension(name);
    EXPECT_STREQ(name, c.want) << c.name;
  }
}

TEST(StringsEqual, SameLengthAndSameBytes)
{
  struct Case { const char* a; const char* b; int want; };
  const Case cases[] = {{"last_entry    ", "last_entry    ", 1}, {"last_entry", "last_entry    ", 0},
                        {"Software", "software", 0},             {"", "", 1},
                        {"abc", "abd", 0},                       {"ab", "abc", 0}};
  for (const auto& c : cases) EXPECT_EQ(quorra::StringsEqual(c.a, c.b), c.want) << c.a << '|' << c.b;
}

TEST(PointDistance, EuclideanCutToInteger)
{
  struct Case { int x1, y1, x2, y2, want; };
  // The fraction is dropped, not rounded: (0,0) to (2,2) is 2.83 and gives 2. The last row's true
  // distance, 4294967295, does not fit an int and is held at INT_MAX.
  const Case cases[] = {{0, 0, 3, 4, 5}, {0, 0, 1, 1, 1}, {-2, -2, 1, 2, 5}, {5, 5, 5, 5, 0},
                        {0, 0, 2, 2, 2}, {INT_MIN, 0, INT_MAX, 0, INT_MAX}};
  for (const auto& c : cases)
    EXPECT_EQ(quorra::PointDistance(c.x1, c.y1, c.x2, c.y2), c.want) << c.x1 << ',' << c.y1 << ' ' << c.x2 << ',' << c.y2;
}

}  // namespace
