/*
 * Changes buffer samples in place: level and flatten fits, the coded area filters and arithmetic
 * between buffers. The fits and most coded filters walk all buffer slots and work on those that
 * hold samples and that ScopeTakes accepts, while sharpening and arithmetic address their buffers
 * directly. For a coded filter, RunFilterEngine first copies the samples, then ApplyEngineCode
 * overwrites the buffer and uses that copy as the unfiltered input. Undo backup, contrast
 * adjustment and redraw are left to the caller.
 */
#include "analysis/filter_engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/area_filters.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "platform/message_boxes.h"
#include "platform/wait_cursor.h"

namespace quorra {

namespace {

constexpr uint8_t kHistogramOutdated = 15;

// The dimensions are tested as well as the pointer, so the loops below never build a grid or work
// copy from an empty buffer.
bool HoldsSamples(const BufferRecord& r)
{
  return r.samples && r.samples_x > 0 && r.samples_y > 0 && LoadValidCount(r) >= 1;
}

// Applies one engine code to one buffer; false when the image cannot take the filter.
bool ApplyEngineCode(BufferRecord& record, const uint16_t* work, const FilterRequest& q)
{
  // The grid refers to the record's own samples, so whatever is written through it changes the
  // buffer at once; work keeps the values from before the filter.
  const SampleGrid grid = GridOf(record);
  // Only the median cases use this region. For them parameter 2 means "inside the frame"; for
  // smoothing and high pass the same field is the period, and for the matrix filter its kind.
  const SampleRect region = q.parameter == 2 ? q.region : SampleRect::Whole(grid);
  bool marked = true;
  switch (q.code) {
    case kRotateCode:
      if (!RotateQuarterTurn(work, grid)) return false;
      marked = false;
      break;
    case kMirrorCode:
      MirrorRows(grid);
      marked = false;
      break;
    case kInvertCode:
      InvertSamples(grid);
      break;
    case kMedianXCode:
    case kMedianYCode:
      if (q.code == kMedianXCode)
        MedianAlongX(work, grid, region);
      else
        MedianAlongY(work, grid, region);
      ReplicateEdges(1, grid);
      // Blending comes last because it mixes the finished result, edges included, with the
      // untouched work copy according to percent.
      BlendWithWorkCopy(work, grid, q.percent);
      break;
    case kMedian3x3Code:
      Median3x3(work, grid, region);
      BlendWithWorkCopy(work, grid, q.percent);
      break;
    case kSmoothXCode:
    case kSmoothYCode:
    case kSmoothXYCode:
      // Each test excludes the opposite single-axis code, so the XY code passes both and the Y
      // pass runs on samples already smoothed along X.
      if (q.code != kSmoothYCode) SmoothAlongX(grid, q.parameter);
      if (q.code != kSmoothXCode) SmoothAlongY(grid, q.parameter);
      BlendWithWorkCopy(work, grid, q.percent);
      break;
    case kHighPassXCode:
    case kHighPassYCode:
    case kHighPassXYCode: {
      // The buffer holds the smoothed image after these passes; the loop below subtracts it from
      // the original in work.
      if (q.code != kHighPassYCode) SmoothAlongX(grid, q.parameter);
      if (q.code != kHighPassXCode) SmoothAlongY(grid, q.parameter);
      // At exactly 100 percent the difference is stored around mid-code: original 40000 and
      // smoothed 39000 give 1000 + 32768 = 33768. Below that, difference and original are
      // weighted: at 50 percent the same sample becomes 500 + 20000 = 20500.
      const bool whole = q.percent == 100.0f;
      const double p = q.percent / 100.0;
      for (int64_t i = 0; i < grid.Count(); ++i) {
        const int32_t difference = int32_t(work[i]) - int32_t(grid.samples[i]);
        grid.samples[i] =
            whole ? static_cast<uint16_t>(difference + 32768) : StoreCode(difference * p + work[i] * (1.0 - p));
      }
      marked = !whole;
      break;
    }
    case kMatrixCode: {
      MatrixFilterSettings m;
      m.kind = q.parameter;
      m.percent = q.percent;
      m.multiplier = q.weightA;
      m.offset = q.weightB;
      m.userMatrix = q.userMatrix;
      if (!ApplyMatrixFilter(work, grid, m)) return false;
      break;
    }
    default:
      marked = false;
      break;
  }
  if (marked) record.process_state = kHistogramOutdated;
  return true;
}

}  // namespace

// An eight-entry ring: a write to slot 7 moves the index back to 0, so the ninth code replaces the
// oldest. An index outside 0 to 7 is reset before it is used.
void PushFilterHistory(BufferRecord& record, uint8_t code)
{
  int32_t& index = record.filter_history_index;
  if (index < 0 || index > 7) index = 0;
  record.filter_history[index] = code;
  index = index + 1 == 8 ? 0 : index + 1;
}

SampleGrid GridOf(const BufferRecord& record)
{
  return {record.samples, record.samples_x, record.samples_y};
}

// Only the low byte counts, so a scope word that carries the contrast flag in its high byte, such
// as 0x0102, still selects the group. An unknown scope takes no buffer.
bool ScopeTakes(int scope, int buffer, int index)
{
  switch (scope & 0xFF) {
    case 1:
      return index == buffer;
    case 2:
      return BufferAt(index).Group_id == BufferAt(buffer).Group_id;
    case 3:
      return BufferAt(index).on_screen != 0;
    case 4:
      return true;
    default:
      return false;
  }
}

LevelOutcome LevelFlattenBuffers(const LevelRequest& request)
{
  LevelOutcome outcome;
  if (request.buffer < 0 || request.buffer >= MaxBuffers) return outcome;
  const bool lineByLine = request.mode == kFlattenLinesMode;
  // The history entry goes to the requested buffer alone, once per call, whatever the scope.
  PushFilterHistory(BufferAt(request.buffer), request.mode == kLevelSurfaceMode ? 'B' : '@');
  FitPointSelection selection = request.areas;
  selection.lineByLine = lineByLine;
  for (int index = 0; index < MaxBuffers; ++index) {
    BufferRecord& record = BufferAt(index);
    if (!HoldsSamples(record) || !ScopeTakes(request.scope, request.buffer, index)) continue;
    if (request.subtract && record.drawmode != 0) {
      record.drawmode = 0;
      ++outcome.switchedToRaw;
    }
    if (request.subtract) MarkBuffersChanged(index, index);
    const SampleGrid grid = GridOf(record);
    selection.validCount = LoadValidCount(record);
    selection.scannedBackwards = record.scan_dir != 0;
    // The mask is rebuilt for every buffer because size, valid count and scan direction can differ
    // within a scope.
    const std::vector<uint8_t> mask = BuildFitPointMask(grid.columns, grid.rows, selection);
    FitTables tables;
    const int result = LevelSamples(grid, mask.data(), lineByLine, request.xOrder, request.yOrder, request.lastTerm,
                                    request.subtract, tables);
    std::copy(std::begin(tables.xExponent), std::end(tables.xExponent), record.fit_terms_a);
    std::copy(std::begin(tables.yExponent), std::end(tables.yExponent), record.fit_terms_b);
    std::copy(std::begin(tables.coefficient), std::end(tables.coefficient), record.fit_coefficients);
    if (result != 0) {
      outcome.failed = true;
      ShowWarning(nullptr, "Fault generating fitting constants");
      // A failed surface fit ends the whole run and leaves later buffers untouched; a failed
      // line-by-line fit goes on to the next buffer.
      if (!lineByLine) break;
    }
  }
  return outcome;
}

int RunFilterEngine(int scope, int source, const FilterRequest& request)
{
  if (request.code == 0 || source < 0 || source >= MaxBuffers) return 1;
  WaitCursor wait;
  // Sharpening ignores the scope and returns before the loop, so it adds no history entry.
  if (request.code == kSharpenCode) {
    BufferRecord& record = BufferAt(source);
    if (record.samples) SharpenAlongX(GridOf(record), request.weightA, request.weightB);
    return 1;
  }
  std::vector<uint16_t> work;
  bool refused = false;
  for (int index = 0; index < MaxBuffers; ++index) {
    BufferRecord& record = BufferAt(index);
    if (!HoldsSamples(record) || !ScopeTakes(scope, source, index)) continue;
    const SampleGrid grid = GridOf(record);
    // Must precede ApplyEngineCode, which overwrites the samples. The vector is reused, so its
    // storage carries over between buffers.
    work.assign(grid.samples, grid.samples + grid.Count());
    PushFilterHistory(record, static_cast<uint8_t>(request.code));
    if (!ApplyEngineCode(record, work.data(), request)) refused = true;
  }
  // Reported once after the loop, however many buffers refused, and the others keep their filtered
  // result.
  if (refused)
    ShowWarning(nullptr,
                request.code == kRotateCode ? "Only square images can be rotated." : "This filter is not available.");
  return 1;
}

void BufferArithmetic(const ArithmeticRequest& q)
{
  const int last = std::max(g_bufferCount, 1) - 1;
  if (q.current < 0 || q.current > last) return;
  PushFilterHistory(BufferAt(q.current), kArithmeticHistoryCode);
  const int s1 = std::clamp(q.source1, 0, last), s2 = std::clamp(q.source2, 0, last);
  const int dst = std::clamp(q.destination, 0, last);
  // Skipped when the destination is itself an operand. For 'c' and 'x' the second source is not
  // read, so it does not count as one.
  if (dst != s1 && (q.op == 'c' || q.op == 'x' || dst != s2)) CopyGroupScanSettings(s1, dst, 1, false);
  const int low = std::min(s1, s2), high = std::max(s1, s2);
  // The region is indexed in each buffer by its own column count: keep it inside all of them.
  SampleRect region = q.region;
  for (int index : {s1, s2, dst}) region = ClampToGrid(region, GridOf(BufferAt(index)));
  if (q.op == 'a')
    for (int index = low; index <= high; ++index) region = ClampToGrid(region, GridOf(BufferAt(index)));
  if (region.Empty() || !BufferAt(dst).samples) return;
  // Bipolar codes are taken relative to 32768, which is added back on storing: 33000 - 32800
  // becomes 232 - 32 = 200, stored as 32968. Unipolar differences and quotients are raised by k
  // instead: 1000 - 1500 is stored as 32267.
  const int32_t centre = q.bipolar ? 32768 : 0;
  const double k = q.bipolar ? 0.0 : 32767.0;
  auto value = [&](int index, int32_t x, int32_t y) { return int32_t(GridOf(BufferAt(index)).At(x, y)) - centre; };
  const SampleGrid out = GridOf(BufferAt(dst));
  // Each result depends only on samples at the same position, read before the write, so the
  // destination may also be a source.
  for (int32_t y = region.y0; y < region.y1; ++y)
    for (int32_t x = region.x0; x < region.x1; ++x) {
      const int32_t a = value(s1, x, y);
      double result;
      switch (q.op) {
        case '+':
          result = double(a) + value(s2, x, y);
          break;
        case '-':
          result = double(a) - value(s2, x, y) + k;
          break;
        case '*':
          result = double(a) * value(s2, x, y);
          break;
        case '/': {
          const int32_t b = value(s2, x, y);
          // A zero divisor yields 0 without k, hence code 0 for unipolar and 32768 for bipolar
          // data.
          result = b == 0 ? 0.0 : double(a) / b + k;
          break;
        }
        case 'x':
          result = double(a) * q.factor;
          break;
        case 'c':
          result = a;
          break;
        case 'a': {
          int64_t sum = 0;
          for (int index = low; index <= high; ++index) sum += value(index, x, y);
          // The mean of the buffers is an integer division that truncates toward zero.
          // NOLINTNEXTLINE(bugprone-integer-division)
          result = double(sum / (high - low + 1));
          break;
        }
        default:
          // An unknown operator leaves at the first sample, before anything is stored or the
          // histogram is marked outdated.
          return;
      }
      out.At(x, y) = StoreCode(result + centre);
    }
  BufferAt(dst).process_state = kHistogramOutdated;
}

}  // namespace quorra
