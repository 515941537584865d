/*
 * Turns the raw half of a spectroscopy buffer into its derived half and words the matching units
 * and axis labels. A combo code sets mode and sub-mode on the page; these choose the formula,
 * either for a single arriving point or for a whole curve. Both ways start from a slope, keep
 * slopes in the page's derivedWork table and then overwrite the derived y with the final value.
 * The whole-curve pass differs in using forward differences and a spike filter. Both also switch
 * the half that the page shows.
 */
#include "spectroscopy/derived_curves.h"

#include <algorithm>
#include <cmath>

#include "platform/cformat.h"
#include "spectroscopy/page_buffers.h"

namespace quorra {
namespace {

constexpr float kSpikeLimit = 100000.0f;

struct ModeCode {
  int mode;
  int subMode;  // -1 keeps the sub-mode
};
// The index is the combo code: code 2 is mode 3, and codes 3 to 9 are mode 2 with sub-modes 0 to
// 4, 6 and 7. Sub-mode 5 has no code, so DisplayModeCode(2, 5) gives 0.
constexpr ModeCode kModeCodes[10] = {{0, -1}, {1, -1}, {3, -1}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 6}, {2, 7}};

// Nominal positions of a buffer's points: derived values use these, not the stored x.
struct SweepAxis {
  float start;
  float step;       // (end - start) / n
  float slopeStep;  // negated for a falling curve
  bool falling;
  float end;
  float X(int i) const { return falling ? end - i * step : start + i * step; }
};

// The raw half's first point decides the direction for the whole buffer. With start 0, end 10 and
// n 10, a falling curve has X(0) = 10 and X(1) = 9 and a slope step of -1, so y going from 5 to 4
// gives a slope of +1, as it would on a rising curve.
SweepAxis AxisOf(const SpectroscopyPage& page, int buffer)
{
  const int n = PointsPerSweep(page);
  SweepAxis axis{};
  axis.start = page.output_low;
  axis.end = page.output_high;
  axis.step = (axis.end - axis.start) / static_cast<float>(n);
  axis.falling = page.buffers[buffer].points[0].direction == 1;
  axis.slopeStep = axis.falling ? -axis.step : axis.step;
  axis.falling = page.buffers[buffer].points[0].direction != 0;
  return axis;
}

// Values beyond 100,000 are spikes of a division by a near-zero value: the last kept value stands in.
class SpikeFilter {
 public:
  float operator()(float value)
  {
    if (std::fabs(value) <= kSpikeLimit) last_ = value;
    return last_;
  }
  float Last() const { return last_; }

 private:
  float last_ = 0.0f;
};

// A derived point carries the x, direction and valid word of its raw point.
void TakeRawPoint(SpectroscopyPoint& derived, const SpectroscopyPoint& raw)
{
  derived.x = raw.x;
  derived.direction = raw.direction;
  derived.valid = raw.valid;
}

// The raw curve shows the raw half, every derived mode the derived half; false for the raw curve.
bool ShowHalfOfMode(SpectroscopyPage& page, int mode)
{
  // This is a side effect on the page, and it happens even when the caller then returns because
  // the raw curve has nothing to derive.
  page.shownHalf = mode == 0 ? 0 : 1;
  return mode != 0;
}

}  // namespace

bool SetDisplayModeCode(SpectroscopyPage& page, int code)
{
  if (code < 0 || code > 9) return false;
  for (int c = 0; c < 3; ++c) {
    page.displayMode[c] = kModeCodes[code].mode;
    if (kModeCodes[code].subMode >= 0) page.displaySubMode[c] = kModeCodes[code].subMode;
  }
  return true;
}

int DisplayModeCode(int mode, int subMode)
{
  for (int code = 0; code < 10; ++code)
    if (kModeCodes[code].mode == mode && (kModeCodes[code].subMode < 0 || kModeCodes[code].subMode == subMode))
      return code;
  return 0;
}

void DisplayModeOfCode(int code, int& mode, int& subMode)
{
  // Unlike SetDisplayModeCode, an out-of-range code is clamped instead of refused: 12 reads as
  // code 9, mode 2 with sub-mode 7.
  code = std::clamp(code, 0, 9);
  mode = kModeCodes[code].mode;
  subMode = kModeCodes[code].subMode;
}

