// Drives the simulated firmware pass by pass, without its thread: commands go into the command
// slot, passes run until the firmware has taken them, and the transmit ring is split into replies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "firmware/hardware.h"
#include "firmware/main.h"
#include "tarvix.h"

namespace sim {

inline int32_t F(float value)
{
  return firmware::FloatToWord(value);
}
inline float AsFloat(int32_t word)
{
  return firmware::WordToFloat(word);
}

struct Reply {
  int32_t code;
  std::vector<int32_t> body;
};

// Body length of a reply whose code and first body words are known; -1 when more words are needed.
inline int32_t BodyLength(int32_t code, const std::vector<int32_t>& words, size_t bodyStart)
{
  auto at = [&](size_t i) { return bodyStart + i < words.size() ? words[bodyStart + i] : -1; };
  switch (code) {
    case rcSlowPlot:
      return 6;
    case rcFastPlot:
      return at(1) < 0 ? -1 : 4 + (at(1) + 1) / 2;
    case rcScanInProgress:
    case rcScanPrepared:
    case rcEndOfScan:
      return 1;
    case rcScanLine:
      return at(2) < 0 ? -1 : 3 + (at(2) + 1) / 2;
    case rcMeter:
      return 52;
    case rcHardwareInfo:
      return 2;
    case rcFrameCompleted:
      return 0;
    default:
      return -2;
  }
}

// Splits a stream of reply words; an unknown code or a truncated reply ends the list with a reply
// of code -1 so that a test sees it.
inline std::vector<Reply> SplitReplies(const std::vector<int32_t>& words)
{
  std::vector<Reply> replies;
  size_t i = 0;
  while (i < words.size()) {
    const int32_t code = words[i];
    const int32_t length = BodyLength(code, words, i + 1);
    if (length < 0 || i + 1 + static_cast<size_t>(length) > words.size()) {
      replies.push_back({-1, {code}});
      break;
    }
    replies.push_back({code, std::vector<int32_t>(words.begin() + static_cast<long>(i) + 1,
                                                  words.begin() + static_cast<long>(i) + 1 + length)});
    i += 1 + static_cast<size_t>(length);
  }
  return replies;
}

// The 16-bit samples of a scan-line or fast-plot body, starting at body word `first`.
inline std::vector<int32_t> Samples(const Reply& reply, size_t first, int32_t count, bool isSigned)
{
  std::vector<int32_t> samples;
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t word = static_cast<uint32_t>(reply.body[first + static_cast<size_t>(k / 2)]);
    const uint16_t half = static_cast<uint16_t>(k % 2 == 0 ? word & 0xFFFFu : word >> 16);
    samples.push_back(isSigned ? static_cast<int16_t>(half) : half);
  }
  return samples;
}

class Board {
 public:
  Board() { firmware::ResetFirmware(); }

  void Pass(int64_t count = 1)
  {
    for (int64_t i = 0; i < count; ++i) firmware::MainLoopPass();
  }

  // Puts the command into the slot and runs passes until the firmware has taken its last word, so
  // the command has taken effect when this returns. Returns the passes it took.
  int64_t Send(std::initializer_list<int32_t> words) { return Send(std::vector<int32_t>(words)); }
  int64_t Send(const std::vector<int32_t>& words)
  {
    int64_t passes = 0;
    for (size_t at = 0; at < words.size(); at += firmware::kCommandSlotWords) {
      const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(words.size() - at, firmware::kCommandSlotWords));
      while (firmware::QueueCommand(words.data() + at, piece) != 1) {
        Pass();
        ++passes;
      }
      while (firmware::gCommandSize.load() != 0) {
        Pass();
        ++passes;
      }
    }
    return passes;
  }

  std::vector<int32_t> DrainWords()
  {
    // One queue-sized scratch area for every drain: allocating and clearing half a megabyte per
    // pass made the long tests take minutes under the sanitizers.
    scratch_.resize(firmware::kTXQueueWords);
    const uint32_t count = firmware::ReadTXQueue(scratch_.data(), firmware::kTXQueueWords);
    return std::vector<int32_t>(scratch_.begin(), scratch_.begin() + count);
  }

  std::vector<Reply> Drain() { return SplitReplies(DrainWords()); }

  // Runs passes, draining as it goes, until a reply with the code arrives (or the limit passes);
  // every reply seen is kept in `seen`.
  bool RunUntil(int32_t code, int64_t limit, std::vector<Reply>* seen = nullptr, int64_t* passesTaken = nullptr)
  {
    for (int64_t pass = 1; pass <= limit; ++pass) {
      Pass();
      if (!firmware::TXQueueIsNotEmpty()) continue;
      bool found = false;
      for (Reply& reply : Drain()) {
        found = found || reply.code == code;
        if (seen) seen->push_back(std::move(reply));
      }
      if (found) {
        if (passesTaken) *passesTaken = pass;
        return true;
      }
    }
    return false;
  }

  void Activate()
  {
    Send({ccActivate});
    Drain();
  }

 private:
  std::vector<int32_t> scratch_;
};

// Commands as the library encodes them.
inline std::vector<int32_t> ApproachCommand(float motorType, float speed, float step, float motor, float gain,
                                            float acMode, float forward, float back, float range, int32_t approach,
                                            int32_t letter)
{
  return {ccApproach, F(motorType), F(speed), F(step),  F(motor), F(gain),
          F(acMode),  F(forward),   F(back),  F(range), approach, letter};
}

inline std::vector<int32_t> BufferParameters1(float maxZ, float sense, float marginX = 0, float marginY = 0)
{
  return {ccBufferParameters1, F(50),     F(0), F(50), F(0), F(210), F(210), F(maxZ), F(0), F(sense), F(0),
          F(marginX),          F(marginY)};
}

inline std::vector<int32_t> FastPlotCommand(int32_t command, int32_t dac, int32_t input, float start, float end,
                                            int32_t mode, int32_t points, int32_t sweeps = 1, int32_t zCycles = 0,
                                            float durationUs = 0, int32_t index = 0)
{
  return {ccFastPlot, command, dac,     input,   0, 0, F(start),      F(end), F(32767.0f), 0,
          mode,       sweeps,  zCycles, F(0.0f), 0, 0, F(durationUs), index,  points};
}

// Scan settings of a small test frame: a scanner of 50 A/V, 210 V on every axis, topography mode.
inline TBufferParamsDefinition FrameParameters()
{
  TBufferParamsDefinition parameters{};
  parameters.xVToAngs0 = parameters.yVToAngs0 = 50.0f;
  parameters.maxXVolt = parameters.maxYVolt = parameters.maxZVolt = 210.0f;
  parameters.servoSense = 1.0f;
  parameters.biasGain = 1.0f;
  parameters.biasMaxVoltage = 10.0f;
  parameters.mode = 'S';
  parameters.stopLevel = 0.1f;
  parameters.refDacGain = 1.0f;
  return parameters;
}

}  // namespace sim
