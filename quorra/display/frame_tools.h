#pragma once
// The rectangles the Data Buffers window's mouse tools draw and edit: the print and copy cut-out
// (tools 44 and 41), the marking frames (five frames of tools 77 and 243, one frame of tool 78),
// buffer selection and copying by drag (116), and the moving, resizing and hiding of layout tiles
// (401, 403). While a rectangle follows the pointer it is a dotted XOR outline; at rest it is a
// marker frame that restores the pixels beneath it.
#include <cstdint>

#include <QImage>

#include "display/marker_lines.h"
#include "display/tool_geometry.h"

namespace quorra {

inline constexpr int kMarkingFrameCount = 5;

// The frame modes of the tool bar's buttons 76 (five frames, the first distinguished), 77 (one
// frame) and 243 (five frames alike); at most one is on.
struct FrameModes {
  int32_t five = 0, single = 0, fiveAlike = 0;
};
extern FrameModes g_frameModes;
// The five marking frames, the active one among them, and the single frame; window pixels.
extern ToolFrame g_markingFrames[kMarkingFrameCount];
extern int32_t g_activeMarkingFrame;
extern ToolFrame g_singleFrame;
// The frame of the scripts' frame tool (79): left, top, right, bottom as floats; a right edge of 0
// or less means none yet, and the first press places it.
extern float g_scriptFrame[4];
// The hit kind of the pointer against the frame being edited (-1 none).
extern int32_t g_frameHitKind;

// The marking frames at their start places (38 x 38 pixels down the window's left edge) and the
// first one active.
void InitIconRects();

// A one-pixel dotted outline whose dots invert the pixels beneath: drawing the same rectangle
// twice leaves the picture as it was. The dots run from the lower-left corner up, right, down and
// back; no pixel is passed twice.
void DrawRubberBandRect(QImage& image, const ToolFrame& frame);

// The image selection cleared: every frame mode off and the marker lines 31 down to 4 erased.
void ClearImageSelection();
// The buttons 76, 77 and 243: one frame mode inverted, the others off, the tools' markers erased;
// a mode switched on selects its mouse tool and draws its frames.
void ToggleFrameMode(int button);
// Button 41: the cut-out shown for moving and resizing (the previous tool's markers stay).
void ShowCutoutTool();

// The cursor over window point (x, y) under the current mouse tool, by its resource name:
// "CRS_MOVE", "CRS_VERT", "CRS_HORIZ", "CRS_CORNER", "CRS_CORNER1", "CRS_DESTINATION", "CRS_TIP",
// "CRS_ARROW", or over an image "CRS_CROSSHAIR" while the crosshair option is on. Frame tools
// show the hit kind the last move found; without a frame the arrow.
const char* MouseCursorName(int x, int y);

// After a repaint replaced the picture: the frames of the frame modes whose markers were on the
// old picture (`wasDrawn`, by marker line) drawn again, the scripts' frame of tool 79 while it
// exists, and a rubber band that was following the pointer drawn again so that its next drawing
// still removes it.
void RedrawFrameToolFigures(QImage& image, const int32_t (&wasDrawn)[kMarkerLineCount]);

// Mouse handling of the tools above; false when the current tool is none of them.
bool FrameToolMouseDown(int x, int y);
bool FrameToolMouseMove(int x, int y, bool leftDown);
bool FrameToolMouseUp(int x, int y);

}  // namespace quorra
