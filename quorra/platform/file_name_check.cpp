/*
 * Filters a name in place by copying the kept characters down over the removed ones, so "a:b"
 * becomes "ab".
 */
#include "platform/file_name_check.h"

#include <cstring>

namespace quorra {

int IsValidFileName(char* name)
{
  int result = 1;
  char* out = name;
  for (const char* in = name; *in; ++in) {
    signed char c = static_cast<signed char>(*in);
    if (c < 16 || std::strchr("\\/:*?\"|<>", c) != nullptr) {
      result = 0;
      continue;
    }
    *out++ = *in;
  }
  *out = '\0';
  return result;
}

}  // namespace quorra
