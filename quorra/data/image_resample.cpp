// Enlarging and reducing images between the size stored in a file and the size of a buffer.
#include <algorithm>
#include <vector>

#include "data/data_file.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

// Linear interpolation of n source values (stride apart) onto m destination values (stride
// apart), the end points meeting.
void InterpolateLine(const double* source, int n, double* destination, int m)
{
  // A single destination value would make m - 1 zero in the division below, and a single source
  // value has no neighbour to blend with, so the first value is repeated instead.
  if (m == 1 || n == 1) {
    for (int j = 0; j < m; ++j) destination[j] = source[0];
    return;
  }
  for (int j = 0; j < m; ++j) {
    // With n = 3 and m = 5, j = 3 gives pos = 3 * 2 / 4 = 1.5, so i = 1 and t = 0.5: the mean of
    // source[1] and source[2].
    const double pos = static_cast<double>(j) * (n - 1) / (m - 1);
    int i = static_cast<int>(pos);
    // The last j lands on n - 1. Stepping back to n - 2 makes t equal 1, which yields the last
    // source value without reading source[n].
    if (i >= n - 1) i = n - 2;
    const double t = pos - i;
    destination[j] = source[i] * (1.0 - t) + source[i + 1] * t;
  }
}

uint16_t ToCode(double v)
{
  // Both limits are applied before the cast, because converting a double outside the range of
  // uint16_t is undefined.
  if (v <= 0.0) return 0;
  if (v >= 65535.0) return 65535;
  // v is positive here: adding a half rounds it.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  return static_cast<uint16_t>(v + 0.5);
}

}  // namespace

// Enlarges the selected area in two passes, rows first and then columns. The values between them
// stay in double, so rounding happens once, in ToCode. The corners are inclusive and may come in
// either order. A size below 1 returns silently; any other refused parameter shows a warning, and
// in both cases the destination is left untouched. The source's row count is not passed in, so the
// caller must keep y1 inside the image.
void ExpandImage(const uint16_t* source, int32_t sourceColumns, uint16_t* destination, int32_t destinationColumns,
                 int32_t destinationRows, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const int rows = y1 - y0 + 1;
  const int columns = x1 - x0 + 1;
  if (rows < 1 || columns < 1 || destinationColumns < 1 || destinationRows < 1) return;

  // Along each row: the selected columns of every selected row onto destinationColumns.
  const char* rowError = nullptr;
  std::string rowText;
  if (destinationColumns > kMaxExpandSize)
    rowError = "Error in 'expand' parameter: NewSamplesPerLine";
  else if (sourceColumns > kMaxExpandSize)
    rowError = "Error in 'expand' parameter: OldSamplesPerLine";
  else if (x0 < 0 || x1 >= kMaxExpandSize || x1 >= sourceColumns)
    rowError = "Error in 'expand' parameter: Column_x or Column_x1";
  std::vector<double> stage(static_cast<size_t>(rows) * destinationColumns, 0.0);
  // Marks the rows the first pass has filled. The column pass does not run unless all are set, so
  // a partly filled stage never reaches the destination.
  std::vector<bool> rowDone(static_cast<size_t>(rows), false);
  std::vector<double> line(static_cast<size_t>(columns));
  for (int y = y0; y <= y1 && !rowError; ++y) {
    if (y < 0 || y >= kMaxExpandSize) {
      rowText = FormatC("Error in 'expand' parameter: Row %i", y);
      break;
    }
    // The product is formed in 64 bits so that a large row number times the row length cannot
    // overflow; x0 then moves to the first selected column.
    const uint16_t* row = source + static_cast<int64_t>(y) * sourceColumns + x0;
    for (int i = 0; i < columns; ++i) line[i] = row[i];
    InterpolateLine(line.data(), columns, &stage[static_cast<size_t>(y - y0) * destinationColumns], destinationColumns);
    rowDone[y - y0] = true;
  }
  if (rowError)
    ShowWarning(nullptr, rowError);
  else if (!rowText.empty())
    ShowWarning(nullptr, rowText.c_str());

  // Along each column: the expanded rows onto destinationRows.
  const char* columnError = nullptr;
  std::string columnText;
  if (destinationRows > kMaxExpandSize)
    columnError = "Error in 'expand_one_column' parameter: NewNumberRows";
  else if (destinationColumns > kMaxExpandSize)
    columnError = "Error in 'expand_one_column' parameter: SamplesPerLine";
  else if (y0 < 0 || y1 >= kMaxExpandSize)
    columnError = "Error in 'expand_one_column' parameter: Row_y or Row_y1";
  else if (std::find(rowDone.begin(), rowDone.end(), false) != rowDone.end())
    return;
  std::vector<double> column(static_cast<size_t>(rows));
  std::vector<double> out(static_cast<size_t>(destinationRows));
  for (int x = 0; x < destinationColumns && !columnError; ++x) {
    if (x >= kMaxExpandSize) {
      columnText = FormatC("Error in 'expand_one_column' parameter: Column %i", x);
      break;
    }
    // A column's values lie destinationColumns apart in stage, while InterpolateLine reads
    // neighbours one apart, so they are gathered into a contiguous line first.
    for (int i = 0; i < rows; ++i) column[i] = stage[static_cast<size_t>(i) * destinationColumns + x];
    InterpolateLine(column.data(), rows, out.data(), destinationRows);
    for (int j = 0; j < destinationRows; ++j)
      destination[static_cast<int64_t>(j) * destinationColumns + x] = ToCode(out[j]);
  }
  if (columnError)
    ShowWarning(nullptr, columnError);
  else if (!columnText.empty())
    ShowWarning(nullptr, columnText.c_str());
}

