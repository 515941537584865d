#include "spectroscopy/sweep_run.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/name_number.h"
#include "control/controller_base.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/microscope_file.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/text_helpers.h"
#include "platform/window_registry.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/services.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra {
namespace {

char SweptLetter(const SpectroscopyPage& page)
{
  const int c = page.sweep_index;
  return (c == 1 || c == 5 || c == 8) ? page.profile.codes[c][0] : '\0';
}

bool ChannelOn(const SpectroscopyPage& page, int channel)
{
  return channel == 1 ? page.store_aux && page.aux_input_id != 99 : page.ch3_enabled != 0;
}

// The current buffer and those of its channels that are on.
void ClearCurrentCurves(SpectroscopyPage& page)
{
  const int b = std::clamp(page.currentBuffer, 0, 25);
  ClearBuffer(page, b);
  if (page.store_aux) ClearBuffer(page, b + 26);
  if (page.ch3_enabled) ClearBuffer(page, b + 52);
}

// Z closed-loop spectroscopy hands the servo back to the controller when it ends.
void EndClosedLoop(const SpectroscopyPage& page)
{
  const char* code = page.profile.codes[1];
  if ((code[0] == 'S' && code[1] == '5') || code[1] == '6') g_controller->DefineBoolParameter(8, 1);
}

// The servo page blanks its groups while a sweep owns the bias or Z, and shows them again after.
void UpdateServoForSweep()
{
  control().RefreshServoPage();
}

void EndSweep(SpectroscopyPage& page)
{
  page.sweepRunning = 0;
  page.sweepDone = 1;
  UpdateServoForSweep();
}

void ToggleDirection(SpectroscopyPage& page)
{
  if (page.sweep_dir == kSweepUp)
    page.sweep_dir = kSweepDown;
  else if (page.sweep_dir == kSweepDown)
    page.sweep_dir = kSweepUp;
}

// The whole sweep after its last phase (slow) or its last curve (fast) came in.
// The saving itself waits until the completion is over (RunAutoSave): its questions must not
// run while points keep arriving.
void QueueAutoSave(SpectroscopyPage& page, int buffer)
{
  page.autoSaveBuffer = buffer;
}

// The next curve goes to a file of the next number, once the waiting save has used the present one.
void IncrementAutoSaveName(SpectroscopyPage& page)
{
  if (!page.auto_save) return;
  const int current = std::clamp(page.currentBuffer, 0, 25);
  if (page.autoSaveBuffer >= 0)
    page.autoSaveRenumber = current;
  else
    IncrementNameNumber(page.fileNames[current]);
}

// On an electrochemistry page the output that is neither swept nor fixed follows each point, so
// that the cell keeps its potential difference; a value outside that output's own range stops the
// sweep there.
void FollowSweptOutput(SpectroscopyPage& page)
{
  const int s = page.sweep_index, f = page.fixed_index;
  const bool corvan2 = g_corvan2Electronics != 0;
  const float v1 = page.controlValues[1], v5 = page.controlValues[5], v8 = page.controlValues[8];
  auto pair = [&](int a, int b) { return (s == a && f == b) || (s == b && f == a); };
  int follow = -1;
  float value = 0;
  if (pair(1, 5)) {
    follow = 8;
    value = corvan2 ? v5 + v1 : v5 - v1;
  } else if (pair(1, 8)) {
    follow = 5;
    value = corvan2 ? v8 - v1 : v8 + v1;
  } else if (pair(5, 8)) {
    follow = 1;
    value = corvan2 ? v8 - v5 : v5 - v8;
  } else {
    return;
  }
  if (follow == 1)
    StoreOutput1Value(page, value);
  else
    page.controlValues[follow] = value;
  const bool inside = value >= page.profile.minimum[follow] && value <= page.profile.maximum[follow];
  page.limitControl = inside ? -1 : follow;
  if (inside) return;
  page.currentPhase = 0;
  page.sweepRunning = 0;
  DefineSweep(page, kSweepStop);
}

// The next pass of a multiple slow sweep whose pass went into buffer b.
void StartNextSlowPass(SpectroscopyPage& page, int b)
{
  SaveUndo(page, b);
  if (!page.buffer_incr) ClearCurrentCurves(page);
  if (page.buffer_incr) {
    SelectNextBuffer(page);
    ClearCurrentCurves(page);
  }
  IncrementAutoSaveName(page);
  if (page.pageKind == 0 && SweptLetter(page) != 'M') DefineSweep(page, kSweepStop);
  DefineSweep(page, kSweepStart);
  if (page.pageKind == 0) {
    page.buffers[b].points[0].valid = 1;
    page.buffers[b].points[kMaxSweepPoints].valid = 1;
  }
}

// The next pass of a multiple fast sweep: the curve just completed is the one STOP brings back.
void StartNextFastPass(SpectroscopyPage& page)
{
  SaveUndo(page, page.currentBuffer);
  DefineSweep(page, kSweepStart);
}

// A slow sweep's end after its last point, as a single sweep ends: the electrochemistry cell gets
// its fixed output again.
void EndSlowSweep(SpectroscopyPage& page)
{
  EndSweep(page);
  if (page.pageKind == 1) ApplyOutput(page, 1);
  DefineSweep(page, kSweepStop);
}

// After the automatic save of a pass, the next pass of the multiple sweep that waited for it. A
// pass whose save failed or was cancelled would be cleared by the next pass and its undo copy
// overwritten: the multiple sweep ends there instead, the pass kept in its buffer, and says so.
// `unsaved` is the buffer whose save did not write it, -1 after a written save.
void StartWaitingPass(SpectroscopyPage& page, int unsaved)
{
  const int pass = page.autoSaveNextPass;
  const bool fast = page.autoSaveNextPassFast != 0;
  page.autoSaveNextPass = -1;
  page.autoSaveNextPassFast = 0;
  if (pass < 0 || !page.sweepRunning) return;
  if (unsaved >= 0) {
    if (fast) {
      EndSweep(page);
      EndClosedLoop(page);
    } else {
      EndSlowSweep(page);
    }
    const char letter = static_cast<char>('A' + unsaved % kSpectroscopyLetters);
    ShowWarning(nullptr, FormatC("The multiple sweep has ended: its last pass was not saved.\n"
                                 "The pass stays in buffer %c.",
                                 letter)
                             .c_str());
    return;
  }
  if (fast)
    StartNextFastPass(page);
  else
    StartNextSlowPass(page, pass);
}

void CompleteSlowSweep(SpectroscopyPage& page, int b)
{
  if (page.auto_save) QueueAutoSave(page, b);
  if (page.toggle_sweep) ToggleDirection(page);
  page.currentPhase = 0;
  if (page.mult_sweep) {
    // The pass goes into its file before its buffer is cleared for the next one: the next pass
    // waits for the save, which runs once this completion is over.
    if (page.autoSaveBuffer >= 0)
      page.autoSaveNextPass = b;
    else
      StartNextSlowPass(page, b);
    return;
  }
  EndSlowSweep(page);
  if (page.buffer_incr) SelectNextBuffer(page);
  IncrementAutoSaveName(page);
}

void CompleteOneCurve(SpectroscopyPage& page, int b)
{
  if (!IsSpectroscopyBuffer(b) || page.sweep.curvePending[b] != 1) return;
  bool complete = false;
  if (b < kSpectroscopyLetters) {
    if (b == page.currentBuffer) {
      if (page.overlay) MarkOverlayBuffers(page);
      ComputeDerivedCurve(page, b, 0);
      page.sweep.curvePending[b] = 0;
      ++page.sweep.sweepCounters[b];
      complete = !ChannelOn(page, 1) && !ChannelOn(page, 2);
    } else {
      page.sweep.curvePending[b] = 0;
      ++page.sweep.sweepCounters[b];
      complete = !page.store_aux && !page.ch3_enabled;
    }
    page.lastCompletedBuffer = b;
    if (!complete) return;
  } else {
    const int last = page.lastCompletedBuffer;
    if (last < 0) return;
    const int n = PointsPerSweep(page);
    for (int half : {0, kMaxSweepPoints}) {
      for (int i = 0; i < n; ++i) {
        const SpectroscopyPoint& from = page.buffers[last].points[half + i];
        SpectroscopyPoint& to = page.buffers[b].points[half + i];
        to.x = from.x;
        to.commanded = from.commanded;
        to.direction = from.direction;
      }
    }
    ComputeDerivedCurve(page, b, b / kSpectroscopyLetters);
    page.sweep.curvePending[b] = 0;
    complete = b >= 52 || !page.ch3_enabled;
    if (!complete) return;
  }
  const bool atDifferentZ = SweepAtDifferentZ(page);
  if (page.auto_save && !atDifferentZ) QueueAutoSave(page, b < kSpectroscopyLetters ? b : page.lastCompletedBuffer);
  if (page.sweepRunning && page.toggle_sweep) ToggleDirection(page);
  if (page.sweepRunning && !page.mult_sweep) {
    if (atDifferentZ) {
      const int steps = static_cast<int>(page.sweep_arg_2);
      if (b == steps || b - 26 == steps || b - 52 == steps) {
        EndSweep(page);
        // The last dz curve: every buffer of the series goes into the file.
        if (page.auto_save) {
          page.store_all = 1;
          QueueAutoSave(page, 0);
          IncrementAutoSaveName(page);
        }
      }
    } else {
      EndSweep(page);
    }
    EndClosedLoop(page);
  }
  if (page.buffer_incr) SelectNextBuffer(page);
  if (!atDifferentZ) IncrementAutoSaveName(page);
  if (page.mult_sweep && page.sweepRunning) {
    // As for a slow sweep, the next pass waits for the save of this one: a curve of the next pass
    // would otherwise land in the buffer while its question waits, and be saved in its place.
    if (page.autoSaveBuffer >= 0) {
      page.autoSaveNextPass = page.currentBuffer;
      page.autoSaveNextPassFast = 1;
    } else {
      StartNextFastPass(page);
    }
  }
}

}  // namespace

