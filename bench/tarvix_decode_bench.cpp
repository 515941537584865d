// Decoding speed of the reply decoder: a receive ring full of 512-sample scan lines is decoded
// through process_io, and the same number of words is copied with memcpy in the same run.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TarvixCmd.h"
#include "transport.h"

namespace {

// The controller side: hands out the words queued for it, swallows commands.
class QueueTransport : public CTransport {
 public:
  void Queue(const std::vector<int32_t>& words)
  {
    std::lock_guard lock(mutex);
    incoming.insert(incoming.end(), words.begin(), words.end());
  }
  int32_t Read(int32_t* words, uint32_t maxWords, uint32_t& got) override
  {
    std::lock_guard lock(mutex);
    got = 0;
    while (got < maxWords && !incoming.empty()) {
      words[got++] = incoming.front();
      incoming.pop_front();
    }
    return 0;
  }
  int32_t Write(const int32_t*, uint32_t count, uint32_t& written) override
  {
    written = count;
    return 0;
  }

 private:
  std::mutex mutex;
  std::deque<int32_t> incoming;
};

constexpr int32_t kPixels = 512;
constexpr int32_t kReplyWords = 1 + 3 + kPixels / 2;
constexpr int kRounds = 40;

}  // namespace

int main()
{
  auto owned = std::make_unique<QueueTransport>();
  QueueTransport* transport = owned.get();
  if (gTarvixCmd.OpenTransport(ctDemo, std::move(owned)) != 0 || gTarvixCmd.ScanResolution(kPixels, kPixels) != 0) {
    std::fprintf(stderr, "cannot open the connection\n");
    return 1;
  }

  // As many whole lines as the worker thread lets into the ring, and a frame-completed code so that
  // the last line has the one word after it that an even line waits for.
  const int32_t lines = (CController::kRingWords - 1 - 8192) / kReplyWords;
  std::vector<int32_t> stream;
  for (int32_t line = 0; line < lines; ++line) {
    stream.insert(stream.end(), {rcScanLine, line % 30, line, kPixels});
    for (int32_t i = 0; i < kPixels / 2; ++i) stream.push_back((2 * i + 1) << 16 | (2 * i));
  }
  stream.push_back(rcFrameCompleted);
  const int32_t words = static_cast<int32_t>(stream.size());

  std::vector<int32_t> copy(stream.size());
  std::chrono::nanoseconds decodeTime{0};
  std::chrono::nanoseconds copyTime{0};
  int64_t decodedLines = 0;
  uint32_t checksum = 0;
  for (int round = 0; round < kRounds; ++round) {
    transport->Queue(stream);
    while (gTarvixCmd.ReceiveBufferLongsUsed() < words) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto decodeStart = std::chrono::steady_clock::now();
    for (;;) {
      const TControllerResponse* response = ProcessIo();
      if (response->type == rcNone) break;
      if (response->type == rcScanLine) {
        ++decodedLines;
        checksum += response->lineData[kPixels - 1];
      }
    }
    decodeTime += std::chrono::steady_clock::now() - decodeStart;

    const auto copyStart = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), stream.data(), stream.size() * sizeof(int32_t));
    checksum += static_cast<uint32_t>(copy[static_cast<size_t>(round) % copy.size()]);
    copyTime += std::chrono::steady_clock::now() - copyStart;
  }
  gTarvixCmd.Close();

  const double totalWords = static_cast<double>(words) * kRounds;
  const double decodeRate = totalWords / std::chrono::duration<double>(decodeTime).count();
  const double copyRate = totalWords / std::chrono::duration<double>(copyTime).count();
  std::printf("scan lines of %d samples: %lld lines, %d words per ring, %d rounds (checksum %u)\n", kPixels,
              static_cast<long long>(decodedLines), words, kRounds, checksum);
  std::printf("process_io decode: %.3e words/s\n", decodeRate);
  std::printf("memcpy:            %.3e words/s\n", copyRate);
  std::printf("ratio decode/memcpy: %.3f\n", decodeRate / copyRate);
  return decodedLines == static_cast<int64_t>(lines) * kRounds ? 0 : 1;
}
