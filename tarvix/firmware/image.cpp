/*
 * Raster scan engine: it turns the host's scan commands into X/Y tip positions and averages the
 * inputs into image lines to send. Handlers store settings in ScanParameters, and a geometry
 * change rebuilds XScanLookup, the table the motion is read from. DoScanSlice paces the work and
 * calls DoScanStep, which advances from oversample to pixel, pass, line and frame through the
 * shared ScanState. In continuous mode a finished frame raises StartNewScan, and CheckStartScan
 * begins the next one. InitScanEngine has to run before the rest, because the table and the step
 * timing need a nonzero resolution and line rate.
 */
#include "firmware/image.h"

#include <algorithm>
#include <cmath>

#include "firmware/plot.h"
#include "firmware/response.h"
#include "firmware/servo.h"

namespace firmware {

CalibrationParams gCalibrationParams;
float x_start, x_length, y_start, y_length;
// Staging copy of the area last requested. ApplyScanArea moves it into x_start and the others, so
// a running line keeps the geometry it began with.
float temp_x_start, temp_x_length, temp_y_start, temp_y_length;
int32_t schedule_scan_area_change;
// Converter values that belong to offset (0, 0) of the scan; the rotated table offsets are added
// to them.
float x_start_in_dac_units, y_start_in_dac_units;
// Last X/Y target in unipolar converter units. MoveXYScanDAC starts its ramp from here, so code
// that moves the tip has to keep these current.
float xdac_setting, ydac_setting;
int32_t holdingposition_y;
int32_t acq_y_index_hold;
float XScanLookup[kXTableSize];
// Nonzero when resolution or calibration changed since the geometry was last brought up to date;
// prepare_for_scan consumes it.
int32_t scale_switch;
ScanParametersRecord ScanParameters;
ScanStateRecord ScanState;
ClosedLoopParams gClosedLoopParams;

int32_t gScanInProgress;
int32_t StartNewScan;
float gScanTimeBaseMult = 2.0f;
int32_t gBufferSource[kBufferSlots];
// 1 for a forward slot, -1 for a backward one, 0 for a slot that matches no pass.
int32_t gBufferDirection[kBufferSlots];
int32_t gBufferOffset[kBufferSlots];
int32_t gFirstScanBuffer, gLastScanBuffer, gScanBufferCount;
uint16_t gImageBuffers[kLineStoreSamples];
// Z recorded during the main passes and replayed in the interleaved ones; forward entries lie
// above index kXTableSize, backward entries below it.
float ZTable[kZTableSize];
TipPosition tip_pos_list[kTipPositions];
int32_t gSpectVolActive;
int32_t gImageToIndexActive;
// Queue space that must be exceeded before a step may run: this one for image lines, the next for
// sweeps triggered along a line.
int32_t ReservedScanBufferSpace;
int32_t ReservedLinBufferSpace;

namespace {

constexpr float kFullSpan = 16777214.0f;
// Also keeps the divisor in MoveXYScanDAC above zero once maximumMoveStep has been set.
constexpr int32_t kMinMoveStep = 167;
constexpr int32_t kMaxMoveStep = 39016;
// The most steps a move needs: the whole converter span at the smallest step.
constexpr int32_t kMaxMoveSteps = static_cast<int32_t>(kFullSpan) / kMinMoveStep + 1;

// Step state of the scan run.
float outputCounter;
// Input totals over the oversamples of the current pixel; NextPixel clears them.
float sums[kInputSlots];
// 0 during the main line pair, 1 during the interleaved pair that repeats the same line.
int32_t interleave;
int32_t interleaveLine;
// Steps still to be skipped while the tip stands still after an interleave change.
int32_t waitCounter;
float xOffset, yOffset, xIncrement;

// References to the exported records, so assigning a whole record through P or S resets the
// globals in place.
ScanParametersRecord& P = ScanParameters;
ScanStateRecord& S = ScanState;

float XAt(int32_t index)
{
  return XScanLookup[std::clamp(index, 0, kXTableSize - 1)];
}

bool TopDown()
{
  return S.frameDirection != 0;
}

float PositionInDACUnits(float distance, float a, float b, float span)
{
  const float volts = b != 0.0f ? (std::sqrt(4.0f * distance * b + a * a) - a) / (2.0f * b) : distance / a;
  return 2.0f * kCentre * volts / span;
}

// Unipolar DAC value of the area's corner along one axis (the piezo law inverted over the span).
float AxisCorner(float start, float span, float a, float b, float voltageSpan)
{
  float volts;
  if (b == 0.0f) {
    volts = start / a;
  } else {
    // q is the distance reached at the full voltage. The start is spread evenly over the voltage
    // left beside the area: with a = 1, b = 1 and 3 V, q is 12; a span of 2 takes 1 V, so a start
    // of 5 gives 5 / 10 x 2 = 1 V.
    const float q = a * voltageSpan + b * voltageSpan * voltageSpan;
    // An area that fills the whole range leaves no room to shift it, and the division below would
    // be by zero.
    if (q == span) return 0.0f;
    volts = start / (q - span) * (voltageSpan - (std::sqrt(4.0f * span * b + a * a) - a) / (2.0f * b));
  }
  return 2.0f * kCentre * volts / voltageSpan;
}

// Area length plus margin. The run-in is left out because GenerateXLookupTable adds it outside
// this span.
float XSpan()
{
  return (1.0f + P.xMarginFraction) * x_length;
}

float XCorner()
{
  const float start = x_start - 0.5f * P.xMarginFraction * x_length;
  return AxisCorner(start, XSpan(), gCalibrationParams.ax, gCalibrationParams.bx, gCalibrationParams.vx);
}

// Unlike in X, the run-ins count here: one lies on either side of the area, and the margin is
// split in half around it.
float YCorner()
{
  const float span = (1.0f + 2.0f * P.yRunInFraction + P.yMarginFraction) * y_length;
  const float start = y_start - y_length * (P.yRunInFraction + 0.5f * P.yMarginFraction);
  return AxisCorner(start, span, gCalibrationParams.ay, gCalibrationParams.by, gCalibrationParams.vy);
}

float zx_lookup(float x)
{
  return P.zSlopeX * x;
}
float zy_lookup(float y)
{
  return P.zSlopeY * y;
}

// Rotates about (0, 0) and then shifts by the offsets from CalculateRotationCompensation, which
// keep the centre of the area where it was.
void CalculateScanRotation(float x, float y, float& xr, float& yr)
{
  xr = x * P.cosine - y * P.sine + P.rotationOffsetX;
  yr = x * P.sine + y * P.cosine + P.rotationOffsetY;
}

// Margins, run-ins and the index fields derived from them. The X table holds
// 2 x run-in + margin + resolution + 1 entries; a margin or run-in that would not fit is cut to
// what does, so a host's large fraction can never index past the table.
void CalculateScanMargins()
{
  P.xMargin = std::max(0, TruncToInt(static_cast<double>(P.xMarginFraction) * P.xResolution));
  P.yMargin = std::max(0, TruncToInt(static_cast<double>(P.yMarginFraction) * P.yResolution));
  // The margin is cut first and the run-in gets half of what remains, since it is needed at both
  // ends.
  P.xMargin = std::min(P.xMargin, kXTableSize - 1 - P.xResolution);
  P.xRunIn = std::clamp(P.xRunIn, 0, (kXTableSize - 1 - P.xResolution - P.xMargin) / 2);
  P.yRunIn = std::max(0, P.yRunIn);
  // With resolution 256, no margin and a run-in of 25, this gives first 25, last 281 and
  // lastXIndex 305; the table then ends at entry 306, which the last pixel reads as its end point.
  P.firstAcquiredX = P.xMargin + P.xRunIn;
  P.lastAcquiredX = P.xMargin + P.xRunIn + P.xResolution;
  P.endAcquiredY = P.yMargin + P.yRunIn + P.yResolution;
  P.firstAcquiredY = P.yMargin + P.yRunIn;
  P.lastXIndex = P.xResolution - 1 + P.xMargin + 2 * P.xRunIn;
  P.totalLines = P.yMargin + 2 * P.yRunIn + P.yResolution;
}

void calculate_dacincrpersec()
{
  // Distance two passes per line cover in 20 millionths of a second, if the rate is in lines per
  // second. A length of 1,000,000 units at rate 5 gives 20 x 1,000,000 x 5 x 0.000002 = 200.
  const int32_t step =
      TruncToInt(20.0 * calc_x_position_in_dac_units(x_length) * static_cast<double>(P.lineRate) * 2e-6);
  P.maximumMoveStep = std::clamp(step, kMinMoveStep, kMaxMoveStep);
}

// Chooses the offsets so that the centre pixel maps to itself under the rotation. It reads
// XScanLookup, so the table must be finished first.
void CalculateRotationCompensation()
{
  const float cx = XAt(P.xMargin + P.xRunIn + P.xResolution / 2);
  const float cy = y_lookup(P.yMargin + P.yRunIn + P.yResolution / 2);
  P.rotationOffsetX = cx - (cx * P.cosine - cy * P.sine);
  P.rotationOffsetY = cy - (cy * P.cosine + cx * P.sine);
}

void GenerateXLookupTable()
{
  const int32_t m = P.xRunIn, p = P.xMargin, r = P.xResolution;
  // The acquired part and margin form r + p equal distances; a resolution of at least 1 keeps the
  // divisor above zero.
  const float step = XSpan() / static_cast<float>(r + p);
  for (int32_t i = m; i <= m + p + r; ++i)
    XScanLookup[i] = calc_x_position_in_dac_units(static_cast<float>(i - m) * step);
  if (m > 0) {
    // Run-in and run-out: the speed falls linearly to zero at both ends of the table.
    float d = XScanLookup[m + 1] - XScanLookup[m];
    // With m = 4 and a spacing of 8, s is 2 and the run-in spacings going outwards are 6, 4, 2 and
    // 0.
    float s = d / static_cast<float>(m);
    for (int32_t k = 1; k <= m; ++k) {
      d -= s;
      XScanLookup[m - k] = XScanLookup[m - k + 1] - d;
    }
    d = XScanLookup[m + p + r] - XScanLookup[m + p + r - 1];
    s = d / static_cast<float>(m);
    for (int32_t i = m + p + r + 1; i <= 2 * m + p + r; ++i) {
      d -= s;
      XScanLookup[i] = XScanLookup[i - 1] + d;
    }
  }
  // Shifts the table to begin at 0, which lets XOffsetFor mirror it for the backward pass by
  // subtracting from the entry at lastXIndex.
  const float x0 = XScanLookup[0];
  for (int32_t i = 0; i <= 2 * m + p + r; ++i) XScanLookup[i] -= x0;
  x_start_in_dac_units = XCorner() + 0.5f * x0;
  calculate_dacincrpersec();
  CalculateRotationCompensation();
}

// Margins come first because they bound the indices the table is filled with. This refreshes the X
// start but not y_start_in_dac_units; callers that change the Y geometry recompute that with
// YCorner.
void RebuildXTable()
{
  CalculateScanMargins();
  GenerateXLookupTable();
}

// Y offset of a line index, or the held line's.
float LineYOffset(int32_t line)
{
  // A held line ignores the line index, so frames go on counting lines while Y stays put.
  if (P.holdLine) return static_cast<float>(holdingposition_y);
  return TopDown() ? y_lookup(P.totalLines - 1) - y_lookup(line) : y_lookup(line);
}

// xIndex counts upwards in both passes; the backward pass gets its reversed motion from this
// mirroring.
float XOffsetFor(int32_t index)
{
  return S.passDirection > 0 ? XAt(index) : XAt(P.lastXIndex) - XAt(index);
}

// In closed loop the target goes to the loop as setpoints instead of to the converters. The
// converters take values centred on zero, hence the subtraction.
void WriteXYSetting()
{
  if (P.closedLoop) {
    gClosedLoopParams.setpointX = DACToADC(xdac_setting);
    gClosedLoopParams.setpointY = DACToADC(ydac_setting);
  } else {
    WriteOutputConverter(3, xdac_setting - kCentre);
    WriteOutputConverter(4, ydac_setting - kCentre);
  }
}

// The starts and the table must be current before the move, which computes its target from them.
// Both axes are then up to date, so scale_switch can be cleared.
void ApplyScanArea()
{
  x_start = temp_x_start;
  x_length = temp_x_length;
  y_start = temp_y_start;
  y_length = temp_y_length;
  y_start_in_dac_units = YCorner();
  RebuildXTable();
  UpdateXYPosition(false);
  scale_switch = 0;
}

void ComputeOutputOversamples()
{
  // With 256 pixels, 5 lines a second and a multiplier of 2 this is 1,000,000 / 102,400 = 9.77,
  // cut to 9 steps per pixel. The lower limit of 1 keeps the reciprocal finite at high rates.
  const double steps = 1000000.0 / (2.0 * P.xResolution * static_cast<double>(P.lineRate) * 20.0 * gScanTimeBaseMult);
  P.outputOversamples = static_cast<float>(std::max(1, TruncToInt(steps)));
  P.outputOversamplesRecip = 1.0f / P.outputOversamples;
}

// A source outside the inputs, such as the initial -1, reads as 0.
float SumOf(int32_t slot)
{
  return slot >= 0 && slot < kInputSlots ? sums[slot] : 0.0f;
}

// The line store holds 7,680 samples; a slot whose line would end past it is neither stored nor
// sent.
bool SlotFits(int32_t slot)
{
  return gBufferOffset[slot] >= 0 && gBufferOffset[slot] + P.xResolution <= kLineStoreSamples;
}

// Each pixel starts again from the table value, so rounding in the repeated additions of
// xIncrement cannot build up along a line.
void NextPixel()
{
  xOffset = XOffsetFor(S.xIndex);
  xIncrement = (XAt(S.xIndex + 1) - XAt(S.xIndex)) * P.outputOversamplesRecip * static_cast<float>(S.passDirection);
  outputCounter = 0;
  std::fill(std::begin(sums), std::end(sums), 0.0f);
}

// Must follow any change of the scan indices, because both offsets are derived from them.
void InitStepState()
{
  interleave = 0;
  interleaveLine = 0;
  NextPixel();
  yOffset = LineYOffset(S.lineIndex);
}

// Runs after a pixel is stored and before pixelX advances, so it sees the pixel just acquired.
// Sweeps start in forward passes only; the stop at the first listed position applies to both
// directions.
void SpectroscopyTriggers()
{
  if (S.passDirection > 0 && gSpectVolActive) {
    ClearFastPlotZCycles();
    int32_t index = -1;
    // An x of 9999 in the first entry selects a regular grid whose pitch is the x of the second
    // entry. With pitch 4, columns 2, 6, 10 and so on match; at resolution 256 pixel (6, 2) gets
    // index 101 and pixel (2, 6) gets 164, one row of 64 points further on than the first point.
    if (tip_pos_list[0].x == 9999) {
      const int32_t n = tip_pos_list[1].x;
      if (n > 0) {
        const int32_t h = n / 2;
        if ((S.pixelX + h) % n == 0 && (S.lineY + h) % n == 0)
          index = ((S.pixelX - h) + ((S.lineY - h) * P.xResolution) / n) / n + 100;
      }
    } else {
      // The first match wins when a position is listed twice. Unset entries hold -1 and cannot
      // match, since pixelX is never negative.
      for (int32_t i = 0; i < kTipPositions; ++i) {
        if (tip_pos_list[i].x == S.pixelX && tip_pos_list[i].y == S.lineY) {
          index = i;
          break;
        }
      }
    }
    if (index >= 0) StartSweepAtPoint(index);
    gFastPlotRequest = 0;
  }
  if (gImageToIndexActive && tip_pos_list[0].x == S.pixelX && tip_pos_list[0].y == S.lineY) {
    gScanInProgress = 0;
    SendScanInProgress(0);
  }
}

bool LineInAcquiredRange()
{
  return S.lineIndex >= P.firstAcquiredY && S.lineIndex < P.endAcquiredY;
}

void NextLine()
{
  // A pending area is taken over here, between lines, so one line is never scanned with two
  // geometries.
  if (schedule_scan_area_change) {
    schedule_scan_area_change = 0;
    ApplyScanArea();
  }
  ++S.lineIndex;
  if (S.lineIndex < P.totalLines) {
    if (P.firstAcquiredY < S.lineIndex && S.lineIndex <= P.endAcquiredY) S.lineY += S.lineStep;
    UpdateXYPosition(true);
  } else {
    if (P.alternateFrameDirection) S.frameDirection = TopDown() ? 0 : 1;
    // Clearing gScanInProgress stops the steps until CheckStartScan finds the transmit queue empty
    // and starts the next frame.
    if (P.continuous) {
      SendFrameCompleted();
      StartNewScan = 1;
      gScanInProgress = 0;
    } else {
      if (P.returnHome) {
        if (P.alternateFrameDirection)
          prepare_for_scan();
        else
          TipHome();
      }
      gScanInProgress = 0;
      SendFrameCompleted();
      SendEndScan(S.frameDirection);
    }
    S.lineIndex = 0;
  }
  if (!P.holdLine) yOffset = LineYOffset(S.lineIndex);
}

void DoScanStep()
{
  if (waitCounter) {
    --waitCounter;
    return;
  }
  // Inputs are added before the new position is written, so they belong to the position set by the
  // previous step.
  for (int s = 0; s < kInputSlots; ++s) sums[s] += gCalibratedInputs[s];
  outputCounter += 1.0f;
  // The slope correction is left out in interleaved passes, where Z is driven directly from
  // ZTable.
  SetXYScanDAC(xOffset, yOffset, interleave == 0);
  xOffset += xIncrement;
  if (outputCounter < P.outputOversamples) return;

  ++S.xIndex;
  // Forward pixel 3 uses kXTableSize + 3 and backward pixel 3 uses kXTableSize - 3, so the two
  // passes of a pair do not overwrite each other and the interleaved pair finds its own heights.
  const int32_t z = std::clamp(kXTableSize + S.xIndex * S.passDirection, 0, kZTableSize - 1);
  if (!interleave)
    ZTable[z] = GetZVolts();
  else
    SetServoDirectHV(P.interleaveZOffset + ZTable[z]);

  if (LineInAcquiredRange() && S.xIndex >= P.firstAcquiredX && S.xIndex <= P.lastAcquiredX) {
    for (int32_t slot = gFirstScanBuffer; slot <= gLastScanBuffer; ++slot) {
      if (gBufferDirection[slot] != S.passDirection || !SlotFits(slot)) continue;
      // Averages the oversamples and recentres them: an average of 40,000 becomes 7,232, while 0
      // becomes -32,768, stored as the 16-bit pattern 0x8000.
      const int32_t sample = TruncToInt(SumOf(gBufferSource[slot]) * P.outputOversamplesRecip) - 32768;
      gImageBuffers[gBufferOffset[slot] + S.pixelX] = static_cast<uint16_t>(sample);
    }
    SpectroscopyTriggers();
    // With a run-in or margin a pass stores resolution + 1 samples, so the last one replaces the
    // end pixel. The clamp leaves pixelX at that end, which is where the opposite pass begins.
    S.pixelX = std::clamp(S.pixelX + S.passDirection, 0, P.xResolution - 1);
  }

  if (S.xIndex <= P.lastXIndex) {
    NextPixel();
    return;
  }

  // End of a pass along the line.
  if (LineInAcquiredRange()) {
    for (int32_t slot = gFirstScanBuffer; slot <= gLastScanBuffer; ++slot) {
      // Main and interleaved passes both fill the slot, but it is sent only after the pass chosen
      // for it, before the next pass in that direction overwrites it.
      if (gBufferDirection[slot] != S.passDirection || P.interleavePass[slot] != interleave || !SlotFits(slot))
        continue;
      SendScanLine(slot, S.lineY, P.xResolution, &gImageBuffers[gBufferOffset[slot]]);
    }
  }
  S.xIndex = 0;
  S.passDirection = -S.passDirection;
  if (S.passDirection < 0) {
    NextPixel();
    return;
  }

  // A line pair is complete.
  if (P.interleaveEnabled && !interleave) {
    interleaveLine = interleave = 1;
    const float zVolts = GetZVolts();
    HoldServo(1);
    SetServoDirectHV(zVolts + P.liftZOffset);
    DelayMicroSeconds(static_cast<uint32_t>(std::max(0, TruncToInt(P.liftTime))));
    SetServoDirectHV(zVolts + P.interleaveZOffset);
    waitCounter = P.interleaveStartWait;
    SetOutputDAC(static_cast<unsigned>(P.interleaveDAC), static_cast<float>(P.interleaveLevel));
    NextPixel();
    return;
  }
  if (interleave || interleaveLine) {
    interleaveLine = interleave = 0;
    RefreshServoOffset();
    HoldServo(0);
    waitCounter = P.interleaveEndWait;
    SetOutputDAC(static_cast<unsigned>(P.interleaveDAC), static_cast<float>(P.mainLevel));
  }
  NextLine();
  // Comes after NextLine, which may have rebuilt the table that the pixel offsets are read from.
  NextPixel();
}

}  // namespace

float calc_x_position_in_dac_units(float distance)
{
  return PositionInDACUnits(distance, gCalibrationParams.ax, gCalibrationParams.bx, gCalibrationParams.vx);
}

float calc_y_position_in_dac_units(float distance)
{
  return PositionInDACUnits(distance, gCalibrationParams.ay, gCalibrationParams.by, gCalibrationParams.vy);
}

float y_lookup(int32_t line)
{
  // With a single line the spacing is undefined: every line sits at the area's start.
  if (P.yResolution <= 1) return calc_y_position_in_dac_units(0.0f);
  // The lines span y_length with yResolution - 1 gaps, so 256 lines over a length of 10 lie 10 /
  // 255 apart. Run-in and margin lines use the same spacing.
  return calc_y_position_in_dac_units(static_cast<float>(line) * y_length / static_cast<float>(P.yResolution - 1));
}

// Writes the target in a single step, which suits the small increments within a pixel; longer
// moves go through MoveXYScanDAC. With high voltage off nothing changes, not even the stored
// settings.
void SetXYScanDAC(float x, float y, bool slope)
{
  if (!HVenabled) return;
  float xr, yr;
  CalculateScanRotation(x, y, xr, yr);
  xdac_setting = x_start_in_dac_units + xr;
  ydac_setting = y_start_in_dac_units + yr;
  WriteXYSetting();
  if (slope) SetModulationDAC(zx_lookup(xr) + zy_lookup(yr));
}

void MoveXYScanDAC(float x, float y, bool slope)
{
  if (!HVenabled) return;
  float xr, yr;
  CalculateScanRotation(x, y, xr, yr);
  auto inRange = [](float v) { return v < 0.0f ? 0.0f : (v > kFullSpan ? kFullSpan : v); };
  const float tx = inRange(x_start_in_dac_units + xr);
  const float ty = inRange(y_start_in_dac_units + yr);
  const float fromX = xdac_setting, fromY = ydac_setting;
  const double distance =
      std::max(std::fabs(static_cast<double>(tx) - fromX), std::fabs(static_cast<double>(ty) - fromY));
  // The longer axis sets the step count and both axes arrive together. A distance of 1,000 with a
  // step limit of 167 gives 5 + 1 = 6 steps of about 166.7.
  const int32_t n = std::min(TruncToInt(distance / P.maximumMoveStep), kMaxMoveSteps) + 1;
  for (int32_t k = 1; k <= n; ++k) {
    const bool last = k == n;
    // The last step takes the target itself, so no interpolation error remains in the stored
    // setting.
    xdac_setting = last ? tx : static_cast<float>(fromX + (static_cast<double>(tx) - fromX) * k / n);
    ydac_setting = last ? ty : static_cast<float>(fromY + (static_cast<double>(ty) - fromY) * k / n);
    WriteXYSetting();
    if (slope)
      SetModulationDAC(zx_lookup(xdac_setting - x_start_in_dac_units) + zy_lookup(ydac_setting - y_start_in_dac_units));
  }
}

void UpdateXYPosition(bool slope)
{
  MoveXYScanDAC(XOffsetFor(S.xIndex), LineYOffset(S.lineIndex), slope);
}

// Returns to the start of a frame in the current direction: top-down frames begin at the highest
// image line and count down. Y does not move to the frame start while a line is held.
void TipHome()
{
  S.xIndex = 0;
  S.lineIndex = 0;
  S.passDirection = 1;
  S.lineStep = TopDown() ? -1 : 1;
  S.pixelX = 0;
  S.lineY = TopDown() ? P.yResolution - 1 : 0;
  UpdateXYPosition(false);
}

void prepare_for_scan()
{
  // Geometry is rebuilt here only while no scan runs. The Y start has to be recomputed separately
  // because RebuildXTable covers X alone.
  if (!gScanInProgress && scale_switch) {
    scale_switch = 0;
    y_start_in_dac_units = YCorner();
    RebuildXTable();
  }
  TipHome();
}

void RestoreTipPosition()
{
  UpdateXYPosition(true);
}

void TurnOffScan()
{
  // With both starts at the centre and no rotation offset, offset (0, 0) is exactly mid-range. The
  // area's own values are lost by this and return when the table and the Y start are computed
  // again.
  x_start_in_dac_units = kCentre;
  y_start_in_dac_units = kCentre;
  P.rotationOffsetX = 0.0f;
  P.rotationOffsetY = 0.0f;
  MoveXYScanDAC(0.0f, 0.0f, false);
}

int32_t CurrentTipXPosition()
{
  return S.pixelX;
}
int32_t CurrentTipYPositionIgnoringHold()
{
  return S.lineY;
}
int32_t CurrentTipYPosition()
{
  return P.holdLine ? acq_y_index_hold : S.lineY;
}
int32_t ImageVScanDirection()
{
  return S.frameDirection;
}

void HandleScanArea(const Command& c)
{
  temp_x_start = WordToFloat(c[1]);
  temp_x_length = WordToFloat(c[2]);
  temp_y_start = WordToFloat(c[3]);
  temp_y_length = WordToFloat(c[4]);
  // While scanning, the area waits for the end of the line pair; a second request before then
  // replaces the first.
  if (!gScanInProgress)
    ApplyScanArea();
  else
    schedule_scan_area_change = 1;
}

void HandleScanResolution(const Command& c)
{
  const int32_t resolution = c[1];
  // The X table must hold at least one line; anything else is refused and changes nothing.
  if (resolution < 1 || resolution > kXTableSize - 1) return;
  if (resolution != P.xResolution || resolution != P.yResolution) scale_switch = 1;
  P.xResolution = resolution;
  P.yResolution = resolution;
  CalculateScanMargins();
  // Two buffers at resolution 256 reserve 260 x 2 + 110 = 630.
  ReservedScanBufferSpace = (resolution + 4) * gScanBufferCount + 110;
  for (int32_t slot = 0; slot < kBufferSlots; ++slot) gBufferOffset[slot] = slot * resolution;
  RebuildXTable();
}

void HandleScanParameter(const Command& c)
{
  const int32_t id = c[1];
  // The same word is read as a float and as an integer; the id decides which reading applies.
  const float v = WordToFloat(c[2]);
  const int32_t iv = c[2];
  switch (id) {
    case 0:
      P.lineRate = v;
      ComputeOutputOversamples();
      calculate_dacincrpersec();
      break;
    case 1:
      P.xRunIn = TruncToInt(static_cast<double>(P.xResolution) * v);
      RebuildXTable();
      break;
    case 2:
      P.yRunInFraction = v;
      P.yRunIn = TruncToInt(static_cast<double>(v) * P.yResolution);
      CalculateScanMargins();
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      gClosedLoopParams.gains[id - 5] = v;
      break;
    case 9:
    case 10:
    case 11:
    case 12:
      WriteSAuxInputConditioning(id, v);
      break;
    case 20:
      P.alternateFrameDirection = iv;
      break;
    case 21:
      P.continuous = iv;
      break;
    case 22:
      P.returnHome = iv;
      break;
    case 23:
      if (iv != 0) {
        // Computed directly rather than through LineYOffset, which would return the old held value
        // if a line were already held.
        const float y = TopDown() ? y_lookup(P.totalLines - 1) - y_lookup(S.lineIndex) : y_lookup(S.lineIndex);
        holdingposition_y = TruncToInt(y);
        acq_y_index_hold = S.lineY;
      }
      P.holdLine = iv;
      break;
    case 24:
      if (!gScanInProgress && iv != S.frameDirection) {
        S.frameDirection = iv;
        if (P.returnHome) prepare_for_scan();
      }
      break;
    case 25:
      if (iv == 0) {
        if (P.closedLoop) {
          // The flag changes before WriteXYSetting because it decides where the value goes: here
          // to the converters, on enabling to the setpoints. Leaving closed loop returns to the
          // position saved on entry.
          P.closedLoop = 0;
          gClosedLoopParams.enabled = 0;
          xdac_setting = gClosedLoopParams.savedX;
          ydac_setting = gClosedLoopParams.savedY;
          WriteXYSetting();
        }
      } else if (HVenabled) {
        gClosedLoopParams.savedX = xdac_setting;
        gClosedLoopParams.savedY = ydac_setting;
        P.closedLoop = 1;
        gClosedLoopParams.enabled = 1;
        WriteXYSetting();
      }
      break;
    default:
      break;
  }
}

// The two words must belong to one angle, otherwise the rotation would also scale the area. The
// offsets are renewed before the move that uses them.
void HandleScanAngle(const Command& c)
{
  P.sine = WordToFloat(c[1]);
  P.cosine = WordToFloat(c[2]);
  CalculateRotationCompensation();
  UpdateXYPosition(true);
}

void HandleTipMove(const Command& c)
{
  if (gScanInProgress) return;
  // Has to come before the pixel and line are stored, because prepare_for_scan ends in TipHome,
  // which resets both.
  if (scale_switch) prepare_for_scan();
  const int32_t mode = c[1];
  S.pixelX = std::clamp(c[2], 0, P.xResolution - 1);
  S.lineY = std::clamp(c[3], 0, P.yResolution - 1);
  if (mode == 1) {
    MoveXYScanDAC(XAt(P.xRunIn), y_lookup(0), true);
    return;
  }
  if (mode == 0) MoveXYScanDAC(XAt(P.xRunIn), y_lookup(0), false);
  // With a run-in of 25, no margin and resolution 256, pixel 10 is index 35 going forward and 25 +
  // 256 - 10 - 1 = 270 going backward.
  S.xIndex =
      S.passDirection > 0 ? P.xMargin + P.xRunIn + S.pixelX : P.xMargin + P.xRunIn + P.xResolution - S.pixelX - 1;
  S.lineIndex = TopDown() ? P.totalLines - S.lineY : P.yMargin + P.yRunIn + S.lineY;
  const int32_t x = TruncToInt(XOffsetFor(S.xIndex));
  const int32_t y = TruncToInt(LineYOffset(S.lineIndex));
  MoveXYScanDAC(static_cast<float>(x), static_cast<float>(y), false);
  // Keeps a held line in step with the tip, so later moves do not pull Y back to the old line.
  holdingposition_y = y;
  acq_y_index_hold = S.lineY;
}

void ScanBufferParameters(const Command& c)
{
  P.xMarginFraction = 0.01f * WordToFloat(c[11]);
  P.yMarginFraction = 0.01f * WordToFloat(c[12]);
  CalculateScanMargins();
  const CalibrationParams next{WordToFloat(c[1]), WordToFloat(c[2]),        WordToFloat(c[3]),
                               WordToFloat(c[4]), 2.0f * WordToFloat(c[5]), 2.0f * WordToFloat(c[6])};
  // A reference to the current values, so the comparison must be finished before they are replaced
  // below.
  const CalibrationParams& cur = gCalibrationParams;
  if (next.ax != cur.ax || next.bx != cur.bx || next.ay != cur.ay || next.by != cur.by || next.vx != cur.vx ||
      next.vy != cur.vy)
    scale_switch = 1;
  gCalibrationParams = next;
  RebuildXTable();
}

void ScanZSlopes(float zSlopeX, float zSlopeY)
{
  P.zSlopeX = zSlopeX;
  P.zSlopeY = zSlopeY;
  y_start_in_dac_units = YCorner();
  RebuildXTable();
}

// Slot id 0 means unused. The slots in use must be adjacent, because the last one is computed as
// first + count - 1; slots 2 and 3 give the range 2 to 3. With none in use the range is 0 to -1
// and the loops over it do not run.
void HandleBufferSources(const Command& c)
{
  gSpectVolActive = 0;
  gImageToIndexActive = 0;
  int32_t count = 0;
  int32_t first = -1;
  for (int32_t slot = 0; slot < kBufferSlots; ++slot) {
    const int32_t id = c[1 + slot];
    if (id == 0) continue;
    if (first < 0) first = slot;
    ++count;
    if (id == 17 || id == 18) {
      gSpectVolActive = 1;
      gBufferSource[slot] = 5;
    } else if (id == 19) {
      gImageToIndexActive = 1;
      gBufferSource[slot] = 5;
    } else {
      gBufferSource[slot] = ConvertChannel(id);
    }
  }
  gScanBufferCount = count;
  gFirstScanBuffer = first < 0 ? 0 : first;
  gLastScanBuffer = gFirstScanBuffer + count - 1;
  ReservedScanBufferSpace = count * (P.xResolution + 4) + 110;
}

void HandleBufferDirections(const Command& c)
{
  for (int32_t slot = 0; slot < kBufferSlots; ++slot) {
    const int32_t word = c[1 + slot];
    // Words other than 1 and 2 give 0, which equals neither pass direction, so the slot is neither
    // filled nor sent.
    gBufferDirection[slot] = word == 1 ? 1 : (word == 2 ? -1 : 0);
    gBufferOffset[slot] = slot * P.xResolution;
  }
}

void HandleTipPositions(const Command& c)
{
  const int32_t count = std::clamp(c[1], 0, kTipPositions);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t word = static_cast<uint32_t>(c[2 + i]);
    // The low half is x and the high half y, both signed: 0x00050003 is x 3, y 5. Entries beyond
    // the given count keep their earlier values.
    tip_pos_list[i] = {static_cast<int16_t>(word & 0xFFFFu), static_cast<int16_t>(word >> 16)};
  }
  // Finds the largest number of points sharing one line, so that the queue can take all their
  // sweeps: 3 points with 100 values each reserve 3 x 104 = 312.
  int32_t most = 0;
  for (const TipPosition& point : tip_pos_list) {
    if (point.x < 0 || point.y < 0) continue;
    const auto sharing = std::count_if(std::begin(tip_pos_list), std::end(tip_pos_list),
                                       [&](const TipPosition& other) { return other.y == point.y; });
    most = std::max(most, static_cast<int32_t>(sharing));
  }
  ReservedLinBufferSpace = most * (FastPlotPoints() + 4);
}

