/*
 * Turns point indexes, plot positions and live readings into cursors, markers and texts, and moves
 * parameters by their scroll bars. A cursor is an index within the sweep: read-outs, cursor lines
 * and printed markers take x at that index but y at ShiftedIndex, which adds first_channel and
 * wraps around. Searches by x and cursor steps use the first half of the current letter's buffer,
 * while picking and read-outs use the half being shown. Computing a baseline, scrolling a bar and
 * toggling an overlay write to the page; the other functions return their results for the caller
 * to store.
 */
#include "spectroscopy/page_cursors.h"

#include <algorithm>
#include <cmath>

#include "control/controller_state.h"
#include "platform/cformat.h"
#include "platform/number_format.h"
#include "platform/number_text.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {
namespace {

// Points at the first half of the current letter's first-channel buffer, whatever half is shown
// and whatever plot is selected.
const SpectroscopyPoint* CurrentRawPoints(const SpectroscopyPage& page)
{
  return page.buffers[std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1)].points;
}

bool SegmentContains(float a, float b, float x)
{
  return std::min(a, b) <= x && x <= std::max(a, b);
}

// FindPointByX among the points that `counts` admits.
template <typename Counts>
int FindPointAmong(const SpectroscopyPage& page, float x, Counts counts)
{
  // A point within 1e-5 of x wins at once. Failing that, the first pair of admitted neighbours
  // enclosing x decides, and the nearer of the two is taken: between 1.0 and 1.5, x = 1.2 takes
  // the first and 1.25, a tie, the second.
  const int n = PointsPerSweep(page);
  const SpectroscopyPoint* p = CurrentRawPoints(page);
  for (int i = 0; i < n; ++i)
    if (counts(p[i]) && std::fabs(p[i].x - x) < 1e-5f) return i;
  for (int i = 0; i + 1 < n; ++i) {
    if (!counts(p[i]) || !counts(p[i + 1])) continue;
    const float a = p[i].x, b = p[i + 1].x;
    if ((a <= x && x < b) || (b <= x && x < a)) return std::fabs(x - b) <= std::fabs(x - a) ? i + 1 : i;
  }
  // With no match the last index comes back, not -1, so a caller cannot tell a miss from a hit
  // there.
  return n - 1;
}

// Of two candidates the one whose y is nearer yv; a tie takes the second.
int NearerInY(const SpectroscopyPoint* p, int first, int second, float yv)
{
  return std::fabs(p[first].y - yv) < std::fabs(p[second].y - yv) ? first : second;
}

std::string LiveValueWithUnit(float value, const std::string& unit)
{
  char text[kNumberTextSize];
  FormatNiceValue(&value, text);
  return std::string(text) + " " + unit;
}

float DividedByScale(float value, float by)
{
  return by != 0 ? value / by : value;
}

}  // namespace

// The second half begins kMaxSweepPoints after the first, however few points the sweep has. The
// buffer number is clamped, so the pointer lies within the page's buffers.
const SpectroscopyPoint* ShownPoints(const SpectroscopyPage& page, int buffer)
{
  return page.buffers[std::clamp(buffer, 0, kSpectroscopyBuffers - 1)].points + (page.shownHalf ? kMaxSweepPoints : 0);
}

// With 200 points and first_channel 50, index 180 is stored at 230 % 200 = 30. An index outside
// the sweep gives -1, which callers must test before using it.
int ShiftedIndex(const SpectroscopyPage& page, int index)
{
  const int n = PointsPerSweep(page);
  if (index < 0 || index >= n) return -1;
  // The stored curve of a wrapping buffer begins at first_channel; never read past its n points.
  return (index + std::clamp(page.first_channel, 0, n - 1)) % n;
}

int FindPointByX(const SpectroscopyPage& page, float x)
{
  return FindPointAmong(page, x, [](const SpectroscopyPoint& p) { return p.valid != 0; });
}

// Both neighbours of a pair must carry the direction, so the pair at the turn of a cycle sweep,
// one point each way, is not used.
int FindPointByXAndDirection(const SpectroscopyPage& page, float x, int direction)
{
  return FindPointAmong(page, x, [direction](const SpectroscopyPoint& p) {
    return p.valid != 0 && static_cast<int>(p.direction) == direction;
  });
}

// Collects up to two segments that contain xv, each named by its first point, and lets yv choose
// between them. For x of 0, 1, 2, 1, 0 and xv = 0.5 the candidates are 0 and 3. Gives -1 when the
// curve does not reach xv.
int PickPointAt(const SpectroscopyPage& page, int buffer, float xv, float yv)
{
  const int n = PointsPerSweep(page);
  const SpectroscopyPoint* p = ShownPoints(page, buffer);
  int candidates[2] = {-1, -1};
  int found = 0;
  int i = 0;
  for (; i + 1 < n && found < 2; ++i)
    if (p[i].valid && p[i + 1].valid && SegmentContains(p[i].x, p[i + 1].x, xv)) candidates[found++] = i;
  // Loop and cycle sweeps cross the same x twice; the scan that ran to the end also takes the
  // last point when it lies exactly at xv.
  if (found < 2 && i == n - 1 && p[i].valid && p[i].x == xv) candidates[found++] = i;
  if (found == 0) return -1;
  return found == 1 ? candidates[0] : NearerInY(p, candidates[0], candidates[1], yv);
}

