/*
 * Pure arithmetic on window pixels behind the mouse tools, with window y growing down and buffer y
 * growing up. A press is first matched to a tile, then scaled by that tile's picture area and its
 * buffer record. Frame dragging runs in stages: a frame is built from an anchor, later presses are
 * classified by hit kind, and that kind selects the edges a drag moves. Frames may come out
 * reversed, so callers normalise them before hit testing. Only the tip move has an effect outside,
 * through the controller.
 */
#include "display/tool_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/color_table.h"

namespace quorra {

namespace {

// The upper limit must not be negative, since std::clamp needs low <= high; callers passing a
// count minus 1 therefore need at least one row or column.
float LimitToBins(float v, float hi)
{
  return std::clamp(v, 0.0f, hi);
}

void OrderMappedPair(float& low, float& high)
{
  if (low > high) std::swap(low, high);
}

}  // namespace

MappedPoints MapPointsInPicture(int tool, const TileRect& picture, const BufferRecord& record, int x1, int y1, int x2,
                                int y2)
{
  MappedPoints m;
  // A picture without pixels maps nothing (and divides by nothing).
  if (picture.width <= 0 || picture.height <= 0) return m;
  const float left = static_cast<float>(picture.x), bottom = static_cast<float>(picture.bottom);
  const float w = static_cast<float>(picture.width), h = static_cast<float>(picture.height);
  // The start is stored in tenths of the unit that the lengths use, hence the division before the
  // two are added.
  const float x0 = record.start_x / 10.0f, y0 = record.start_y / 10.0f;
  const float lengthX = record.length_x, lengthY = record.length_y;
  const float columns = static_cast<float>(record.samples_x), rows = static_cast<float>(record.samples_y);
  // Horizontal and vertical offsets of a window point from the picture's lower-left corner,
  // in pixels (buffer y grows upward).
  auto dx = [&](int x) { return static_cast<float>(x) - left; };
  auto dy = [&](int y) { return bottom - static_cast<float>(y); };
  m.a = x0;
  m.b = y0;
  switch (tool) {
    case 5:
    case 46: {
      // Only the second point counts here. With a picture 200 pixels wide at x 100, length 50 and
      // start_x 1000, a press at 150 maps to 112.5; tool 46 takes that as the origin (112.5 to
      // 162.5), tool 5 as the centre (87.5 to 137.5).
      const bool centre = tool == 5;
      m.a = dx(x2) * lengthX / w + x0 - (centre ? lengthX / 2.0f : 0.0f);
      m.b = dy(y2) * lengthY / h + y0 - (centre ? lengthY / 2.0f : 0.0f);
      m.c = m.a + lengthX;
      m.d = m.b + lengthY;
      break;
    }
    case 6:
    case 7:
      m.a = dx(x1) * lengthX / w + x0;
      m.b = dy(y1) * lengthY / h + y0;
      m.c = dx(x2) * lengthX / w + x0;
      m.d = dy(y2) * lengthY / h + y0;
      // Flipping y makes a drag from top-left to bottom-right yield b above d, so both pairs are
      // sorted to keep a <= c and b <= d.
      OrderMappedPair(m.a, m.c);
      OrderMappedPair(m.b, m.d);
      break;
    case 52:
    case 108:
    case 1018:
      // The first pair is the distance from the lower-left corner without the scan start; the
      // second is the fractional sample position, which TipToPoint truncates.
      m.a = dx(x1) * lengthX / w;
      m.b = dy(y1) * lengthY / h;
      m.c = LimitToBins(dx(x1) * columns / w, columns - 1.0f);
      m.d = LimitToBins(dy(y1) * rows / h, rows - 1.0f);
      break;
    case 77:
    case 200:
    case 201:
      m.a = LimitToBins(dx(x1) * columns / w + 1.0f, columns - 1.0f);
      m.b = LimitToBins(dy(y1) * rows / h, rows - 1.0f);
      m.c = LimitToBins(dx(x2) * columns / w + 1.0f, columns - 1.0f);
      m.d = LimitToBins(dy(y2) * rows / h, rows - 1.0f);
      OrderMappedPair(m.a, m.c);
      OrderMappedPair(m.b, m.d);
      break;
    case 300:
      // The scale is 256 bins whatever the sample count, and the points keep the order in which
      // they were given.
      m.a = LimitToBins(dx(x1) * 256.0f / w, 255.0f);
      m.b = LimitToBins(dy(y1) * 256.0f / h, 255.0f);
      m.c = LimitToBins(dx(x2) * 256.0f / w, 255.0f);
      m.d = LimitToBins(dy(y2) * 256.0f / h, 255.0f);
      break;
    case 301:
      // The second point carries the radius as a pixel distance, not a window position.
      m.a = LimitToBins(dx(x1) * 256.0f / w, 255.0f);
      m.b = LimitToBins(dy(y1) * 256.0f / h, 255.0f);
      m.c = LimitToBins(static_cast<float>(x2) * 256.0f / w, 127.0f);
      m.d = 0.0f;
      break;
    default:
      return MappedPoints{};
  }
  // Zero only marks success; MapWindowPointsToBuffer replaces it with the buffer it hit.
  m.buffer = 0;
  return m;
}

void MapWindowPointsToBuffer(int tool, int x1, int y1, int x2, int y2, float* a, float* b, float* c, float* d,
                             int* buffer)
{
  int hit = -1;
  if (tool == 77) {
    hit = 0;
  } else if (tool == 201) {
    const int corners[4][2] = {{x1, y1}, {x1, y2}, {x2, y1}, {x2, y2}};
    for (const auto& p : corners)
      if ((hit = BufferAtPoint(p[0], p[1])) >= 0) break;
  } else {
    hit = BufferAtPoint(x1, y1);
  }
  MappedPoints m;
  if (hit >= 0) {
    m = MapPointsInPicture(tool, GetPictureArea(hit), *g_bufferTable[hit], x1, y1, x2, y2);
    if (m.buffer >= 0) m.buffer = hit;
  }
  *a = m.a, *b = m.b, *c = m.c, *d = m.d;
  *buffer = m.buffer;
}

// Expects a normalised frame. Corners are tested before edges because the edge spans reach one
// pixel past the corners and would otherwise claim them.
int FrameHitKind(const ToolFrame& f, int x, int y)
{
  auto near = [](int v, int edge) { return std::abs(v - edge) < 2; };
  auto along = [](int v, int from, int to) { return v > from - 2 && v < to + 2; };
  if (near(x, f.right) && near(y, f.bottom)) return 5;
  if (near(x, f.left) && near(y, f.top)) return 6;
  if (near(x, f.left) && near(y, f.bottom)) return 7;
  if (near(x, f.right) && near(y, f.top)) return 8;
  if (near(x, f.left) && along(y, f.top, f.bottom)) return 1;
  if (near(x, f.right) && along(y, f.top, f.bottom)) return 3;
  if (near(y, f.top) && along(x, f.left, f.right)) return 2;
  if (near(y, f.bottom) && along(x, f.left, f.right)) return 4;
  if (x > f.left && x < f.right && y > f.top && y < f.bottom) return 0;
  return -1;
}

int ZoomFrameHitKind(const ToolFrame& f, int x, int y)
{
  // For a right edge at 200 and y within the frame's height, x 201 is still the edge, 205 gives -1
  // and 209 gives 99, which ZoomDown takes as picking the destination.
  if (x < f.left - 8 || x > f.right + 8 || y < f.top - 8 || y > f.bottom + 8) return 99;
  return FrameHitKind(f, x, y);
}

ToolFrame NormalizedFrame(const ToolFrame& f)
{
  return ToolFrame{std::min(f.left, f.right), std::min(f.top, f.bottom), std::max(f.left, f.right),
                   std::max(f.top, f.bottom)};
}

// With square set, width and height change by the same amount: moving the left edge by 5 also
// moves the top by 5, so both shrink by 5. A drag past the opposite edge leaves the frame
// reversed.
ToolFrame MovedFrame(ToolFrame f, int kind, int dx, int dy, bool square)
{
  switch (kind) {
    case 0:
      f.left += dx, f.right += dx, f.top += dy, f.bottom += dy;
      return f;
    case 1:
      f.left += dx;
      if (square) f.top += dx;
      return f;
    case 3:
      f.right += dx;
      if (square) f.top -= dx;
      return f;
    case 2:
      f.top += dy;
      if (square) f.left += dy;
      return f;
    case 4:
      f.bottom += dy;
      if (square) f.left -= dy;
      return f;
    case 6:
      f.top += dy, f.left += square ? dy : dx;
      return f;
    case 5:
      f.bottom += dy, f.right += square ? dy : dx;
      return f;
    case 7:
      f.bottom += dy, f.left += square ? -dy : dx;
      return f;
    default:
      f.top += dy, f.right += square ? -dy : dx;
      return f;
  }
}

ToolFrame ZoomFrameFromAnchor(int tool, bool square, int px, int py, int ax, int ay)
{
  const int dx = px - ax, dy = py - ay;
  if (tool == 6 && square) {
    // Pointer (103, 104) with anchor (100, 100) gives r = 5 and a frame from 95 to 105 on both
    // axes.
    const int r = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    return ToolFrame{ax - r, ay - r, ax + r, ay + r};
  }
  if (tool == 6) return ToolFrame{px, py, 2 * ax - px, 2 * ay - py};
  if (tool == 7 && square) {
    // The longer side wins and each axis keeps its own direction: dx = -30, dy = 10 gives a corner
    // 30 left of and 30 below the anchor. A zero offset counts as positive.
    const int side = std::max(std::abs(dx), std::abs(dy));
    return ToolFrame{ax, ay, ax + (dx < 0 ? -side : side), ay + (dy < 0 ? -side : side)};
  }
  return ToolFrame{px, py, ax, ay};
}

std::vector<TilePoint> TipWalk(int x0, int y0, int x, int y)
{
  const int64_t adx = std::abs(static_cast<int64_t>(x) - x0), ady = std::abs(static_cast<int64_t>(y) - y0);
  const int sx = x > x0 ? 1 : -1, sy = y > y0 ? 1 : -1;
  std::vector<TilePoint> steps;
  steps.reserve(static_cast<size_t>(adx + ady));
  // Each step goes along the axis that lags its share of the way (compared at the middle of the
  // next step), so neither axis passes its target and the walk ends on it.
  int64_t ix = 0, iy = 0;
  TilePoint p{x0, y0};
  while (ix < adx || iy < ady) {
    // Cross-multiplying avoids fractions, and ties go to x. From (0, 0) to (3, 1) the steps are x,
    // x, y, x. Once x is done only y steps remain, so the direction chosen for an axis without
    // distance is never used.
    const bool stepY = ix == adx || (iy < ady && (2 * iy + 1) * adx < (2 * ix + 1) * ady);
    if (stepY) {
      p.y += sy;
      ++iy;
    } else {
      p.x += sx;
      ++ix;
    }
    steps.push_back(p);
  }
  return steps;
}

void MoveTipTo(int x, int y, int mode)
{
  if (mode != 2) {
    g_controller->PositionTip(x, y, mode);
    return;
  }
  // The start is read once, so the path is fixed before the first step is sent.
  const MeterState meters = ReadMeterState();
  for (const TilePoint& p : TipWalk(meters.tipX, meters.tipY, x, y)) g_controller->PositionTip(p.x, p.y, 2);
}

int FindColorIndex(QRgb color)
{
  // Alpha is ignored, and where entries share a colour the lowest index wins, which
  // PositionReadout then scales into a Z value.
  for (int i = 0; i < 256; ++i) {
    const ColorTableEntry& e = g_colorTable[i];
    if (e.red == qRed(color) && e.green == qGreen(color) && e.blue == qBlue(color)) return i;
  }
  return -1;
}

}  // namespace quorra
