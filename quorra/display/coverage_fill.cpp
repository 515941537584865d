#include "display/coverage_fill.h"

#include <algorithm>

namespace quorra {

CoverageFill GrowCoverageArea(std::vector<uint16_t>& codes, int columns, int rows, int x, int y, int32_t tolerance)
{
  CoverageFill fill;
  if (columns < 1 || rows < 1 || x < 0 || y < 0 || x >= columns || y >= rows ||
      codes.size() < static_cast<size_t>(columns) * rows)
    return fill;
  // The window is symmetric about the seed's own code; bipolar data shift seed and samples alike,
  // which leaves the difference unchanged.
  const int32_t seed = codes[static_cast<size_t>(y) * columns + x];
  const int32_t t = std::max<int32_t>(tolerance, 0);
  const int32_t low = std::max(seed - t, 0), high = std::min(seed + t, 65534);
  auto accepted = [&](size_t at) { return codes[at] >= low && codes[at] <= high; };
  std::vector<size_t> pending{static_cast<size_t>(y) * columns + x};
  while (!pending.empty()) {
    const size_t at = pending.back();
    pending.pop_back();
    if (!accepted(at)) continue;
    if (fill.count >= kCoverageFillLimit) {
      fill.overflow = true;
      break;
    }
    codes[at] = 65535;
    ++fill.count;
    const int cx = static_cast<int>(at % columns), cy = static_cast<int>(at / columns);
    if (cx + 1 < columns) pending.push_back(at + 1);
    if (cx > 0) pending.push_back(at - 1);
    if (cy + 1 < rows) pending.push_back(at + columns);
    if (cy > 0) pending.push_back(at - columns);
  }
  return fill;
}

}  // namespace quorra
