#pragma once
// A page's sweep from START to its end: the checks of START, STOP and CONTINUE, points of a slow
// sweep as they arrive, and the completion of a fast curve or of the last phase. GUI-free: the
// page's window redraws after each call.
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct BufferRecord;

// START: every check in its order, each refusal with its message; false when refused or when
// nothing was to be done (VIEW mode, already running). A refusal before the undo copy leaves the
// current buffer and its undo copy as they were.
bool StartSweep(SpectroscopyPage& page);
// Stops a running sweep (nothing when none runs).
void StopSweep(SpectroscopyPage& page);
// STOP: a fast sweep's unfinished pass is dropped and the last complete curve comes back.
void StopSweepAndRestore(SpectroscopyPage& page);
// CONTINUE: resumes an idle page without clearing anything; false when a sweep runs.
bool ContinueSweep(SpectroscopyPage& page);

// One point of a slow sweep (or of an electrochemistry sweep) into buffer b; the point's index
// within the current phase. Returns the raw index stored, or -1.
int StorePoint(SpectroscopyPage& page, int buffer, int index, float auxiliary, float measured, float imageX,
               float imageY);
// The live reading of a second- or third-channel input (the input number of the channel menus),
// from the meter values the pump keeps: input 1 on a point-spectroscopy page is the
// electrochemistry page's current, input 4 the servo input in volts or in its unit, input 5 the
// auxiliary input in volts.
float ChannelReading(const SpectroscopyPage& page, int input);
// Input 1 as the live electrochemistry page reads it: meter value 1 over that page's control-3
// scale factor; false without that page.
bool ElectrochemistryCurrent(float& value);
// The point message of the pump: the six words buffer, index, auxiliary, measured, image x and y.
// The measured word is in controller counts; on a point-spectroscopy page it takes the first
// channel's count scale, so a slow curve reads in the same unit as a fast one.
void HandlePointMessage(SpectroscopyPage& page, const int32_t (&words)[6]);

// An electrochemistry time sweep (control 1 coded 'T') asks the controller for nothing: the page's
// timer records it. `seconds` is the steady clock at the tick and `reading` the measured input as
// the page's Y read-out shows it. The first tick after START is the sweep's time 0; each tick
// stores every point whose time (the time the sweep laid for it, 0 to the sweep's length) has
// come, at x = that time in seconds, with the second and third channels' readings, like a point
// from the controller: the last point ends the sweep or starts the next pass. Returns the points
// stored.
bool IsTimeSweep(const SpectroscopyPage& page);
int RecordTimeSweepPoints(SpectroscopyPage& page, double seconds, float reading);

// Controller counts of the current input in its unit: volts when the unit begins with 'V', else
// the image's conversion coefficient times volts; both through the image's input stage gain.
float CurrentInputCountScale(const BufferRecord& image, char unit);
// The factor that turns the first channel's controller counts into its values: for the current
// input ('1') the current input's scale (negated for a negative first-channel scale factor unless
// the unit is volts), for any other input 1 / the first-channel scale factor.
float FirstChannelCountScale(const SpectroscopyPage& page, const BufferRecord& image);

// The AC-mode frequency sweep, whose points the AC-mode controller reports: whether the page's
// active control is its AC-mode frequency control ('M'); one point at xHz (shown in kHz) into
// buffer b, and value 0 at the same frequency into the buffers of the second and third channels
// that are on; the frequency range (kHz) the controller allows, taken as the limits of output 1
// and the x display when setLimits, with the sweep range drawn inside output 1's range and the
// display range inside the sweep range.
bool IsAcFrequencySweep(const SpectroscopyPage& page);
void StoreAcSweepPoint(SpectroscopyPage& page, int buffer, int index, float xHz, float value);
void LimitAcFrequencyRange(SpectroscopyPage& page, bool setLimits, float lowKhz, float highKhz);

// A fast curve the pump stored into buffer b. A completion that arrives while another is being
// processed waits for it, in order.
void OnSweepComplete(SpectroscopyPage& page, int buffer);

// The automatic save a completed sweep asked for (auto_save), once the completion is over: the
// viewer of the slot writes the buffer without asking for a name. Nothing when none is due. A
// multiple sweep whose pass waited for the save starts its next pass afterwards, unless stopped;
// when that save wrote nothing (it failed or was cancelled) the multiple sweep ends instead, with
// the pass and its undo copy kept, and says so.
void RunAutoSave(SpectroscopyPage& page, int slot);

// A fast curve completed as it is stored (drivers that post no completion message): the completion,
// then the automatic save it asked for.
void CompleteCurveAndSave(SpectroscopyPage& page, int buffer);

// Makes the next curve buffer current (Z wraps to A) under the previous buffer's file name without
// its extension, and marks the overlay set.
void SelectNextBuffer(SpectroscopyPage& page);

}  // namespace quorra
