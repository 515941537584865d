// Reply decoding. One call takes at most one reply from the receive ring; a reply whose body has
// not arrived stays for a later call, with its code already taken.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "TarvixCmd.h"
#include "acquisition.h"
#include "debug_box.h"
#include "debug_text.h"

namespace {

// Words held (after the code) a fixed-length reply waits for: its body and the first word of
// what follows (two for the meter reply).
int32_t FixedThreshold(int32_t code)
{
  switch (code) {
    case rcSlowPlot:
      return 7;
    case rcScanInProgress:
      return 2;
    case rcMeter:
      return 54;
    case rcHardwareInfo:
      return 3;
    case rcScanPrepared:
      return 2;
    case rcEndOfScan:
      return 2;
    case rcFrameCompleted:
      return 0;
    default:
      return -1;
  }
}

// Sample words of a count, bounded to what the record holds; the rest of a longer reply is
// skipped.
int32_t StoredSamples(int32_t count, int32_t capacity)
{
  return std::clamp(count, 0, capacity);
}

int64_t SampleWords(int64_t count)
{
  return count > 0 ? (count + 1) / 2 : 0;
}

// The queue of one text answer, shared by the caller's thread (which fills it) and the polling
// thread (which empties it). A tiny spin lock keeps a new answer from tearing one being copied.
struct CustomAnswerQueue {
  std::atomic_flag busy = ATOMIC_FLAG_INIT;
  int32_t kind = 8;
  int32_t length = 0;
  char text[480] = {};

  void Lock()
  {
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  void Unlock() { busy.clear(std::memory_order_release); }
};

CustomAnswerQueue gCustomResponse;
TControllerResponse customResponse{};

}  // namespace

void CTarvixCmd::ResetDecoder()
{
  command = 0;
  readingCommand = false;
  readingDebugReply = false;
  debugReplyStop = 0;
  debugReplyLength = 0;
  debugReplyLongs = 0;
  debugWordsTaken = 0;
  debugTextLength = 0;
  skipWords = 0;
}

TControllerResponse* CTarvixCmd::ProcessData()
{
  struct DecoderCall {
    CTarvixCmd& self;
    explicit DecoderCall(CTarvixCmd& s) : self(s) { self.EnterDecoder(); }
    ~DecoderCall() { self.LeaveDecoder(); }
  } call(*this);

  response.type = rcNone;
  const int32_t connectionStatus = Status();
  if (connectionStatus != 0) {
    response.status = connectionStatus;
    return &response;
  }
  response.status = 0;
  // Words and a taken code of an earlier connection are never decoded against this one.
  const uint32_t serial = ConnectionSerial();
  if (serial != decoderSerial) {
    decoderSerial = serial;
    ResetDecoder();
  }

  int32_t held = ReceiveBufferLongsUsed();
  if (skipWords > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(held, skipWords));
    SkipReceiveBufferData(n);
    skipWords -= n;
    held -= n;
    if (skipWords > 0) return &response;
  }
  if (held == 0) return &response;
  if (!readingCommand) {
    command = GetReceiveBufferData();
    readingCommand = true;
    --held;
  }

  switch (command) {
    case rcFastPlot:
      if (!DecodeFastPlot(held)) return &response;
      break;
    case rcScanLine:
      if (!DecodeScanLine(held)) return &response;
      break;
    case rcDebugText:
      DecodeDebugText(held);
      return &response;
    default: {
      const int32_t threshold = FixedThreshold(command);
      if (threshold < 0) {
        // No resynchronisation is possible in a stream without lengths.
        readingCommand = false;
        response.status = ceUnknownReply;
        LatchStatus(ceUnknownReply);
        return &response;
      }
      if (command == rcEndOfScan) SetScanBusy(false);
      if (held < threshold) return &response;
      switch (command) {
        case rcSlowPlot:
          for (int32_t& word : response.slowPlot) word = GetReceiveBufferData();
          break;
        case rcScanInProgress:
          response.scanInProgress = GetReceiveBufferData();
          break;
        case rcMeter:
          DecodeMeter();
          break;
        case rcHardwareInfo:
          response.hardwareFrequency = GetReceiveBufferDataAsFloat();
          response.hardwareFlags = GetReceiveBufferData();
          break;
        case rcScanPrepared:
          response.scanPrepared = GetReceiveBufferData();
          break;
        case rcEndOfScan:
          response.endOfScan = GetReceiveBufferData();
          break;
        default:
          break;
      }
      break;
    }
  }
  readingCommand = false;
  response.type = command;
  return &response;
}

bool CTarvixCmd::DecodeFastPlot(int32_t held)
{
  // The host's expectation decides when to look (one word more than an even-count body), the
  // reply's own count how much to read; neither may reach past the words that have arrived.
  const int32_t expected = StoredSamples(FastPlotPoints(), kFastPlotSamples);
  if (held <= expected / 2 + 4) return false;
  const int32_t count = PeekReceiveBufferData(1);
  const int32_t stored = StoredSamples(count, kFastPlotSamples);
  const int32_t storedWords = static_cast<int32_t>(SampleWords(stored));
  if (held < 4 + storedWords) return false;

  response.fastPlotSource = GetReceiveBufferData();
  GetReceiveBufferData();
  response.fastPlotCount = stored;
  response.fastPlotTipX = GetReceiveBufferData();
  response.fastPlotTipY = GetReceiveBufferData();
  int32_t* out = response.fastPlotData;
  TakeReceiveBufferData(storedWords, [&out](int32_t word) {
    *out++ = static_cast<int16_t>(static_cast<uint32_t>(word) & 0xFFFF);
    *out++ = static_cast<int16_t>(static_cast<uint32_t>(word) >> 16);
  });
  skipWords = SampleWords(count) - storedWords;
  return true;
}

