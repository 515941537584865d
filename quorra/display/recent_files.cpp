#include "display/recent_files.h"

#include <vector>

#include <QString>

#include "app/shell_state.h"

namespace quorra {

void AddRecentFile(const std::string& path)
{
  const QString p = QString::fromLocal8Bit(path.c_str());
  const QString old[kRecentFileCount] = {g_recentFileMenu[0], g_recentFileMenu[1], g_recentFileMenu[2],
                                         g_recentFileMenu[3]};
  std::vector<QString> list{p};
  for (int i = 0; i < kRecentFileCount && static_cast<int>(list.size()) < kRecentFileCount;) {
    // The path's own entry is passed over once; the entry after it takes its place.
    if (old[i] == p) ++i;
    if (i < kRecentFileCount) list.push_back(old[i++]);
  }
  for (size_t k = 0; k < list.size(); ++k) g_recentFileMenu[k] = list[k];
}

}  // namespace quorra
