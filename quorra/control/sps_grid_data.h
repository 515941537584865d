#pragma once
// The grid-spectroscopy data that the reply pump fills during a grid scan: one curve of
// SpectroscopyPoint records per grid position, behind the scan's image buffer. The grid set-up
// of the Buffer Assignment panel owns the block; the pump and the tip-position list read it.
#include <atomic>
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct SpsGridData {
  SpectroscopyPoint* points = nullptr;  // null while no grid array exists
  int32_t recordCount = 0;              // capacity in points
  int32_t bufferIndex = -1;
  int32_t placementMode = 0;            // SpsPlacementMode: 0 none, 3 and 5 patterns, 11 grid, 14 flex grid
  int32_t gridSize = 0;                 // g_spsGridSize
  int32_t sourceBase = 100;             // fast-curve sources from here on are grid curves
  std::atomic<int32_t> storedCount{0};  // grid curves stored since the scan was prepared
  char xUnit[10] = {};                  // unit of the swept x; "V..." marks a voltage sweep
};

extern SpsGridData g_spsDataArray;

// Records of a regular grid: one sweep of `pointsPerSweep` points at each of n x n grid positions,
// n = columns / gridSize. Counted in 64 bits; 0 when the grid has no position.
int64_t SpsGridRecordCount(int32_t columns, int32_t gridSize, int32_t pointsPerSweep);
// The largest grid array the program sets up (16,777,216 records of 20 bytes, 320 MB): a damaged
// or hand-made file declares its grid's size, and the zero-filled array must not take gigabytes on
// the strength of a few header numbers. The counts fit an int well below this.
inline constexpr int64_t kMaxSpsGridRecords = int64_t(1) << 24;

// One more grid curve has arrived: the stored count goes up, and the grid description that files
// carry counts it too, never beyond the curves the array has room for.
void NoteGridSpectrumStored(int32_t pointsPerSweep);

// Whether a live buffer holds spectra taken at the stored points and kept with its image: data
// type 24 (topography with spectroscopy) while the points are placed as one of the two patterns.
bool HasGridSpectroscopy(int buffer);

}  // namespace quorra