bool ElectrochemistryCurrent(float& value)
{
  const SpectroscopyPage* ec = g_spectroscopyPages[1];
  if (!ec) return false;
  const float count = ReadMeterState().values[1];
  const float scale = ec->scaleFactors[kFirstInputControl];
  value = scale != 0 ? count / scale : count;
  return true;
}

float ChannelReading(const SpectroscopyPage& page, int input)
{
  if (input < 0) return 0.0f;
  float current = 0;
  if (input == 1 && page.pageKind == 0 && ElectrochemistryCurrent(current)) return current;
  const MeterState meter = ReadMeterState();
  if (input == 4) return page.inputChannels[4].unit[0] == 'V' ? meter.servoInputVoltage : meter.servoSignal;
  // In6 is the controller's separate auxiliary input, not one of the meter words.
  if (input == 5) return meter.auxVolts;
  const int word = input == 0 ? 2 : input == 2 ? 0 : input >= 16 ? input - 12 : input;
  if (word >= 12) return 0.0f;
  return meter.values[word] * kCountToVolt;
}

void SelectNextBuffer(SpectroscopyPage& page)
{
  const int previous = std::clamp(page.currentBuffer, 0, 25);
  page.currentBuffer = (previous + 1) % kSpectroscopyLetters;
  // The next curve goes on with the previous curve's name; an automatic save numbers it on.
  char* name = page.fileNames[page.currentBuffer];
  std::memcpy(name, page.fileNames[previous], sizeof page.fileNames[previous]);
  name[sizeof page.fileNames[previous] - 1] = '\0';
  StripExtension(name);
  MarkOverlayBuffers(page);
}