// Reduces an image by averaging: each source sample falls into exactly one destination column,
// then each averaged row into exactly one destination row. Sizes below 1 return without touching
// the destination.
void ShrinkImage(const uint16_t* source, int32_t sourceColumns, int32_t sourceRows, uint16_t* destination,
                 int32_t destinationColumns, int32_t destinationRows)
{
  if (sourceColumns < 1 || sourceRows < 1 || destinationColumns < 1 || destinationRows < 1) return;
  // Along rows: each source sample adds to the destination column i * d / s.
  std::vector<double> stage(static_cast<size_t>(sourceRows) * destinationColumns, 0.0);
  std::vector<int> hits(static_cast<size_t>(destinationColumns), 0);
  // Going from 5 columns to 2, i * 2 / 5 gives 0, 0, 0, 1, 1, so the counts are 3 and 2. The
  // counts are the same for every row and are therefore worked out once. The summing loop must use
  // the same formula, or sums and counts would no longer belong together.
  for (int i = 0; i < sourceColumns; ++i) ++hits[static_cast<int64_t>(i) * destinationColumns / sourceColumns];
  for (int y = 0; y < sourceRows; ++y) {
    double* out = &stage[static_cast<size_t>(y) * destinationColumns];
    const uint16_t* row = source + static_cast<int64_t>(y) * sourceColumns;
    for (int i = 0; i < sourceColumns; ++i) out[static_cast<int64_t>(i) * destinationColumns / sourceColumns] += row[i];
    for (int j = 0; j < destinationColumns; ++j) {
      // A column that received no sample, as happens when the destination is wider than the
      // source, stays 0 and is not divided by zero.
      if (hits[j]) out[j] /= hits[j];
    }
  }
  // Along columns, the same.
  std::vector<double> sums(static_cast<size_t>(destinationRows) * destinationColumns, 0.0);
  std::vector<int> rowHits(static_cast<size_t>(destinationRows), 0);
  for (int y = 0; y < sourceRows; ++y) {
    const int64_t j = static_cast<int64_t>(y) * destinationRows / sourceRows;
    ++rowHits[j];
    for (int x = 0; x < destinationColumns; ++x)
      sums[static_cast<size_t>(j) * destinationColumns + x] += stage[static_cast<size_t>(y) * destinationColumns + x];
  }
  for (int j = 0; j < destinationRows; ++j) {
    for (int x = 0; x < destinationColumns; ++x) {
      const double v = rowHits[j] ? sums[static_cast<size_t>(j) * destinationColumns + x] / rowHits[j] : 0.0;
      // A mean of 16-bit codes always fits the type again. The cast drops the fraction, so 10.9
      // becomes 10, where ToCode would give 11.
      destination[static_cast<int64_t>(j) * destinationColumns + x] = static_cast<uint16_t>(v);
    }
  }
}

// Enlarges an area of one buffer to fill another. The result is 1 whether or not anything was
// drawn.
int ResampleArea(const BufferRecord& source, BufferRecord& destination, float left, float top, float right,
                 float bottom)
{
  int x0 = static_cast<int>(left);
  int x1 = static_cast<int>(right);
  int y0 = static_cast<int>(top);
  int y1 = static_cast<int>(bottom);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  // Clipping to the source image meets ExpandImage's need for columns and rows that exist.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, source.samples_x - 1);
  y1 = std::min(y1, source.samples_y - 1);
  // The corners are inclusive, so a difference above 10 means at least 12 columns and 12 rows: 0
  // to 10 is refused, 0 to 11 is taken. A smaller area, or a buffer without samples, leaves the
  // destination as it was.
  if (source.samples && destination.samples && x1 - x0 > 10 && y1 - y0 > 10) {
    ExpandImage(source.samples, source.samples_x, destination.samples, destination.samples_x, destination.samples_y, x0,
                y0, x1, y1);
  }
  return 1;
}

}  // namespace quorra
