// What the analysis windows serve to the other subsystems. Members that touch a window are run on
// the UI thread: a call from the acquisition worker is queued there and returns at once.
#include <QCoreApplication>
#include <QPainter>
#include <QThread>

#include "analysis/filter_commands.h"
#include "analysis/fourier_page.h"
#include "analysis/services.h"
#include "analysis/ui/coverage_page.h"
#include "analysis/ui/cross_section_dlg.h"
#include "analysis/ui/filter_toolbox.h"
#include "data/buffer_banks.h"
#include "display/tile_drawing.h"
#include "platform/ui_calls.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// Without an application object there is no UI thread to compare with, so the call counts as being
// on it and runs directly.
bool OffUiThread()
{
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() != app->thread();
}

// The window while it is shown; null otherwise.
CCrossSectionDlg* ShownCrossSection()
{
  // A window that is not registered, one of another class and a hidden one all come out as null,
  // so callers need one test.
  auto* window = qobject_cast<CCrossSectionDlg*>(RegisteredWindow(WindowId::CrossSection));
  return window && window->isVisible() ? window : nullptr;
}

// Members that hop threads post a call to themselves through analysis(); it comes back to the same
// override on the UI thread, where OffUiThread() is false and the body runs. Queries cannot wait
// for a queued answer, so from another thread they report false.
class AnalysisWindowServices : public AnalysisServicesStandIn {
 public:
  void LevelFlatten(int buffer, int scope, const std::array<int32_t, 9>& options) override
  {
    // There is no hop to the UI thread here: the levelling runs on the thread that calls it.
    LevelFlattenCommand(buffer, scope, options);
  }
  void RedrawCrossSection() override
  {
    if (OffUiThread()) {
      // The lambda captures no window pointer. The window is looked up again when the queued call
      // runs, so one hidden in the meantime is simply skipped.
      PostToUi([] { analysis().RedrawCrossSection(); });
      return;
    }
    if (CCrossSectionDlg* window = ShownCrossSection()) window->Redraw();
  }
  bool CrossSectionWindowHasProfile() override
  {
    // Off the UI thread the window is not even looked up. A missing request or a negative buffer
    // in it both mean there is no profile.
    const CCrossSectionDlg* window = OffUiThread() ? nullptr : ShownCrossSection();
    return window && window->Request() && window->Request()->buffer >= 0;
  }
  bool CrossSectionWindowShown() override { return !OffUiThread() && ShownCrossSection(); }
  void RetakeCrossSectionLine(int buffer) override
  {
    if (OffUiThread()) {
      PostToUi([buffer] { analysis().RetakeCrossSectionLine(buffer); });
      return;
    }
    CCrossSectionDlg* window = ShownCrossSection();
    // A profile taken from another buffer is left alone; only the one showing this buffer is taken
    // again.
    if (window && window->Request() && window->Request()->buffer == buffer) window->OnShowAllChannels();
  }
  void TakeHorizontalCrossSection(int buffer, int row) override
  {
    if (OffUiThread()) {
      PostToUi([buffer, row] { analysis().TakeHorizontalCrossSection(buffer, row); });
      return;
    }
    CCrossSectionDlg* window = ShownCrossSection();
    // The range test has to come before BufferAt(buffer) below, which is called with the index as
    // it stands.
    if (!window || buffer < 0 || buffer >= MaxBuffers) return;
    // The whole row: the end one past the last column, as a horizontal profile takes it. The
    // cursors read the buffer the line was taken from.
    g_crossSectionLine.buffer = buffer;
    // With 512 columns the ends lie 512 apart, which by the |dx| + |dy| count of WalkProfileLine
    // gives 512 points; ending on column 511 would give one less. Cursors and read-outs follow
    // only when the line could be shown.
    if (window->ShowLine(&g_crossSectionLine, buffer, 0, 0, row, BufferAt(buffer).samples_x, row)) {
      window->DrawCursors(0);
      window->UpdateCursorReadouts(0, window->Request(), 0);
      window->UpdateCursorReadouts(1, window->Request(), 0);
    }
  }
  void DrawCrossSectionReadoutPoints() override
  {
    if (OffUiThread()) {
      PostToUi([] { analysis().DrawCrossSectionReadoutPoints(); });
      return;
    }
    // While g_liveProfile is set the marks are held back.
    if (const CCrossSectionDlg* window = ShownCrossSection(); window && !g_liveProfile)
      PaintScreenBitmap([window](QPainter& dc) { window->DrawCursorMarks(dc); });
  }
  void TakeCrossSectionRequest(int kind, int, int x0, int y0, int x1, int y1) override
  {
    // The last request is kept for the Cross Section command even while the window is hidden.
    g_crossSectionLine.kind = kind;
    // Only the end points and the kind are stored here. The buffer argument is not read; the steps
    // below take the buffer from g_crossSectionLine itself.
    g_crossSectionLine.startX = x0, g_crossSectionLine.startY = y0;
    g_crossSectionLine.endX = x1, g_crossSectionLine.endY = y1;
    CCrossSectionDlg* window = ShownCrossSection();
    // Only a free line moves the cursors over to a buffer other than the last profile's.
    if (!window || !window->ShowProfile(&g_crossSectionLine, kind == kFreeProfile ? 1 : 0)) return;
    // Reached only after ShowProfile succeeded, so cursors and read-outs are not moved for a
    // profile that was not taken.
    window->DrawCursors(0);
    window->UpdateCursorReadouts(0, &g_crossSectionLine, 0);
    window->UpdateCursorReadouts(1, &g_crossSectionLine, 0);
    window->SyncOverlayControls(g_crossSectionLine.buffer);
  }
  void DrawCrossSectionCursorMarks(QPainter& dc) override
  {
    // The painter belongs to the caller's redraw and cannot be kept for a queued call, so a call
    // from another thread draws nothing.
    if (const CCrossSectionDlg* window = OffUiThread() ? nullptr : ShownCrossSection()) window->DrawCursorMarks(dc);
  }
  void ForgetCrossSectionCursorMarks() override
  {
    // The window is taken whether it is visible or not, so marks left from the time it was shown
    // can still be forgotten.
    if (auto* window = qobject_cast<CCrossSectionDlg*>(RegisteredWindow(WindowId::CrossSection)))
      window->ForgetCursorMarks();
  }
  void ShowCrossSectionMarkersBox(bool shown) override
  {
    if (CCrossSectionDlg* window = ShownCrossSection()) window->ShowMarkersBox(shown);
  }
  void ApplyFftMouseTool(int tool, const std::array<int32_t, 4>& values) override
  {
    CToolboxFrame* frame = Toolbox();
    if (!frame) return;
    // Shapes are taken only while the page is shown; a pick for removal always.
    if (tool != 105 && !frame->IsFftPageShown()) return;
    // The qualification is needed: inside this member the bare name finds the member itself, not
    // the function of the same name.
    const bool changed = quorra::ApplyFftMouseTool(tool, values);
    if (changed && tool == 105) {
      // The picture is redrawn first to wipe off the removed shape, then the filter shapes still
      // held are painted on top.
      RedrawBufferWindow(g_currentBuffer, 1, 1);
      PaintScreenBitmap([](QPainter& dc) { DrawFftFilters(dc, g_fftPage.fftBuffer); });
    }
    frame->UpdateTools();
  }
  void RefreshFftPage() override
  {
    if (OffUiThread()) {
      PostToUi([] { analysis().RefreshFftPage(); });
      return;
    }
    CToolboxFrame* frame = Toolbox();
    if (!frame || !frame->IsFftPageShown()) return;
    frame->UpdateTools();
  }
  void DrawFftFilterShapes(QPainter& dc, int buffer) override
  {
    if (Toolbox()) DrawFftFilters(dc, buffer);
  }