bool StartSweep(SpectroscopyPage& page)
{
  if (SweptLetter(page) == 'M' && RegisteredWindow(WindowId::AcMode) && control().IsAcModeSweepRunning()) {
    ShowError(nullptr, "Sweep still in progress, please wait a second and press START again");
    return false;
  }
  if (g_viewMode.load() || page.sweepRunning) return false;
  // The controller takes a sweep only while the current buffer's group is live on it: a START
  // for another group would wait for ever for points that never come. The operator is asked, as
  // the scan's START asks. A time sweep of the electrochemistry page and the AC-mode frequency
  // sweep do not go through that gate.
  const BufferRecord* live =
      g_currentBuffer >= 0 && g_currentBuffer < MaxBuffers ? g_bufferTable[g_currentBuffer] : nullptr;
  if (!IsTimeSweep(page) && SweptLetter(page) != 'M' && live && !live->controller_enabled) {
    if (AskYesNo(nullptr, "Do you want to enable the controller\nwith the current set of parameters ?") != kIdYes)
      return false;
    EnableCurrentGroupAfresh();
  }
  // A sweep of Z, open or closed loop, needs the high voltage and the feedback.
  if (!g_highVoltageOn && RegisteredWindow(WindowId::ApproachPage) && SweptLetter(page) == 'S' &&
      (page.profile.codes[page.sweep_index][1] == '2' || page.profile.codes[page.sweep_index][1] == '6')) {
    if (AskYesNo(nullptr, "HV and feedback will now be enabled !") != kIdYes) return false;
    control().TurnHighVoltageOn();
  }
  if (page.sweep_index == page.fixed_index) {
    ShowError(nullptr, "SWEEP and FIXED are set in same control, please correct");
    return false;
  }
  if (page.pageKind == 0 && page.slowSweep) {
    const SpectroscopyPage* ec = g_spectroscopyPages[1];
    if (ec && ec != &page && ec->sweepRunning) {
      ShowError(nullptr, "Simultaneous EC and SLOW spectroscopy sweeps (i.e. AFM IV) are not possible!");
      return false;
    }
  }
  // Every check that needs no buffer runs before the undo copy and the clear, so that a refused
  // START leaves the current curve and its undo copy as they were.
  const int c = page.sweep_index;
  if (c != 1 && c != 5 && c != 8) {
    ShowWarning(nullptr, "invalid sweep id");
    return false;
  }
  const float reference = page.controlValues[c];
  if (SweptLetter(page) != 'T') {
    if (page.output_low == page.output_high) {
      ShowWarning(nullptr, "sweep range equals 0, please correct");
      return false;
    }
    if (page.pageKind == 1 && page.slowSweep &&
        ((page.sweep_dir == kSweepUp && page.output_high == reference) ||
         (page.sweep_dir == kSweepDown && page.output_low == reference))) {
      ShowWarning(nullptr, "Sweep start and end points are equal, please correct.");
      return false;
    }
    if (CheckSweepRangeLimits(page) < 0) return false;
  }
  const int b = std::clamp(page.currentBuffer, 0, 25);
  page.sweep.sweepCounters[b] = 1;
  page.currentPhase = 0;
  SaveUndo(page, b);
  ClearCurrentCurves(page);
  page.sweepReference = reference;
  page.limitControl = -1;
  page.sweepRunning = 1;
  page.sweepDone = 0;
  UpdateServoForSweep();
  // The dz curves of a sweep at different Z land in the buffers after the current one: curves of
  // earlier sweeps there would otherwise stay beside the new ones.
  if (SweepAtDifferentZ(page)) {
    for (int i = b; i <= b + static_cast<int>(page.sweep_arg_2) && i < kSpectroscopyLetters; ++i) {
      ClearBuffer(page, i);
      CopyPlannedPoints(page, i);
    }
  }
  if (SweptLetter(page) == 'M' && RegisteredWindow(WindowId::AcMode)) control().SaveAcModeFrequency();
  if (DefineSweep(page, kSweepStart) < 0) EndSweep(page);
  return page.sweepRunning != 0;
}