// Scans from both ends, taking the near point of each segment met. For x of 0, 1, 2, 1, 0 and xv =
// 0.5 the forward scan gives 0 and the backward scan 4; yv picks the winner and other receives the
// loser. On a sweep that crosses once, the two are the ends of one segment.
int FindNearestCrossing(const SpectroscopyPage& page, int buffer, float xv, float yv, int& other)
{
  other = -1;
  const int n = PointsPerSweep(page);
  const SpectroscopyPoint* p = ShownPoints(page, buffer);
  auto crosses = [&](int i) { return p[i].valid && p[i + 1].valid && SegmentContains(p[i].x, p[i + 1].x, xv); };
  int forward = -1, backward = -1;
  for (int i = 0; i + 1 < n && forward < 0; ++i)
    if (crosses(i)) forward = i;
  if (forward < 0) return -1;
  for (int i = n - 2; i >= 0 && backward < 0; --i)
    if (crosses(i)) backward = i + 1;
  if (backward < 0 || backward == forward) return forward;
  const int winner = NearerInY(p, forward, backward, yv);
  other = winner == forward ? backward : forward;
  return winner;
}

// The step runs with the index where the point's direction is 1 and against it otherwise. Running
// off either end lands on the opposite end point, however large the step. The range test comes
// before p[index] is read, so a cursor outside the curve is allowed.
int StepCursorIndex(const SpectroscopyPage& page, int index, int delta)
{
  const int n = PointsPerSweep(page);
  const SpectroscopyPoint* p = CurrentRawPoints(page);
  const int s = (index >= 0 && index < n && p[index].direction == 1) ? 1 : -1;
  const int next = index + delta * s;
  if (next < 0) return n - 1;
  return next >= n ? 0 : next;
}

// An index outside the sweep gives an empty read-out. With a baseline of A = 2 and B = 1, a point
// at x = 3 and y = 10 reads 10 - 7 = 3.
PageCursorReadout MakeCursorReadout(const SpectroscopyPage& page, int buffer, int index)
{
  const int shifted = ShiftedIndex(page, index);
  if (shifted < 0) return {};
  const SpectroscopyPoint* p = ShownPoints(page, buffer);
  const float x = p[index].x;
  float y = p[shifted].y;
  if (page.baseline_rel && page.baserel_cursor) y -= page.baselineA * x + page.baselineB;
  ZeroIfBelow(&y, 0.001f);
  return {FormatC("%4.3f", double(x)), FormatC("%4.3f", double(y)), p[index].direction ? "d" : "u"};
}

// Points (1, 2) and (3, 8) give slope 3 and b = 8 - 9 = -1. When the cursors share an x or one
// lies outside the sweep, a and b keep their earlier values.
bool ComputeCursorLine(const SpectroscopyPage& page, int buffer, int left, int right, float& a, float& b)
{
  const int l = ShiftedIndex(page, left), r = ShiftedIndex(page, right);
  if (l < 0 || r < 0) return false;
  const SpectroscopyPoint* p = ShownPoints(page, buffer);
  const float dx = p[right].x - p[left].x;
  if (dx == 0) return false;
  const float slope = (p[r].y - p[l].y) / dx;
  // The intercept uses the slope before a small one is flattened to 0 below, so b still belongs to
  // the line actually measured.
  b = p[r].y - slope * p[right].x;
  a = std::fabs(slope) < 0.001f ? 0.0f : slope;
  return true;
}

std::string LineEquationText(float a, float b)
{
  return b > 0 ? FormatC("%0.3fx+%0.2f", double(a), double(b)) : FormatC("%0.3fx %0.2f", double(a), double(b));
}

bool ComputeBaseline(SpectroscopyPage& page, int buffer, int left, int right)
{
  // The cursors are remembered even when no line can be computed; the earlier baseline then stays
  // in force.
  page.baselineCursors[0] = left;
  page.baselineCursors[1] = right;
  return ComputeCursorLine(page, buffer, left, right, page.baselineA, page.baselineB);
}

const char* PlotCaption(int layout, int channel)
{
  if (channel == 2) return "Top:3rd Ch";
  if (channel == 1) return layout == 2 ? "Top:2nd Ch" : "Center:2nd Ch";
  return "Bottom:1st Ch";
}

