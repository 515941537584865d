// Board layer of the simulated controller firmware: the command slot and the transmit ring shared
// with the demo transport, the output converters and input slots with their loopback, the scope
// samples, the idle task that paces every other module in loop passes, and the unit conversions.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>

namespace firmware {

constexpr uint32_t kCommandSlotWords = 32;
constexpr uint32_t kTXQueueWords = 131072;
constexpr int kOutputConverters = 16;
constexpr int kInputSlots = 20;
constexpr int kInputCalibrationPairs = 12;  // slots 8 to 19
constexpr int kScopeWords = 25;
constexpr float kDACFullScale = 8388607.0f;
constexpr float kADCFullScale = 32767.0f;
// Passes between two scope samples is this + 1; a meter reply is asked for every 25 samples.
constexpr int kScopeDivider = 200;
// The main loop sleeps once the pass count exceeds this.
constexpr int kPassesPerSleep = 1000;
// One pass of the controller's clock: its waits, scan steps and sweep steps count 0.05 passes per
// microsecond.
constexpr std::chrono::microseconds kPassPeriod{20};

// The command slot. The transport's thread writes the words and then gCommandSize, only while
// gCommandSize is 0; the firmware takes one word per pass and clears gCommandSize after the last.
extern int32_t gCommandQueue[kCommandSlotWords];
extern std::atomic<uint32_t> gCommandSize;
extern uint32_t gCommandIndex;

// The transmit ring: the firmware writes words and advances `write`, the transport reads and
// advances `read`. One word always stays unused so that a full ring is never taken for an empty one.
struct TXQueueIndexes {
  std::atomic<uint32_t> write{0};
  std::atomic<uint32_t> read{0};
};
extern int32_t gTXQueue[kTXQueueWords];
extern TXQueueIndexes gTXQueueState;

extern float gNormalOutputs[kOutputConverters];
// Input slots 0 to 19 in ADC units, then the (gain, offset) pairs of slots 8 to 19.
extern float gCalibratedInputs[kInputSlots + 2 * kInputCalibrationPairs];
extern int32_t gScopeBuffer[kScopeWords];

extern bool gActive;
extern bool gTransmitEnabled;
extern std::atomic<bool> gKillMainThread;

extern bool gMeterRequest;
extern bool gApproachRequest;
extern bool gSlowPlotRequest;
extern int32_t gFastPlotRequest;
extern int32_t gScanRequest;
extern uint32_t gApproachDivisor;
extern int32_t gSlowPlotDivisor;

inline float WordToFloat(int32_t word)
{
  return std::bit_cast<float>(word);
}
inline int32_t FloatToWord(float value)
{
  return std::bit_cast<int32_t>(value);
}

// Truncation toward zero as the firmware does it everywhere, made total: NaN gives 0 and values
// beyond the 32-bit range saturate, so a host's absurd number cannot make the conversion undefined.
int32_t TruncToInt(double value);

float ClipDAC(float x);
float ClipADC(float x);
float DACToNormal(float x);
float NormalToADC(float x);
float NormalToDAC(float x);
float ADCToDAC(float x);
float DACToADC(float x);

// Value of an input slot; slots that do not exist (the "no input" slot 20 among them) read 0.
float InputSlot(int slot);

// Demo transport side.
// Called by the firmware's thread at the end of each block of passes that leaves words in the
// transmit ring; nullptr (the default) calls nothing. Set only before the firmware thread starts.
extern void (*gTransmitSignal)();
// 1 when the words were put into the free slot, 0 when the slot is still occupied (retry), -1 when
// the block is longer than the slot and was refused.
int QueueCommand(const int32_t* words, uint32_t count);
uint32_t ReadTXQueue(int32_t* buffer, uint32_t max);

// Firmware side.
void TXQueueLong(int32_t word);
void TXQueueFloat(float value);
uint32_t TXQueueFree();
bool TXQueueIsNotEmpty();
bool TXActive();

void WriteOutputConverter(unsigned converter, float dacValue);

// One run of the idle task; true when the pass count has come round and the pacing sleep is
// due (the thread that runs the loop sleeps, so tests can step the firmware without sleeping).
bool LibIdleTask();
void AddThisQuadlet(int32_t word);

// Board operations; in the simulation they have no effect.
uint32_t Corvan2IdleTask();
int Corvan2Present();
int AuxPresent();
void DelayMicroSeconds(uint32_t microseconds);
void WaitForNewInputs(int32_t periods);
void WriteTTLDevice(uint32_t pattern);
int32_t WriteToMicroscope(uint32_t address, uint32_t value);
void WriteDualHardware(uint32_t value);
void WriteSAuxInputConditioning(int32_t id, float value);

// The firmware's debug channel to the host: the format is cut after each conversion and every
// piece goes as one debug-text reply (code 256: argument flag, length in characters, the characters
// two to a word with the first in the high half, then the argument word: a float's bits for e, E,
// f, g, G, else an integer). A text or pointer argument (s, p) is not sent, the host shows such a
// piece as it stands. Returns 0,
// -4 while transmission is disabled, -5 when a piece finds the ring too full (it and the rest are
// dropped).
int HostLog(const char* format, ...);

// Back to power-on values: slot, ring, converters, inputs, flags and pass counters.
void ResetHardware();
// The part of the board state that the start of the firmware's main loop sets up again.
void ClearTXQueue();

}  // namespace firmware