void StopSweep(SpectroscopyPage& page)
{
  if (!page.sweepRunning) return;
  DefineSweep(page, kSweepStop);
  page.sweepRunning = 0;
  // A stopped sweep is not done: CONTINUE resumes a slow one where it stood.
  EndClosedLoop(page);
  UpdateServoForSweep();
}

void StopSweepAndRestore(SpectroscopyPage& page)
{
  const bool wasRunning = page.sweepRunning != 0;
  // A pass that waits for its save is complete: it stays, as there is no pass under way to drop.
  const bool passUnderWay = page.autoSaveNextPass < 0;
  StopSweep(page);
  if (wasRunning && !page.slowSweep && passUnderWay) RestoreFromUndo(page, std::clamp(page.currentBuffer, 0, 25));
}

bool ContinueSweep(SpectroscopyPage& page)
{
  if (page.sweepRunning) return false;
  page.limitControl = -1;
  page.sweepRunning = 1;
  page.sweepDone = 0;
  // A time sweep's clock goes on from the point where it stopped, not from its first START.
  if (IsTimeSweep(page)) page.timeSweepStart = -1;
  DefineSweep(page, kSweepContinue);
  UpdateServoForSweep();
  return true;
}

int StorePoint(SpectroscopyPage& page, int b, int index, float auxiliary, float measured, float imageX, float imageY)
{
  MarkCurvesChanged(page, b);
  const int i = RawPointIndex(page, index);
  if (index < 0 || index >= kMaxSweepPoints || i < 0 || !IsSpectroscopyBuffer(b)) {
    page.sweepRunning = 0;
    UpdateServoForSweep();
    return -1;
  }
  if (b >= kSpectroscopyLetters) {
    // A second channel without an input (99) shows the recorder instead and takes no points; a
    // third channel without one records nothing measured.
    const bool second = b < 2 * kSpectroscopyLetters;
    const int input = second ? page.aux_input_id : page.ch3_input_id;
    if (second && input == 99) return -1;
    SpectroscopyPoint& point = page.buffers[b].points[i];
    const SpectroscopyPoint& first = page.buffers[std::clamp(page.currentBuffer, 0, 25)].points[i];
    point.x = first.x;
    point.commanded = first.commanded;
    point.direction = first.direction;
    point.y = ChannelReading(page, input);
    point.valid = 1;
    ComputeDerivedPoint(page, b, i);
    return i;
  }
  SpectroscopyPoint& raw = page.buffers[b].points[i];
  SpectroscopyPoint& derived = page.buffers[b].points[kMaxSweepPoints + i];
  const float scale = page.scaleFactors[kFirstInputControl];
  raw.y = scale != 0 ? measured / scale : measured;
  if (page.pageKind == 1) {
    page.imageCoordinates[b][i][0] = static_cast<uint16_t>(imageX);
    page.imageCoordinates[b][i][1] = static_cast<uint16_t>(imageY);
  }
  // The output follows the sweep; a time axis is no output (output 1 keeps its value).
  const int c = page.sweep_index;
  if ((c == 1 || c == 5 || c == 8) && SweptLetter(page) != 'T') {
    page.controlValues[c] = raw.commanded;
    if (page.pageKind == 1) FollowSweptOutput(page);
  }
  if (page.profile.codes[4][0] == 'F') {
    const float s7 = page.scaleFactors[7];
    raw.x = derived.x = s7 != 0 ? auxiliary / s7 : auxiliary;
    if (page.pageKind == 0) raw.direction = derived.direction = 0;
  }
  raw.valid = derived.valid = 1;
  ComputeDerivedPoint(page, b, i);

  const int phase = std::clamp(page.currentPhase, 0, 2);
  if (index >= page.phases[phase].points - 1) {
    if (!page.sweepRunning) {
      DefineSweep(page, kSweepStop);
      return i;
    }
    ++page.currentPhase;
    if (page.currentPhase < page.phaseCount) {
      if (page.pageKind == 0) DefineSweep(page, kSweepStop);
      DefineSweep(page, kSweepStart);
      return i;
    }
    CompleteSlowSweep(page, b);
  }
  return i;
}

