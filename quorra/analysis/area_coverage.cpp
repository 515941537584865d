/*
 * Measures how much of a tile in a picture carries a marker colour, and changes the buffer samples
 * that lie under the marks. ComputeCoverage walks the pixels and converts their count to data
 * points, while ProcessMarkedSamples walks the samples and looks up one pixel for each. Both use
 * the same colour test and the same strict interior of the tile, so the tile's border lines never
 * count.
 */
#include "analysis/area_coverage.h"

#include <cmath>

#include "analysis/filter_engine.h"
#include "data/buffer_record.h"

namespace quorra {

namespace {

constexpr QRgb kOutlineRed = 0xFFFF0000u;

bool IsMarked(const QImage& picture, int32_t x, int32_t y, QRgb marker)
{
  // The bounds are tested before the pixel is read, so a place outside the picture counts as
  // unmarked. Alpha is masked off on both sides.
  return x >= 0 && y >= 0 && x < picture.width() && y < picture.height() &&
         (picture.pixel(x, y) & 0xFFFFFFu) == (marker & 0xFFFFFFu);
}

}  // namespace

CoverageResult ComputeCoverage(QImage& picture, const TileRect& tile, QRgb marker, int32_t columns, int32_t rows,
                               float lengthX, float lengthY, bool outlineScan)
{
  CoverageResult result;
  const int32_t innerWidth = tile.right - tile.x - 1, innerHeight = tile.bottom - tile.top - 1;
  if (innerWidth <= 0 || innerHeight <= 0 || columns <= 0 || rows <= 0) return result;
  const double sx = double(columns) / innerWidth;
  // Data points per pixel: 512 x 512 samples on a 256 x 256 interior give sx = 2 and cell = 4, so
  // all pixels together add up to columns * rows.
  const double cell = sx * rows / innerHeight;
  // States are taken before any red is painted, so painting never changes a later test.
  const QImage states = picture.copy();
  for (int32_t y = tile.top + 1; y < tile.bottom; ++y)
    for (int32_t x = tile.x + 1; x < tile.right; ++x) {
      const bool marked = IsMarked(states, x, y, marker);
      (marked ? result.marked : result.unmarked) += cell;
      // The last interior column and row have no right or lower neighbour inside the tile.
      if (!outlineScan || x >= tile.right - 1 || y >= tile.bottom - 1) continue;
      if (marked != IsMarked(states, x + 1, y, marker) || marked != IsMarked(states, x, y + 1, marker)) {
        if (x < picture.width() && y < picture.height()) picture.setPixel(x, y, kOutlineRed);
        result.outline += sx;
      }
    }
  const double total = result.marked + result.unmarked;
  if (total > 0) {
    result.measured = true;
    result.percent = result.marked / total * 100.0;
    result.areaNm2 = result.percent * 0.01 * lengthX * lengthY;
  }
  return result;
}

int64_t ProcessMarkedSamples(BufferRecord& record, const QImage& picture, const TileRect& tile, QRgb marker,
                             MarkedOperation operation, bool bipolar, int32_t shift, int32_t picked)
{
  const SampleGrid grid = GridOf(record);
  if (grid.Empty()) return 0;
  // Bipolar codes have their zero at 32768, so code 33000 is handled as the value 232.
  const int32_t centre = bipolar ? 32768 : 0;
  const int32_t innerWidth = tile.right - tile.x - 1, innerHeight = tile.bottom - tile.top - 1;
  auto marked = [&](int32_t c, int32_t r) {
    const int32_t x = int32_t(int64_t(c) * innerWidth / grid.columns + tile.x + 1);
    // Row 0 lies at the bottom of the tile, so y falls as r grows. With 512 rows on 256 pixels,
    // rows 0 and 1 both read the pixel at tile.bottom - 1.
    const int32_t y = int32_t(tile.bottom - 1 - int64_t(r) * innerHeight / grid.rows);
    return IsMarked(picture, x, y, marker);
  };
  double markedSum = 0, unmarkedSum = 0;
  int64_t markedCount = 0, unmarkedCount = 0;
  // Both means need a full pass of their own before the first sample changes.
  if (operation == MarkedOperation::Equalize || operation == MarkedOperation::FillInData) {
    for (int32_t r = 0; r < grid.rows; ++r)
      for (int32_t c = 0; c < grid.columns; ++c) {
        const int32_t v = int32_t(grid.At(c, r)) - centre;
        if (marked(c, r)) {
          markedSum += v;
          ++markedCount;
        } else {
          unmarkedSum += v;
          ++unmarkedCount;
        }
      }
    // The means are undefined without samples on both sides: nothing to equalise or fill.
    if (unmarkedCount == 0 || (operation == MarkedOperation::Equalize && markedCount == 0)) return 0;
  }
  const double unmarkedMean = unmarkedCount ? unmarkedSum / double(unmarkedCount) : 0.0;
  const double markedMean = markedCount ? markedSum / double(markedCount) : 0.0;
  int64_t changed = 0;
  for (int32_t r = 0; r < grid.rows; ++r)
    for (int32_t c = 0; c < grid.columns; ++c) {
      if (!marked(c, r)) continue;
      const int32_t v = int32_t(grid.At(c, r)) - centre;
      int32_t result = v;
      switch (operation) {
        case MarkedOperation::Shift:
          result = v + shift;
          break;
        case MarkedOperation::Remove:
          result = 0;
          break;
        case MarkedOperation::Equalize:
          // The difference of the means is cut toward zero: 120.0 and 100.5 shift the marked
          // samples by 19.
          result = v + static_cast<int32_t>(unmarkedMean - markedMean);
          break;
        case MarkedOperation::FillInData:
          result = static_cast<int32_t>(unmarkedMean);
          break;
        case MarkedOperation::FillInColor:
          result = picked;
          break;
      }
      grid.At(c, r) = static_cast<uint16_t>(result + centre);
      ++changed;
    }
  // Set even when no sample was marked; the early returns above leave the state alone.
  record.process_state = 15;
  return changed;
}

}  // namespace quorra
