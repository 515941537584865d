#pragma once
// The acquisition worker thread: pumps the controller's replies at below-normal priority while
// g_acquisitionRunning is set and the program is online, every 2 ms while replies come and at a
// slowing pace (at most every 50 ms) while the controller is silent.
#include <chrono>

namespace quorra {

// The worker's loop; returns 0 (the thread's exit code) once the run flag is clear or the
// program has gone to VIEW mode.
int AcquisitionThreadProc();

// Starts the worker (after start-up's connection or a reconnect). A worker that has left its
// loop is joined first; a worker that still runs is kept.
void StartAcquisitionThread();
// Clears the run flag and waits for the worker to end: before DisableData, Close, a reconnect
// or freeing anything the pump uses.
void StopAcquisitionThread();
// Waits for a worker that leaves by itself (VIEW mode) without touching the run flag.
void JoinAcquisitionThread();
bool AcquisitionThreadActive();

// The library's call-throughs report each command sent and each reply taken but the periodic meter
// reply: either ends the worker's pause at once and brings back its fastest pace.
void NoteControllerTraffic();
// The longest pause between two passes while nothing comes; tests lengthen it so that a missing
// wake shows.
inline constexpr std::chrono::milliseconds kSlowestAcquisitionPoll{50};
void SetSlowestAcquisitionPoll(std::chrono::milliseconds slowest);

// Flash and firmware work talks to the controller while the pump must keep off the link.
// PauseAcquisition asks the pump to rest and returns once it acknowledges: no pass is running and
// none starts until the matching ResumeAcquisition. Pauses nest. Any thread, but never from within
// a pass (it would wait for itself).
void PauseAcquisition();
void ResumeAcquisition();
bool AcquisitionPaused();
// Every pump pass (the worker's or the poll timer's) runs between these; BeginPumpPass is false,
// and the pass is skipped, while the pump rests.
bool BeginPumpPass();
void EndPumpPass();

class AcquisitionPause {
 public:
  AcquisitionPause() { PauseAcquisition(); }
  ~AcquisitionPause() { ResumeAcquisition(); }
  AcquisitionPause(const AcquisitionPause&) = delete;
  AcquisitionPause& operator=(const AcquisitionPause&) = delete;
};

}  // namespace quorra
