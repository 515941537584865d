/*
 * Counts up the number that ends a buffer's name, editing the text in place and flagging the
 * settings as changed.
 */
#include "app/name_number.h"

#include <cstring>

#include "data/buffer_assign_state.h"
#include "platform/cformat.h"

namespace quorra {

void IncrementNameNumber(char* name)
{
  constexpr size_t kNameSize = 64;
  const size_t length = strnlen(name, kNameSize - 1);
  name[length] = '\0';
  size_t end = length;
  while (end > 0 && name[end - 1] == ' ') --end;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (end >= 3 && isDigit(name[end - 3]) && isDigit(name[end - 2]) && isDigit(name[end - 1])) {
    int number = (name[end - 3] - '0') * 100 + (name[end - 2] - '0') * 10 + (name[end - 1] - '0') + 1;
    if (number > 999) number = 1;
    // Four bytes cover the digits and a terminator, which cuts off the skipped blanks.
    FormatCInto(name + end - 3, 4, "%3.3d", number);
  } else if (length <= 60) {
    // Trailing blanks stay here; at most 60 characters, three digits and the terminator fill the
    // 64.
    std::memcpy(name + length, "001", 4);
  }
  g_bufferAssignState.settingsChanged = 1;
}

}  // namespace quorra
