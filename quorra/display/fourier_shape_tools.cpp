/*
 * Turns a press, drag and release into a rectangle, circle or free line on the picture. The press
 * stores the anchor and raises g_mouseToolStep to 1, drags at step 1 move the last accepted point,
 * and the release draws the final shape and sets the step back to 0. Rectangles and circles show a
 * temporary outline meanwhile. On a buffer whose fft_flag is 1 the shape is also drawn mirrored
 * and passed to the page.
 */
#include "display/fourier_shape_tools.h"

#include <algorithm>

#include <QPainter>

#include "analysis/services.h"
#include "app/gdi_primitives.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "display/frame_tools.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"

namespace quorra {

std::array<int32_t, 4> g_toolArea{};

namespace {

// The rubber band of a rectangle being dragged, drawn again to remove it.
bool g_shapeRubberShown = false;
ToolFrame g_shapeRubber;

TilePoint& ShapeAnchor()
{
  return g_toolPoints[0];
}
TilePoint& ShapeLastPoint()
{
  return g_toolPoints[1];
}

bool IsRectangleTool(int tool)
{
  return tool == 300 || tool == 310;
}
bool IsCircleTool(int tool)
{
  return tool == 301 || tool == 311;
}

// The band consists of inverted pixels, so drawing the stored frame once more restores them; the
// flag prevents drawing a band that is not there.
void RemoveShapeRubber()
{
  if (!g_shapeRubberShown) return;
  DrawOnPicture([](QImage& image) { DrawRubberBandRect(image, g_shapeRubber); });
  g_shapeRubberShown = false;
}

void ShowShapeRubber(const ToolFrame& frame)
{
  // The old band must go first, while g_shapeRubber still holds the frame it was drawn with.
  RemoveShapeRubber();
  g_shapeRubber = NormalizedFrame(frame);
  DrawOnPicture([](QImage& image) { DrawRubberBandRect(image, g_shapeRubber); });
  g_shapeRubberShown = true;
}

bool OnToolPicture(int x, int y)
{
  return g_toolBuffer >= 0 && BufferAtPoint(x, y) == g_toolBuffer;
}

// Tests two opposite corners of the square round the circle: centre (100, 80) with r 20 checks
// (80, 60) and (120, 100).
bool SquareOnToolPicture(int cx, int cy, int r)
{
  return OnToolPicture(cx - r, cy - r) && OnToolPicture(cx + r, cy + r);
}

void DrawShape(bool circle, const TilePoint& a, const TilePoint& b, int r, QRgb color)
{
  PaintScreenBitmap([&](QPainter& dc) {
    dc.setPen(QPen(QColor(color), 1));
    dc.setBrush(Qt::NoBrush);
    if (circle) dc.drawEllipse(QRect(a.x - r, a.y - r, 2 * r + 1, 2 * r + 1));
    // Corners in any order; QRect::normalized would move the swapped edges by a pixel.
    else
      dc.drawRect(
          QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x), std::max(a.y, b.y))));
  });
}

void DrawPlainLine(const TilePoint& a, const TilePoint& b)
{
  PaintScreenBitmap([&](QPainter& dc) {
    dc.setPen(QPen(QColor(0, 0, 0), 1));
    dc.drawLine(a.x, a.y, b.x, b.y);
  });
}

void ShapeDown(int x, int y)
{
  // A second press on the picture before a release gives step 2: the anchor stays, and nothing is
  // drawn until the release has reset the step.
  ++g_mouseToolStep;
  if (g_mouseToolStep == 1) {
    ShapeAnchor() = ShapeLastPoint() = TilePoint{x, y};
    DrawOnPicture([](QImage& image) {
      EraseMarker(image, 4);
      EraseMarker(image, 5);
    });
  }
  // The free line needs no picture beneath it, so it skips the buffer test.
  if (g_mouseTool == 302) return;
  g_toolBuffer = BufferAtPoint(x, y);
  if (g_toolBuffer < 0) {
    g_promptText = "Please Click Inside Image!";
    g_mouseToolStep = 0;
    return;
  }
  g_promptText.clear();
  g_shapeRubberShown = false;
}

void ShapeDrag(int x, int y)
{
  const TilePoint a = ShapeAnchor();
  if (IsRectangleTool(g_mouseTool)) {
    // A point off the picture is dropped; the last point stays at the latest accepted place, and
    // the release uses that.
    if (!OnToolPicture(a.x, a.y) || !OnToolPicture(x, y)) return;
    ShapeLastPoint() = TilePoint{x, y};
    ShowShapeRubber(ToolFrame{a.x, a.y, x, y});
  } else if (IsCircleTool(g_mouseTool)) {
    const int r = PointDistance(a.x, a.y, x, y);
    if (!SquareOnToolPicture(a.x, a.y, r)) return;
    ShapeLastPoint() = TilePoint{x, y};
    DrawOnPicture([&](QImage& image) {
      EraseMarker(image, 4);
      DrawMarkerLine(image, &g_markerLines[4], a.x, a.y, r, 0, ColorTableRgb(253), 1);
    });
  } else {
    // Every move adds a lasting segment: a press at (10, 10) and moves to (20, 10) and (20, 20)
    // leave two, and the release joins (10, 10) to (20, 20).
    DrawPlainLine(ShapeLastPoint(), TilePoint{x, y});
    ShapeLastPoint() = TilePoint{x, y};
  }
}

