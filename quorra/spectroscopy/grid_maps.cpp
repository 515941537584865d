/*
 * Reduces the curve of each grid cell to one number and writes it to the pixels of that cell in
 * the current image buffer. ComputeSpectroscopyMap checks the buffers, fetches cursor positions
 * from the live page, labels and scales the target, and then redraws it. ComputeMapData does the
 * per-pixel work, and for kinds without a fixed scale it runs twice: a scan finds the range of
 * values, then a second pass stores them with the resulting factor. The curves come from the
 * global grid array, and samples are written while the sample memory gate is held.
 */
#include "spectroscopy/grid_maps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "app/services.h"
#include "control/services.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/header_values.h"
#include "display/frame_tools.h"
#include "display/rendering.h"
#include "display/sample_values.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

int32_t g_spsMapKind = 0;

namespace {

bool Falling(const SpectroscopyPoint& p)
{
  return p.direction != 0;
}

// The grid's curves: N points each, behind one another in the grid array.
struct GridCurves {
  const SpectroscopyPoint* points = nullptr;
  int64_t capacity = 0;
  int32_t perCurve = 0;
  // Edge length of a grid cell in image pixels; ComputeMapData divides by it.
  int32_t step = 0;
  // With 100 points per curve and a capacity of 1000, curves 0 to 9 fit and curve 10 does not. The
  // 64-bit index keeps the product from overflowing 32 bits.
  bool Holds(int64_t curve) const { return perCurve > 0 && curve * perCurve + perCurve <= capacity; }
  const SpectroscopyPoint* Curve(int64_t curve) const { return points + curve * perCurve; }
};

GridCurves TheGrid()
{
  return {g_spsDataArray.points, g_spsDataArray.recordCount, g_gridSpectroscopy.points, g_spsDataArray.gridSize};
}

// Calibration of the grid buffer: half its Z range in nanometres and the codes per nanometre of
// a height map. A zero calibration gives a range of 0 and the scale 1.0 rather than a division.
float ZRangeOf(const BufferRecord& g)
{
  const float* cal = g.calibration.values;
  return 0.02f * cal[kCalScanPercent] * cal[kCalMaxZVolt];
}
float HalfZRangeNm(const BufferRecord& g)
{
  // The height kinds add this to x, so an x from -h to +h becomes 0 to 2h, which suits a map of
  // unsigned codes.
  return g.calibration.values[kCalZSens] * ZRangeOf(g) * 0.05f;
}
float ScaleOver(float numerator, float denominator)
{
  const float scale = denominator != 0.0f ? numerator / denominator : 1.0f;
  return std::isfinite(scale) && scale != 0.0f ? scale : 1.0f;
}

// The cursor positions of the live point-spectroscopy page on its buffer A; false while either
// cursor is unset.
bool CursorInterval(float& x1, float& x2)
{
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  // Both outputs are 0 whenever the result is false, and ComputeSpectroscopyMap relies on this
  // when it formats the names without testing the result.
  x1 = x2 = 0.0f;
  if (!page) return false;
  const int a = page->cursors[0], b = page->cursors[1];
  if (a < 0 || b < 0 || a >= kSpectroscopyBufferPoints || b >= kSpectroscopyBufferPoints) return false;
  x1 = page->buffers[0].points[a].x;
  x2 = page->buffers[0].points[b].x;
  return true;
}

// The first point of the curve that has reached x in its own sweep direction, -1 when none has.
int FirstReaching(const SpectroscopyPoint* p, int n, float x)
{
  // For x = 3.5, a rising 2, 3, 4, 5 gives index 2 (4), and a falling 5, 4, 3, 2 also gives index
  // 2 (3).
  for (int i = 0; i < n; ++i)
    if (p[i].valid && (Falling(p[i]) ? p[i].x <= x : p[i].x >= x)) return i;
  return -1;
}

// The lowest deflection on the rising part, starting from the first valid point's y; -1 when no
// rising point reached it.
int AdhesionIndex(const SpectroscopyPoint* p, int n)
{
  int found = -1;
  bool started = false;
  float minimum = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (!p[i].valid) continue;
    if (!started) {
      minimum = p[i].y;
      started = true;
    }
    // Equal minima move the result to the later point: rising y of 0, -2, -5, -5, -1 gives index
    // 3.
    if (!Falling(p[i]) && p[i].y <= minimum) {
      minimum = p[i].y;
      found = i;
    }
  }
  return found;
}

