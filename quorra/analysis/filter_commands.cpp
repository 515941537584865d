#include "analysis/filter_commands.h"

#include <algorithm>

#include "analysis/cross_section_export.h"
#include "analysis/filter_engine.h"
#include "analysis/services.h"
#include "analysis/image_statistics.h"
#include "app/message_boxes.h"
#include "app/rich_text_dlgs.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "display/cross_section_views.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/undo_files.h"

namespace quorra {

uint16_t g_filterScope = 1;
FilterSettings g_filterSettings;

void ResetFilterCommands() {
    g_filterScope = 1;
    g_filterSettings = FilterSettings{};
}

namespace {

int ScopeByte() { return g_filterScope & 0xFF; }
bool AdjustAfterFilter() { return (g_filterScope >> 8) == 1; }

// Automatic contrast on every buffer of the scope around `buffer` that holds samples.
void AdjustScope(int buffer, int scope) {
    for (int index = 0; index < MaxBuffers; ++index) {
        BufferRecord& record = BufferAt(index);
        if (LoadValidCount(record) >= 1 && ScopeTakes(scope, buffer, index))
            AutoAdjustDisplayWindow(record);
    }
    display().UpdateSignalLevelsPage();
    display().UpdateOptimizingPage();
}

}  // namespace

void LevelFlattenCommand(int buffer, int scope, const std::array<int32_t, 9>& o) {
    const int32_t autoAdjust = o[1], subtract = o[2], mode = o[3], backup = o[7], quiet = o[8];
    if (buffer < 0 || buffer >= MaxBuffers)
        return;
    if (backup)
        BackupForUndo(buffer, scope & 0xFF);
    LevelRequest request;
    request.buffer = buffer;
    request.scope = scope & 0xFF;
    request.mode = mode;
    request.xOrder = o[4];
    request.yOrder = o[5];
    request.lastTerm = o[6];
    request.subtract = subtract != 0;
    const LevelOutcome outcome = LevelFlattenBuffers(request);
    if (!subtract)
        return;
    if (outcome.switchedToRaw > 0) {
        display().UpdateSignalLevelsPage();
        display().UpdateOptimizingPage();
        if (!quiet)
            ShowWarning(nullptr, "Rendering was changed to RAW\nto show result of level/flatten correctly");
    }
    if (autoAdjust)
        AdjustScope(buffer, scope & 0xFF);
    RedrawBufferWindow(buffer, 1, 1);
    display().RefreshBufferInfo();
    display().UpdateToolStates();
}

void LevelWithFitOrder(int mode) {
    const int n = std::clamp(g_filterSettings.fitOrder, 1, 4);
    const int32_t adjust = AdjustAfterFilter() ? 1 : 0;
    if (mode == kFlattenLinesMode)
        LevelFlattenCommand(g_currentBuffer, ScopeByte(), {0, adjust, 1, kFlattenLinesMode, n, 0, n, 1, 0});
    else
        LevelFlattenCommand(g_currentBuffer, ScopeByte(),
                            {0, adjust, 1, kLevelSurfaceMode, n, n, (n + 1) * (n + 1) - 1, 1, 0});
}

void ApplyAreaFilter(int tool, int code) {
    const int current = g_currentBuffer;
    if (current < 0 || current >= MaxBuffers)
        return;
    const BufferRecord& record = BufferAt(current);
    const FilterSettings& s = g_filterSettings;
    FilterRequest q;
    q.code = code;
    q.region = SampleRect::Whole(GridOf(record));
    BackupForUndo(current, ScopeByte());
    bool runEngine = true;
    switch (tool) {
    case kHighPassTool:
    case kSmoothTool:
        q.percent = s.percent;
        q.parameter = ClampPeriod(s.period);
        break;
    case kMedianTool:
        q.percent = s.percent;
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
        ArithmeticRequest a;
        a.current = current;
        a.source1 = s.arithSource1 - 1;
        a.source2 = static_cast<int>(s.arithFactor) - 1;
        a.destination = s.arithDestination - 1;
        a.op = s.arithOperator;
        a.factor = s.arithFactor;
        a.bipolar = IsBipolarData(current) != 0;
        a.region = q.region;
        BufferArithmetic(a);
        break;
    }
    default:
        break;
    }
    if (runEngine)
        RunFilterEngine(ScopeByte(), current, q);
    if (AdjustAfterFilter())
        AdjustScope(current, ScopeByte());
    RedrawBufferWindow(g_currentBuffer, 1, 1);
    display().RefreshBufferInfo();
    display().UpdateToolStates();
}

void ExecutePendingFilter() {
    const FilterSettings& s = g_filterSettings;
    if (s.pendingTool == 0)
        return;
    if (s.pendingCode == kFlattenLinesMode || s.pendingCode == kLevelSurfaceMode)
        LevelWithFitOrder(s.pendingCode);
    else if (s.pendingTool == kStatisticsTool)
        ShowStatistics();
    else
        ApplyAreaFilter(s.pendingTool, s.pendingCode);
}

void ShowStatistics() {
    const int buffer = g_currentBuffer;
    if (buffer < 0 || buffer >= MaxBuffers || !BufferAt(buffer).samples)
        return;
    BufferRecord& record = BufferAt(buffer);
    {
        // The buffer's data distribution goes to the Cross Section Analysis window as well, picked
        // at a point well inside the buffer's tile.
        const TileRect tile = GetPictureArea(buffer);
        const int x = tile.x + 100, y = tile.bottom - 100;
        PaintScreenBitmap([&](QPainter& dc) {
            PickCrossSectionAtPoint(dc, kDistribution, x, y, x, y, g_scanSettings.multiple_cs != 0);
        });
        analysis().TakeCrossSectionRequest(kDistribution, buffer, x, y, x, y);
        if (analysis().CrossSectionWindowHasProfile())
            RedrawBufferWindow(buffer, 0, 0);
    }
    if (record.drawmode != 0) {
        ShowWarning(nullptr, "The rendering will be changed to 'RAW'\nThis will assure that the statistical data\n"
                             "correspond with the image you see on the screen.");
        record.drawmode = 0;
        AutoAdjustDisplayWindow(record);
        RedrawBufferWindow(buffer, 1, 1);
        display().UpdateSignalLevelsPage();
        display().UpdateOptimizingPage();
    }
    const StatisticsReport report =
        BuildStatisticsReport(buffer, 0, 0, record.samples_x - 1, record.samples_y - 1);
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
        window.Show(true);
    }
    window.Refresh();
}

}  // namespace quorra