void HandleCustomScanParameter(const Command& c)
{
  const int32_t id = c[1];
  const float v = WordToFloat(c[2]);
  const int32_t iv = c[2];
  switch (id) {
    case 1000:
      P.interleaveEnabled = 0;
      P.interleaveZOffset = P.liftZOffset = P.liftTime = 0.0f;
      P.interleaveStartWait = P.interleaveEndWait = 0;
      std::fill(std::begin(P.interleavePass), std::end(P.interleavePass), 0);
      P.interleaveDAC = 0;
      break;
    case 1001:
      P.interleaveEnabled = iv;
      break;
    case 1002:
      P.liftZOffset = ServoSense() * -v;
      break;
    case 1003:
      P.interleaveZOffset = ServoSense() * -v;
      break;
    case 1004:
      P.liftTime = 1000.0f * v;
      break;
    case 1005:
      // A value of 2 gives 100 skipped steps in DoScanStep.
      P.interleaveStartWait = TruncToInt(1000.0 * v * 0.05);
      break;
    case 1006:
      P.interleaveEndWait = TruncToInt(1000.0 * v * 0.05);
      break;
    case 1007:
      P.interleaveDAC = iv;
      break;
    case 1008:
      // A value of 10 stands for full scale 8,388,607; 5 gives 4,194,303 after truncation.
      P.interleaveLevel = TruncToInt(8388607.0 * v * 0.1);
      break;
    case 1009:
      P.mainLevel = TruncToInt(8388607.0 * v * 0.1);
      break;
    case 2000:
      P.pixelClockForward = iv;
      break;
    case 2001:
      P.pixelClockBackward = iv;
      break;
    default:
      break;
  }
}