// A rectangle or circle released: on a spectrum its mirror must fit the picture; it is drawn in
// the shape's colour and handed to the page, elsewhere drawn in black only.
void ShapeUp()
{
  const int tool = g_mouseTool;
  const bool circle = IsCircleTool(tool);
  if (circle)
    DrawOnPicture([](QImage& image) { EraseMarker(image, 4); });
  else
    RemoveShapeRubber();
  g_mouseToolStep = 0;
  const TilePoint a = ShapeAnchor(), b = ShapeLastPoint();
  const int buffer = BufferAtPoint(a.x, a.y);
  if (buffer < 0 || BufferAtPoint(b.x, b.y) < 0) {
    g_promptText = "Please Click Inside Image!";
    return;
  }
  const int r = circle ? PointDistance(a.x, a.y, b.x, b.y) : 0;
  QRgb color = qRgb(0, 0, 0);
  if (BufferAt(buffer).fft_flag == 1) {
    // Mirror through the centre c: with c at (100, 100), a at (120, 90) gives ma at (80, 110). A
    // circle keeps its radius.
    const TilePoint c = GetTileCenter(buffer);
    const TilePoint ma{2 * c.x - a.x, 2 * c.y - a.y}, mb{2 * c.x - b.x, 2 * c.y - b.y};
    const bool inside = circle
                            ? BufferAtPoint(ma.x - r, ma.y - r) == buffer && BufferAtPoint(ma.x + r, ma.y + r) == buffer
                            : BufferAtPoint(ma.x, ma.y) == buffer && BufferAtPoint(mb.x, mb.y) == buffer;
    if (!inside) {
      g_promptText = "Please Click Inside Image!";
      return;
    }
    color = tool == 300 || tool == 301 ? qRgb(0, 255, 0) : qRgb(255, 0, 0);
    DrawShape(circle, ma, mb, r, color);
    MappedPoints m;
    if (circle)
      MapWindowPointsToBuffer(301, a.x, a.y, r, 0, &m.a, &m.b, &m.c, &m.d, &m.buffer);
    else
      MapWindowPointsToBuffer(300, a.x, a.y, b.x, b.y, &m.a, &m.b, &m.c, &m.d, &m.buffer);
    g_toolArea = {static_cast<int32_t>(m.a), static_cast<int32_t>(m.b), static_cast<int32_t>(m.c),
                  circle ? 0 : static_cast<int32_t>(m.d)};
    analysis().ApplyFftMouseTool(tool, g_toolArea);
  }
  // Both cases end here; a picture that is no spectrum gets this black shape alone, and g_toolArea
  // keeps its former value.
  DrawShape(circle, a, b, r, color);
}

}  // namespace

bool FourierShapeMouseDown(int x, int y)
{
  const int tool = g_mouseTool;
  if (tool == 105) {
    // Packs the point into one number with y in the upper half: (200, 100) becomes 100 * 65536 +
    // 200 = 6553800.
    analysis().ApplyFftMouseTool(105, {y * 65536 + x, 0, 0, 0});
    g_mouseToolStep = 0;
    return true;
  }
  if (!IsRectangleTool(tool) && !IsCircleTool(tool) && tool != 302) return false;
  ShapeDown(x, y);
  return true;
}

bool FourierShapeMouseMove(int x, int y, bool leftDown)
{
  const int tool = g_mouseTool;
  if (!IsRectangleTool(tool) && !IsCircleTool(tool) && tool != 302) return false;
  if (leftDown && g_mouseToolStep == 1) ShapeDrag(x, y);
  return true;
}

// The release position is ignored: the shape ends at the last point the drag accepted.
bool FourierShapeMouseUp(int, int)
{
  const int tool = g_mouseTool;
  if (tool == 105) return true;
  if (tool == 302) {
    if (g_mouseToolStep == 1) DrawPlainLine(ShapeAnchor(), ShapeLastPoint());
    g_mouseToolStep = 0;
    return true;
  }
  if (!IsRectangleTool(tool) && !IsCircleTool(tool)) return false;
  if (g_mouseToolStep == 1) ShapeUp();
  g_mouseToolStep = 0;
  return true;
}

}  // namespace quorra
