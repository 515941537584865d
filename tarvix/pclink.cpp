/*
 * Drives a controller through single port accesses on the card driver's device, first to boot it
 * and then to carry 32-bit words. Each access goes through Port, where a failed request closes the
 * device and sets ioFailed, the flag that the boot and the word transfers share. Boot runs either
 * the soft path, which sends loader files, or the flash path, which compares versions and may
 * rewrite the flash. Boot bytes are limited mainly by poll counts, words by the link clock.
 * ResetAndDrain is the one place that clears ioFailed, so a retry after a timeout has to begin
 * there.
 */
#include "pclink.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "controller.h"
#include "firmware_files.h"

namespace {

// The driver's port request and its 12-byte record: operation, port, value.
constexpr unsigned long kPortIoctl = 0x80002000UL;

// Owns the descriptor: destroying the object closes the driver's device.
class DriverPortDevice final : public CPortDevice {
 public:
  explicit DriverPortDevice(int fd) : fd(fd) {}
  ~DriverPortDevice() override { ::close(fd); }
  bool Request(int32_t operation, int32_t port, int32_t& value) override
  {
    // The same record carries the request out and the answer back, so a read sends zero in the
    // third slot and takes its result from there. A failed request leaves `value` untouched.
    int32_t record[3] = {operation, port, operation == kWritePort ? value : 0};
    if (::ioctl(fd, kPortIoctl, record) < 0) return false;
    // Only the low 16 bits of a port's value count.
    if (operation == kReadPort) value = static_cast<int16_t>(record[2] & 0xFFFF);
    return true;
  }

 private:
  int fd;
};

// Waits of the link, in milliseconds of the steady clock, and poll counts of the boot.
constexpr int64_t kByteWaitMs = 10000;
// A reader on an idle link gives up after this short wait, whereas a byte inside a started word
// gets the full kByteWaitMs.
constexpr int64_t kWordStartMs = 10;
constexpr int kInPolls = 10000;
constexpr int kOutPollsS = 1000;
constexpr int kOutSleepsS = 20;
constexpr int kOutPolls = 10000;
constexpr int kOutBusyWaits = 100;
constexpr int kDrainLimit = 100000;

// Reset control words.
constexpr int32_t kResetHold = 0x0101;
constexpr int32_t kResetStep = 0x0F0F;
constexpr int32_t kResetRun = 0x0E0E;

// Bytes of the boot dialogue.
constexpr uint8_t kInquiry = 0x33;
constexpr uint8_t kVersionQuery = 0x31;
constexpr uint8_t kProgramRunning = 'S';
constexpr uint8_t kFlashLoaderWaiting = 'F';
constexpr uint8_t kFlashCommand = 0x11;
constexpr uint8_t kFlashErase = 'F';
constexpr uint8_t kFlashProgram = 'G';
constexpr uint8_t kFlashEndMark = 0x12;

constexpr int kLoaderHead = 768;
constexpr int kLoaderLineMax = 255;

// A loader file: text, one hexadecimal value per line.
class LoaderFile {
 public:
  explicit LoaderFile(const std::string& path) : file(std::fopen(path.c_str(), "r")) {}
  // Counts the file's lines first, then opens it again for sending. A file that went away between
  // the two readings counts as missing: nothing was sent, and the boot must say so.
  LoaderFile(const std::string& path, int32_t& lines) : file(nullptr)
  {
    // When the file cannot be opened for counting, `lines` keeps the caller's value and this
    // object stays closed, so callers test Open() before they use the count.
    LoaderFile counting(path);
    if (!counting.Open()) return;
    lines = counting.CountLines();
    file = std::fopen(path.c_str(), "r");
  }
  ~LoaderFile()
  {
    if (file != nullptr) std::fclose(file);
  }
  // A copy would close the same FILE twice.
  LoaderFile(const LoaderFile&) = delete;
  LoaderFile& operator=(const LoaderFile&) = delete;
  bool Open() const { return file != nullptr; }
  // The next line's value; false at the end of the file.
  bool Next(uint32_t& value)
  {
    char line[kLoaderLineMax];
    // fgets takes at most 254 characters here, so a longer line comes back in pieces and each
    // piece counts as a line.
    if (file == nullptr || std::fgets(line, sizeof line, file) == nullptr) return false;
    // A line without hexadecimal digits gives 0 and still counts, which keeps counting and sending
    // in step.
    value = static_cast<uint32_t>(std::strtoul(line, nullptr, 16));
    return true;
  }
  // Reads from the current position to the end, so this object has no values left afterwards;
  // sending needs a freshly opened one.
  int32_t CountLines()
  {
    int32_t lines = 0;
    for (uint32_t value; Next(value);) ++lines;
    return lines;
  }

