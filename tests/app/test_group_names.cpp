/*
 * Checks that PropagateGroupNames copies the name of a group's first buffer to the group's other
 * buffers, and only within the buffer count.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/group_names.h"
#include "data/buffer_banks.h"

using namespace quorra;

namespace {

TEST(PropagateGroupNames, EveryGroupCarriesItsFirstBuffersName)
{
  static BufferRecord records[6]{};
  BufferRecord* table[6];
  const int groups[6] = {1, 1, 2, 2, 2, 2};
  const char* names[6] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 6; ++i) {
    table[i] = &records[i];
    records[i].Group_id = groups[i];
    std::strcpy(records[i].buffername, names[i]);
  }
  // The count is shared state, so it is put back before the checks. Buffer 5 belongs to group 2
  // but keeps "f", because only indexes 0 to 4 are in use.
  const int32_t saved = LoadBufferCount();
  StoreBufferCount(5);  // the sixth buffer is not in use
  PropagateGroupNames(table);
  StoreBufferCount(saved);
  const char* want[6] = {"a", "a", "c", "c", "c", "f"};
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(records[i].buffername, want[i]) << i;
}

}  // namespace
