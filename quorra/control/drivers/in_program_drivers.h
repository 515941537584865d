#pragma once
// The controller drivers that talk to the hardware themselves, without the controller library:
// the PC-link card, the USB controller and the IEEE-1394 link. They speak an earlier form of the
// command set and read replies with their own loops. The program keeps one instance of each but
// never makes one of them the current controller (g_controller), so none of them runs in a
// session; they stay complete so that a build can select one.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "control/controller_base.h"
#include "control/drivers/hex_word_file.h"
#include "control/drivers/link_device.h"

namespace quorra {

// The words of the approach events that a driver's reply loop shows itself (STM and AFM by the
// current buffer's mode letter).
struct ApproachEventTexts {
  const char* servoActiveStm;
  const char* servoActiveAfm;
  const char* crashStm;
  const char* crashAfm;
  const char* esdDone;
  const char* timeLimit;
};
extern const ApproachEventTexts kLinkApproachTexts;
extern const ApproachEventTexts kFireWireApproachTexts;
// UI thread: a changed approach state (4 or 8 the servo engaged, 5 the approach done, 6 a crash,
// 7 the ESD ramp done, 9 out of time) as the drivers' loops handle it, then the approach pages,
// the Servo page, the start buttons and the resolution display shown anew.
void HandleDriverApproachEvent(int32_t state, const ApproachEventTexts& texts);

// What every in-program driver keeps beside the interface: the answer store of the text
// commands, the approach waveforms a script defines, and the owner window.
class InProgramDriver : public CControllerBase {
 public:
  explicit InProgramDriver(DriverClock& clock) : clock(clock) {}

  int32_t dspDataNew = 0;
  int32_t dspDataLength = 0;
  uint8_t dspData[2048] = {};
  int32_t dspDataOverrun = 0;
  int32_t dspDataKind = 0;
  int32_t approachScriptPending = 0;
  static constexpr int kWaveTables = 5;
  static constexpr int kWaveEntries = 104;
  uint32_t approachWaveTable[kWaveTables][kWaveEntries] = {};
  int32_t approachWave = 0;
  int32_t reserved[2] = {0, 0};
  WindowHandle window = nullptr;

  // Sets the time source (tests use a fake clock).
  void SetClock(DriverClock& c) { clock = c; }

 protected:
  void ResetCommonState();
  // Program folder + sub-folder + name, found without regard to case when the exact name is
  // missing.
  static std::string ProgramFile(const char* subFolder, const char* name);
  DriverClock& Clock() { return clock.get(); }

 private:
  std::reference_wrapper<DriverClock> clock;
};

// The FireWire and USB drivers: every command is one block of 32-bit words, and replies arrive
// as a word stream in a ring.
class WordStreamDriver : public InProgramDriver {
 public:
  WordStreamDriver(DriverClock& clock, bool usb, int32_t ringSize);

  void SendInitCommand() override;
  void SendDSPCommand(const char* text) override;
  void PositionTip(int32_t x, int32_t y, int32_t mode) override;
  void ArrangeBuffers() override;
  void SetRelay(int32_t state) override;
  void DefineSetpoint(int32_t buffer, float setpoint) override;
  void DefineTipPositions() override;
  void SetDac(int32_t output, float value) override;
  void DefineDataSources() override;
  void DefineTest(int32_t test) override;
  void SendBufferParameters(int32_t buffer) override;
  void DefineApproach(int32_t direction, int32_t command) override;
  void DefineNewScanArea(int32_t buffer, float a, float b, float c, float d) override;
  void DefineScan(int32_t command) override;
  void DefineBoolParameter(int32_t id, int32_t value) override;
  void DefineFloatParameter(int32_t buffer, int32_t letter, float value) override;
  void EnableData() override;
  void DisableData() override;
  void DefineSlowSpectroscopy(const SpectroscopySweepDefinition* definition) override;
  void DefineSpectroscopy(const SpectroscopySweepDefinition* definition) override;
  void CenterZ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override;
  void ApplyZPulse(float duration, float dz) override;
  void ApplyTipPulse(float duration, float amplitude) override;

  // The controller's firmware modules: start, erase, upload (packets of 116 file bytes).
  int32_t StartFirmware() override;
  int32_t EraseFlash(int32_t module) override;
  int32_t UploadFlash(int32_t module, const char* path) override;

