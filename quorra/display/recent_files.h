#pragma once
// The four most recent data files of the Data Buffers window's File menu (items 32841 to 32844,
// g_recentFileMenu), newest first.
#include <string>

namespace quorra {

// Puts `path` first: an entry equal to it further down moves to the top and the entries between
// shift down by one; a new path pushes the oldest out.
void AddRecentFile(const std::string& path);

}  // namespace quorra
