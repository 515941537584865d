/*
 * Keeps a signal-versus-time recording in a ring of samples and does the arithmetic for showing
 * it. ReadXtTickInput gathers one set of readings, RecordTick stores it at writeIndex, and once
 * the ring has wrapped, ringStart turns display positions, counted from the oldest sample, into
 * ring places. The zoom, scale and Apply functions change the display window held in the same
 * XtRecorder, and TracePoints turns that window into pixels. NearestTraceSample searches the pixel
 * positions TracePoints stored, so a trace must have been laid out before it can be hit.
 */
#include "spectroscopy/xt_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "platform/cformat.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {
namespace {

// The slots the value-axis buttons act on: the current one, or all with adjust-all.
template <typename F>
bool ForXtValueAxisSlots(XtRecorder& rec, F step)
{
  if (!rec.adjustAll) return step(std::clamp(rec.currentChannel, 0, kXtSlots - 1));
  // The first step that returns false ends the loop; slots handled before it keep their new
  // window.
  for (int s = 0; s < kXtSlots; ++s)
    if (!step(s)) return false;
  return true;
}

// On false `value` is left untouched, so a caller can preload it with a fallback, as ZoomValueOut
// does with the window's centre.
bool XtLeftCursorValue(const XtRecorder& rec, int slot, float& value)
{
  const int c = rec.cursors[0];
  if (c < 0 || c >= rec.capacity || !IsValidAt(rec, slot, c)) return false;
  value = ValueAt(rec, slot, c);
  return true;
}

// From here on the ring counts as full: sampleCount stays at the capacity and writing goes on over
// the oldest samples.
void WrapXtRing(XtRecorder& rec)
{
  rec.writeIndex = 0;
  rec.wrapped = 1;
  rec.sampleCount = rec.capacity;
}

int XtCurrentSlot(const XtRecorder& rec)
{
  return std::clamp(rec.currentChannel, 0, kXtSlots - 1);
}

// Pixel and bar positions computed from values a file may have carried: held within int range
// (a value that is not a number gives `fallback`).
int XtPixel(double value, int fallback = 0)
{
  // std::clamp lets a NaN through, and converting NaN or an out-of-range double to int is
  // undefined, hence the test before the cast.
  if (std::isnan(value)) return fallback;
  return static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
}

}  // namespace

XtRecorder::XtRecorder()
{
  for (int s = 0; s < kXtSlots; ++s) {
    displayRange[s] = 20.0f;
    displayMin[s] = -10.0f;
    lowerLimit[s] = -10.0f;
    upperLimit[s] = 10.0f;
    meterFactors[s] = kXtDefaultMeterFactor;
    scaleModes[s] = -1;
    // A grey that depends on the slot number, 0x1E1E1E for slot 3. SetDefaultColors must run after
    // this loop, as it replaces the grey of the input slots.
    colors[s] = static_cast<uint32_t>(s * 10) * 0x010101u;
  }
  SetDefaultColors(*this);
  ClearSamples(*this);
}

void SetDefaultColors(XtRecorder& rec)
{
  static constexpr uint32_t kColors[14] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x6464FF, 0xBEBE00, 0x00C8C8,
                                           0x0000C8, 0x00C800, 0xC80000, 0x000064, 0x006400, 0x640000, 0x646464};
  for (int i = 0; i < 14; ++i) rec.colors[kXtInputSlots[i]] = kColors[i];
}

// Only the flags and stamps are reset; the old values stay in memory, so readers must test `valid`
// first. A screenX of -1 means the sample is not on the plot.
void ClearSamples(XtRecorder& rec)
{
  rec.dataCounter = 0;
  for (auto& slot : rec.samples)
    for (XtSample& s : slot) {
      s.valid = 0;
      s.screenX = -1;
    }
  for (XtTimeStamp& t : rec.stamps) {
    t.imageLine = -1;
    t.frameTime = 0.0;
  }
}

// A negative slot asks about the whole recorder. A slot past the last one gives an empty loop and
// false.
bool HasData(const XtRecorder& rec, int slot)
{
  const int first = slot < 0 ? 0 : slot, last = slot < 0 ? kXtSlots - 1 : std::min(slot, kXtSlots - 1);
  for (int s = first; s <= last; ++s)
    for (const XtSample& sample : rec.samples[s])
      if (sample.valid) return true;
  return false;
}

