/*
 * Edits names in place in the caller's buffer, and compares texts by length first so that the byte
 * comparison stays inside both.
 */
#include "app/text_helpers.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "control/buffer_assign_state.h"
#include "platform/cformat.h"

namespace quorra {

int StringsEqual(const char* a, const char* b)
{
  const size_t length = std::strlen(a);
  return length == std::strlen(b) && std::memcmp(a, b, length) == 0 ? 1 : 0;
}

void IncrementNameNumber(char* name)
{
  constexpr size_t kNameSize = 64;
  const size_t length = strnlen(name, kNameSize - 1);
  name[length] = '\0';
  size_t end = length;
  while (end > 0 && name[end - 1] == ' ') --end;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (end >= 3 && isDigit(name[end - 3]) && isDigit(name[end - 2]) && isDigit(name[end - 1])) {
    // "AB099  " gives 0 + 90 + 9 + 1 = 100 and becomes "AB100"; the terminator written after the
    // digits cuts off the blanks.
    int number = (name[end - 3] - '0') * 100 + (name[end - 2] - '0') * 10 + (name[end - 1] - '0') + 1;
    if (number > 999) number = 1;
    FormatCInto(name + end - 3, 4, "%3.3d", number);
  } else if (length <= 60) {
    // The four bytes include the terminator: 60 + 4 just fills the 64. Trailing blanks stay, so
    // "AB " becomes "AB 001".
    std::memcpy(name + length, "001", 4);
  }
  g_bufferAssignState.settingsChanged = 1;
}

void StripExtension(char* name)
{
  const size_t length = std::strlen(name);
  // The first dot in range wins: "a.b.c" is searched from index 1 and becomes "a".
  for (size_t i = length >= 4 ? length - 4 : 0; i < length; ++i) {
    if (name[i] == '.') {
      name[i] = '\0';
      return;
    }
  }
}

void SleepSeconds(int n)
{
  if (n > 0) std::this_thread::sleep_for(std::chrono::seconds(n));
}

}  // namespace quorra