 private:
  std::FILE* file;
};

// The loader named `name` in the folder, found without regard to case.
std::string LoaderPath(const char* folder, const char* name)
{
  std::string path;
  if (FirmwareFilePath(folder, name, path) != ceOK) path.clear();
  return path;
}

void ShowLinkText(const TConnectProgress& progress, const char* text)
{
  std::string shown = text;
  progress.SetText(shown.data());
}

}  // namespace

std::unique_ptr<CPortDevice> OpenPortDevice(const char* path)
{
  // O_CLOEXEC keeps the descriptor from being passed on to programs that this process executes.
  const int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<DriverPortDevice>(fd);
}

const char* PCLinkDevicePath()
{
  const char* path = std::getenv("TARVIX_PCLINK_DEVICE");
  // A variable that is set but empty counts as not set.
  return path != nullptr && *path != '\0' ? path : "/dev/didado0";
}

int32_t CreatePCLinkTransport(bool flashBoot, const TConnectProgress& progress, std::unique_ptr<CTransport>& transport)
{
  ShowLinkText(progress, "Connecting to controller, please wait.");
  progress.StepIt(1000);
  std::unique_ptr<CPortDevice> device = OpenPortDevice(PCLinkDevicePath());
  if (!device) return ceNoDriverDevice;
  // The transport takes over the device here, but nothing is booted yet; on the error return
  // above, `transport` is left as it was.
  transport = std::make_unique<CPCLinkController>(std::move(device), flashBoot);
  return ceOK;
}

CPCLinkController::CPCLinkController(std::unique_ptr<CPortDevice> portDevice, bool flashBoot, CLinkClock& linkClock)
    : device(std::move(portDevice)), flash(flashBoot), clock(linkClock)
{}

bool CPCLinkController::Port(int32_t operation, int32_t port, int32_t& value)
{
  // Once ioError has dropped the device, the null test fails every further access without a driver
  // call.
  if (device && device->Request(operation, port, value)) return true;
  ioError();
  return false;
}

void CPCLinkController::ioError()
{
  // ResetAndDrain can clear ioFailed but cannot bring the device back, so the next port access
  // after a failed request sets the flag again.
  device.reset();
  ioFailed = true;
}

void CPCLinkController::WritePort(int32_t port, int32_t value)
{
  Port(CPortDevice::kWritePort, port, value);
}

int32_t CPCLinkController::ReadPort(int32_t port)
{
  int32_t value = 0;
  // A failed read gives 0, which the status tests take as "not ready". Callers that need to tell
  // it from a real zero look at ioFailed.
  return Port(CPortDevice::kReadPort, port, value) ? value : 0;
}

bool CPCLinkController::InReady()
{
  return (ReadPort(kInStatus) & 1) != 0;
}

bool CPCLinkController::OutReady()
{
  return (ReadPort(kOutStatus) & 1) != 0;
}

bool CPCLinkController::WaitMs(bool (CPCLinkController::*ready)(), int64_t ms)
{
  // Polls without sleeping and tests the status before the time, so even a wait of 0 ms looks
  // once. The clock's NowMs has to advance by itself, since nothing here calls SleepMs; a lost
  // device ends the wait at once.
  const int64_t start = clock.NowMs();
  for (;;) {
    if ((this->*ready)()) return true;
    if (!device || clock.NowMs() - start >= ms) return false;
  }
}

bool CPCLinkController::PutLinkData(int32_t word)
{
  // Bytes go out lowest first: 0x12345678 is sent as 78, 56, 34, 12.
  for (int shift = 0; shift < 32; shift += 8) {
    if (!WaitMs(&CPCLinkController::OutReady, kByteWaitMs)) return false;
    WritePort(kDataOut, (static_cast<uint32_t>(word) >> shift) & 0xFF);
  }
  return !ioFailed;
}