// Works on the newest point alone, so it looks back to index - 1 and does nothing for index 0. The
// slope goes into derivedWork at index + 1, where the call for the next point finds it as the
// previous slope; sub-mode 3 therefore needs the points to arrive in order.
void ComputeDerivedPoint(SpectroscopyPage& page, int buffer, int index)
{
  if (!IsSpectroscopyBuffer(buffer)) return;
  const int channel = std::clamp(page.selectedPlot, 0, 2);
  const int mode = page.displayMode[channel];
  const int subMode = page.displaySubMode[channel];
  if (!ShowHalfOfMode(page, mode)) return;
  const int i = index;
  if (i <= 0 || i >= kMaxSweepPoints) return;
  SpectroscopyPoint* raw = page.buffers[buffer].points;
  SpectroscopyPoint* derived = raw + kMaxSweepPoints;
  const bool valid = raw[i].valid != 0;
  if (valid) TakeRawPoint(derived[i], raw[i]);
  const SweepAxis axis = AxisOf(page, buffer);
  if (valid) derived[i].y = (raw[i].y - raw[i - 1].y) / axis.slopeStep;
  if (mode == 1) return;
  const float slope = derived[i].y;
  float* table = page.derivedWork;
  const float x = axis.X(i);
  // This is negative on a falling curve, so the differences below keep the sign of the swept axis.
  const float dx = x - axis.X(i - 1);
  const float y = raw[i].y;
  if (mode == 3) {
    table[i] = derived[i - 1].y;
    table[i + 1] = slope;
    if (valid && x != 0 && y != 0) derived[i].y = slope * x / y;
    return;
  }
  if (mode != 2) return;
  table[i + 1] = slope;
  switch (subMode) {
    case 0:
      if (valid) derived[i].y = (x == 0 || y == 0) ? 0.0f : slope * x / y;
      break;
    case 1:
      if (valid && y != 0) derived[i].y = slope / y;
      break;
    case 2:
      if (valid && x != 0) derived[i].y = slope / x;
      break;
    case 3:
      if (valid && dx != 0) derived[i].y = (slope - table[i]) / dx;
      break;
    case 4:
      if (valid && x != 0) derived[i].y = y / x;
      break;
    case 6:
    case 7:
      // The magnitudes are used so that negative values have a logarithm too; a zero on either
      // side has none and is skipped. From 2 to 4 over a dx of 0.1 the result is 0.693 / 0.1 =
      // 6.93.
      if (raw[i - 1].y != 0 && y != 0 && dx != 0) {
        derived[i].y = (std::log(std::fabs(y)) - std::log(std::fabs(raw[i - 1].y))) / dx;
        if (subMode == 7 && valid && derived[i].valid) derived[i].y *= derived[i].y;
      }
      break;
    default:
      break;
  }
}

void ComputeSlopeCurve(SpectroscopyPage& page, int buffer)
{
  if (!IsSpectroscopyBuffer(buffer)) return;
  const int n = PointsPerSweep(page);
  if (n < 2) return;  // a slope needs two points
  const SweepAxis axis = AxisOf(page, buffer);
  SpectroscopyPoint* raw = page.buffers[buffer].points;
  SpectroscopyPoint* derived = raw + kMaxSweepPoints;
  for (int j = 0; j <= n - 2; ++j)
    if (raw[j].valid) derived[j].y = (raw[j + 1].y - raw[j].y) / axis.slopeStep;
  // The last point has no successor and takes its neighbour's slope: y of 1, 3, 7 with a step of 1
  // gives 2, 4, 4.
  derived[n - 1].y = derived[n - 2].y;
}

