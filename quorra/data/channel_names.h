#pragma once
// Names of the data types (source_mode) as the current microscope mode calls them. Display code
// indexes g_channelNames by source_mode without looking at the mode again, so the table is rebuilt
// whenever the buffer whose names matter changes its mode.

namespace quorra {

struct BufferRecord;

inline constexpr int kChannelNameCount = 30;
inline constexpr int kChannelNameSize = 25;  // 24 characters and the terminator

extern char g_channelNames[kChannelNameCount][kChannelNameSize];

// Overwrites entries 0 to 24 with the names of the record's mode (entries 25 to 29 stay empty).
void BuildChannelNameTable(const BufferRecord& record);

}  // namespace quorra
