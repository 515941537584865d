#pragma once
// The processing commands as the tool pages and the Data Buffers window run them on the current
// buffer: the filter scope, the fit order, the pending filter that "Execute Filter" repeats and the
// filter parameters read from the pages' texts, then undo backup, the operation over the scope,
// automatic contrast when chosen, and the redraw.
#include <array>
#include <cstdint>

namespace quorra {

// Low byte: the scope of filters and fits (1 the selected buffer, 2 its group, 3 the buffers on
// screen, 4 all buffers); high byte 1: adjust the contrast after processing.
extern uint16_t g_filterScope;

// The application tools that choose how a filter's parameters are gathered.
inline constexpr int kLevelTool = 640, kMirrorTool = 633, kRotateTool = 634, kInvertTool = 635, kSharpenTool = 636,
                     kHighPassTool = 641, kMedianTool = 642, kSmoothTool = 643, kMatrixTool = 114,
                     kArithmeticTool = 109, kStatisticsTool = 35;

struct FilterSettings {
  int fitOrder = 1;  // 1 to 4
  int pendingTool = 0, pendingCode = 0;
  float percent = 100.0f;
  int32_t period = 3;          // 1 to 19
  float sharpenFactor = 2.0f;  // at least 1
  int matrixKind = 0;          // the "EdgeProcessing" entry, 0 to 11
  float matrixPercent = 100.0f, matrixOffset = 0.0f, matrixMultiplier = 1.0f;
  std::array<float, 25> userMatrix = {};
  int arithSource1 = 1, arithSource2 = 2, arithDestination = 3;  // as typed, from 1
  float arithFactor = 2.0f;                                      // the second source text read as a number
  char arithOperator = '-';
};
extern FilterSettings g_filterSettings;
void ResetFilterCommands();

// CBufferWindowDlg::LevelFlatten: options are third, autoAdjust, subtract, mode, xOrder, yOrder,
// lastTerm, backup, quiet.
void LevelFlattenCommand(int buffer, int scope, const std::array<int32_t, 9>& options);
// What a level or flatten works on: the scope (low byte read) and whether the contrast is adjusted
// afterwards. The tool box takes both from g_filterScope, the Data Buffers window has its own.
struct LevelChoice {
  int scope = 1;
  int adjust = 0;
};
LevelChoice FilterPageLevelChoice();
// The level (73) and flatten (237) tools with the fit order of g_filterSettings, the one order
// that the tool box and the Data Buffers window both choose.
void LevelWithFitOrder(int mode, LevelChoice choice);
// CBufferWindowDlg::ApplyAreaFilter: one filter on the current buffer and the filter scope.
void ApplyAreaFilter(int tool, int code);
// "Execute Filter": the pending filter again, a level or flatten with the caller's choice; nothing
// without one.
void ExecutePendingFilter(LevelChoice levelChoice);

}  // namespace quorra

namespace quorra {
// CBufferWindowDlg::ShowStatistics over the whole current buffer: switches a non-raw rendering to
// raw with its message, then shows the report in the rich-text message window.
void ShowStatistics();
}  // namespace quorra
