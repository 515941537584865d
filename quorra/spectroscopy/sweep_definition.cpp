/*
 * Turns a page's settings into a planned curve and into the sweep record for the controller. A
 * start lays the commanded points into the current buffer and splits the sweep into up to three
 * phases; later calls reuse these, so laying has to come first. The record is then filled from the
 * phase in progress and leaves by one of three ways: a slow sweep, a fast sweep, or an AC-mode
 * sweep that waits for the page's timer. Phases, record and buffers all live in the page, so one
 * call builds on what earlier calls left there.
 */
#include "spectroscopy/sweep_definition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "control/controller_base.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "platform/message_boxes.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra {
namespace {

// Volts to signed 16-bit converter codes: 10 V gives 32767.
constexpr float kVoltCodes = 3276.7f;
constexpr float kBiasCodes = 52428.7f;

char Letter(const SpectroscopyPage& page, int control)
{
  return page.profile.codes[control][0];
}
char Digit(const SpectroscopyPage& page, int control)
{
  return page.profile.codes[control][1];
}
bool IsCycle(int32_t direction)
{
  return direction == kSweepCycleUp || direction == kSweepCycleDown;
}

// Each planned point is written twice, at the same place in both halves of the point array, so
// either half can be read with the same index. An index outside one half is dropped, which keeps
// the first half from running into the second.
void LayPoint(SpectroscopyBuffer& buffer, int index, float commanded, bool falling)
{
  if (index < 0 || index >= kMaxSweepPoints) return;
  for (int half : {0, kMaxSweepPoints}) {
    buffer.points[index + half].commanded = commanded;
    buffer.points[index + half].direction = falling ? 1 : 0;
  }
}

// Only the valid marks go; the commanded positions stay, so a laid plan survives.
void ClearValidWords(SpectroscopyBuffer& buffer)
{
  for (SpectroscopyPoint& p : buffer.points) p.valid = 0;
}

// Selection 99 means no input. Slow sweeps send it on as 99, fast sweeps of digits 1 and 3 send 0,
// and the other fast sweeps send 99 only for the electrochemistry page.
uint8_t InputCodeOrNone(int32_t selection, bool noneIs99)
{
  if (selection == 99) return noneIs99 ? 99 : 0;
  return InputCode(selection);
}

}  // namespace

// Gives another buffer the current buffer's plan, with x set to the commanded value. Only the
// first n points of each half are touched, and `target` is used as an index unchecked, so the
// caller must pass a valid one.
void CopyPlannedPoints(SpectroscopyPage& page, int target)
{
  const int n = PointsPerSweep(page);
  const SpectroscopyBuffer& from = page.buffers[std::clamp(page.currentBuffer, 0, 25)];
  SpectroscopyBuffer& to = page.buffers[target];
  for (int half : {0, kMaxSweepPoints}) {
    for (int i = 0; i < n; ++i) {
      const SpectroscopyPoint& p = from.points[half + i];
      to.points[half + i].x = p.commanded;
      to.points[half + i].commanded = p.commanded;
      to.points[half + i].direction = p.direction;
    }
  }
}

// Selections 0 to 5 are list positions and become the controller's digit characters: 0 gives '5',
// 4 gives '1'. Anything else passes through as its low byte.
uint8_t InputCode(int32_t selection)
{
  static constexpr char kCodes[] = {'5', '4', '3', '6', '1', '2'};
  if (selection >= 0 && selection < 6) return static_cast<uint8_t>(kCodes[selection]);
  return static_cast<uint8_t>(selection & 0xFF);
}

