#pragma once
// The zoom of the Data Buffers window: the framed part of an image becomes a new scan area.

namespace quorra {

// Turns the zoom frame (g_zoomFrame) into the scan area of the group of buffer `target` (-1 the
// buffer under the frame): the frame's marker lines are erased; a frame on no image, a target
// outside every group and a scan running on another group are refused with their messages;
// otherwise the target group is backed up for undo and receives the area. The mouse tool ends.
void ZoomToArea(int target);

}  // namespace quorra
