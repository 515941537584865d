/*
 * Carries the drivers' port and USB requests to the hardware through replaceable device objects
 * held in file-level pointers. A port call packs one request item, hands it to the open card
 * device and turns a failure into 0. On the USB side, the bus opens numbered units until one
 * reports the wanted product; that unit then serves the vendor and bulk calls, which also give 0
 * while nothing is open. The pointers own their devices, so replacing or resetting one closes what
 * it held. Nothing here locks them.
 */
#include "control/drivers/link_device.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include <libusb.h>

#include "control/controller_base.h"
#include "platform/cformat.h"

namespace quorra {

namespace {

// The card driver's port request code.
constexpr unsigned long kPortIoControl = 0x80002000ul;

std::unique_ptr<PortDevice> g_linkDevice;
uint32_t g_linkRequestBytes = 0;

// Every port access is one request; a failed one changes nothing and leaves the preset value 0
// in a read, as with no card open, which the poll timer relies on.
uint16_t PortRead(uint32_t port)
{
  PortIoItem item{1, port, 0};
  // Counted before the request is tried, so failed requests and those made with no card open count
  // too: three calls always add 36 bytes.
  g_linkRequestBytes += sizeof item;
  if (!g_linkDevice || !g_linkDevice->Request(item)) return 0;
  return static_cast<uint16_t>(item.value & 0xFFFFu);
}

int32_t PortWrite(uint32_t port, int16_t value)
{
  // The value is sign-extended to 32 bits: -1 goes out as 0xFFFFFFFF, 0x00FF as 0x000000FF.
  PortIoItem item{4, port, static_cast<uint32_t>(static_cast<int32_t>(value))};
  g_linkRequestBytes += sizeof item;
  return g_linkDevice && g_linkDevice->Request(item) ? 1 : 0;
}

// The card driver's device node: one ioctl per port request, the item in and out.
class NodePortDevice : public PortDevice {
 public:
  explicit NodePortDevice(int fd) : fd(fd) {}
  ~NodePortDevice() override { ::close(fd); }
  bool Request(PortIoItem& item) override { return ::ioctl(fd, kPortIoControl, &item) >= 0; }

 private:
  int fd;
};

// Declared before the two devices so that it is destroyed after them at program exit: their
// handles must close before the bus ends the libusb context.
std::unique_ptr<UsbStillBus> g_usbBus;
std::unique_ptr<UsbStillDevice> g_usbMain;
std::unique_ptr<UsbStillDevice> g_usbSecond;

constexpr unsigned kUsbTimeoutMs = 1000;

class LibUsbStillDevice : public UsbStillDevice {
 public:
  explicit LibUsbStillDevice(libusb_device_handle* handle) : handle(handle) {}
  ~LibUsbStillDevice() override
  {
    if (claimed) libusb_release_interface(handle, 0);
    libusb_close(handle);
  }
  bool Descriptor(uint8_t descriptor[18]) override
  {
    return libusb_get_descriptor(handle, LIBUSB_DT_DEVICE, 0, descriptor, 18) == 18;
  }
  bool Vendor(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length) override
  {
    // libusb returns the number of bytes moved or a negative error, so a short transfer counts as
    // failed, while a request of length 0 succeeds with 0.
    return libusb_control_transfer(handle, requestType, request, value, index, data, length, kUsbTimeoutMs) == length;
  }
  bool BulkRead(uint8_t* data, int32_t count) override { return Bulk(0x82, data, count); }
  // libusb takes a non-const buffer for both directions; endpoint 0x02 is an output, so the data
  // are only read.
  bool BulkWrite(const uint8_t* data, int32_t count) override { return Bulk(0x02, const_cast<uint8_t*>(data), count); }

 private:
  bool Bulk(unsigned char endpoint, uint8_t* data, int32_t count)
  {
    // The interface is claimed at the first bulk transfer, so probing a unit's descriptor claims
    // nothing. A failed claim is tried again at the next transfer.
    if (!claimed) claimed = libusb_claim_interface(handle, 0) == 0;
    if (!claimed) return false;
    int moved = 0;
    // A false result may still mean that part of the block has moved.
    return libusb_bulk_transfer(handle, endpoint, data, count, &moved, kUsbTimeoutMs) == 0 && moved == count;
  }
  libusb_device_handle* handle;
  bool claimed = false;
};

class LibUsbStillBus : public UsbStillBus {
 public:
  ~LibUsbStillBus() override
  {
    if (context) libusb_exit(context);
  }
  std::unique_ptr<UsbStillDevice> OpenUnit(int32_t unit) override
  {
    if (!context && libusb_init(&context) != 0) context = nullptr;
    if (!context) return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    libusb_device_handle* handle = nullptr;
    // The unit is an index into a list fetched anew for each call. With 3 devices, units 0 to 2
    // can open; a negative count (an error) rejects every unit before the list is touched.
    if (unit < 0 || unit >= count || libusb_open(list[unit], &handle) != 0) handle = nullptr;
    // Freeing drops the list's device references; an opened handle keeps its own.
    if (count >= 0) libusb_free_device_list(list, 1);
    if (!handle) return nullptr;
    return std::make_unique<LibUsbStillDevice>(handle);
  }
  // libusb reaches every pipe of a device through its one handle.
  std::unique_ptr<UsbStillDevice> OpenSecondPipe(int32_t) override { return nullptr; }