// Seconds between two samples: 100 s retained in 500 samples give 0.2 s. The period is not stored,
// so changing capacity or retainedSeconds alone changes the time scale of samples already
// recorded.
float SamplePeriod(const XtRecorder& rec)
{
  return rec.capacity > 0 ? rec.retainedSeconds / static_cast<float>(rec.capacity) : 1.0f;
}

// Maps a display position (0 is the oldest sample) to its place in the arrays. With capacity 500
// and ringStart 3, position 0 is place 3 and position 499 is place 2. The remainder of a negative
// sum is negative in C++, so the capacity is added back.
int RingPosition(const XtRecorder& rec, int displayPosition)
{
  const int capacity = std::clamp(rec.capacity, 1, kXtMaxCapacity);
  const int r = (rec.ringStart + displayPosition) % capacity;
  return r < 0 ? r + capacity : r;
}

float ValueAt(const XtRecorder& rec, int slot, int displayPosition)
{
  return rec.samples[slot][RingPosition(rec, displayPosition)].value;
}

// The flag is read at the display position itself, not through RingPosition. While recording at a
// fixed capacity the two agree: before the wrap ringStart is 0, and after it each place below the
// capacity is valid.
bool IsValidAt(const XtRecorder& rec, int slot, int displayPosition)
{
  return displayPosition >= 0 && displayPosition < kXtMaxCapacity && rec.samples[slot][displayPosition].valid != 0;
}

// Reads the meter and scan state once per tick, so that the slots RecordTick fills share one set
// of readings. The frame time is taken only while scanning into an existing buffer; otherwise it
// keeps its initial value.
XtTickInput ReadXtTickInput()
{
  XtTickInput in;
  in.meter = ReadMeterState();
  in.scanning = LoadScanning();
  in.scanLine = in.meter.liveLine;
  if (in.scanning && g_currentBuffer >= 0 && g_currentBuffer < MaxBuffers && g_bufferTable[g_currentBuffer])
    in.frameTime = g_bufferTable[g_currentBuffer]->image_id_ole;
  if (const SpectroscopyPage* ec = g_spectroscopyPages[1]) in.ecInputScale = ec->scaleFactors[kFirstInputControl];
  return in;
}

// Slots and meter channels are numbered differently: slot 0 reads channel 2, slot 2 reads channel
// 0, and slot 16 reads channel 4. meterFactors is indexed by the meter channel here, not by the
// slot.
float SampleSourceValue(const XtRecorder& rec, int slot, const XtTickInput& in)
{
  const float* v = in.meter.values;
  switch (slot) {
    case 0:
      return v[2] * rec.meterFactors[2];
    case 1:
      // A scale of zero would divide by zero, so the raw reading is recorded instead.
      return in.ecInputScale != 0.0f ? v[1] / in.ecInputScale : v[1];
    case 2:
      return v[0] * rec.meterFactors[0];
    case 3:
      return v[3] * rec.meterFactors[3];
    case 4:
      // The unit's first letter selects the source: volts record the servo's input voltage, other
      // units its converted signal.
      return rec.units[4][0] == 'V' ? in.meter.servoInputVoltage : in.meter.servoSignal;
    default:
      break;
  }
  if (slot >= 16 && slot < kXtSlots) return v[slot - 12] * rec.meterFactors[slot - 12];
  return in.meter.auxVolts;  // In6, and the slots no input selects repeat it
}

