/*
 * Finds the controller on the USB bus, brings its interface chip's firmware to the release in the
 * firmware folder, then moves 32-bit words over two bulk endpoints. CreateUsbTransport opens a bus
 * and hands it to Create, which probes units, compares releases and either returns a ready
 * controller or writes the chip and searches again. Firmware and user data travel as vendor
 * control requests through VendorCommand, one byte each, while Read and Write use bulk transfers.
 * Once the device has been reset, these calls return ceNotOpen.
 */
#include "usb.h"

#include <string>
#include <vector>

#include <libusb.h>

#include "controller.h"
#include "firmware_files.h"

namespace {

constexpr int32_t kUnits = 15;
constexpr uint32_t kChipFirmwareMax = 0x700;  // 1,792 bytes before the user-data area
// The user area follows the firmware directly: 0x700 + 256 = 2048, the byte count LoadEmptyChip
// writes. A firmware file is limited to 0x700 bytes, so an update of a working chip stops short of
// the user data.
constexpr uint32_t kUserDataStart = 0x700;
constexpr uint32_t kUserDataSize = 256;
constexpr int32_t kEmptyChipBytes = 2048;
constexpr long kFileVersionOffset = 20;
constexpr int64_t kBusyWaitMs = 5000;
// Pause before the next search in Create. Without it the restarted chip might not be back on the
// bus, and the search would end with ceNotOpen.
constexpr int64_t kReenumerateMs = 2000;

// Bulk endpoints and time-outs of the interface chip. A read that finds nothing waiting returns
// after the short time-out, so the worker thread's pass stays short.
constexpr unsigned char kEndpointOut = 0x02;
constexpr unsigned char kEndpointIn = 0x86;
constexpr unsigned kReadTimeoutMs = 20;
constexpr unsigned kWriteTimeoutMs = 2000;
constexpr unsigned kControlTimeoutMs = 1000;

// Setup fields of one control transfer. A length other than zero marks a request that the chip
// answers, with at most 4 bytes.
struct VendorRequest {
  uint8_t type, request;
  uint16_t value, index, length;
};
// Requests 0 to 6; the EEPROM address and the byte are filled in where the request takes them.
constexpr VendorRequest kVendorRequests[7] = {
    {0xC0, 0x48, 0x0346, 0, 1}, {0x40, 0x47, 0x0346, 0x10, 0}, {0x40, 0x47, 0x0346, 0x11, 0},
    {0x40, 0x47, 0x034C, 0, 0}, {0xC0, 0x41, 0, 0, 4},         {0xC0, 0x41, 0, 0x100, 4},
    {0x40, 0x42, 0, 0, 0},
};
// These values index kVendorRequests, so both must keep the same order. kRestart must stay the
// last one because VendorCommand uses it as the upper bound.
enum : int32_t {
  kBusy = 0,
  kBeginLoad = 1,
  kLoadStep = 2,
  kLoadByte = 3,
  kReadEeprom = 4,
  kWriteEeprom = 5,
  kRestart = 6
};

// USB descriptors, EEPROM answers and the file's version are low byte first: 0x34, 0x12 gives
// 0x1234. Assembling the bytes by hand also avoids any alignment requirement.
uint16_t Little16(const uint8_t* bytes)
{
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// SetText is handed writable characters, so the literal is copied first. The copy is gone once
// this returns.
void ShowUsbText(const TConnectProgress& progress, const char* text)
{
  std::string shown = text;
  progress.SetText(shown.data());
}

// libusb's errors are negative; the library reports device failures as positive codes.
int32_t UsbFailure(int rc)
{
  // LIBUSB_ERROR_NO_DEVICE, -4, becomes 4 and so stays distinct from the library's own negative
  // codes, where -4 reports a failed link.
  return rc < 0 ? -rc : rc;
}

// Owns one open handle and a share of the libusb context. The destructor body closes the handle
// before the context member is released, so libusb_exit cannot run while the handle is open, even
// if the bus object went first.
class LibUsbDevice final : public CUsbDevice {
 public:
  LibUsbDevice(std::shared_ptr<libusb_context> context, libusb_device_handle* handle)
      : context(std::move(context)), handle(handle)
  {}
  ~LibUsbDevice() override
  {
    if (claimed) libusb_release_interface(handle, 0);
    libusb_close(handle);
  }
  bool Descriptor(uint8_t descriptor[18]) override
  {
    // A descriptor shorter than 18 bytes counts as a failure, so Create never compares ids from a
    // partial one.
    return libusb_get_descriptor(handle, LIBUSB_DT_DEVICE, 0, descriptor, 18) == 18;
  }
  int32_t Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                  uint16_t length) override
  {
    const int rc = libusb_control_transfer(handle, requestType, request, value, index, data, length, kControlTimeoutMs);
    return rc < 0 ? UsbFailure(rc) : 0;
  }
  int32_t BulkIn(uint8_t* data, int32_t length, int32_t& transferred) override
  {
    return Bulk(kEndpointIn, data, length, transferred, kReadTimeoutMs);
  }
  int32_t BulkOut(const uint8_t* data, int32_t length, int32_t& transferred) override
  {
    return Bulk(kEndpointOut, const_cast<uint8_t*>(data), length, transferred, kWriteTimeoutMs);
  }

 private:
  // Claims interface 0 on the first bulk transfer and keeps it until destruction. Descriptor and
  // vendor requests address the device itself and need no claim, so probing units does not take an
  // interface.
  int32_t Bulk(unsigned char endpoint, uint8_t* data, int32_t length, int32_t& transferred, unsigned timeoutMs)
  {
    transferred = 0;
    if (!claimed) {
      const int rc = libusb_claim_interface(handle, 0);
      if (rc < 0) return UsbFailure(rc);
      claimed = true;
    }
    int moved = 0;
    const int rc = libusb_bulk_transfer(handle, endpoint, data, length, &moved, timeoutMs);
    transferred = moved;
    // A time-out is not an error, and libusb may have moved some bytes before it. The caller
    // learns from transferred how far it got: 0 bytes on an idle read is a normal result.
    return rc < 0 && rc != LIBUSB_ERROR_TIMEOUT ? UsbFailure(rc) : 0;
  }

  std::shared_ptr<libusb_context> context;
  libusb_device_handle* handle;
  bool claimed = false;
};

class LibUsbBus final : public CUsbBus {
 public:
  explicit LibUsbBus(std::shared_ptr<libusb_context> context) : context(std::move(context)) {}
  // The unit is a position in the list of all USB devices, not a count of matching controllers. A
  // position past the end, or a device that cannot be opened, gives nullptr and the search goes
  // on.
  std::unique_ptr<CUsbDevice> OpenUnit(int32_t unit) override
  {
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context.get(), &list);
    libusb_device_handle* handle = nullptr;
    if (unit >= 0 && unit < count && libusb_open(list[unit], &handle) != 0) handle = nullptr;
    // Dropping the list's references is fine here because an open handle keeps its own reference
    // to its device.
    if (count >= 0) libusb_free_device_list(list, 1);
    if (handle == nullptr) return nullptr;
    return std::make_unique<LibUsbDevice>(context, handle);
  }