void HandleCustomScanBuffer(const Command& c)
{
  // Compared with the interleave state when a line is sent: 0 sends the main pass, 1 the
  // interleaved one, and other values send nothing. Slots out of range are ignored.
  if (c[1] >= 0 && c[1] < kBufferSlots) P.interleavePass[c[1]] = c[2];
}

void HandleScan(const Command& c)
{
  ComputeOutputOversamples();
  switch (c[1]) {
    case 1:
      prepare_for_scan();
      SendScanPrepared(S.frameDirection);
      gScanInProgress = 1;
      SendScanInProgress(1);
      break;
    // Starts from the present indices without homing the tip, unlike command 1.
    case 2:
      gScanInProgress = 1;
      SendScanInProgress(1);
      break;
    case 3:
      prepare_for_scan();
      SendScanPrepared(S.frameDirection);
      break;
    case 0:
      gScanInProgress = 0;
      if (P.returnHome) TipHome();
      // Cancels a restart left pending by continuous mode, which would otherwise begin a new frame
      // after the stop.
      StartNewScan = 0;
      SendEndScan(S.frameDirection);
      break;
    default:
      calculate_dacincrpersec();
      break;
  }
  // Follows the switch because homing changes the indices the step offsets come from.
  InitStepState();
  gScanRequest = 0;
}

