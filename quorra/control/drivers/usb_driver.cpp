// The in-program USB driver: command packets as bulk writes announced by a vendor request,
// reply blocks as bulk reads, the USB chip's firmware download, the controller's module firmware
// and flash programming.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/progress_dlg.h"
#include "app/services.h"
#include "control/acquisition_thread.h"
#include "control/drivers/in_program_drivers.h"
#include "control/lib_controller.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/message_dlg.h"

namespace quorra {

namespace {
// The ring counts in 32-bit words, so this is 131072 bytes, or room for 1024 reply blocks of 128
// bytes.
constexpr int32_t kUsbRingWords = 32768;
constexpr int32_t kMaxPacketBytes = 128;
// Caps one bulk read at 64 * 128 = 8192 bytes, which also keeps the length inside the 16-bit value
// of the vendor request that announces it.
constexpr int32_t kMaxReadBlocks = 64;

// The driver's own failure texts appear in a plain box.
void UsbMessage(const char* text)
{
  ShowWarning(nullptr, text);
}

}  // namespace

CUsbDriver g_usbDriver;

CUsbDriver::CUsbDriver(DriverClock& clock) : WordStreamDriver(clock, true, kUsbRingWords) {}

int32_t CUsbDriver::Initialize(WindowHandle mainWindow)
{
  ResetCommonState();
  reserved[1] = 0;
  RingReset();
  window = mainWindow;
  return 1;
}

// Returns 1 when the packet went out and 0 when it did not. A nonzero g_viewMode refuses the
// packet at once, and each failure here sets it, so after one fault later sends and reads stop at
// their first line.
int32_t CUsbDriver::SendBlock(const uint32_t* words, int32_t count)
{
  if (g_viewMode.load() != 0) return 0;
  const int32_t bytes = count * 4;
  if (bytes > kMaxPacketBytes) {
    ShowWarning(nullptr, "FWSend: buffer >128 ABORTING TRANSFER");
    g_viewMode = 1;
    return 0;
  }
  // An empty packet counts as sent and never reaches the device.
  if (bytes < 1) return 1;
  uint32_t packet[kMaxPacketBytes / 4];
  std::memcpy(packet, words, static_cast<size_t>(bytes));
  // The low half of the first word keeps the command code and the high half takes the packet's
  // length in bytes. Two words starting with 27 make 8 bytes, so the first goes out as 0x0008001B.
  // The change is made in a copy because the caller's words are const.
  packet[0] = (packet[0] & 0xFFFFu) | static_cast<uint32_t>(bytes) << 16;
  // The byte count must be announced before the bulk write that carries exactly that many bytes.
  if (!UsbVendorRequestOut(70, 0, static_cast<uint16_t>(bytes), 0, nullptr)) {
    g_viewMode = 1;
    UsbMessage("fault WRITE");
    return 0;
  }
  uint8_t raw[kMaxPacketBytes];
  // Words are split low byte first whatever the host's byte order: 0x0008001B leaves as 1B 00 08
  // 00.
  for (int32_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) raw[4 * i + k] = static_cast<uint8_t>(packet[i] >> (8 * k));
  if (!UsbBulkWrite(bytes, raw)) {
    g_viewMode = 1;
    UsbMessage("fault WRITE PIPE");
    return 0;
  }
  return 1;
}

// Moves whole 128-byte blocks from the device into the ring. The result is 0 only when the link is
// down or a request fails; 1 also covers a round that read nothing, so callers must look at the
// ring to see whether words came. With exact set, the caller fixes the number of blocks, and the
// waiting count only decides whether to read at all.
int32_t CUsbDriver::ReadIntoRing(int32_t allowed, bool exact)
{
  if (g_viewMode.load() != 0) return 0;
  if (receiveDisabled) return 1;
  int32_t blocks = allowed;
  // An exact read skips the count while data are off and goes straight to the bulk read.
  if (!exact || dataEnabled) {
    uint8_t waiting[2] = {};
    if (!UsbVendorRequestIn(72, 840, 0, 2, waiting)) {
      g_viewMode = 1;
      UsbMessage("fault V_BLOCK_READ");
      return 0;
    }
    const int32_t bytes = waiting[0] | waiting[1] << 8;
    if (bytes < kMaxPacketBytes) return 1;
    // Only full blocks are fetched. With 300 bytes waiting this gives 2 blocks, and the other 44
    // bytes stay behind for a later round.
    if (!exact) blocks = std::min(bytes / kMaxPacketBytes, kMaxReadBlocks);
    // If more blocks wait than the ring has room for, none is read in this round and the ring
    // stays as it was.
    if (blocks > allowed) return 1;
  }
  if (!UsbVendorRequestOut(69, 0, static_cast<uint16_t>(blocks * kMaxPacketBytes), 0, nullptr)) {
    g_viewMode = 1;
    UsbMessage("fault V_BLOCK_READ");
    return 0;
  }
  std::vector<uint8_t> data(static_cast<size_t>(blocks * kMaxPacketBytes));
  if (!UsbBulkRead(blocks * kMaxPacketBytes, data.data())) {
    g_viewMode = 1;
    UsbMessage("fault READ PIPE");
    return 0;
  }
  // Rebuilds each word low byte first, the reverse of the split in SendBlock. The top byte is cast
  // before its shift because shifting it as an int could reach the sign bit.
  for (size_t i = 0; i + 3 < data.size(); i += 4)
    RingAppend(static_cast<uint32_t>(data[i] | data[i + 1] << 8 | data[i + 2] << 16) |
               static_cast<uint32_t>(data[i + 3]) << 24);
  return 1;
}

int32_t CUsbDriver::WriteControlRegister(int32_t enable)
{
  const int32_t ok = UsbVendorRequestOut(71, 838, enable ? 9 : 10, 0, nullptr);
  if (!ok) g_viewMode = 1;
  // ReadIntoRing goes by this flag when it decides whether an exact read must first ask for the
  // waiting count.
  dataEnabled = enable ? 1 : 0;
  return ok;
}

void CUsbDriver::ProcessReplies()
{
  // Fill once when the ring has room for more than one 128-byte block.
  const int32_t room = RingFree() * 4;
  // The limit is passed in blocks: 40 free words are 160 bytes, which allows 1 block. Without
  // enough room the read is skipped but the replies are still handled, which is what frees the
  // ring again. A failed read leaves before any reply is handled.
  if (room > kMaxPacketBytes && !ReadIntoRing(room / kMaxPacketBytes)) return;
  HandleRingReplies(true, false);
}

void CUsbDriver::ApplyPulse(int32_t, float duration, float amplitude, float dz)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  if (duration == 0.0f && amplitude == 0.0f && dz == 0.0f) return;
  // Amplitude goes before duration here, the other way round from this method's own parameters.
  // The last argument is 1 only when dz is not zero.
  SendWordFormPulse(amplitude, duration, dz, 1, dz != 0.0f ? 1 : 0);
}