  // The module table that follows a 162 reply in the ring, into the caller's 64 words; the
  // ring is emptied after it.
  void TakeModuleTable(uint32_t* table);
  // The module query after the table has been cleared: `status` shows each step
  // ("QUERY MASTER, waiting ..." before it), then 500 ms, [4, 0], the ring reset, and up to 100
  // rounds of 50 ms, each with one `readRound` (false: the read failed, -1). A 163 reply gives
  // the expected word count and 500 ms more; a 162 reply with more words waiting than that brings
  // the table, then 500 ms and 0; after the rounds 500 ms and -2.
  int32_t QueryModules(uint32_t* table, const std::function<bool()>& readRound,
                       const std::function<void(const char*)>& status);

  // The reply ring.
  int32_t RingFree() const;
  int32_t RingWaiting() const;
  uint32_t RingPeek(int32_t ahead = 0) const;
  uint32_t RingTake();
  void RingAppend(uint32_t word);
  void RingReset() { ringWrite = ringRead = 0; }

  // The retry counter of the link, which the link-error report shows.
  int32_t retry = 0;

  // Reports a failed link operation with the system's error, the command and the value it
  // returned, and stops the link (VIEW mode). No operation of the link layer reports through it.
  void ReportLinkFault(const char* operation, uint32_t systemError, uint32_t command, int32_t returnValue);

  // Hands one command block to the link; 1 sent, 0 failed.
  virtual int32_t SendBlock(const uint32_t* words, int32_t count) = 0;

 protected:
  int32_t Send(std::initializer_list<uint32_t> words);
  int32_t Send(const std::vector<uint32_t>& words)
  {
    return SendBlock(words.data(), static_cast<int32_t>(words.size()));
  }
  // Handles the replies waiting in the ring; `lineEndsPass` (USB) ends the pass after a scan
  // line, `refillForLine` (FireWire) refills before testing a line. Returns when the ring is
  // empty or a reply is incomplete.
  void HandleRingReplies(bool lineEndsPass, bool firewire);
  virtual bool RefillOnce() { return false; }
  void SendWordFormPulse(float amplitude, float duration, float dz, int32_t ampFlag, int32_t dzFlag);
  // Flash programming packets: the command code for an address, a sector erase with its
  // progress, a raw file in 32-byte packets (pairs exchanged), hexadecimal words in packets of
  // 16, and a text file behind its line count.
  uint32_t FlashCode(uint32_t address) const;
  void EraseFlashSector(int32_t sector);
  // Opens the primary file (or shows that it is missing) and erases its sector and the next,
  // with sector 3 when the primary sector is 0.
  std::FILE* OpenPrimaryAndErase(const std::string& path, const std::string& name, int32_t sector);
  int32_t SendRawFlash(std::FILE* file, uint32_t address);
  int32_t SendHexFlash(std::FILE* file, uint32_t address, int32_t lines, bool padTo48);
  int32_t SendCountedHexFlash(std::FILE* file, const std::string& name, int32_t sector);
  void MarkSectorTwo();
  bool usb;
  std::vector<uint32_t> ring;
  int32_t ringWrite = 0;
  int32_t ringRead = 0;
  int32_t receiveDisabled = 0;
};

class CUsbDriver : public WordStreamDriver {
 public:
  explicit CUsbDriver(DriverClock& clock = SteadyDriverClock());
  int32_t Initialize(WindowHandle mainWindow) override;
  void SendInitCommand() override { WordStreamDriver::SendInitCommand(); }
  void ProcessReplies() override;
  void ApplyPulse(int32_t output, float duration, float amplitude, float dz) override;
  void EnableData() override;
  void DisableData() override;
  void Close() override;
  int32_t Connect() override;
  uint16_t QueryFirmwareVersion() override;
  int32_t QueryMaster(void* moduleTable) override;
  int32_t UpdateUsbFirmware(const char* path) override;
  void SendCommand47(int32_t a, int32_t b, int32_t c) override;
  void Standby() override {}

  int32_t SendBlock(const uint32_t* words, int32_t count) override;
  // One reply block of up to `allowed` 128-byte blocks into the ring; 1 (maybe nothing), 0 failed.
  // `exact` (the module query) reads `allowed` blocks and asks how many bytes wait only while the
  // controller's data are enabled.
  int32_t ReadIntoRing(int32_t allowed, bool exact = false);
  // Control register: 1 enables the controller's data (index 9), 0 disables them (index 10).
  int32_t WriteControlRegister(int32_t enable);
  int32_t dataEnabled = 0;