void DoScanSlice()
{
  if (gScanRequest < gScanTimeBaseMult || !gScanInProgress || FastPlotActive()) return;
  // Requires room for the reserved lines and sweeps before moving, so the tip waits when the host
  // reads slowly. gScanRequest is kept, so the step runs as soon as space is free. The sum is made
  // in 64 bits to avoid overflow.
  if (static_cast<int64_t>(TXQueueFree()) <= static_cast<int64_t>(ReservedLinBufferSpace) + ReservedScanBufferSpace)
    return;
  gScanRequest = 0;
  DoScanStep();
}

void CheckStartScan()
{
  // Waits until the previous frame's data has left the queue before a new frame is announced.
  if (!StartNewScan || TXQueueIsNotEmpty()) return;
  gScanInProgress = 1;
  prepare_for_scan();
  SendScanPrepared(S.frameDirection);
  StartNewScan = 0;
}

void DisableScan()
{
  gScanInProgress = 0;
  gScanRequest = 0;
  StartNewScan = 0;
  P.interleaveEnabled = 0;
}

bool ScanIsInProgress()
{
  return gScanInProgress != 0;
}

void InitScanEngine()
{
  gCalibrationParams = {50.0f, 0.0f, 50.0f, 0.0f, 420.0f, 420.0f};
  x_start = 0.0f;
  x_length = 10.0f;
  y_start = 0.0f;
  y_length = 10.0f;
  temp_x_start = temp_y_start = 0.0f;
  temp_x_length = temp_y_length = 10.0f;
  schedule_scan_area_change = 0;
  xdac_setting = ydac_setting = kCentre;
  holdingposition_y = 0;
  acq_y_index_hold = 0;
  std::fill(std::begin(XScanLookup), std::end(XScanLookup), 0.0f);
  scale_switch = 0;
  P = ScanParametersRecord{};
  P.xResolution = 256;
  P.yResolution = 256;
  P.outputOversamples = 1.0f;
  P.outputOversamplesRecip = 1.0f;
  P.lineRate = 5.0f;
  P.maximumMoveStep = kMinMoveStep;
  P.pixelClockForward = 1;
  P.pixelClockBackward = 1;
  // The values are positional, so reordering the fields of the record would change these defaults.
  S = ScanStateRecord{0, 0, 0, 0, 1, 1, 0};
  gClosedLoopParams = ClosedLoopParams{};

  gScanInProgress = 0;
  StartNewScan = 0;
  gScanTimeBaseMult = 2.0f;
  std::fill(std::begin(gBufferSource), std::end(gBufferSource), -1);
  std::fill(std::begin(gBufferDirection), std::end(gBufferDirection), 0);
  std::fill(std::begin(gBufferOffset), std::end(gBufferOffset), 0);
  gFirstScanBuffer = 0;
  gLastScanBuffer = 0;
  gScanBufferCount = 1;
  std::fill(std::begin(gImageBuffers), std::end(gImageBuffers), uint16_t{0});
  std::fill(std::begin(ZTable), std::end(ZTable), 0.0f);
  // Coordinates of -1 mark an entry as unset; zeros would trigger a sweep at pixel (0, 0).
  std::fill(std::begin(tip_pos_list), std::end(tip_pos_list), TipPosition{-1, -1});
  gSpectVolActive = 0;
  gImageToIndexActive = 0;
  ReservedScanBufferSpace = 270;
  ReservedLinBufferSpace = 0;

  outputCounter = 0;
  std::fill(std::begin(sums), std::end(sums), 0.0f);
  interleave = interleaveLine = waitCounter = 0;
  xOffset = yOffset = xIncrement = 0.0f;

  // Comes last because the Y start and the table are computed from the calibration, area,
  // resolution and line rate set above.
  y_start_in_dac_units = YCorner();
  RebuildXTable();
}

}  // namespace firmware