// Slope of the falling branch between its lowest point and its turn. k is the last point before
// the direction changes or an invalid point follows; j is the lowest falling point at or below 0,
// searched backwards from k. Both ends then move inwards where there is room: k = 10 and j = 4
// become 9 and 5. The result is 0 when there is no turn or no such point, and just the sign of dy
// when both x are equal.
float Stiffness(const SpectroscopyPoint* p, int n, float factor)
{
  int k = 0;
  for (int i = 0; i + 1 < n; ++i)
    if (!p[i + 1].valid || Falling(p[i + 1]) != Falling(p[i])) {
      k = i;
      break;
    }
  int j = k;
  float lowest = 0.0f;
  for (int i = k; i >= 0; --i)
    if (p[i].valid && Falling(p[i]) && p[i].y <= lowest) {
      lowest = p[i].y;
      j = i;
    }
  if (j + 1 < k) ++j;
  if (j < k - 1) --k;
  if (j >= k || k == 0) return 0.0f;
  const float dy = p[j].y - p[k].y;
  const float dx = p[j].x - p[k].x;
  if (dx == 0.0f) return static_cast<float>((dy > 0.0f) - (dy < 0.0f));
  return factor * dy / dx;
}

// The slope of ln y between lo and hi; false when a current is at or below 0 (no logarithm) or
// the points give no slope.
bool LogSlope(const SpectroscopyPoint& a, const SpectroscopyPoint& b, double& slope)
{
  if (!a.valid || !b.valid || a.y <= 0.0f || b.y <= 0.0f || a.x == b.x) return false;
  slope = (std::log(double(a.y)) - std::log(double(b.y))) / (double(a.x) - double(b.x));
  return true;
}

// Stiffness and the slope kinds multiply by factor; the height, adhesion voltage and average kinds
// ignore it. lo and hi must be valid indexes into the curve, as they are used without a check.
double CurveValue(int kind, const SpectroscopyPoint* p, int n, int lo, int hi, float h, float factor)
{
  switch (kind) {
    case kMapTrigger:
      // The trigger is the point where the sweep turns round, or the first invalid point if that
      // comes earlier.
      for (int i = 0; i + 1 < n; ++i)
        if (!p[i].valid || Falling(p[i]) != Falling(p[i + 1])) return h + p[i].x;
      return h;
    case kMapAdhesionZ: {
      const int i = AdhesionIndex(p, n);
      return i < 0 ? h : h + p[i].x;
    }
    case kMapAdhesionV: {
      const int i = AdhesionIndex(p, n);
      return i < 0 ? 0.0 : p[i].y;
    }
    case kMapStiffness:
      return Stiffness(p, n, factor);
    case kMapAverageCurrent: {
      if (lo > hi) return 0.0;
      double sum = 0.0;
      for (int i = lo; i <= hi; ++i) sum += p[i].y;
      // Both ends count: lo = 3 and hi = 5 average three points.
      return sum / (hi - lo + 1);
    }
    case kMapSlope: {
      const SpectroscopyPoint &a = p[lo], &b = p[hi];
      if (!a.valid || !b.valid || a.x == b.x) return 0.0;
      return (double(a.y) - double(b.y)) / (double(a.x) - double(b.x)) * factor;
    }
    case kMapLogSlope: {
      double d = 0.0;
      return LogSlope(p[lo], p[hi], d) ? d * factor : 0.0;
    }
    case kMapBarrierHeight: {
      double d = 0.0;
      // The factor is applied after squaring, so it scales the result linearly: a slope of 2 gives
      // 3.8 times the factor.
      return LogSlope(p[lo], p[hi], d) ? 0.95 * d * d * factor : 0.0;
    }
    default:
      return 0.0;
  }
}

