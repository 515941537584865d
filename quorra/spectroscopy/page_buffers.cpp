/*
 * Keeps, edits and measures the curves of a spectroscopy page. Buffers lie in blocks of 26, one
 * block per plotted channel, so a letter's second and third channel are 26 and 52 further on. Each
 * buffer holds two halves that start kMaxSweepPoints apart, and sweep-wide work covers only the
 * first PointsPerSweep points of a half. Undo is a single saved copy per buffer, while the curves
 * of both live pages can be set aside as a whole and put back once.
 */
#include "spectroscopy/page_buffers.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/message_boxes.h"

namespace quorra {
namespace {

// The buffers that travel with a first-channel buffer through undo: its second and third channel
// while their plots are shown.
template <typename Copy>
void ForChannelsOf(const SpectroscopyPage& page, int buffer, Copy copy)
{
  copy(buffer);
  // The bounds matter when the buffer passed in already belongs to a later channel, since adding
  // 26 or 52 could then leave the arrays.
  if (page.split_plot_id >= 1 && buffer + 26 < kSpectroscopyBuffers) copy(buffer + 26);
  if (page.split_plot_id == 3 && buffer + 52 < kSpectroscopyBuffers) copy(buffer + 52);
}

void CopyBothHalves(SpectroscopyBuffer& to, const SpectroscopyBuffer& from, int n)
{
  // Two copies are needed because the second half starts at kMaxSweepPoints, not directly after
  // the n points in use.
  std::copy_n(from.points, n, to.points);
  std::copy_n(from.points + kMaxSweepPoints, n, to.points + kMaxSweepPoints);
}

}  // namespace

int PointsPerSweep(const SpectroscopyPage& page)
{
  // The lower bound of 1 lets callers divide by the result and read point 0 even when
  // data_channels is zero or negative.
  return std::clamp(page.data_channels, 1, kMaxSweepPoints);
}

void ClearBuffer(SpectroscopyPage& page, int buffer)
{
  if (!IsSpectroscopyBuffer(buffer)) return;
  // Covers both halves at full length, so no points of an earlier, longer sweep remain; direction
  // keeps its value.
  for (SpectroscopyPoint& p : page.buffers[buffer].points) {
    p.x = 0;
    p.y = 0;
    p.valid = 0;
  }
}

void ClearBufferInfo(SpectroscopyBufferInfo& info)
{
  info = SpectroscopyBufferInfo{};
}

void ClearAllBuffers(SpectroscopyPage& page)
{
  for (int b = 0; b < kSpectroscopyBuffers; ++b) ClearBuffer(page, b);
  for (SpectroscopyBufferInfo& info : page.bufferInfo) ClearBufferInfo(info);
}

void SaveUndo(SpectroscopyPage& page, int buffer)
{
  if (!IsSpectroscopyBuffer(buffer)) return;
  // Call this before changing the curve. A new save overwrites the previous one, and it counts as
  // available only if point 0 of the first half was valid.
  const int n = PointsPerSweep(page);
  ForChannelsOf(page, buffer, [&](int b) { CopyBothHalves(page.undo[b], page.buffers[b], n); });
}

void RestoreFromUndo(SpectroscopyPage& page, int buffer)
{
  if (!IsSpectroscopyBuffer(buffer)) return;
  // The count is the one in force now, not the one at the time of saving, so points beyond it are
  // not restored.
  const int n = PointsPerSweep(page);
  ForChannelsOf(page, buffer, [&](int b) { CopyBothHalves(page.buffers[b], page.undo[b], n); });
  // Uses up the undo, as UndoValid looks at this flag. It must follow the copying, or the restored
  // curve would get an invalid first point.
  page.undo[buffer].points[0].valid = 0;
  MarkCurvesChanged(page, buffer);
}

bool UndoValid(const SpectroscopyPage& page, int buffer)
{
  return IsSpectroscopyBuffer(buffer) && page.undo[buffer].points[0].valid != 0;
}

void CopyBuffer(SpectroscopyPage& page, int destination, int source)
{
  if (!IsSpectroscopyBuffer(destination) || !IsSpectroscopyBuffer(source) || destination == source) return;
  page.buffers[destination] = page.buffers[source];
}

bool HasData(const SpectroscopyPage& page, int buffer)
{
  const int n = PointsPerSweep(page);
  auto anyValid = [n](const SpectroscopyPoint* points) {
    return std::any_of(points, points + n, [](const SpectroscopyPoint& p) { return p.valid != 0; });
  };
  // A buffer of -1 asks about the whole page and looks at first halves only; a single buffer is
  // judged by the half now shown.
  if (buffer == -1) {
    return std::any_of(std::begin(page.buffers), std::end(page.buffers),
                       [&](const SpectroscopyBuffer& b) { return anyValid(b.points); });
  }
  if (!IsSpectroscopyBuffer(buffer)) return false;
  return anyValid(page.buffers[buffer].points + (page.shownHalf ? kMaxSweepPoints : 0));
}

bool HoldsUnsavedCurves(const SpectroscopyPage& page)
{
  return !page.dataSaved[0] && HasData(page, -1);
}

bool LiveCurvesUnsaved()
{
  for (int slot : {0, 1})
    if (const SpectroscopyPage* page = g_spectroscopyPages[slot]; page && HoldsUnsavedCurves(*page)) return true;
  return false;
}

bool ViewerCurvesUnsaved()
{
  for (int slot = 2; slot < kSpectroscopySlots; ++slot)
    if (const SpectroscopyPage* page = g_spectroscopyPages[slot]; page && HoldsUnsavedCurves(*page)) return true;
  return false;
}

namespace {

// Snapshot of one live page's curves with the bookkeeping that belongs to them; the undo copies
// are not part of it.
struct KeptPageCurves {
  SpectroscopyBuffer buffers[kSpectroscopyBuffers];
  SpectroscopyBufferTag tags[kSpectroscopyBuffers];
  SpectroscopyBufferInfo info[kSpectroscopyBuffers];
  char fileNames[kSpectroscopyLetters][255];
  int32_t dataSaved[2];
  uint32_t unsavedLetters;
  int32_t currentBuffer;
};

// One snapshot per live slot, owned here; null means that nothing is kept for that slot.
std::unique_ptr<KeptPageCurves> g_keptCurves[2];

}  // namespace

void KeepLiveCurves()
{
  for (int slot : {0, 1}) {
    const SpectroscopyPage* page = g_spectroscopyPages[slot];
    // Dropped before the page is checked, so a slot without a page cannot later bring back curves
    // from an earlier call.
    g_keptCurves[slot].reset();
    if (!page) continue;
    auto kept = std::make_unique<KeptPageCurves>();
    std::copy(std::begin(page->buffers), std::end(page->buffers), kept->buffers);
    std::copy(std::begin(page->bufferTags), std::end(page->bufferTags), kept->tags);
    std::copy(std::begin(page->bufferInfo), std::end(page->bufferInfo), kept->info);
    std::memcpy(kept->fileNames, page->fileNames, sizeof kept->fileNames);
    std::copy(std::begin(page->dataSaved), std::end(page->dataSaved), kept->dataSaved);
    kept->unsavedLetters = page->unsavedLetters;
    kept->currentBuffer = page->currentBuffer;
    g_keptCurves[slot] = std::move(kept);
  }
}

bool RestoreLiveCurves()
{
  bool restored = false;
  for (int slot : {0, 1}) {
    // Moving the snapshot out empties the slot whether or not a page exists, so each snapshot can
    // be restored at most once.
    std::unique_ptr<KeptPageCurves> kept = std::move(g_keptCurves[slot]);
    SpectroscopyPage* page = g_spectroscopyPages[slot];
    if (!kept || !page) continue;
    std::copy(std::begin(kept->buffers), std::end(kept->buffers), page->buffers);
    std::copy(std::begin(kept->tags), std::end(kept->tags), page->bufferTags);
    std::copy(std::begin(kept->info), std::end(kept->info), page->bufferInfo);
    std::memcpy(page->fileNames, kept->fileNames, sizeof page->fileNames);
    std::copy(std::begin(kept->dataSaved), std::end(kept->dataSaved), page->dataSaved);
    page->unsavedLetters = kept->unsavedLetters;
    page->currentBuffer = kept->currentBuffer;
    restored = true;
  }
  return restored;
}

void ForgetLiveCurves()
{
  for (auto& kept : g_keptCurves) kept.reset();
}

void MarkOverlayBuffers(SpectroscopyPage& page)
{
  std::fill(std::begin(page.overlayFlags), std::end(page.overlayFlags), 0);
  const int current = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  page.overlayFlags[current] = 1;
  if (!page.overlay || page.overlay_mode != kOverlayPrevious) return;
  const int count = std::clamp(page.nr_overlay_buf, 0, kSpectroscopyLetters);
  // Counts back from the current letter and wraps from the first to the last: with current 1 and
  // count 3, letters 0, 25 and 24 are marked. Adding twice the letter count keeps the left side of
  // % positive.
  for (int i = 1; i <= count; ++i)
    page.overlayFlags[(current - i + kSpectroscopyLetters * 2) % kSpectroscopyLetters] = 1;
}

float GetOutput1Value(const SpectroscopyPage& page)
{
  const char* code = page.profile.codes[1];
  // With code S2 the value comes from imageOutput1Value, so callers should use this function
  // rather than read controlValues[1].
  if (code[0] == 'S' && code[1] == '2') return page.imageOutput1Value;
  return page.controlValues[1];
}

int SweptControl(const SpectroscopyPage& page)
{
  const int c = page.sweep_index;
  return (c == 1 || c == 5 || c == 8) ? c : 1;
}

int SelectedCurveBuffer(const SpectroscopyPage& page)
{
  // Letter 2 on plot 1 gives buffer 28; clamping both parts keeps the result within 0 to 77.
  return std::clamp(page.currentBuffer, 0, 25) + 26 * std::clamp(page.selectedPlot, 0, 2);
}

void SmoothCurve(SpectroscopyPage& page)
{
  const int n = PointsPerSweep(page);
  if (n < 3) return;  // the end points are extrapolated from two neighbours
  SpectroscopyPoint* p = page.buffers[SelectedCurveBuffer(page)].points + (page.shownHalf ? kMaxSweepPoints : 0);
  // Runs in place from left to right, so p[i - 1] is already smoothed: values 0, 3, 3, 3 give 2 at
  // index 1, and index 2 then averages 2, 3 and 3.
  for (int i = 1; i <= n - 2; ++i) p[i].y = (p[i - 1].y + p[i].y + p[i + 1].y) / 3.0f;
  // The ends continue the line through their two neighbours, so this has to follow the loop:
  // neighbours of 2 and 3 give 1 here.
  p[0].y = 2 * p[1].y - p[2].y;
  p[n - 1].y = 2 * p[n - 2].y - p[n - 3].y;
}

bool SubtractZeroCurrent(SpectroscopyPage& page)
{
  const int n = PointsPerSweep(page);
  const float start = page.output_low;
  const float step = (page.output_high - start) / static_cast<float>(n);
  int k = -1;
  // Positions come from the sweep range, not from the stored x. A sweep that starts at or above
  // zero leaves k at -1 and ends in the error below, with the curve unchanged.
  if (start < 0) {
    for (int j = 0; j < n; ++j) {
      if (start + j * step >= 0) {
        k = j + 1;
        break;
      }
    }
  }
  if (k < 1 || k >= n) {
    ShowError(nullptr, "no I[0]");
    return false;
  }
  SpectroscopyPoint* p = page.buffers[SelectedCurveBuffer(page)].points + (page.shownHalf ? kMaxSweepPoints : 0);
  const float xk = start + k * step;
  const float xk1 = start + (k - 1) * step;
  // Evaluates at x = 0 the line through points k - 1 and k. For a sweep from -1 to 1 with 4
  // points, k is 3 and the two positions are 0 and 0.5; values 3 and 5 there give 5 - 4 * 0.5 = 3.
  // The step cannot be zero here, because the search went from a negative start to a position at
  // or above zero.
  const float zero = p[k].y - (p[k].y - p[k - 1].y) / (xk - xk1) * xk;
  page.zeroCurrent = zero;
  for (int i = 0; i < n; ++i) p[i].y -= zero;
  return true;
}

void CombineBuffers(SpectroscopyPage& page, int a, int b, int destination, char operation)
{
  if (!IsSpectroscopyBuffer(a) || !IsSpectroscopyBuffer(b) || !IsSpectroscopyBuffer(destination)) return;
  const int n = PointsPerSweep(page);
  SpectroscopyPoint* pa = page.buffers[a].points;
  const SpectroscopyPoint* pb = page.buffers[b].points;
  SpectroscopyPoint* pd = page.buffers[destination].points;
  // Points are paired by index, and the destination takes its x values from a; the x values of b
  // are not compared.
  if (a != destination) {
    for (int i = 0; i < n; ++i) {
      pd[i].x = pa[i].x;
      pd[i].direction = pa[i].direction;
      pd[i].valid = pa[i].valid;
    }
  }
  if (operation == 'I') {
    float low = pa[0].x;
    float high = pa[0].x;
    for (int i = 0; i < n; ++i) {
      if (!pa[i].valid) continue;
      low = std::min(low, pa[i].x);
      high = std::max(high, pa[i].x);
    }
    // Mirrors x about the middle of the range and leaves y alone: over -1 to 3, an x of 0 becomes
    // 2 and the ends swap.
    for (int i = 0; i < n; ++i)
      if (pa[i].valid) pa[i].x = (high + low) - pa[i].x;
    return;
  }
  for (int i = 0; i < n; ++i) {
    const bool both = pa[i].valid && pb[i].valid;
    switch (operation) {
      case '*':
        if (both) pd[i].y = pb[i].y * pa[i].y;
        break;
      case '+':
        if (both) pd[i].y = pb[i].y + pa[i].y;
        break;
      case '-':
        if (both) pd[i].y = pa[i].y - pb[i].y;
        break;
      case '/':
        // A zero divisor is skipped, which leaves the y already in the destination.
        if (both && pb[i].y != 0) pd[i].y = pa[i].y / pb[i].y;
        break;
      case 'i':
        if (pa[i].valid) pd[i].y = -pa[i].y;
        break;
      default:
        return;
    }
  }
}

namespace {

// Index of the valid points with the smallest and the largest value, scanning from first_channel
// and wrapping at n; -1 when there is no valid point.
template <typename Value>
void FindExtremes(const SpectroscopyPage& page, int buffer, int half, Value value, int& lowest, int& highest)
{
  lowest = highest = -1;
  if (!IsSpectroscopyBuffer(buffer)) return;
  const int n = PointsPerSweep(page);
  const SpectroscopyPoint* p = page.buffers[buffer].points + (half ? kMaxSweepPoints : 0);
  const int first = std::clamp(page.first_channel, 0, n - 1);
  for (int k = 0; k < n; ++k) {
    const int i = (first + k) % n;
    if (!p[i].valid) continue;
    // Strict comparisons let the first point met win among equals, so a curve of one constant
    // value returns the same index for both extremes. With n = 4 and first_channel 2 the order is
    // 2, 3, 0, 1.
    if (lowest < 0 || value(p[i]) < value(p[lowest])) lowest = i;
    if (highest < 0 || value(p[i]) > value(p[highest])) highest = i;
  }
}

}  // namespace

void FindXRange(const SpectroscopyPage& page, int buffer, float& low, float& high, int half)
{
  // A time sweep spans the whole sweep: the output control's scroll range ends at its length.
  if (page.profile.codes[1][0] == 'T') {
    low = 0;
    high = page.outputRangeHigh;
    return;
  }
  int lowest, highest;
  FindExtremes(
      page, buffer, half, [](const SpectroscopyPoint& p) { return p.x; }, lowest, highest);
  // Without two different x values the caller's low and high stay as they were, so they must be
  // set beforehand.
  if (lowest < 0 || lowest == highest) return;
  const SpectroscopyPoint* p = page.buffers[buffer].points + (half ? kMaxSweepPoints : 0);
  low = p[lowest].x;
  high = p[highest].x;
}

void FindYRange(const SpectroscopyPage& page, int buffer, float& low, float& high, int half, float plotLow,
                float plotHigh)
{
  int lowest, highest;
  FindExtremes(
      page, buffer, half, [](const SpectroscopyPoint& p) { return p.y; }, lowest, highest);
  const SpectroscopyPoint* p =
      IsSpectroscopyBuffer(buffer) ? page.buffers[buffer].points + (half ? kMaxSweepPoints : 0) : nullptr;
  if (lowest >= 0 && p[lowest].y != p[highest].y) {
    low = p[lowest].y;
    high = p[highest].y;
    return;
  }
  // A flat curve gets a narrow range around its value, and one without valid points a range around
  // the middle of the low and high passed in. On a plot from 0 to 10, a constant 5 gives 4.99 to
  // 5.01.
  const float centre = lowest >= 0 ? p[lowest].y : 0.5f * (low + high);
  const float half_width = 0.001f * (plotHigh - plotLow);
  // Clamping keeps the range on the plot; std::clamp requires that plotLow is not above plotHigh.
  low = std::clamp(centre - half_width, plotLow, plotHigh);
  high = std::clamp(centre + half_width, plotLow, plotHigh);
}

bool SweepAtDifferentZ(const SpectroscopyPage& page)
{
  return page.profile.options[3] != 0 && page.sweep_arg_0 == 1.0f && page.sweep_arg_2 > 0;
}

int RawPointIndex(const SpectroscopyPage& page, int phaseIndex)
{
  int index = phaseIndex;
  const int phase = std::clamp(page.currentPhase, 0, 2);
  // Adds the points of the phases before the current one: with phases of 100 and 50 points, index
  // 3 of phase 2 becomes 153.
  for (int p = 0; p < phase; ++p) index += page.phases[p].points;
  // A negative phaseIndex is tested separately, because the added points could turn it into a
  // valid index of an earlier phase.
  return (phaseIndex < 0 || index < 0 || index >= kMaxSweepPoints) ? -1 : index;
}

}  // namespace quorra
