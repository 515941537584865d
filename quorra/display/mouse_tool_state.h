#pragma once
// The mouse-tool state that all mouse handling of the Data Buffers window shares: the current
// tool, its press count, its points and buffers, the zoom frame and the prompt line.
#include <cstdint>
#include <string>

#include <QImage>
#include <QPainter>

#include "display/tile_drawing.h"
#include "display/tool_geometry.h"

namespace quorra {

// -1 no tool; otherwise the mouse tool's number (6 and 7 the zoom frames, 103 a cross-section
// line, ...).
extern int32_t g_mouseTool;
// Presses counted by the current tool; 0 after every selection and completed action.
extern int32_t g_mouseToolStep;
// The anchor, the second point and a third point, window pixels.
extern TilePoint g_toolPoints[3];
// The buffers under the anchor and under the second point, -1 when on no image.
extern int32_t g_toolBuffer;
extern int32_t g_toolTargetBuffer;
// The print and copy cut-out; a right edge of 0 or less means none.
extern ToolFrame g_cutoutRect;
// The zoom frame in window pixels and the hit kind under the pointer (-1 none, 99 far outside).
extern ToolFrame g_zoomFrame;
extern int32_t g_zoomHitKind;
// The instruction for the current mouse tool, shown in the window's tool bar.
extern std::string g_promptText;
// What the bar's levelling choices hand to the levelling fits: the scope (1 this buffer, 2 its
// group, 3 the buffers on screen, 4 all buffers) and the option (adjust the contrast afterwards).
// The fit order is the one the tool box shares (g_filterSettings.fitOrder).
extern uint8_t g_levelScope;
extern uint8_t g_levelOption;

// Runs `draw` on the window's memory picture (nothing while it does not exist) and asks for a
// repaint.
template <typename Draw>
void DrawOnPicture(Draw draw)
{
  PaintScreenBitmap([&](QPainter& dc) {
    if (auto* image = dynamic_cast<QImage*>(dc.device())) draw(*image);
  });
}

// Back to no tool: hit kind -1, tool -1, step 0, prompt " ".
void ResetMouseToolState();

}  // namespace quorra
