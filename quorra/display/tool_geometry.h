#pragma once
// The geometry of the Data Buffers window's mouse tools: window points turned into the buffer
// and the sample or scan coordinates under them, the hit kinds of frames, the zoom frame drawn
// from its anchor, and the stepping walk of the tip.
#include <cstdint>
#include <vector>

#include <QRgb>

#include "display/tile_drawing.h"

namespace quorra {

struct BufferRecord;

// What MapWindowPointsToBuffer computes: the buffer under the points (-1 none) and four values
// whose meaning depends on the tool.
struct MappedPoints {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  int32_t buffer = -1;
};

// The tool's values for points inside `picture`, the image of `record` (window y grows down,
// buffer y up): scan positions in nm for tools 5, 46, 6 and 7, samples for 52, 108, 1018, 77,
// 200 and 201, power-spectrum bins for 300 and 301. Any other tool gives buffer -1; otherwise
// the buffer field is left to the caller.
MappedPoints MapPointsInPicture(int tool, const TileRect& picture, const BufferRecord& record, int x1, int y1, int x2,
                                int y2);
// The buffer under the first point (tool 77: buffer 0 without a test; tool 201: the first of the
// four corners that lies in an image) and MapPointsInPicture of it. Points only on a frame or
// on no tile give buffer -1 and all values 0.
void MapWindowPointsToBuffer(int tool, int x1, int y1, int x2, int y2, float* a, float* b, float* c, float* d,
                             int* buffer);

// A frame in window pixels, top above bottom.
struct ToolFrame {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Hit kind of a point against a frame, within 2 pixels: 5 bottom-right, 6 top-left,
// 7 bottom-left, 8 top-right corner, 1 left, 3 right, 2 top, 4 bottom edge, 0 inside, -1 none.
int FrameHitKind(const ToolFrame& frame, int x, int y);
// As FrameHitKind, and 99 for a point more than 8 pixels outside the zoom frame.
int ZoomFrameHitKind(const ToolFrame& frame, int x, int y);
// Left <= right and top <= bottom.
ToolFrame NormalizedFrame(const ToolFrame& frame);
// A frame dragged by (dx, dy) from a point of hit kind `kind`: 0 moves it, an edge or corner moves
// those edges, any other kind (-1 too) the top and right edges. With `square` the partner edge
// follows the one moved, and the corners follow dy alone.
ToolFrame MovedFrame(ToolFrame frame, int kind, int dx, int dy, bool square);

// The zoom frame from the pointer P and the anchor A: tool 6 (A the centre) A +- r with r the
// truncated distance while `square`, else P to its mirror image 2A - P; tool 7 (A a corner)
// while `square` the square of side max(|dx|, |dy|) towards P; otherwise P to A.
ToolFrame ZoomFrameFromAnchor(int tool, bool square, int px, int py, int ax, int ay);

// The unit steps of a stepping tip move from (x0, y0) to (x, y): |dx| + |dy| points, each one
// pixel on from the previous, the last one the target; nothing when both are equal.
std::vector<TilePoint> TipWalk(int x0, int y0, int x, int y);
// Mode 2 walks from the tip position the controller last reported, one PositionTip call with
// mode 2 per step; any other mode hands the position straight to the controller.
void MoveTipTo(int x, int y, int mode);

// Index 0 to 255 of the first colour-table entry with this colour, -1 when none.
int FindColorIndex(QRgb color);

}  // namespace quorra
