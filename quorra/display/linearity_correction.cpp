/*
 * Moves samples to the places a scanner calibration gives them, and sends atom-tracking values to
 * the controller. CorrectScannerLinearity works on a whole group: it checks each calibration,
 * takes one work block, and only then lets CorrectLinearity change samples. That function runs
 * CorrectLine along the rows into the work block and from there along the columns back into the
 * samples. SendAtomTrackingValues is independent of this and only parses, converts and sends.
 */
#include "display/linearity_correction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/message_boxes.h"

namespace quorra {

namespace {

// The scale of one axis, 0 when the calibration cannot give one.
double AxisScale(const LinearityAxis& axis, int n)
{
  const double d = n * axis.a1 + axis.a0;
  if (!std::isfinite(d) || d == 0.0) return 0.0;
  // With a1 = 0 and a0 = 0.5 the scale is 2 and each value keeps its place; a sum of 1.25 would
  // give 0.8 and is raised to 1. Usable results are therefore at least 1, which leaves 0 free to
  // mean refused.
  return std::max(1.0 / d, 1.0);
}

// Resamples one line of n values read with `stride` from `in` into `out` (same stride). Places
// that no source value reaches keep the value `out` already holds.
void CorrectLine(const uint16_t* in, uint16_t* out, int n, ptrdiff_t stride, const LinearityAxis& axis, double s)
{
  int last = 0;
  for (int x = 0; x < n; ++x) {
    const uint16_t v = in[(axis.fromEnd ? n - 1 - x : x) * stride];
    // With a0 = 0.8, a1 = 0.0004 and s = 1, the value at x = 101 moves to 84.88, truncated to 84.
    // Places are clamped to 0 and n - 1.
    const double place = (axis.a1 * x + axis.a0) * x * s;
    const int p = place <= 0.0 ? 0 : place >= n - 1 ? n - 1 : static_cast<int>(place);
    auto put = [&](int q) { out[(axis.fromEnd ? n - 1 - q : q) * stride] = v; };
    // A jump from place 5 to 8 writes the value to 6, 7 and 8, so stretching leaves no gaps. Where
    // several values share a place, the last one stays.
    if (p > last + 1)
      for (int q = last + 1; q <= p; ++q) put(q);
    else
      put(p);
    last = p;
    // Later values are not read once the end is reached, so they cannot overwrite the last place.
    if (p == n - 1) break;
  }
}

// A missing or unreadable text gives the fallback's value.
bool ParsedValue(const char* text, const char* fallback, float& value)
{
  return std::sscanf(text ? text : fallback, "%f", &value) == 1 || std::sscanf(fallback, "%f", &value) == 1;
}

}  // namespace

bool CorrectLinearity(uint16_t* samples, int columns, int rows, const LinearityAxis& x, const LinearityAxis& y)
{
  if (!samples || columns < 1 || rows < 1) return false;
  const size_t count = static_cast<size_t>(columns) * rows;
  std::unique_ptr<uint16_t[]> work(new (std::nothrow) uint16_t[2 * count]);
  return work && CorrectLinearity(samples, columns, rows, x, y, work.get());
}

bool CorrectLinearity(uint16_t* samples, int columns, int rows, const LinearityAxis& x, const LinearityAxis& y,
                      uint16_t* work)
{
  if (!samples || !work || columns < 1 || rows < 1) return false;
  const double sx = AxisScale(x, columns), sy = AxisScale(y, rows);
  if (sx == 0.0 || sy == 0.0) return false;
  const size_t count = static_cast<size_t>(columns) * rows;
  // The source copy, then the rows' result, both in the work block.
  uint16_t* source = work;
  uint16_t* rowsDone = work + count;
  std::copy(samples, samples + count, source);
  // Preset with the originals because CorrectLine leaves unreached places as they are.
  std::copy(samples, samples + count, rowsDone);
  for (int r = 0; r < rows; ++r)
    CorrectLine(&source[static_cast<size_t>(r) * columns], &rowsDone[static_cast<size_t>(r) * columns], columns, 1, x,
                sx);
  // The stride of `columns` walks down a column. Until here `samples` still holds the input, so
  // places this pass does not reach keep their uncorrected value.
  for (int c = 0; c < columns; ++c) CorrectLine(&rowsDone[c], samples + c, rows, columns, y, sy);
  // A single column has no neighbour to copy from. With two columns both end up with the left
  // sample.
  if (columns > 1) {
    for (int r = 0; r < rows; ++r) {
      uint16_t* row = samples + static_cast<size_t>(r) * columns;
      row[columns - 1] = row[columns - 2];
      row[0] = row[1];
    }
  }
  return true;
}

void CorrectScannerLinearity()
{
  int first = g_currentBuffer;
  FindGroupFirstBuffer(g_currentBuffer, first);
  const int32_t group = g_bufferTable[g_currentBuffer]->Group_id;
  // The group is taken as a run of consecutive buffers with the same Group_id, ended by the table
  // size or the buffer count.
  int last = first;
  while (last + 1 < MaxBuffers && last + 1 < LoadBufferCount() && g_bufferTable[last + 1]->Group_id == group) ++last;
  auto axes = [](const BufferRecord& r, LinearityAxis& x, LinearityAxis& y) {
    const float* c = r.calibration.values;
    x = LinearityAxis{c[kCalXSens0] * 0.0001, c[kCalXSens1] * 0.0001, r.collect_mode != 1};
    y = LinearityAxis{c[kCalYSens0] * 0.0001, c[kCalYSens1] * 0.0001, r.scan_dir != 0};
  };
  // Every buffer's calibration is checked before any buffer changes.
  for (int b = first; b <= last; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    LinearityAxis x, y;
    axes(r, x, y);
    if (AxisScale(x, r.samples_x) == 0.0 || AxisScale(y, r.samples_y) == 0.0) {
      ShowError(nullptr, "The scanner calibration of this buffer is zero: its linearity cannot be corrected.");
      return;
    }
  }
  // One work block for the whole group, sized by its largest buffer (imported buffers can be
  // larger than any live scan), taken before any buffer changes.
  uint64_t largest = 0;
  for (int b = first; b <= last; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    largest = std::max<uint64_t>(largest, static_cast<uint64_t>(r.samples_x) * static_cast<uint64_t>(r.samples_y));
  }
  std::unique_ptr<uint16_t[]> work;
  // Two copies of two-byte samples need 4 bytes per sample, so this bound keeps the byte size from
  // overflowing. Beyond it `work` stays null and the message below is shown.
  if (largest <= std::numeric_limits<size_t>::max() / 4) work.reset(new (std::nothrow) uint16_t[2 * largest]);
  if (!work) {
    ShowError(nullptr, "No global handle for temporary data");
    return;
  }
  for (int b = first; b <= last; ++b) {
    BufferRecord& r = *g_bufferTable[b];
    LinearityAxis x, y;
    axes(r, x, y);
    CorrectLinearity(r.samples, r.samples_x, r.samples_y, x, y, work.get());
  }
  MarkBuffersChanged(first, last);
  AutoAdjustDisplayWindow(*g_bufferTable[g_currentBuffer]);
  RedrawBufferWindow(g_currentBuffer, 1, 1);
  display().UpdateToolStates();
}

void SendAtomTrackingValues(const char* radiusText, const char* xGainText, const char* yGainText)
{
  float radius = 0.0f, xGain = 0.0f, yGain = 0.0f;
  ParsedValue(radiusText, "1000.0", radius);
  ParsedValue(xGainText, "0.001", xGain);
  ParsedValue(yGainText, "0.001", yGain);
  const float range = g_bufferTable[g_currentBuffer]->range_x;
  // A radius of 1000 with a range of 10000 gives 209715.
  const double dac = radius * 2097150.0 / range;
  // The limit on `dac` also keeps the cast to int32_t within range.
  if (range == 0.0f || !std::isfinite(dac) || std::fabs(dac) >= 2147483647.0) {
    ShowError(nullptr, "The scanner range of this buffer is zero: the atom-tracking values are not sent.");
    return;
  }
  // The gains travel as the bit patterns of their floats, not as rounded integers: 1.0 is sent as
  // 0x3F800000.
  g_controller->SendCommand47(static_cast<int32_t>(dac), std::bit_cast<int32_t>(xGain), std::bit_cast<int32_t>(yGain));
}

}  // namespace quorra