float CurrentInputCountScale(const BufferRecord& image, char unit)
{
  const float volts = kCountToVolt / InputStageGain(image.Prog_inp_gain);
  return unit == 'V' ? volts : image.calibration.values[kCalConversion] * volts;
}

float FirstChannelCountScale(const SpectroscopyPage& page, const BufferRecord& image)
{
  const float factor = page.scaleFactors[kFirstInputControl];
  if (page.sweep.inputChannel != '1') return SafeDivide(1.0f, factor);
  const char unit = page.profile.units[kFirstInputControl][0];
  const float scale = CurrentInputCountScale(image, unit);
  return unit != 'V' && factor < 0.0f ? -scale : scale;
}

namespace {

// The second and third channels take their readings first, then the first channel its point (which
// may end the phase or the sweep).
void StoreChannelPoints(SpectroscopyPage& page, int b, int index, float auxiliary)
{
  if (page.store_aux && page.aux_input_id != 99) StorePoint(page, b + 26, index, auxiliary, 0, 0, 0);
  if (page.ch3_enabled) StorePoint(page, b + 52, index, auxiliary, 0, 0, 0);
}

}  // namespace

bool IsTimeSweep(const SpectroscopyPage& page)
{
  return page.pageKind == 1 && SweptLetter(page) == 'T';
}

