/*
 * Holds the mouse-tool state in one place for the window's handlers; a reset leaves the points,
 * buffers, frames and levelling choices at their last values.
 */
#include "display/mouse_tool_state.h"

namespace quorra {

int32_t g_mouseTool = -1;
int32_t g_mouseToolStep = 0;
TilePoint g_toolPoints[3] = {};
int32_t g_toolBuffer = -1;
int32_t g_toolTargetBuffer = -1;
ToolFrame g_cutoutRect{-1, 0, -1, 0};
ToolFrame g_zoomFrame{};
int32_t g_zoomHitKind = -1;
std::string g_promptText = " ";
uint8_t g_levelScope = 1;
uint8_t g_levelOption = 1;

void ResetMouseToolState()
{
  g_zoomHitKind = -1;
  g_mouseTool = -1;
  g_mouseToolStep = 0;
  g_promptText.assign(1, ' ');
}

}  // namespace quorra