bool IsCursorKind(int kind)
{
  // This relies on the four cursor kinds having consecutive values, 10 to 13.
  return kind >= kMapAverageCurrent && kind <= kMapBarrierHeight;
}
bool NamesTarget(int kind)
{
  return (kind >= kMapTrigger && kind <= kMapStiffness) || IsCursorKind(kind);
}
bool NeedsScan(int kind)
{
  // These kinds take their scale from the values found. The others have one beforehand: heights
  // and average current from the calibration, adhesion voltage from a constant.
  return kind == kMapStiffness || kind == kMapSlope || kind == kMapLogSlope || kind == kMapBarrierHeight;
}

// Scale, factor and prefix from the range of the values found.
void ScaleFromRange(double smallest, double largest, MapScale& out)
{
  out = MapScale{};
  if (largest == smallest) return;  // an even map keeps the plain scale 1.0
  const double m = std::fabs(largest) > std::fabs(smallest) ? largest : smallest;
  // The largest magnitude is mapped to 99% of the signed 16-bit range. For values from 0 to 0.05
  // this is 648,806 codes per unit; the range falls in the 'm' band, so values are multiplied by
  // 1000 and the scale becomes 648.8. The value 0.05 is then stored as 50 * 648.8, about 32,440.
  // In each band factor and scaleBy cancel, so the codes do not depend on the prefix.
  double scale = std::fabs(32768.0 / m) * 0.99;
  const double d = std::fabs(largest - smallest);
  struct Band {
    double below, factor;
    char prefix;
    double scaleBy;
  };
  static constexpr Band kBands[] = {
      {1e-7, 1e9, 'p', 1e-9}, {0.0001, 1e6, '\xB5', 1e-6}, {0.1, 1000.0, 'm', 0.001}, {100.0, 1.0, ' ', 1.0}};
  out.factor = 0.001f;
  out.prefix = 'k';
  double scaleBy = 1000.0;
  for (const Band& band : kBands)
    if (d < band.below) {
      out.factor = static_cast<float>(band.factor);
      out.prefix = band.prefix;
      scaleBy = band.scaleBy;
      break;
    }
  scale *= scaleBy;
  out.scale = static_cast<float>(scale);
}

std::string UnitOfSlope(char prefix, bool voltageSweep)
{
  // The slope's values are nanoamperes per unit times the factor: no factor means nA, 1000 pA.
  const char current = prefix == ' ' ? 'n' : prefix == 'm' ? 'p' : prefix;
  return FormatC("%cA/%s", current, voltageSweep ? "V" : "nm");
}

}  // namespace

int SpsMapKindOfTool(int tool)
{
  switch (tool) {
    case 246:
      return kMapAverageCurrent;
    case 247:
      return kMapTrigger;
    case 248:
      return kMapAdhesionZ;
    case 249:
      return kMapAdhesionV;
    case 250:
      return kMapStiffness;
    case 253:
      return kMapSlope;
    case 254:
      return kMapLogSlope;
    case 255:
      return kMapBarrierHeight;
    default:
      return -1;
  }
}

int FindSpectroscopyGridBuffer()
{
  if (!g_spsDataArray.points || g_spsDataArray.gridSize <= 0) return -1;
  for (int b = 0; b < std::clamp(g_bufferCount, 0, MaxBuffers); ++b) {
    const int32_t type = BufferAt(b).source_mode;
    if (type == 9 || type == 10) return b;
  }
  return -1;
}