 private:
  std::shared_ptr<libusb_context> context;
};

}  // namespace

std::unique_ptr<CUsbBus> OpenUsbBus()
{
  libusb_context* raw = nullptr;
  if (libusb_init(&raw) != 0) return nullptr;
  // The shared pointer calls libusb_exit when the last holder, bus or device, lets go.
  return std::make_unique<LibUsbBus>(std::shared_ptr<libusb_context>(raw, libusb_exit));
}

int32_t CreateUsbTransport(const char* folder, const TConnectProgress& progress, std::unique_ptr<CTransport>& transport)
{
  std::unique_ptr<CUsbBus> bus = OpenUsbBus();
  if (!bus) return ceNotOpen;
  std::unique_ptr<CUsbController> controller;
  // The bus ends with this function, while the device inside the controller keeps the context
  // alive. On failure the controller is empty, and so is the transport.
  const int32_t result = CUsbController::Create(*bus, folder, &progress, controller);
  transport = std::move(controller);
  return result;
}

CUsbController::CUsbController(std::unique_ptr<CUsbDevice> usbDevice, CLinkClock& linkClock)
    : device(std::move(usbDevice)), clock(linkClock)
{}

CUsbController::~CUsbController() = default;

int32_t CUsbController::Create(CUsbBus& bus, const char* folder, const TConnectProgress* progress,
                               std::unique_ptr<CUsbController>& controller, CLinkClock& clock)
{
  controller.reset();
  if (progress == nullptr) return ceNoProgress;
  // Each pass searches from the start, because a rewritten chip enumerates as a new device and the
  // old handle is useless. Round counts the writes already made, so kUpdateRounds writes are
  // allowed before giving up.
  for (int round = 0;; ++round) {
    std::unique_ptr<CUsbDevice> found;
    uint8_t descriptor[18] = {};
    for (int32_t unit = 0; unit < kUnits && !found; ++unit) {
      std::unique_ptr<CUsbDevice> candidate = bus.OpenUnit(unit);
      // Any other device is closed again as the candidate goes.
      if (candidate && candidate->Descriptor(descriptor) && Little16(descriptor + 8) == kVendor) {
        found = std::move(candidate);
      }
    }
    if (!found) return ceNotOpen;
    const uint16_t product = Little16(descriptor + 10);
    const uint16_t release = Little16(descriptor + 12);
    std::unique_ptr<CUsbController> chip(new CUsbController(std::move(found), clock));

    std::FILE* file = nullptr;
    // An empty chip answers with the loader's product id. This branch never yields a controller:
    // even a successful load returns ceUsbFirmwareWritten.
    if (product == kLoaderProduct) {
      const int32_t ready = chip->WaitForKRACommandToComplete();
      if (ready != ceOK) return ready;
      const int32_t opened = OpenFirmwareFile(folder, product, release, file);
      if (opened != ceOK) return opened;
      return chip->LoadEmptyChip(file, *progress);
    }
    const int32_t opened = OpenFirmwareFile(folder, product, release, file);
    if (opened != ceOK) return opened;
    // ceOK without a file means the chip's release equals the file's, so there is nothing to
    // write.
    if (file == nullptr) {
      controller = std::move(chip);
      return ceOK;
    }
    if (round == kUpdateRounds) {
      // The chip still reports another release after being written: only switching the
      // controller off and on can help.
      std::fclose(file);
      return ceUsbFirmwareWritten;
    }
    const int32_t written = chip->WriteChipFirmware(file, *progress);
    if (written != ceOK) return written;
    // The chip enumerates again with its new firmware.
    chip.reset();
    clock.SleepMs(kReenumerateMs);
  }
}