// The letter of control 0 says what dwell_time means; the result is in microseconds per point
// whichever it is. The first-phase span reads page.phases, so the phases must have been laid
// before.
float TimePerPoint(const SpectroscopyPage& page, SpeedSpan span)
{
  const float n = static_cast<float>(PointsPerSweep(page));
  const float d = page.dwell_time;
  switch (Letter(page, 0)) {
    // The value is the length of the whole sweep: 500 ms over 250 points gives 2000 microseconds.
    case 'S': {
      const float seconds = page.profile.units[0][0] == 'm' ? d * 0.001f : d;
      return seconds / n * 1000000.0f;
    }
    // The value is sweeps per second: 2 with 500 points gives 1000 microseconds.
    case 'H':
      return 1.0f / (n * d) * 1000000.0f;
    // The value is a speed in output units per second: a range of 2 at 0.5 takes 4 s, so 400
    // points get 10000 microseconds each.
    case 'U': {
      const bool oneWay =
          page.sweep_dir == kSweepUp || page.sweep_dir == kSweepDown || Letter(page, SweptControl(page)) == 'T';
      if (span == SpeedSpan::kFirstPhase && oneWay)
        return std::fabs((page.phases[0].end - page.phases[0].start) / (n * d)) * 1000000.0f;
      float t = (page.output_high - page.output_low) / (n * d) * 1000000.0f;
      // A cycle crosses the range twice with the same number of points, so each point gets double
      // the time.
      if (IsCycle(page.sweep_dir)) t *= 2.0f;
      if (span == SpeedSpan::kOutputRangeMagnitude && oneWay) t = std::fabs(t);
      return t;
    }
    default:
      return d * 1000.0f;
  }
}

// Fills page.phases and the commanded points for the page's direction. A target that is no
// spectroscopy buffer means the current one. Returns -1 when the plan cannot be laid; fewer than
// two points are refused because the step divides by n - 1.
int LaySweepPhases(SpectroscopyPage& page, int target)
{
  const int n = page.data_channels;
  if (n < 2 || n > kMaxSweepPoints) return -1;
  SpectroscopyBuffer& buffer =
      page.buffers[IsSpectroscopyBuffer(target) ? target : std::clamp(page.currentBuffer, 0, 25)];
  const float s = page.output_low;
  const float e = page.output_high;
  float r = page.sweepReference;
  const int half = n / 2;
  const bool slowEc = page.slowSweep && page.pageKind == 1;
  const int c = SweptControl(page);
  int direction = page.sweep_dir;
  // Time can neither fall nor cycle, so a time sweep is laid rising unless it is a loop.
  if (direction != kSweepLoop && Letter(page, c) == 'T') direction = kSweepUp;

  switch (direction) {
    // Both halves step by two grid steps and interleave: from 0 to 10 with 6 points the step is 2,
    // giving 10, 6, 2 falling and then 0, 4, 8 rising. Each grid value is visited once.
    case kSweepLoop: {
      const float step = (e - s) / static_cast<float>(n - 1);
      page.phases[0] = {s, e, n};
      page.phaseCount = 1;
      for (int i = 0; i < half; ++i) {
        LayPoint(buffer, i, e - 2 * i * step, true);
        LayPoint(buffer, half + i, s + 2 * i * step, false);
      }
      return 0;
    }
    case kSweepUp: {
      // A time sweep runs over its own length: the swept output's value is no time to start from.
      if (slowEc && Letter(page, c) != 'T') {
        // A slow electrochemistry sweep starts where the output stands, not at the range's edge.
        // With a reference of 0.2 in -1 to 1 it runs from 0.2 to 1; standing at the end already
        // leaves no way to go.
        if (e == r) return -1;
        const float target = s <= r ? e : s;
        const float step = (target - r) / static_cast<float>(n - 1);
        page.phases[0] = {r, target, n};
        for (int i = 0; i < n; ++i) LayPoint(buffer, i, r + i * step, false);
      } else {
        page.phases[0] = {s, e, n};
        for (int i = 0; i < n; ++i) LayPoint(buffer, i, s + i * (e - s) / static_cast<float>(n - 1), false);
      }
      page.phaseCount = 1;
      return 0;
    }
    case kSweepDown: {
      if (slowEc) {
        // The mirror of the rising case: from a reference of 0.2 in -1 to 1 it runs down to -1,
        // and is refused when the reference is already the low end.
        if (s == r) return -1;
        const float target = r <= e ? s : e;
        const float step = (r - target) / static_cast<float>(n - 1);
        page.phases[0] = {r, target, n};
        for (int i = 0; i < n; ++i) LayPoint(buffer, i, r - i * step, true);
      } else {
        page.phases[0] = {e, s, n};
        for (int i = 0; i < n; ++i) LayPoint(buffer, i, e - i * (e - s) / static_cast<float>(n - 1), true);
      }
      page.phaseCount = 1;
      return 0;
    }
    case kSweepCycleUp:
    case kSweepCycleDown: {
      // The output is first brought into the sweep range; the page applies the new value.
      if (r < s || r > e) {
        r = r < s ? s : e;
        if (c == 1)
          StoreOutput1Value(page, r);
        else
          page.controlValues[c] = r;
        // The reference moves along with the output, because the phases below start and end at r.
        page.sweepReference = r;
        // The output stands at the start of the cycle before the controller sweeps from there.
        ApplyOutput(page, c);
      }
      // Half of the points span the range once, so n points cover the way there and back.
      const float step = (e - s) / (static_cast<float>(n) * 0.5f);
      const bool up = direction == kSweepCycleUp;
      // Cycle Up runs r -> e -> s -> r, Cycle Down r -> s -> e -> r.
      const float first = up ? e : s;
      const float second = up ? s : e;
      const float sign = up ? 1.0f : -1.0f;
      int count = 0;
      int k = 0;
      if (r != first) {
        // The first leg gets its share of a half. For -1 to 1, 200 points and r = 0, Cycle Up has
        // k = 50: 50 points from 0 to 1, 100 from 1 to -1 and 50 back to 0. The clamp keeps
        // rounding from giving a leg more than a half.
        k = static_cast<int>(std::trunc(sign * (first - r) / (e - s) * static_cast<float>(half)));
        k = std::clamp(k, 0, half);
        page.phases[count++] = {r, first, k};
        for (int i = 0; i < k; ++i) LayPoint(buffer, i, r + sign * i * step, !up);
      }
      page.phases[count++] = {first, second, half};
      for (int i = 0; i < half; ++i) LayPoint(buffer, k + i, first - sign * i * step, up);
      // When r is the second turning point, the first leg has used a whole half and nothing is
      // left to return.
      if (r != second) {
        const int m = half - k;
        page.phases[count++] = {second, r, m};
        for (int i = 0; i < m; ++i) LayPoint(buffer, half + k + i, second + sign * i * step, !up);
        // The steps stop one short of r (-0.02 in the example of 200 points), so the last point is
        // set to r itself to close the cycle.
        LayPoint(buffer, n - 1, r, !up);
      }
      page.phaseCount = count;
      return 0;
    }
    default:
      return 0;
  }
}

