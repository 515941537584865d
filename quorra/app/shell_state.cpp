/*
 * Defines the shell's shared variables and the function that puts them back to their starting
 * values; a variable added here needs a line there too.
 */
#include "app/shell_state.h"

#include <cstring>

namespace quorra {

MainAppState theApp;
int32_t g_startupStage = 0;
int32_t g_printAndExit = 0;
int32_t g_automationStart = 0;
int32_t g_savedDragFullWindows = 0;
char g_timeText[9] = {};
char g_dateText[11] = {};
QString g_recentFileMenu[kRecentFileCount];

void ResetShellState()
{
  theApp = MainAppState{};
  g_startupStage = 0;
  g_printAndExit = 0;
  g_automationStart = 0;
  g_savedDragFullWindows = 0;
  std::memset(g_timeText, 0, sizeof g_timeText);
  std::memset(g_dateText, 0, sizeof g_dateText);
  // QString objects need their own clear; memset would corrupt them.
  for (QString& s : g_recentFileMenu) s.clear();
}

}  // namespace quorra