SweepButtonStates ComputeSweepButtons(const SpectroscopyPage& page, const SweepButtonContext& context)
{
  SweepButtonStates s;
  const bool running = page.sweepRunning != 0;
  if (context.viewMode || page.viewOnly) return s;
  if (context.acModeSweep) {
    if (!context.acConnected) return s;
    if (context.acRunning)
      s.stop = running;
    else
      s.start = !running;
    return s;
  }
  // Tested before the grid scan, so that a running sweep can still be stopped while an image is
  // being scanned.
  if (running) {
    s.stop = true;
    return s;
  }
  if (context.imageCarriesSpectra && context.scanning) {
    s.cont = -1;  // a grid scan owns the page's sweeps
    return s;
  }
  s.start = true;
  s.cont = page.slowSweep && !page.sweepDone ? 1 : 0;
  return s;
}

std::string LiveXText(const SpectroscopyPage& page, float zBiasInUnit)
{
  const char* code = page.profile.codes[4];
  const char* output1 = page.profile.codes[1];
  float value;
  if (code[0] == 'F') {
    value = page.sweep.liveReadings[0];
    if (page.pageKind == 1) value = DividedByScale(value, page.scaleFactors[7]);
  } else if (code[0] == 'S') {
    const bool zOutput = (output1[0] == 'S' && output1[1] == '2') || (output1[1] >= '4' && output1[1] <= '6');
    // The z bias is shown for output S2, and also for any output whose second character is 4, 5 or
    // 6, whatever its first.
    value = zOutput ? zBiasInUnit : GetOutput1Value(page);
  } else {
    value = code[1] == '1' ? GetOutput1Value(page) : code[1] == '2' ? page.controlValues[5] : page.controlValues[8];
  }
  return LiveControlText(page, 4, value);
}

std::string LiveControlText(const SpectroscopyPage& page, int control, float value)
{
  return LiveValueWithUnit(value, GetUnitText(page, control));
}

bool LiveYValue(const SpectroscopyPage& page, float& value)
{
  const char* code = page.profile.codes[kFirstInputControl];
  const float scale = page.scaleFactors[kFirstInputControl];
  if (code[0] != 'S') {
    value = DividedByScale(page.sweep.liveReadings[1], scale);
    return true;
  }
  const MeterState meter = ReadMeterState();
  switch (code[1]) {
    case '1':
      value = GetUnitText(page, kFirstInputControl)[0] == 'V' ? meter.servoInputVoltage : meter.servoSignal;
      return true;
    case '2':
      value = ChannelReading(page, 5);
      return true;
    case '3':
    case '4':
    case '5':
    case '6':
      // Characters 3 to 6 select meter values 0 to 3, so 5 reads values[2].
      value = DividedByScale(meter.values[code[1] - '3'], scale);
      return true;
    default:
      return false;
  }
}

std::string LiveYText(const SpectroscopyPage& page)
{
  const std::string unit = GetUnitText(page, kFirstInputControl);
  float value = 0;
  return LiveYValue(page, value) ? LiveValueWithUnit(value, unit) : " " + unit;
}

std::string LiveInputText(const SpectroscopyPage& page, int channel)
{
  const bool on = channel == 1 ? page.store_aux != 0 : channel == 2 && page.ch3_enabled != 0;
  const int input = channel == 1 ? page.aux_input_id : page.ch3_input_id;
  if (!on || input < 0 || input >= kInputChannels) return " ";
  const char* unit = page.inputChannels[input].unit;
  // The read-out shows input 1 over the electrochemistry page's scale on either kind of page; the
  // curves of an electrochemistry page take it in volts.
  float value = 0;
  // Input 1 tries the electrochemistry reading first; if that gives none, the plain channel
  // reading fills value as for the other inputs.
  if (input != 1 || !ElectrochemistryCurrent(value)) value = ChannelReading(page, input);
  if (input == 5) return FormatC("%0.2f %s", double(value), unit);
  return LiveValueWithUnit(value, unit);
}

std::vector<PrintCursorMarker> PrintCursorMarkers(SpectroscopyPage& page, int buffer, int plot, int left, int top,
                                                  int right, int bottom)
{
  std::vector<PrintCursorMarker> marks;
  const PlotRanges r = ChannelRanges(page, std::clamp(plot, 0, 2));
  if (r.xHigh == r.xLow || r.yHigh == r.yLow) return marks;
  const SpectroscopyPoint* p = ShownPoints(page, buffer);
  for (int which = 0; which < 2; ++which) {
    const int index = page.cursors[which];
    const int shifted = ShiftedIndex(page, index);
    if (shifted < 0 || !p[index].valid) continue;
    // x is still relative to left here: with a range of 0..10 and a width of 200, 2.5 lands at 50.
    // y is already absolute and counts up from bottom.
    const int x = static_cast<int>((p[index].x - r.xLow) * float(right - left) / (r.xHigh - r.xLow));
    int y = bottom - static_cast<int>((p[shifted].y - r.yLow) * float(bottom - top) / (r.yHigh - r.yLow));
    // Points beside the plot are dropped, and so are those with a negative y; others above or
    // below the plot are moved to its edge, and the mark stays at least 21 below top.
    if (x < 0 || x > right - left || y < 0) continue;
    y = std::max(std::clamp(y, top, bottom), top + 21);
    marks.push_back({which, left + x, y});
  }
  return marks;
}

