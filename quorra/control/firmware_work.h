#pragma once
// Flash programming and firmware downloads take seconds to minutes of waits between link
// requests. They run on a thread of their own so that the windows stay alive: the acquisition pump
// is paused first and the work starts only once the pump has acknowledged; the progress window is
// driven by calls posted to the UI thread; the pump resumes when the work ends, and the result is
// handed back on the UI thread.
#include <cstdint>
#include <memory>

namespace quorra {

class FirmwareWork {
 public:
  virtual ~FirmwareWork() = default;
  // The work's own thread, with the pump at rest: the flash or firmware sequence and its result
  // code.
  virtual int32_t Run() = 0;
  // The UI thread, after the pump has resumed: the code Run gave.
  virtual void Finished(int32_t result) = 0;
};

// UI thread. Makes the progress window (the work may only post to it) and starts the work; false,
// with nothing started, while earlier work has not finished.
bool StartFirmwareWork(std::unique_ptr<FirmwareWork> work);
// True from the start until the work's thread ends (its Finished may still wait in the UI queue).
bool FirmwareWorkRunning();
// Waits for the work's thread to end (exit, tests); its Finished waits in the UI queue.
void JoinFirmwareWork();

}  // namespace quorra
