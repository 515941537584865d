#include "analysis/filter_commands.h"

#include <algorithm>

#include "analysis/area_filters.h"
#include "analysis/cross_section_export.h"
#include "analysis/filter_engine.h"
#include "analysis/image_statistics.h"
#include "analysis/services.h"
#include "app/rich_text_dlgs.h"
#include "app/services.h"
#include "control/current_buffer.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "display/cross_section_views.h"
#include "display/frame_tools.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "display/undo_files.h"
#include "platform/message_boxes.h"
#include "platform/wait_cursor.h"

namespace quorra {

uint16_t g_filterScope = 1;
FilterSettings g_filterSettings;

void ResetFilterCommands()
{
  g_filterScope = 1;
  g_filterSettings = FilterSettings{};
}

namespace {

int ScopeByte()
{
  return g_filterScope & 0xFF;
}
bool AdjustAfterFilter()
{
  return (g_filterScope >> 8) == 1;
}

// Automatic contrast on every buffer of the scope around `buffer` that holds samples.
void AdjustScope(int buffer, int scope)
{
  for (int index = 0; index < MaxBuffers; ++index) {
    BufferRecord& record = BufferAt(index);
    if (LoadValidCount(record) >= 1 && ScopeTakes(scope, buffer, index)) AutoAdjustDisplayWindow(record);
  }
  display().UpdateSignalLevelsPage();
  display().UpdateOptimizingPage();
}

// A marking frame in samples of the picture the area tool maps against (its corners ordered).
FitArea MarkingFrameInSamples(const ToolFrame& f)
{
  FitArea a;
  int unused = 0;
  MapWindowPointsToBuffer(77, f.left, f.top, f.right, f.bottom, &a.x0, &a.y0, &a.x1, &a.y1, &unused);
  return a;
}

// The frames drawn on the image that restrict a fit: with the reference mode the first frame holds
// the fit points and the other four keep points out; with the exclusion mode all five keep points out.
FitPointSelection SelectedFitAreas()
{
  FitPointSelection areas;
  const bool reference = g_frameModes.five != 0;
  if (!reference && g_frameModes.fiveAlike == 0) return areas;
  if (reference) {
    areas.hasReference = true;
    areas.reference = MarkingFrameInSamples(g_markingFrames[0]);
  }
  for (int k = reference ? 1 : 0; k < kMarkingFrameCount; ++k)
    areas.exclusions.push_back(MarkingFrameInSamples(g_markingFrames[k]));
  return areas;
}

// The processing frame in samples (columns x0 .. x1 - 1, rows y0 .. y1 - 1, as the frame tool maps
// it); false, after "Please select area within image", when its first corner is on no image.
bool ProcessingRegion(SampleRect& region)
{
  const ToolFrame& f = g_singleFrame;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int buffer = -1;
  MapWindowPointsToBuffer(201, f.left, f.top, f.right, f.bottom, &x0, &y0, &x1, &y1, &buffer);
  if (buffer < 0) {
    ShowWarning(nullptr, "Please select area within image");
    return false;
  }
  region = SampleRect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
  return true;
}

void ClearSelectionFlags()
{
  g_frameModes = FrameModes{};
}

}  // namespace

void LevelFlattenCommand(int buffer, int scope, const std::array<int32_t, 9>& o)
{
  const int32_t autoAdjust = o[1], subtract = o[2], mode = o[3], backup = o[7], quiet = o[8];
  if (buffer < 0 || buffer >= MaxBuffers) return;
  // Kept until the redraw is done, also over the messages on the way.
  WaitCursor wait;
  if (backup) BackupForUndo(buffer, scope & 0xFF);
  LevelRequest request;
  request.buffer = buffer;
  request.scope = scope & 0xFF;
  request.mode = mode;
  request.xOrder = o[4];
  request.yOrder = o[5];
  request.lastTerm = o[6];
  request.subtract = subtract != 0;
  request.areas = SelectedFitAreas();
  const LevelOutcome outcome = LevelFlattenBuffers(request);
  if (!subtract) return;
  if (outcome.switchedToRaw > 0) {
    display().UpdateSignalLevelsPage();
    display().UpdateOptimizingPage();
    if (!quiet) ShowWarning(nullptr, "Rendering was changed to RAW\nto show result of level/flatten correctly");
  }
  if (autoAdjust) AdjustScope(buffer, scope & 0xFF);
  ClearSelectionFlags();
  RedrawBufferWindow(buffer, 1, 1);
  display().RefreshBufferInfo();
  display().UpdateToolStates();
}

LevelChoice FilterPageLevelChoice()
{
  return {ScopeByte(), AdjustAfterFilter() ? 1 : 0};
}

void LevelWithFitOrder(int mode, LevelChoice choice)
{
  const int n = std::clamp(g_filterSettings.fitOrder, 1, 4);
  const int32_t adjust = choice.adjust;
  if (mode == kFlattenLinesMode)
    LevelFlattenCommand(g_currentBuffer, choice.scope, {0, adjust, 1, kFlattenLinesMode, n, 0, n, 1, 0});
  else
    LevelFlattenCommand(g_currentBuffer, choice.scope,
                        {0, adjust, 1, kLevelSurfaceMode, n, n, (n + 1) * (n + 1) - 1, 1, 0});
}

void ApplyAreaFilter(int tool, int code)
{
  const int current = g_currentBuffer;
  if (current < 0 || current >= MaxBuffers) return;
  const BufferRecord& record = BufferAt(current);
  WaitCursor wait;
  // The parameters are those typed now, whether the tool box or the Data Buffers window runs it.
  analysis().ReadFilterParameters();
  const FilterSettings& s = g_filterSettings;
  FilterRequest q;
  q.code = code;
  q.region = SampleRect::Whole(GridOf(record));
  // Arithmetic writes its destination, which may lie outside the scope of the current buffer:
  // the undo copy takes it too.
  const int arithmeticDestination = std::clamp(s.arithDestination - 1, 0, std::max(g_bufferCount, 1) - 1);
  BackupForUndo(current, ScopeByte(), tool == kArithmeticTool ? arithmeticDestination : -1);
  bool runEngine = true;
  int destination = current;
  switch (tool) {
    case kHighPassTool:
    case kSmoothTool:
      q.percent = s.percent;
      q.parameter = ClampPeriod(s.period);
      break;
    case kMedianTool:
      q.percent = s.percent;
      if (g_frameModes.single) {
        if (!ProcessingRegion(q.region)) return;
        q.parameter = 2;
      }
      break;
    case kSharpenTool:
      q.weightB = std::max(s.sharpenFactor, 1.0f);
      break;
    case kMatrixTool: {
      int kind = s.matrixKind;
      float multiplier = s.matrixMultiplier, offset = s.matrixOffset;
      if (kind < 0) {
        runEngine = false;
        break;
      }
      if (kind == 8 || kind == 9)
        multiplier = 20.0f;
      else if (kind == 10) {
        multiplier = 1.0f;
        offset = 0.0f;
        kind = kLaplaceKind;
      } else if (kind == 11)
        kind = kUserMatrixKind;
      else if (kind > 11)
        kind = 0;
      q.code = kMatrixCode;
      q.parameter = kind;
      q.percent = s.matrixPercent;
      q.weightA = multiplier;
      q.weightB = offset;
      q.userMatrix = s.userMatrix.data();
      break;
    }
    case kArithmeticTool: {
      runEngine = false;
      if (g_frameModes.single && !ProcessingRegion(q.region)) {
        PushFilterHistory(BufferAt(current), kArithmeticHistoryCode);
        return;
      }
      ArithmeticRequest a;
      a.current = current;
      a.source1 = s.arithSource1 - 1;
      // A factor beyond any buffer number stays a buffer number beyond them, not a wrapped one.
      a.source2 = static_cast<int>(std::clamp(s.arithFactor, -1.0e9f, 1.0e9f)) - 1;
      a.destination = s.arithDestination - 1;
      a.op = s.arithOperator;
      a.factor = s.arithFactor;
      a.bipolar = IsBipolarData(current) != 0;
      a.region = q.region;
      BufferArithmetic(a);
      destination = arithmeticDestination;
      break;
    }
    default:
      break;
  }
  if (runEngine) RunFilterEngine(ScopeByte(), current, q);
  if (destination != current) SetCurrentBuffer(destination, false);
  if (AdjustAfterFilter()) AdjustScope(destination, ScopeByte());
  ClearSelectionFlags();
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  display().RefreshBufferInfo();
  display().UpdateToolStates();
}

void ExecutePendingFilter(LevelChoice levelChoice)
{
  WaitCursor wait;
  const FilterSettings& s = g_filterSettings;
  if (s.pendingTool == 0) return;
  if (s.pendingCode == kFlattenLinesMode || s.pendingCode == kLevelSurfaceMode)
    LevelWithFitOrder(s.pendingCode, levelChoice);
  else if (s.pendingTool == kStatisticsTool)
    ShowStatistics();
  else
    ApplyAreaFilter(s.pendingTool, s.pendingCode);
}

void ShowStatistics()
{
  const int buffer = g_currentBuffer;
  if (buffer < 0 || buffer >= MaxBuffers || !BufferAt(buffer).samples) return;
  BufferRecord& record = BufferAt(buffer);
  WaitCursor wait;
  {
    // The buffer's data distribution goes to the Cross Section Analysis window as well, picked
    // at a point well inside the buffer's tile.
    const TileRect tile = GetPictureArea(buffer);
    const int x = tile.x + 100, y = tile.bottom - 100;
    PaintScreenBitmap(
        [&](QPainter& dc) { PickCrossSectionAtPoint(dc, kDistribution, x, y, x, y, g_scanSettings.multiple_cs != 0); });
    // The shared request changes only while the window shows it: a hidden window keeps the
    // profile the operator last picked for the Cross Section command.
    if (analysis().CrossSectionWindowShown()) {
      analysis().TakeCrossSectionRequest(kDistribution, buffer, x, y, x, y);
      RedrawBufferWindow(buffer, 0, 0);
    }
  }
  if (record.drawmode != 0) {
    ShowWarning(nullptr,
                "The rendering will be changed to 'RAW'\nThis will assure that the statistical data\n"
                "correspond with the image you see on the screen.");
    record.drawmode = 0;
    AutoAdjustDisplayWindow(record);
    RedrawBufferWindow(buffer, 1, 1);
    display().UpdateSignalLevelsPage();
    display().UpdateOptimizingPage();
  }
  int32_t x0 = 0, y0 = 0, x1 = record.samples_x - 1, y1 = record.samples_y - 1;
  if (g_frameModes.single) {
    // The processing frame is taken as mapped, also when it lies off the image.
    const ToolFrame& f = g_singleFrame;
    float a = 0, b = 0, c = 0, d = 0;
    int unused = 0;
    MapWindowPointsToBuffer(77, f.left, f.top, f.right, f.bottom, &a, &b, &c, &d, &unused);
    x0 = std::min(int32_t(a), int32_t(c)), x1 = std::max(int32_t(a), int32_t(c));
    y0 = std::min(int32_t(b), int32_t(d)), y1 = std::max(int32_t(b), int32_t(d));
  }
  const StatisticsReport report = BuildStatisticsReport(buffer, x0, y0, x1, y1);
  CRichTextOkDlg& window = g_richTextOkDlg;
  const size_t titleRoom = sizeof window.m_title - 1, textRoom = sizeof window.m_text - 1;
  std::fill(std::begin(window.m_title), std::end(window.m_title), '\0');
  std::fill(std::begin(window.m_text), std::end(window.m_text), '\0');
  report.title.copy(window.m_title, titleRoom);
  report.text.copy(window.m_text, textRoom);
  if (!window.IsCreated()) {
    window.Create(nullptr);
    window.Show(true);
  } else if (!window.IsVisible()) {
    shell().FocusMainWindow();
    window.Show(true);
  }
  window.Refresh();
}

}  // namespace quorra
