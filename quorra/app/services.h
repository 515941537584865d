#pragma once
// What the other subsystems ask of the application shell's windows: the main window with its menu and
// tool bars, status line and cursor. The main window registers the implementation when it is created.
// Until a window serves a member, the accessor's recording stand-in takes the call
// (platform/service_stand_in.h).
#include "platform/service_stand_in.h"
#include "platform/window_handle.h"

namespace quorra {

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_SHELL_SERVICES(M)                                                                        \
  /* Writes the "Info Field" tool of the main bar. */                                                   \
  M(void, SetStatusText, (const char* text), , MainFrame)                                               \
  /* The wait cursor while the controller scans, the arrow otherwise. */                                \
  M(void, SetWaitCursor, (bool wait), , MainFrame)                                                      \
  /* Refreshes the main tool bars. */                                                                   \
  M(void, RefreshToolbars, (), , MainFrame)                                                             \
  /* The "Aux IO channels" tool of band "VIEW", available when the controller has a board for it. */    \
  M(void, SetAuxIoToolAvailable, (bool available), , MainFrame)                                         \
  /* Ends the program in order, as the main window's close does. */                                     \
  M(void, ExitProgram, (), , MainFrame)                                                                 \
  /* Ends the program as Exit does once its question is answered: a running scan stopped through */     \
  /* the scan page, the sweeps and recordings stopped, then the exit sequence. */                       \
  M(void, EndProgram, (), , MainFrame)                                                                  \
  /* Rebuilds the main window's file-list menus (also after the high voltage changes). */               \
  M(void, BuildFolderMenus, (), , MainFrame)                                                            \
  /* The main window takes the focus. */                                                                \
  M(void, FocusMainWindow, (), , MainFrame)                                                             \
  /* The tool-bar layout files of a preference set: the main bar's and the Data Buffers window's. */    \
  M(void, SaveToolbarLayout, (const char* setName), , MainFrame)                                        \
  M(void, LoadToolbarLayout, (const char* setName), , MainFrame)                                        \
  /* Every open view after a change of buffer, mode or settings. */                                     \
  M(void, RefreshAllViews, (), , MainFrame)                                                             \
  /* The 500 ms tick: the clock and read-outs of the status bar, the Enable tool of the main bar. */    \
  M(void, UpdateStatusBar, (), , MainFrame)                                                             \
  M(void, UpdateEnableTool, (), , MainFrame)                                                            \
  /* Prints the window waiting to be printed, if any; true when one was printed. */                     \
  M(bool, PrintPendingWindow, (), false, MainFrame)                                                     \
  /* Runs the print dialog for a window and leaves its printing to the next 500 ms tick. */             \
  M(int, SchedulePrintWindow, (QObject * window), 0, MainFrame)                                         \
  /* "Compact and tile" of the visible viewers of a kind (0 point spectroscopy, 1 electrochemistry). */ \
  M(void, TileSpectroscopyWindows, (int kind), , MainFrame)                                             \
  /* The title picture on the main window, as at start-up (a controller boot draws it too). */          \
  M(void, DrawTitleBitmap, (), , MainFrame)                                                             \
  /* The View menu's check marks follow which tool windows are shown (after one closes). */             \
  M(void, UpdateViewMenuChecks, (), , MainFrame)                                                        \
  /* A tool of the main window's bar (band name, tool id) disabled (0), enabled (1), hidden (2) */      \
  /* or shown (3); the bar lays itself out again. Nothing when there is no such tool. */                \
  M(void, SetToolState, (const char* band, int tool, int how), , MainFrame)

QUORRA_DECLARE_SERVICES(ShellServices, QUORRA_SHELL_SERVICES, shell)

}  // namespace quorra
