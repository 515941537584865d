/*
 * Builds the replies to the host as 32-bit words, the reply code first and its payload after it.
 * Each sender but the hardware one runs Check before it queues its first word, so a refused reply
 * leaves nothing half written in the ring. Sample arrays go through QueuePacked, after a header
 * that gives their count in samples.
 */
#include "firmware/response.h"

#include "firmware/hardware.h"
#include "tarvix.h"

namespace firmware {

namespace {

constexpr int kTransmitDisabled = -4;
constexpr int kNoRoom = -5;

// Common check of every encoder but the hardware-information one.
int Check(uint32_t neededAbove)
{
  if (!TXActive()) return kTransmitDisabled;
  // The free room must exceed the number given; room equal to it is refused.
  if (TXQueueFree() <= neededAbove) return kNoRoom;
  return 0;
}

// Two 16-bit samples per word, the first in the low half. With an odd count the high half of the
// last word carries no sample and is sent as 0 rather than read past the samples.
template <typename Sample>
void QueuePacked(int32_t count, const Sample* samples)
{
  for (int32_t i = 0; i < count; i += 2) {
    // The cast to 16 bits keeps a negative sample from spreading its sign into the high half: -1
    // followed by 2 gives 0x0002FFFF.
    const uint32_t low = static_cast<uint16_t>(samples[i]);
    const uint32_t high = i + 1 < count ? static_cast<uint16_t>(samples[i + 1]) : 0u;
    TXQueueLong(static_cast<int32_t>(low | (high << 16)));
  }
}

}  // namespace

int SendSlowPlot(const int32_t words[6])
{
  if (const int r = Check(25)) return r;
  TXQueueLong(rcSlowPlot);
  for (int i = 0; i < 6; ++i) TXQueueLong(words[i]);
  return 0;
}

int SendFastPlot(int32_t source, int32_t count, int32_t tipX, int32_t tipY, const int16_t* samples)
{
  // A negative count sends a header with no samples; left negative, it could wrap to a huge need
  // in the unsigned cast below.
  if (count < 0) count = 0;
  if (const int r = Check(static_cast<uint32_t>(count / 2 + 21))) return r;
  TXQueueLong(rcFastPlot);
  TXQueueLong(source);
  TXQueueLong(count);
  TXQueueLong(tipX);
  TXQueueLong(tipY);
  QueuePacked(count, samples);
  return 0;
}

int SendScanInProgress(int32_t flag)
{
  if (const int r = Check(5)) return r;
  TXQueueLong(rcScanInProgress);
  TXQueueLong(flag);
  return 0;
}

int SendScanLine(int32_t buffer, int32_t line, int32_t count, const uint16_t* samples)
{
  if (count < 0) count = 0;
  if (const int r = Check(static_cast<uint32_t>(count / 2 + 17))) return r;
  TXQueueLong(rcScanLine);
  TXQueueLong(buffer);
  TXQueueLong(line);
  TXQueueLong(count);
  QueuePacked(count, samples);
  return 0;
}

int SendMeter(const int32_t words[27])
{
  if (const int r = Check(138)) return r;
  TXQueueLong(rcMeter);
  for (int i = 0; i < 27; ++i) TXQueueLong(words[i]);
  for (int i = 0; i < kScopeWords; ++i) TXQueueLong(gScopeBuffer[i]);
  return 0;
}

int SendHardwareInfo(float frequency, int32_t corvan2, int32_t aux)
{
  TXQueueLong(rcHardwareInfo);
  TXQueueFloat(frequency);
  // Bit 1 comes from aux and bit 0 from corvan2, and only the lowest bit of either counts: aux 1
  // with corvan2 0 gives 2.
  TXQueueLong((aux & 1) * 2 + (corvan2 & 1));
  return 0;
}

int SendScanPrepared(int32_t direction)
{
  if (const int r = Check(5)) return r;
  TXQueueLong(rcScanPrepared);
  TXQueueLong(direction);
  return 0;
}

int SendEndScan(int32_t direction)
{
  if (const int r = Check(5)) return r;
  TXQueueLong(rcEndOfScan);
  TXQueueLong(direction);
  return 0;
}

int SendFrameCompleted()
{
  if (const int r = Check(1)) return r;
  TXQueueLong(rcFrameCompleted);
  return 0;
}

}  // namespace firmware