  // Flash programming of the primary and secondary files (the tertiary pair is not used): the
  // data stop, the progress dialog, WriteFlash, the data restart.
  void ProgramFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                    const char* tertiary, int32_t tertiarySector) override;
  int32_t WriteFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                     const char* tertiary, int32_t tertiarySector) override;

 private:
  int32_t WaitReady();
};

class CFireWireDriver : public WordStreamDriver {
 public:
  // The link: a block send and a block read from a controller address, each 1 when it moved the
  // block, else 0. Both do nothing here and report 0; the driver's sends report what it reports.
  class Link {
   public:
    virtual ~Link() = default;
    virtual int32_t SendBlock(const uint32_t* words, int32_t bytes) = 0;
    virtual int32_t ReadBlock(uint8_t* buffer, int32_t bytes, uint32_t high, uint32_t low, int32_t retry) = 0;
  };
  static constexpr uint32_t kStatusAddress = 0xF0002004u;
  static constexpr uint32_t kVersionAddress = 0xF0002000u;
  static constexpr uint32_t kReplyAddress = 0xF0002200u;

  explicit CFireWireDriver(DriverClock& clock = SteadyDriverClock());
  void SetLink(Link* link);
  int32_t Initialize(WindowHandle mainWindow) override;
  void ProcessReplies() override;
  uint16_t QueryFirmwareVersion() override;
  int32_t QueryMaster(void* moduleTable) override;
  int32_t UpdateUsbFirmware(const char*) override { return -1; }
  // The link needs no opening: reports a connection at once and leaves VIEW mode as it is.
  int32_t Connect() override { return 0; }

  int32_t SendBlock(const uint32_t* words, int32_t count) override;
  // Flash programming of the three files: the data stop, the progress dialog, WriteFlash, the
  // data restart.
  void ProgramFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                    const char* tertiary, int32_t tertiarySector) override;
  int32_t WriteFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                     const char* tertiary, int32_t tertiarySector) override;
  std::string devicePath;

  // Waits for the controller's ready status: 1 when it reads 0 (and at once in VIEW mode); a busy
  // (positive) status is read again every 100 ms, at most 100 times more, then 0; a negative status
  // or a failed read stops the link with "wait_for_controller_ready returned fault" and gives 0.
  // No operation waits with it.
  int32_t WaitControllerReady();

 protected:
  bool RefillOnce() override;

 private:
  Link* link;
};

// The VIEW flag of the PC-link card's link: g_viewMode until a boot names the flag its caller
// keeps. Every link write, read, wait and online gate of the card's driver goes by it.
extern std::atomic<int32_t>* g_linkViewFlag;