 private:
  libusb_context* context = nullptr;
};

UsbStillBus& Bus()
{
  // Created on first use, so a bus installed earlier takes precedence, and installing an empty one
  // brings libusb back.
  if (!g_usbBus) g_usbBus = std::make_unique<LibUsbStillBus>();
  return *g_usbBus;
}

int32_t Vendor(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint16_t length, uint8_t* data)
{
  return g_usbMain && g_usbMain->Vendor(type, request, value, index, data, length) ? 1 : 0;
}

class SteadyClock : public DriverClock {
 public:
  void Sleep(int32_t ms) override
  {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  int64_t NowMs() override
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

void SetLinkDevice(std::unique_ptr<PortDevice> device)
{
  g_linkDevice = std::move(device);
}
bool LinkDeviceOpen()
{
  return g_linkDevice != nullptr;
}
uint32_t LinkRequestBytes()
{
  return g_linkRequestBytes;
}

bool OpenLinkDevice(int32_t unit)
{
  const char* configured = std::getenv("QUORRA_PCLINK_DEVICE");
  // An empty variable counts as unset; a set one overrides the unit number. Unit 0 otherwise gives
  // "/dev/didado0".
  const std::string path = configured && *configured ? std::string(configured) : FormatC("/dev/didado%0d", unit);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  // Returning here leaves a previously opened device in place.
  if (fd < 0) return false;
  g_linkDevice = std::make_unique<NodePortDevice>(fd);
  return true;
}

int32_t WriteLinkControl(int16_t value)
{
  return PortWrite(0, value);
}
int32_t WriteLinkData(int16_t value)
{
  return PortWrite(5, value);
}
uint16_t ReadLinkOutputStatus()
{
  return PortRead(7);
}
uint16_t ReadLinkInputStatus()
{
  return PortRead(6);
}
uint16_t ReadLinkData()
{
  return PortRead(4);
}
uint16_t ReadLinkInputStatusAgain()
{
  return ReadLinkInputStatus();
}
uint16_t ReadLinkDataAgain()
{
  return ReadLinkData();
}

void SetUsbStillBus(std::unique_ptr<UsbStillBus> bus)
{
  // The devices go before the bus, because libusb handles must be closed while their context still
  // exists.
  g_usbMain.reset();
  g_usbSecond.reset();
  g_usbBus = std::move(bus);
}

int32_t OpenUsbDevice(uint16_t productId)
{
  // An open device is kept whatever product is asked for; CloseUsbDevice has to come first to
  // search again.
  if (g_usbMain) return 1;
  for (int32_t n = 0; n < 15; ++n) {
    std::unique_ptr<UsbStillDevice> device = Bus().OpenUnit(n);
    if (!device) continue;
    uint8_t descriptor[18] = {};
    if (!device->Descriptor(descriptor)) continue;
    // The product identifier lies low byte first: bytes 0x00, 0x02 give 0x0200. A unit that does
    // not match is closed as `device` leaves scope.
    const uint16_t product = static_cast<uint16_t>(descriptor[10] | descriptor[11] << 8);
    if (product != productId) continue;
    g_usbMain = std::move(device);
    g_usbSecond = Bus().OpenSecondPipe(n);
    return 1;
  }
  return 0;
}

int32_t CloseUsbDevice()
{
  if (!g_usbMain) return 0;
  g_usbMain.reset();
  g_usbSecond.reset();
  return 1;
}

bool UsbDeviceOpen()
{
  return g_usbMain != nullptr;
}

int32_t UsbVendorRequestIn(uint8_t request, uint16_t value, uint16_t index, uint16_t length, uint8_t* data)
{
  return Vendor(0xC0, request, value, index, length, data);
}

int32_t UsbVendorRequestOut(uint8_t request, uint16_t value, uint16_t index, uint16_t length, uint8_t* data)
{
  return Vendor(0x40, request, value, index, length, data);
}

int32_t UsbBulkRead(int32_t count, uint8_t* buffer)
{
  return g_usbMain && g_usbMain->BulkRead(buffer, count) ? 1 : 0;
}

int32_t UsbBulkWrite(int32_t count, const uint8_t* buffer)
{
  return g_usbMain && g_usbMain->BulkWrite(buffer, count) ? 1 : 0;
}

int32_t UsbBulkReadSecond(int32_t count, uint8_t* buffer)
{
  // Gives 0 with the libusb bus, which supplies no second pipe.
  return g_usbSecond && g_usbSecond->BulkRead(buffer, count) ? 1 : 0;
}

DriverClock& SteadyDriverClock()
{
  // Built at the first call, so a driver constructed during static initialization in another
  // source file can already take it.
  static SteadyClock clock;
  return clock;
}

}  // namespace quorra