// Takes over the file and closes it. Each of the 2048 bytes is sent, stepped and waited for before
// the next; past the end of the file 0xFF is sent, so a 1,500-byte file is followed by 548 such
// bytes. The first failure ends the loop and is returned.
int32_t CUsbController::LoadEmptyChip(std::FILE* file, const TConnectProgress& progress)
{
  ShowUsbText(progress, "Updating USB firmware, please wait.");
  int32_t result = VendorCommand(kBeginLoad);
  for (int32_t i = 0; i < kEmptyChipBytes && result == ceOK; ++i) {
    const int next = std::fgetc(file);
    result = VendorCommand(kLoadByte, 0, next == EOF ? 0xFF : static_cast<uint8_t>(next));
    if (result == ceOK) result = VendorCommand(kLoadStep);
    progress.StepIt(2);
    if (result == ceOK) result = WaitForKRACommandToComplete();
  }
  std::fclose(file);
  device.reset();
  // The controller has to be switched off and on and the program started again.
  return result == ceOK ? ceUsbFirmwareWritten : result;
}

// Takes over the file and closes it. The chip names the next address in the first word of each
// answer, so the loop follows the chip rather than counting. It stops at the end of the file, at
// address 0x700 or at the first failure, and the restart is sent only when no write failed.
int32_t CUsbController::WriteChipFirmware(std::FILE* file, const TConnectProgress& progress)
{
  ShowUsbText(progress, "Updating USB firmware, please wait.");
  uint32_t address = 0;
  int32_t result = ceOK;
  for (int next; result == ceOK && address < kChipFirmwareMax && (next = std::fgetc(file)) != EOF;) {
    uint8_t answer[4] = {};
    result = VendorCommand(kWriteEeprom, static_cast<uint16_t>(address), static_cast<uint8_t>(next), answer);
    address = Little16(answer);
    progress.StepIt(2);
  }
  std::fclose(file);
  if (result != ceOK) return result;
  VendorCommand(kRestart);
  device.reset();
  return ceOK;
}

// Sends one request from the table. The answer buffer must hold the request's full length: 1 byte
// for kBusy, 4 for the EEPROM requests. It is filled even when the transfer fails, with zeros
// where nothing arrived, so callers check the result before using it.
int32_t CUsbController::VendorCommand(int32_t number, uint16_t address, uint8_t byte, uint8_t* answer)
{
  if (number < 0 || number > kRestart) return ceBadValue;
  if (!device) return ceNotOpen;
  VendorRequest r = kVendorRequests[number];
  if (number == kLoadByte) r.index = byte;
  if (number == kReadEeprom || number == kWriteEeprom) r.value = address;
  // Reading and writing the EEPROM share one request; the index tells them apart. Writing 0x5A
  // sends index 0x015A, reading sends 0.
  if (number == kWriteEeprom) r.index = static_cast<uint16_t>(0x100 + byte);
  uint8_t received[4] = {};
  const int32_t rc = device->Control(r.type, r.request, r.value, r.index, r.length != 0 ? received : nullptr, r.length);
  if (answer != nullptr) std::copy(received, received + r.length, answer);
  // The restart's transfer result is ignored, since a chip that is restarting may not complete the
  // request.
  if (number == kRestart) return ceOK;
  if (rc != 0) return rc;
  // The chip reports a byte it could not write in the answer's error word.
  if (number == kWriteEeprom && Little16(received + 2) != 0) return ceUsbEepromWrite;
  return ceOK;
}

