// A PC-link card in memory: byte queues in both directions whose fill sets the status bits, the
// reset register's writes, and a link processor that answers the boot's inquiry and version
// query. Once the version has been answered it can pass whole words on to another transport (the
// simulated controller), so a connection runs through the card as through the real one.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "pclink.h"

// Every look at the clock costs a millisecond, so a wait that polls a device that never becomes
// ready still ends; sleeps pass at once.
class FakeClock final : public CLinkClock {
 public:
  int64_t NowMs() override { return now.fetch_add(1) + 1; }
  void SleepMs(int64_t ms) override
  {
    now.fetch_add(ms);
    slept.fetch_add(ms);
  }
  std::atomic<int64_t> now{0};
  std::atomic<int64_t> slept{0};
};

struct FakeCard {
  std::mutex mutex;
  std::deque<uint8_t> toHost;
  std::vector<uint8_t> fromHost;  // every byte written to the data-out port
  std::vector<int32_t> resets;    // every value written to the reset register
  bool outReady = true;
  // Output status stays set only for this many more bytes (negative: for ever).
  int64_t outBytesLeft = -1;
  bool inputNeverQuiet = false;  // the input status bit stays set whatever is read
  int64_t failRequest = -1;      // this request (counted from 0) fails
  int64_t requests = 0;
  bool deviceClosed = false;

  // The link processor. It answers 0x33 with `inquiryAnswer` (after the first reset with
  // `answerAfterReset`, when that is set) and 0x31 with `version`, low byte first. Loader and
  // flash data in the tests avoid the bytes 0x31 and 0x33 outside the dialogue.
  uint8_t inquiryAnswer = 'S';
  int answerAfterReset = -1;
  uint16_t version = 0;
  bool answersVersion = true;  // false: a program that takes 0x31 and never answers it
  bool bridgeAfterVersion = false;
  CTransport* bridge = nullptr;  // the controller behind the link, once bridging
  bool bridging = false;
  std::vector<uint8_t> partialWord;

  std::vector<uint8_t> Sent()
  {
    std::lock_guard lock(mutex);
    return fromHost;
  }

  void Received(uint8_t byte)
  {
    fromHost.push_back(byte);
    if (bridging) {
      partialWord.push_back(byte);
      if (partialWord.size() == 4) {
        const int32_t word = static_cast<int32_t>(partialWord[0] | (partialWord[1] << 8) | (partialWord[2] << 16) |
                                                  (static_cast<uint32_t>(partialWord[3]) << 24));
        partialWord.clear();
        uint32_t written = 0;
        bridge->Write(&word, 1, written);
      }
      return;
    }
    if (byte == 0x33) toHost.push_back(inquiryAnswer);
    if (byte == 0x31 && answersVersion) {
      toHost.push_back(static_cast<uint8_t>(version & 0xFF));
      toHost.push_back(static_cast<uint8_t>(version >> 8));
      bridging = bridgeAfterVersion && bridge != nullptr;
    }
  }

  // Words the controller behind the bridge has sent become bytes the host can read.
  void Refill()
  {
    if (!bridging || !toHost.empty()) return;
    int32_t words[64];
    uint32_t got = 0;
    bridge->Read(words, 64, got);
    for (uint32_t i = 0; i < got; ++i) {
      for (int shift = 0; shift < 32; shift += 8) toHost.push_back(static_cast<uint8_t>(words[i] >> shift));
    }
  }
};

class FakePort final : public CPortDevice {
 public:
  explicit FakePort(std::shared_ptr<FakeCard> card) : card(std::move(card)) {}
  ~FakePort() override
  {
    std::lock_guard lock(card->mutex);
    card->deviceClosed = true;
  }

  bool Request(int32_t operation, int32_t port, int32_t& value) override
  {
    std::lock_guard lock(card->mutex);
    if (card->requests++ == card->failRequest) return false;
    FakeCard& c = *card;
    if (operation == kWritePort) {
      if (port == CPCLinkController::kResetPort) {
        c.resets.push_back(value);
        if (value == 0x0E0E && c.answerAfterReset >= 0) c.inquiryAnswer = static_cast<uint8_t>(c.answerAfterReset);
      }
      if (port == CPCLinkController::kDataOut) {
        if (c.outBytesLeft > 0) --c.outBytesLeft;
        c.Received(static_cast<uint8_t>(value));
      }
      return true;
    }
    c.Refill();
    switch (port) {
      case CPCLinkController::kInStatus:
        value = (c.inputNeverQuiet || !c.toHost.empty()) ? 1 : 0;
        break;
      case CPCLinkController::kOutStatus:
        value = (c.outReady && c.outBytesLeft != 0) ? 1 : 0;
        break;
      case CPCLinkController::kDataIn:
        value = 0;
        if (!c.toHost.empty()) {
          value = c.toHost.front();
          c.toHost.pop_front();
        }
        break;
      default:
        value = 0;
    }
    return true;
  }

 private:
  std::shared_ptr<FakeCard> card;
};
