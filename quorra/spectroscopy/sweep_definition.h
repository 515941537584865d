#pragma once
// Turns a page's sweep settings into the sweep record and hands it to the controller: the
// planned phases laid into the current buffer, the time per point, the paired outputs and the
// controller units of start, end and limit.
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct BufferRecord;

// Modes of DefineSweep.
inline constexpr int kSweepStop = 0;
inline constexpr int kSweepStart = 1;
inline constexpr int kSweepContinue = 2;
inline constexpr int kSweepUpdate = -1;
inline constexpr int kSweepGridSetUp = -2;

// Which span a speed ("U") is taken over for a one-way sweep (directions Up and Down, or a time
// sweep): the output range as set (kOutputRange), the first laid phase (kFirstPhase, what an
// electrochemistry sweep really runs), or the magnitude of the output range (kOutputRangeMagnitude,
// a viewed file, whose phases are never laid).
enum class SpeedSpan { kOutputRange, kFirstPhase, kOutputRangeMagnitude };

// Time per point in microseconds from the dwell time, by the letter of the time-axis control.
// A sweep time ("S") is in milliseconds when the control's unit begins with "m"; the cycle
// directions double a speed ("U") taken over the output range.
float TimePerPoint(const SpectroscopyPage& page, SpeedSpan span);

// Lays the planned commanded values and directions of the sweep into the current buffer (both
// halves) and fills the phase table. -1 when the phases cannot be laid (a reference value equal to
// the target of a slow electrochemistry sweep, fewer than 2 points). `buffer` -1 is the current
// buffer; a text data block of a file gets its plan laid into the buffer it fills.
int LaySweepPhases(SpectroscopyPage& page, int buffer = -1);

// Copies the planned x axis of the current buffer into buffer `target` (x := commanded, the
// commanded values and directions), both halves.
void CopyPlannedPoints(SpectroscopyPage& page, int target);

// The selection of a second or third input as the controller's input code ('5', '4', ...).
uint8_t InputCode(int32_t selection);

// The current image buffer's record, nullptr when the current index is out of range.
const BufferRecord* CurrentImage();

// The current image buffer's conversion factor of the measured input (units per volt); 1 when
// there is no current image or it holds none, so that a value divided by it stays as it is.
float CurrentImageConversion();

// Builds the record for `mode` and hands it to g_controller. 0 when handed on or when there was
// nothing to hand on, -1 when refused (equal start and end, an invalid phase, phases not laid).
int DefineSweep(SpectroscopyPage& page, int mode);

// The AC-mode frequency sweep that DefineSweep left due, started once its second has passed.
// Nothing when a stop came in between.
void StartDueAcModeSweep(SpectroscopyPage& page);

}  // namespace quorra