// Polls about every millisecond until the busy byte is 0. The time is checked only after an
// answer, so the chip is asked at least once, and ceBusy follows after 5 seconds.
int32_t CUsbController::WaitForKRACommandToComplete()
{
  const int64_t start = clock.NowMs();
  for (;;) {
    uint8_t busy = 1;
    const int32_t rc = VendorCommand(kBusy, 0, 0, &busy);
    if (rc != ceOK) return rc;
    if (busy == 0) return ceOK;
    if (clock.NowMs() - start >= kBusyWaitMs) return ceBusy;
    clock.SleepMs(1);
  }
}

// On ceOK a non-null file is open, positioned at its start and the caller's to close; a null file
// means no update is needed. On an error no file stays open.
int32_t CUsbController::OpenFirmwareFile(const char* folder, uint16_t product, uint16_t release, std::FILE*& file)
{
  file = nullptr;
  const char* name = product == 2                                  ? "usb_0002.bin"
                     : (product == 1 || product == kLoaderProduct) ? "usb_0001.bin"
                                                                   : nullptr;
  if (name == nullptr) return ceUsbProduct;
  std::string path;
  if (FirmwareFilePath(folder, name, path) != ceOK) return cePathTooLong;
  std::FILE* opened = std::fopen(path.c_str(), "rb");
  if (opened == nullptr) return ceFirmwareMissing;
  uint8_t version[2];
  if (std::fseek(opened, kFileVersionOffset, SEEK_SET) != 0 || std::fread(version, 1, 2, opened) != 2) {
    std::fclose(opened);
    return ceUsbFileVersion;
  }
  long size = -1;
  if (std::fseek(opened, 0, SEEK_END) == 0) size = std::ftell(opened);
  if (size < 0 || std::fseek(opened, 0, SEEK_SET) != 0) {
    std::fclose(opened);
    return ceUsbFileSeek;
  }
  if (size > static_cast<long>(kChipFirmwareMax)) {
    std::fclose(opened);
    return ceUsbFileTooLarge;
  }
  // The loader's release says nothing about installed firmware, so an empty chip gets the file
  // even when the numbers match.
  if (Little16(version) == release && product != kLoaderProduct) {
    std::fclose(opened);
    return ceOK;
  }
  file = opened;
  return ceOK;
}

int32_t CUsbController::Read(int32_t* words, uint32_t maxWords, uint32_t& got)
{
  got = 0;
  if (!device) return ceNotOpen;
  int32_t transferred = 0;
  const int32_t rc = device->BulkIn(reinterpret_cast<uint8_t*>(words), static_cast<int32_t>(maxWords * 4), transferred);
  // Bytes become words: 64 bytes give 16. A read that timed out empty returns 0 with got at 0.
  got = static_cast<uint32_t>(transferred) / 4;
  return rc;
}

int32_t CUsbController::Write(const int32_t* words, uint32_t count, uint32_t& written)
{
  written = 0;
  if (!device) return ceNotOpen;
  int32_t transferred = 0;
  const int32_t rc =
      device->BulkOut(reinterpret_cast<const uint8_t*>(words), static_cast<int32_t>(count * 4), transferred);
  // A partial write reports fewer words than asked, and the worker thread sends the rest in
  // another call.
  written = static_cast<uint32_t>(transferred) / 4;
  return rc;
}

int32_t CUsbController::Boot(CController& connection, const char*, const TConnectProgress&)
{
  return connection.VXBootDSP();
}

// Offset and count are in bytes within the 256-byte area: offset 16 starts at 0x710. Each answer
// holds the next address in bytes 0 and 1 and the data in byte 2. After a failure, data holds the
// bytes read so far.
int32_t CUsbController::ReadUserData(void* data, uint32_t offset, uint32_t& count)
{
  if (offset + count > kUserDataSize) return ceUserDataRange;
  auto* bytes = static_cast<uint8_t*>(data);
  uint32_t address = kUserDataStart + offset;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t answer[4] = {};
    const int32_t rc = VendorCommand(kReadEeprom, static_cast<uint16_t>(address), 0, answer);
    if (rc != ceOK) return rc;
    bytes[i] = answer[2];
    address = Little16(answer);
  }
  return ceOK;
}

// Writes byte by byte, following the addresses the chip returns. There is no rollback: bytes
// before a failed one stay written.
int32_t CUsbController::WriteUserData(const void* data, uint32_t offset, uint32_t& count)
{
  if (offset + count > kUserDataSize) return ceUserDataRange;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t address = kUserDataStart + offset;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t answer[4] = {};
    const int32_t rc = VendorCommand(kWriteEeprom, static_cast<uint16_t>(address), bytes[i], answer);
    if (rc != ceOK) return rc;
    address = Little16(answer);
  }
  return ceOK;
}
