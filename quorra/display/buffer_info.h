#pragma once
// What the Buffer Info window lists: per buffer the acquisition and calibration parameters as
// texts, row by row, the processing history in two-letter codes, and each buffer's number within
// its group.
#include <string>
#include <vector>

namespace quorra {

struct BufferRecord;

inline constexpr int kBufferInfoRows = 28;
// The row labels ("Buffer #", "Name", ... "Servo Sense"), Windows-1252.
extern const char* const kBufferInfoLabels[kBufferInfoRows];

// The buffer's processing codes newest first ("Fl Le "), unknown codes left out.
std::string ProcessingHistoryText(const BufferRecord& record);
// The 28 cell texts of a live buffer's column.
std::vector<std::string> BufferInfoColumn(int buffer);
// "#  BUFFERS: " and the number of buffers in use.
std::string BufferCountText();
// For every buffer in use its number within its group, from 1.
std::vector<int> GroupMemberNumbers();

}  // namespace quorra
