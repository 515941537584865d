/*
 * Carries words between the transport's thread and the firmware, and paces the firmware in passes.
 * QueueCommand fills the single command slot; a LibIdleTask pass takes at most one word from it,
 * AddThisQuadlet gathers words until a command is complete, and HandleCommand then runs inside
 * that same pass. Replies travel the other way through a ring with one writer and one reader. The
 * pass also loops output levels back to the input slots and raises the requests for meter,
 * approach, plot and scan work. The index or size that hands words over must be stored last, with
 * release order.
 */
#include "firmware/hardware.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "firmware/approach.h"
#include "firmware/host_cmd.h"
#include "firmware/image.h"
#include "firmware/plot.h"
#include "tarvix.h"

namespace firmware {

int32_t gCommandQueue[kCommandSlotWords];
std::atomic<uint32_t> gCommandSize{0};
uint32_t gCommandIndex = 0;

int32_t gTXQueue[kTXQueueWords];
void (*gTransmitSignal)() = nullptr;
TXQueueIndexes gTXQueueState;

float gNormalOutputs[kOutputConverters];
float gCalibratedInputs[kInputSlots + 2 * kInputCalibrationPairs];
int32_t gScopeBuffer[kScopeWords];

bool gActive = false;
bool gTransmitEnabled = false;
std::atomic<bool> gKillMainThread{false};

bool gMeterRequest = false;
bool gApproachRequest = false;
bool gSlowPlotRequest = false;
int32_t gFastPlotRequest = 0;
int32_t gScanRequest = 0;
uint32_t gApproachDivisor = 1000;
int32_t gSlowPlotDivisor = 0;

namespace {

// Pass counters private to the idle task.
int32_t sleepCounter = 0;
int32_t scopeCounter = 0;
int32_t scopeIndex = 0;
uint32_t approachCounter = 0;
int32_t slowPlotCounter = 0;

// Command assembly.
int32_t assembly[kCommandSlotWords];
int32_t assemblySize = 0;
int32_t assemblyIndex = 0;
// While false, the next word is taken as a command code; while true, it is the next word of the
// command being assembled.
bool gReadingCommand = false;

// Converter -> input slot, in the order the idle task copies them.
constexpr std::array<std::pair<int, int>, 9> kLoopback = {
    {{1, 2}, {8, 11}, {9, 14}, {11, 8}, {10, 17}, {12, 10}, {13, 13}, {3, 16}, {4, 19}}};

}  // namespace

int32_t TruncToInt(double value)
{
  if (std::isnan(value)) return 0;
  // Both limits are exact in double, so a value that passes these tests always truncates to a
  // representable int32_t.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Limits to the signed 24-bit range. NaN fails both comparisons and passes through, so finiteness
// has to be checked separately, as WriteOutputConverter does.
float ClipDAC(float x)
{
  return x > 8388607.0f ? 8388607.0f : (x < -8388608.0f ? -8388608.0f : x);
}
float ClipADC(float x)
{
  return x > 32767.0f ? 32767.0f : (x < -32768.0f ? -32768.0f : x);
}
float DACToNormal(float x)
{
  return static_cast<float>(x * 1.1920930376163766e-7);
}
float NormalToADC(float x)
{
  return x * 32767.0f;
}
float NormalToDAC(float x)
{
  return x * 8388607.0f;
}
// The factor is 8388607 / 32767, so full scale maps to full scale. The negative end overshoots:
// -32768 becomes about -8388863 and is clipped to -8388608.
float ADCToDAC(float x)
{
  return ClipDAC(static_cast<float>(x * 256.0077822199164));
}
float DACToADC(float x)
{
  return ClipADC(static_cast<float>(x * 0.003906131256357581));
}

float InputSlot(int slot)
{
  // The upper bound also keeps the calibration pairs, stored in the same array behind the slots,
  // from being read as inputs.
  return slot >= 0 && slot < kInputSlots ? gCalibratedInputs[slot] : 0.0f;
}

// The length test comes first, so an oversized block is refused even while the slot is occupied.
// An empty block is accepted without marking the slot as filled.
int QueueCommand(const int32_t* words, uint32_t count)
{
  if (count > kCommandSlotWords) return -1;
  if (gCommandSize.load(std::memory_order_acquire) != 0) return 0;
  if (count == 0) return 1;
  std::copy(words, words + count, gCommandQueue);
  // Release order makes the copied words visible to the idle task before it can see a non-zero
  // size.
  gCommandSize.store(count, std::memory_order_release);
  return 1;
}

uint32_t ReadTXQueue(int32_t* buffer, uint32_t max)
{
  uint32_t read = gTXQueueState.read.load(std::memory_order_relaxed);
  const uint32_t write = gTXQueueState.write.load(std::memory_order_acquire);
  uint32_t copied = 0;
  while (read != write && copied < max) {
    buffer[copied++] = gTXQueue[read];
    read = (read + 1) % kTXQueueWords;
  }
  // Advancing the index frees the words for the writer, so it must follow the copy.
  gTXQueueState.read.store(read, std::memory_order_release);
  return copied;
}

// Does not check for space, so the caller must reserve it with TXQueueFree first. Writing into a
// full ring would make both indexes equal, which reads as empty.
void TXQueueLong(int32_t word)
{
  const uint32_t write = gTXQueueState.write.load(std::memory_order_relaxed);
  gTXQueue[write] = word;
  gTXQueueState.write.store((write + 1) % kTXQueueWords, std::memory_order_release);
}

void TXQueueFloat(float value)
{
  TXQueueLong(FloatToWord(value));
}

uint32_t TXQueueFree()
{
  const uint32_t read = gTXQueueState.read.load(std::memory_order_acquire);
  const uint32_t write = gTXQueueState.write.load(std::memory_order_relaxed);
  // Equal indexes give 131071 free words; read 5 and write 3 give 1. In the second branch the
  // unsigned subtraction may wrap, and adding the ring size brings it back: read 0 and write 10
  // give 131061.
  return read > write ? read - write - 1 : read - write - 1 + kTXQueueWords;
}

bool TXQueueIsNotEmpty()
{
  return gTXQueueState.read.load(std::memory_order_acquire) != gTXQueueState.write.load(std::memory_order_relaxed);
}

bool TXActive()
{
  return gTransmitEnabled;
}

void WriteOutputConverter(unsigned converter, float dacValue)
{
  // A non-finite level (a zero scale or a host's NaN upstream) never reaches a converter.
  if (converter >= static_cast<unsigned>(kOutputConverters) || !std::isfinite(dacValue)) return;
  gNormalOutputs[converter] = DACToNormal(dacValue);
}

bool LibIdleTask()
{
  bool sleepDue = false;
  if (++sleepCounter > kPassesPerSleep) {
    sleepCounter = 0;
    sleepDue = true;
  }

  // The copy runs before this pass handles its command word, so a level set by a command shows up
  // in its input slot one pass later. A normalized 1.0 arrives as 32767.
  for (const auto& [converter, slot] : kLoopback) gCalibratedInputs[slot] = NormalToADC(gNormalOutputs[converter]);

  if (++scopeCounter > kScopeDivider) {
    scopeCounter = 0;
    if (++scopeIndex > kScopeWords - 1) {
      scopeIndex = 0;
      gMeterRequest = true;
    }
    // The low 16 bits of the sample go into both halves of the word; -1 is stored as 0xFFFFFFFF.
    const uint32_t sample = static_cast<uint32_t>(TruncToInt(gCalibratedInputs[2])) & 0xFFFFu;
    gScopeBuffer[scopeIndex] = static_cast<int32_t>(sample | (sample << 16));
  }

  // Fast-plot and scan requests are counted, so passes add up until the count is taken, whereas
  // repeated meter, approach and slow-plot requests merge into one flag.
  if (FastPlotActive()) ++gFastPlotRequest;

  if (ApproachState() != 0) {
    // The counter advances only while an approach state is set and keeps its value when idle, so
    // the first request after a start can come early.
    if (++approachCounter >= gApproachDivisor) {
      approachCounter = 0;
      gApproachRequest = true;
    }
  }

  // With the divisor at 0, its reset value, the test holds on every pass.
  if (++slowPlotCounter >= gSlowPlotDivisor) {
    slowPlotCounter = 0;
    gSlowPlotRequest = true;
  }

  if (ScanIsInProgress()) ++gScanRequest;

  const uint32_t size = gCommandSize.load(std::memory_order_acquire);
  if (size != 0) {
    const int32_t word = gCommandQueue[gCommandIndex++];
    // The word is already copied out and the index rewound before the size is cleared, because the
    // transport may refill the slot from that moment.
    if (gCommandIndex >= size) {
      gCommandIndex = 0;
      gCommandSize.store(0, std::memory_order_release);
    }
    AddThisQuadlet(word);
  }
  return sleepDue;
}

// Assembly does not depend on block boundaries: a slot may hold several commands, and a command
// may continue in the next slot. A one-word command completes on the call that starts it.
void AddThisQuadlet(int32_t word)
{
  if (!gReadingCommand) {
    const int32_t length = CommandLength(word);
    if (length == 0) return;  // not a command code: dropped, the next word is again a code
    assemblySize = length;
    assemblyIndex = 0;
    gReadingCommand = true;
  }
  assembly[assemblyIndex++] = word;
  if (assemblyIndex >= assemblySize) {
    assemblyIndex = 0;
    Command command{};
    // The whole buffer is copied, so words beyond the command's own length are left over from
    // earlier commands and handlers must not read them.
    std::copy(assembly, assembly + kCommandSlotWords, command.begin());
    HandleCommand(command);
    gReadingCommand = false;
  }
}

namespace {

// Queues one piece whole or not at all. Five characters with an argument need 3 header words, 3
// text words and 1 argument word; the test asks for more than those 7 to be free. The low half of
// an odd last character's word is 0.
int SendDebugPiece(const char* text, int32_t length, bool hasArgument, int32_t argument)
{
  if (!TXActive()) return -4;
  const int32_t textWords = length / 2 + (length & 1);
  if (TXQueueFree() <= static_cast<uint32_t>(3 + textWords + (hasArgument ? 1 : 0))) return -5;
  TXQueueLong(rcDebugText);
  TXQueueLong(hasArgument ? 1 : 0);
  TXQueueLong(length);
  for (int32_t i = 0; i < length; i += 2) {
    const uint32_t first = static_cast<uint8_t>(text[i]);
    const uint32_t second = i + 1 < length ? static_cast<uint8_t>(text[i + 1]) : 0u;
    TXQueueLong(static_cast<int32_t>((first << 16) | second));
  }
  if (hasArgument) TXQueueLong(argument);
  return 0;
}

}  // namespace

int HostLog(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  int result = 0;
  const char* piece = format;
  // Each round cuts one piece ending right after a conversion: "x=%d y=%f!" gives "x=%d", " y=%f"
  // and "!". A doubled percent sign does not end a piece, and text after the last conversion goes
  // without an argument.
  while (*piece != '\0' && result == 0) {
    const char* end = piece;
    char conversion = 0;
    char lengthModifier = 0;
    while (*end != '\0' && conversion == 0) {
      if (*end++ != '%') continue;
      if (*end == '%') {
        ++end;
        continue;
      }
      while (*end != '\0' && std::strchr("-+ #0123456789.", *end)) ++end;
      while (*end == 'h' || *end == 'l') lengthModifier = *end++;
      if (*end != '\0') conversion = *end++;
    }
    bool hasArgument = false;
    int32_t argument = 0;
    if (conversion != 0 && std::strchr("eEfgG", conversion)) {
      argument = FloatToWord(static_cast<float>(va_arg(args, double)));
      hasArgument = true;
    } else if (conversion != 0 && std::strchr("diouxXc", conversion)) {
      argument = lengthModifier == 'l' ? static_cast<int32_t>(va_arg(args, long)) : va_arg(args, int);
      hasArgument = true;
    } else if (conversion == 's' || conversion == 'p') {
      // The pointer is still taken from the list so that later conversions read their own
      // arguments.
      va_arg(args, void*);
    }
    result = SendDebugPiece(piece, static_cast<int32_t>(end - piece), hasArgument, argument);
    piece = end;
  }
  va_end(args);
  return result;
}

uint32_t Corvan2IdleTask()
{
  return 0x9F000000u;
}
int Corvan2Present()
{
  return 1;
}
int AuxPresent()
{
  return 0;
}
void DelayMicroSeconds(uint32_t) {}
void WaitForNewInputs(int32_t) {}
void WriteTTLDevice(uint32_t) {}
int32_t WriteToMicroscope(uint32_t, uint32_t)
{
  return 0;
}
void WriteDualHardware(uint32_t) {}
void WriteSAuxInputConditioning(int32_t, float) {}

// Drops unread words by resetting both indexes. The read index otherwise belongs to the transport,
// so ReadTXQueue must not run at the same time.
void ClearTXQueue()
{
  gTXQueueState.write.store(0, std::memory_order_relaxed);
  gTXQueueState.read.store(0, std::memory_order_release);
}

// The input array is cleared to its end, so the calibration gains and offsets become 0 too.
// gTransmitSignal stays as set.
void ResetHardware()
{
  std::fill(std::begin(gCommandQueue), std::end(gCommandQueue), 0);
  gCommandIndex = 0;
  gCommandSize.store(0, std::memory_order_release);
  ClearTXQueue();
  std::fill(std::begin(gNormalOutputs), std::end(gNormalOutputs), 0.0f);
  std::fill(std::begin(gCalibratedInputs), std::end(gCalibratedInputs), 0.0f);
  std::fill(std::begin(gScopeBuffer), std::end(gScopeBuffer), 0);
  gActive = false;
  gTransmitEnabled = false;
  gKillMainThread.store(false);
  gMeterRequest = gApproachRequest = gSlowPlotRequest = false;
  gFastPlotRequest = 0;
  gScanRequest = 0;
  gApproachDivisor = 1000;
  gSlowPlotDivisor = 0;
  sleepCounter = scopeCounter = scopeIndex = slowPlotCounter = 0;
  approachCounter = 0;
  assemblySize = assemblyIndex = 0;
  gReadingCommand = false;
}

}  // namespace firmware