// Reading is allowed again before the register is written, so blocks that follow the restart are
// not turned away by ReadIntoRing.
void CUsbDriver::EnableData()
{
  if (!OnlineGateOpen()) return;
  Send({27, 0});
  receiveDisabled = 0;
  WriteControlRegister(1);
}

// Undoes EnableData in the opposite order, register first. The register is cleared even when the
// online gate is closed; the command and the receive flag depend on the gate.
void CUsbDriver::DisableData()
{
  WriteControlRegister(0);
  if (!OnlineGateOpen()) return;
  Send({34, 0});
  receiveDisabled = 1;
}

void CUsbDriver::SendCommand47(int32_t a, int32_t b, int32_t c)
{
  if (!BufferGateOpen(g_currentBuffer)) return;
  // The payload order is atomtrack_on, b, c, a, so the first parameter travels last.
  Send({47, static_cast<uint32_t>(g_scanSettings.atomtrack_on), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
        static_cast<uint32_t>(a)});
}

// Polls without sleeping, so the longest wait is set by how long 10000 requests take. A failed
// request and a chip that stays busy both give 0.
int32_t CUsbDriver::WaitReady()
{
  // The chip answers its status in one byte; 0 is ready.
  for (int i = 0; i < 10000; ++i) {
    uint8_t status = 1;
    if (!UsbVendorRequestIn(72, 838, 0, 1, &status)) return 0;
    if (status == 0) return 1;
  }
  return 0;
}

