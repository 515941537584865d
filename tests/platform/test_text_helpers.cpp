/*
 * Checks two text helpers with tables of strings: one cuts a file extension off in place, the
 * other compares two strings exactly.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/text_helpers.h"

namespace {

TEST(StripExtension, EndsBeforeTheFirstDotOfTheLastFour)
{
  struct Case {
    const char* name;
    const char* want;
  };
  // Only the last four characters are searched: "a.b.c" ends in ".b.c" and is cut to "a", while
  // "archive.tar.gz" ends in "r.gz" and loses just ".gz".
  const Case cases[] = {{"image.STP", "image"},
                        {"a.b.c", "a"},
                        {"scan.x.y", "scan"},
                        {"data.ab", "data"},
                        {"x.y", "x"},
                        {"noext", "noext"},
                        {"archive.tar.gz", "archive.tar"},
                        {"", ""},
                        {"dir.d/file", "dir.d/file"}};
  for (const auto& c : cases) {
    // A writable copy is needed because the name is shortened in place.
    char name[64];
    std::strcpy(name, c.name);
    quorra::StripExtension(name);
    EXPECT_STREQ(name, c.want) << c.name;
  }
}

TEST(StringsEqual, SameLengthAndSameBytes)
{
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Trailing blanks and letter case both count as differences.
  const Case cases[] = {{"last_entry    ", "last_entry    ", 1},
                        {"last_entry", "last_entry    ", 0},
                        {"Software", "software", 0},
                        {"", "", 1},
                        {"abc", "abd", 0},
                        {"ab", "abc", 0}};
  for (const auto& c : cases) EXPECT_EQ(quorra::StringsEqual(c.a, c.b), c.want) << c.a << '|' << c.b;
}

}  // namespace
