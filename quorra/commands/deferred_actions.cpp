/*
 * Does the display's periodic work on the current buffer. ProcessDeferredAction counts down the
 * action held in g_deferredAction and then dispatches it, while AdvanceScanFrame follows the scan,
 * adjusts contrast at intervals and handles the end of a frame. That end has a fixed order: save,
 * advance the name and possibly the group, then restart, so the file is written before names or
 * the current buffer change. Both paths share g_currentBuffer, g_firstShownBuffer and the
 * redraw-all flag, which a redraw consumes.
 */
#include "commands/deferred_actions.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "analysis/services.h"
#include "app/group_names.h"
#include "app/name_number.h"
#include "app/services.h"
#include "commands/acquired_data_saving.h"
#include "control/acquisition_timer_driver.h"
#include "control/acquisition_timers.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_contrast.h"
#include "data/buffer_window_utils.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "display/tile_drawing.h"
#include "platform/ui_wait.h"
#include "platform/window_registry.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Nonzero keeps AdvanceScanFrame from carrying out a scheduled save and from scheduling an
// automatic one.
int32_t g_scanStopped = 0;

namespace {

// Ticks of the automatic-contrast period counted so far.
int32_t g_autoAdjustTicks = 0;
// Set while the end-of-frame step saves: the save's questions run nested event loops in which the
// timer could tick again and save the same frame twice, so the timer steps wait for it.
int32_t g_frameSaveRunning = 0;

// The redraw of the current buffer honours and consumes the redraw-all flag.
void RedrawCurrent(bool allGroups)
{
  RedrawBufferWindow(g_currentBuffer, 0, (allGroups || g_deferredAction.redrawAll) ? 1 : 0);
  g_deferredAction.redrawAll = 0;
}

void RefreshBufferWindowTools()
{
  display().UpdateToolStates();
}

// A 3-D view draws no 2-D caption.
void CaptionUnless3D()
{
  if (CurrentRecord().view3d_draw_mode < 1) DrawBufferCaption(g_currentBuffer);
}

// Scrolls as little as the case allows: a buffer already among the visible tiles leaves
// g_firstShownBuffer alone, unless there is just one tile, which has to show the current buffer
// itself.
void BringCurrentIntoView()
{
  const int tiles = CountVisibleTiles();
  const int d = g_currentBuffer - g_firstShownBuffer;
  int first = g_currentBuffer;
  FindGroupFirstBuffer(g_currentBuffer, first);
  if (first == g_currentBuffer) {
    if (d < 0 || d >= tiles || tiles == 1) g_firstShownBuffer = g_currentBuffer;
  } else if (d < 0 || tiles == 1) {
    g_deferredAction.redrawAll = 1;
    g_firstShownBuffer = g_currentBuffer;
  } else if (d >= tiles) {
    g_deferredAction.redrawAll = 1;
    // Makes the current buffer the last visible tile: buffer 9 with 4 tiles gives 9 - 4 + 1 = 6,
    // showing 6 to 9. The result is held at 0 or above.
    g_firstShownBuffer = g_currentBuffer - tiles + 1 < 0 ? 0 : g_currentBuffer - tiles + 1;
  }
  BufferRecord& cur = CurrentRecord();
  // The lengths are compared as whole numbers, so 100.2 by 100.9 counts as square.
  cur.square_scan = static_cast<int>(cur.length_x) == static_cast<int>(cur.length_y) ? 1 : 0;
  RedrawBufferWindow(g_currentBuffer, 1, g_deferredAction.redrawAll);
  g_deferredAction.redrawAll = 0;
  UpdateScanControlWindow();
  RefreshSignalPages();
  RefreshBufferWindowTools();
  display().RefreshBufferInfo();
}

void DefaultStep()
{
  // A pending full redraw takes the place of the lighter refresh below and clears the flag.
  if (g_deferredAction.redrawAll) {
    RedrawCurrent(true);
    return;
  }
  control().UpdateSizeLabels();
  control().DrawScanArea();
  CaptionUnless3D();
}

// A code without a case of its own, including the 0 of an empty action, ends in DefaultStep.
void RunAction(int32_t code)
{
  switch (code) {
    case 2:
    case 6:
      BringCurrentIntoView();
      break;
    case 4:
      DrawBufferCaption(g_currentBuffer);
      break;
    case 5: {
      MoveTipToScanStart(g_currentBuffer);
      const BufferRecord& cur = CurrentRecord();
      if (cur.length_x == cur.length_y)
        DrawBufferCaption(g_currentBuffer);
      else
        RedrawBufferTile(g_currentBuffer, 0);
      g_controller->DefineScan(-1);
      break;
    }
    case 8:
      RedrawCurrent(false);
      RefreshSignalPages();
      analysis().RedrawCrossSection();
      break;
    case 10:
      KeepWindowsOnDesktop();
      break;
    case 11:
      shell().BuildFolderMenus();
      break;
    case 12:
      shell().ExitProgram();
      break;
    case 13:
      for (int slot = 0; slot < kSpectroscopySlots; ++slot) spectroscopy().RenewPage(slot);
      SendBufferBias(g_currentBuffer);
      CaptionUnless3D();
      break;
    case 14:
      for (int slot = 0; slot < kSpectroscopySlots; ++slot) spectroscopy().UpdateFrameMenus(slot);
      break;
    default:
      DefaultStep();
      break;
  }
}

bool PresetReached()
{
  // A negative preset means no limit. Callers add the finished frame to frames_done first, so a
  // preset of 3 is reached as the count goes from 2 to 3.
  return g_scanSettings.ScanPreset >= 0 && g_scanSettings.frames_done >= g_scanSettings.ScanPreset;
}

void RestartScan()
{
  g_controller->DefineDataSources();
  // The flag is up only during DefineScan(1), marking that call as a restart at the end of a
  // frame.
  g_endOfFrameRestart = true;
  g_controller->DefineScan(1);
  g_endOfFrameRestart = false;
}

// Moves the scan to the next group at the end of a frame. Settings, names and counters of the
// target are prepared before the redraw, and the restart comes last, so the new frame starts from
// a finished state.
void AdvanceToNextGroup(bool advanceName)
{
  ScanSettings& s = g_scanSettings;
  const int tiles = CountVisibleTiles();
  int first = g_currentBuffer;
  int next = 0;
  FindGroupFirstBuffer(g_currentBuffer, first);
  GetNextGroupStart(g_currentBuffer, next);
  const int n = GetGroupSize(g_currentBuffer);
  // Revolving stays within the visible tiles: with tiles 0 to 3 shown and groups of 2, a next
  // start of 4 would end at 6, past 4, so the first shown buffer is used instead.
  if (s.revolve_buf && next + n > g_firstShownBuffer + tiles) next = g_firstShownBuffer;
  if (s.always_copy) CopyGroupScanSettings(first, next, n, false);

  const int previous = g_currentBuffer;
  // Keeps the position within the group: going from a group at 4 to one at 6, buffer 5 becomes 7.
  g_currentBuffer += next - first;
  ClearControllerEnabledFlags();
  EnableGroupOnController(next);
  if (advanceName) IncrementNameNumber(g_bufferTable[next]->buffername);
  PropagateGroupNames(g_bufferTable);

  // A new group must not inherit the line counts of its earlier frame, so they are zeroed before
  // the redraw below. Members are found by Group_id. When the same buffer goes on, its counts are
  // left alone.
  if (g_currentBuffer != previous) {
    std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
    const int32_t group = CurrentRecord().Group_id;
    const int count = LoadBufferCount();
    for (int i = 0; i < count && i < MaxBuffers; ++i) {
      BufferRecord& r = *g_bufferTable[i];
      if (r.Group_id != group) continue;
      std::atomic_ref<int32_t>(r.drawn_count).store(0, std::memory_order_release);
      StoreValidCount(r, 0);
      r.frame_complete = 0;
    }
  }

  bool scrolled = false;
  if (!s.revolve_buf) {
    // Without revolving, the view follows the scan: a start of 0 scrolls back to the top, and a
    // group that would end beyond the last visible tile is scrolled into view.
    if (next == 0) {
      scrolled = true;
      g_firstShownBuffer = 0;
    } else if (next + n > g_firstShownBuffer + tiles) {
      scrolled = true;
      g_firstShownBuffer = (tiles < 1 || n >= tiles) ? next : next + tiles * ((g_currentBuffer - next) / tiles);
    }
    if (scrolled) g_deferredAction.redrawAll = 1;
  }
  RedrawCurrent(scrolled);

  // Read once, since the answer is needed again below to hold back the restart after the
  // single-scan settings have been cleared.
  const bool single = control().IsSingleScanChecked();
  if (single) {
    s.increment_active = 0;
    s.SingleScan = 0;
    control().ClearScanStarted();
    g_controller->DefineBoolParameter(3, 0);
  }
  control().FillBufferTabs();
  UpdateScanControlWindow();
  display().RefreshBufferInfo();
  s.frames_done += 1;
  if (!single && !PresetReached()) RestartScan();
}

}  // namespace