int32_t CUsbDriver::Connect()
{
  RingReset();
  receiveDisabled = 0;
  if (!g_controllerAbsent.load()) {
    // Clears a fault left by an earlier session, which would otherwise make this connect return -1
    // even with the device open.
    g_viewMode = 0;
    if (!OpenUsbDevice(kInProgramUsbProduct)) {
      CMessageDlg& dlg = g_messageDlgs[kControllerMessageDlg];
      FormatCInto(dlg.m_text, sizeof dlg.m_text, "%s",
                  "USB initialization: Unable to communicate with USB controller.");
      dlg.DoModal();
      g_viewMode = 1;
    }
  }
  // Every failed connect reports -1, as the controller interface has it (0 connected, -1 not),
  // never the 0 of a good one: a caller that goes by the result must not take a missing or
  // silent device for a connection.
  if (g_viewMode.load() != 0) return -1;
  if (!WaitReady()) {
    g_viewMode = 1;
    ShowStopMessage(nullptr, "USB initialization timeout fault.\nUnable to communicate with USB controller.");
    return -1;
  }
  if (!UsbVendorRequestOut(71, 838, 7, 0, nullptr)) {
    g_viewMode = 1;
    ShowStopMessage(nullptr, "USB initialization fault: POKE: 7.\nUnable to communicate with USB controller.");
    return -1;
  }
  WriteControlRegister(1);
  return 0;
}

void CUsbDriver::Close()
{
  // The closing commands are sent only over a working link, while the device is closed in either
  // case.
  if (g_viewMode.load() == 0) {
    Send({32, 0});
    Clock().Sleep(1);
    if (!WaitReady()) {
      g_viewMode = 1;
      UsbMessage("fault WAIT");
    } else if (!UsbVendorRequestOut(71, 838, 7, 0, nullptr)) {
      g_viewMode = 1;
      UsbMessage("fault POKE: 7 Close");
    }
  }
  CloseUsbDevice();
}

// Gives 1 when the link is already down and 65535 when the request fails, so neither value proves
// a version. The bytes arrive low first: 34 12 reads as 0x1234.
uint16_t CUsbDriver::QueryFirmwareVersion()
{
  if (g_viewMode.load() != 0) return 1;
  uint8_t version[2] = {};
  if (!UsbVendorRequestIn(72, 842, 0, 2, version)) {
    g_viewMode = 1;
    return static_cast<uint16_t>(-1);
  }
  return static_cast<uint16_t>(version[0] | version[1] << 8);
}

// Returns 0 when the whole file went out, -10 when it cannot be opened, -1 without a progress
// window and -3 when a request fails.
int32_t CUsbDriver::UpdateUsbFirmware(const char* name)
{
  DisableData();
  std::FILE* file = std::fopen(ProgramFile("Firmware", name ? name : "").c_str(), "rb");
  if (!file) return -10;
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(window);
  if (!g_progressDlg.IsCreated()) {
    std::fclose(file);
    return -1;
  }
  g_progressDlg.ShowWindow(true);
  g_progressDlg.SetPos(0);
  g_progressDlg.SetRange(0, 20000);
  g_progressDlg.SetStatusText("Updating USB Controller. Please wait ....");
  auto fail = [&] {
    g_progressDlg.ShowWindow(false);
    std::fclose(file);
    return -3;
  };
  if (!UsbVendorRequestOut(71, 838, 16, 0, nullptr)) return fail();
  int c;
  // Each byte is placed with one request and followed by a 17 to 838, then 20 ms of rest, so 10000
  // bytes take at least 200 seconds. The int keeps a 0xFF byte apart from EOF.
  while ((c = std::fgetc(file)) != EOF) {
    if (!UsbVendorRequestOut(71, 844, static_cast<uint16_t>(c), 0, nullptr)) return fail();
    if (!UsbVendorRequestOut(71, 838, 17, 0, nullptr)) return fail();
    g_progressDlg.StepIt();
    Clock().Sleep(20);
  }
  std::fclose(file);
  g_progressDlg.ShowWindow(false);
  EnableData();
  return 0;
}