bool CPCLinkController::GetLinkData(int32_t* word)
{
  if (!WaitMs(&CPCLinkController::InReady, kWordStartMs)) return false;
  uint32_t value = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    if (!WaitMs(&CPCLinkController::InReady, kByteWaitMs)) {
      // Part of the word is already consumed or its start was announced, so later reads could no
      // longer tell where a word begins; the link therefore counts as failed.
      ioFailed = true;
      return false;
    }
    value |= static_cast<uint32_t>(ReadPort(kDataIn) & 0xFF) << shift;
  }
  *word = static_cast<int32_t>(value);
  return !ioFailed;
}

int32_t CPCLinkController::Read(int32_t* words, uint32_t maxWords, uint32_t& got)
{
  // Stops at the first word that does not start in time, so zero words with ceOK is a normal
  // result. A broken link shows in IoFailed(), not in the return value.
  got = 0;
  while (got < maxWords && GetLinkData(words + got)) ++got;
  return ceOK;
}

int32_t CPCLinkController::Write(const int32_t* words, uint32_t count, uint32_t& written)
{
  // Counts whole words only; some bytes of the word that failed may already have gone out.
  written = 0;
  while (written < count && PutLinkData(words[written])) ++written;
  return written == count ? ceOK : ceRange;
}

// --- Byte operations of the boot -----------------------------------------------------------------

bool CPCLinkController::waitfor_InReadyS()
{
  if (ioFailed) return false;
  // The limit is a number of polls, not a time, so how long it lasts depends on how fast the
  // driver answers.
  for (int poll = 0; poll < kInPolls; ++poll) {
    if (InReady()) return true;
  }
  ioFailed = true;
  return false;
}

uint8_t CPCLinkController::InByteS()
{
  // The 0 is only a filler, and so is the byte read after a wait that timed out; callers must
  // check ioFailed before they trust the result.
  if (ioFailed) return 0;
  waitfor_InReadyS();
  return static_cast<uint8_t>(ReadPort(kDataIn) & 0xFF);
}

uint16_t CPCLinkController::InShortS()
{
  const uint16_t low = InByteS();
  // The low byte arrives first: 34 then 12 gives 0x1234.
  return static_cast<uint16_t>(low | (InByteS() << 8));
}

void CPCLinkController::waitfor_OutReadyS()
{
  // Polls quickly first for a card that is nearly ready, then sleeps between looks: 20 sleeps of
  // 100 ms allow about two more seconds before the link fails.
  for (int poll = 0; poll < kOutPollsS; ++poll) {
    if (OutReady()) return;
  }
  for (int sleep = 0; sleep < kOutSleepsS; ++sleep) {
    if (OutReady()) return;
    clock.SleepMs(100);
  }
  ioFailed = true;
}

void CPCLinkController::waitfor_OutReady()
{
  // The patient counterpart of waitfor_OutReadyS, used for flash commands: after the quick polls
  // come 100 waits of 100 ms, about ten seconds. They spin on NowMs, so a clock that moves only in
  // SleepMs would never leave the inner loop.
  for (int poll = 0; poll < kOutPolls; ++poll) {
    if (OutReady()) return;
  }
  for (int wait = 0; wait < kOutBusyWaits; ++wait) {
    if (OutReady()) return;
    const int64_t start = clock.NowMs();
    while (clock.NowMs() - start < 100) {
    }
  }
  ioFailed = true;
}

void CPCLinkController::OutByteS(uint8_t byte)
{
  if (ioFailed) return;
  waitfor_OutReadyS();
  // Tested again because the wait itself may just have failed.
  if (!ioFailed) WritePort(kDataOut, byte);
}

void CPCLinkController::OutShortS(uint16_t value)
{
  OutByteS(static_cast<uint8_t>(value & 0xFF));
  OutByteS(static_cast<uint8_t>(value >> 8));
}

void CPCLinkController::OutIntS(uint32_t value)
{
  for (int shift = 0; shift < 32; shift += 8) OutByteS(static_cast<uint8_t>((value >> shift) & 0xFF));
}

void CPCLinkController::OutByte(uint8_t byte)
{
  // A failed link is not written to any more; the flash update looks at it after each phase.
  if (ioFailed) return;
  waitfor_OutReady();
  if (!ioFailed) WritePort(kDataOut, byte);
}