void ProcessDeferredAction(int timerTick)
{
  if (timerTick && g_frameSaveRunning) return;
  DeferredAction& a = g_deferredAction;
  // A direct call (timerTick 0) cuts a countdown below 20 short and runs at once, even from an
  // idle state of 0. From 20 up it only counts down by one, like a tick.
  if (timerTick == 0 && a.state < 20) a.state = 1;
  if (a.state == 0) return;
  // A state of 3 runs on the third tick: two ticks lower it to 1, the next one acts.
  if (a.state > 1) {
    --a.state;
    return;
  }
  // Cleared before running, so an action that posts again (or calls back in) is not lost or rerun.
  const int32_t code = a.action;
  a.action = 0;
  a.state = 0;
  RunAction(code);
}

void AdvanceScanFrame()
{
  if (g_frameSaveRunning) return;
  ScanSettings& s = g_scanSettings;
  const bool scanning = LoadScanning() == 1;

  // With auto_adj_time 5, ten ticks are counted and the eleventh adjusts. The count starts over
  // even if nothing was adjusted.
  if (g_autoAdjustTicks < 2 * s.auto_adj_time) {
    ++g_autoAdjustTicks;
  } else {
    if (s.auto_adjust && scanning) {
      AutoAdjustBufferDisplays(g_currentBuffer);
      RefreshZRangeViews();
      RedrawCurrent(display().AdjustAllOnScreen() || display().AdjustAllInGroup());
    }
    g_autoAdjustTicks = 0;
  }

  // Kept in a local because the flag is cleared below, while the last step still has to know that
  // a frame ended.
  const bool frameEnded = g_frameComplete.load(std::memory_order_acquire) != 0;
  if (frameEnded) {
    bool advanceName = false;
    if (!g_scanStopped && g_autoSave.scheduled) {
      StopDisplayTimer();
      int nameAdvanced = 0;
      g_frameSaveRunning = 1;
      // Passing 0 leaves the name number alone; advanceName carries the increment past the group
      // change, so it is applied to the buffer the next frame uses.
      SaveGroupToDataFile(nameAdvanced, g_autoSave.buffer, 0);
      g_frameSaveRunning = 0;
      StartDisplayTimer();
      // Cleared only after the save, because SaveGroupToDataFile checks scheduled and buffer to
      // take over the names given by "Save As".
      g_autoSave.scheduled = 0;
      RefreshBufferWindowTools();
      advanceName = s.file_auto_nbr != 0;
    }
    if (s.increment_active == 1) {
      AdvanceToNextGroup(advanceName);
    } else {
      if (advanceName) IncrementNameNumber(CurrentRecord().buffername);
      PropagateGroupNames(g_bufferTable);
      s.frames_done += 1;
      if (!PresetReached()) RestartScan();
    }
    g_frameComplete.store(0, std::memory_order_release);
  }

  // A frame shorter than a tick would end before any tick saw it scanning and would go unsaved, so
  // a scan that has been asked to start (or was just restarted above) counts as under way.
  const bool scanUnderWay = LoadScanning() == 1 || g_scanStartPending.load() != 0;
  // Standing after the end-of-frame block, this schedules the next frame's save in the same tick,
  // for the buffer that is current after any group change.
  if (scanUnderWay && s.file_auto_sav && !g_scanStopped && !g_autoSave.scheduled) {
    g_autoSave.scheduled = 1;
    g_autoSave.buffer = g_currentBuffer;
    g_autoSave.bySaveAs = 0;  // an automatic save: a failure puts back no earlier "Save As"
    RefreshBufferWindowTools();
  }

  if (frameEnded) {
    UpdateScanControlWindow();
    control().UpdateStartButtons(g_currentBuffer);
  }
}

void ShutdownDisplay()
{
  WaitKeepingWindowsPainted(1000);
  spectroscopy().SaveEpilog(0);
  spectroscopy().SaveEpilog(2);
  // Epilogs 1 and 3 are saved only while the EcPage window is registered. The display is marked
  // inactive after all of them.
  if (RegisteredWindow(WindowId::EcPage) != nullptr) {
    WaitKeepingWindowsPainted(1000);
    spectroscopy().SaveEpilog(1);
    spectroscopy().SaveEpilog(3);
  }
  g_acquisitionTimers.displayActive = 0;
}

void ResetDeferredActions()
{
  g_deferredAction = DeferredAction{};
  g_firstShownBuffer = 0;
  g_scanStopped = 0;
  g_autoAdjustTicks = 0;
  // A leftover 1 here would make every timer step return at once.
  g_frameSaveRunning = 0;
  g_autoSave = AutoSave{};
}

}  // namespace quorra