// One timer tick. The blink state flips even when nothing is recorded; the rest runs only while
// recording. Samples and time stamp go to the same ring place, so one RingPosition finds both.
XtTickResult RecordTick(XtRecorder& rec, const XtTickInput& in)
{
  XtTickResult result;
  rec.blink = !rec.blink;
  if (!rec.recording) return result;
  result.recorded = true;
  rec.saved = 0;
  rec.elapsedSeconds += SamplePeriod(rec);
  rec.capacity = std::clamp(rec.capacity, 1, kXtMaxCapacity);
  // A capacity lowered below the write position wraps the ring now: no tick writes outside it.
  if (rec.writeIndex >= rec.capacity || rec.writeIndex < 0) WrapXtRing(rec);
  const int w = rec.writeIndex;
  for (int s = 0; s < kXtSlots; ++s) {
    rec.samples[s][w].valid = 1;
    rec.samples[s][w].value = SampleSourceValue(rec, s, in);
  }
  XtTimeStamp& stamp = rec.stamps[w];
  stamp.frameTime = in.scanning ? in.frameTime : 0.0;
  // Reports a new image frame once: lastFrameTime is updated at the same time, so further ticks
  // within that frame compare equal.
  if (in.scanning && stamp.frameTime != rec.lastFrameTime) {
    result.frameChanged = true;
    rec.lastFrameTime = stamp.frameTime;
  }
  stamp.imageLine = static_cast<int16_t>(in.scanLine);

  rec.dataCounter += 1;
  rec.writeIndex += 1;
  // With capacity 500, the tick that fills place 499 wraps writeIndex and ringStart to 0. The next
  // tick overwrites place 0 and moves ringStart to 1, so display position 0 is place 1 and the
  // newest sample is position 499.
  if (rec.writeIndex >= rec.capacity) WrapXtRing(rec);
  rec.dataCounter = std::min(rec.dataCounter + 1, rec.capacity - 1);
  if (rec.wrapped) {
    rec.ringStart = rec.writeIndex;  // the oldest sample is overwritten next
    return result;
  }
  rec.sampleCount = rec.writeIndex;
  // Before the wrap the view scrolls once recording passes its right edge. After the wrap this
  // point is not reached: the samples move through a fixed view instead.
  if (rec.shownCount + rec.firstShown < static_cast<float>(rec.writeIndex)) {
    rec.firstShown += rec.shownCount / static_cast<float>(rec.writeIndex);
    result.scrolled = true;
  }
  return result;
}

// Empties the ring for a new recording. Capacity, time base, shown width, cursors and value axes
// are kept, so the plot looks as it did before.
void RestartRecording(XtRecorder& rec)
{
  ClearSamples(rec);
  rec.elapsedSeconds = 0.0f;
  rec.ringStart = 0;
  rec.writeIndex = 0;
  rec.firstShown = 0.0f;
  rec.wrapped = 0;
  rec.sampleCount = 0;
}

// A period below one second counts as fast, whatever its exact value.
bool IsFastTimeBase(const XtRecorder& rec)
{
  return SamplePeriod(rec) < 1.0f;
}

// The shown width is rescaled so that the plot covers the same time: 60 samples at 1 s become 300
// at 0.2 s. The factor is applied relative to the present width, so the caller must call this only
// when the time base really changes.
void SetTimeBase(XtRecorder& rec, bool fast)
{
  rec.retainedSeconds = static_cast<float>(rec.capacity) * (fast ? 0.2f : 1.0f);
  rec.shownCount *= fast ? 5.0f : 0.2f;
  rec.firstShown = 0.0f;
}

