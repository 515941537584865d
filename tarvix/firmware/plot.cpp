/*
 * Steps outputs through programmed levels, samples inputs at each level and sends the averaged
 * points to the host, as a fast sweep or a slow plot. The command handlers store a definition in
 * shared globals; SetupSPS then brings a fast sweep to its start and marks it active. From there
 * DoFastPlotSlice takes one step per accepted request: sample, store a finished point, output the
 * next level. SweepComplete or the end of a custom segment list sends the buffers and stops. The
 * averaging counter must be set before SetupSPS, which starts nothing while it is negative. The
 * slow plot keeps its own counters and runs independently.
 */
#include "firmware/plot.h"

#include <algorithm>
#include <cmath>

#include "firmware/image.h"
#include "firmware/response.h"
#include "firmware/servo.h"

namespace firmware {

FastPlotParametersRecord gFastPlotParameters;
// -1 when no sweep runs, 0 for an output DAC, 1 for the modulation, 5 for Z out and back, 6 for a
// custom segment list. It is copied from F.sweepMode only when a sweep starts, so a new definition
// does not change the mode of a running one.
int32_t gFastPlotMode = -1;
int32_t gFastPlotActive = 0;
float gFastPlotPreviousDACValue = 0;
float gFastPlotZBias = 0;
// Passes still to run after the current one: 4 sweeps per point start it at 3. It is set to -1
// when the work is done, which keeps SetupSPS from starting until a new count is loaded.
int32_t FastPlotSweepAveragingCounter = 0;
int32_t FastPlotZCycleCounter = 0;
float gFastPlotBuffer[kMaxSweepPoints];
float gFastPlotAux1Buffer[kMaxSweepPoints];
float gFastPlotAux2Buffer[kMaxSweepPoints];
int16_t gFastPlotShortBuffer[kMaxSweepPoints];

int32_t gSlowPlotOutput1, gSlowPlotOutput2;
float gSlowPlotOutput1Start, gSlowPlotOutput1End, gSlowPlotOutput2Start, gSlowPlotOutput2End;
float gSlowPlotOutput1Delta, gSlowPlotOutput2Delta;
int32_t gSlowPlotInputX = kNoInputSlot, gSlowPlotInputY = kNoInputSlot;
int32_t gSlowPlotBuffer;
int32_t gSlowPlotSamples;
int32_t gSlowPlotOversamples = 1;
int32_t gSlowPlotCounter;
int32_t gSlowPlotPoint;

namespace {

// A reference, so assigning to F overwrites gFastPlotParameters itself; it can never be made to
// refer to another record.
FastPlotParametersRecord& F = gFastPlotParameters;

// Step state of the fast plot.
int32_t point;
// Counts within the current custom segment, while point counts over the whole sweep and indexes
// the buffers.
int32_t segmentPoint;
float outputCounter;
float sumMain, sumAux1, sumAux2;
// Steps that FastPlotStep lets pass without sampling or output after a limit was hit in a custom
// sweep.
int32_t waitCounter;
// Level a custom sweep started from, for a restart of an averaged sweep.
float sweepStartLevel;

FastPlotParametersRecord FastPlotDefaults()
{
  // The empty braces zero every field not set below, among them the segment list, whose first kind
  // of 0 then means an empty list. Sweep mode -1 matches no case in SetupSPS, so the defaults
  // alone start no sweep.
  FastPlotParametersRecord d{};
  d.mainInput = 2;
  d.output = 0;
  d.aux1Input = 2;
  d.aux2Input = 2;
  d.upperLimitLevel = 32767.0f;
  d.upperLimit = 32767.0f;
  d.upperLimitArmed = d.upperLimitEnabled = 1;
  d.lowerLimitLevel = -32767.0f;
  d.lowerLimit = -32767.0f;
  d.lowerLimitArmed = d.lowerLimitEnabled = 1;
  d.sweepsPerPoint = 1;
  d.points = 200;
  d.start = 0.0f;
  d.end = 1000.0f;
  d.oversamples = 1.0f;
  d.oversamplesRecip = 1.0f;
  d.slopeThreshold = 32767.0f;
  d.sweepMode = -1;
  d.restore = 1;
  return d;
}

// A zero point count (or half of one point) leaves nothing to step over: no change per step.
float Per(float change, float steps)
{
  return steps != 0.0f ? change / steps : 0.0f;
}

// Keeps 32767 free, because SendBuffer uses that sample for points without a value. Only the top
// is cut here; SendBuffer clamps the negative side.
float Limit(float value)
{
  return value >= 32767.0f ? 32766.0f : value;
}

bool IsZSweep()
{
  return F.output == kZOutput;
}

const CustomSegment& Segment(int32_t index)
{
  // Past the eleventh segment the list has ended.
  static const CustomSegment kEndOfList{};
  return index >= 0 && index < kCustomSegments ? F.segments[index] : kEndOfList;
}

void ZOut(float z)
{
  // On the Z sensor the servo has to keep working to reach the new setpoint, which is why SetupSPS
  // does not hold it in that case.
  if (ServoOnZSensor())
    SetZSensorSetpoint(z);
  else
    SetServoDirect(z);
}

void ResetStepState()
{
  point = 0;
  segmentPoint = 0;
  outputCounter = 0;
  sumMain = sumAux1 = sumAux2 = 0;
  waitCounter = 0;
}

void FastPlotTrigger(int32_t action)
{
  switch (action) {
    case 1:
      SetDigitalLine(1, 1);
      DelayMicroSeconds(1000);
      SetDigitalLine(1, 0);
      break;
    case 2:
      SetDigitalLine(1, 1);
      break;
    case 3:
      SetDigitalLine(1, 0);
      break;
    case 4:
      SetDigitalLine(1, 2);
      break;
    case 5:
      SetDigitalLine(2, 1);
      DelayMicroSeconds(1000);
      SetDigitalLine(2, 0);
      break;
    case 6:
      SetDigitalLine(2, 1);
      break;
    case 7:
      SetDigitalLine(2, 0);
      break;
    case 8:
      SetDigitalLine(2, 2);
      break;
    default:
      break;
  }
}

// The short buffer is shared by all channels and refilled on each call. The marker is tested
// before the clamp so that it always goes out as 32767.
void SendBuffer(int32_t source, const float* buffer)
{
  for (int32_t i = 0; i < F.points; ++i) {
    const float v = buffer[i];
    int32_t sample;
    if (v == kNoValue)
      sample = 32767;
    else
      sample = std::clamp(TruncToInt(v), -32768, 32767);
    gFastPlotShortBuffer[i] = static_cast<int16_t>(sample);
  }
  SendFastPlot(source, F.points, CurrentTipXPosition(), CurrentTipYPosition(), gFastPlotShortBuffer);
}

// The auxiliary channels go out under the fixed sources 26 and 27; only the main channel carries
// the sweep index or the Z cycle number.
void SendBuffers(int32_t mainSource)
{
  SendBuffer(mainSource, gFastPlotBuffer);
  if (F.aux1Enabled) SendBuffer(26, gFastPlotAux1Buffer);
  if (F.aux2Enabled) SendBuffer(27, gFastPlotAux2Buffer);
}

void FastPlotSendData()
{
  SendBuffers(F.sweepIndex);
}

// Clears just the first F.points entries; the code that reads the buffers stops at the same count.
void ClearBuffers()
{
  std::fill(gFastPlotBuffer, gFastPlotBuffer + F.points, 0.0f);
  std::fill(gFastPlotAux1Buffer, gFastPlotAux1Buffer + F.points, 0.0f);
  std::fill(gFastPlotAux2Buffer, gFastPlotAux2Buffer + F.points, 0.0f);
}

void MarkNoValue(int32_t p)
{
  if (p < 0 || p >= F.points) return;
  gFastPlotBuffer[p] = gFastPlotAux1Buffer[p] = gFastPlotAux2Buffer[p] = kNoValue;
}

// The servo stays held when F.restore is 0, even though the output or the servo offset has been
// put back.
void EndSweepRestore()
{
  if (IsZSweep()) {
    RefreshServoOffset();
  } else {
    ChangeOutputDAC(static_cast<unsigned>(F.output), gFastPlotPreviousDACValue);
  }
  if (F.restore) HoldServo(0);
}

// Touches neither outputs nor servo, so a caller that wants them restored must do it as well.
void Stop()
{
  gFastPlotMode = -1;
  gFastPlotActive = 0;
}

// The oversample count is at least 1, so the reciprocal is defined even for the all-zero end of
// the list.
void SetSegmentOversamples(const CustomSegment& segment)
{
  F.oversamples = static_cast<float>(CalculateOutputOversamples(segment.points, segment.duration));
  F.oversamplesRecip = 1.0f / F.oversamples;
}

// First segment of a custom sweep, starting from the given level.
void BeginFirstSegment(float start)
{
  const CustomSegment& segment = Segment(0);
  F.segmentIndex = 0;
  F.start = start;
  F.end = segment.level;
  SetSegmentOversamples(segment);
  // Kind 1 takes the level as the target, kind 2 as a change. From a start of 2, level 3 ends at 3
  // with kind 1 and at 5 with kind 2.
  if (segment.kind == 1) {
    F.delta = CalculateOutputDelta(F.end - F.start, segment.points, F.oversamples);
  } else if (segment.kind == 0) {
    F.delta = 0.0f;
  } else if (segment.kind == 2) {
    // The delta is taken while F.end still holds the change; after the next line it is an absolute
    // level.
    F.delta = CalculateOutputDelta(F.end, segment.points, F.oversamples);
    F.end = F.start + F.end;
  }
}

// Moves a custom sweep on to its next segment; false when the list ended and with it the sweep.
bool NextSegment()
{
  // Saved before F.end is overwritten: each segment begins where the last one ended, so the output
  // does not jump between them.
  const float oldEnd = F.end;
  ++F.segmentIndex;
  const CustomSegment& segment = Segment(F.segmentIndex);
  F.start = oldEnd;
  F.end = segment.level;
  SetSegmentOversamples(segment);
  switch (segment.kind) {
    case 1:
      F.delta = CalculateOutputDelta(F.end - F.start, segment.points, F.oversamples);
      break;
    case 2:
      F.delta = CalculateOutputDelta(F.end, segment.points, F.oversamples);
      F.end = F.start + F.end;
      break;
    // Also reached after eleven used segments, since Segment() returns an entry of kind 0 past the
    // array. Output and hold are put back before the data goes out.
    case 0:
      EndSweepRestore();
      F.delta = 0.0f;
      FastPlotSendData();
      Stop();
      return false;
    default:
      break;
  }
  return true;
}

// Climbs from F.start for the first half of the points and returns from F.end in the second. With
// 200 points, 4 steps per point, start 0 and end 800, delta is 800 / (100 * 4) = 2: point 50 gives
// 400, point 100 gives 800 and point 150 gives 400 again.
float ModeFiveZ(int32_t p, float counter)
{
  const int32_t half = F.points / 2;
  if (p < half) return (static_cast<float>(p) * F.oversamples + counter) * F.delta + F.start;
  return F.end - (static_cast<float>(p - half) * F.oversamples + counter) * F.delta;
}

float CustomLevel(float counter)
{
  return (static_cast<float>(segmentPoint) * F.oversamples + counter) * F.delta + F.start;
}

void OutputToStart()
{
  switch (gFastPlotMode) {
    case 0:
      ChangeOutputDAC(static_cast<unsigned>(F.output), F.start);
      break;
    case 1:
      SetModulation(-F.start);
      break;
    case 5:
      ZOut(F.start);
      break;
    case 6:
      // NextSegment has overwritten F.start, F.end and F.delta during the pass, so the first
      // segment is rebuilt from the saved level.
      BeginFirstSegment(sweepStartLevel);
      if (IsZSweep())
        ZOut(F.start);
      else
        SetOutputDAC(static_cast<unsigned>(F.output), VoltsToDAC(F.start));
      break;
    default:
      break;
  }
}

// Leaves the buffers alone, so the next averaged pass adds to the sums already there.
void Restart()
{
  point = 0;
  segmentPoint = 0;
  outputCounter = 0;
  sumMain = sumAux1 = sumAux2 = 0;
  OutputToStart();
}

// Points marked kNoValue are skipped, because dividing would turn the marker into an ordinary
// value. Limit() comes after the division since sums may pass the range: four passes of 20000 add
// up to 80000 and still give 20000.
void DivideAverages()
{
  const float sweeps = static_cast<float>(F.sweepsPerPoint);
  for (float* buffer : {gFastPlotBuffer, gFastPlotAux1Buffer, gFastPlotAux2Buffer})
    for (int32_t i = 0; i < F.points; ++i)
      if (buffer[i] != kNoValue) buffer[i] = Limit(buffer[i] / sweeps);
}

void SweepComplete()
{
  if (F.zCycles < 2) {
    if (F.averaging) {
      // For 3 sweeps per point the counter starts at 2: the first two passes restart and the third
      // finds 0 and divides.
      if (FastPlotSweepAveragingCounter > 0) {
        --FastPlotSweepAveragingCounter;
        Restart();
        return;
      }
      DivideAverages();
      FastPlotSweepAveragingCounter = -1;
    }
    if (gFastPlotMode == 0) {
      ChangeOutputDAC(static_cast<unsigned>(F.output), gFastPlotPreviousDACValue);
      HoldServo(0);
    } else if (gFastPlotMode == 1 || (gFastPlotMode == 5 && ScanIsInProgress())) {
      RefreshServoOffset();
      HoldServo(0);
    }
    FastPlotSendData();
    Stop();
    point = 0;
    return;
  }
  if (F.averaging) {
    if (FastPlotSweepAveragingCounter > 0) {
      --FastPlotSweepAveragingCounter;
      Restart();
      return;
    }
    DivideAverages();
    FastPlotSweepAveragingCounter = F.sweepsPerPoint - 1;
  }
  // Numbers the cycles from 0: with F.zCycles of 5 the counter runs 5 to 1 and the sources 0 to 4.
  // It must be sent before the counter is decremented.
  SendBuffers(F.zCycles - FastPlotZCycleCounter);
  // Averaging adds to the buffers, so the sums of this cycle must be gone before the next one
  // starts.
  ClearBuffers();
  --FastPlotZCycleCounter;
  if (FastPlotZCycleCounter <= 0) {
    FastPlotSweepAveragingCounter = -1;
    RefreshServoOffset();
    Stop();
    ChangeOutputDAC(static_cast<unsigned>(F.output), gFastPlotPreviousDACValue);
    HoldServo(0);
    point = 0;
    return;
  }
  gFastPlotZBias += F.zStep;
  SetModulationHV(gFastPlotZBias);
  Restart();
}

// A limit event of a Z sweep: the sweep skips ahead, marking the points it passes as having no
// value, until Z has come back past the level where the limit was hit. True when the event took
// the step over (the caller outputs nothing more).
bool HandleLimitEvent(float z, bool lowerChecked)
{
  // Checked against a single fresh reading and not the point's average, so a limit acts within the
  // point.
  const float input = InputSlot(F.mainInput);
  // The upper limit wins if both are exceeded. The lower one counts only in custom sweeps, because
  // mode 5 passes false for lowerChecked.
  const bool upper = F.upperLimitArmed && F.upperLimitEnabled && input > F.upperLimit;
  const bool lower = !upper && lowerChecked && F.lowerLimitArmed && F.lowerLimitEnabled && input < F.lowerLimit;
  if (!upper && !lower) return false;
  if (gFastPlotMode == 6) {
    const CustomSegment& segment = Segment(F.segmentIndex);
    if ((upper && segment.triggerCondition == 2) || (lower && segment.triggerCondition == 3))
      FastPlotTrigger(segment.triggerAction);
    waitCounter = upper ? F.upperLimitWait : F.lowerLimitWait;
  }
  // Stays disarmed until FastPlotStep finishes the point in which the sweep resumes, so the same
  // limit cannot fire again at once.
  if (upper)
    F.upperLimitArmed = 0;
  else
    F.lowerLimitArmed = 0;
  const float remembered = z;
  // Moves ahead by a sixteenth of a point, but at least one step: 100 oversamples give 6, and
  // fewer than 32 give 1.
  const float skip = std::max(1.0f, std::floor(F.oversamples / 16.0f));
  // Which way leads off the limit depends on the servo's sign: for the upper limit it is down with
  // a positive sense, up with a negative one; the lower limit is the reverse.
  const bool downward = (upper && ServoSense() > 0) || (lower && ServoSense() < 0);
  for (;;) {
    outputCounter += skip;
    while (outputCounter >= F.oversamples) {
      outputCounter -= F.oversamples;
      MarkNoValue(point);
      ++point;
      ++segmentPoint;
      if (gFastPlotMode == 6 && segmentPoint >= Segment(F.segmentIndex).points) {
        segmentPoint = 0;
        if (!NextSegment()) return true;
      }
    }
    // The sweep ran out while skipping. No level is output, and FastPlotStep goes on to
    // SweepComplete.
    if (point >= F.points) return true;
    z = gFastPlotMode == 5 ? ModeFiveZ(point, outputCounter) : CustomLevel(outputCounter);
    if (downward ? z < remembered : z > remembered) break;
  }
  // The sweep resumes somewhere inside this point, which therefore lacks a full set of samples.
  MarkNoValue(point);
  ZOut(z);
  return true;
}

void OutputStep()
{
  // Steps since the start of the sweep, or of the segment in mode 6: point 3 with 10 oversamples
  // and counter 4 gives 34. Computing each level from this number keeps rounding errors from
  // adding up.
  const float n = static_cast<float>(gFastPlotMode == 6 ? segmentPoint : point) * F.oversamples + outputCounter;
  switch (gFastPlotMode) {
    case 0:
      SetOutputDAC(static_cast<unsigned>(F.output), n * F.delta + F.start);
      break;
    case 1:
      // Delta is (start - end) / steps here, so the level runs from -start to -end. Start 100 and
      // end 300 over 200 steps give a delta of -1: step 0 outputs -100 and step 50 outputs -150.
      SetModulation(n * F.delta - F.start);
      break;
    case 5: {
      const float z = ModeFiveZ(point, outputCounter);
      if (!HandleLimitEvent(z, false)) ZOut(z);
      break;
    }
    case 6:
      if (IsZSweep()) {
        const float z = n * F.delta + F.start;
        if (!HandleLimitEvent(z, true)) ZOut(z);
      } else {
        SetOutputDAC(static_cast<unsigned>(F.output), VoltsToDAC(n * F.delta + F.start));
      }
      break;
    default:
      break;
  }
}

// Samples before it outputs, so each reading belongs to the level set by an earlier step. Swapping
// the two would credit readings to the wrong level.
void FastPlotStep()
{
  if (waitCounter) {
    --waitCounter;
    return;
  }
  sumMain += InputSlot(F.mainInput);
  sumAux1 += InputSlot(F.aux1Input);
  sumAux2 += InputSlot(F.aux2Input);
  outputCounter += 1.0f;
  if (outputCounter >= F.oversamples) {
    // A disarmed limit means the sweep skipped into this point, so its partial sums are dropped
    // and the limits are armed again for the next point.
    if (!F.upperLimitArmed || !F.lowerLimitArmed) {
      F.upperLimitArmed = F.lowerLimitArmed = 1;
    } else if (point < F.points) {
      const float main = sumMain * F.oversamplesRecip;
      const float aux1 = sumAux1 * F.oversamplesRecip;
      const float aux2 = sumAux2 * F.oversamplesRecip;
      if (F.averaging) {
        gFastPlotBuffer[point] += main;
        gFastPlotAux1Buffer[point] += aux1;
        gFastPlotAux2Buffer[point] += aux2;
      } else {
        gFastPlotBuffer[point] = Limit(main);
        gFastPlotAux1Buffer[point] = Limit(aux1);
        gFastPlotAux2Buffer[point] = Limit(aux2);
      }
      const CustomSegment& segment = Segment(F.segmentIndex);
      if (gFastPlotMode == 6 && segment.triggerCondition == 4 && point > 0) {
        const float change = gFastPlotBuffer[point] - gFastPlotBuffer[point - 1];
        // The sign of the threshold picks the direction: at -50 a change of -60 triggers and -40
        // does not; at 50 a change of 60 triggers. Point 0 has no predecessor and is left out
        // above.
        if ((F.slopeThreshold <= 0 && change < F.slopeThreshold) || (F.slopeThreshold > 0 && change > F.slopeThreshold))
          FastPlotTrigger(segment.triggerAction);
      }
    }
    ++point;
    ++segmentPoint;
    outputCounter = 0;
    sumMain = sumAux1 = sumAux2 = 0;
  }
  // Condition 1 fires at the end of a segment, before NextSegment replaces it. The step then
  // returns without output; the new segment's first level follows with the next step.
  if (F.customEnabled && segmentPoint >= Segment(F.segmentIndex).points) {
    const CustomSegment& segment = Segment(F.segmentIndex);
    if (segment.triggerCondition == 1) FastPlotTrigger(segment.triggerAction);
    NextSegment();
    segmentPoint = 0;
    return;
  }
  if (point < F.points) OutputStep();
  // OutputStep may already have ended the sweep through a limit event; the active flag keeps it
  // from being completed twice.
  if (gFastPlotActive && point >= F.points) SweepComplete();
}

}  // namespace

// One step stands for 40 microseconds of the duration. 1,000,000 microseconds make 25,000 steps,
// or 125 for each of 200 points. The integer division drops the rest, and the minimum of 1 makes a
// very short sweep last longer than asked but keeps the callers' divisions valid.
int32_t CalculateOutputOversamples(int32_t points, int32_t durationMicroseconds)
{
  int32_t oversamples = TruncToInt(durationMicroseconds * 0.05 * 0.5);
  if (points > 0) oversamples /= points;
  return std::max(1, oversamples);
}

// Change per step: 800 over 100 points of 4 steps is 2. With no points the change is spread over
// the steps of a single point.
float CalculateOutputDelta(float change, int32_t points, float oversamples)
{
  return points != 0 ? change / (static_cast<float>(points) * oversamples) : change / oversamples;
}

// Word 1 selects the action after the definition is stored: 1 starts, 0 stops, and any other value
// only updates.
void HandleFastPlot(const Command& c)
{
  // The sweep buffers hold 2,048 points; a larger count is cut to them.
  F.points = std::clamp(c[18], 0, kMaxSweepPoints);
  F.mainInput = ConvertChannel(c[3]);
  F.output = c[2];
  // A sweep under way keeps the level its output returns to and the averaging of its pass: taken
  // from a definition that arrives meanwhile (an update or the stop), the output would return to a
  // level of the sweep itself and a pass summed once would be divided as if averaged.
  const bool running = gFastPlotActive != 0;
  if (!running) gFastPlotPreviousDACValue = CurrentDACValue(F.output);
  F.aux1Enabled = c[4] != 0;
  if (F.aux1Enabled) F.aux1Input = ConvertChannel(c[4]);
  F.aux2Enabled = c[5] != 0;
  if (F.aux2Enabled) F.aux2Input = ConvertChannel(c[5]);
  if (!running) {
    F.sweepsPerPoint = c[11];
    F.averaging = c[11] > 1 ? 2 : 0;
  }
  F.zCycles = c[12];
  F.zStep = WordToFloat(c[13]);
  F.settleTime = c[15];
  if (!F.customEnabled) {
    F.sweepMode = c[10];
    const float upperLevel = WordToFloat(c[8]);
    // A level above 32767 is how the host switches the upper limit off.
    F.upperLimitEnabled = upperLevel <= 32767.0f;
    F.upperLimitRelative = c[9];
    F.start = WordToFloat(c[6]);
    F.end = WordToFloat(c[7]);
    F.upperLimitLevel = upperLevel;
    F.oversamples = static_cast<float>(CalculateOutputOversamples(F.points, TruncToInt(WordToFloat(c[16]))));
    F.oversamplesRecip = 1.0f / F.oversamples;
    const float steps = static_cast<float>(F.points) * F.oversamples;
    switch (F.sweepMode) {
      case 0:
        // Clipped before the delta is computed, so the steps in between stay within the clipped
        // ends.
        F.start = ClipDAC(DAC16ToDAC(F.start));
        F.end = ClipDAC(DAC16ToDAC(F.end));
        F.delta = Per(F.end - F.start, steps);
        break;
      case 1:
        F.start *= ServoSense();
        F.end *= ServoSense();
        F.delta = Per(F.start - F.end, steps);
        break;
      case 5:
        F.start *= ServoSense();
        F.end *= ServoSense();
        // Half of the points, a whole number, go each way.
        // NOLINTNEXTLINE(bugprone-integer-division)
        F.delta = Per(F.end - F.start, static_cast<float>(F.points / 2) * F.oversamples);
        break;
      default:
        F.delta = Per(F.end - F.start, steps);
        break;
    }
  } else {
    F.sweepMode = 6;
  }
  const bool zSweep = F.sweepMode == 1 || F.sweepMode == 5 || (F.sweepMode == 6 && IsZSweep());
  // Z sweeps ignore the host's wish to leave the servo running, since a regulating servo would
  // work against the swept Z.
  const int32_t noHold = zSweep ? 0 : c[14];
  if (c[1] == 1) {
    F.sweepIndex = c[17];
    // Gives 0 for a single sweep. A count below 1 gives a negative value, and SetupSPS then starts
    // nothing.
    FastPlotSweepAveragingCounter = F.sweepsPerPoint - 1;
    FastPlotZCycleCounter = F.zCycles;
    gFastPlotZBias = GetModulation();
    SetupSPS(noHold);
  } else if (c[1] == 0) {
    EndSweepRestore();
    Stop();
  }
}

void HandleCustomPlotParameter(const Command& c)
{
  // The same word is read as a float or as an integer, depending on the parameter number.
  const float v = WordToFloat(c[2]);
  switch (c[1]) {
    case 1000:
      DisableFastPlot();
      F = FastPlotDefaults();
      break;
    case 1001:
      F.customEnabled = c[2];
      break;
    case 1002:
      // Ten units make full range: -10 gives -32767 and stays enabled, while -11 gives about
      // -36044 and switches the limit off.
      F.lowerLimitLevel = 3276.7f * v;
      F.lowerLimitEnabled = F.lowerLimitLevel >= -32768.0f;
      break;
    case 1003:
      F.lowerLimitRelative = c[2];
      break;
    case 1004:
      // Converted to steps of FastPlotStep: a value of 2 gives 1000 * 2 * 0.05 = 100.
      F.lowerLimitWait = TruncToInt(1000.0 * v * 0.05);
      break;
    case 1005:
      F.slopeThreshold = 3276.7f * v;
      break;
    case 1006:
      F.restore = c[2];
      break;
    case 1007:
      F.upperLimitLevel = 3276.7f * v;
      F.upperLimitEnabled = F.upperLimitLevel <= 32767.0f;
      break;
    case 1008:
      F.upperLimitRelative = c[2];
      break;
    case 1009:
      F.upperLimitWait = TruncToInt(1000.0 * v * 0.05);
      break;
    default:
      break;
  }
}

void HandleCustomPlotSegment(const Command& c)
{
  const int32_t index = c[1];
  // Eleven segments exist; another index is refused.
  if (index < 0 || index >= kCustomSegments) return;
  CustomSegment& segment = F.segments[index];
  segment.kind = c[2];
  segment.level = -ServoSense() * WordToFloat(c[3]);
  // Scaled by 1000 because CalculateOutputOversamples expects microseconds, so the host's word is
  // in milliseconds.
  segment.duration = TruncToInt(1000.0 * WordToFloat(c[4]));
  segment.points = c[5];
  segment.triggerCondition = c[6];
  segment.triggerAction = c[7];
}

// While a sweep runs or the averaging counter is negative, no sweep is started, but the buffers
// are still cleared and the limits computed again.
void SetupSPS(int32_t noHold)
{
  ClearBuffers();
  if (FastPlotSweepAveragingCounter >= 0 && !gFastPlotActive) {
    ResetStepState();
    // The hold comes before the first output below, so the servo does not react to the jump to the
    // start level.
    if (!noHold && !ServoOnZSensor()) HoldServo(1);
    switch (F.sweepMode) {
      case 0:
        gFastPlotActive = 1;
        gFastPlotMode = 0;
        F.zStep = -ServoSense() * F.zStep;
        // A sweep without change per step leaves the output where it is.
        if (F.delta != 0.0f) ChangeOutputDAC(static_cast<unsigned>(F.output), F.start);
        break;
      case 1:
        gFastPlotActive = 1;
        gFastPlotMode = 1;
        RefreshServoOffset();
        SetModulation(-F.start);
        break;
      case 5:
        gFastPlotActive = 1;
        gFastPlotMode = 5;
        ZOut(F.start);
        break;
      case 6: {
        int32_t sum = 0;
        // Adds up points to the first segment of kind 0, or over all eleven.
        for (int32_t i = 0; i < kCustomSegments && F.segments[i].kind != 0; ++i) sum += F.segments[i].points;
        if (sum != F.points) {
          // Segments that do not add up to the sweep are not run: an empty sweep is sent.
          Stop();
          FastPlotSendData();
          break;
        }
        gFastPlotActive = 1;
        gFastPlotMode = 6;
        if (IsZSweep()) {
          ServoOnce();
          sweepStartLevel = GetCurrentZ();
        } else {
          // Custom levels for an output are in volts, so the starting level is converted to match.
          sweepStartLevel = DACToVolts(CurrentDACValue(F.output));
        }
        BeginFirstSegment(sweepStartLevel);
        break;
      }
      default:
        break;
    }
    F.upperLimitArmed = F.lowerLimitArmed = 1;
  }
  // Waits at least 10 ms: a settle time of 5 gives 15,000 microseconds and a negative one counts
  // as 0. The wait must precede the limits, whose relative form samples the servo input at the
  // settled level.
  DelayMicroSeconds(static_cast<uint32_t>(std::max(0, F.settleTime) + 10) * 1000u);
  F.upperLimit = F.upperLimitLevel + (F.upperLimitRelative ? SampleServoInput() : 0.0f);
  F.lowerLimit = F.lowerLimitLevel + (F.lowerLimitRelative ? SampleServoInput() : 0.0f);
  // Drops requests that piled up during the wait, so the first step is not taken at once.
  gFastPlotRequest = 0;
}

// Reuses the stored definition and loads only the averaging count; the Z cycle counter and bias
// are left as they are.
void StartSweepAtPoint(int32_t sweepIndex)
{
  FastPlotSweepAveragingCounter = F.sweepsPerPoint - 1;
  F.sweepIndex = sweepIndex;
  SetupSPS(0);
}

// A count below 2 puts SweepComplete on its path for a single sweep.
void ClearFastPlotZCycles()
{
  F.zCycles = 0;
  FastPlotZCycleCounter = 0;
}

void DisableFastPlot()
{
  Stop();
  F.customEnabled = 0;
}

void DisableSlowPlot()
{
  gSlowPlotDivisor = 0;
}

bool FastPlotActive()
{
  return gFastPlotActive != 0;
}
int32_t FastPlotPoints()
{
  return F.points;
}
int32_t SlowPlotXInput()
{
  return TruncToInt(InputSlot(gSlowPlotInputX));
}
int32_t SlowPlotYInput()
{
  return TruncToInt(InputSlot(gSlowPlotInputY));
}

void DoFastPlotSlice()
{
  // The request must have reached 2 before a step is taken. It is then set to 0, so surplus
  // requests are dropped and not caught up.
  if (gFastPlotRequest <= 1) return;
  const int32_t channels = 1 + (F.aux1Enabled ? 1 : 0) + (F.aux2Enabled ? 1 : 0);
  // Demands room for every enabled channel before stepping, since any step may end the sweep and
  // send them all: 3 channels of 200 points need 3 * 206 + 100 = 718. If short, the request stays
  // and the sweep pauses at its level.
  if (static_cast<int64_t>(TXQueueFree()) < static_cast<int64_t>(channels) * (F.points + 6) + 100) return;
  gFastPlotRequest = 0;
  if (!gFastPlotActive) {
    ResetStepState();
    return;
  }
  FastPlotStep();
}

void HandleSlowPlot(const Command& c)
{
  // Continues a stopped plot from its kept counters, because only the divisor is set.
  if (c[1] == 2) {
    gSlowPlotDivisor = 4;
    return;
  }
  gSlowPlotOutput1 = c[2];
  gSlowPlotOutput2 = c[3];
  gSlowPlotInputX = ConvertChannel(c[4]);
  gSlowPlotInputY = ConvertChannel(c[5]);
  gSlowPlotOutput1Start = DAC20ToDAC(WordToFloat(c[6]));
  gSlowPlotOutput1End = DAC20ToDAC(WordToFloat(c[7]));
  gSlowPlotOutput2Start = DAC20ToDAC(WordToFloat(c[8]));
  gSlowPlotOutput2End = DAC20ToDAC(WordToFloat(c[9]));
  if (c[1] == 0) {
    gSlowPlotDivisor = 0;
    gSlowPlotRequest = false;
    return;
  }
  // Buffer and sample count change only at a start. Other updates reach the outputs' ranges and
  // timing but not the length of a running plot.
  if (c[1] == 1) {
    gSlowPlotBuffer = c[11];
    gSlowPlotSamples = c[12];
  }
  // A quarter of the fast plot's step count, so 125 becomes 31; the minimum of 1 covers counts
  // below 4.
  gSlowPlotOversamples = std::max(1, CalculateOutputOversamples(gSlowPlotSamples, TruncToInt(WordToFloat(c[10]))) >> 2);
  const float steps = static_cast<float>(gSlowPlotSamples) * static_cast<float>(gSlowPlotOversamples);
  gSlowPlotOutput1Delta = Per(gSlowPlotOutput1End - gSlowPlotOutput1Start, steps);
  gSlowPlotOutput2Delta = Per(gSlowPlotOutput2End - gSlowPlotOutput2Start, steps);
  if (c[1] == 1) {
    gSlowPlotCounter = 0;
    gSlowPlotPoint = 0;
    gSlowPlotDivisor = 4;
    ChangeOutputDAC(static_cast<unsigned>(gSlowPlotOutput1), gSlowPlotOutput1Start);
    ChangeOutputDAC(static_cast<unsigned>(gSlowPlotOutput2), gSlowPlotOutput2Start);
  }
}

void DoSlowPlotSlice()
{
  // With too little room in the queue the request is left set, so the step is tried again in a
  // later pass.
  if (!gSlowPlotRequest || TXQueueFree() <= 112) return;
  gSlowPlotRequest = false;
  if (gSlowPlotDivisor == 0) return;
  if (++gSlowPlotCounter >= gSlowPlotOversamples) {
    gSlowPlotCounter = 0;
    // Inputs are read before the next level goes out below, so they belong to the level of the
    // finished point.
    const int32_t words[6] = {gSlowPlotBuffer,  gSlowPlotPoint,        SlowPlotXInput(),
                              SlowPlotYInput(), CurrentTipXPosition(), CurrentTipYPosition()};
    SendSlowPlot(words);
    if (++gSlowPlotPoint >= gSlowPlotSamples) {
      // The plot ends with the outputs left at their last level; nothing returns them to the
      // start.
      gSlowPlotDivisor = 0;
      return;
    }
  }
  // Steps since the start: point 3 with 31 oversamples and counter 5 gives 98.
  const float n = static_cast<float>(gSlowPlotPoint * gSlowPlotOversamples + gSlowPlotCounter);
  SetOutputDAC(static_cast<unsigned>(gSlowPlotOutput1), gSlowPlotOutput1Start + n * gSlowPlotOutput1Delta);
  SetOutputDAC(static_cast<unsigned>(gSlowPlotOutput2), gSlowPlotOutput2Start + n * gSlowPlotOutput2Delta);
}

// Runs at every firmware start and covers only the fast plot; the slow plot keeps its values until
// ResetSlowPlot().
void InitSpectroscopy()
{
  F = FastPlotDefaults();
  gFastPlotMode = -1;
  gFastPlotActive = 0;
  gFastPlotPreviousDACValue = 0;
  gFastPlotZBias = 0;
  FastPlotSweepAveragingCounter = 0;
  FastPlotZCycleCounter = 0;
  std::fill(std::begin(gFastPlotBuffer), std::end(gFastPlotBuffer), 0.0f);
  std::fill(std::begin(gFastPlotAux1Buffer), std::end(gFastPlotAux1Buffer), 0.0f);
  std::fill(std::begin(gFastPlotAux2Buffer), std::end(gFastPlotAux2Buffer), 0.0f);
  ResetStepState();
  sweepStartLevel = 0;
}

// Leaves gSlowPlotDivisor and gSlowPlotRequest alone, so it does not by itself stop a running
// plot.
void ResetSlowPlot()
{
  gSlowPlotOutput1 = gSlowPlotOutput2 = 0;
  gSlowPlotOutput1Start = gSlowPlotOutput1End = gSlowPlotOutput2Start = gSlowPlotOutput2End = 0;
  gSlowPlotOutput1Delta = gSlowPlotOutput2Delta = 0;
  gSlowPlotInputX = gSlowPlotInputY = kNoInputSlot;
  gSlowPlotBuffer = 0;
  gSlowPlotSamples = 0;
  gSlowPlotOversamples = 1;
  gSlowPlotCounter = 0;
  gSlowPlotPoint = 0;
}

}  // namespace firmware
