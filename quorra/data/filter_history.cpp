/*
 * Zeroes a buffer record's filter codes and ring index; the index overload ignores an index
 * outside the buffer table.
 */
#include "data/filter_history.h"

#include <cstring>

#include "data/buffer_banks.h"

namespace quorra {

void ClearFilterHistory(int index)
{
  if (index < 0 || index >= kBufferRecordCount) return;
  ClearFilterHistory(*g_bufferTable[index]);
}

void ClearFilterHistory(BufferRecord& record)
{
  std::memset(record.filter_history, 0, sizeof record.filter_history);
  record.filter_history_index = 0;
}

}  // namespace quorra
