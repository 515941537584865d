/*
 * Filters a grid of 16-bit samples in place with medians, running means, sharpening, matrix
 * kernels, turns and mirrors. Functions that take `work` read the source samples from it, laid out
 * row by row with the grid's own column count, so the caller has to fill that copy first; the
 * others read the grid itself. The matrix filters except Laplace go through a padded 32-bit array,
 * which is swept in place and then scaled back to 16-bit codes. BlendWithWorkCopy can afterwards
 * mix a filtered grid with the source.
 */
#include "analysis/area_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorra {

namespace {

// For 5, 9, 7 the inner steps give min 5 and min(9, 7) = 7, and the larger of these, 7, is the
// median.
inline uint16_t MedianOf3(uint16_t a, uint16_t b, uint16_t c)
{
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The in-place sweeps can grow without bound; cells keep 32 bits and wrap as two's complement.
inline int32_t Wrap32(int64_t v)
{
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// The index is the kind by which SweepCells picks its order, so entries cannot be moved here
// alone. Weights run row by row from the row above the cell, followed by the divisor.
constexpr MatrixKernel kKernels[kMatrixKindCount] = {
    {"North", {-1, -1, -1, 1, -2, 1, 1, 1, 1}, 10}, {"South", {1, 1, 1, 1, -2, 1, -1, -1, -1}, 10},
    {"East", {-1, 1, 1, -1, -2, 1, -1, 1, 1}, 10},  {"West", {1, 1, -1, 1, -2, -1, 1, 1, -1}, 10},
    {"NE", {-1, -1, 1, -1, -2, 1, 1, 1, 1}, 10},    {"NW", {1, -1, -1, 1, -2, -1, 1, 1, 1}, 10},
    {"SE", {1, 1, 1, -1, -2, 1, -1, -1, 1}, 4},     {"SW", {1, 1, 1, 1, -2, -1, 1, -1, -1}, 10},
    {"X", {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 8},       {"Y", {-1, 0, 1, -2, 0, 2, -1, 0, 1}, 8},
};
constexpr std::array<int, 9> kLaplace = {0, 1, 0, 1, -4, 1, 0, 1, 0};

}  // namespace

const MatrixKernel& MatrixKernelOf(int kind)
{
  // A kind below 0 gets the first kernel and one past the end gets the last, so the reference is
  // valid for every input.
  return kKernels[std::clamp(kind, 0, kMatrixKindCount - 1)];
}
const std::array<int, 9>& LaplaceWeights()
{
  return kLaplace;
}

// `percent` is the share of the filtered value: source 100 and filtered 200 at 25 percent give
// 125. At 100 the grid already holds the answer and `work` is not read.
void BlendWithWorkCopy(const uint16_t* work, const SampleGrid& grid, float percent)
{
  if (percent == 100.0f) return;
  const double p = percent / 100.0;
  for (int64_t i = 0; i < grid.Count(); ++i) grid.samples[i] = StoreCode(work[i] * (1.0 - p) + grid.samples[i] * p);
}

void ReplicateEdges(int n, const SampleGrid& grid)
{
  const int32_t c = grid.columns, r = grid.rows;
  // The size test keeps the source row and column n out of the border being overwritten on either
  // side. Smaller grids stay as they are.
  if (grid.Empty() || n < 1 || r < 2 * n + 1 || c < 2 * n + 1) return;
  for (int k = 0; k < n; ++k) {
    std::memcpy(&grid.At(0, k), &grid.At(0, n), size_t(c) * 2);
    std::memcpy(&grid.At(0, r - 1 - k), &grid.At(0, r - 1 - n), size_t(c) * 2);
  }
  // Columns follow the rows so that corners are filled from rows already copied: (0, 0) ends up
  // with the value of (n, n).
  for (int32_t y = 0; y < r; ++y)
    for (int k = 0; k < n; ++k) {
      grid.At(k, y) = grid.At(n, y);
      grid.At(c - 1 - k, y) = grid.At(c - 1 - n, y);
    }
}

// Reads only `work`, so no median feeds the next one. The region's x1 is exclusive: for x0 = 0 and
// x1 = 5, columns 1 to 3 are written and the outer two keep what the grid holds.
void MedianAlongX(const uint16_t* work, const SampleGrid& grid, SampleRect region)
{
  region = ClampToGrid(region, grid);
  if (region.Width() < 3 || region.Height() < 1) return;
  for (int32_t y = region.y0; y < region.y1; ++y) {
    const uint16_t* w = work + int64_t(y) * grid.columns;
    for (int32_t x = region.x0 + 1; x <= region.x1 - 2; ++x) grid.At(x, y) = MedianOf3(w[x - 1], w[x], w[x + 1]);
  }
}

// Here the first and last row of the region keep their grid values, while its outer columns are
// filtered too.
void MedianAlongY(const uint16_t* work, const SampleGrid& grid, SampleRect region)
{
  region = ClampToGrid(region, grid);
  if (region.Width() < 3 || region.Height() < 3) return;
  const int64_t stride = grid.columns;
  for (int32_t y = region.y0 + 1; y <= region.y1 - 2; ++y) {
    const uint16_t* w = work + y * stride;
    for (int32_t x = region.x0; x < region.x1; ++x) grid.At(x, y) = MedianOf3(w[x - stride], w[x], w[x + stride]);
  }
}

// Takes the median of three column medians, which can differ from the median of all nine samples:
// columns (1, 2, 9), (1, 3, 9) and (7, 8, 9) give 3, where the nine together would give 7. Each
// column median serves up to three outputs.
void Median3x3(const uint16_t* work, const SampleGrid& grid, SampleRect region)
{
  region = ClampToGrid(region, grid);
  if (region.Width() < 3 || region.Height() < 3) return;
  const int64_t stride = grid.columns;
  // Indexed by the grid's column, not by the offset in the region, hence the full width.
  std::vector<uint16_t> columnMedians(size_t(grid.columns));
  for (int32_t y = region.y0 + 1; y <= region.y1 - 2; ++y) {
    const uint16_t* w = work + y * stride;
    for (int32_t x = region.x0; x < region.x1; ++x)
      columnMedians[size_t(x)] = MedianOf3(w[x - stride], w[x], w[x + stride]);
    uint16_t* out = &grid.At(0, y);
    for (int32_t x = region.x0 + 1; x <= region.x1 - 2; ++x)
      out[x] = MedianOf3(columnMedians[size_t(x - 1)], columnMedians[size_t(x)], columnMedians[size_t(x + 1)]);
  }
}

// A period of 1 leaves the samples unchanged, and the lower limit also keeps SmoothLine from
// dividing by zero.
int32_t ClampPeriod(int32_t period)
{
  return std::clamp(period, 1, 19);
}

namespace {

// One line of `count` samples `step` apart, averaged in place.
void SmoothLine(uint16_t* line, int64_t step, int32_t count, int32_t period)
{
  const int32_t half = period / 2;
  // The window starts `half` before c and must end within the line: with count 10 and period 4, c
  // runs from 2 to 8 and the last window is 6 to 9. Samples nearer the ends stay, as does a whole
  // line shorter than the period.
  for (int32_t c = half; c <= count - period + half; ++c) {
    uint32_t sum = 0;
    const int32_t first = c - half;
    for (int32_t k = 0; k < period; ++k) sum += line[(first + k) * step];
    // The average is stored at once and enters the windows that follow: 0, 0, 9, 0 with period 3
    // becomes 0, 3, 4, 0. A separate output line would change the results.
    line[c * step] = static_cast<uint16_t>(sum / uint32_t(period));
  }
}

}  // namespace

void SmoothAlongX(const SampleGrid& grid, int32_t period)
{
  period = ClampPeriod(period);
  for (int32_t y = 0; y < grid.rows; ++y) SmoothLine(&grid.At(0, y), 1, grid.columns, period);
}

// Neighbours in a column are one full row apart in memory, so the step is the column count.
void SmoothAlongY(const SampleGrid& grid, int32_t period)
{
  period = ClampPeriod(period);
  for (int32_t x = 0; x < grid.columns; ++x) SmoothLine(&grid.At(x, 0), grid.columns, grid.rows, period);
}

void SharpenAlongX(const SampleGrid& grid, float weight, float factor)
{
  for (int32_t y = 0; y < grid.rows; ++y) {
    uint16_t* row = &grid.At(0, y);
    // Holds the left neighbour's value from before it was overwritten; reading row[x - 1] would
    // give the sharpened one.
    uint16_t previous = row[0];
    for (int32_t x = 0; x < grid.columns; ++x) {
      const uint16_t s = row[x];
      // Column 0 has no left neighbour and gets no difference. With previous 100, s 120, weight 1
      // and factor -1, d is -20 and the result 140.
      const int16_t d = x == 0 || factor == 0.0f ? 0 : static_cast<int16_t>(previous - s);
      previous = s;
      row[x] = StoreCode(double(s) * weight + double(d) * factor);
    }
  }
}

// Only a square grid keeps its shape under a quarter turn; any other is left untouched and gives
// false. The source sample at column n - 1 of row 0 lands at column 0 of row 0.
bool RotateQuarterTurn(const uint16_t* work, const SampleGrid& grid)
{
  if (grid.columns != grid.rows) return false;
  const int32_t n = grid.columns;
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) grid.At(c, r) = work[int64_t(c) * n + (n - 1 - r)];
  return true;
}

void MirrorRows(const SampleGrid& grid)
{
  // Stops at half the rows, since going on would swap them back. The middle row of an odd count
  // stays in place.
  for (int32_t r = 0; r < grid.rows / 2; ++r)
    std::swap_ranges(&grid.At(0, r), &grid.At(0, r) + grid.columns, &grid.At(0, grid.rows - 1 - r));
}

void InvertSamples(const SampleGrid& grid)
{
  // Negates around 32768: 32769 becomes 32767 and 32768 stays. Code 0 gives 65536, which wraps
  // back to 0.
  for (int64_t i = 0; i < grid.Count(); ++i) grid.samples[i] = static_cast<uint16_t>(65536 - grid.samples[i]);
}

// Surrounds the samples with three cells per side that repeat the nearest edge sample. The grid
// must not be empty, because the clamp below needs r - 1 to be at least 0; ApplyMatrixFilter
// checks this first.
std::vector<int32_t> BuildPaddedArray(const SampleGrid& grid)
{
  const int32_t c = grid.columns, r = grid.rows, pc = c + 6;
  std::vector<int32_t> a(size_t(pc) * size_t(r + 6), 0);
  auto cell = [&](int32_t x, int32_t y) -> int32_t& { return a[size_t(y) * pc + x]; };
  for (int32_t y = 0; y < r + 6; ++y) {
    const int32_t source = std::clamp(y - 3, 0, r - 1);
    for (int32_t x = 0; x < c; ++x) cell(x + 3, y) = grid.At(x, source);
    for (int32_t k = 0; k < 3; ++k) {
      cell(k, y) = cell(3, y);
      // The last sample column sits at c + 2, and k fills c + 5 down to c + 3 from it.
      cell(c + 5 - k, y) = cell(c + 2, y);
    }
  }
  return a;
}

namespace {

// The cells of kinds 0 to 9 in their sweep order: x 1 .. c + 4, y 1 .. r + 4.
template <typename Visit>
void SweepCells(int kind, int32_t c, int32_t r, Visit&& visit)
{
  // The outermost ring, 0 and c + 5 across, is never visited, so each visited cell has all eight
  // neighbours in the array. The order matters because visits write to the array that later visits
  // read.
  const int32_t xEnd = c + 4, yEnd = r + 4;
  switch (kind) {
    case 0:
      for (int32_t x = 1; x <= xEnd; ++x)
        for (int32_t y = 1; y <= yEnd; ++y) visit(x, y);
      break;
    case 1:
      for (int32_t x = 1; x <= xEnd; ++x)
        for (int32_t y = yEnd; y >= 1; --y) visit(x, y);
      break;
    case 3:
      for (int32_t y = 1; y <= yEnd; ++y)
        for (int32_t x = xEnd; x >= 1; --x) visit(x, y);
      break;
    case 4:
    case 7:
      // Diagonals of constant x - y from the bottom-left corner to the top-right one.
      for (int32_t d = 1 - yEnd; d <= xEnd - 1; ++d) {
        // Keeps x = y + d within 1 .. xEnd. With both ends at 5, d = -4 visits only (1, 5) and d =
        // 4 only (5, 1).
        const int32_t yLow = std::max(1, 1 - d), yHigh = std::min(yEnd, xEnd - d);
        if (kind == 4)
          for (int32_t y = yLow; y <= yHigh; ++y) visit(y + d, y);
        else
          for (int32_t y = yHigh; y >= yLow; --y) visit(y + d, y);
      }
      break;
    case 5:
    case 6:
      // Anti-diagonals of constant x + y from the bottom-right corner to the top-left one.
      for (int32_t s = xEnd + yEnd; s >= 2; --s) {
        // Keeps x = s - y within 1 .. xEnd; with both ends at 5, s = 10 visits only (5, 5).
        const int32_t yLow = std::max(1, s - xEnd), yHigh = std::min(yEnd, s - 1);
        if (kind == 5)
          for (int32_t y = yLow; y <= yHigh; ++y) visit(s - y, y);
        else
          for (int32_t y = yHigh; y >= yLow; --y) visit(s - y, y);
      }
      break;
    // Serves kinds 2, 8 and 9. The row-wise branch of SweepKind relies on this order for the same
    // results.
    default:
      for (int32_t y = 1; y <= yEnd; ++y)
        for (int32_t x = 1; x <= xEnd; ++x) visit(x, y);
      break;
  }
}

// Four 32-bit cells, or eight, handled as one value at any address; the compilers lower it to
// the vector unit.
typedef int32_t Int4 __attribute__((vector_size(16), __may_alias__, __aligned__(4)));
typedef uint32_t Uint8 __attribute__((vector_size(32), __may_alias__, __aligned__(4)));
// The lowered alignment matters: rows are addressed at any sample, and a load that assumes 16
// bytes could fault there.
typedef uint16_t Code8 __attribute__((vector_size(16), __may_alias__, __aligned__(2)));
inline Int4* Int4At(int32_t* p)
{
  return reinterpret_cast<Int4*>(p);
}
inline const Int4* Int4At(const int32_t* p)
{
  return reinterpret_cast<const Int4*>(p);
}

// One kind's weights and divisor as constants, so that each sweep compiles to plain additions and
// a division by a constant.
template <int Kind>
void SweepKind(int32_t* a, int64_t pc, int32_t c, int32_t r)
{
  constexpr std::array<int, 9> w = kKernels[Kind].weights;
  constexpr int divisor = kKernels[Kind].divisor;
  constexpr bool rowMajor = Kind == 2 || Kind == 8 || Kind == 9;  // SweepCells' default order
  // Of the present kernels only kind 8 meets this; its outer weights add up to 8 in size, equal to
  // its divisor.
  if constexpr (rowMajor && w[3] == 0 && w[4] == 0 && w[5] == 0) {
    // Nothing weighs the cell's own row: each cell of row y comes from row y - 1 as already
    // swept and row y + 1 as it was, never from its neighbours in the row, so the row is made
    // four cells at a time. The cells start as codes and every sum's weights add up to the
    // divisor in size, so no cell ever leaves -65535 .. 65535 and 32 bits hold each sum.
    constexpr auto size = [](int v) { return v < 0 ? -v : v; };
    static_assert(size(w[0]) + size(w[1]) + size(w[2]) + size(w[6]) + size(w[7]) + size(w[8]) <= divisor);
    const auto cell = [&](auto tl, auto tm, auto tr, auto bl, auto bm, auto br) {
      // Generic parameters let the same formula serve four cells at once and the single cells left
      // at the row's end, with the same truncating division.
      return (w[0] * tl + w[1] * tm + w[2] * tr + w[6] * bl + w[7] * bm + w[8] * br) / divisor;
    };
    const int32_t xEnd = c + 4, yEnd = r + 4;
    for (int32_t y = 1; y <= yEnd; ++y) {
      const int32_t* t = a + (y - 1) * pc;
      const int32_t* b = a + (y + 1) * pc;
      int32_t* m = a + y * pc;
      int32_t x = 1;
      // The block reads up to column x + 4 of the neighbour rows, so this limit keeps it within c
      // + 5, the last column.
      for (; x + 3 <= xEnd; x += 4)
        *Int4At(m + x) = cell(*Int4At(t + x - 1), *Int4At(t + x), *Int4At(t + x + 1), *Int4At(b + x - 1),
                              *Int4At(b + x), *Int4At(b + x + 1));
      for (; x <= xEnd; ++x) m[x] = cell(t[x - 1], t[x], t[x + 1], b[x - 1], b[x], b[x + 1]);
    }
    return;
  }
  SweepCells(Kind, c, r, [&](int32_t x, int32_t y) {
    // The pointers start at the left neighbour, so m[1] is the cell itself.
    const int32_t* t = a + (y - 1) * pc + x - 1;
    const int32_t* m = t + pc;
    const int32_t* b = m + pc;
    const int64_t sum = int64_t(w[0]) * t[0] + int64_t(w[1]) * t[1] + int64_t(w[2]) * t[2] + int64_t(w[3]) * m[0] +
                        int64_t(w[4]) * m[1] + int64_t(w[5]) * m[2] + int64_t(w[6]) * b[0] + int64_t(w[7]) * b[1] +
                        int64_t(w[8]) * b[2];
    a[y * pc + x] = Wrap32(sum / divisor);
  });
}

// Turns the run-time kind into the template argument SweepKind needs. A new kind needs a case
// here, or its cells stay unswept.
void RunMatrixKind(int kind, int32_t* a, int64_t pc, int32_t c, int32_t r)
{
  switch (kind) {
    case 0:
      SweepKind<0>(a, pc, c, r);
      break;
    case 1:
      SweepKind<1>(a, pc, c, r);
      break;
    case 2:
      SweepKind<2>(a, pc, c, r);
      break;
    case 3:
      SweepKind<3>(a, pc, c, r);
      break;
    case 4:
      SweepKind<4>(a, pc, c, r);
      break;
    case 5:
      SweepKind<5>(a, pc, c, r);
      break;
    case 6:
      SweepKind<6>(a, pc, c, r);
      break;
    case 7:
      SweepKind<7>(a, pc, c, r);
      break;
    case 8:
      SweepKind<8>(a, pc, c, r);
      break;
    case 9:
      SweepKind<9>(a, pc, c, r);
      break;
    default:
      break;
  }
}

}  // namespace

bool ApplyMatrixFilter(const uint16_t* work, const SampleGrid& grid, const MatrixFilterSettings& settings)
{
  if (grid.Empty()) return true;
  const int32_t c = grid.columns, r = grid.rows;
  const bool whole = settings.percent == 100.0f;
  const double p = settings.percent / 100.0;
  // Laplace reads `work`, so its result does not depend on the order of the cells, unlike the
  // sweeps below.
  if (settings.kind == kLaplaceKind) {
    const int32_t offset = static_cast<int32_t>(settings.offset);
    const int64_t stride = c;
    for (int32_t y = 1; y < r - 1; ++y)
      for (int32_t x = 1; x < c - 1; ++x) {
        const uint16_t* w = work + y * stride + x;
        // A flat area gives 0; a centre of 12 among four neighbours of 10 gives 40 - 48 = -8.
        const int32_t l = w[-stride] + w[stride] + w[-1] + w[1] - 4 * w[0];
        grid.At(x, y) = whole ? StoreCode(double(l) * settings.multiplier + offset)
                              : StoreCode(w[0] * (1.0 - p) + l * double(settings.multiplier) * p);
      }
    // The loops skip the outer ring, which has no full set of neighbours; it is copied from the
    // ring inside.
    ReplicateEdges(1, grid);
    return true;
  }
  // An unknown kind is refused before anything is written.
  if (!(settings.kind >= 0 && settings.kind < kMatrixKindCount) && settings.kind != kUserMatrixKind) return false;
  std::vector<int32_t> a = BuildPaddedArray(grid);
  const int64_t pc = c + 6;
  if (settings.kind == kUserMatrixKind) {
    int32_t weights[25] = {};
    int64_t norm = 0;
    for (int i = 0; i < 25; ++i) {
      const float e = settings.userMatrix ? settings.userMatrix[i] : 0.0f;
      // The range test keeps the cast defined and turns NaN into 0, as NaN fails both comparisons.
      // Fractions are cut: 1.9 counts as 1.
      weights[i] = e > -2.0e9f && e < 2.0e9f ? static_cast<int32_t>(e) : 0;
      norm += weights[i] < 0 ? -int64_t(weights[i]) : weights[i];
    }
    // A matrix of zeros would divide by zero; the cells then stay the plain samples and are still
    // scaled below.
    if (norm != 0) {
      for (int32_t y = 3; y < r + 3; ++y)
        for (int32_t x = 3; x < c + 3; ++x) {
          int64_t sum = 0;
          for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) sum += int64_t(weights[i * 5 + j]) * a[size_t((y + i - 2) * pc + x + j - 2)];
          // Written in place, so later cells see the results above and to the left. Dividing by
          // the sum of absolute weights keeps each cell within -65535 .. 65535, which also keeps
          // the 64-bit sum from overflowing.
          a[size_t(y * pc + x)] = Wrap32(sum / norm);
        }
    }
  } else {
    RunMatrixKind(settings.kind, a.data(), pc, c, r);
  }
  // With ordinary multipliers and offsets every result fits 64 bits and keeps its low 16 bits;
  // beyond them products saturate at 32 bits first.
  const double multiplier = settings.multiplier, offset = settings.offset;
  const bool ordinary = std::fabs(multiplier) <= 1.0e6 && std::fabs(offset) <= 1.0e9;
  const bool integral = std::trunc(multiplier) == multiplier && std::trunc(offset) == offset;
  // A negative factor works through wrapping: -1 becomes 0xFFFFFFFF, and a cell of 10 with offset
  // 0 gives 65526, the low 16 bits of -10.
  const uint32_t wholeFactor = integral && ordinary ? uint32_t(int64_t(multiplier)) : 0;
  const uint32_t wholeOffset = integral && ordinary ? uint32_t(int64_t(offset)) : 0;
  for (int32_t y = 0; y < r; ++y) {
    const int32_t* cells = a.data() + (y + 3) * pc + 3;
    const uint16_t* w = work + int64_t(y) * c;
    uint16_t* out = &grid.At(0, y);
    if (ordinary && whole && integral) {
      // Integral factors keep every step of the double arithmetic below exact, and a code
      // is the low 16 bits of the result: 32-bit wrapping arithmetic gives the same bits.
      int32_t x = 0;
      for (; x + 8 <= c; x += 8)
        *reinterpret_cast<Code8*>(out + x) =
            __builtin_convertvector(*reinterpret_cast<const Uint8*>(cells + x) * wholeFactor + wholeOffset, Code8);
      for (; x < c; ++x) out[x] = static_cast<uint16_t>(uint32_t(cells[x]) * wholeFactor + wholeOffset);
      continue;
    }
    // The product is cut to an integer before the offset is added: cell 3 with multiplier 0.5 and
    // offset 0.5 gives 1 + 0.5 and stores 1, not 2.
    if (ordinary && whole) {
      for (int32_t x = 0; x < c; ++x)
        out[x] =
            static_cast<uint16_t>(static_cast<int64_t>(double(static_cast<int64_t>(cells[x] * multiplier)) + offset));
      continue;
    }
    // Mixes with the source without the offset: source 100, cell 40, multiplier 2 and 50 percent
    // give 50 + 40 = 90.
    if (ordinary) {
      for (int32_t x = 0; x < c; ++x)
        out[x] = static_cast<uint16_t>(static_cast<int64_t>(w[x] * (1.0 - p) + cells[x] * multiplier * p));
      continue;
    }
    for (int32_t x = 0; x < c; ++x) {
      // Limiting the product first keeps the cast to int32_t in range: cell 1000 times 1.0e7
      // becomes 2147483647.
      const double scaled = std::min(std::max(cells[x] * multiplier, -2147483648.0), 2147483647.0);
      const double v = whole ? double(static_cast<int32_t>(scaled)) + offset : w[x] * (1.0 - p) + scaled * p;
      out[x] = StoreCode(v);
    }
  }
  // A partial blend keeps its own edge values.
  if (whole) ReplicateEdges(1, grid);
  return true;
}

}  // namespace quorra