// Takes names, units and limits from the live pages, then fits the display windows to them. A
// view-only recorder keeps what it has, since its data does not come from the live pages. A gain
// of 0 is taken as 1 because the servo limits are divided by it.
void UpdateScales(XtRecorder& rec, const SpectroscopyPage* point, const SpectroscopyPage* ec, float gain)
{
  const SpectroscopyPage* live = rec.kind == 1 ? ec : point;
  if (rec.viewOnly || !live) return;
  if (gain == 0.0f) gain = 1.0f;
  // The servo input's calibration lives with the point-spectroscopy page, whichever kind records.
  if (point) {
    // Outside volts the limit is half of 20 times the coefficient, divided by the gain: a
    // coefficient of 2 and a gain of 1 give -20 to +20.
    rec.lowerLimit[4] = rec.units[4][0] == 'V' ? -10.0f / gain : -(point->convers_coeff * 20.0f * 0.5f) / gain;
    rec.upperLimit[4] = -rec.lowerLimit[4];
  }
  for (int s = 0; s < kXtSlots; ++s) {
    const InputChannelEntry& input = live->inputChannels[s];
    CopyText(rec.labels[s], input.name);
    CopyText(rec.units[s], input.unit);
    rec.unitLetters[s] = input.symbol;
  }
  // Must follow the loop above, which has just filled label and unit of slot 3 from the input
  // table; a code starting with "S6" replaces them with those of the page's first input control.
  const char* code = live->profile.codes[kFirstInputControl];
  if (code[0] == 'S' && code[1] == '6') {
    CopyText(rec.labels[3], live->profile.labels[kFirstInputControl]);
    CopyText(rec.units[3], GetUnitText(*live, kFirstInputControl).c_str());
    rec.lowerLimit[3] = GetControlMin(*live, kFirstInputControl);
    rec.upperLimit[3] = GetControlMax(*live, kFirstInputControl);
    const float factor = live->scaleFactors[kFirstInputControl];
    if (rec.kind == 0 && factor != 0.0f) rec.meterFactors[3] = 1.0f / factor;
  } else {
    rec.meterFactors[3] = kXtDefaultMeterFactor;
  }
  // Slot 1 follows the electrochemistry page for both kinds of recorder. Its display window is set
  // back to the full limits on each call, so a zoom on this slot does not outlast an update.
  if (ec) {
    rec.lowerLimit[1] = GetControlMin(*ec, kFirstInputControl);
    rec.upperLimit[1] = GetControlMax(*ec, kFirstInputControl);
    rec.displayMin[1] = rec.lowerLimit[1];
    rec.displayRange[1] = rec.upperLimit[1] - rec.lowerLimit[1];
    CopyText(rec.units[1], GetUnitText(*ec, kFirstInputControl).c_str());
    rec.meterFactors[1] = ec->scaleFactors[kFirstInputControl];
  }
  // Runs last because it needs the final limits. With limits of -10 to 10, a displayMin of -15
  // becomes -10 and a range of 40 becomes 20. The floor of 0.1 keeps the range positive for the
  // divisions by it.
  for (int s = 0; s < kXtSlots; ++s) {
    rec.displayMin[s] = std::clamp(rec.displayMin[s], std::min(rec.lowerLimit[s], rec.upperLimit[s]),
                                   std::max(rec.lowerLimit[s], rec.upperLimit[s]));
    rec.displayRange[s] = std::min(rec.displayRange[s], rec.upperLimit[s] - rec.lowerLimit[s]);
    rec.displayRange[s] = std::max(rec.displayRange[s], 0.1f);
  }
}

// The narrowest window the value axis may be set to: a ten-thousandth of the limits' span, held
// between 0.001 and 1. Limits of -10 to 10 give 0.002.
float MinimumRange(const XtRecorder& rec, int slot)
{
  return std::clamp((rec.upperLimit[slot] - rec.lowerLimit[slot]) * 0.0001f, 0.001f, 1.0f);
}

// The bar shows the centre of the window in thousandths of the upper limit, with the sign reversed
// so that larger values give smaller positions. A window from 0 to 10 with an upper limit of 10
// gives -500.
int ValueBarPosition(const XtRecorder& rec, int slot)
{
  const float upper = rec.upperLimit[slot];
  if (upper == 0.0f) return 0;
  return XtPixel(-(1000.0f / upper * (rec.displayRange[slot] * 0.5f + rec.displayMin[slot])));
}

// Maps the limits to 0 to 1000: with limits of -10 to 10 the value 5 gives 750. Equal limits give
// 0 instead of a division by zero.
int LimitBarPosition(const XtRecorder& rec, int slot, float value)
{
  const float span = rec.upperLimit[slot] - rec.lowerLimit[slot];
  if (span == 0.0f) return 0;
  return XtPixel((value - rec.lowerLimit[slot]) * (1000.0f / span));
}

// Writes the selected input slots to `slots` in the order of kXtInputSlots and returns their
// count; entries beyond it are not set. It also changes the recorder: if the current channel is
// not selected, the lowest selected slot becomes current, and with nothing selected it stays as it
// is.
int FillChannelList(XtRecorder& rec, bool boardsKnownAbsent, int (&slots)[kXtSlots])
{
  if (boardsKnownAbsent)
    for (int s = 16; s < kXtSlots; ++s) rec.selected[s] = 0;
  int n = 0;
  for (int s : kXtInputSlots)
    if (rec.selected[s]) slots[n++] = s;
  if (!rec.selected[XtCurrentSlot(rec)])
    for (int s = 0; s < kXtSlots; ++s)
      if (rec.selected[s]) {
        rec.currentChannel = s;
        break;
      }
  return n;
}

