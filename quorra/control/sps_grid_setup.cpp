/*
 * Prepares the memory and the header description for a grid spectroscopy scan. The set-up checks
 * placement and size, may ask the operator, then replaces the old array and clears the stored
 * points; on request it also describes the new grid in the header from the first spectroscopy
 * page. The page-to-header copy and its reverse use the same slots, so a change to one needs the
 * other. State is shared through g_spsDataArray and g_gridSpectroscopy.
 */
#include "control/sps_grid_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "control/scan_parameter_handoff.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/header_values.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {
void CopyUnit(char (&target)[10], const std::string& unit)
{
  CopyText(target, unit.c_str());
}
}  // namespace

void CopyPageSweepToGridHeader(const SpectroscopyPage& page, SpsGridInfo& header)
{
  const float values[7] = {page.input_low,
                           page.input_high,
                           page.output_low,
                           page.output_high,
                           static_cast<float>(page.data_channels),
                           page.sweep.timePerPoint,
                           0.0f};
  std::copy(std::begin(values), std::end(values), header.sweep);
  // Sweep indexes 5 and 8 have a unit of their own here; any other index takes the unit of control
  // 1. The reverse copy repeats this choice so that the unit returns to the control it came from.
  const int swept = (page.sweep_index == 5 || page.sweep_index == 8) ? page.sweep_index : 1;
  CopyUnit(header.text1, GetUnitText(page, kFirstInputControl));
  CopyUnit(header.text2, GetUnitText(page, swept));
}

void CopyGridHeaderToPageSweep(const SpsGridInfo& header, SpectroscopyPage& page)
{
  page.input_low = header.sweep[0];
  page.input_high = header.sweep[1];
  // The header holds one pair of output limits, so the displayed limits are set to the same
  // numbers.
  page.output_low = page.out_dspl_low = header.sweep[2];
  page.output_high = page.out_dspl_high = header.sweep[3];
  // The count comes from the integer header.points, not from its float copy in sweep[4]; a count
  // outside 1 to kMaxSweepPoints leaves the page's own.
  if (header.points >= 1 && header.points <= kMaxSweepPoints) page.data_channels = header.points;
  page.sweep.timePerPoint = header.sweep[5];
  const int swept = (page.sweep_index == 5 || page.sweep_index == 8) ? page.sweep_index : 1;
  // A header text may fill its array without a closing zero, so strnlen stops the read at the
  // array's end.
  CopyText(page.profile.units[kFirstInputControl],
           std::string(header.text1, strnlen(header.text1, sizeof header.text1)).c_str());
  CopyText(page.profile.units[swept], std::string(header.text2, strnlen(header.text2, sizeof header.text2)).c_str());
}

void ResetGridSweepHeader(SpsGridInfo& header)
{
  // The 200 points and 1000 us match what SetupSpsGrid assumes when there is no page.
  const float values[7] = {-10.0f, 10.0f, -10.0f, 10.0f, 200.0f, 1000.0f, 0.0f};
  std::copy(std::begin(values), std::end(values), header.sweep);
  CopyUnit(header.text1, "V");
  CopyUnit(header.text2, "V");
}

void ResetGridSpectroscopyState()
{
  FreeSpsGrid();
  g_spsDataArray.storedCount = 0;
  g_spsDataArray.placementMode = 0;
  g_spsDataArray.gridSize = 0;
  g_gridSpectroscopy.constant = 100;
  ResetGridSweepHeader(g_gridSpectroscopy);
}

void FreeSpsGrid()
{
  // Deleting null does nothing, so repeated calls are harmless. With recordCount at 0,
  // NoteGridSpectrumStored reports no curves.
  delete[] g_spsDataArray.points;
  g_spsDataArray.points = nullptr;
  g_spsDataArray.recordCount = 0;
  g_spsDataArray.bufferIndex = -1;
}

int SetupSpsGrid(int ask, int buffer, int copyHeader)
{
  SpsGridData& grid = g_spsDataArray;
  // Without a grid size or with a placement other than 11, the old array goes too; the early
  // returns further down, before FreeSpsGrid, keep it.
  if (grid.gridSize == 0 || grid.placementMode != 11) {
    FreeSpsGrid();
    return -1;
  }
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  const int32_t pointsPerSweep = page ? page->data_channels : 200;
  const double timePerPoint = page ? page->sweep.timePerPoint : 1000.0;
  const int32_t n = CurrentRecord().samples_x / grid.gridSize;
  // Counted in 64 bits: 2048 points per sweep on a 2048-point grid would overflow 32.
  const int64_t records = SpsGridRecordCount(CurrentRecord().samples_x, grid.gridSize, pointsPerSweep);
  const int64_t bytes = records * 20;
  if (records < 1 || records > kMaxSpsGridRecords) {
    ShowSevereProblem(MainFrameWindow(), "no space for SPS data array - try fewer SPS points.");
    return -1;
  }
  // The question comes before the old array and the stored tip positions go: an operator who
  // cancels it keeps the grid data of the last scan and the points, which a save still wants.
  if (ask) {
    // For example, 512 samples at grid size 64 give n = 8 and 12800 records: at 1000 us per point
    // the text shows 13 s and 0.3MB.
    const std::string text = FormatC(
        "SPS parameters selected:\nGrid: %ix%i.\nCummulative SPS time %4.0f s.\nSPS data size: %4.1fMB\n"
        "Previous SPS data will be erased.\nDo you want to continue ?",
        n, n, static_cast<double>(records) * timePerPoint * 1e-6, static_cast<double>(bytes) * 1e-6);
    char answer = 'O';
    AskConfirmation(MainFrameWindow(), 2, text.c_str(), 'O', &answer);
    if (answer == kCancelAnswer) return -1;
  }
  // Freed before the new allocation, so that both arrays never take memory together; if the
  // allocation fails, no grid is left.
  FreeSpsGrid();
  grid.points = new (std::nothrow) SpectroscopyPoint[records]();
  if (!grid.points) {
    ShowSevereProblem(MainFrameWindow(), "no space for SPS data array - try fewer SPS points.");
    return -1;
  }
  for (StoredPoint& point : g_storedPoints) point.x = -1;
  RefreshControllerTipPositions();
  RedrawCurrentBufferWithPoints();
  // The cast cannot overflow, as records was held to kMaxSpsGridRecords above.
  grid.recordCount = static_cast<int32_t>(records);
  grid.bufferIndex = buffer;
  // The new array holds no curve yet: a file saved now carries none.
  g_gridSpectroscopy.count = 0;
  // The maps computed from the grid later name their x interval in the swept control's unit.
  const int swept = page ? page->sweep_index : 1;
  CopyText(grid.xUnit, page && swept >= 0 && swept < kProfileControls ? page->profile.units[swept] : "V");
  if (copyHeader) {
    g_gridSpectroscopy.points = pointsPerSweep;
    g_gridSpectroscopy.mode = 11;
    g_gridSpectroscopy.step = grid.gridSize;
    if (page) CopyPageSweepToGridHeader(*page, g_gridSpectroscopy);
  }
  return 0;
}

}  // namespace quorra
