// USB devices in memory: foreign devices, and the controller's interface chip with its EEPROM,
// the next-address answers of its EEPROM requests, its busy byte and a release that can change
// when it restarts. Bulk words go to a responder that answers the module table query and can pass
// everything else on to another transport (the simulated controller).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "usb.h"

struct FakeUsbChip {
  std::mutex mutex;
  uint16_t vendor = CUsbController::kVendor;
  uint16_t product = 1;
  uint16_t release = 1;
  int releaseAfterRestart = -1;  // the release reported once request 6 has come (negative: unchanged)
  bool descriptorFails = false;
  std::vector<uint8_t> eeprom = std::vector<uint8_t>(0x800, 0xFF);
  // The chip answers the address after this one with the start of the user-data area (0x700), as
  // if the firmware area ended there.
  uint32_t areaEndsAfter = 0x800;
  uint16_t eepromError = 0;     // error word of every EEPROM write
  int busyPolls = 0;            // the busy byte stays 1 for this many polls; negative: for ever
  int failRequest = -1;         // this vendor request number fails with code 31
  std::vector<int> requests;    // vendor request numbers in order
  std::vector<uint8_t> loaded;  // bytes of request 3
  int opens = 0, closes = 0;

  // Bulk side.
  std::vector<std::pair<int32_t, int32_t>> modules;  // answers [4] with this table, swallows [3, 0]
  bool answersQueries = false;
  CTransport* bridge = nullptr;
  std::deque<int32_t> toHost;
  std::vector<std::vector<int32_t>> commands;  // every bulk write, as words

  int Count(int number)
  {
    std::lock_guard lock(mutex);
    int n = 0;
    for (int r : requests) n += r == number;
    return n;
  }
  std::vector<std::vector<int32_t>> Commands()
  {
    std::lock_guard lock(mutex);
    return commands;
  }
};

class FakeUsbDevice final : public CUsbDevice {
 public:
  explicit FakeUsbDevice(std::shared_ptr<FakeUsbChip> chip) : chip(std::move(chip)) {}
  ~FakeUsbDevice() override
  {
    std::lock_guard lock(chip->mutex);
    ++chip->closes;
  }

  bool Descriptor(uint8_t d[18]) override
  {
    std::lock_guard lock(chip->mutex);
    if (chip->descriptorFails) return false;
    for (int i = 0; i < 18; ++i) d[i] = 0;
    d[0] = 18;
    d[1] = 1;
    Put16(d + 8, chip->vendor);
    Put16(d + 10, chip->product);
    Put16(d + 12, chip->release);
    return true;
  }

  int32_t Control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                  uint16_t length) override
  {
    std::lock_guard lock(chip->mutex);
    FakeUsbChip& c = *chip;
    const int number = type == 0xC0 && request == 0x48                      ? 0
                       : type == 0x40 && request == 0x47 && value == 0x0346 ? (index == 0x10 ? 1 : 2)
                       : type == 0x40 && request == 0x47 && value == 0x034C ? 3
                       : type == 0xC0 && request == 0x41                    ? (index >= 0x100 ? 5 : 4)
                       : type == 0x40 && request == 0x42                    ? 6
                                                                            : -1;
    c.requests.push_back(number);
    if (number == c.failRequest) return 31;
    const uint16_t next = static_cast<uint16_t>(value + 1u == c.areaEndsAfter ? 0x700u : value + 1u);
    switch (number) {
      case 0:
        if (length >= 1) data[0] = c.busyPolls != 0 ? 1 : 0;
        if (c.busyPolls > 0) --c.busyPolls;
        break;
      case 3:
        c.loaded.push_back(static_cast<uint8_t>(index));
        break;
      case 4:
        Put16(data, next);
        data[2] = c.eeprom[value];
        data[3] = 0;
        break;
      case 5:
        c.eeprom[value] = static_cast<uint8_t>(index - 0x100);
        Put16(data, next);
        Put16(data + 2, c.eepromError);
        break;
      case 6:
        if (c.releaseAfterRestart >= 0) c.release = static_cast<uint16_t>(c.releaseAfterRestart);
        break;
      default:
        break;
    }
    return 0;
  }

  int32_t BulkIn(uint8_t* data, int32_t length, int32_t& transferred) override
  {
    std::lock_guard lock(chip->mutex);
    FakeUsbChip& c = *chip;
    if (c.toHost.empty() && c.bridge != nullptr) {
      std::vector<int32_t> words(static_cast<size_t>(length / 4));
      uint32_t got = 0;
      c.bridge->Read(words.data(), static_cast<uint32_t>(words.size()), got);
      c.toHost.insert(c.toHost.end(), words.begin(), words.begin() + got);
    }
    int32_t words = 0;
    for (; words < length / 4 && !c.toHost.empty(); ++words) {
      const int32_t word = c.toHost.front();
      c.toHost.pop_front();
      for (int i = 0; i < 4; ++i) data[4 * words + i] = static_cast<uint8_t>(word >> (8 * i));
    }
    transferred = words * 4;
    return 0;
  }

  int32_t BulkOut(const uint8_t* data, int32_t length, int32_t& transferred) override
  {
    std::lock_guard lock(chip->mutex);
    FakeUsbChip& c = *chip;
    std::vector<int32_t> words(static_cast<size_t>(length / 4));
    for (size_t w = 0; w < words.size(); ++w) {
      words[w] = static_cast<int32_t>(data[4 * w] | (data[4 * w + 1] << 8) | (data[4 * w + 2] << 16) |
                                      (static_cast<uint32_t>(data[4 * w + 3]) << 24));
    }
    c.commands.push_back(words);
    transferred = length / 4 * 4;
    if (c.answersQueries && words == std::vector<int32_t>{4}) {
      std::vector<int32_t> body{0, 0x5A, static_cast<int32_t>(c.modules.size())};
      for (const auto& [module, version] : c.modules) body.insert(body.end(), {module, 0, version});
      c.toHost.insert(c.toHost.end(), {163, static_cast<int32_t>(body.size()), 162});
      c.toHost.insert(c.toHost.end(), body.begin(), body.end());
      return 0;
    }
    if (c.answersQueries && words == std::vector<int32_t>{3, 0}) return 0;
    if (c.bridge != nullptr) {
      uint32_t written = 0;
      c.bridge->Write(words.data(), static_cast<uint32_t>(words.size()), written);
    }
    return 0;
  }

 private:
  static void Put16(uint8_t* at, uint16_t value)
  {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
  }
  std::shared_ptr<FakeUsbChip> chip;
};

class FakeUsbBus final : public CUsbBus {
 public:
  std::vector<std::shared_ptr<FakeUsbChip>> units;  // a null unit cannot be opened
  std::unique_ptr<CUsbDevice> OpenUnit(int32_t unit) override
  {
    if (unit < 0 || unit >= static_cast<int32_t>(units.size()) || !units[static_cast<size_t>(unit)]) return nullptr;
    auto& chip = units[static_cast<size_t>(unit)];
    {
      std::lock_guard lock(chip->mutex);
      ++chip->opens;
    }
    return std::make_unique<FakeUsbDevice>(chip);
  }
};
