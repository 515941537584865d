/*
 * Keeps the single grid data block and works out how many records a grid needs and how many stored
 * curves its description may report.
 */
#include "control/sps_grid_data.h"

#include <algorithm>

#include "data/buffer_banks.h"
#include "data/header_values.h"

namespace quorra {

SpsGridData g_spsDataArray;

int64_t SpsGridRecordCount(int32_t columns, int32_t gridSize, int32_t pointsPerSweep)
{
  if (columns < 1 || gridSize < 1 || pointsPerSweep < 1) return 0;
  // Whole division drops a partial last cell: 500 columns at grid size 64 give n = 7, so 200
  // points make 9800 records.
  const int64_t n = columns / gridSize;
  return static_cast<int64_t>(pointsPerSweep) * n * n;
}

void NoteGridSpectrumStored(int32_t pointsPerSweep)
{
  const int32_t stored = g_spsDataArray.storedCount.fetch_add(1) + 1;
  const int32_t room = pointsPerSweep > 0 ? g_spsDataArray.recordCount / pointsPerSweep : 0;
  g_gridSpectroscopy.count = std::min(stored, room);
}

bool HasGridSpectroscopy(int buffer)
{
  if (buffer < 0 || buffer >= MaxBuffers) return false;
  const int32_t placement = g_spsDataArray.placementMode;
  return BufferAt(buffer).source_mode == 24 && (placement == 3 || placement == 5);
}

}  // namespace quorra