  void UpdateToolboxTools() override
  {
    CToolboxFrame* frame = Toolbox();
    if (frame && frame->isVisible()) frame->UpdateTools();
  }

  void ReadFilterParameters() override
  {
    if (CToolboxFrame* frame = Toolbox()) frame->ReadParameterTexts();
  }

  bool HasCoveragePage() override { return Toolbox() != nullptr; }
  // This is more than a plain read: GetTolerance() takes the text of the edge height field afresh
  // at each call.
  float CoverageTolerance() override { return Toolbox() ? Toolbox()->Coverage().GetTolerance() : 0.0f; }
  void CoveragePickColor(int tool, int packedPoint) override
  {
    // Splits y * 65536 + x: 19660920 gives x = 120 from the low 16 bits and y = 300 from the high
    // ones. The second mask drops the sign bits that the shift brings in when y is 32768 or more.
    if (CToolboxFrame* frame = Toolbox())
      frame->Coverage().PickColor(tool, packedPoint & 0xFFFF, (packedPoint >> 16) & 0xFFFF);
  }
  void SetCoverageBuffer(int buffer) override
  {
    if (CToolboxFrame* frame = Toolbox()) frame->Coverage().SetWorkingBuffer(buffer);
  }
  void ComputeCoverage(int buffer, int showResults) override
  {
    if (CToolboxFrame* frame = Toolbox()) frame->Coverage().ComputeCoverage(buffer, showResults != 0);
  }
  void ShowCoverageArea(bool tooLarge, int64_t count, double percent, double areaNm2) override
  {
    if (CToolboxFrame* frame = Toolbox()) frame->Coverage().ShowAreaResults(tooLarge, count, percent, areaNm2);
  }

 private:
  // Looked up at each call and not cached. It is null until the tool box is registered, which the
  // members take as nothing to do.
  static CToolboxFrame* Toolbox() { return qobject_cast<CToolboxFrame*>(RegisteredWindow(WindowId::FilterToolbox)); }
};
// Registered by address, so it has static storage and outlives the calls made through the pointer.
AnalysisWindowServices g_analysisWindowServices;

}  // namespace

// Can run before the windows exist, because the members look up their window at the time of the
// call.
void InstallAnalysisServices()
{
  RegisterAnalysisServices(&g_analysisWindowServices);
}

}  // namespace quorra
