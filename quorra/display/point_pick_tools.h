#pragma once
// The mouse tools that pick one sample for another window: the scan-line cursors of the
// spectroscopy viewers (47, 48, 49), the grid-spectroscopy curve under a point (53), the stored
// spectroscopy points dragged to new places (115),
// the scripts' marker point (80) and the calibration grid points of the tabulator (1018).
#include <QPainter>

#include "display/tile_drawing.h"

namespace quorra {

// The scripts' marker point in window pixels (x -1: none yet).
extern TilePoint g_markerPoint;
// The profile the live page shows a grid curve with (tool 53).
inline constexpr const char* kGridCurveProfile = "Generic SPS View";

// Mouse handling of the tools above; false when the current tool is none of them.
bool PointPickMouseDown(int x, int y);
bool PointPickMouseUp(int x, int y);

// The marker point drawn over the tiles while tool 80 is current.
void DrawMarkerPointOverlay(QPainter& dc);

}  // namespace quorra