void CPCLinkController::OutFloat(uint32_t value)
{
  for (int shift = 0; shift < 32; shift += 8) OutByte(static_cast<uint8_t>((value >> shift) & 0xFF));
}

void CPCLinkController::ProgramFlash(uint32_t address, uint8_t byte)
{
  OutByte(kFlashCommand);
  OutByte(kFlashProgram);
  // Packs the address above the data byte, which leaves 24 bits for the address. Address 0x20000
  // with byte 0x12 becomes 0x02000012 and travels as 12, 00, 00, 02.
  OutFloat(address * 256 + byte);
}

uint8_t CPCLinkController::Inquiry()
{
  OutByteS(kInquiry);
  return InByteS();
}

// --- Boot ----------------------------------------------------------------------------------------

int32_t CPCLinkController::ResetAndDrain(int64_t resetWaitMs)
{
  // Cleared first, because the byte operations do nothing while it is set; this is what lets a
  // boot recover from an earlier timeout.
  ioFailed = false;
  WritePort(kResetPort, kResetHold);
  clock.SleepMs(resetWaitMs);
  WritePort(kResetPort, kResetStep);
  clock.SleepMs(1000);
  WritePort(kResetPort, kResetRun);
  clock.SleepMs(2000);
  int drained = 0;
  // Bytes left over from before the reset are thrown away, so that the next answer read belongs to
  // the new dialogue. The limit ends the loop when the input never runs dry.
  while (InReady()) {
    if (drained++ == kDrainLimit) {
      ioFailed = true;
      return ceBusy;
    }
    ReadPort(kDataIn);
  }
  // A failed status read also ends the drain, since it looks like "not ready"; ioFailed tells the
  // two apart here.
  if (!OutReady() || ioFailed) {
    ioFailed = true;
    return ceRange;
  }
  return ceOK;
}

int32_t CPCLinkController::boot_once(int32_t seconds, const char* folder)
{
  // The factor turns seconds into milliseconds: 4 gives 4000. With the fixed waits inside, one
  // reset then takes about seven seconds.
  const int32_t reset = ResetAndDrain(int64_t{seconds} * 10 * 100);
  if (reset != ceOK) return reset;
  const int32_t direct = bootSHARKdirect(folder);
  if (direct != ceOK) return direct;
  return bootSHARKindirect(folder);
}

int32_t CPCLinkController::bootSHARKdirect(const char* folder)
{
  const std::string path = LoaderPath(folder, "link.ldr");
  int32_t lines = -1;
  LoaderFile loader(path, lines);
  if (!loader.Open()) return ceFirmwareMissing;
  uint32_t value = 0;
  // The version line and the first 768 program lines stay on the host.
  for (int i = 0; i < 1 + kLoaderHead && loader.Next(value); ++i) {
  }
  // The count includes the lines skipped above. A file of 3000 lines sends 3000 - 1536 + 432 =
  // 1896 of the 2231 lines left, so the last 335 stay unsent. Below 1536 lines the limit is out of
  // reach and the end of the file stops the loop. The 64-bit sum keeps INT32_MAX + 432 from
  // overflowing.
  const int64_t sent = (lines >= 2 * kLoaderHead ? lines - 2 * kLoaderHead : INT32_MAX) + int64_t{432};
  for (int64_t i = 0; i < sent && loader.Next(value); ++i) OutShortS(static_cast<uint16_t>(value));
  return ceOK;
}

int32_t CPCLinkController::bootSHARKindirect(const char* folder)
{
  const std::string path = LoaderPath(folder, "slave.ldr");
  int32_t lines = -1;
  LoaderFile loader(path, lines);
  if (!loader.Open()) return ceFirmwareMissing;
  OutByteS(0x18);
  OutByteS(0x20);
  uint32_t value = 0;
  // Unlike link.ldr, this file has no version line to skip: its first line is already sent.
  for (int i = 0; i < kLoaderHead && loader.Next(value); ++i) OutShortS(static_cast<uint16_t>(value));
  // A loader of at most 768 lines has no remainder to announce.
  if (lines > kLoaderHead) {
    OutByteS(0x22);
    // Tells the receiver how many 16-bit values follow; a file of 1000 lines announces 232.
    OutIntS(static_cast<uint32_t>(lines - kLoaderHead));
    while (loader.Next(value)) OutShortS(static_cast<uint16_t>(value));
  }
  return ceOK;
}

