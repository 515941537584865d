#pragma once
namespace quorra {

struct BufferRecord;

// Clears the filter history (the eight processing codes and the ring index) of buffer record
// `index` (0 to 119).
void ClearFilterHistory(int index);
void ClearFilterHistory(BufferRecord& record);

}  // namespace quorra
