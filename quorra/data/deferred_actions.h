#pragma once
// What the 500 ms acquisition timer runs on every tick: first the end-of-frame step (automatic
// contrast, the scheduled save, the move to the next buffer group, the frame count and the
// restart of the scan), then the deferred action posted through g_deferredAction.
#include <cstdint>
#include <functional>

#include "data/deferred_action.h"

namespace quorra {

// Set when the user stops a scan while a save is scheduled (the stop offers the partial frame
// itself); cleared when a scan starts. While set no scheduled save runs and none is scheduled.
extern int32_t g_scanStopped;

// Work for windows that live outside the data subsystem. Each window installs its entry when it
// exists; an empty entry means the window is not there and its work is skipped.
struct DeferredActionHooks {
  // The main window's orderly exit and its file-list menus.
  std::function<void()> exitProgram;
  std::function<void()> buildFolderMenus;
  // The Scan page, when it exists and is visible: renew its size labels and scan-area drawing.
  std::function<void()> renewScanPageArea;
  // The Scan page's "Single Scan" box (false while the page is missing) and its scan-started flag.
  std::function<bool()> singleScanChecked;
  std::function<void()> clearScanStarted;
  // Spectroscopy page in slot 0..31, when it exists: refill its channel list, recompute its scale
  // factors and refresh it when visible; and the menu states of its frame window.
  std::function<void(int slot)> refreshSpectroscopyPage;
  std::function<void(int slot)> updateSpectroscopyFrameMenus;
  // At exit: the page in the slot, when it exists, saves its settings and stops.
  std::function<void(int slot)> shutdownSpectroscopyPage;
  std::function<bool()> ecPageHasWindow;
  // The acquisition window's 500 ms timer, stopped around a save.
  std::function<void()> stopDisplayTimer;
  std::function<void()> startDisplayTimer;
  // The 3-D pages' rendering marks and the Buffer Info window are reached through ControlHooks().
};
DeferredActionHooks& DeferredHooks();

// timerTick 1 from the timer; 0 from a poster that wants the action at once.
void ProcessDeferredAction(int timerTick);
// The end-of-frame step, run by the timer before ProcessDeferredAction(1).
void AdvanceScanFrame();
// The exit-time step: the live spectroscopy pages save and stop, then the timer steps end.
void ShutdownDisplay();

// Back to the start values (tests): no action pending, counters and flags cleared.
void ResetDeferredActions();

}  // namespace quorra
