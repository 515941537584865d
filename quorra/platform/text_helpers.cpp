/*
 * Helpers for null-terminated byte strings and a plain thread sleep; no argument is checked for
 * null.
 */
#include "platform/text_helpers.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace quorra {

int StringsEqual(const char* a, const char* b)
{
  const size_t length = std::strlen(a);
  return length == std::strlen(b) && std::memcmp(a, b, length) == 0 ? 1 : 0;
}

// Edits in place: "data.abf" (8 characters) is searched from index 4 and becomes "data", while
// "data.json" is searched from index 5 and stays whole.
void StripExtension(char* name)
{
  const size_t length = std::strlen(name);
  for (size_t i = length >= 4 ? length - 4 : 0; i < length; ++i) {
    if (name[i] == '.') {
      name[i] = '\0';
      return;
    }
  }
}

void SleepSeconds(int n)
{
  // Zero or a negative count returns at once.
  if (n > 0) std::this_thread::sleep_for(std::chrono::seconds(n));
}

}  // namespace quorra
