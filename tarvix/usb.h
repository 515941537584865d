// The USB controller: a USB interface chip in front of the DSP modules. Opening it finds the
// controller among the USB devices and brings the chip's own firmware (kept in its EEPROM) up to
// date; afterwards whole 32-bit words travel in bulk transfers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "link_clock.h"
#include "transport.h"

// One USB device as the library reaches it. Every request has a finite time-out.
class CUsbDevice {
 public:
  virtual ~CUsbDevice() = default;
  // The 18-byte standard device descriptor; false when the request fails.
  virtual bool Descriptor(uint8_t descriptor[18]) = 0;
  // A control request of the device's vendor; `data` holds `length` bytes going in the direction
  // the request type says. 0, or a positive system error code.
  virtual int32_t Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                          uint16_t length) = 0;
  // Bulk transfers; a time-out that moved nothing is not an error. 0, or a positive error code.
  virtual int32_t BulkIn(uint8_t* data, int32_t length, int32_t& transferred) = 0;
  virtual int32_t BulkOut(const uint8_t* data, int32_t length, int32_t& transferred) = 0;
};

// The USB devices of the machine, numbered from 0.
class CUsbBus {
 public:
  virtual ~CUsbBus() = default;
  // Opens device `unit`; nullptr when there is no such device or it cannot be opened.
  virtual std::unique_ptr<CUsbDevice> OpenUnit(int32_t unit) = 0;
};

// The machine's USB devices through libusb; nullptr when libusb cannot start.
std::unique_ptr<CUsbBus> OpenUsbBus();

class CUsbController : public CTransport {
 public:
  // The controller's USB vendor identifier, and the product identifier of an interface chip that
  // holds no firmware yet.
  static constexpr uint16_t kVendor = 0x1D3C;
  static constexpr uint16_t kLoaderProduct = 0x0100;
  // Chip firmware updates one Open may make before it gives up on a chip that keeps reporting
  // an old release.
  static constexpr int kUpdateRounds = 2;

  // Finds the controller on `bus` and updates the interface chip's firmware from `folder`; 0 and
  // the transport, or the failure (a TControllerError or a positive system error code).
  static int32_t Create(CUsbBus& bus, const char* folder, const TConnectProgress* progress,
                        std::unique_ptr<CUsbController>& controller, CLinkClock& clock = SteadyLinkClock());
  ~CUsbController() override;

  int32_t Read(int32_t* words, uint32_t maxWords, uint32_t& got) override;
  int32_t Write(const int32_t* words, uint32_t count, uint32_t& written) override;
  // The module firmware check, through the connection's word stream.
  int32_t Boot(CController& connection, const char* firmwareFolder, const TConnectProgress& progress) override;

  // Vendor request `number` (0 to 6): `address` is the EEPROM address of 4 and 5, `byte` the byte of
  // 3 and 5; requests 0, 4 and 5 fill `answer`. 0, or the failure.
  int32_t VendorCommand(int32_t number, uint16_t address = 0, uint8_t byte = 0, uint8_t* answer = nullptr);
  // Waits until the chip's busy byte is 0; -5 after 5 s of the steady clock.
  int32_t WaitForKRACommandToComplete();
  // Bytes of the EEPROM's user-data area (256 bytes at 0x700); -19 beyond it.
  int32_t ReadUserData(void* data, uint32_t offset, uint32_t& count);
  int32_t WriteUserData(const void* data, uint32_t offset, uint32_t& count);

  // Opens the chip firmware file the product uses and leaves it in `file` when an update is due
  // (always for the loader product); 0 or the failure.
  static int32_t OpenFirmwareFile(const char* folder, uint16_t product, uint16_t release, std::FILE*& file);

 private:
  CUsbController(std::unique_ptr<CUsbDevice> device, CLinkClock& clock);
  // Loads an empty chip from the open file; always ends with -8 or a failure.
  int32_t LoadEmptyChip(std::FILE* file, const TConnectProgress& progress);
  // Writes the open file into the chip's EEPROM and restarts the chip.
  int32_t WriteChipFirmware(std::FILE* file, const TConnectProgress& progress);

  std::unique_ptr<CUsbDevice> device;
  CLinkClock& clock;
};

// Opens the USB controller for a connection of kind 3; 0 or the failure.
int32_t CreateUsbTransport(const char* folder, const TConnectProgress& progress,
                           std::unique_ptr<CTransport>& transport);
