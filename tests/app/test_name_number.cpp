/*
 * Runs a table of names through IncrementNameNumber, each in a fresh zeroed buffer, and checks the
 * rewritten text and the shared settingsChanged flag.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/name_number.h"
#include "data/buffer_assign_state.h"

namespace {

TEST(IncrementNameNumber, CountsTheLastThreeDigits)
{
  struct Case {
    std::string name;
    std::string want;
  };
  // A 60-character name plus "001" takes 63 of the 64 bytes and leaves one for the ending zero,
  // while 61 characters leave no room and the name stays.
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
    // The names are at most 61 characters: the zeros of the 64 stay.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    std::memcpy(name, c.name.data(), c.name.size());
    // Cleared before each call, so the 1 checked below can't be left over from an earlier row.
    quorra::g_bufferAssignState.settingsChanged = 0;
    quorra::IncrementNameNumber(name);
    EXPECT_EQ(std::string(name), c.want) << '"' << c.name << '"';
    EXPECT_EQ(quorra::g_bufferAssignState.settingsChanged, 1) << "every call raises the trigger";
  }
}

}  // namespace
