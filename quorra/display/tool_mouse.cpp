#include "display/tool_mouse.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "analysis/services.h"
#include "app/services.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/cal_factor_tabulator.h"
#include "data/color_table.h"
#include "data/deferred_action.h"
#include "data/scan_settings.h"
#include "display/coverage_tools.h"
#include "display/cross_section_views.h"
#include "display/fourier_shape_tools.h"
#include "display/frame_tools.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/point_pick_tools.h"
#include "display/sample_values.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "display/zoom_area.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"

namespace quorra {

std::string g_statusReadouts[kStatusReadoutCount];
std::string g_statusDescriptions[kStatusReadoutCount];

namespace {

// Where the drag of the zoom frame or the line started, and where it was last accepted.
TilePoint& Anchor()
{
  return g_toolPoints[0];
}
TilePoint& LastPoint()
{
  return g_toolPoints[1];
}

void ShowZoomFrame(const ToolFrame& frame)
{
  const ToolFrame f = NormalizedFrame(frame);
  DrawOnPicture([&](QImage& image) {
    EraseMarkerFrame(image, 4);
    DrawMarkerFrame(image, 4, 253, f.left, f.top, f.right, f.bottom);
  });
}

void ZoomSizeReadout(const ToolFrame& f)
{
  MappedPoints m;
  MapWindowPointsToBuffer(6, f.left, f.top, f.right, f.bottom, &m.a, &m.b, &m.c, &m.d, &m.buffer);
  if (m.buffer < 0) return;
  const double width = std::fabs(m.a - m.c);
  const double height = g_scanSettings.zoom_square ? width : std::fabs(m.b - m.d);
  g_statusReadouts[16] = FormatC("%6.1f,%6.1f[nm]", width, height);
}

bool FrameOnBuffer(const ToolFrame& f, int buffer)
{
  return buffer >= 0 && BufferAtPoint(f.left, f.top) == buffer && BufferAtPoint(f.right, f.top) == buffer &&
         BufferAtPoint(f.left, f.bottom) == buffer && BufferAtPoint(f.right, f.bottom) == buffer;
}

void ZoomDown(int x, int y)
{
  const int buffer = BufferAtPoint(x, y);
  if (buffer < 0) {
    g_promptText = "Please Click inside image";
    g_mouseToolStep = 0;
    return;
  }
  if (g_mouseToolStep == 0) {
    g_toolBuffer = buffer;
    Anchor() = LastPoint() = TilePoint{x, y};
    g_mouseToolStep = 1;
    return;
  }
  g_zoomHitKind = ZoomFrameHitKind(g_zoomFrame, x, y);
  if (g_zoomHitKind == 99) {
    ZoomToArea(buffer);
    return;
  }
  LastPoint() = TilePoint{x, y};
  g_mouseToolStep = 2;
}

void ZoomMove(int x, int y, bool leftDown)
{
  const bool square = g_scanSettings.zoom_square != 0;
  if (!leftDown) {
    if (g_mouseToolStep == 0) g_toolBuffer = -1;
    if (g_mouseToolStep != 1) return;
    g_toolBuffer = BufferAtPoint(x, y);
    if (g_toolBuffer >= 0) g_zoomHitKind = ZoomFrameHitKind(g_zoomFrame, x, y);
    return;
  }
  if (g_mouseToolStep == 1) {
    const ToolFrame f = ZoomFrameFromAnchor(g_mouseTool, square, x, y, Anchor().x, Anchor().y);
    if (!FrameOnBuffer(f, g_toolBuffer)) return;
    LastPoint() = TilePoint{x, y};
    g_zoomFrame = NormalizedFrame(f);
    ShowZoomFrame(f);
    ZoomSizeReadout(g_zoomFrame);
  } else if (g_mouseToolStep == 2) {
    const ToolFrame f = MovedFrame(g_zoomFrame, g_zoomHitKind, x - LastPoint().x, y - LastPoint().y, square);
    if (!FrameOnBuffer(f, g_toolBuffer)) return;
    LastPoint() = TilePoint{x, y};
    g_zoomFrame = f;
    ShowZoomFrame(f);
    ZoomSizeReadout(NormalizedFrame(f));
  }
}

void ZoomUp()
{
  if (g_mouseToolStep == 1 && g_toolBuffer >= 0) {
    // The last accepted drag point, not the release point, closes the frame.
    g_zoomFrame = NormalizedFrame(ZoomFrameFromAnchor(g_mouseTool, g_scanSettings.zoom_square != 0, LastPoint().x,
                                                      LastPoint().y, Anchor().x, Anchor().y));
    g_promptText = "Move, Modify Zoom area, Pick Destination";
  } else if (g_mouseToolStep == 2) {
    g_mouseToolStep = 1;
    g_zoomFrame = NormalizedFrame(g_zoomFrame);
  }
}

// The cross-section read-out of P against the start point P0 on the buffer under P.
void CrossSectionReadout(int x, int y, int x0, int y0)
{
  const int buffer = BufferAtPoint(x, y);
  if (buffer < 0) {
    g_statusReadouts[16].clear();
    g_statusReadouts[31].clear();
    return;
  }
  const TileRect p = GetPictureArea(buffer);
  const BufferRecord& r = *g_bufferTable[buffer];
  if (p.width <= 0 || p.height <= 0) return;
  const double dx = static_cast<double>(x - x0) * r.length_x / p.width;
  const double dy = static_cast<double>(y0 - y) * r.length_y / p.height;
  g_statusReadouts[16] = FormatC("%0.1f,%0.1f x,y[nm]", dx, dy);
  g_statusReadouts[31] = FormatC("%6.1f[nm]", std::sqrt(dx * dx + dy * dy));
}

// The press only fixes the anchor; the rubber line then follows the pointer wherever it goes, its
// read-outs taken on the tile under the pointer.
void LineDown(int x, int y)
{
  g_toolBuffer = BufferAtPoint(x, y);
  Anchor() = LastPoint() = TilePoint{x, y};
  DrawOnPicture([](QImage& image) { EraseMarker(image, 4); });
  g_mouseToolStep = 1;
}

void LineMove(int x, int y)
{
  if (g_mouseToolStep != 1) return;
  LastPoint() = TilePoint{x, y};
  DrawOnPicture([&](QImage& image) {
    EraseMarker(image, 4);
    DrawMarkerLine(image, &g_markerLines[4], Anchor().x, Anchor().y, x, y, ColorTableRgb(253), 0);
  });
  CrossSectionReadout(x, y, Anchor().x, Anchor().y);
}

// Hands a picked cross section to the cross-section window; while that window shows a profile
// the tiles around the buffer are drawn again with it.
void HandCrossSectionOn(int kind, int x0, int y0, int x1, int y1, bool allGroups)
{
  const int buffer = BufferAtPoint(x0, y0);
  if (buffer < 0) return;
  analysis().TakeCrossSectionRequest(kind, buffer, x0, y0, x1, y1);
  if (analysis().CrossSectionWindowHasProfile()) RedrawBufferWindow(buffer, 0, allGroups ? 1 : 0);
}

// Tools 101 and 102 (a row or a column through the press), 1001 and 1002 (the power spectrum of
// that row or column).
void PointCrossSection(int x, int y)
{
  static const std::pair<int, int> kKinds[] = {{101, 0}, {102, 1}, {1001, 3}, {1002, 5}};
  int kind = 0;
  for (const auto& [tool, k] : kKinds)
    if (tool == g_mouseTool) kind = k;
  Anchor() = LastPoint() = TilePoint{x, y};
  PaintScreenBitmap(
      [&](QPainter& dc) { PickCrossSectionAtPoint(dc, kind, x, y, x, y, g_scanSettings.multiple_cs != 0); });
  HandCrossSectionOn(kind, x, y, x, y, true);
  g_mouseToolStep = 0;
}

// Tool 103 released: the free line from the anchor to the release point.
void LineUp(int x, int y)
{
  if (g_mouseToolStep == 1) {
    LastPoint() = TilePoint{x, y};
    DrawOnPicture([](QImage& image) { EraseMarker(image, 4); });
    PaintScreenBitmap([&](QPainter& dc) {
      PickCrossSectionAtPoint(dc, 2, Anchor().x, Anchor().y, x, y, g_scanSettings.multiple_cs != 0);
    });
    HandCrossSectionOn(2, Anchor().x, Anchor().y, x, y, false);
  }
  g_mouseToolStep = 0;
}

// Tools 5 and 46: the press becomes the centre or the origin of the scan area of its group.
void NewScanPosition(int x, int y)
{
  g_mouseToolStep = 0;
  MappedPoints m;
  MapWindowPointsToBuffer(g_mouseTool, x, y, x, y, &m.a, &m.b, &m.c, &m.d, &m.buffer);
  if (m.buffer < 0) return;
  int b = m.buffer;
  FindGroupFirstBuffer(m.buffer, b);
  const BufferRecord& current = *g_bufferTable[g_currentBuffer];
  if (!(m.a >= 0.0f && m.c < current.range_x * 0.1f && m.b >= 0.0f && m.d < current.range_y * 0.1f)) {
    ShowError(nullptr, "SCAN RANGE");
    g_deferredAction.state = 0;
    return;
  }
  BufferRecord& r = *g_bufferTable[b];
  double dx = 10.0 * m.a - r.start_x, dy = 10.0 * m.b - r.start_y;
  if (r.scan_rot != 0.0f) {
    const double t = r.scan_rot * 0.017453292519944444;
    const double tx = dx * std::cos(t) - dy * std::sin(t), ty = dx * std::sin(t) + dy * std::cos(t);
    dx = tx, dy = ty;
  }
  r.start_x += static_cast<float>(dx);
  r.start_y += static_cast<float>(dy);
  for (int k = b + 1; k < MaxBuffers && g_bufferTable[k]->Group_id == r.Group_id; ++k) {
    g_bufferTable[k]->start_x = r.start_x;
    g_bufferTable[k]->start_y = r.start_y;
  }
  const bool scanning = LoadScanning() != 0;
  if (!scanning || r.Group_id == current.Group_id) {
    g_controller->DefineNewScanArea(b, r.start_x, r.start_y, r.length_x * 10.0f, r.length_y * 10.0f);
    g_controller->DefineDataSources();
    PostDeferredAction(1, scanning ? 1 : 2);
  } else {
    g_controller->SendBufferParameters(b);
    RedrawBufferWindow(b, 0, 0);
    g_deferredAction.state = 0;
  }
  control().DrawScanArea();
  shell().UpdateEnableTool();
}

// Tools 108 and 52: the tip goes to the sample under the press, 52 step by step.
void TipToPoint(int x, int y)
{
  g_mouseToolStep = 0;
  MappedPoints m;
  MapWindowPointsToBuffer(g_mouseTool, x, y, x, y, &m.a, &m.b, &m.c, &m.d, &m.buffer);
  if (m.buffer < 0) return;
  g_scanSettings.tip_moved = 1;
  UpdateScanControlWindow();
  MoveTipTo(static_cast<int>(m.c), static_cast<int>(m.d), g_mouseTool == 52 ? 2 : 0);
}

// The angle from the first vector's end (x1, y1) to the pointer (x, y) around the vertex.
double VectorAngle(int x0, int y0, int x1, int y1, int x, int y)
{
  const double t1 = std::atan2(static_cast<double>(y1 - y0), static_cast<double>(x0 - x1));
  const double t2 = std::atan2(static_cast<double>(y - y0), static_cast<double>(x0 - x));
  const double a = (t1 - t2) * 57.29577951307855;
  return a < 0.0 ? a + 360.0 : a;
}

bool InToolPicture(int x, int y)
{
  return g_toolBuffer >= 0 && BufferAtPoint(x, y) == g_toolBuffer;
}

void DrawToolLine(int n, int x0, int y0, int x1, int y1, int colorIndex)
{
  DrawOnPicture([&](QImage& image) {
    EraseMarker(image, n);
    DrawMarkerLine(image, &g_markerLines[n], x0, y0, x1, y1, ColorTableRgb(colorIndex), 0);
  });
}

// Tool 118, steps 1 (first vector held), 2 (second vector followed), back to 0 on the second
// release.
void AngleDown(int x, int y)
{
  if (g_mouseToolStep == 0) {
    g_toolBuffer = BufferAtPoint(x, y);
    if (g_toolBuffer < 0) {
      g_promptText = "Please Click Inside Image!";
      return;
    }
    Anchor() = LastPoint() = TilePoint{x, y};
    g_promptText = "release mouse button when first vector is drawn";
    DrawOnPicture([](QImage& image) {
      EraseMarker(image, 5);
      EraseMarker(image, 4);
    });
    g_mouseToolStep = 1;
  } else if (g_mouseToolStep == 2) {
    g_mouseToolStep = 3;
  }
}

void AngleMove(int x, int y, bool leftDown)
{
  if (!InToolPicture(x, y)) return;
  if (g_mouseToolStep == 1 && leftDown) {
    LastPoint() = TilePoint{x, y};
    DrawToolLine(4, Anchor().x, Anchor().y, x, y, 253);
  } else if (g_mouseToolStep == 2 && !leftDown) {
    g_toolPoints[2] = TilePoint{x, y};
    DrawToolLine(5, Anchor().x, Anchor().y, x, y, 253);
    g_statusReadouts[31] =
        FormatC("%8.2f\xB0", VectorAngle(Anchor().x, Anchor().y, LastPoint().x, LastPoint().y, x, y));
  }
}

void AngleUp(int x, int y)
{
  if (g_mouseToolStep == 1) {
    g_promptText = "draw second vector then click left button";
    DrawToolLine(4, Anchor().x, Anchor().y, LastPoint().x, LastPoint().y, 254);
    g_mouseToolStep = 2;
  } else if (g_mouseToolStep == 3) {
    g_promptText = "Click left button & hold down to draw first vector";
    g_toolPoints[2] = TilePoint{x, y};
    DrawToolLine(5, x, y, Anchor().x, Anchor().y, 254);
    g_mouseToolStep = 0;
    if (LoadScanning()) PostDeferredAction(1, 8);
  }
}

}  // namespace

void PositionReadout(int x, int y)
{
  const int buffer = BufferAtPoint(x, y);
  if (buffer < 0 || g_bufferTable[buffer]->view3d_draw_mode > 0) {
    for (int id : {10, 12, 14}) g_statusReadouts[id].clear();
    return;
  }
  const BufferRecord& r = *g_bufferTable[buffer];
  const TileRect p = GetPictureArea(buffer);
  if (p.width <= 0 || p.height <= 0) return;
  const char* unit = r.xy_unit_custom && r.xy_unit_text[0] ? r.xy_unit_text : r.fft_flag ? "Hz" : "nm";
  double px, py;
  if (r.fft_flag) {
    const double f = r.line_freq * 512.0;
    px = std::abs(static_cast<int>((x - p.x) * f / p.width - f / 2));
    py = std::abs(static_cast<int>((p.bottom - y) * f / p.height - f / 2));
  } else {
    px = static_cast<double>(x - p.x) * r.length_x / p.width;
    py = static_cast<double>(p.bottom - y) * r.length_y / p.height;
  }
  g_statusReadouts[10] = FormatC("%6.1f[%s]", px, unit);
  g_statusReadouts[12] = FormatC("%6.1f[%s]", py, unit);
  // Z is what the pixel under the pointer shows, not the sample behind it: its colour's index
  // scaled over the display window. A pixel outside the ramp of the colour table (the border
  // colours, a marker drawn over the picture) has no value and reads "<<>>".
  int index = -1;
  {
    std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
    const QImage& screen = g_screenBitmap.image;
    if (screen.valid(x, y)) index = FindColorIndex(screen.pixel(x, y));
  }
  if (index < 2 || index > 242) {
    g_statusReadouts[14] = "<<>>";
    return;
  }
  const bool height = IsHeightData(r) != 0;
  const double factor = height ? r.z_unit_factor : 1.0;
  const double low = r.co_window_lo * factor, high = r.co_window_hi * factor;
  char zUnit[16] = "\xC5";  // Windows-1252 Angstrom sign
  if (!height) GetBufferUnitText(buffer, zUnit);
  const double z = (high - low) * index / 240.0 + (height ? 0.0 : low);
  g_statusReadouts[14] = FormatC("%0.2f %s", z, zUnit);
}

namespace {

// The figures of the current tool; `wasDrawn` tells which marker lines were on the window.
void DrawToolFigures(QPainter& dc, QImage& image, bool plain, const int32_t (&wasDrawn)[kMarkerLineCount])
{
  if (g_mouseTool == 6 || g_mouseTool == 7) {
    if (g_mouseToolStep < 1 || g_zoomFrame.right <= g_zoomFrame.left) return;
    const ToolFrame& f = g_zoomFrame;
    const QRgb c = ColorTableRgb(253);
    DrawMarkerLine(image, &g_markerLines[7], f.left + 1, f.top, f.right - 1, f.top, c, 0, plain);
    DrawMarkerLine(image, &g_markerLines[6], f.right, f.top, f.right, f.bottom, c, 0, plain);
    DrawMarkerLine(image, &g_markerLines[5], f.left + 1, f.bottom, f.right - 1, f.bottom, c, 0, plain);
    DrawMarkerLine(image, &g_markerLines[4], f.left, f.top, f.left, f.bottom, c, 0, plain);
    return;
  }
  if (plain) return;
  if (g_mouseTool == 118) {
    // Both vectors from the common vertex, each while it was on the picture.
    const QRgb c = ColorTableRgb(254);
    if (wasDrawn[4])
      DrawMarkerLine(image, &g_markerLines[4], Anchor().x, Anchor().y, LastPoint().x, LastPoint().y, c, 0);
    if (wasDrawn[5])
      DrawMarkerLine(image, &g_markerLines[5], Anchor().x, Anchor().y, g_toolPoints[2].x, g_toolPoints[2].y, c, 0);
    return;
  }
  RedrawFrameToolFigures(image, wasDrawn);
  if (g_mouseTool == 80) DrawMarkerPointOverlay(dc);
  const bool frameMode = g_frameModes.five || g_frameModes.single || g_frameModes.fiveAlike;
  if (!frameMode && g_mouseTool == 1018 && RegisteredWindow(WindowId::CalFactor))
    g_calFactorTabulator.PaintPointsOnTiles(dc);
}

}  // namespace

void DrawToolOverlay(QPainter& dc, bool plain)
{
  QPaintDevice* device = dc.device();
  if (!device || device->devType() != QInternal::Image) return;
  QImage& image = *static_cast<QImage*>(device);
  // The redraw replaced the pixels the tools' markers saved: putting them back later would paint
  // the old picture over the new one, so they are forgotten and the figures still shown are drawn
  // again. A plain drawing saves nothing and leaves the markers of the screen alone.
  int32_t wasDrawn[kMarkerLineCount] = {};
  if (!plain) {
    for (int n = 4; n < kMarkerLineCount; ++n) {
      wasDrawn[n] = g_markerLines[n].drawn;
      g_markerLines[n].drawn = 0;
    }
  }
  DrawToolFigures(dc, image, plain, wasDrawn);
  // The Fourier-filter shapes lie over the current spectrum whatever the tool, so that a redraw
  // does not wipe them while the filter page is hidden.
  if (g_currentBuffer >= 0 && g_currentBuffer < MaxBuffers) {
    const BufferRecord& current = BufferAt(g_currentBuffer);
    if (current.on_screen && current.view3d_draw_mode <= 0) analysis().DrawFftFilterShapes(dc, g_currentBuffer);
  }
  // The cross-section read-out points belong on every redrawn picture whatever the tool, except
  // while a scan draws its lines.
  if (!LoadScanning()) analysis().DrawCrossSectionCursorMarks(dc);
}

void OnToolMouseDown(int x, int y)
{
  // A tool's first press takes the rubber lines of an earlier drag off the picture, so a press
  // without a drag leaves no stale frame; the angle tool keeps its vectors until both are drawn.
  if (g_mouseTool != -1 && g_mouseTool != 118 && g_mouseToolStep == 0)
    DrawOnPicture([](QImage& image) {
      EraseMarker(image, 4);
      EraseMarker(image, 5);
    });
  if (FrameToolMouseDown(x, y) || FourierShapeMouseDown(x, y) || CoverageToolMouseDown(x, y) ||
      PointPickMouseDown(x, y))
    return;
  switch (g_mouseTool) {
    case 6:
    case 7:
      ZoomDown(x, y);
      break;
    case 103:
      LineDown(x, y);
      break;
    case 101:
    case 102:
    case 1001:
    case 1002:
      PointCrossSection(x, y);
      break;
    case 5:
    case 46:
      NewScanPosition(x, y);
      break;
    case 52:
    case 108:
      TipToPoint(x, y);
      break;
    case 118:
      AngleDown(x, y);
      break;
    default:
      break;
  }
}

void OnToolMouseMove(int x, int y, bool leftDown)
{
  PositionReadout(x, y);
  if (FrameToolMouseMove(x, y, leftDown) || FourierShapeMouseMove(x, y, leftDown)) return;
  if (g_mouseTool == 6 || g_mouseTool == 7)
    ZoomMove(x, y, leftDown);
  else if (g_mouseTool == 103 && leftDown)
    LineMove(x, y);
  else if (g_mouseTool == 118)
    AngleMove(x, y, leftDown);
}

void OnToolMouseUp(int x, int y)
{
  if (FrameToolMouseUp(x, y) || FourierShapeMouseUp(x, y) || PointPickMouseUp(x, y)) return;
  if (g_mouseTool == 6 || g_mouseTool == 7)
    ZoomUp();
  else if (g_mouseTool == 103)
    LineUp(x, y);
  else if (g_mouseTool == 118)
    AngleUp(x, y);
}

}  // namespace quorra