// The scan changes nothing in the target and works without sample memory; a storing pass without
// that memory returns 0 and writes nothing. If a cell's curve lies outside the grid array, the
// pass stops there, and the pixels stored before it remain.
int ComputeMapData(int kind, int gridBuffer, int target, bool scanOnly, float factor, MapScale* scan)
{
  const GridCurves grid = TheGrid();
  const int n = grid.perCurve;
  if (!grid.points || grid.step <= 0 || !grid.Holds(0)) return kMapCurveOutsideGrid;
  const BufferRecord& g = BufferAt(gridBuffer);
  BufferRecord& t = BufferAt(target);

  int lo = 0, hi = 0;
  float x1 = 0.0f, x2 = 0.0f;
  if (IsCursorKind(kind) && CursorInterval(x1, x2)) {
    // The indexes are looked up in curve 0 and used for all cells, so the interval is the same
    // range of points in each curve. With a cursor unset both stay 0.
    lo = FirstReaching(grid.Curve(0), n, x1);
    hi = FirstReaching(grid.Curve(0), n, x2);
    if (lo < 0 || hi < 0) return kMapCursorUnreached;
    if (hi < lo) std::swap(lo, hi);
  }

  const float h = HalfZRangeNm(g);
  // Never past the target's memory: a target with fewer rows gets only its own rows.
  const int rows = std::min(g.samples_y, t.samples_y);
  const int columns = t.samples_x;
  const int cellsPerRow = columns / grid.step;
  if (!scanOnly && !t.samples) return 0;
  std::unique_lock<std::mutex> gate(g_sampleMemoryGate, std::defer_lock);
  if (!scanOnly) gate.lock();

  int64_t previous = -1;
  double value = 0.0, smallest = 0.0, largest = 0.0;
  bool first = true;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      // With 256 columns and a step of 64 there are 4 cells per row, so pixel x = 130, y = 70
      // belongs to curve 1 * 4 + 2 = 6.
      const int64_t c = int64_t(y / grid.step) * cellsPerRow + x / grid.step;
      if (!grid.Holds(c)) return kMapCurveOutsideGrid;
      // Neighbouring pixels of a cell share its value, so the curve is evaluated once per run of
      // pixels in a row and not per pixel.
      if (c != previous) {
        value = CurveValue(kind, grid.Curve(c), n, lo, hi, h, factor);
        if (!std::isfinite(value)) value = 0.0;  // a value without a code is stored as 0
        previous = c;
      }
      if (scanOnly) {
        smallest = first ? value : std::min(smallest, value);
        largest = first ? value : std::max(largest, value);
        first = false;
        continue;
      }
      uint32_t bits;
      const float v = static_cast<float>(value);
      // ValueToRawCode takes the float as its bit pattern, and memcpy copies it without breaking
      // the aliasing rules.
      std::memcpy(&bits, &v, sizeof bits);
      t.samples[int64_t(y) * columns + x] = static_cast<uint16_t>(ValueToRawCode(t, bits));
    }
  }
  if (scanOnly && scan) ScaleFromRange(smallest, largest, *scan);
  return 0;
}

