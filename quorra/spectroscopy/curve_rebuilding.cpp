/*
 * Works out the commanded values and directions of a sweep from the page's settings, and keeps the
 * recent-file lists. FillSweepValues leaves measured values and valid words alone, but the cycle
 * directions also write the clamped reference back to the page. AddSpectroscopyRecentFile edits a
 * global list and leaves the menu update to a deferred action.
 */
#include "spectroscopy/curve_rebuilding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/deferred_action.h"
#include "spectroscopy/page_buffers.h"

namespace quorra {

char g_spectroscopyRecentFiles[2][kRecentSpectroscopyFiles][kRecentPathSize] = {};

namespace {

constexpr int32_t kDeferredViewerMenus = 14;

}  // namespace

void FillSweepValues(SpectroscopyPage& page, int buffer, int half)
{
  if (!IsSpectroscopyBuffer(buffer)) return;
  const int n = PointsPerSweep(page);
  SpectroscopyPoint* p = page.buffers[buffer].points + (half ? kMaxSweepPoints : 0);
  const float s = page.output_low;
  const float e = page.output_high;
  const float dx = (e - s) / static_cast<float>(n);
  // Indexes outside 0..n-1 are dropped here, so the branches below need no bounds checks of their
  // own.
  auto set = [&](int i, float value, uint8_t direction) {
    if (i < 0 || i >= n) return;
    p[i].commanded = value;
    p[i].direction = direction;
  };
  const int c = page.sweep_index;
  const bool timeSweep = (c == 1 || c == 5 || c == 8) && page.profile.codes[c][0] == 'T';
  const int halfCount = n / 2;
  if (page.sweep_dir == kSweepUp || timeSweep) {
    for (int i = 0; i < n; ++i) set(i, s + i * dx, 0);
  } else if (page.sweep_dir == kSweepDown) {
    for (int i = 0; i < n; ++i) set(i, e - i * dx, 1);
    page.phaseCount = 1;
  } else if (page.sweep_dir == kSweepLoop) {
    // With low 0, high 10 and n 10 this gives 10, 8, 6, 4, 2 falling, then 0, 2, 4, 6, 8 rising.
    for (int i = 0; i < halfCount; ++i) set(i, e - 2 * i * dx, 1);
    for (int j = 0; halfCount + j < n; ++j) set(halfCount + j, s + 2 * j * dx, 0);
  } else if (page.sweep_dir == kSweepCycleUp || page.sweep_dir == kSweepCycleDown) {
    if (e == s || halfCount == 0) return;
    float r = std::clamp(page.sweepReference, std::min(s, e), std::max(s, e));
    page.sweepReference = r;
    if (c == 1 || c == 5 || c == 8) page.controlValues[c] = r;
    const float d = (e - s) / static_cast<float>(halfCount);
    if (page.sweep_dir == kSweepCycleDown) {
      int c1 = 0;
      if (r != s) {
        // With low 0, high 8, n 16 and reference 2, d is 1 and c1 is 2: the points run 2, 1
        // falling, 0 to 7 rising, 8 to 3 falling, and the last one is then set to 2.
        c1 = std::min(halfCount, static_cast<int>(std::trunc((r - s) / (e - s) * halfCount)));
        for (int i = 0; i < c1; ++i) set(i, r - i * d, 1);
      }
      for (int j = 0; j < halfCount; ++j) set(c1 + j, s + j * d, 0);
      if (r != e) {
        for (int k = 0; k < halfCount - c1; ++k) set(c1 + halfCount + k, e - k * d, 1);
        set(n - 1, r, 1);
      }
    } else if (r != e) {
      // Only the rise from the reference to the end is rebuilt; the rest keeps its values.
      const int c1 = std::min(halfCount, static_cast<int>(std::trunc((e - r) / (e - s) * halfCount)));
      for (int i = 0; i < c1; ++i) set(i, r + i * d, 0);
    }
  }
}

void AddSpectroscopyRecentFile(int kind, const char* path)
{
  if ((kind != 0 && kind != 1) || !path) return;
  char(&list)[kRecentSpectroscopyFiles][kRecentPathSize] = g_spectroscopyRecentFiles[kind];
  char saved[kRecentSpectroscopyFiles][kRecentPathSize];
  std::memcpy(saved, list, sizeof saved);
  std::memset(list, 0, sizeof list);
  // The cleared list supplies the terminating zero when a long path is cut.
  std::strncpy(list[0], path, kRecentPathSize - 1);
  int filled = 1;
  // A, B, C, D plus C becomes C, A, B, D; plus a new E it becomes E, A, B, C.
  for (int i = 0; i < kRecentSpectroscopyFiles && filled < kRecentSpectroscopyFiles; ++i) {
    if (saved[i][0] == '\0' || std::strcmp(saved[i], list[0]) == 0) continue;
    std::memcpy(list[filled++], saved[i], kRecentPathSize);
  }
  PostDeferredAction(1, kDeferredViewerMenus);
}

}  // namespace quorra