bool CTarvixCmd::DecodeScanLine(int32_t held)
{
  const int32_t expected = StoredSamples(ScanLinePixels(), kLineSamples);
  if (held <= expected / 2 + 3) return false;
  const int32_t count = PeekReceiveBufferData(2);
  const int32_t stored = StoredSamples(count, kLineSamples);
  const int32_t storedWords = static_cast<int32_t>(SampleWords(stored));
  if (held < 3 + storedWords) return false;

  response.lineBuffer = GetReceiveBufferData();
  response.lineIndex = GetReceiveBufferData();
  GetReceiveBufferData();
  response.lineCount = stored;
  // Two samples a word, the first in the low half: on a little-endian host that is the words'
  // own memory layout, so the line is one copy.
  static_assert(std::endian::native == std::endian::little);
  CopyReceiveBufferData(storedWords, response.lineData);
  skipWords = SampleWords(count) - storedWords;

  // Lines measured on the Z sensor are rescaled to the topography's Z range.
  const int32_t slot = response.lineBuffer;
  if (gZSensorAsTopo.load() != 0 && slot >= 0 && slot < 30 && gScanBuffer[slot].load() == 1) {
    const float ratio = gTopographyRatio.load();
    for (int32_t i = 0; i < stored; ++i) {
      const float scaled = std::nearbyint(static_cast<float>(response.lineData[i] - 32768) * ratio);
      const float clamped = std::clamp(scaled, -32768.0f, 32767.0f);
      response.lineData[i] = static_cast<uint16_t>(static_cast<int32_t>(clamped) + 32768);
    }
  }
  return true;
}

void CTarvixCmd::DecodeMeter()
{
  int32_t words[27];
  for (int32_t& word : words) word = GetReceiveBufferData();
  std::memcpy(&response.meter, words, sizeof words);
  for (int i = 0; i < 25; ++i) {
    const uint32_t word = static_cast<uint32_t>(GetReceiveBufferData());
    response.scope[2 * i] = static_cast<int16_t>(word & 0xFFFF);
    response.scope[2 * i + 1] = static_cast<int16_t>(word >> 16);
  }
}

void CTarvixCmd::DecodeDebugText(int32_t held)
{
  if (!readingDebugReply) {
    if (held < 2) return;
    debugReplyStop = GetReceiveBufferData();
    debugReplyLength = std::max(GetReceiveBufferData(), 0);
    debugReplyLongs = debugReplyLength / 2 + (debugReplyLength & 1);
    debugWordsTaken = 0;
    debugTextLength = 0;
    readingDebugReply = true;
    return;
  }
  // The text is taken as it arrives, so a text longer than the ring still passes; only its first
  // 255 characters are kept.
  while (debugWordsTaken < debugReplyLongs && held > 0) {
    const uint32_t word = static_cast<uint32_t>(GetReceiveBufferData());
    --held;
    ++debugWordsTaken;
    for (const uint32_t shift : {16u, 0u}) {
      if (debugTextLength < kDebugTextMax) debugText[debugTextLength++] = static_cast<char>((word >> shift) & 0xFF);
    }
  }
  // Like the other fixed replies, the text is shown once one word more than its body has arrived.
  if (debugWordsTaken < debugReplyLongs || held < 1) return;
  debugText[debugTextLength] = '\0';
  const bool hasArgument = debugReplyStop != 0;
  const int32_t argument = hasArgument ? GetReceiveBufferData() : 0;
  readingDebugReply = false;
  readingCommand = false;

  char shown[kDebugTextMax + 1];
  FormatDebugText(debugText, debugReplyLength, hasArgument, argument, shown);
  ShowDebugBox(shown);
}

void QueueCustomString(const char* text)
{
  if (text == nullptr) return;
  const size_t n = strnlen(text, 481);
  const int32_t length = n < 481 ? static_cast<int32_t>((n + 3) & ~size_t{3}) : 480;
  gCustomResponse.Lock();
  std::memset(gCustomResponse.text, 0, sizeof gCustomResponse.text);
  std::memcpy(gCustomResponse.text, text, std::min<size_t>(n, 480));
  gCustomResponse.length = length;
  gCustomResponse.Unlock();
}

TControllerResponse* ProcessIo()
{
  gCustomResponse.Lock();
  if (gCustomResponse.length != 0) {
    customResponse.status = 0;
    customResponse.type = rcCustomAnswer;
    customResponse.customKind = gCustomResponse.kind;
    customResponse.customLength = gCustomResponse.length;
    std::memcpy(customResponse.customText, gCustomResponse.text, sizeof customResponse.customText);
    gCustomResponse.length = 0;
    gCustomResponse.Unlock();
    return &customResponse;
  }
  gCustomResponse.Unlock();
  return gTarvixCmd.ProcessData();
}
