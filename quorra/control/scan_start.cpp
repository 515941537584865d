#include "control/scan_start.h"

#include <cstdio>
#include <cstring>

#include "app/services.h"
#include "app/shell_state.h"
#include "commands/acquired_data_saving.h"
#include "commands/deferred_actions.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/scan_area.h"
#include "control/services.h"
#include "control/sps_grid_data.h"
#include "control/sps_grid_setup.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/filter_history.h"
#include "data/scan_parameter_sync.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "platform/app_windows.h"
#include "platform/message_boxes.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

// The mouse tool that picks a buffer or drags its scan settings onto another.
constexpr int kBufferPickTool = 116;

struct GroupSpan {
  int first = 0;
  int count = 0;
};

GroupSpan CurrentGroup()
{
  GroupSpan g;
  g.first = g_currentBuffer;
  FindGroupFirstBuffer(g_currentBuffer, g.first);
  g.count = GetGroupSize(g_currentBuffer);
  return g;
}

bool Refuse(const char* text)
{
  ShowWarning(MainFrameWindow(), text);
  return false;
}

// The group checks that need no question, in their order: the area, FFT, the high voltage.
bool AreaAndStateAllowStart()
{
  const BufferRecord& r = CurrentRecord();
  if (const char* refusal = ScanAreaStartRefusal(r, g_scanSettings.OverscanXPrcnt, g_scanSettings.OverscanYPrcnt))
    return Refuse(refusal);
  if (r.fft_flag) return Refuse("Unable to START scan: remove FFT!");
  if (!g_highVoltageOn) return Refuse("Unable to START scan: HV is not ON!");
  return true;
}

bool SourcesAllowStart(const GroupSpan& g)
{
  for (int b = g.first; b < g.first + g.count; ++b) {
    const int32_t source = BufferAt(b).source_mode;
    if (source == 3 || source == 4) return Refuse("A selected 'data source' is not supported.");
  }
  // A buffer whose line would end past the store is neither kept nor sent by the controller: its
  // image would stay empty without a word.
  const int last = g.first + g.count - 1;
  const int64_t end = static_cast<int64_t>(last + 1) * BufferAt(last).samples_x;
  if (end > kControllerLineStoreSamples) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Unable to START scan: the lines of buffers #%i to #%i (%i points each) do not fit the "
                  "controller's line store of %i samples!\nUse fewer points per line or fewer buffers.",
                  g.first + 1, last + 1, BufferAt(last).samples_x, kControllerLineStoreSamples);
    return Refuse(text);
  }
  return true;
}

// The per-buffer checks of the group; the buffer that takes topography with spectroscopy, or -1.
bool SpectroscopyAllowsStart(const GroupSpan& g, int& gridBuffer)
{
  gridBuffer = -1;
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  const int32_t placement = g_spsDataArray.placementMode;
  for (int b = g.first; b < g.first + g.count; ++b) {
    const bool grid = HasGridSpectroscopy(b);
    const bool topoSps = BufferAt(b).source_mode == 9;
    if (grid && page && page->slowSweep)
      return Refuse("Only 'fast' SPS sweep modes are supported.\nPlease select appropriate spectroscopy type.");
    if (!grid && !topoSps) continue;
    if (gridBuffer >= 0) return Refuse("Only 1 topography & SPS buffer is allowed");
    if (placement == 3 || placement == 5 || (topoSps && placement == 11)) gridBuffer = b;
  }
  return true;
}

}  // namespace

void ClearGroupFilterHistory()
{
  if (GetGroupSize(g_currentBuffer) <= 1) return;
  ForEachGroupMember(g_currentBuffer, [](BufferRecord& m) { ClearFilterHistory(m); });
}