void ComputeDerivedCurve(SpectroscopyPage& page, int buffer, int channel)
{
  if (!IsSpectroscopyBuffer(buffer)) return;
  channel = std::clamp(channel, 0, 2);
  const int mode = page.displayMode[channel];
  const int subMode = page.displaySubMode[channel];
  if (!ShowHalfOfMode(page, mode)) return;
  const int n = PointsPerSweep(page);
  SpectroscopyPoint* raw = page.buffers[buffer].points;
  SpectroscopyPoint* derived = raw + kMaxSweepPoints;
  for (int i = 0; i < n; ++i)
    if (raw[i].valid) TakeRawPoint(derived[i], raw[i]);
  ComputeSlopeCurve(page, buffer);
  if (mode == 1 || n < 2) return;
  float* table = page.derivedWork;
  // The slopes are copied out first because the loops below overwrite derived y, while sub-mode 3
  // still needs the slope at i + 1.
  for (int i = 0; i < n; ++i) table[i] = derived[i].y;
  const SweepAxis axis = AxisOf(page, buffer);
  SpikeFilter filter;
  if (mode == 3) {
    for (int i = 0; i < n; ++i) {
      if (!raw[i].valid) continue;
      const float x = axis.X(i);
      // A slope of 6 at x = 3 and y = 9 gives 6 * 3 / 9 = 2, the exponent of a square law. Where x
      // or y is 0, the last kept value is repeated.
      derived[i].y = (x != 0 && raw[i].y != 0) ? filter(table[i] * x / raw[i].y) : filter.Last();
    }
    return;
  }
  if (mode != 2) return;
  switch (subMode) {
    case 0:
    case 1:
    case 2:
    case 4:
      for (int i = 0; i < n; ++i) {
        if (!raw[i].valid) continue;
        const float x = axis.X(i);
        const float y = raw[i].y;
        // A zero x or y feeds 0 into the filter, so a spike right after it also becomes 0; the
        // other sub-modes repeat the earlier value instead.
        if (subMode == 0) derived[i].y = (x == 0 || y == 0) ? filter(0.0f) : filter(x * table[i] / y);
        if (subMode == 1) derived[i].y = y != 0 ? filter(table[i] / y) : filter.Last();
        if (subMode == 2) derived[i].y = x != 0 ? filter(table[i] / x) : filter.Last();
        if (subMode == 4) derived[i].y = x != 0 ? filter(y / x) : filter.Last();
      }
      break;
    case 3:
      for (int i = 0; i <= n - 2; ++i) {
        if (!raw[i].valid) continue;
        const float dx = axis.X(i + 1) - axis.X(i);
        derived[i].y = dx != 0 ? filter((table[i + 1] - table[i]) / dx) : filter.Last();
      }
      break;
    case 6:
    case 7:
      for (int i = 0; i <= n - 2; ++i) {
        const float dx = axis.X(i + 1) - axis.X(i);
        const float y0 = raw[i].y;
        const float y1 = raw[i + 1].y;
        derived[i].y = (y0 != 0 && y1 != 0 && dx != 0)
                           ? filter((std::log(std::fabs(y1)) - std::log(std::fabs(y0))) / dx)
                           : filter.Last();
      }
      if (subMode == 7) {
        // Squaring comes after the filter, so the spike limit applies to the plain logarithmic
        // slope: 2,000 passes and is stored as 4,000,000.
        for (int i = 0; i <= n - 2; ++i)
          if (raw[i].valid && derived[i].valid) derived[i].y *= derived[i].y;
      }
      break;
    default:
      break;
  }
}

// The unit follows from the formula: dividing by y cancels uY, and a second derivative or a square
// puts a superscript two on uX. Equal units cancel to a single space, not to an empty text. With
// nA and V, mode 2 gives "1/ V" for sub-mode 1 and "nA/ V\xB2" for sub-mode 3.
bool FormatDerivedUnit(std::string& out, int mode, int subMode, const std::string& uY, const std::string& uX)
{
  const bool same = uY == uX;
  switch (mode) {
    case 0:
      out = uY;
      return true;
    case 1:
      out = same ? " " : FormatC("%s/ %s", uY.c_str(), uX.c_str());
      return true;
    case 3:
      out = " ";
      return true;
    case 2:
      break;
    default:
      return false;
  }
  switch (subMode) {
    case 0:
      out = " ";
      return true;
    case 1:
    case 6:
      out = FormatC("1/ %s", uX.c_str());
      return true;
    case 2:
    case 3:
      out = same ? FormatC("1/ %s", uY.c_str()) : FormatC("%s/ %s\xB2", uY.c_str(), uX.c_str());
      return true;
    case 4:
      out = same ? " " : FormatC("%s/ %s", uY.c_str(), uX.c_str());
      return true;
    case 7:
      out = FormatC("1/ %s\xB2", uX.c_str());
      return true;
    default:
      return false;
  }
}

// The unit is inserted as passed in, so the caller must have built it for the same mode and
// sub-mode; "I", "V" and "nA/ V" in mode 1 give "dI/dV [nA/ V]".
bool FormatDerivedLabel(std::string& out, int mode, int subMode, const std::string& y, const std::string& x,
                        const std::string& unit)
{
  const char* Y = y.c_str();
  const char* X = x.c_str();
  const char* u = unit.c_str();
  switch (mode) {
    case 0:
      out = FormatC("%s [%s]", Y, u);
      return true;
    case 1:
      out = FormatC("d%s/d%s [%s]", Y, X, u);
      return true;
    case 3:
      out = FormatC("dln%s/dln%s [%s]", Y, X, u);
      return true;
    case 2:
      break;
    default:
      return false;
  }
  switch (subMode) {
    case 0:
      out = FormatC("d%s/d%s over %s/%s [%s]", Y, X, Y, X, u);
      return true;
    case 1:
      out = FormatC("d%s/d%s over %s [%s]", Y, X, Y, u);
      return true;
    case 2:
      out = FormatC("d%s/d%s over %s [%s]", Y, X, X, u);
      return true;
    case 3:
      out = FormatC("d\xB2%s/d%s\xB2 [%s]", Y, X, u);
      return true;
    case 4:
      out = FormatC("%s/%s [%s]", Y, X, u);
      return true;
    case 6:
      out = FormatC("dln%s/d%s [%s]", Y, X, u);
      return true;
    case 7:
      out = FormatC("(dln%s/d%s)\xB2 [%s]", Y, X, u);
      return true;
    default:
      return false;
  }
}

}  // namespace quorra
