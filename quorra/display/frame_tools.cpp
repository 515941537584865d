/*
 * Lets the user move and reshape frames on the window's picture, drag one picture onto another and
 * edit the windows of the layout. The three FrameToolMouse functions pick a handler by
 * g_mouseTool; a press sets g_mouseToolStep to 1, drags work at that step, and the release returns
 * it to 0. While an edited frame is dragged, a rubber band of inverted pixels replaces its
 * coloured markers. The band vanishes when drawn a second time, so g_rubberShown and g_rubberFrame
 * must agree with what is on the picture. Hovering stores the hit kind that MouseCursorName reads.
 */
#include "display/frame_tools.h"

#include <algorithm>

#include "control/current_buffer.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/composition_window.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/services.h"
#include "display/tile_drawing.h"

namespace quorra {

FrameModes g_frameModes;
// Squares 50 pixels apart down the left side; InitIconRects computes the same values again, so
// change both together.
ToolFrame g_markingFrames[kMarkingFrameCount] = {
    {2, 2, 40, 40}, {2, 52, 40, 90}, {2, 102, 40, 140}, {2, 152, 40, 190}, {2, 202, 40, 240}};
int32_t g_activeMarkingFrame = 0;
ToolFrame g_singleFrame{10, 10, 100, 100};
// Part of the frame under the mouse, negative for none. Tool 401 stores layout part numbers here,
// whose corners are numbered differently from those of the frames.
int32_t g_frameHitKind = -1;
// Left, top, right and bottom.
float g_scriptFrame[4] = {10.0f, 10.0f, 100.0f, 100.0f};

namespace {

// The rubber band on the picture, drawn again to remove it.
bool g_rubberShown = false;
ToolFrame g_rubberFrame;

TilePoint& FrameAnchor()
{
  return g_toolPoints[0];
}
TilePoint& FrameLastPoint()
{
  return g_toolPoints[1];
}

// Flips the colour bits and keeps alpha: 0xFF102030 becomes 0xFFEFDFCF, and a second call brings
// it back. Points off the image are ignored, so a frame may reach past the edge.
void InvertPixel(QImage& image, int x, int y)
{
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  image.setPixel(x, y, image.pixel(x, y) ^ 0x00FFFFFFu);
}

// Does not remove a band already shown; the drag handlers call HideRubber first, or its pixels
// would stay inverted.
void ShowRubber(const ToolFrame& f)
{
  DrawOnPicture([&](QImage& image) { DrawRubberBandRect(image, f); });
  g_rubberFrame = f;
  g_rubberShown = true;
}

// Works from the stored copy of the frame, since the restored pixels must be exactly those that
// were inverted.
void HideRubber()
{
  if (!g_rubberShown) return;
  DrawOnPicture([](QImage& image) { DrawRubberBandRect(image, g_rubberFrame); });
  g_rubberShown = false;
}

void EraseFrameMarkers(int group)
{
  DrawOnPicture([&](QImage& image) { EraseMarkerFrame(image, group); });
}

// The group is a marker line number. This code uses 4 for pictures and layout windows, 8 for the
// single frames and 12 + 4 * k for marking frame k.
void ShowFrameMarkers(int group, int colorIndex, const ToolFrame& f)
{
  DrawOnPicture([&](QImage& image) {
    EraseMarkerFrame(image, group);
    DrawMarkerFrame(image, group, colorIndex, f.left, f.top, f.right, f.bottom);
  });
}

bool IsEditedFrameTool(int tool)
{
  return tool == 41 || tool == 77 || tool == 78 || tool == 79 || tool == 243;
}

// The scripts' frame is edited in whole pixels; the floats follow the pixels.
ToolFrame g_scriptFramePixels;
// The casts cut the fraction off, 10.7 becoming 10. Since the release writes the pixels back, even
// a click without movement leaves whole numbers in g_scriptFrame.
void TakeScriptFrame()
{
  g_scriptFramePixels = ToolFrame{static_cast<int32_t>(g_scriptFrame[0]), static_cast<int32_t>(g_scriptFrame[1]),
                                  static_cast<int32_t>(g_scriptFrame[2]), static_cast<int32_t>(g_scriptFrame[3])};
}
void StoreScriptFrame()
{
  const ToolFrame& f = g_scriptFramePixels;
  g_scriptFrame[0] = static_cast<float>(f.left), g_scriptFrame[1] = static_cast<float>(f.top);
  g_scriptFrame[2] = static_cast<float>(f.right), g_scriptFrame[3] = static_cast<float>(f.bottom);
}

// The rectangle the current frame tool edits, its marker group and its colour at rest.
struct EditedFrame {
  ToolFrame* frame;
  int group;
  int colorIndex;
};
// Returns a pointer to the global frame, so that the handlers edit it in place. Tool 243 with
// active frame 2 gives g_markingFrames[2], group 12 + 4 * 2 = 20 and colour 253. The cut-out, the
// single frame and the scripts' frame share group 8, so showing one replaces the markers of
// another.
EditedFrame CurrentEditedFrame()
{
  switch (g_mouseTool) {
    case 41:
      return {&g_cutoutRect, 8, 251};
    case 78:
      return {&g_singleFrame, 8, 255};
    case 79:
      return {&g_scriptFramePixels, 8, 251};
    default: {
      const int k = std::clamp<int>(g_activeMarkingFrame, 0, kMarkingFrameCount - 1);
      return {&g_markingFrames[k], 12 + 4 * k, g_mouseTool == 77 && k == 0 ? 254 : 253};
    }
  }
}

// Tools 77 and 243: the highest-numbered frame that holds the point strictly becomes active,
// else frame 0.
void ChooseMarkingFrame(int x, int y)
{
  if (g_mouseTool != 77 && g_mouseTool != 243) return;
  g_activeMarkingFrame = 0;
  for (int k = kMarkingFrameCount - 1; k >= 0; --k) {
    const ToolFrame& f = g_markingFrames[k];
    if (x > f.left && x < f.right && y > f.top && y < f.bottom) {
      g_activeMarkingFrame = k;
      break;
    }
  }
}

void EditedFrameDown(int x, int y)
{
  if (g_mouseTool == 79) {
    // A frame with no right edge yet starts as a single point at the press.
    if (g_scriptFrame[2] <= 0.0f) {
      g_scriptFrame[0] = g_scriptFrame[2] = static_cast<float>(x);
      g_scriptFrame[1] = g_scriptFrame[3] = static_cast<float>(y);
    }
    TakeScriptFrame();
  }
  // Must come before CurrentEditedFrame, which looks up the frame by the active index chosen here.
  ChooseMarkingFrame(x, y);
  const EditedFrame e = CurrentEditedFrame();
  g_frameHitKind = FrameHitKind(*e.frame, x, y);
  // The markers come off before the band goes on, so that the pixels they put back do not
  // overwrite it.
  EraseFrameMarkers(e.group);
  g_rubberShown = false;
  // A cut-out with no right edge does not exist yet and is not shown.
  if (g_mouseTool != 41 || e.frame->right >= 1) ShowRubber(*e.frame);
  FrameAnchor() = FrameLastPoint() = TilePoint{x, y};
  g_mouseToolStep = 1;
}

void EditedFrameDrag(int x, int y)
{
  const EditedFrame e = CurrentEditedFrame();
  // Read before HideRubber clears the flag; a cut-out that was not shown at the press stays hidden
  // during the drag.
  const bool shown = g_rubberShown;
  HideRubber();
  *e.frame = MovedFrame(*e.frame, g_frameHitKind, x - FrameLastPoint().x, y - FrameLastPoint().y, false);
  // Movement is counted from the previous event, not from the press, because the frame already
  // holds the earlier steps: from (50, 50) to (53, 48) adds 3 and -2.
  FrameLastPoint() = TilePoint{x, y};
  if (shown) ShowRubber(*e.frame);
  if (g_mouseTool == 79) StoreScriptFrame();
}

void EditedFrameUp()
{
  const EditedFrame e = CurrentEditedFrame();
  const bool shown = g_rubberShown;
  HideRubber();
  // Without a band there was no visible frame to finish, and the step alone is reset.
  if (shown) {
    *e.frame = NormalizedFrame(*e.frame);
    ShowFrameMarkers(e.group, e.colorIndex, *e.frame);
    if (g_mouseTool == 79) StoreScriptFrame();
  }
  g_mouseToolStep = 0;
}

// Tool 44: a new cut-out from the press to the release; the cut-out then stays for tool 41.
void NewCutoutDown(int x, int y)
{
  EraseFrameMarkers(8);
  g_rubberShown = false;
  g_cutoutRect.left = x;
  g_cutoutRect.top = y;
  // Marks the cut-out as not existing until a drag sets its right edge; a click without a drag
  // thus leaves none.
  g_cutoutRect.right = -1;
  g_mouseToolStep = 1;
}

void NewCutoutDrag(int x, int y)
{
  HideRubber();
  g_cutoutRect.right = x;
  g_cutoutRect.bottom = y;
  ShowRubber(g_cutoutRect);
}

void NewCutoutUp()
{
  if (g_cutoutRect.left >= 0 && g_cutoutRect.right > 0) {
    HideRubber();
    g_cutoutRect = NormalizedFrame(g_cutoutRect);
    ShowFrameMarkers(8, 251, g_cutoutRect);
  }
  g_rubberShown = false;
  // Editing takes over even when no cut-out came about.
  g_mouseTool = 41;
  g_promptText = "Click on Frame, Rim, Corner to Move or Modify";
  g_mouseToolStep = 0;
}

// Tool 116: a buffer's picture dragged onto another copies its group's scan settings there.
ToolFrame PictureFrame(int buffer)
{
  const TileRect t = GetPictureArea(buffer);
  return ToolFrame{t.x, t.top, t.right, t.bottom};
}

void SelectDown(int x, int y)
{
  g_toolBuffer = BufferAtPoint(x, y);
  FrameAnchor() = FrameLastPoint() = TilePoint{x, y};
  g_mouseToolStep = 1;
  if (g_toolBuffer >= 0) ShowFrameMarkers(4, 253, PictureFrame(g_toolBuffer));
}

void SelectDrag(int x, int y)
{
  if (g_toolBuffer < 0) return;
  ToolFrame f = PictureFrame(g_toolBuffer);
  // Starts from the picture's own place each time and adds the whole distance from the press, so
  // steps do not add up twice. Kind 0 moves the frame without reshaping it.
  f = MovedFrame(f, 0, x - FrameAnchor().x, y - FrameAnchor().y, false);
  FrameLastPoint() = TilePoint{x, y};
  ShowFrameMarkers(4, 253, f);
}

void SelectUp(int x, int y)
{
  EraseFrameMarkers(4);
  g_mouseToolStep = 0;
  g_toolTargetBuffer = BufferAtPoint(x, y);
  // A miss at either end leaves tool 116 active, so the user can try again.
  if (g_toolBuffer < 0 || g_toolTargetBuffer < 0) {
    g_promptText = "Please Click Inside Image!";
    return;
  }
  // Dropping a picture on itself copies nothing, but still makes it the current buffer and ends
  // the tool.
  if (g_toolTargetBuffer != g_toolBuffer) {
    CopyGroupScanSettings(g_toolBuffer, g_toolTargetBuffer, 1, true);
    MarkBuffersChanged(g_toolTargetBuffer, g_toolTargetBuffer);  // it holds a picture no file holds
  }
  SetCurrentBuffer(g_toolTargetBuffer, true);
  g_mouseTool = -1;
  g_promptText.clear();
}

// Tools 401 and 403: the hit window of the current composition.
WindowHit g_layoutHit;

int CurrentComposition()
{
  return std::clamp<int>(g_scanSettings.comp_entry, 0, kCompositionCount - 1);
}
float* LayoutEntry(int window)
{
  return g_windowCompositions.windows[CurrentComposition() * kWindowsPerComposition + window];
}

// Area kind 1 has its x, y, width and height at entries 2 to 5, other kinds at 7 to 10. The y is
// the bottom edge: x 10, y 200, width 100, height 80 give left 10, top 120, right 110, bottom 200.
// With showno_scales on and a buffer number in entry 6, that buffer's picture is framed instead.
ToolFrame LayoutHitFrame(const WindowHit& hit)
{
  const float* w = LayoutEntry(hit.window);
  if (g_scanSettings.showno_scales && w[6] >= 0.0f) return PictureFrame(static_cast<int>(w[6]));
  const int base = hit.areaKind == 1 ? 2 : 7;
  const int left = static_cast<int>(w[base]), bottom = static_cast<int>(w[base + 1]);
  return ToolFrame{left, bottom - static_cast<int>(w[base + 3]), left + static_cast<int>(w[base + 2]), bottom};
}

void LayoutDown(int x, int y)
{
  g_layoutHit = HitTestLayoutWindow(x, y);
  if (g_layoutHit.window < 0) {
    g_mouseToolStep = 0;
    return;
  }
  // Tool 403 acts at once on the press and leaves the step at 0, so no drag or release work
  // follows.
  if (g_mouseTool == 403) {
    float* w = LayoutEntry(g_layoutHit.window);
    w[13] = 0.0f;
    if (g_layoutHit.areaKind == 1) w[0] = 0.0f;
    g_layoutChanged = 1;
    g_mouseToolStep = 0;
    RedrawBufferWindow(g_currentBuffer, 1, 1);
    display().RefreshLayoutEditor();
    return;
  }
  FrameLastPoint() = TilePoint{x, y};
  g_mouseToolStep = 1;
  ShowFrameMarkers(4, 253, LayoutHitFrame(g_layoutHit));
}

bool PartIn(int part, std::initializer_list<int> parts)
{
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

void LayoutDrag(int x, int y)
{
  if (g_mouseToolStep != 1 || g_layoutHit.window < 0) return;
  const float dx = static_cast<float>(x - FrameLastPoint().x), dy = static_cast<float>(y - FrameLastPoint().y);
  FrameLastPoint() = TilePoint{x, y};
  g_layoutChanged = 1;
  float* w = LayoutEntry(g_layoutHit.window);
  // Since y is the bottom edge, moving the top changes the height alone, while moving the left
  // edge must change both x and width to hold the right edge still. Part 8, top left, dragged by
  // (5, -10) turns x 10, width 100, height 80 into x 15, width 95, height 90.
  float* e = w + (g_layoutHit.areaKind == 1 ? 2 : 7);  // x, y, width, height
  const int part = g_layoutHit.part;
  if (PartIn(part, {0, 1, 5, 8})) e[0] += dx;
  if (PartIn(part, {1, 5, 8})) e[2] -= dx;
  if (PartIn(part, {3, 6, 7})) e[2] += dx;
  if (PartIn(part, {0, 2, 5, 6})) e[1] += dy;
  if (PartIn(part, {2, 5, 6})) e[3] += dy;
  if (PartIn(part, {4, 7, 8})) e[3] -= dy;
  NormalizeCompositionWindow(CurrentComposition(), g_layoutHit.window);
  ShowFrameMarkers(4, 253, LayoutHitFrame(g_layoutHit));
}

void LayoutUp()
{
  if (g_mouseToolStep != 1) return;
  // The drag moved markers only; the pictures and the layout editor catch up here, once per drag.
  EraseFrameMarkers(4);
  g_mouseToolStep = 0;
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  display().RefreshLayoutEditor();
}

}  // namespace

void InitIconRects()
{
  for (int k = 0; k < kMarkingFrameCount; ++k) g_markingFrames[k] = ToolFrame{2, 2 + 50 * k, 40, 40 + 50 * k};
  g_activeMarkingFrame = 0;
  g_frameModes = FrameModes{};
}

void DrawRubberBandRect(QImage& image, const ToolFrame& frame)
{
  const ToolFrame f = NormalizedFrame(frame);
  // One count runs round the whole outline, and the loops below visit each pixel once, even when
  // the frame is a line or a point; a pixel met twice could be inverted back. Corners (0, 0) and
  // (2, 2) give 8 pixels, of which 4 are inverted.
  int n = 0;
  auto dot = [&](int x, int y) {
    if (n++ % 2 == 0) InvertPixel(image, x, y);
  };
  for (int y = f.bottom; y >= f.top; --y) dot(f.left, y);
  for (int x = f.left + 1; x <= f.right; ++x) dot(x, f.top);
  if (f.right > f.left)
    for (int y = f.top + 1; y <= f.bottom; ++y) dot(f.right, y);
  if (f.bottom > f.top)
    for (int x = f.right - 1; x > f.left; --x) dot(x, f.bottom);
}

// Puts the tools' figures onto a picture drawn anew. Marking frames and the single frame return
// only if wasDrawn says their first marker line was there before.
void RedrawFrameToolFigures(QImage& image, const int32_t (&wasDrawn)[kMarkerLineCount])
{
  const bool five = g_frameModes.five != 0;
  if (five || g_frameModes.fiveAlike) {
    for (int k = 0; k < kMarkingFrameCount; ++k) {
      const int n = 12 + 4 * k;
      if (!wasDrawn[n]) continue;
      const ToolFrame& f = g_markingFrames[k];
      DrawMarkerFrame(image, n, five && k == 0 ? 254 : 253, f.left, f.top, f.right, f.bottom);
    }
  }
  if (g_frameModes.single && wasDrawn[8]) {
    const ToolFrame& f = g_singleFrame;
    DrawMarkerFrame(image, 8, 255, f.left, f.top, f.right, f.bottom);
  }
  // The measuring frame is redrawn from the floats a script may have set, unless a drag is
  // reshaping it (its markers are off the picture then).
  if (g_mouseTool == 79 && g_scriptFrame[2] >= 0.0f && !g_rubberShown) {
    TakeScriptFrame();
    const ToolFrame& f = g_scriptFramePixels;
    DrawMarkerFrame(image, 8, 251, f.left, f.top, f.right, f.bottom);
  }
  // The flag stays set, so the band has to be inverted into the new picture; otherwise the next
  // HideRubber would draw it instead of removing it.
  if (g_rubberShown) DrawRubberBandRect(image, g_rubberFrame);
}

void ClearImageSelection()
{
  g_frameModes = FrameModes{};
  DrawOnPicture([](QImage& image) {
    for (int n = kMarkerLineCount - 1; n >= 4; --n) EraseMarker(image, n);
  });
}

void ToggleFrameMode(int button)
{
  int32_t* mode = button == 76 ? &g_frameModes.five : button == 77 ? &g_frameModes.single : &g_frameModes.fiveAlike;
  // Taken before ClearImageSelection sets all modes to 0. Because of that clearing, at most one
  // mode is on afterwards.
  const int32_t on = *mode ? 0 : 1;
  ClearImageSelection();
  *mode = on;
  g_mouseToolStep = 0;
  g_rubberShown = false;
  if (!on) {
    g_mouseTool = -1;
    return;
  }
  // Button and tool numbers differ: button 76 starts tool 77, button 77 starts tool 78, and 243 is
  // the same for both.
  if (button == 77) {
    g_mouseTool = 78;
    ShowFrameMarkers(8, 255, g_singleFrame);
  } else {
    if (button == 243) g_activeMarkingFrame = 0;
    g_mouseTool = button == 76 ? 77 : 243;
    for (int k = 0; k < kMarkingFrameCount; ++k)
      ShowFrameMarkers(12 + 4 * k, button == 76 && k == 0 ? 254 : 253, g_markingFrames[k]);
  }
  g_promptText = "Click on Frame, Rim, Corner to Move or Modify";
}

void ShowCutoutTool()
{
  g_mouseTool = 41;
  g_mouseToolStep = 0;
  g_rubberShown = false;
  g_promptText = "Click on Frame, Rim, Corner to Move or Modify";
  if (g_cutoutRect.right >= 1) ShowFrameMarkers(8, 251, g_cutoutRect);
}

const char* MouseCursorName(int x, int y)
{
  // Frames and tiles: 5 and 6 are the corners of the falling diagonal, 7 and 8 of the rising one.
  auto frameCursor = [](int kind) {
    switch (kind) {
      case 0:
        return "CRS_MOVE";
      case 1:
      case 3:
        return "CRS_VERT";
      case 2:
      case 4:
        return "CRS_HORIZ";
      case 5:
      case 6:
        return "CRS_CORNER1";
      case 7:
      case 8:
        return "CRS_CORNER";
      case 99:
        return "CRS_DESTINATION";
      default:
        return "CRS_ARROW";
    }
  };
  const bool onImage = BufferAtPoint(x, y) >= 0;
  // The cursor for tools without a shape of their own: a crosshair over a picture if the setting
  // asks for it, else the arrow.
  const char* image = onImage && g_scanSettings.crosshair_crs ? "CRS_CROSSHAIR" : "CRS_ARROW";
  switch (g_mouseTool) {
    case 6:
    case 7:
      return g_mouseToolStep >= 1 ? frameCursor(g_zoomHitKind) : "CRS_ARROW";
    case 41:
      return g_cutoutRect.right >= 1 ? frameCursor(g_frameHitKind) : "CRS_ARROW";
    case 77:
    case 78:
    case 79:
    case 243:
      return frameCursor(g_frameHitKind);
    case 401: {
      // Layout parts: 5 bottom-left, 6 bottom-right, 7 top-right, 8 top-left.
      if (HitTestLayoutWindow(x, y).window < 0) return "CRS_ARROW";
      static const char* const kLayout[] = {"CRS_MOVE",   "CRS_VERT",    "CRS_HORIZ",  "CRS_VERT",   "CRS_HORIZ",
                                            "CRS_CORNER", "CRS_CORNER1", "CRS_CORNER", "CRS_CORNER1"};
      // The range test keeps a hit kind of -1, or one beyond the nine names, from indexing outside
      // the table.
      return g_frameHitKind >= 0 && g_frameHitKind <= 8 ? kLayout[g_frameHitKind] : image;
    }
    case 52:
    case 80:
    case 108:
      return "CRS_TIP";
    case 115:
      return g_mouseToolStep >= 1 ? "CRS_TIP" : image;
    default:
      return image;
  }
}

// False means that the tool is not handled here and nothing was changed.
bool FrameToolMouseDown(int x, int y)
{
  if (IsEditedFrameTool(g_mouseTool))
    EditedFrameDown(x, y);
  else if (g_mouseTool == 44)
    NewCutoutDown(x, y);
  else if (g_mouseTool == 116)
    SelectDown(x, y);
  else if (g_mouseTool == 401 || g_mouseTool == 403)
    LayoutDown(x, y);
  else
    return false;
  return true;
}

bool FrameToolMouseMove(int x, int y, bool leftDown)
{
  if (IsEditedFrameTool(g_mouseTool)) {
    if (leftDown && g_mouseToolStep == 1)
      EditedFrameDrag(x, y);
    else if (!leftDown && g_mouseToolStep == 0) {
      // A script may have set new floats since the last event, so the hit test needs fresh pixels.
      if (g_mouseTool == 79) TakeScriptFrame();
      // Hovering already changes the active marking frame, so the cursor fits the frame that a
      // press would take.
      ChooseMarkingFrame(x, y);
      g_frameHitKind = FrameHitKind(*CurrentEditedFrame().frame, x, y);
    }
  } else if (g_mouseTool == 44) {
    if (leftDown && g_mouseToolStep == 1) NewCutoutDrag(x, y);
  } else if (g_mouseTool == 116) {
    if (leftDown && g_mouseToolStep == 1) SelectDrag(x, y);
  } else if (g_mouseTool == 401) {
    if (leftDown)
      LayoutDrag(x, y);
    else if (g_mouseToolStep == 0)
      g_frameHitKind = HitTestLayoutWindow(x, y).part;
  } else {
    return false;
  }
  return true;
}

// The release of tool 403 is reported as handled although its work was done on the press.
bool FrameToolMouseUp(int x, int y)
{
  if (IsEditedFrameTool(g_mouseTool))
    EditedFrameUp();
  else if (g_mouseTool == 44)
    NewCutoutUp();
  else if (g_mouseTool == 116)
    SelectUp(x, y);
  else if (g_mouseTool == 401)
    LayoutUp();
  else
    return g_mouseTool == 403;
  return true;
}

}  // namespace quorra