class CPCLinkDriver : public InProgramDriver {
 public:
  explicit CPCLinkDriver(DriverClock& clock = SteadyDriverClock());
  int32_t Initialize(WindowHandle mainWindow) override;
  uint16_t ReadWordQuick() override;
  uint8_t ReadByteQuick() override;
  int32_t WriteLongSlow(int32_t value) override;
  int32_t WriteWordSlow(uint16_t value) override;
  int32_t WriteByteSlow(uint8_t value) override;
  int32_t WaitOutputReady() override;
  int32_t WriteByte(uint8_t value) override;
  int32_t WaitInputReady() override;
  int32_t WaitOutputReadySlow() override;
  int32_t WaitInputReadyQuick() override;
  int32_t WriteWord(uint16_t value) override;
  int32_t WriteLong(int32_t value) override;
  int32_t WriteFloat(float value) override;
  uint8_t ReadByte() override;
  uint16_t ReadWord() override;
  int32_t ReadLong() override;
  float ReadFloat() override;
  // The boot of the controller model: the flash boot for model 305, else the soft boot; the
  // link-message switch takes `messages`, and from now on the link's VIEW flag is `viewFlag`
  // (cleared as the link opens; none keeps the flag the link has). 1 when the controller runs.
  int32_t BootController(int32_t ignored, std::atomic<int32_t>* viewFlag, int32_t messages) override;
  int32_t BootOnce(int32_t hold, int32_t progress) override;
  void SendDSPCommand(const char* text) override;
  void ProcessReplies() override;
  void ResetLink(uint8_t value) override;
  void PositionTip(int32_t x, int32_t y, int32_t mode) override;
  void ArrangeBuffers() override;
  void SetRelay(int32_t state) override;
  void DefineSetpoint(int32_t buffer, float setpoint) override;
  void DefineTipPositions() override;
  void SetDac(int32_t output, float value) override;
  void DefineDataSources() override;
  void DefineTest(int32_t test) override;
  void SendBufferParameters(int32_t buffer) override;
  void DefineApproach(int32_t direction, int32_t command) override;
  void DefineNewScanArea(int32_t buffer, float a, float b, float c, float d) override;
  void DefineScan(int32_t command) override;
  void DefineBoolParameter(int32_t id, int32_t value) override;
  void DefineFloatParameter(int32_t buffer, int32_t letter, float value) override;
  void EnableData() override;
  void DisableData() override;
  void DefineSlowSpectroscopy(const SpectroscopySweepDefinition* definition) override;
  void DefineSpectroscopy(const SpectroscopySweepDefinition* definition) override;
  void CenterZ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override;
  void ApplyPulse(int32_t output, float duration, float amplitude, float dz) override;
  void ApplyZPulse(float duration, float dz) override;
  void ApplyTipPulse(float duration, float amplitude) override;
  uint16_t QueryFirmwareVersion() override;
  // The card is opened by the boot: reports a connection at once and leaves VIEW mode as it is.
  int32_t Connect() override { return 0; }

  // The flash programming of the primary file and of the secondary one into `secondarySector`
  // (the primary sector and the tertiary pair are not used).
  void ProgramFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                    const char* tertiary, int32_t tertiarySector) override;
  int32_t WriteFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                     const char* tertiary, int32_t tertiarySector) override;
  // The boot-table loaders, given a file name below the program folder (exposed for their tests).
  bool LoadBootFile(const std::string& name);
  bool LoadSecondBootFile(const std::string& name);
  bool TransputerBoot(const std::string& path, char link, char raw);
  bool DspBoot(const std::string& path, int32_t number, char kind, int32_t linkNumber);
  // The boot table: the ten "Boot_script" lines of the controller definition.
  std::string bootTable[10];
  // The link-message switch: diagnostics appear only while it is set.
  int32_t linkMessages = 0;
  std::vector<std::string> linkReports;  // the diagnostics as reported, newest last

 private:
  void Report(const std::string& text);
  // The VIEW flag the link sets and tests (g_linkViewFlag).
  static std::atomic<int32_t>& View() { return *g_linkViewFlag; }
  static bool LinkOnline() { return View().load() == 0; }
  int32_t Restart(bool flashBoot);
  int32_t FlashBoot();
  int32_t SoftBoot();
  bool OpenLink(bool flashBoot);
  int32_t WriteBytes(uint32_t value, int n, int32_t (CPCLinkDriver::*wait)());
  uint32_t ReadBytes(int n, int32_t (CPCLinkDriver::*wait)());
  // Opens a boot file below the program folder; a missing one is shown by its name.
  FileCloser OpenBootFile(const std::string& name, const char* missingText);
  // Sends (or only skips) `count` hexadecimal words of a boot file; false at its end.
  bool SendBootWords(std::FILE* file, int32_t count, bool send, const char* eofText);
  // Polls the output (or input) status bit; waits on the clock for it after the fast polls.
  bool PollLink(bool output, int polls);
  int32_t WaitLink(bool output);
  void SendLinkPulse(float amplitude, float duration, float level, uint8_t ampFlag, uint8_t dzFlag);
  void BusyWait();
  void ProgramByte(uint32_t address, uint8_t byte);
  void HandleReply(uint8_t code, bool& endPass);
  // The meter reply: 39, or the shorter 32 (`full` false) without the meter values, the
  // electrochemistry monitors and the ESD voltage.
  void LinkMeter(bool full);
  bool Newer() const;
  int32_t restartHold = 4;
  int32_t restartProgress = -1;
};

extern CFireWireDriver g_fireWireDriver;
extern CPCLinkDriver g_pcLinkDriver;
extern CUsbDriver g_usbDriver;

}  // namespace quorra
