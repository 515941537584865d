#pragma once
// Values the application shell owns: how far start-up got, how the program was started, the clock
// texts the status line rewrites and other parts copy into records and files, and the recent-file
// list of the image window's File menu.
#include <cstdint>

#include <QString>

namespace quorra {

// The application object's flags.
struct MainAppState {
  int32_t m_updatePending = 0;    // an update was downloaded and waits for the exit
  int32_t m_startupComplete = 0;  // start-up ended normally: close requests and clicks count
  int16_t messageControl = 0;     // the automation property MessageControl
  int32_t replyPumpFlag = 0;      // set by the reply pump, read by the time recorder
};
extern MainAppState theApp;

// 0 before the work blocks, 1 from their allocation on, 2 once start-up set up every window and
// file. The exit frees only what the stage reached.
extern int32_t g_startupStage;
extern int32_t g_printAndExit;     // a print start: leave through the exit sequence after printing
extern int32_t g_automationStart;  // started by an automation client
extern int32_t g_savedDragFullWindows;

// "%02d:%02d:%02d" and "%02d.%02d.%04d", rewritten every status tick.
extern char g_timeText[9];
extern char g_dateText[11];

// The four entries of the image window's recent-file menu (items 32841 to 32844).
inline constexpr int kRecentFileCount = 4;
extern QString g_recentFileMenu[kRecentFileCount];

// Back to the values before start-up (tests).
void ResetShellState();

}  // namespace quorra