void SelectAllInputs(XtRecorder& rec)
{
  for (int s : kXtInputSlots) rec.selected[s] = 1;
}

void DeselectAllInputs(XtRecorder& rec)
{
  std::fill(std::begin(rec.selected), std::end(rec.selected), 0);
}

// Halves the value window and saves the old one for ZoomValueOut. Around a left cursor at 4, a
// range of 20 becomes -1 to 9. At 8 the window would be 3 to 13 and is cut at an upper limit of
// 10. Without a valid cursor the middle half is kept.
bool ZoomValueIn(XtRecorder& rec)
{
  return ForXtValueAxisSlots(rec, [&rec](int s) {
    int& depth = rec.zoomDepth[s];
    if (depth < kXtZoomLevels) {
      ++depth;
    } else {
      // The stack is full: the oldest level is dropped and the others move down, so the newest
      // always lies at depth - 1.
      std::memmove(rec.zoomLevels[s][0], rec.zoomLevels[s][1], sizeof(float) * 2 * (kXtZoomLevels - 1));
    }
    rec.zoomLevels[s][depth - 1][0] = rec.displayMin[s];
    rec.zoomLevels[s][depth - 1][1] = rec.displayRange[s];
    const float range = rec.displayRange[s], minimum = MinimumRange(rec, s);
    float value = 0;
    if (XtLeftCursorValue(rec, s, value)) {
      float low = value - range * 0.25f, high = value + range * 0.25f;
      if (high - low < minimum) return false;
      low = std::max(low, rec.lowerLimit[s]);
      high = std::min(high, rec.upperLimit[s]);
      rec.displayMin[s] = low;
      rec.displayRange[s] = high - low;
    } else if (range * 0.5f >= minimum) {
      rec.displayMin[s] += range * 0.25f;
      rec.displayRange[s] = range * 0.5f;
    }
    return true;
  });
}

// Goes back to the window saved by the last zoom in. With no saved level left it widens the window
// around the left cursor's value, kept within the limits.
bool ZoomValueOut(XtRecorder& rec)
{
  return ForXtValueAxisSlots(rec, [&rec](int s) {
    int& depth = rec.zoomDepth[s];
    if (depth > 0) {
      --depth;
      rec.displayMin[s] = rec.zoomLevels[s][depth][0];
      rec.displayRange[s] = rec.zoomLevels[s][depth][1];
      return true;
    }
    const float range = rec.displayRange[s];
    float centre = rec.displayMin[s] + range * 0.5f;
    // The result is ignored on purpose: without a valid sample under the cursor, `centre` keeps
    // the middle of the window.
    XtLeftCursorValue(rec, s, centre);
    float low = centre - range, high = centre + range;
    if (high - low < MinimumRange(rec, s)) return false;
    if (low < rec.lowerLimit[s]) {
      low = rec.lowerLimit[s];
      high = low + 4.0f * range;
    }
    if (high > rec.upperLimit[s]) {
      high = rec.upperLimit[s];
      low = high - 4.0f * range;
    }
    low = std::max(low, rec.lowerLimit[s]);
    high = std::min(high, rec.upperLimit[s]);
    rec.displayMin[s] = low;
    rec.displayRange[s] = high - low;
    return true;
  });
}

void ResetValueAxis(XtRecorder& rec)
{
  ForXtValueAxisSlots(rec, [&rec](int s) {
    rec.displayMin[s] = rec.lowerLimit[s];
    rec.displayRange[s] = rec.upperLimit[s] - rec.lowerLimit[s];
    return true;
  });
}