void ComputeSpectroscopyMap()
{
  ClearImageSelection();
  const int g = FindSpectroscopyGridBuffer();
  if (g < 0) {
    ShowWarning(nullptr, "No SPS data found");
    return;
  }
  // The map is written into the current buffer, which would overwrite the grid buffer's own
  // samples.
  if (g == g_currentBuffer) {
    ShowWarning(nullptr, "The current buffer contains the SPS data!\nPlease select another buffer.");
    return;
  }
  const int kind = g_spsMapKind;
  SpectroscopyPage* page = g_spectroscopyPages[0];
  const GridCurves grid = TheGrid();
  if (!page || !page->buffers[0].points[0].valid) {
    // The first grid curve lets the operator place the cursors on the live page.
    if (page && grid.Holds(0)) {
      // The copy is limited to one half of the page's buffer, so a longer grid curve cannot spill
      // into the derived half.
      const int n = std::min(grid.perCurve, kMaxSweepPoints);
      std::copy(grid.points, grid.points + n, page->buffers[0].points);
      spectroscopy().RefreshPage(0);
    }
    if (IsCursorKind(kind)) {
      ShowWarning(nullptr, "Please select cursor positions in the spectroscopy window.");
      return;
    }
  }

  const int t = g_currentBuffer;
  BufferRecord& target = BufferAt(t);
  const BufferRecord& gridRecord = BufferAt(g);
  MapScale scale;
  // The scan uses a factor of 1.0 because the bands are chosen from unscaled values. Kinds that
  // skip it keep the default scale and factor of 1.0.
  if (NeedsScan(kind)) ComputeMapData(kind, g, t, true, 1.0f, &scale);
  if (NamesTarget(kind)) {
    float x1 = 0.0f, x2 = 0.0f;
    CursorInterval(x1, x2);
    const bool volts = g_spsDataArray.xUnit[0] == 'V';
    const double a = x1, b = x2;
    const char* along = volts ? "V" : "nm";
    std::string name, unit;
    float codesPerUnit = scale.scale;
    int32_t signedData = 1;
    // The 65536 codes are spread over the full height range, twice HalfZRangeNm: for a range of
    // 100 nm that is 655.36 codes per nanometre.
    const float heightScale =
        ScaleOver(65536.0f, gridRecord.calibration.values[kCalZSens] * ZRangeOf(gridRecord) * 0.1f);
    switch (kind) {
      case kMapTrigger:
      case kMapAdhesionZ:
        name = kind == kMapTrigger ? "Trigger" : "AdhesionZ";
        unit = "nm";
        codesPerUnit = heightScale;
        signedData = 0;
        break;
      case kMapAdhesionV:
        name = "AdhesionV";
        unit = "V";
        // At this scale 10 V gives 32767, the largest signed 16-bit code.
        codesPerUnit = 3276.7f;
        break;
      case kMapStiffness:
        name = "Stiffness";
        unit = FormatC("%c%s", scale.prefix, "V/nm");
        break;
      case kMapAverageCurrent:
        name = FormatC(volts ? "Average I %0.1f-%0.1fV" : "Average I %0.1f-%0.1fnm", a, b);
        unit = "nA";
        codesPerUnit = ScaleOver(65536.0f, gridRecord.calibration.values[kCalConversion] * 20.0f);
        break;
      case kMapSlope:
        name = FormatC(volts ? "SPS dI/dV %0.1f-%0.1f%s" : "SPS dI/ds %0.1f-%0.1f%s", a, b, along);
        unit = UnitOfSlope(scale.prefix, volts);
        break;
      case kMapLogSlope:
        name = FormatC(volts ? "SPS dlnI/dV %0.1f-%0.1f%s" : "SPS dlnI/ds %0.1f-%0.1f%s", a, b, along);
        unit = FormatC("%cA/%s", scale.prefix, along);
        break;
      default:
        name = FormatC(volts ? "CITS 0.95*SQR() %0.1f-%0.1f%s" : "BHIS 0.95*SQR() %0.1f-%0.1f%s", a, b, along);
        unit = FormatC("%cA/%s", scale.prefix, along);
        break;
    }
    CopyText(target.ExSourceLabel, name.c_str());
    CopyText(target.ExSourceZUnit, unit.c_str());
    target.ExSourceZFac = codesPerUnit;
    target.ExSourceZBiP = signedData;
    target.source_mode = kScriptDataType;
    target.ExSourceMode = -1;
    control().FillBufferTabs();
  }

  shell().SetWaitCursor(true);
  // The target's scale and sign flag are already set above when its samples are converted here.
  const int result = ComputeMapData(kind, g, t, false, scale.factor, nullptr);
  shell().SetWaitCursor(false);
  if (result == kMapCurveOutsideGrid) {
    ShowWarning(nullptr, "attempting to access SPS data out of bounds");
    return;
  }
  if (result == kMapCursorUnreached) {
    ShowWarning(nullptr, "SPS X interval out of range.\nReposition cursors in SPS diagram.");
    return;
  }
  target.partial_data = 0;
  // The map covers the whole image, so the full sample count is recorded as valid.
  StoreValidCount(target, target.samples_y * target.samples_x);
  MarkBuffersChanged(t, t);
  target.drawmode = kDrawRaw;
  display().UpdateOptimizingPage();
  MarkGroupRenderingChanged();
  AutoAdjustDisplayWindow(target);
  display().UpdateToolStates();
  RedrawBufferWindow(t, 1, 0);
  display().UpdateSignalLevelsPage();
  display().UpdateOptimizingPage();
}

}  // namespace quorra