int RecordTimeSweepPoints(SpectroscopyPage& page, double seconds, float reading)
{
  if (!page.sweepRunning || !IsTimeSweep(page)) return 0;
  // The sweep laid each point's time (seconds) as its commanded value, evenly over the phase: a
  // point is taken when the sweep's clock has come that far and stands at its commanded time.
  const SweepPhase& phase = page.phases[std::clamp(page.currentPhase, 0, 2)];
  const double step = phase.points > 1 ? std::fabs(phase.end - phase.start) / (phase.points - 1) : 0.0;
  // The first tick after START is time 0; after CONTINUE it is the time of the next point.
  if (page.timeSweepStart < 0) page.timeSweepStart = seconds - page.timeSweepPoints * step;
  const double elapsed = seconds - page.timeSweepStart;
  const int b = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  SpectroscopyPoint* points = page.buffers[b].points;
  const float scale = page.scaleFactors[kFirstInputControl];
  int stored = 0;
  while (page.sweepRunning && page.timeSweepStart >= 0 && page.currentBuffer == b) {
    const int k = page.timeSweepPoints;
    if (k >= phase.points) break;
    if (k * step > elapsed + 1e-6) break;
    points[k].x = points[kMaxSweepPoints + k].x = points[k].commanded;
    ++page.timeSweepPoints;
    ++stored;
    StoreChannelPoints(page, b, k, 0);
    StorePoint(page, b, k, 0, scale != 0 ? reading * scale : reading, 0, 0);
  }
  return stored;
}

void HandlePointMessage(SpectroscopyPage& page, const int32_t (&w)[6])
{
  const float auxiliary = static_cast<float>(w[2]);
  StoreChannelPoints(page, w[0], w[1], auxiliary);
  float measured = static_cast<float>(w[3]);
  // The store divides by the first-channel scale factor; counts of the current input are first
  // put into the page's unit the way a fast curve's are, so that the division leaves that value.
  const BufferRecord* image = CurrentImage();
  const float factor = page.scaleFactors[kFirstInputControl];
  if (page.pageKind == 0 && page.sweep.inputChannel == '1' && image && factor != 0.0f)
    measured *= FirstChannelCountScale(page, *image) * factor;
  StorePoint(page, w[0], w[1], auxiliary, measured, static_cast<float>(w[4]), static_cast<float>(w[5]));
}