int32_t CPCLinkController::Boot(CController&, const char* firmwareFolder, const TConnectProgress& progress)
{
  return flash ? bootFLASH(firmwareFolder, progress) : bootSOFT(firmwareFolder, progress);
}

int32_t CPCLinkController::bootSOFT(const char* folder, const TConnectProgress& progress)
{
  ShowLinkText(progress, "Booting controller, please wait.");
  const uint8_t answer = Inquiry();
  // Either failure only makes the loop below run; a controller that answers as running skips it
  // and goes straight to the version check.
  int32_t r = ioFailed ? ceRange : answer != kProgramRunning ? ceBootHandshake : ceOK;
  for (int attempt = 0; attempt < 3 && r != ceOK; ++attempt) {
    r = boot_once(4, folder);
    progress.StepIt(1000);
  }

  uint32_t expected = 0;
  {
    LoaderFile loader(LoaderPath(folder, "link.ldr"));
    if (!loader.Open()) return ceFirmwareMissing;
    // The first line of link.ldr holds the version. Only its low 16 bits are compared later,
    // because the controller answers with two bytes.
    loader.Next(expected);
  }
  clock.SleepMs(1000);
  OutByteS(kVersionQuery);
  if (ioFailed) return ceRange;
  clock.SleepMs(2000);
  const uint16_t version = InShortS();
  if (ioFailed || version != static_cast<uint16_t>(expected)) {
    // A controller whose program is not the one in the folder, or does not answer the query at
    // all, is loaded again: the load starts with a reset, which also clears the failed read. When
    // that load fails, the connection must not look healthy.
    const int32_t again = boot_once(4, folder);
    progress.StepIt(1000);
    if (again != ceOK) return again;
  }
  return r;
}

int32_t CPCLinkController::bootFLASH(const char* folder, const TConnectProgress& progress)
{
  ShowLinkText(progress, "Booting controller, please wait.");
  int32_t r = ceOK;
  // Asks up to four times, with a reset between the rounds. A running program ends the loop, while
  // a waiting flash loader needs only slave.ldr, because link.ldr is not sent on this path.
  for (int retries = 0;; ++retries) {
    const uint8_t answer = Inquiry();
    if (ioFailed) {
      r = ceRange;
    } else if (answer == kProgramRunning) {
      r = ceOK;
      break;
    } else if (answer == kFlashLoaderWaiting) {
      r = bootSHARKindirect(folder);
      // bootSHARKindirect returns an error only for a missing file, so a link that broke while
      // sending has to be read from the flag.
      if (ioFailed) r = ceBootHandshake;
      if (r == ceOK) break;
    } else {
      r = ceBootHandshake;
    }
    // Leaves before another reset, so that `r` and ioFailed still describe the last attempt.
    if (retries == 3) break;
    const int32_t reset = ResetAndDrain(2000);
    if (reset != ceOK) r = reset;
  }

  std::string image;
  if (FirmwareFilePath(folder, "link.bin", image) != ceOK) return ceFirmwareMissing;
  uint16_t expected;
  {
    std::FILE* file = std::fopen(image.c_str(), "rb");
    if (file == nullptr) return ceFirmwareMissing;
    unsigned char bytes[2] = {0, 0};
    const size_t got = std::fread(bytes, 1, 2, file);
    std::fclose(file);
    if (got != 2) return ceFlashImageShort;
    // The image begins with its version, low byte first: bytes 34 12 mean 0x1234.
    expected = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  }
  if (ioFailed) return r;

  clock.SleepMs(1000);
  OutByteS(kVersionQuery);
  clock.SleepMs(2000);
  const uint16_t version = InShortS();
  // The flash is rewritten only for a version that really arrived and differs; a timed-out answer
  // must not start an erase.
  if (ioFailed || version == expected) return r;

  ShowLinkText(progress, "Updating firmware, please wait.");
  const int32_t updated = UpdateFlash(folder, progress);
  // A failed update returns before the restart below, which runs only after a complete one.
  if (updated != ceOK) return updated;
  WritePort(kResetPort, kResetHold);
  clock.SleepMs(4000);
  WritePort(kResetPort, kResetRun);
  clock.SleepMs(6000);
  // The restart itself must have reached the card.
  return ioFailed ? ceRange : ceOK;
}

