// The PC-link card: a byte-wide serial link to the controller's link DSP, reached through the
// card driver's I/O ports. It carries whole 32-bit words for the worker thread and, before that
// thread starts, boots the controller from loader files (soft boot) or from its flash memory,
// reprogramming the flash when its version differs from the image file (flash boot).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "link_clock.h"
#include "transport.h"

// The card driver's device: one I/O control request per port access.
class CPortDevice {
 public:
  enum : int32_t { kReadPort = 1, kWritePort = 4 };
  virtual ~CPortDevice() = default;
  // Reads (kReadPort: `value` receives the port's value) or writes (kWritePort) one port; false
  // when the request fails.
  virtual bool Request(int32_t operation, int32_t port, int32_t& value) = 0;
};

// Opens the card driver's device at `path` (open + ioctl); nullptr when it cannot be opened.
std::unique_ptr<CPortDevice> OpenPortDevice(const char* path);
// The device path: the environment's TARVIX_PCLINK_DEVICE, else "/dev/didado0".
const char* PCLinkDevicePath();

class CPCLinkController : public CTransport {
 public:
  // Ports of the card.
  enum : int32_t { kResetPort = 0, kDataIn = 4, kDataOut = 5, kInStatus = 6, kOutStatus = 7 };

  // Takes an open device; `flashBoot` selects the boot that Boot runs.
  CPCLinkController(std::unique_ptr<CPortDevice> device, bool flashBoot, CLinkClock& clock = SteadyLinkClock());

  // Whole words for the worker thread: Read takes the words that have started to arrive, Write
  // sends them; a word that cannot be written fails the write.
  int32_t Read(int32_t* words, uint32_t maxWords, uint32_t& got) override;
  int32_t Write(const int32_t* words, uint32_t count, uint32_t& written) override;
  bool IoFailed() const override { return ioFailed; }
  int32_t Boot(CController& connection, const char* firmwareFolder, const TConnectProgress& progress) override;

  bool PutLinkData(int32_t word);
  // False when no word has started to arrive within 10 ms (not an error), or when a started word
  // does not complete (ioFailed is then set).
  bool GetLinkData(int32_t* word);

  int32_t bootSOFT(const char* folder, const TConnectProgress& progress);
  int32_t bootFLASH(const char* folder, const TConnectProgress& progress);
  int32_t UpdateFlash(const char* folder, const TConnectProgress& progress);

 private:
  // A failed request closes the device for good: nothing reaches it afterwards.
  bool Port(int32_t operation, int32_t port, int32_t& value);
  void WritePort(int32_t port, int32_t value);
  int32_t ReadPort(int32_t port);
  bool InReady();
  bool OutReady();
  void ioError();
  // Waits for a status bit for up to `ms` of the steady clock.
  bool WaitMs(bool (CPCLinkController::*ready)(), int64_t ms);

  bool waitfor_InReadyS();
  uint8_t InByteS();
  uint16_t InShortS();
  void waitfor_OutReadyS();
  void waitfor_OutReady();
  void OutByteS(uint8_t byte);
  void OutShortS(uint16_t value);
  void OutIntS(uint32_t value);
  void OutByte(uint8_t byte);
  void OutFloat(uint32_t value);
  // One flash programming step: the byte at the address.
  void ProgramFlash(uint32_t address, uint8_t byte);

  int32_t ResetAndDrain(int64_t resetWaitMs);
  int32_t boot_once(int32_t seconds, const char* folder);
  int32_t bootSHARKdirect(const char* folder);
  int32_t bootSHARKindirect(const char* folder);
  // Sends 0x33 and reads the one-byte answer; 0 when the link failed.
  uint8_t Inquiry();

  bool ioFailed = false;
  std::unique_ptr<CPortDevice> device;
  bool flash;
  CLinkClock& clock;
};

// Opens the card at PCLinkDevicePath() for a connection of kind 1 or 2, telling the user first; -9
// when the device cannot be opened.
int32_t CreatePCLinkTransport(bool flashBoot, const TConnectProgress& progress, std::unique_ptr<CTransport>& transport);
