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
  const int64_t t = std::max<int32_t>(tolerance, 0);
  const auto low = static_cast<int32_t>(std::max<int64_t>(seed - t, 0));
  const auto high = static_cast<int32_t>(std::min<int64_t>(seed + t, 65534));
  auto accepted = [&](size_t at) { return codes[at] >= low && codes[at] <= high; };
  // Depth first over the right, left, lower and upper neighbour, as a recursive fill would go; the
  // path from the seed is what the nesting limit counts, held here rather than on the call stack.
  struct Step {
    size_t at;
    int next;  // the neighbour to try next, 0 to 3
  };
  std::vector<Step> path;
  auto take = [&](size_t at) {
    if (!accepted(at)) return true;
    if (static_cast<int64_t>(path.size()) + 1 >= kCoverageFillLimit) return false;
    codes[at] = 65535;
    ++fill.count;
    path.push_back({at, 0});
    return true;
  };
  fill.overflow = !take(static_cast<size_t>(y) * columns + x);
  while (!path.empty() && !fill.overflow) {
    const size_t at = path.back().at;
    const int k = path.back().next++;
    const int cx = static_cast<int>(at % columns), cy = static_cast<int>(at / columns);
    if (k == 4)
      path.pop_back();
    else if (k == 0 && cx + 1 < columns)
      fill.overflow = !take(at + 1);
    else if (k == 1 && cx > 0)
      fill.overflow = !take(at - 1);
    else if (k == 2 && cy + 1 < rows)
      fill.overflow = !take(at + columns);
    else if (k == 3 && cy > 0)
      fill.overflow = !take(at - columns);
  }
  return fill;
}

}  // namespace quorra