// Fits the window to the valid samples from the oldest on, stopping at the first invalid one. An
// empty slot keeps its window.
void AutoScaleChannel(XtRecorder& rec, int slot)
{
  if (!IsValidAt(rec, slot, 0)) return;
  float low = ValueAt(rec, slot, 0), high = low;
  for (int i = 1; i < rec.capacity && IsValidAt(rec, slot, i); ++i) {
    low = std::min(low, ValueAt(rec, slot, i));
    high = std::max(high, ValueAt(rec, slot, i));
  }
  const float minimum = MinimumRange(rec, slot);
  // A nearly constant signal would give a window of almost no height, so it is widened by the
  // minimum range on both sides of its centre.
  if (high - low <= minimum) {
    const float centre = (high + low) * 0.5f;
    low = centre - minimum;
    high = centre + minimum;
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  low = std::clamp(low, rec.lowerLimit[slot], std::max(rec.lowerLimit[slot], rec.upperLimit[slot]));
  high = std::clamp(high, rec.lowerLimit[slot], std::max(rec.lowerLimit[slot], rec.upperLimit[slot]));
  // Both ends meet when the samples lie beyond one limit: readings near 12 with an upper limit of
  // 10 give 10 and 10. Lowering one end keeps the range from being zero.
  if (low == high) low -= minimum;
  rec.displayMin[slot] = low;
  rec.displayRange[slot] = high - low;
}

void ScaleValueAxis(XtRecorder& rec)
{
  ForXtValueAxisSlots(rec, [&rec](int s) {
    AutoScaleChannel(rec, s);
    return true;
  });
}

// Halves the shown width around the left cursor: with 80 samples shown and the cursor at 100,
// positions 80 to 120 remain. Near the start, or with the cursor not placed, the view begins at 0.
void ZoomTimeIn(XtRecorder& rec)
{
  const float half = rec.shownCount * 0.5f;
  if (std::fabs(half) < 0.005f) return;
  rec.firstShown = std::max(0.0f, static_cast<float>(rec.cursors[0]) - half * 0.5f);
  rec.shownCount = half;
}

void ZoomTimeOut(XtRecorder& rec)
{
  rec.firstShown = std::max(0.0f, static_cast<float>(rec.cursors[0]) - rec.shownCount);
  rec.shownCount = std::min(rec.shownCount * 2.0f, static_cast<float>(rec.capacity));
}

void ResetTimeAxis(XtRecorder& rec)
{
  rec.firstShown = 0.0f;
  rec.shownCount = static_cast<float>(rec.capacity);
}

// Fits the axis to the samples recorded so far; an empty recording keeps its width, as a width of
// zero could not be drawn.
void ScaleTimeAxis(XtRecorder& rec)
{
  rec.firstShown = 0.0f;
  if (rec.sampleCount > 0) rec.shownCount = static_cast<float>(rec.sampleCount);
}

// Without `apply` the value is only held between 1 and 10000 and returned. With it the span is
// also limited to the retained time and converted to samples: 30 s at a 0.2 s period is 150. The
// caller gets back the value in force.
float ApplyShownSpan(XtRecorder& rec, float seconds, bool apply)
{
  seconds = std::clamp(seconds, 1.0f, 10000.0f);
  if (apply) {
    seconds = std::max(std::min(seconds, rec.retainedSeconds), 1.0f);
    rec.shownCount = seconds / SamplePeriod(rec);
  }
  return seconds;
}

// retainedSeconds is not touched, so a new capacity also changes SamplePeriod unless the caller
// sets the time base again. NaN is turned away first because it would survive the clamp and reach
// the cast to int.
float ApplyCapacity(XtRecorder& rec, float value, bool apply)
{
  if (std::isnan(value)) return static_cast<float>(rec.capacity);
  if (apply) {
    value = std::clamp(value, 100.0f, static_cast<float>(kXtMaxCapacity));
    rec.capacity = static_cast<int>(value);
  }
  return value;
}

namespace {

// A new display minimum kept between the lower limit and the top less the minimum range; the top
// stays where it is (display-minimum control) or moves with it (value-axis position).
float MoveDisplayMinimum(XtRecorder& rec, float value, bool apply, bool keepTop)
{
  const int s = XtCurrentSlot(rec);
  if (apply) {
    // The top must be taken before displayMin changes, because it is derived from it.
    const float top = rec.displayMin[s] + rec.displayRange[s];
    value = std::min(std::max(value, rec.lowerLimit[s]), top - MinimumRange(rec, s));
    rec.displayMin[s] = value;
    if (keepTop) rec.displayRange[s] = top - value;
  }
  return value;
}

}  // namespace

float ApplyDisplayMinimum(XtRecorder& rec, float value, bool apply)
{
  return MoveDisplayMinimum(rec, value, apply, true);
}

float ApplyDisplayMaximum(XtRecorder& rec, float value, bool apply)
{
  const int s = XtCurrentSlot(rec);
  if (apply) {
    // The upper limit is applied last and so wins over the minimum range.
    value = std::min(std::max(value, rec.displayMin[s] + MinimumRange(rec, s)), rec.upperLimit[s]);
    rec.displayRange[s] = value - rec.displayMin[s];
  }
  return value;
}

float ApplyValuePosition(XtRecorder& rec, float value, bool apply)
{
  return MoveDisplayMinimum(rec, value, apply, false);
}

// The extra 0.01 s makes up for times shown with one decimal and for rounding: 0.6 s over a float
// period of 0.2 s may come out just under 3 and be cut to 2, while 0.61 gives 3. A time that is
// not a number gives -1.
int CursorIndexOfTime(const XtRecorder& rec, double seconds)
{
  return XtPixel((seconds + 0.01) / static_cast<double>(SamplePeriod(rec)), -1);
}

// The comparison is strict, so the oldest of several equal extremes is returned. An empty
// recording gives 0.
int ExtremePosition(const XtRecorder& rec, int slot, bool largest)
{
  int best = 0;
  float reference = ValueAt(rec, slot, 0);
  for (int i = 1; i < rec.capacity; ++i) {
    if (!IsValidAt(rec, slot, i)) continue;
    const float v = ValueAt(rec, slot, i);
    if (largest ? v > reference : v < reference) {
      reference = v;
      best = i;
    }
  }
  return best;
}

// Adds up absolute values, so negative parts do not cancel positive ones, and counts both end
// samples. Values 1, -2 and 3 at a 0.2 s period give 1.2. The cursors may be in either order.
float IntegrateSum(const XtRecorder& rec, int slot, int a, int b)
{
  // A cursor that is not placed (-1) or lies beyond the ring gives no area.
  if (a < 0 || b < 0 || a >= rec.capacity || b >= rec.capacity || a == b) return 0.0f;
  double sum = 0.0;
  for (int i = std::min(a, b); i <= std::max(a, b); ++i) sum += std::fabs(ValueAt(rec, slot, i));
  return static_cast<float>(sum * SamplePeriod(rec));
}

// An index beyond the ring is stored as the capacity itself, which CursorTexts reports as
// "invalid"; a negative one becomes 0.
void PlaceCursor(XtRecorder& rec, int which, int index)
{
  rec.cursors[which & 1] = index >= rec.capacity ? rec.capacity : std::max(index, 0);
}

XtCursorTexts CursorTexts(const XtRecorder& rec, int which)
{
  XtCursorTexts texts;
  const int index = rec.cursors[which & 1];
  if (index < 0 || index >= rec.capacity) {
    texts.time = "invalid";
    return texts;
  }
  texts.placed = true;
  texts.time = FormatC("%0.1f", static_cast<double>(index * SamplePeriod(rec)));
  float value = ValueAt(rec, XtCurrentSlot(rec), index);
  // Keeps a small negative value from being shown as "-0.000".
  if (std::fabs(value) < 0.001f) value = 0.0f;
  texts.value = FormatC("%0.3f", static_cast<double>(value));
  return texts;
}

XtIntegralTexts IntegralTexts(const XtRecorder& rec)
{
  const int slot = XtCurrentSlot(rec);
  const int a = rec.cursors[0], b = rec.cursors[1];
  const float span = (a < 0 || b < 0) ? 0.0f : static_cast<float>(std::abs(b - a)) * SamplePeriod(rec);
  // A slot that no page named keeps the first letter of its unit.
  char letter = rec.unitLetters[slot] ? rec.unitLetters[slot] : rec.units[slot][0];
  // An empty unit leaves a zero character, which would end the label early when formatted with %c.
  if (!letter) letter = ' ';
  XtIntegralTexts texts;
  texts.sumLabel = "\xE5time ";
  texts.integralLabel = FormatC("\xF2%cdt ", letter);
  texts.time = FormatC("%0.2f[sec]", static_cast<double>(span));
  texts.integral = FormatC("%0.3f[%s*sec]", static_cast<double>(IntegrateSum(rec, slot, a, b)), rec.units[slot]);
  return texts;
}

// The inverse of XOfPosition for a plot starting at x = 0; both must use the same left margin of
// 51 pixels. At width 551 with 100 samples shown from 0, x = 301 gives position 50. Clicks in the
// margin or past the end are held within the ring.
int PositionAtX(const XtRecorder& rec, int width, int x)
{
  const int plotWidth = std::max(1, width - 51);
  const int position = XtPixel(rec.firstShown + static_cast<double>(x - 51) * rec.shownCount / plotWidth);
  return std::clamp(position, 0, std::max(0, rec.capacity - 1));
}

int FindImageLine(const XtRecorder& rec, double frameTime, int line)
{
  const int slot = XtCurrentSlot(rec);
  for (int i = 1; i < rec.capacity && IsValidAt(rec, slot, i); ++i) {
    const XtTimeStamp& now = rec.stamps[RingPosition(rec, i)];
    if (now.frameTime != frameTime) continue;
    const int before = rec.stamps[RingPosition(rec, i - 1)].imageLine, after = now.imageLine;
    const bool up = after >= before;
    if (up ? (line >= before && line < after) : (line <= before && line > after)) return i;
  }
  return -1;
}

// With shownCount at zero the scale is infinite; XtPixel turns the resulting infinity or NaN into
// a usable int.
int XOfPosition(const XtRecorder& rec, const XtPlotRect& r, double position)
{
  const double scale = (r.right - r.left - 51) / static_cast<double>(rec.shownCount);
  return XtPixel(position * scale + r.left + 51 - scale * rec.firstShown);
}

// Lays out one slot's trace, writes up to maxPoints points and returns their count. screenX and
// screenY are stored under the display position, not the ring place that holds the value, and
// NearestTraceSample relies on this.
int TracePoints(XtRecorder& rec, const XtPlotRect& r, int slot, int (*points)[2], int maxPoints)
{
  if (!rec.samples[slot][0].valid) return 0;
  rec.plotWidth = r.right - r.left - 50;
  rec.plotHeight = r.bottom - r.top - 31;
  // Samples skipped below must not keep positions from an earlier drawing, or they could still be
  // hit.
  for (XtSample& s : rec.samples[slot]) s.screenX = -1;
  const int bottomLine = r.top + rec.plotHeight;
  const float range = rec.displayRange[slot];
  int n = 0;
  bool started = false;
  for (int i = 0; i < rec.capacity && rec.samples[slot][i].valid && n < maxPoints; ++i) {
    const float v = ValueAt(rec, slot, i);
    int y =
        range > 0 ? XtPixel(bottomLine - (v - rec.displayMin[slot]) * rec.plotHeight / range, bottomLine) : bottomLine;
    // Values outside the window run along the edge of the plot instead of leaving it.
    y = std::clamp(y, r.top + 1, std::max(r.top + 1, bottomLine - 1));
    int x = XOfPosition(rec, r, i);
    if (x < r.left + 51) continue;
    // The first visible sample is moved onto the left edge so that the trace begins there;
    // likewise the first one at or past the right edge is pulled to the last pixel column and ends
    // the trace.
    if (!started) {
      x = r.left + 51;
      started = true;
    }
    const bool last = x >= r.right;
    if (last) x = r.right - 1;
    rec.samples[slot][i].screenX = x;
    rec.samples[slot][i].screenY = y;
    points[n][0] = x;
    points[n][1] = y;
    ++n;
    if (last) break;
  }
  return n;
}

// In each selected slot it takes the sample whose stretch up to the next one contains x, then
// picks the slot with the smallest vertical distance; on a tie the lower slot wins. `slot` and
// `position` are written only when something is found.
bool NearestTraceSample(const XtRecorder& rec, int x, int y, int& slot, int& position)
{
  int bestDistance = 1000000;
  bool found = false;
  for (int s = 0; s < kXtSlots; ++s) {
    if (!rec.selected[s]) continue;
    const XtSample* samples = rec.samples[s];
    for (int i = 0; i + 1 < rec.capacity && samples[i].valid; ++i) {
      // The last drawn sample has no drawn successor (screenX is -1 there), so it cannot be hit.
      if (samples[i].screenX < 0 || !(samples[i].screenX <= x && x < samples[i + 1].screenX)) continue;
      const int distance = std::abs(samples[i].screenY - y);
      if (distance < bestDistance) {
        bestDistance = distance;
        slot = s;
        position = i;
        found = true;
      }
      break;
    }
  }
  return found;
}

}  // namespace quorra
