#pragma once
// The device access layer of the in-program controller drivers: port I/O on the PC-link card
// and the USB controller's still-image device. Each device sits behind a small interface so the
// drivers run against fakes in tests; the program-wide handles stay empty until a driver's boot
// or Connect opens one, and with no device every port read yields 0.
#include <cstdint>
#include <memory>

namespace quorra {

// One request of the card driver: command 1 reads a port, 4 writes one. 12 bytes on the wire.
struct PortIoItem {
  uint32_t command = 0;
  uint32_t port = 0;
  uint32_t value = 0;
};
static_assert(sizeof(PortIoItem) == 12);

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // Carries out the request in place (a read fills value); false when the request fails.
  virtual bool Request(PortIoItem& item) = 0;
};

// The link device handle of the PC-link card (empty while no device is open).
void SetLinkDevice(std::unique_ptr<PortDevice> device);
bool LinkDeviceOpen();
// Opens the card's device: the environment's QUORRA_PCLINK_DEVICE, else "/dev/didado<unit>".
// False when it cannot be opened.
bool OpenLinkDevice(int32_t unit);
// Byte count of the port requests so far.
uint32_t LinkRequestBytes();

int32_t WriteLinkControl(int16_t value);  // port 0
int32_t WriteLinkData(int16_t value);     // port 5
uint16_t ReadLinkOutputStatus();          // port 7, bit 0: the card takes a byte
uint16_t ReadLinkInputStatus();           // port 6, bit 0: a byte waits
uint16_t ReadLinkData();                  // port 4
// The two entry points that only forward.
uint16_t ReadLinkInputStatusAgain();
uint16_t ReadLinkDataAgain();

// A vendor request of the USB controller's chip (12 bytes as the driver takes it).
struct UsbVendorRequest {
  uint8_t requestType = 0;  // 0xC0 from the device, 0x40 to the device
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;
  uint32_t dataAddress = 0;
};

class UsbStillDevice {
 public:
  virtual ~UsbStillDevice() = default;
  // The 18-byte device descriptor; false when the request fails.
  virtual bool Descriptor(uint8_t descriptor[18]) = 0;
  // One vendor request; data carries `length` bytes in the request's direction.
  virtual bool Vendor(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                      uint16_t length) = 0;
  // True when the whole count moved.
  virtual bool BulkRead(uint8_t* data, int32_t count) = 0;
  virtual bool BulkWrite(const uint8_t* data, int32_t count) = 0;
};

// The machine's still-image devices by number (0 to 14).
class UsbStillBus {
 public:
  virtual ~UsbStillBus() = default;
  virtual std::unique_ptr<UsbStillDevice> OpenUnit(int32_t unit) = 0;
  // The second pipe of an open unit; may be empty.
  virtual std::unique_ptr<UsbStillDevice> OpenSecondPipe(int32_t unit) = 0;
};

// The bus the USB routines search; libusb's by default. Tests install a fake.
void SetUsbStillBus(std::unique_ptr<UsbStillBus> bus);

// 1 opened (or already open), 0 not found after units 0 to 14.
int32_t OpenUsbDevice(uint16_t productId);
// 1 closed, 0 nothing open. The second pipe handle is dropped with the main one.
int32_t CloseUsbDevice();
bool UsbDeviceOpen();
int32_t UsbVendorRequestIn(uint8_t request, uint16_t value, uint16_t index, uint16_t length, uint8_t* data);
int32_t UsbVendorRequestOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length, uint8_t* data);
int32_t UsbBulkRead(int32_t count, uint8_t* buffer);
int32_t UsbBulkWrite(int32_t count, const uint8_t* buffer);
int32_t UsbBulkReadSecond(int32_t count, uint8_t* buffer);

// The product identifier the in-program USB driver looks for.
inline constexpr uint16_t kInProgramUsbProduct = 0x0200;

// Time for the drivers' waits: a steady clock in the program, a fake in tests.
class DriverClock {
 public:
  virtual ~DriverClock() = default;
  virtual void Sleep(int32_t ms) = 0;
  virtual int64_t NowMs() = 0;
};
DriverClock& SteadyDriverClock();

}  // namespace quorra
