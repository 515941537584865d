#pragma once
// The view every processing operation takes: a buffer's samples with their geometry, and a
// rectangle of it. Operations that accept a rectangle clamp it here first, so that a corner
// dragged past the image edge never makes an operation read or write outside the samples.
#include <algorithm>
#include <cstdint>

namespace quorra {

struct SampleGrid {
  uint16_t* samples = nullptr;  // rows of `columns` codes, row after row
  int32_t columns = 0;
  int32_t rows = 0;

  uint16_t& At(int32_t column, int32_t row) const { return samples[int64_t(row) * columns + column]; }
  int64_t Count() const { return int64_t(columns) * rows; }
  bool Empty() const { return samples == nullptr || columns <= 0 || rows <= 0; }
};

// Columns x0 .. x1 - 1 and rows y0 .. y1 - 1.
struct SampleRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  static SampleRect Whole(const SampleGrid& grid) { return {0, 0, grid.columns, grid.rows}; }
  int32_t Width() const { return x1 - x0; }
  int32_t Height() const { return y1 - y0; }
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Both corners kept within the image; an inverted rectangle becomes empty, not reordered.
inline SampleRect ClampToGrid(SampleRect r, const SampleGrid& grid)
{
  r.x0 = std::clamp(r.x0, 0, grid.columns);
  r.x1 = std::clamp(r.x1, 0, grid.columns);
  r.y0 = std::clamp(r.y0, 0, grid.rows);
  r.y1 = std::clamp(r.y1, 0, grid.rows);
  return r;
}

// The 16-bit code a computed value leaves in a buffer: truncated toward zero, low 16 bits kept.
// Values beyond any code a sum of codes can reach (and NaN) give 0 rather than undefined behaviour.
inline uint16_t StoreCode(double value)
{
  if (!(value > -9.0e18 && value < 9.0e18)) return 0;
  return static_cast<uint16_t>(static_cast<int64_t>(value));
}

}  // namespace quorra
