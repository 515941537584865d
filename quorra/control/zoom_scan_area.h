#pragma once
// A rectangle picked on an image becomes the scan area of a group of buffers: the zoom of the
// Data Buffers window.

namespace quorra {

// Pause between stopping a scan on the zoomed group and starting it on the new area, in ms.
extern int g_zoomRestartPauseMs;

// Makes the rectangle (xs, ys)-(xe, ye), in the length unit of the buffer records, the scan area
// of the group whose first buffer is `target`; `source` is the first buffer of the group it was
// picked on. The rectangle is checked against the scanner range (with a message) and against the
// source's present area (silently) before the target group changes, and the area it ends up as,
// after `square` and the source's rotation, is checked against the range once more. The target
// takes the source group's settings and the picked part of its images; the controller gets the
// new area, a scan running on the source group being stopped and started again. 1 done, 0
// refused.
int SetScanAreaFromZoom(int square, float xs, float ys, float xe, float ye, int source, int target);

}  // namespace quorra
