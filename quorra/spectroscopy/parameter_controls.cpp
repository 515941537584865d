/*
 * Turns a typed number or a scroll bar position into a bounded page value, stores it and passes it
 * on to the controller or the plot. ApplyParameter is the way in: it picks the range for the page
 * kind, converts thumb positions 0..1000 and hands coupled outputs to helpers that recompute a
 * partner output. ParameterValue and ParameterBarPosition go the other way, so their ranges and
 * scales have to mirror those used when applying. The state lives in the page, except the recorder
 * plot's range, which is fetched from a service and written back. ClampParameters pulls stored
 * values into the present ranges.
 */
#include "spectroscopy/parameter_controls.h"

#include <algorithm>
#include <cmath>

#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/services.h"
#include "spectroscopy/sweep_definition.h"
#include "spectroscopy/sweep_run.h"

namespace quorra {
namespace {

// lo wins over hi when the range is empty, so a value never escapes below the lower bound.
float BoundTo(float v, float lo, float hi)
{
  // Bounding 5 to the empty range 3..1 first gives 1, then 3. std::clamp would be undefined for
  // such a range, which arises here when a minimum distance pushes one bound past the other.
  return std::max(lo, std::min(v, hi));
}

// Bounds in place; true when the value had to change.
bool BoundInPlace(float& v, float lo, float hi)
{
  const float bounded = BoundTo(v, lo, hi);
  const bool changed = bounded != v;
  v = bounded;
  return changed;
}

int LinearPosition(float v, float lo, float hi)
{
  // An empty range would divide by zero, so the bar rests at 0. The position is truncated, not
  // rounded: 2.5 in 0..10 gives 250.
  if (hi == lo) return 0;
  return static_cast<int>(std::clamp((v - lo) * 1000.0f / (hi - lo), 0.0f, 1000.0f));
}

float FromLinearPosition(int position, float lo, float hi)
{
  // The inverse of LinearPosition: position 750 in -10..10 gives 5. The position is not bounded
  // here, so callers bound the value afterwards.
  return position * (hi - lo) / 1000.0f + lo;
}

bool IsZOutput1(const SpectroscopyPage& page)
{
  const char* code = page.profile.codes[1];
  // These four codes make output 1 a Z output, with the range 0 to ZOutputMaximum in place of a
  // bias range.
  return code[0] == 'S' && (code[1] == '2' || code[1] == '4' || code[1] == '5' || code[1] == '6');
}

int SelectedPlotIndex(const SpectroscopyPage& page)
{
  return std::clamp(page.selectedPlot, 0, 2);
}

// Control 0's range in decades: the point-spectroscopy page follows the gain, the
// electrochemistry page keeps the profile's.
void TimeDecades(const SpectroscopyPage& page, float& min0, float& max0)
{
  if (page.pageKind == 1) {
    min0 = page.profile.minimum[0];
    max0 = page.profile.maximum[0];
  } else {
    min0 = GetControlMin(page, 0);
    max0 = GetControlMax(page, 0);
  }
}

float OutputValue(const SpectroscopyPage& page, int output)
{
  // Output 1 goes through GetOutput1Value because its storage depends on the profile code; the
  // others sit in controls 5 and 8. StoreOutput is the writing counterpart.
  return output == 1 ? GetOutput1Value(page) : page.controlValues[output == 2 ? 5 : 8];
}

void StoreOutput(SpectroscopyPage& page, int output, float value)
{
  if (output == 1)
    StoreOutput1Value(page, value);
  else
    page.controlValues[output == 2 ? 5 : 8] = value;
}

// Indexed by output number. Entry 0 only fills the place, so that "no recomputed output" remains a
// valid index.
constexpr int kOutputControl[4] = {0, 1, 5, 8};

// The range an output is bounded to on an electrochemistry page: outputs 1 and 2 follow the gain,
// output 3 keeps the profile's.
void EcOutputRange(const SpectroscopyPage& page, int output, float& lo, float& hi)
{
  if (output == 3) {
    lo = page.profile.minimum[8];
    hi = page.profile.maximum[8];
  } else {
    lo = GetControlMin(page, kOutputControl[output]);
    hi = GetControlMax(page, kOutputControl[output]);
  }
}

// Handles outputs 2 and 3 of a point-spectroscopy page. With control 1 fixed, output 1 at 1 and
// output 3 at 2, moving output 2 to 5 makes output 3 become 4; if its maximum is 3 the change is
// refused and neither output is stored.
void PointSpectroscopyOutput(SpectroscopyPage& page, int output, int scrollCode, int position, float value,
                             ParameterOutcome* outcome)
{
  const int control = kOutputControl[output];
  // A control coded 'F' takes no input at all.
  if (page.profile.codes[control][0] == 'F') return;
  const float lo = GetControlMin(page, control), hi = GetControlMax(page, control);
  if (scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack)
    value = FromLinearPosition(position, lo, hi);
  // Bounded before the partner is computed, so the partner follows the value that can really be
  // stored, not the typed one.
  value = BoundTo(value, lo, hi);
  // Output 2 = output 1 + output 3; the fixed control decides which other output gives way.
  float v[4] = {0, OutputValue(page, 1), OutputValue(page, 2), OutputValue(page, 3)};
  v[output] = value;
  const int fixed = page.fixed_index;
  // 0 means that no other output depends on this change, as when fixed_index is none of 1, 5 and
  // 8; the value is then simply stored.
  int recomputed = 0;
  float result = 0;
  if (output == 2 && fixed == 8)
    recomputed = 1, result = v[2] - v[3];
  else if (output == 2 && (fixed == 1 || fixed == 5))
    recomputed = 3, result = v[2] - v[1];
  else if (output == 3 && fixed == 1)
    recomputed = 2, result = v[1] + v[3];
  else if (output == 3 && (fixed == 5 || fixed == 8))
    recomputed = 1, result = v[2] - v[3];
  // An output that would have to leave its range refuses the change, as on the electrochemistry
  // page: the controller never gets a value outside an output's range.
  const int other = kOutputControl[recomputed];
  const bool take = !recomputed || (result >= GetControlMin(page, other) && result <= GetControlMax(page, other));
  if (take) StoreOutput(page, output, value);
  if (!take && outcome) outcome->refusedFor = recomputed;
  // Runs after a refusal too, and then works from the old value still on the page.
  ApplyOutput(page, control);
  if (recomputed && take) {
    StoreOutput(page, recomputed, result);
    ApplyOutput(page, other);
  }
}

// Which output gives way on an electrochemistry page when `changed` moves, for the pair
// (fixed, sweep).
int EcRecomputedOutput(int changed, int fixed, int sweep)
{
  // The pair holds control numbers (1, 5, 8), while the result is an output number (1, 2, 3). For
  // fixed 1 and sweep 8, a change of output 1 or 3 recomputes output 2, and a change of output 2
  // recomputes output 3. No branch returns the changed output itself.
  auto pair = [&](int f, int s) { return fixed == f && sweep == s; };
  switch (changed) {
    case 1:
      return (pair(1, 8) || pair(8, 1) || pair(8, 5)) ? 2 : 3;
    case 2:
      return (pair(1, 8) || pair(1, 5) || pair(5, 1)) ? 3 : 1;
    default:
      return (pair(1, 8) || pair(8, 1) || pair(1, 5)) ? 2 : 1;
  }
}

// The value of output `recomputed` that keeps the electronics' relation with the others:
// Corvan1 output 2 = output 1 + output 3, Corvan2 output 3 = output 1 + output 2.
float EcRelation(int recomputed, const float (&v)[4])
{
  // The array must already hold the new value of the changed output. With output 1 at 1 and output
  // 2 at 3, output 3 becomes 2 on Corvan1 and 4 on Corvan2.
  if (!g_corvan2Electronics) {
    if (recomputed == 2) return v[1] + v[3];
    return recomputed == 1 ? v[2] - v[3] : v[2] - v[1];
  }
  if (recomputed == 3) return v[1] + v[2];
  return recomputed == 1 ? v[3] - v[2] : v[3] - v[1];
}

void ElectrochemistryOutput(SpectroscopyPage& page, int output, int scrollCode, int position, float value,
                            ParameterOutcome* outcome)
{
  // Output 1 is exempt from the 'F' test, so it can be set whatever its code says.
  if (output != 1 && page.profile.codes[kOutputControl[output]][0] == 'F') return;
  // Outputs are tied together only while both a fixed and a swept control are chosen; otherwise
  // each one moves alone.
  const bool coupled = page.fixed_index > 0 && page.sweep_index > 0;
  if (coupled || output == 1) {
    // The slow sweep is stopped before any output is touched. This happens ahead of the range
    // test, so even a refused change ends the sweep and sets sweepDone.
    StopSlowSweep(page);
    page.sweepDone = 1;
  }
  float lo = 0, hi = 0;
  EcOutputRange(page, output, lo, hi);
  if (scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack)
    value = FromLinearPosition(position, lo, hi);
  value = BoundTo(value, lo, hi);
  bool take = true;
  if (coupled) {
    const int recomputed = EcRecomputedOutput(output, page.fixed_index, page.sweep_index);
    float v[4] = {0, OutputValue(page, 1), OutputValue(page, 2), OutputValue(page, 3)};
    v[output] = value;
    const float result = EcRelation(recomputed, v);
    float rlo = 0, rhi = 0;
    EcOutputRange(page, recomputed, rlo, rhi);
    // The partner must fit its own range, or neither output is stored; refusedFor then names the
    // output that blocked the change, provided the caller passed an outcome.
    take = result >= rlo && result <= rhi;
    if (!take && outcome) outcome->refusedFor = recomputed;
    if (take) {
      StoreOutput(page, recomputed, result);
      // The partner is stored and applied first and the changed output follows, the reverse of the
      // order on the point-spectroscopy page.
      ApplyOutput(page, kOutputControl[recomputed]);
    }
  }
  if (take) StoreOutput(page, output, value);
  ApplyOutput(page, kOutputControl[output]);
}

void ApplyZOutput1(SpectroscopyPage& page, int scrollCode, int position, float value)
{
  // A maximum of 0, as without a usable calibration, forces the output to 0 whatever is typed.
  // With a maximum of 200, position 250 means 50.
  const float zmax = ZOutputMaximum(page);
  if (scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack) value = position * zmax / 1000.0f;
  StoreOutput1Value(page, BoundTo(value, 0.0f, zmax));
  ApplyOutput(page, 1);
  if (page.pageKind == 1) page.sweepDone = 1;
}

bool ApplySweepEnd(SpectroscopyPage& page, bool start, int scrollCode, int position, float value)
{
  // The running slow sweep uses the old ends, so it is stopped before they change. On other page
  // kinds a fast sweep is left running.
  if (page.pageKind == 1) {
    StopSlowSweep(page);
    page.sweepDone = 1;
  } else if (page.slowSweep && page.sweepRunning) {
    StopSweep(page);
  }
  // With an end of 2 the start can reach at most 1.998. When the other end is 0 the margin is 0 as
  // well, and the two may meet.
  const float lo = page.outputRangeLow, hi = page.outputRangeHigh;
  if (scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack)
    value = FromLinearPosition(position, lo, hi);
  // The start stays below the end by a thousandth of the other end's magnitude.
  if (start)
    page.output_low = BoundTo(value, lo, page.output_high - std::fabs(page.output_high * 0.001f));
  else
    page.output_high = BoundTo(value, page.output_low + std::fabs(page.output_low * 0.001f), hi);
  // Called after the new end is stored, so the definition is built from the changed page. The
  // result is true only when the shown range was updated along with it.
  DefineSweep(page, kSweepUpdate);
  if (!page.simult_scale) return false;
  UpdateSweepRangeDisplay(page);
  return true;
}

// Recorder time shown by the second plot: 250 bar positions per decade from 1 s.
float RecorderShownSeconds(const RecorderDisplayRange& r)
{
  // Samples shown times seconds per sample: 200 of 1000 samples that span 500 s make 100 s. An
  // empty recorder gives 0 instead of a division by zero.
  return r.capacity > 0 ? r.shownCount * r.retainedSeconds / static_cast<float>(r.capacity) : 0.0f;
}

void ApplyRecorderRange(SpectroscopyPage& page, int id, int scrollCode, int position, float value)
{
  RecorderDisplayRange r;
  // The range is a local copy: it is read, changed and written back as a whole at the end. When it
  // cannot be read nothing changes.
  if (!spectroscopy().GetRecorderRange(page.viewerSlot, r)) return;
  const bool fromBar = scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack;
  // Kept so that moving the low end leaves the top in place. For a range from 0 to 10, a new low
  // of 4 has to shrink displayRange to 6.
  const float top = r.displayMinimum + r.displayRange;
  if (id == kParamYLow) {
    if (fromBar) value = FromLinearPosition(position, r.lowerLimit, r.upperLimit);
    r.displayMinimum = BoundTo(value, r.lowerLimit, top - r.minimumRange);
    r.displayRange = top - r.displayMinimum;
  } else if (id == kParamYHigh) {
    if (fromBar) value = FromLinearPosition(position, r.lowerLimit, r.upperLimit);
    r.displayRange = BoundTo(value, r.displayMinimum + r.minimumRange, r.upperLimit) - r.displayMinimum;
  } else if (id == kParamXHigh) {
    // 0.004 is one decade per 250 positions: 250 gives 10 s and 1000 gives 10000 s.
    if (fromBar) value = std::pow(10.0f, position * 0.004f);
    // The inner bound is the bar's scale, the outer one the time the recorder holds. With less
    // than 1 s retained the lower bound wins and the value is 1.
    value = BoundTo(BoundTo(value, 1.0f, 10000.0f), 1.0f, r.retainedSeconds);
    // Seconds are turned back into a number of samples; without capacity or retained time there is
    // no rate to divide by, and the count stays.
    if (r.retainedSeconds > 0 && r.capacity > 0)
      r.shownCount = value / (r.retainedSeconds / static_cast<float>(r.capacity));
  } else {
    return;
  }
  spectroscopy().SetRecorderRange(page.viewerSlot, r);
}

void ApplyYRange(SpectroscopyPage& page, bool low, int scrollCode, int position, float value)
{
  const int k = SelectedPlotIndex(page);
  // Nothing is written back after the assignment below, so PlotRanges has to refer to the page's
  // own limits; a plain copy would lose the change.
  PlotRanges range = ChannelRanges(page, k);
  const float L = page.yLimitLow[k], H = page.yLimitHigh[k];
  if (scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack) value = FromLinearPosition(position, L, H);
  if (low)
    range.yLow = BoundTo(value, L, range.yHigh - std::fabs(range.yHigh * 0.001f));
  else
    range.yHigh = BoundTo(value, range.yLow + std::fabs(range.yLow * 0.001f), H);
}

void ApplyXRange(SpectroscopyPage& page, bool low, int scrollCode, int position, float value)
{
  const int k = SelectedPlotIndex(page);
  const float lo = GetControlMin(page, 4), hi = GetControlMax(page, 4);
  if (scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack)
    value = FromLinearPosition(position, lo, hi);
  PlotRanges selected = ChannelRanges(page, k);
  // Bounded once, against the opposite end of the selected plot, so that plots adjusted together
  // receive exactly the same limit.
  const float bounded = low ? BoundTo(value, lo, selected.xHigh - std::fabs(selected.xHigh * 0.001f))
                            : BoundTo(value, selected.xLow + std::fabs(selected.xLow * 0.001f), hi);
  for (int plot = 0; plot < 3; ++plot) {
    // The selected plot is changed in any case, the others only when AdjXAllPlots is set.
    if (plot != k && !page.AdjXAllPlots) continue;
    PlotRanges range = ChannelRanges(page, plot);
    (low ? range.xLow : range.xHigh) = bounded;
  }
}

}  // namespace

void StoreOutput1Value(SpectroscopyPage& page, float value)
{
  const char* code = page.profile.codes[1];
  // Code S2 alone uses the separate image field; the other Z codes (S4, S5, S6) share
  // controlValues[1] with the bias.
  if (code[0] == 'S' && code[1] == '2')
    page.imageOutput1Value = value;
  else
    page.controlValues[1] = value;
}

float ZOutputMaximum(const SpectroscopyPage& page)
{
  // Both branches return 0 when the unit factor is 0. ApplyZOutput1 then holds the output at 0,
  // and LinearPosition sees an empty range and returns 0.
  if (page.pageKind != 1) return page.zUnitFactor != 0 ? page.z_v_to_angs * page.zRange / page.zUnitFactor : 0.0f;
  // The electrochemistry page reads the current image buffer's calibration directly.
  const BufferRecord* image =
      g_currentBuffer >= 0 && g_currentBuffer < kBufferRecordCount ? g_bufferTable[g_currentBuffer] : nullptr;
  if (!image || image->z_unit_factor == 0) return 0.0f;
  const float* cal = image->calibration.values;
  return cal[kCalZSens] * 0.02f * cal[kCalScanPercent] * cal[kCalMaxZVolt] / image->z_unit_factor;
}

bool StopSlowSweep(SpectroscopyPage& page)
{
  // True means that a sweep was really stopped; an idle page or a fast sweep returns false with
  // nothing sent.
  if (!page.slowSweep || !page.sweepRunning) return false;
  // The stop request goes out while sweepRunning is still set; the flag is cleared only
  // afterwards.
  DefineSweep(page, kSweepStop);
  page.sweepRunning = 0;
  // A slow sweep holds the servo's set-point and gain controls; the servo page shows them again.
  control().RefreshServoPage();
  return true;
}

// A bar position is used only for the two thumb scroll codes; with other codes `value` counts and
// is bounded in the same way. For plot ranges the result is the caller's own `redraw`, for the
// time and the sweep ends it tells whether an axis changed too, and for outputs it is false.
bool ApplyParameter(SpectroscopyPage& page, int id, int scrollCode, int position, float value, bool redraw,
                    ParameterOutcome* outcome)
{
  const bool controllerFacing = id == kParamTimePerPoint || id == kParamOutput1 || id == kParamOutput2 ||
                                id == kParamOutput3 || id == kParamSweepStart || id == kParamSweepEnd;
  // A view-only page refuses whatever would reach the controller, but its plot ranges can still be
  // changed.
  if (controllerFacing && page.viewOnly) return false;
  const bool fromBar = scrollCode == kScrollThumbPosition || scrollCode == kScrollThumbTrack;
  switch (id) {
    case kParamTimePerPoint: {
      float min0 = 0, max0 = 0;
      TimeDecades(page, min0, max0);
      // The bar is logarithmic and modes[0] is its length in decades. With a minimum of -3 and 3
      // decades, position 500 gives 10 to the power -1.5, about 0.032.
      if (fromBar) value = std::pow(10.0f, position * page.profile.modes[0] / 1000.0f + min0);
      page.dwell_time = BoundTo(value, std::pow(10.0f, min0), std::pow(10.0f, max0));
      // A running sweep on a point-spectroscopy page is continued with the new time; in other
      // cases the definition is only updated.
      DefineSweep(page, page.pageKind == 0 && page.sweepRunning ? kSweepContinue : kSweepUpdate);
      return UpdateTimeAxis(page);
    }
    case kParamOutput1:
      // The Z test comes before the page kind, because a Z output has its own range on both kinds
      // of page and takes no part in the coupling.
      if (IsZOutput1(page)) {
        ApplyZOutput1(page, scrollCode, position, value);
      } else if (page.pageKind == 1) {
        ElectrochemistryOutput(page, 1, scrollCode, position, value, outcome);
      } else {
        // Output 1 of a point-spectroscopy page moves alone: no partner is recomputed here, unlike
        // for outputs 2 and 3.
        const float lo = page.outputRangeLow, hi = page.outputRangeHigh;
        if (fromBar) value = FromLinearPosition(position, lo, hi);
        page.controlValues[1] = BoundTo(value, lo, hi);
        ApplyOutput(page, 1);
      }
      return false;
    case kParamOutput2:
    case kParamOutput3: {
      const int output = id == kParamOutput2 ? 2 : 3;
      if (page.pageKind == 1)
        ElectrochemistryOutput(page, output, scrollCode, position, value, outcome);
      else
        PointSpectroscopyOutput(page, output, scrollCode, position, value, outcome);
      return false;
    }
    case kParamSweepStart:
    case kParamSweepEnd:
      return ApplySweepEnd(page, id == kParamSweepStart, scrollCode, position, value);
    case kParamYLow:
    case kParamYHigh:
      if (RecorderPlotSelected(page))
        ApplyRecorderRange(page, id, scrollCode, position, value);
      else
        ApplyYRange(page, id == kParamYLow, scrollCode, position, value);
      return redraw;
    case kParamXLow:
    case kParamXHigh:
      if (RecorderPlotSelected(page)) {
        // The recorder's time axis is set by its length alone, so there is no low end to change.
        if (id == kParamXLow) return false;
        ApplyRecorderRange(page, id, scrollCode, position, value);
      } else {
        ApplyXRange(page, id == kParamXLow, scrollCode, position, value);
      }
      return redraw;
    default:
      return false;
  }
}

float ParameterValue(const SpectroscopyPage& page, int id)
{
  const int k = SelectedPlotIndex(page);
  const PlotRangeValues shown = ChannelRangeValues(page, k);
  RecorderDisplayRange r;
  // The service is asked only when the recorder plot is selected. If it has no range, `recorder`
  // is false, r is not read and the channel's own limits are returned.
  const bool recorder = RecorderPlotSelected(page) && spectroscopy().GetRecorderRange(page.viewerSlot, r);
  switch (id) {
    case kParamTimePerPoint:
      return page.dwell_time;
    case kParamOutput1:
      return GetOutput1Value(page);
    case kParamOutput2:
      return page.controlValues[5];
    case kParamOutput3:
      return page.controlValues[8];
    case kParamSweepStart:
      return page.output_low;
    case kParamSweepEnd:
      return page.output_high;
    case kParamYLow:
      return recorder ? r.displayMinimum : shown.yLow;
    case kParamYHigh:
      return recorder ? r.displayMinimum + r.displayRange : shown.yHigh;
    case kParamXLow:
      return shown.xLow;
    case kParamXHigh:
      return recorder ? RecorderShownSeconds(r) : shown.xHigh;
    default:
      return 0.0f;
  }
}

int ParameterBarPosition(const SpectroscopyPage& page, int id)
{
  const float v = ParameterValue(page, id);
  const int k = SelectedPlotIndex(page);
  switch (id) {
    case kParamTimePerPoint: {
      float min0 = 0, max0 = 0;
      TimeDecades(page, min0, max0);
      const int m = page.profile.modes[0];
      // A bar without decades cannot be scaled and a time of 0 or less has no logarithm, so both
      // rest at 0.
      if (m == 0 || v <= 0) return 0;
      // The inverse of the conversion in ApplyParameter: 0.01 with a minimum of -3 and 3 decades
      // gives 1000 / 3, cut to 333.
      return static_cast<int>(std::clamp((std::log10(v) - min0) * 1000.0f / m, 0.0f, 1000.0f));
    }
    case kParamOutput1:
      // The ranges follow the same three cases as ApplyParameter: Z output, point spectroscopy,
      // electrochemistry. A different range here would make the thumb jump after a change.
      if (IsZOutput1(page)) return LinearPosition(v, 0.0f, ZOutputMaximum(page));
      if (page.pageKind == 0) return LinearPosition(v, page.outputRangeLow, page.outputRangeHigh);
      return LinearPosition(v, GetControlMin(page, 1), GetControlMax(page, 1));
    case kParamOutput2:
    case kParamOutput3: {
      float lo = 0, hi = 0;
      const int output = id == kParamOutput2 ? 2 : 3;
      if (page.pageKind == 1) {
        EcOutputRange(page, output, lo, hi);
      } else {
        lo = GetControlMin(page, kOutputControl[output]);
        hi = GetControlMax(page, kOutputControl[output]);
      }
      return LinearPosition(v, lo, hi);
    }
    case kParamSweepStart:
    case kParamSweepEnd:
      return LinearPosition(v, page.outputRangeLow, page.outputRangeHigh);
    case kParamYLow:
    case kParamYHigh: {
      RecorderDisplayRange r;
      // Scaled on the recorder's outer limits, as ApplyRecorderRange does, not on the part
      // currently displayed.
      if (RecorderPlotSelected(page) && spectroscopy().GetRecorderRange(page.viewerSlot, r))
        return LinearPosition(v, r.lowerLimit, r.upperLimit);
      return LinearPosition(v, page.yLimitLow[k], page.yLimitHigh[k]);
    }
    case kParamXLow:
    case kParamXHigh:
      if (id == kParamXHigh && RecorderPlotSelected(page))
        return v > 0 ? static_cast<int>(std::clamp(std::log10(v) * 250.0f, 0.0f, 1000.0f)) : 0;
      return LinearPosition(v, GetControlMin(page, 4), GetControlMax(page, 4));
    default:
      return 0;
  }
}

// Brings stored values back into range, for instance after limits have changed, and reports
// whether any had to move. It only edits the page; sending the new values is left to the caller.
bool ClampParameters(SpectroscopyPage& page, bool keepOutput)
{
  bool changed =
      BoundInPlace(page.dwell_time, std::pow(10.0f, GetControlMin(page, 0)), std::pow(10.0f, GetControlMax(page, 0)));
  // With keepOutput set, output 1 stays as it is even when it lies outside its range.
  if (!keepOutput) {
    float v1 = GetOutput1Value(page);
    const bool moved = IsZOutput1(page) ? BoundInPlace(v1, 0.0f, ZOutputMaximum(page))
                                        : BoundInPlace(v1, page.outputRangeLow, page.outputRangeHigh);
    // Written back only after a real move, since v1 is a local copy and the place of storage
    // depends on the profile code.
    if (moved) StoreOutput1Value(page, v1);
    changed |= moved;
  }
  changed |= BoundInPlace(page.output_low, page.outputRangeLow, page.outputRangeHigh);
  changed |= BoundInPlace(page.output_high, page.outputRangeLow, page.outputRangeHigh);
  // Checked after both ends are bounded. Ends that have crossed are parted by one unit: 5 and 3
  // become 2 and 3; equal ends are left alone.
  if (page.output_low > page.output_high) {
    page.output_low = page.output_high - 1.0f;
    changed = true;
  }
  const float xlo = GetControlMin(page, 4), xhi = GetControlMax(page, 4);
  for (int plot = 0; plot < 2; ++plot) {
    PlotRanges range = ChannelRanges(page, plot);
    // The limits are changed through `range` itself, which again relies on PlotRanges referring to
    // the page's limits.
    changed |= BoundInPlace(range.xLow, xlo, xhi);
    changed |= BoundInPlace(range.xHigh, xlo, xhi);
    if (range.xLow > range.xHigh) {
      range.xLow = range.xHigh - 1.0f;
      changed = true;
    }
    changed |= BoundInPlace(range.yLow, page.yLimitLow[plot], page.yLimitHigh[plot]);
    changed |= BoundInPlace(range.yHigh, page.yLimitLow[plot], page.yLimitHigh[plot]);
    if (range.yLow > range.yHigh) {
      range.yLow = range.yHigh - 1.0f;
      changed = true;
    }
  }
  return changed;
}

int PointsComboSelection(const SpectroscopyPage& page, int controllerModel)
{
  const std::vector<int> choices = PointsPerSweepChoices(controllerModel);
  // The loop below stops before this last entry, so a stored count equal to the user's own one
  // still selects it through the final return. The list must hold at least one entry for the index
  // to be valid.
  const int user = static_cast<int>(choices.size()) - 1;  // the user's own count comes last
  // The user's choice wins even when data_channels happens to equal one of the standard counts.
  if (page.userPointsOn) return user;
  for (int i = 0; i < user; ++i)
    if (choices[i] == page.data_channels) return i;
  return user;
}

// Resets the axis of a time sweep to run from 0 to the sweep's length, and returns false without
// touching the page for other sweeps.
bool UpdateTimeAxis(SpectroscopyPage& page)
{
  if (page.profile.codes[1][0] != 'T') return false;
  const char letter = page.profile.codes[0][0];
  // Besides code 'T' on control 1, control 0 has to be coded 'C' or 'S'; with another letter the
  // ranges stay as they are.
  if (letter != 'C' && letter != 'S') return false;
  const float length = GetControlMax(page, 4);  // the sweep's length for a time sweep
  // The allowed range and the sweep ends are set together, so the ends cannot lie outside the new
  // range.
  page.outputRangeLow = page.output_low = 0.0f;
  page.outputRangeHigh = page.output_high = length;
  // The three plots share the time axis, so they are all reset, whatever AdjXAllPlots says.
  for (int plot = 0; plot < 3; ++plot) {
    PlotRanges range = ChannelRanges(page, plot);
    range.xLow = 0.0f;
    range.xHigh = length;
  }
  return true;
}

}  // namespace quorra