int32_t CPCLinkController::UpdateFlash(const char* folder, const TConnectProgress& progress)
{
  std::string imagePath;
  std::string slavePath;
  // Both files are located and opened before the first erase, so a missing one is reported while
  // the old flash contents are still whole.
  if (FirmwareFilePath(folder, "link.bin", imagePath) != ceOK) return ceFirmwareMissing;
  if (FirmwareFilePath(folder, "slave.ldr", slavePath) != ceOK) return ceFirmwareMissing;
  std::FILE* image = std::fopen(imagePath.c_str(), "rb");
  if (image == nullptr) return ceFirmwareMissing;
  long length = -1;
  if (std::fseek(image, 0, SEEK_END) == 0) length = std::ftell(image);
  std::rewind(image);
  LoaderFile slave(slavePath);
  // A failed seek leaves -1 and is refused here too, as is an image too short to hold its version.
  if (length < 2 || !slave.Open()) {
    std::fclose(image);
    return ceFirmwareMissing;
  }

  // Each phase is checked for a link failure before the next one begins: a flash left half
  // written must never be reported as updated.
  for (uint32_t sector = 0x20000; sector <= 0x50000; sector += 0x10000) {
    // Clears four sectors, 0x20000 to 0x50000. No answer is read from the card; each sector simply
    // gets ten seconds, so the phase takes about forty.
    OutByte(kFlashCommand);
    OutByte(kFlashErase);
    OutFloat(sector);
    for (int second = 0; second < 10; ++second) {
      clock.SleepMs(1000);
      progress.StepIt(50);
    }
  }
  if (ioFailed) {
    std::fclose(image);
    return ceRange;
  }

  unsigned char version[2];
  // Steps over the version, which is not programmed: the byte at 0x20000 comes from the data
  // behind it.
  if (std::fread(version, 1, 2, image) != 2) {
    std::fclose(image);
    return ceFlashImageShort;
  }
  size_t read = 0;
  uint32_t address = 0x20000;
  for (;;) {
    unsigned char pair[2];
    const size_t got = std::fread(pair, 1, 2, image);
    if (got == 0) break;
    read += got;
    // Each 16-bit word is programmed high byte first; a last odd byte goes alone.
    if (got == 2) ProgramFlash(address++, pair[1]);
    // File bytes 34 12 thus end up as 12 at 0x20000 and 34 at 0x20001.
    ProgramFlash(address++, pair[0]);
    if (address % 20 == 0) progress.StepIt(1);
    if (got < 2) break;
  }
  std::fclose(image);
  // Catches a read error that ended the loop early: all bytes behind the two of the version must
  // have been read.
  if (read < static_cast<size_t>(length - 2)) return ceFlashImageShort;
  if (ioFailed) return ceRange;

  const int32_t lines = slave.CountLines();
  // CountLines has read `slave` to its end, so the values come from a second opening.
  LoaderFile again(slavePath);
  address = 0x40000;
  // The line count goes in front of the data, low byte first: 1000 lines are stored as E8 03 00
  // 00, and the values start at 0x40004.
  for (int shift = 0; shift < 32; shift += 8) {
    ProgramFlash(address++, static_cast<uint8_t>((static_cast<uint32_t>(lines) >> shift) & 0xFF));
  }
  for (int32_t line = 0; line < lines; ++line) {
    uint32_t value = 0;
    // Fewer lines than were just counted means the file changed in between or could not be read
    // again.
    if (!again.Next(value)) return ceSlaveLoaderShort;
    // Each line fills two bytes, low byte first, the reverse of the order used for the image words
    // above.
    ProgramFlash(address++, static_cast<uint8_t>(value & 0xFF));
    ProgramFlash(address++, static_cast<uint8_t>((value >> 8) & 0xFF));
    if (address % 20 == 0) progress.StepIt(1);
  }
  if (ioFailed) return ceRange;

  // Written last, just below the slave data, and only after all earlier phases have passed their
  // checks.
  for (uint32_t mark = 0x3FFFC; mark < 0x40000; ++mark) ProgramFlash(mark, kFlashEndMark);
  clock.SleepMs(1000);
  return ioFailed ? ceRange : ceOK;
}