int32_t CUsbDriver::QueryMaster(void* moduleTable)
{
  uint32_t* table = static_cast<uint32_t*>(moduleTable);
  UsbVendorRequestOut(71, 838, 9, 0, nullptr);
  dataEnabled = 1;
  // The caller's table must hold 64 words. Clearing it first makes entries for modules that did
  // not answer read as zero.
  if (table) std::memset(table, 0, 256);
  // One block of 128 bytes a round.
  return QueryModules(
      table, [this] { return RingFree() <= 1 || ReadIntoRing(1, true) != 0; },
      [](const char* text) { shell().SetStatusText(text); });
}

void CUsbDriver::ProgramFlash(const char* primary, int32_t primarySector, const char* secondary,
                              int32_t secondarySector, const char* tertiary, int32_t tertiarySector)
{
  Send({34, 0});
  receiveDisabled = 1;
  // The pump acknowledges that it rests before the flash is touched, and goes on only once the
  // controller's data are enabled again: it reads this same device, and a pass let loose before
  // that would put its block reads between the data restart's command and its register write.
  AcquisitionPause pause;
  Clock().Sleep(1000);
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(window);
  g_progressDlg.ShowWindow(true);
  g_progressDlg.SetPos(0);
  g_progressDlg.SetStep(1);
  g_progressDlg.SetRange(0, 300);
  g_progressDlg.SetWindowText("Programming FLASH EPROM ... Please Wait !");
  if (WriteFlash(primary, primarySector, secondary, secondarySector, tertiary, tertiarySector)) {
    Clock().Sleep(2000);
    g_progressDlg.ShowWindow(false);
  }
  EnableData();
}

// Erases first, then programs the primary and then the secondary image. A missing primary stops it
// before any erase; an empty or missing secondary gives 0 with the primary already sent.
int32_t CUsbDriver::WriteFlash(const char* primary, int32_t primarySector, const char* secondary,
                               int32_t secondarySector, const char*, int32_t)
{
  const std::string primaryName = primary ? primary : "";
  const std::string primaryPath = ProgramFile("Firmware", primaryName.c_str());
  std::FILE* file = OpenPrimaryAndErase(primaryPath, primaryName, primarySector);
  if (!file) return 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closePrimary(file, std::fclose);
  const std::string secondaryName = secondary ? secondary : "";
  if (secondarySector > 0 && !secondaryName.empty()) {
    EraseFlashSector(secondarySector);
    EraseFlashSector(secondarySector + 1);
  }
  // Sectors are 64 KiB apart, so sector 2 starts at 0x20000.
  const uint32_t address = static_cast<uint32_t>(primarySector) * 0x10000u;
  // The file's own name says whether it is raw, whatever the folders above it are called.
  if (primaryName.find(".bin") != std::string::npos) {
    g_progressDlg.SetStatusText(
        FormatC("Programming %s into sector %x...", primaryName.c_str(), primarySector).c_str());
    if (!SendRawFlash(file, address)) return 0;
  } else if (!SendHexFlash(file, address, CountLines(file), false)) {
    return 0;
  }
  std::FILE* second =
      secondaryName.empty() ? nullptr : std::fopen(ProgramFile("Firmware", secondaryName.c_str()).c_str(), "rb");
  if (!second) {
    ShowWarning(nullptr, FormatC("FLASH program: file %s (secondary) not found", secondaryName.c_str()).c_str());
    return 0;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closeSecond(second, std::fclose);
  if (!SendCountedHexFlash(second, secondaryName, secondarySector)) return 0;
  // The mark goes last, after both images were sent without an error result.
  if (primarySector == 2) MarkSectorTwo();
  return 1;
}

}  // namespace quorra
