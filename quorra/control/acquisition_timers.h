#pragma once
// The two acquisition timers of the Buffer Assignment window and its handling of the approach
// and servo events that the pump posts: timer 1 (10 ms) pumps where the interface needs it,
// timer 2 (500 ms) is the program's heartbeat.
#include <cstdint>
#include <string>

#include "control/private_message.h"

namespace quorra {

struct BufferRecord;

inline constexpr int kAcquisitionPollTimer = 1;  // 10 ms
inline constexpr int kDisplayTimer = 2;          // 500 ms

struct AcquisitionTimers {
  int32_t blink = 0;     // flips on every tick of timer 2
  int32_t notReady = 0;  // the not-ready report was made (or must not be made)
  int32_t pendingLayout = 0;
  int32_t editSeen = 0;
  int32_t bufferInfoRefresh = 0;
  int32_t displayActive = 0;  // g_displayActive: set once start-up has finished
  // The controller reported the contact of the last approach (set-point reached), and since then
  // neither the motor nor the high voltage has been switched: the status field may say that the
  // servo holds the set-point.
  int32_t contactReported = 0;

  void OnTimer(int id);
  // The status line text of the current state.
  std::string StatusLine() const;
};

extern AcquisitionTimers g_acquisitionTimers;

// Whether timer 1 is armed for an interface type (not for USB and simulation).
bool PollTimerArmed(int32_t interfaceType);
// The report of a reached set-point by the record's microscope mode (STM, AC-mode AFM, AFM).
const char* SetpointReachedText(const BufferRecord& record);
// The approach device drives a motor (devices 2, 3 and 6).
bool MotorApproachDevice();
// After an approach event: the approach pages show the state, the Servo page refreshes, the Scan
// page its start buttons and the Advanced Scan page its resolution display.
void ShowApproachChange();

// The Buffer Assignment window's handling of the registered message.
void OnBufferAssignPrivateMessage(const PrivateMessage& message);

// Registers the handler above for the Buffer Assignment window's messages.
void InstallBufferAssignMessageHandler();

}  // namespace quorra
