#pragma once
// The area grown from a seed sample by the coverage measurement (mouse tool 1546): every sample
// reachable over the four neighbours whose code lies within the tolerance of the seed's code.
#include <cstdint>
#include <vector>

namespace quorra {

// The fill stops when its path from the seed, the seed counted as the first step, would nest this
// many steps deep, and reports the area as too large.
inline constexpr int64_t kCoverageFillLimit = 120000;

struct CoverageFill {
  int64_t count = 0;      // samples taken
  bool overflow = false;  // the nesting limit was reached; the count is then incomplete
};

// Grows the area from (x, y) in `codes` (columns x rows, row after row): a sample is taken when
// |code - seed| <= tolerance and its code is below 65535; taken samples are overwritten with
// 65535. The fill goes depth first and walks an explicit stack, so its depth costs no call stack.
// A seed outside the samples takes nothing.
CoverageFill GrowCoverageArea(std::vector<uint16_t>& codes, int columns, int rows, int x, int y, int32_t tolerance);

}  // namespace quorra
