/*
 * Turns the marked frame on an image into the scan area of a buffer group. The frame is mapped
 * from window points to a buffer and its coordinates, source and target group are found, and the
 * new area is set when no scan runs on a different group. Except when the frame lies on no image,
 * control runs on to the shared end, which clears the mouse tool's state after success and refusal
 * alike.
 */
#include "display/zoom_area.h"

#include "app/services.h"
#include "control/controller_state.h"
#include "control/zoom_scan_area.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/deferred_action.h"
#include "data/scan_settings.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "display/undo_files.h"
#include "platform/message_boxes.h"

namespace quorra {

void ZoomToArea(int target)
{
  PaintScreenBitmap([](QPainter& dc) {
    if (auto* image = dynamic_cast<QImage*>(dc.device())) EraseMarkerFrame(*image, 4);
  });
  MappedPoints m;
  MapWindowPointsToBuffer(6, g_zoomFrame.left, g_zoomFrame.top, g_zoomFrame.right, g_zoomFrame.bottom, &m.a, &m.b, &m.c,
                          &m.d, &m.buffer);
  if (m.buffer < 0) {
    ShowError(nullptr, "Unable to complete Zoom: area must be within image");
    // Just the step is reset and g_mouseTool keeps its value, unlike at the end of the function.
    g_mouseToolStep = 0;
    return;
  }
  if (target < 0) target = m.buffer;
  shell().SetWaitCursor(true);
  int sourceFirst = -1, targetFirst = -1;
  FindGroupFirstBuffer(m.buffer, sourceFirst);
  FindGroupFirstBuffer(target, targetFirst);
  if (targetFirst < 0) {
    ShowError(nullptr, "GROUP STRUCTURE");
    g_deferredAction.state = 0;
  } else if (!LoadScanning() || g_bufferTable[sourceFirst]->Group_id == g_bufferTable[targetFirst]->Group_id) {
    // Must come before the new area is set, so that the undo file holds the former one. Scope 2
    // runs from the group's first buffer: first buffer 4 in a group of three saves 4 to 6.
    BackupForUndo(targetFirst, 2);
    SetScanAreaFromZoom(g_scanSettings.zoom_square, m.a, m.b, m.c, m.d, sourceFirst, targetFirst);
    g_scanSettings.scan_restart_flag = 1;
    shell().UpdateEnableTool();
    UpdateScanControlWindow();
  } else {
    ShowError(nullptr, "buffer change is not allowed during scan");
  }
  shell().SetWaitCursor(false);
  g_mouseToolStep = 0;
  g_mouseTool = 0;
  g_zoomHitKind = -1;
  g_promptText.clear();
  display().UpdateToolStates();
}

}  // namespace quorra