int RecorderIndexOfTime(float seconds, float totalTime, int samples)
{
  if (totalTime <= 0 || samples <= 0) return 0;
  // The added 0.01 s keeps a time on a sample boundary from rounding down into the sample before
  // it: with 100 samples over 10 s, 0.5 gives 0.51 / 0.1, so 5. The result is not bounded to
  // samples.
  return static_cast<int>((seconds + 0.01f) / (totalTime / static_cast<float>(samples)));
}

namespace {

// The program's fine adjustment of arrow steps; nothing in the program switches it off.
constexpr int kFineAdjustment = 1;

bool SecondPlotShowsRecorder(const SpectroscopyPage& page)
{
  return PlotLayout(page) >= 2 && page.selectedPlot == 1 && page.aux_input_id == 99;
}

}  // namespace

float ParameterBarStep(const SpectroscopyPage& page, int id)
{
  const float outputStep = GetIncrementStep(page.outputRangeHigh - page.outputRangeLow, kFineAdjustment);
  switch (id) {
    case kParamTimePerPoint:
      return page.dwell_time * 0.02f;
    case kParamOutput1:
    case kParamOutput2:
    case kParamOutput3:
    case kParamSweepStart:
    case kParamSweepEnd:
    case kParamXLow:
      return outputStep;
    case kParamXHigh:
      return SecondPlotShowsRecorder(page) ? ParameterValue(page, kParamXHigh) * 0.01f : outputStep;
    case kParamYLow:
    case kParamYHigh:
      return GetIncrementStep(page.yLimitHigh[0] - page.yLimitLow[0], kFineAdjustment);
    default:
      return 0.0f;
  }
}

bool ScrollParameterBar(SpectroscopyPage& page, int id, int code, int position)
{
  const float step = code == kScrollLineRight  ? ParameterBarStep(page, id)
                     : code == kScrollLineLeft ? -ParameterBarStep(page, id)
                                               : 0.0f;
  const bool sweepEnd = id == kParamSweepStart || id == kParamSweepEnd;
  if (!sweepEnd || !page.link_scale) {
    if (code == kScrollThumbPosition || code == kScrollThumbTrack)
      return ApplyParameter(page, id, code, position, 0.0f, true);
    return ApplyParameter(page, id, code, 0, ParameterValue(page, id) + step, true);
  }
  const bool end = id == kParamSweepEnd;
  const float lo = page.outputRangeLow, hi = page.outputRangeHigh;
  // Thumb positions run from 0 to 1000 over the output range: with -10..10, position 750 means 5,
  // so an end now at 2 has a shift of 3. Codes other than the line steps and tracking give a shift
  // of 0.
  const float shift = code == kScrollThumbTrack
                          ? lo + position * (hi - lo) / 1000.0f - (end ? page.output_high : page.output_low)
                          : step;
  // A move that would push either end out of range is refused whole, not clipped, which keeps the
  // linked width.
  if (page.viewOnly || page.output_low + shift < lo || page.output_high + shift > hi) return false;
  // The moved end is stored as it is; the other end goes through the parameter's own checks,
  // which also stop a slow sweep.
  if (end) {
    page.output_high = std::min(page.output_high + shift, hi);
    return ApplyParameter(page, kParamSweepStart, 0, 0, page.output_low + shift, true);
  }
  page.output_low = std::max(page.output_low + shift, lo);
  return ApplyParameter(page, kParamSweepEnd, 0, 0, page.output_high + shift, true);
}

// Cells are 13 high and start at 6, so y = 32 is cell 2. The derived curve and scale factors are
// worked out again after the flag changes.
bool ToggleOverlayAtColumn(SpectroscopyPage& page, int y)
{
  if (y < 6) return false;
  const int k = (y - 6) / 13;
  if (k >= kSpectroscopyLetters) return false;
  page.overlayFlags[k] = page.overlayFlags[k] ? 0 : 1;
  ComputeDerivedCurve(page, std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1),
                      std::clamp(page.selectedPlot, 0, 2));
  UpdateScaleFactors(page);
  return true;
}

int OverlayColorCellAt(int x, int y, int height)
{
  if (x <= 0 || x >= 20 || y <= 6 || y >= height) return -1;
  const int k = (y - 6) / 13;
  return k < kSpectroscopyLetters ? k : -1;
}

}  // namespace quorra