bool IsAcFrequencySweep(const SpectroscopyPage& page)
{
  return SweptLetter(page) == 'M';
}

void StoreAcSweepPoint(SpectroscopyPage& page, int b, int index, float xHz, float value)
{
  const int i = RawPointIndex(page, index);
  if (index < 0 || index >= kMaxSweepPoints || i < 0 || b < 0 || b >= kSpectroscopyLetters) return;
  const float kHz = xHz / 1000.0f;
  for (int channel : {1, 2}) {
    if (!ChannelOn(page, channel)) continue;
    SpectroscopyPoint& point = page.buffers[b + channel * kSpectroscopyLetters].points[i];
    point.x = point.commanded = kHz;
    point.y = 0;
    point.valid = 1;
    ComputeDerivedPoint(page, b + channel * kSpectroscopyLetters, i);
  }
  SpectroscopyPoint& raw = page.buffers[b].points[i];
  raw.x = raw.commanded = kHz;
  page.buffers[b].points[kMaxSweepPoints + i].x = kHz;
  // The page's own store takes the value and ends the sweep at its last point.
  StorePoint(page, b, index, xHz, value, 0, 0);
}

void LimitAcFrequencyRange(SpectroscopyPage& page, bool setLimits, float lowKhz, float highKhz)
{
  // The frequency is output 1 and the x display of the live page, whichever control the profile
  // sweeps; the sweep and the plots stay within output 1's range even when no limits came.
  if (setLimits) {
    for (int c : {1, 4}) {
      page.profile.minimum[c] = lowKhz;
      page.profile.maximum[c] = highKhz;
    }
  }
  page.output_low = std::max(page.output_low, page.profile.minimum[1]);
  page.output_high = std::min(page.output_high, page.profile.maximum[1]);
  page.out_dspl_low = std::max(page.out_dspl_low, page.output_low);
  page.out_dspl_high = std::min(page.out_dspl_high, page.output_high);
}

void RunAutoSave(SpectroscopyPage& page, int slot)
{
  const int buffer = page.autoSaveBuffer;
  if (buffer < 0) return;
  page.autoSaveBuffer = -1;
  // A multiple sweep stays running while its pass is saved: no pass is under way (the next one
  // waits for the save), the page shows the sweep as running while a question of the save waits,
  // and a stop meanwhile (a script, a mode switch) is a stop, not undone after the save.
  const bool saved = spectroscopy().SaveData(slot, buffer, false);
  // A failed save switches Auto Save off: the name then keeps its number.
  if (page.autoSaveRenumber >= 0 && page.auto_save)
    IncrementNameNumber(page.fileNames[std::clamp(page.autoSaveRenumber, 0, 25)]);
  page.autoSaveRenumber = -1;
  // The multiple sweep goes on with its next pass now that the last one is in its file, unless it
  // was stopped meanwhile.
  StartWaitingPass(page, saved ? -1 : buffer);
}

void CompleteCurveAndSave(SpectroscopyPage& page, int buffer)
{
  OnSweepComplete(page, buffer);
  RunAutoSave(page, page.viewerSlot);
}

void OnSweepComplete(SpectroscopyPage& page, int buffer)
{
  if (buffer < 0) return;
  if (page.completing) {
    // A completion while another runs (a box of the first one spins the event loop) waits.
    if (page.queuedCompletionCount < kSpectroscopyBuffers)
      page.queuedCompletions[page.queuedCompletionCount++] = buffer;
    return;
  }
  page.completing = 1;
  // The Z offset the controller reported during the sweep is the page's output 1 again.
  const BufferRecord* image = CurrentImage();
  if (image && page.scaleFactors[1] != 0) page.imageOutput1Value = image->z_bias / page.scaleFactors[1];
  CompleteOneCurve(page, buffer);
  for (int k = 0; k < page.queuedCompletionCount; ++k) CompleteOneCurve(page, page.queuedCompletions[k]);
  page.queuedCompletionCount = 0;
  page.completing = 0;
}

}  // namespace quorra
