#pragma once
// The commands of the Data Buffers window's menu and tool bar that belong to the window itself:
// opening, saving and importing data through the data commands, the view and option switches,
// the recent files, the choice of the data folder, and the tool clicks that select mouse tools.
#include <string>

#include "platform/window_handle.h"

namespace quorra {

// Menu command ids.
enum BufferMenuCommand : int {
  kMenuOpenData = 115,
  kMenuOpenOldData = 40001,
  kMenuImportRaw = 40002,
  kMenuSaveData = 32837,
  kMenuSaveDataAs = 116,
  kMenuSelectFolder = 32870,
  kMenuRecent1 = 32841,
  kMenuRecent4 = 32844,
  kMenuView2D = 120,
  kMenuView3D = 121,
  kMenuHideCoordinates = 32804,
  kMenuHideTipIcon = 32935,
  kMenuShowImageId = 32836,
  kMenuShowTimeStamp = 32868,
  kMenuFrameCutout = 102,
  kMenuPrintWindow = 32814,
  kMenuPaste = 110,
  kMenuImportImage = 108,
  kMenuCrossSectionsAll = 32833,
  kMenuSquareZoom = 32834,
  kMenuCrosshair = 32835,
  kMenuCopyWindow = 32787,
  kMenuCopyShown = 32788,
  kMenuCopyNoLabels = 32789,
  kMenuCopyOneToOne = 32831,
  kMenuCopyCutout = 101,
  kMenuPrintShown = 32815,
  kMenuPrintNoLabels = 32816,
  kMenuPrintCutout = 104,
};

// Runs a menu command; `recentPath` is the text of a recent-file item.
void RunBufferMenuCommand(int command, WindowHandle window, const std::string& recentPath = {});

// The data folder becomes the chosen folder, whole (with a separator at its end); a cancelled
// choice or a path shorter than two characters leaves it alone.
void SelectDataFolder();

// The line the Data Buffers window shows under its tools: which buffer is current (Open Data
// loads into it, and the buffers after it for several files) and, in the view-only state, that
// acquisition is off and how to return to it.
std::string BufferWindowStateLine();

// A click on a tool of the window's bar: selects or ends a mouse tool with its prompt, or runs
// its command at once. Band toggles, printing and the bar's own dialogs are the window's.
void OnToolClick(int tool, WindowHandle window);

// The power-spectrum pick that tool 26 starts: 1001 along a row, 1002 along a column, as last
// chosen in the band "FFT".
extern int g_fftPickTool;

// The window's filter tool `tool` (94, 100, 101, ...) names the pending filter.
bool IsPendingFilterTool(int tool);

// The current mouse tool ended, then `tool` selected with its instruction and no press counted.
void SelectMouseTool(int tool, const char* prompt);

// Ends the current mouse tool: its markers erased, the prompt blank, the tool states refreshed.
void CancelMouseTool();

}  // namespace quorra
