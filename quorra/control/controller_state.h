#pragma once
// Program state that instrument control writes from the reply pump and the acquisition thread
// and that every other part reads. Flags that cross between the worker and the UI thread are
// atomics; the rest is written by the pump only and read for display.
#include <atomic>
#include <cstdint>

namespace quorra {

struct BufferRecord;

// Run flag of the acquisition worker thread; clearing it ends the worker's loop.
extern std::atomic<int32_t> g_acquisitionRunning;
// Set by the pump when the controller reports a completed frame; the end-of-frame step
// consumes it.
extern std::atomic<int32_t> g_frameComplete;
// Set by DefineScan with start or continue; cleared once the scan-state change was processed.
extern std::atomic<int32_t> g_scanStartPending;
// UI thread: true while the end-of-frame step restarts a series, whose start the library may
// refuse until it has read the finished frame's end-of-scan reply (see CLibController::DefineScan).
extern bool g_endOfFrameRestart;
// Approach state from the meter replies (0 idle, 1 approaching, 2 withdrawing, 4..9 events).
extern std::atomic<int32_t> g_approachState;
extern std::atomic<int32_t> g_approachDirection;

// The scan-running flag. It is kept apart from the live settings record because that record is
// copied whole on the UI thread (setup sheet, mode banks, previews) while the pump sets the flag.
int32_t LoadScanning();
void StoreScanning(int32_t value);

// 1 in STM mode, 0 in AFM mode (the microscope-mode switch writes it).
extern int32_t g_stmMode;
// Input time constant written into data files; the pump resets it while no scan runs.
extern std::atomic<float> g_timeConstant;
// The live settings' frame-complete flag: 1 when the scan that ended filled every buffer of
// its group.
extern std::atomic<int32_t> g_scanFilledFrame;
// 65,536 words: line accumulator and histogram of the renderer. The UI thread's alone: the pump
// asks for its clearing with a queued call.
extern int32_t g_lineAccumulator[65536];

// Meter values of the last meter reply.
struct MeterState {
  float values[12];         // meter words 2..13
  float ecMonitor[2];       // words 14 and 15, for the live electrochemistry page
  float readout;            // coarse motor position, shown in the main tool bar
  int32_t servoState;       // servo active flag
  int32_t secondState;      // frame direction byte of the controller
  float servoInputVoltage;  // volts at the servo input
  float servoSignal;        // servo input x convers_coeff
  float zVoltage;           // -10 .. +10 V
  float auxVolts;           // the auxiliary input (last word): -10 .. +10 V over the unsigned count
  int32_t controllerLine;   // line the controller reports
  int32_t liveLine;         // line last written or reported (a copy of g_liveLine)
  int32_t tipX;
  int32_t tipY;
  float acAmplitude;
  float scanProgress;
};
// Line last written by the pump or reported by the controller while no scan runs.
extern std::atomic<int32_t> g_liveLine;
// The meter record belongs to the pump, which publishes it whole; the UI thread reads copies.
MeterState ReadMeterState();
void PublishMeterState(const MeterState& state);
// The approach pages' "0": the coarse Z position reads 0 until the controller reports another.
void ZeroCoarseZPosition();
// The value, in volts, last sent to each DAC output. Output 6 carries both the ESD voltage and the
// inchworm page's Z offset, so either page shows what the output really holds.
inline constexpr int kDacOutputCount = 16;
extern float g_dacOutputVolts[kDacOutputCount];
// Set by the pump when the AC amplitude changed; the ESD approach page takes it with exchange(0).
extern std::atomic<int32_t> g_acAmplitudeChanged;

// The scope trace drawn in the signal monitor. The UI thread's alone: it draws the trace and
// erases the previous one by drawing it again, so nobody else may change the points in between.
struct ScopeTrace {
  int32_t points[50][2];
  int32_t drawn;
};
extern ScopeTrace g_scopeTrace;

// The signal monitor's trace selector: '1' the servo input, '2' the other trace.
extern int32_t g_scopeTraceSelector;

struct HardwareInfo {
  int32_t received;
  float frequency = 25.0f;  // the controller clock in MHz; 25 until the controller reports it
  int32_t interfaceBoard;
  int32_t auxiliaryBoard;
};
extern HardwareInfo g_hardwareInfo;

// Input-stage gains indexed by Prog_inp_gain.
float InputStageGain(int32_t index);

// Full scale of the setpoint control of a buffer (nA in STM): by the preamplifier's conversion
// coefficient c (calibration value 9), 1000 for c >= 100, 100 for c >= 10, 10 for c >= 1, 1 for
// c >= 0.1, else 0.1, divided by the input-stage gain.
float SetpointFullScale(const BufferRecord& buffer);

// Back to the start values (tests).
void ResetControllerState();

}  // namespace quorra