// Builds page.sweep for `mode`, which is also the command byte sent, and hands it to the
// controller. Returns -1 for a bad phase number, an empty range or a plan that cannot be laid, and
// 0 otherwise, also when nothing needed sending.
int DefineSweep(SpectroscopyPage& page, int mode)
{
  SpectroscopySweepDefinition& d = page.sweep;
  if (page.currentPhase >= 3 || page.currentPhase < 0) {
    ShowWarning(nullptr, "internal fault in define scan");
    return -1;
  }
  if (page.output_low == page.output_high) return -1;
  // A time sweep of the electrochemistry page is the page's own: even its CONTINUE asks the
  // controller for nothing.
  const bool ecTimeSweep = page.pageKind == 1 && Letter(page, SweptControl(page)) == 'T';
  // Continuing a slow sweep changes only the command and the time; the other fields stay as the
  // last definition left them.
  if (page.slowSweep && mode == kSweepContinue && !ecTimeSweep) {
    d.command = 2;
    d.timePerPoint = page.timePerPoint;
    if (!page.viewOnly) g_controller->DefineSlowSpectroscopy(&d);
    return 0;
  }
  const int n = PointsPerSweep(page);
  const int current = std::clamp(page.currentBuffer, 0, 25);
  page.timePerPoint = TimePerPoint(page, SpeedSpan::kOutputRange);
  d.timePerPoint = page.timePerPoint;
  d.command = static_cast<uint8_t>(mode);

  // Only a start or a grid set-up lays a new plan. Other modes work with the phases and points
  // already there, so an update does not move the curve in progress.
  if (mode == kSweepStart || mode == kSweepGridSetUp) {
    const BufferRecord* image = CurrentImage();
    page.bufferTags[current].biasTarget = g_corvan2Electronics && image ? image->BiasAppliedTo : 2;
    page.bufferTags[current].sweepControl = page.sweep_index;
    if (LaySweepPhases(page) < 0) return -1;
  }
  const bool ec = page.pageKind == 1;
  // Taken again now that the phases are known, since a slow sweep may cover only part of the
  // range. At a speed of 0.1 with 400 points, 0.2 to 1 needs 20000 microseconds per point where
  // the full range of 2 gave 50000.
  if (ec) {
    page.timePerPoint = TimePerPoint(page, SpeedSpan::kFirstPhase);
    d.timePerPoint = page.timePerPoint;
  }
  SpectroscopyBuffer& buffer = page.buffers[current];
  if (page.slowSweep && Letter(page, 4) != 'F') {
    bool moved = false;
    for (int half : {0, kMaxSweepPoints})
      for (int i = 0; i < n; ++i) {
        SpectroscopyPoint& p = buffer.points[half + i];
        moved |= p.valid && p.x != p.commanded;
        p.x = p.commanded;
      }
    // A curve whose points take their commanded x differs from the file that held it.
    if (moved) MarkCurvesChanged(page, current);
  }
  if (mode == kSweepGridSetUp) {
    for (int i = 0; i < kSpectroscopyLetters; ++i) {
      ClearBuffer(page, i);
      CopyPlannedPoints(page, i);
    }
  }
  const bool atDifferentZ = SweepAtDifferentZ(page);
  if (atDifferentZ) {
    // One buffer per Z step, both ends included: sweep_arg_2 = 3 prepares buffers 0 to 3, matching
    // the repeat of 4 sent below. A stop keeps the measured curves and only renews their plan.
    for (int i = 0; i <= static_cast<int>(page.sweep_arg_2) && i < kSpectroscopyLetters; ++i) {
      if (mode != kSweepStop) ClearBuffer(page, i);
      CopyPlannedPoints(page, i);
    }
  }
  int c = SweptControl(page);
  if (ec && Letter(page, c) == 'T') {
    // A time sweep starts a new curve from the page's timer: nothing of the old one stays drawn.
    if (mode == kSweepStart) {
      page.timeSweepStart = -1;
      page.timeSweepPoints = 0;
      page.first_channel = 0;
      ResetPlotCache(page);
    }
    return 0;
  }

  d.inputChannel = static_cast<uint8_t>(Digit(page, kFirstInputControl));
  d.thirdChannel = static_cast<uint8_t>(Digit(page, 7));
  // The record outlives the call, so the optional inputs are cleared before the branches below
  // fill them.
  d.secondChannel = 0;
  d.thirdInputCode = 0;
  d.buffer = static_cast<float>(current);
  d.averagingMode = static_cast<float>(page.averaging_mode);
  d.averages = page.averaging_mode == 0 ? 1.0f : static_cast<float>(page.cycle_preset);

  const SweepPhase& phase = page.phases[page.currentPhase];
  float x0 = phase.start;
  float x1 = phase.end;
  const float* v = page.controlValues;
  const float* s = page.scaleFactors;
  const int fixed = page.fixed_index;
  // Control 8 is control 5 minus control 1 here. Sweeping it with one of the two fixed really
  // drives the other, so c is redirected: control 1 fixed at 0.3 and control 8 from -0.5 to 0.5
  // drives control 5 from -0.2 to 0.8.
  if (!ec || !g_corvan2Electronics) {
    if (c == 8 && fixed == 1) {
      x0 += v[1];
      x1 += v[1];
      c = 5;
    } else if (c == 8 && fixed == 5) {
      x0 = v[5] - x0;
      x1 = v[5] - x1;
      c = 1;
    } else if (fixed == 8 && c == 5) {
      // With the difference held fixed, the second output must follow the swept one. Its digit
      // goes into secondChannel and its starting value into repeat; only slow sweeps keep these,
      // as the fast branches overwrite both.
      d.secondChannel = static_cast<uint8_t>(Digit(page, 1));
      d.repeat = Digit(page, 5) == '1' ? (x0 * s[5] - v[8] * s[8]) * kBiasCodes : x0 * s[5] - v[8] * s[8] * kBiasCodes;
    } else if (fixed == 8 && c == 1) {
      d.secondChannel = static_cast<uint8_t>(Digit(page, 5));
      d.repeat = v[8] * s[8] + x0 * s[1];
      if (Digit(page, 1) == '1') d.repeat *= kBiasCodes;
    }
  } else {
    // On this page and electronics control 8 is the sum of controls 1 and 5, so the fixed one is
    // subtracted: with 0.3 fixed, -0.5 to 0.5 becomes -0.8 to 0.2.
    if (c == 8 && fixed == 1) {
      x0 -= v[1];
      x1 -= v[1];
      c = 5;
    } else if (c == 8 && fixed == 5) {
      x0 -= v[5];
      x1 -= v[5];
      c = 1;
    } else if (fixed == 8 && c == 5) {
      d.secondChannel = static_cast<uint8_t>(Digit(page, 1));
      d.repeat = Digit(page, 5) == '1' ? (v[8] * s[8] - x0 * s[5]) * kBiasCodes : v[8] * s[8] * kBiasCodes - x0 * s[5];
    } else if (fixed == 8 && c == 1) {
      d.secondChannel = static_cast<uint8_t>(Digit(page, 5));
      d.repeat = v[8] * s[8] - x0 * s[1];
      if (Digit(page, 1) == '1') d.repeat *= kBiasCodes;
    }
  }
  // From here c is the output really driven, so factor, digit and scale are those of the
  // redirected control.
  if (page.profile.formulaKind[c] == 4) {
    x0 *= page.profile.formulaFactor[c];
    x1 *= page.profile.formulaFactor[c];
  }
  d.outputChannel = static_cast<uint8_t>(Digit(page, c));
  d.start = ec ? x0 : x0 * s[c];
  d.end = ec ? x1 : x1 * s[c];
  d.points = static_cast<float>(phase.points);

  // A negative max output of the input control turns the limit's sign. A limit of 5 V gives
  // 16383.5; in another unit with a conversion of 2 it gives 8191.75.
  float limit = (page.profile.maxOutput[kFirstInputControl] < 0 ? -1.0f : 1.0f) * page.input_limit * kVoltCodes;
  if (page.profile.units[kFirstInputControl][0] != 'V') limit /= CurrentImageConversion();
  // The controller compares with 16-bit converter codes.
  d.limit = std::clamp(limit, -32767.0f, 32767.0f);

  if (Letter(page, c) == 'M') {
    // The AC-mode controller needs a second after the last sweep before it takes the next one;
    // the page's timer starts it (StartDueAcModeSweep) so that nothing waits on the UI thread.
    if (mode == kSweepStart) {
      // The frequency sweep runs over all the points of a sweep, whatever phase it starts in.
      page.acModeStart = {1,      x0 * 1000.0f, x1 * 1000.0f, static_cast<int32_t>(n), d.timePerPoint, d.inputChannel,
                          current};
    } else if (mode == kSweepStop) {
      // A start still waiting for the timer is dropped first, or it would begin after this stop.
      page.acModeStart.due = 0;
      if (!page.viewOnly)
        control().StartAcModeSweep(x0 * 1000.0f, x1 * 1000.0f, n, d.timePerPoint, 0, d.inputChannel, current);
    }
    return 0;
  }

  // The "Feedback" box's state goes out only where the page shows the box: offered by the profile
  // and not hidden by the page's kind (the electrochemistry page has none).
  const std::vector<int> hidden = ControlsHiddenForKind(page.pageKind);
  const bool feedbackShown =
      page.profile.options[2] && std::find(hidden.begin(), hidden.end(), kCtlFeedback) == hidden.end();
  const uint8_t feedback = feedbackShown ? static_cast<uint8_t>(page.IVservo_on) : 0;
  if (page.slowSweep) {
    const SpectroscopyPoint& first = buffer.points[RawPointIndex(page, 0) < 0 ? 0 : RawPointIndex(page, 0)];
    // A falling sweep is sent as its rising range plus the reverse flag: 1 to -1 goes out as -1 to
    // 1 with reverse set.
    d.reverse = first.direction != 0 ? 1 : 0;
    if (d.reverse) SwapFloats(d.start, d.end);
    if (Digit(page, c) == '1') {
      d.start *= s[c] * kBiasCodes;
      d.end *= s[c] * kBiasCodes;
    } else if (Digit(page, c) == '3') {
      d.start *= s[c];
      d.end *= s[c];
    }
    d.thirdInputCode = InputCodeOrNone(page.ch3_input_id, true);
    d.dz = 0;
    d.zMode = 7;
    d.feedback = feedback;  // the record keeps its fields between sweeps: never a fast sweep's leftover
    if (!page.viewOnly) g_controller->DefineSlowSpectroscopy(&d);
    // Only a start clears the marks in the buffer 26 places above; a later phase or an update
    // keeps the points gathered so far.
    if (mode == kSweepStart) ClearValidWords(page.buffers[current + 26]);
    return 0;
  }

  // Fast sweeps do not use the phase's start and end: the branches below set both from the full
  // output range, and reverse is set for every direction but Up.
  const char digit = Digit(page, c);
  d.reverse = page.sweep_dir != kSweepUp ? 1 : 0;
  d.feedback = feedback;
  if (digit == '1' || digit == '3' || Letter(page, c) == 'T') {
    d.secondChannel = page.store_aux ? InputCodeOrNone(page.aux_input_id, false) : 0;
    d.thirdInputCode = page.ch3_enabled ? InputCodeOrNone(page.ch3_input_id, false) : 0;
    if (digit == '3') {
      d.start = s[c] * page.output_low * 0.0625f;
      d.end = page.output_high * s[c] * 0.0625f;
    } else {
      d.start = std::clamp(s[c] * page.output_low * kVoltCodes, -32767.0f, 32767.0f);
      d.end = std::clamp(page.output_high * s[c] * kVoltCodes, -32767.0f, 32767.0f);
    }
    if (atDifferentZ) {
      d.repeat = page.sweep_arg_2 + 1.0f;
      // A zero Z calibration would divide by zero, so the step becomes 0 instead.
      d.dz = page.z_v_to_angs != 0 ? page.sweep_arg_1 * page.zUnitFactor / page.z_v_to_angs : 0.0f;
    } else {
      d.repeat = 1.0f;
      d.dz = 0;
    }
    // A time sweep drives no output, so its range and output digit are cleared.
    if (Letter(page, 1) == 'T') {
      d.start = d.end = 0;
      d.outputChannel = 0;
    } else {
      d.zMode = 0;
    }
  } else if (digit == '2' || digit == '4' || digit == '5' || digit == '6') {
    d.secondChannel = InputCodeOrNone(page.aux_input_id, ec);
    d.thirdInputCode = InputCodeOrNone(page.ch3_input_id, ec);
    d.repeat = 1.0f;
    d.dz = 0;
    // On these outputs the field carries the deltaF switch in place of control 7's digit.
    d.thirdChannel = page.deltaFenabled;
    // The digit of control 1 decides the offset of the range: '5' adds control 1's own value, '6'
    // adds Parameter_11 percent of max_z_volt (50 of 140 gives 70), and any other leaves the range
    // as it is.
    const char output1 = Digit(page, 1);
    if (output1 == '5') {
      d.start = (v[1] + page.output_low) * s[c];
      d.end = (page.output_high + v[1]) * s[c];
      d.zMode = 5;
    } else if (output1 == '6') {
      const float k = page.Parameter_11 * 0.01f * page.max_z_volt;
      d.start = s[c] * page.output_low + k;
      d.end = page.output_high * s[c] + k;
      d.zMode = 5;
    } else {
      d.start = s[c] * page.output_low;
      d.end = page.output_high * s[c];
      d.zMode = 1;
    }
  } else {
    // An output digit that no fast sweep handles sends nothing, yet still counts as success.
    return 0;
  }
  // A page that shows a file keeps its definition to itself.
  if (!page.viewOnly) g_controller->DefineSpectroscopy(&d);
  return 0;
}

// Meant to be called repeatedly by the page's timer: the due mark is cleared before the start goes
// out, so one request starts one sweep.
void StartDueAcModeSweep(SpectroscopyPage& page)
{
  AcModeSweepStart& a = page.acModeStart;
  if (!a.due) return;
  a.due = 0;
  control().StartAcModeSweep(a.start, a.end, a.points, a.timePerPoint, 1, a.inputDigit, a.buffer);
  ClearValidWords(page.buffers[std::clamp(a.buffer, 0, 25) + 26]);
}

// Null when no image is selected or its slot is empty; callers have to check.
const BufferRecord* CurrentImage()
{
  return g_currentBuffer >= 0 && g_currentBuffer < kBufferRecordCount ? g_bufferTable[g_currentBuffer] : nullptr;
}

// The result is used as a divisor, so a missing image or a zero conversion gives 1.
float CurrentImageConversion()
{
  const BufferRecord* image = CurrentImage();
  const float conversion = image ? image->calibration.values[kCalConversion] : 0.0f;
  return conversion != 0 ? conversion : 1.0f;
}

}  // namespace quorra