int StartScan(int mode)
{
  const WindowHandle owner = MainFrameWindow();
  const GroupSpan g = CurrentGroup();
  if (g.count < 1) return Refuse("Unable to START scan: Invalid group length!");
  if (mode == ScanNew && !GroupUsesLoadedCalibration(g_currentBuffer, g_calibrationFileBlock)) {
    if (AskYesNo(owner,
                 "The parameters associated with the current image\ndon't match the selected scanner.\n"
                 "Reload scanner?") != kIdYes)
      return 0;
    for (int b = g.first; b < g.first + g.count; ++b) {
      ApplyCalibrationToBuffer(b, g_calibrationFileBlock);
      ComputeBufferZRange(BufferAt(b));
    }
    EnableCurrentGroupAfresh();
  }
  g_scanStopped = 0;
  if (!AreaAndStateAllowStart()) return 0;
  if (!GroupIsControllerEnabled(g_currentBuffer)) {
    if (AskYesNo(owner, "Do you want to enable the controller\nwith the current set of parameters ?") != kIdYes)
      return 0;
    EnableCurrentGroupAfresh();
  }
  int gridBuffer = -1;
  if (!SourcesAllowStart(g) || !SpectroscopyAllowsStart(g, gridBuffer)) return 0;
  // A regular grid is set up last: it may ask, and a refusal has shown its own message.
  if (gridBuffer >= 0 && BufferAt(gridBuffer).source_mode == 9 && g_spsDataArray.placementMode == 11 &&
      SetupSpsGrid(theApp.messageControl == 0 ? 1 : 0, gridBuffer, 1) < 0)
    return 0;

  // Every check passed: only now does anything about the group change.
  for (int b = g.first; b < g.first + g.count; ++b) {
    BufferRecord& r = BufferAt(b);
    if (r.collect_mode != r.next_collect_mode) {
      r.collect_mode = r.next_collect_mode;
      DrawBufferCaption(b);
    }
  }
  // The grid's curves go to the grid array by their source; the page's own sweep does not run.
  if (gridBuffer >= 0) g_spsDataArray.storedCount = 0;
  ClearGroupFilterHistory();
  control().SetStartButtonWait();
  SyncGroupScanParameters();
  CControllerBase& c = *g_controller;
  c.DefineBoolParameter(5, CurrentRecord().nextscan_dir);
  c.SendBufferParameters(g_currentBuffer);
  c.DefineDataSources();
  if (display().CurrentMouseTool() == kBufferPickTool) display().CancelMouseTool();
  if (g_scanSettings.file_auto_sav == 1) RequestSave(1);
  if (g_scanSettings.incr_scan_buf == 1) {
    g_scanSettings.increment_active = 1;
    c.DefineBoolParameter(3, 0);
  } else {
    c.DefineBoolParameter(3, g_scanSettings.SingleScan);
  }
  if (GroupHasGridSpectroscopy()) {
    spectroscopy().PrepareGridSweep(0);
    c.DefineTipPositions();
  }
  if (mode == ScanContinue) {
    c.DefineScan(2);
    return 1;
  }
  g_scanSettings.frames_done = 0;
  control().ShowScansDone();
  c.DefineScan(1);
  std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
  CurrentRecord().frame_complete = 0;
  return 1;
}

int StopScan(int force)
{
  if (!force && !LoadScanning()) {
    // Between a frame's end-of-scan reply and the restart of its series no scan runs, yet the
    // restart waits to go out: the STOP ends the series.
    if (auto* library = dynamic_cast<CLibController*>(g_controller)) library->CancelRefusedScanStart();
    return 1;
  }
  control().SetStartButtonWait();
  g_scanSettings.increment_active = 0;
  const bool saveScheduled = g_autoSave.scheduled != 0;
  if (saveScheduled) g_scanStopped = 1;
  g_controller->DefineScan(0);
  if (saveScheduled) {
    char answer = 0;
    AskConfirmation(MainFrameWindow(), 2, "Store data of partial scan?", 'O', &answer);
    if (answer != kCancelAnswer) {
      int nameAdvanced = 0;
      SaveGroupToDataFile(nameAdvanced, g_autoSave.buffer, 1);
      display().UpdateToolStates();
    }
    g_autoSave.scheduled = 0;
  }
  g_controller->DefineBoolParameter(3, g_scanSettings.SingleScan);
  display().UpdateToolStates();
  if (!LoadScanning()) control().UpdateStartButtons(g_currentBuffer);
  return 1;
}

}  // namespace quorra
