/*
 * Moves the current-buffer index and brings what depends on it into line. The full command first
 * settles whether the move may happen, since a running scan or a declined overwrite ends it while
 * the index is still unchanged; then it moves, enables the group on the controller, publishes the
 * pump's snapshot and redraws. The short form does only the move and the publish. In both, the
 * publish must follow the move, or the pump would go on with the old buffer.
 */
#include "control/current_buffer.h"

#include "app/services.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/pump_snapshot.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/buffer_window_utils.h"
#include "data/deferred_action.h"
#include "data/scan_settings.h"
#include "data/view_only_state.h"
#include "display/services.h"
#include "platform/message_boxes.h"
#include "spectroscopy/page_actions.h"

namespace quorra {

namespace {

void MoveCurrentBuffer(int index)
{
  // Looked up before the index moves; afterwards the record would be compared with itself and the
  // titles would never change.
  const BufferRecord& old = *g_bufferTable[g_currentBuffer];
  const BufferRecord& now = *g_bufferTable[index];
  const bool otherMode = old.op_mode != now.op_mode || old.sub_mode != now.sub_mode;
  g_currentBuffer = index;
  // The control frames are titled by the current buffer's microscope mode.
  if (otherMode) {
    control().UpdateScanControlTitle();
    control().UpdateServoControlTitle();
  }
}

}  // namespace

void TakeCurrentBuffer(int index)
{
  if (index < 0 || index >= MaxBuffers) return;
  MoveCurrentBuffer(index);
  PublishPumpSnapshot();
}

void SetCurrentBuffer(int index, bool askCopy)
{
  const int count = g_bufferCount;
  // Stepping past an end wraps: with 5 buffers, -1 becomes 4 and 5 becomes 0. With no buffers -1
  // stays -1 and the range check refuses it.
  if (index == -1)
    index = count - 1;
  else if (index == count)
    index = 0;
  if (index < 0 || index >= MaxBuffers) return;

  BufferRecord& old = *g_bufferTable[g_currentBuffer];
  BufferRecord& now = *g_bufferTable[index];
  const bool otherGroup = old.Group_id != now.Group_id;
  if (LoadScanning() != 0 && otherGroup) {
    char answer = 'O';
    AskConfirmation(nullptr, 1, "Buffer change is not allowed during scan!", 'O', &answer);
    g_scanSettings.scan_restart_flag = 1;
    control().SelectBufferTab();
    shell().UpdateEnableTool();
    return;
  }

  bool copied = false;
  if (otherGroup && !g_viewOnly && askCopy && CompareScanParameters(old, now)) {
    const bool copyAllowed = control().IsBufferAssignControlEnabled(1007);
    if (copyAllowed && g_scanSettings.always_copy) {
      // Declining here cancels the whole buffer change, not just the copy.
      if (LoadValidCount(now) > 0 && !ConfirmOverwriteOldData()) return;
      int oldFirst = 0;
      int newFirst = 0;
      FindGroupFirstBuffer(g_currentBuffer, oldFirst);
      FindGroupFirstBuffer(index, newFirst);
      CopyGroupScanSettings(oldFirst, newFirst, GetGroupSize(index), true);
      copied = true;
    }
  }

  PostDeferredAction(1, 2);
  MoveCurrentBuffer(index);

  // With the high voltage on, the controller keeps its enabled group unless settings were just
  // copied into the new one.
  if (g_highVoltageOn == 0 || copied) {
    ClearControllerEnabledFlags();
    EnableGroupOnController(g_currentBuffer);
  }
  PublishPumpSnapshot();

  control().DrawScanArea();
  display().UpdateOptimizingPage();
  for (int b = 0; b < g_bufferCount && b < MaxBuffers; ++b) {
    if (g_bufferTable[b]->source_mode == kScriptDataType) {
      control().FillDataSourceList();
      break;
    }
  }
  if (g_bufferTable[g_currentBuffer]->view3d_draw_mode >= 1)
    Add3DViewPages();
  else
    Remove3DViewPages();
  UpdatePagesScaleFactors();
  g_scanSettings.scan_restart_flag = 1;
  control().SelectBufferTab();
  shell().UpdateEnableTool();
}

}  // namespace quorra
