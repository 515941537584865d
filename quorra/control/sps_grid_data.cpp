#include "control/sps_grid_data.h"

#include "data/buffer_banks.h"

namespace quorra {

SpsGridData g_spsDataArray;

int64_t SpsGridRecordCount(int32_t columns, int32_t gridSize, int32_t pointsPerSweep) {
  if (columns < 1 || gridSize < 1 || pointsPerSweep < 1) return 0;
  const int64_t n = columns / gridSize;
  return static_cast<int64_t>(pointsPerSweep) * n * n;
}

bool HasGridSpectroscopy(int buffer) {
  if (buffer < 0 || buffer >= MaxBuffers) return false;
  const int32_t placement = g_spsDataArray.placementMode;
  return BufferAt(buffer).source_mode == 24 && (placement == 3 || placement == 5);
}

}  // namespace quorra
