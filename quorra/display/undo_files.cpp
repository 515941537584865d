#include "display/undo_files.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "analysis/services.h"
#include "app/services.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/buffer_window_utils.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/deferred_action.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/ui_wait.h"
#include "platform/window_registry.h"

namespace quorra {

int32_t g_undoCount = 0;
int g_undoScanStopTimeoutMs = 5000;

namespace {

std::string UndoFileName(int32_t number)
{
  return "Undo/UNDO" + std::to_string(number);
}

WindowHandle BufferWindow()
{
  return RegisteredWindow(WindowId::DataBuffers);
}

// Stops the scan and waits for the controller to report it stopped, showing "Waiting for scan
// to stop ..." with Abort meanwhile. A stop reply that never comes ends the wait after the
// time-out, Abort at once; false then.
bool StopScanAndWait()
{
  g_controller->DefineScan(0);
  std::unique_ptr<ProgressView> view = CurrentDialogService().CreateProgress(BufferWindow());
  if (view) {
    view->SetCaption("Tarvix");
    view->SetStatusText("Waiting for scan to stop ...");
    view->ShowAbort(true);
    view->Show(true);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_undoScanStopTimeoutMs);
  while (LoadScanning() && std::chrono::steady_clock::now() < deadline && !(view && view->AbortRequested()))
    WaitKeepingWindowsPainted(20, view ? view->Window() : nullptr);
  if (view) view->Show(false);
  return LoadScanning() == 0;
}

// Every view that shows buffer values or the scan area takes the restored ones.
void RefreshViewsAfterUndo()
{
  control().RefreshScanControlPages();
  control().UpdateBufferAssignControls();
  shell().UpdateEnableTool();
  display().RefreshBufferInfo();
  display().UpdateSignalLevelsPage();
  display().UpdateOptimizingPage();
  analysis().RedrawCrossSection();
}

}  // namespace

UndoRange UndoScope(int buffer, int scope)
{
  switch (scope) {
    case 2:
      return {buffer, buffer + GetGroupSize(buffer) - 1};
    case 3:
      return {g_firstShownBuffer, g_firstShownBuffer + CountVisibleTiles() - 1};
    case 4:
      return {0, LoadBufferCount() - 1};
    default:
      return {buffer, buffer};
  }
}

void BackupForUndo(int buffer, int scope, int alsoBuffer)
{
  UndoRange range = UndoScope(buffer, scope);
  if (alsoBuffer >= 0 && alsoBuffer < MaxBuffers) {
    range.first = std::min(range.first, alsoBuffer);
    range.last = std::max(range.last, alsoBuffer);
  }
  // Every command that takes an undo level changes the buffers it covers (their samples, or the
  // scan area their records describe): they are no longer what a file holds.
  MarkBuffersChanged(range.first, range.last);
  ++g_undoCount;
  const std::string name = UndoFileName(g_undoCount);
  if (!DataFileEngine(BufferWindow(), kSaveUndo, range.first, range.last, false, false, g_bufferTable, g_scanSettings,
                      "", g_programFolder, name.c_str(), -1)) {
    ShowWarning(BufferWindow(), "Unable to backup data. UNDO will not be available!");
    --g_undoCount;
  }
  display().UpdateToolStates();
}

bool RestoreUndoBackup()
{
  const std::string name = UndoFileName(g_undoCount);
  const bool wasScanning = LoadScanning() != 0;
  // The buffers must not be overwritten while the pump still writes lines into them. A stop that
  // is not reported in time, or a wait the user aborts, gives the undo up before anything is read:
  // the scan that was asked to stop goes on, and the newest undo file stays for another try.
  if (wasScanning && !StopScanAndWait()) {
    g_controller->DefineScan(1);
    return false;
  }

  // Undo files name their buffers absolutely: the load starts at buffer 0 and reports the range
  // it filled. They give back images, not the group layout: a file holding buffers of several
  // groups would otherwise come back as one group.
  int32_t groups[MaxBuffers];
  for (int b = 0; b < MaxBuffers; ++b) groups[b] = g_bufferTable[b]->Group_id;
  // Undo gives back images: a comment typed since it was last written or read is not in the undo
  // file and stays as typed (and unsaved); an untyped one comes back with the images.
  const bool typed = CommentsUnsaved();
  const std::string comment = typed ? CommentsText() : std::string();
  int first = 0, last = 0;
  const int loaded = DataFileEngine(BufferWindow(), kLoadDataFile, first, last, true, true, g_bufferTable,
                                    g_scanSettings, "", g_programFolder, name.c_str(), -1);
  if (typed) {
    SetCommentsText(comment);
    SetCommentsTypedSinceFile(true);
  }
  if (loaded == 1 && first >= 0 && last >= 0)
    for (int b = first; b <= last && b < MaxBuffers; ++b) g_bufferTable[b]->Group_id = groups[b];
  // The level is used up whatever the load gave: a file that could not be read, or a
  // reconfiguration the user declined, is not offered again, and the next Undo reads the one before.
  --g_undoCount;
  if (loaded != 1 || first < 0 || last < 0) return false;
  // The undo file is the program's own copy, not a data file: the buffers hold older samples than
  // the ones a file may hold.
  MarkBuffersChanged(first, last);

  // An action still pending from before the Undo is dropped here, before the first restored buffer
  // becomes current: the change of buffer posts its own, which brings that buffer into the
  // window. Dropped afterwards, it left the window showing the buffer current before the Undo.
  g_deferredAction.state = 0;
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  if (g_viewOnly) {
    SetCurrentBuffer(first, false);
  } else {
    if (wasScanning || LoadScanning()) {
      if (g_bufferTable[g_currentBuffer]->Group_id == g_bufferTable[first]->Group_id)
        MoveTipToScanStart(g_currentBuffer);
      if (wasScanning) g_controller->DefineScan(1);
    } else {
      SetCurrentBuffer(first, false);
      MoveTipToScanStart(first);
    }
    g_controller->SendBufferParameters(first);
    g_controller->DefineDataSources();
  }
  RefreshViewsAfterUndo();
  return true;
}

void OnUndo()
{
  if (g_undoCount <= 0) return;
  display().CancelMouseTool();
  RestoreUndoBackup();
  control().DrawScanArea();
  display().UpdateToolStates();
  analysis().RefreshFftPage();
}

}  // namespace quorra
