#pragma once
// What the data files need beside their lines: the commanded values and directions of a curve
// rebuilt from the page's sweep settings, and the per-kind list of recent spectroscopy files.
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

// Rebuilds the commanded values and directions of one half (0 raw, 1 derived) of a buffer from
// the sweep range, direction and reference value, with the step (end - start) / n.
void FillSweepValues(SpectroscopyPage& page, int buffer, int half);

inline constexpr int kRecentSpectroscopyFiles = 4;
inline constexpr int kRecentPathSize = 260;
// For each kind (0 point spectroscopy, 1 electrochemistry), newest first.
extern char g_spectroscopyRecentFiles[2][kRecentSpectroscopyFiles][kRecentPathSize];

// The path becomes the kind's first entry, the others follow without a duplicate; the viewer
// menus are rebuilt at the next timer tick.
void AddSpectroscopyRecentFile(int kind, const char* path);

}  // namespace quorra
