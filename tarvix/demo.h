// The simulated controller's transport (connection kind 4): the simulated firmware runs in a thread
// of its own, commands go into its one-command slot and replies come out of its transmit ring.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "transport.h"

// Name of the simulated firmware's thread, as the system lists it.
inline constexpr const char* kDemoFirmwareThreadName = "tarvix-fw";

class CDemoController : public CTransport {
 public:
  // Starts the firmware thread and returns once its main loop runs. The firmware's state is global,
  // so a transport created while another exists first ends the other one's firmware.
  CDemoController();
  // Ends the firmware thread; when it returns the firmware has left its main loop.
  ~CDemoController() override;

  CDemoController(const CDemoController&) = delete;
  CDemoController& operator=(const CDemoController&) = delete;

  // Takes whatever the firmware has sent, up to maxWords; never waits.
  int32_t Read(int32_t* words, uint32_t maxWords, uint32_t& got) override;
  // Hands the words to the firmware's command slot, waiting (yielding) while the slot is occupied.
  // Returns -4 with the words not taken when the firmware thread has ended, which would otherwise
  // leave the caller waiting for ever.
  int32_t Write(const int32_t* words, uint32_t count, uint32_t& written) override;
  // The firmware signals each block of passes that leaves words to send.
  bool SignalArrivals(std::function<void()> wake) override;

  bool Running() const { return running.load(std::memory_order_acquire); }

 private:
  static void MainThread(CDemoController* transport);
  void StopFirmware();

  std::atomic<bool> running{false};
  std::thread thread;
};

// Creates the transport of the simulated controller, which starts the simulated firmware; nullptr
// when it cannot be created.
std::unique_ptr<CTransport> CreateDemoTransport();
