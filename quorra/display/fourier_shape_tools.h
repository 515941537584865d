#pragma once
// The mouse tools with which the "FFT" page of the filter tool box places its shapes on a power
// spectrum (rectangles 300 and 310, circles 301 and 311), draws a free line (302) and picks a
// shape to remove (105). A shape on a spectrum must have its mirror through the tile's centre
// inside the picture too; it is handed to the page in spectrum coordinates.
#include <array>
#include <cstdint>

namespace quorra {

// The last shape handed to the page: a rectangle's two corners, or a circle's centre x, centre y,
// radius and 0, in spectrum coordinates.
extern std::array<int32_t, 4> g_toolArea;

// Mouse handling of the tools above; false when the current tool is none of them.
bool FourierShapeMouseDown(int x, int y);
bool FourierShapeMouseMove(int x, int y, bool leftDown);
bool FourierShapeMouseUp(int x, int y);

}  // namespace quorra
