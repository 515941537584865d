// The in-program drivers against fake devices: a card whose ports are byte queues, a USB chip
// that answers vendor requests from a script, and a clock that only counts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/progress_dlg.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timers.h"
#include "control/drivers/in_program_drivers.h"
#include "control/firmware_work.h"
#include "control_fixture.h"
#include "data/settings_names.h"
#include "platform/cformat.h"

namespace quorra::testing {
namespace {

class CountingClock : public DriverClock {
 public:
  void Sleep(int32_t ms) override { now += ms; }
  int64_t NowMs() override { return now; }
  int64_t now = 0;
};

// The card: data written to port 5 and control words to port 0 are kept; port 4 gives the
// queued input bytes and port 6 says whether one waits; port 7 says whether the card takes one.
class FakeCard : public PortDevice {
 public:
  bool Request(PortIoItem& item) override {
    if (failing) return false;
    if (item.command == 4) {
      if (item.port == 5) {
        out.push_back(static_cast<uint8_t>(item.value));
        if (onWrite) onWrite(*this, static_cast<uint8_t>(item.value));
      }
      if (item.port == 0) control.push_back(static_cast<int32_t>(item.value));
      return true;
    }
    if (item.port == 6) item.value = in.empty() && chatter < 0 ? 0 : 1;
    if (item.port == 7) item.value = outReady ? 1 : 0;
    if (item.port == 4) {
      item.value = in.empty() ? (chatter < 0 ? 0 : chatter) : in.front();
      if (!in.empty()) in.pop_front();
    }
    return true;
  }
  void Queue(std::initializer_list<uint8_t> bytes) { in.insert(in.end(), bytes); }
  std::vector<uint8_t> out;
  std::vector<int32_t> control;
  std::deque<uint8_t> in;
  bool outReady = true;
  bool failing = false;
  int chatter = -1;  // once the queue is empty, a byte that always waits (a link that never stops)
  void (*onWrite)(FakeCard&, uint8_t) = nullptr;
};

// The USB chip: vendor requests are logged as "in/out request value index"; 72/840 answers
// with the bytes waiting, the bulk pipe hands out what is queued.
class FakeUsb : public UsbStillDevice {
 public:
  bool Descriptor(uint8_t d[18]) override {
    std::fill(d, d + 18, 0);
    d[10] = static_cast<uint8_t>(product);
    d[11] = static_cast<uint8_t>(product >> 8);
    return true;
  }
  bool Vendor(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length) override {
    Watch();
    log.push_back(FormatC("%s %d %d %d", type == 0xC0 ? "in" : "out", request, value, index));
    if (failAt >= 0 && static_cast<int>(log.size()) - 1 == failAt) return false;
    if (type == 0xC0 && request == 72 && value == 840 && length >= 2) {
      const size_t waiting = announced >= 0 ? static_cast<size_t>(announced) : pipe.size();
      data[0] = static_cast<uint8_t>(waiting);
      data[1] = static_cast<uint8_t>(waiting >> 8);
    } else if (type == 0xC0 && length >= 2) {
      data[0] = data[1] = 0;  // ready, version 0
    }
    return true;
  }
  bool BulkRead(uint8_t* data, int32_t count) override {
    if (static_cast<size_t>(count) > pipe.size()) return false;
    for (int32_t i = 0; i < count; ++i) {
      data[i] = pipe.front();
      pipe.pop_front();
    }
    return true;
  }
  bool BulkWrite(const uint8_t* data, int32_t count) override {
    Watch();
    std::vector<uint32_t> words(static_cast<size_t>(count / 4));
    std::memcpy(words.data(), data, words.size() * 4);
    packets.push_back(words);
    return !failWrite;
  }
  void QueueWords(const std::vector<uint32_t>& words) {
    for (uint32_t w : words)
      for (int k = 0; k < 4; ++k) pipe.push_back(static_cast<uint8_t>(w >> (8 * k)));
  }
  uint16_t product = kInProgramUsbProduct;
  std::vector<std::string> log;
  std::vector<std::vector<uint32_t>> packets;
  std::deque<uint8_t> pipe;
  int failAt = -1;
  bool failWrite = false;
  int announced = -1;  // the byte count request 72 reports, when not what the pipe holds

  // With a pump to watch, each request notes the pump's passes so far, whether one was running
  // and whether it came from the UI thread; it takes a millisecond, so that a pump left running
  // would get passes in.
  struct Seen {
    int passes;
    bool inPass;
    bool uiThread;
  };
  const std::atomic<int>* watchedPasses = nullptr;
  const std::atomic<bool>* watchedInPass = nullptr;
  std::vector<Seen> seen;
  void Watch() {
    if (!watchedPasses) return;
    seen.push_back({watchedPasses->load(), watchedInPass->load(), OnUiThread()});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

class FakeBus : public UsbStillBus {
 public:
  explicit FakeBus(FakeUsb* device, int unit) : device(device), unit(unit) {}
  std::unique_ptr<UsbStillDevice> OpenUnit(int32_t n) override {
    opened.push_back(n);
    if (n != unit) return nullptr;
    struct Forward : UsbStillDevice {
      FakeUsb* d;
      explicit Forward(FakeUsb* d) : d(d) {}
      bool Descriptor(uint8_t x[18]) override { return d->Descriptor(x); }
      bool Vendor(uint8_t a, uint8_t b, uint16_t c, uint16_t e, uint8_t* f, uint16_t g) override {
        return d->Vendor(a, b, c, e, f, g);
      }
      bool BulkRead(uint8_t* a, int32_t b) override { return d->BulkRead(a, b); }
      bool BulkWrite(const uint8_t* a, int32_t b) override { return d->BulkWrite(a, b); }
    };
    return std::make_unique<Forward>(device);
  }
  std::unique_ptr<UsbStillDevice> OpenSecondPipe(int32_t) override { return nullptr; }
  FakeUsb* device;
  int unit;
  std::vector<int32_t> opened;
};

class DriverTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("quorra-drivers-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder / "Firmware");
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", folder.string().c_str());
    auto card = std::make_unique<FakeCard>();
    cardPtr = card.get();
    SetLinkDevice(std::move(card));
  }
  void TearDown() override {
    SetLinkDevice(nullptr);
    SetUsbStillBus(nullptr);
    std::filesystem::remove_all(folder);
    ControlTest::TearDown();
  }
  void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(folder / relative, std::ios::binary) << bytes;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (const auto& b : boxes.Boxes()) t.push_back(b.text);
    return t;
  }
  // The USB driver connected to a fake chip at `unit`.
  void ConnectUsb(FakeUsb& usb, CUsbDriver& driver, int unit = 0) {
    SetUsbStillBus(std::make_unique<FakeBus>(&usb, unit));
    driver.Initialize(nullptr);
    g_controllerAbsent = 0;
    ASSERT_EQ(driver.Connect(), 0);
  }
  std::filesystem::path folder;
  FakeCard* cardPtr = nullptr;
  CountingClock clock;
};

// A word-stream driver whose sends are only recorded.
class RecordingWordDriver : public WordStreamDriver {
 public:
  RecordingWordDriver(DriverClock& c, bool usb) : WordStreamDriver(c, usb, 1024) {}
  int32_t SendBlock(const uint32_t* w, int32_t n) override {
    sent.emplace_back(w, w + n);
    return 1;
  }
  void Pass(bool usbRules) { HandleRingReplies(usbRules, false); }
  std::vector<std::vector<uint32_t>> sent;
};

TEST_F(DriverTest, LinkItemsGoOutLeastSignificantByteFirst) {
  CPCLinkDriver driver(clock);
  driver.WriteLong(0x11223344);
  driver.WriteWord(0xA1B2);
  driver.WriteFloat(1.0f);  // 0x3F800000
  EXPECT_EQ(cardPtr->out, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0x00, 0x00, 0x80, 0x3F}));

  cardPtr->out.clear();
  cardPtr->Queue({0x78, 0x56, 0x34, 0x12});
  EXPECT_EQ(driver.ReadLong(), 0x12345678);

  // A card that never takes a byte: the write times out on the clock, goes to VIEW mode and
  // every later write and read does nothing.
  cardPtr->outReady = false;
  EXPECT_EQ(driver.WriteByte(1), 1);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_GE(clock.now, 300);
  EXPECT_TRUE(cardPtr->out.empty());
  cardPtr->Queue({7});
  EXPECT_EQ(driver.ReadByte(), 0);
}

TEST_F(DriverTest, WithNoLinkDeviceEveryPortReadIsZeroAndThePollTimerNeverPumps) {
  SetLinkDevice(nullptr);
  EXPECT_EQ(ReadLinkInputStatus(), 0);
  EXPECT_EQ(ReadLinkData(), 0);
  EXPECT_EQ(WriteLinkData(5), 0);

  g_interfaceType = 2;
  g_controller = &controller;
  FakeLibrary::replies.push_back(ValueReply(rcScanInProgress, 1));
  for (int i = 0; i < 5; ++i) g_acquisitionTimers.OnTimer(kAcquisitionPollTimer);
  EXPECT_EQ(FakeLibrary::replies.size(), 1u);  // process_io was never asked
  EXPECT_EQ(g_viewMode.load(), 0);

  // A card that is open but fails its requests is a broken link, not one without data.
  auto card = std::make_unique<FakeCard>();
  card->failing = true;
  card->Queue({1});
  SetLinkDevice(std::move(card));
  EXPECT_EQ(ReadLinkInputStatus(), 0);
  EXPECT_EQ(g_viewMode.load(), 1);
}

TEST_F(DriverTest, FlashBootAnswers) {
  g_controllerModel = 305;
  g_controllerAbsent = 0;
  {
    CPCLinkDriver driver(clock);
    cardPtr->Queue({'x'});
    EXPECT_EQ(driver.BootController(0, 0, 0), 1);
    EXPECT_EQ(cardPtr->out, std::vector<uint8_t>{0x33});
    for (const std::string& r : driver.linkReports) EXPECT_EQ(r.find("BOOT TRANSFER DONE"), std::string::npos);
  }
  {
    // "F": the servo code comes from the first boot-table line that starts with "A", here
    // the tenth; its 770 words follow the loader's header bytes.
    CPCLinkDriver driver(clock);
    std::string words;
    for (int i = 0; i < 770; ++i) words += "1a2b\n";
    Write("servo.ldr", words);
    for (int i = 0; i < 9; ++i) driver.bootTable[i] = "; comment";
    driver.bootTable[9] = "A 0 0 0 1 servo.ldr";
    cardPtr->out.clear();
    cardPtr->Queue({'F'});
    EXPECT_EQ(driver.BootController(0, 0, 1), 1);
    ASSERT_EQ(cardPtr->out.size(), 1u + 2u + 1536u + 1u + 4u + 4u);
    EXPECT_EQ(cardPtr->out[1], 24);
    EXPECT_EQ(cardPtr->out[2], 32);
    EXPECT_EQ(cardPtr->out[3], 0x2B);
    EXPECT_EQ(cardPtr->out[4], 0x1A);
    EXPECT_EQ(cardPtr->out[1 + 2 + 1536], 34);
    EXPECT_EQ(cardPtr->out[1 + 2 + 1536 + 1], 2);  // 770 - 768 words follow
    EXPECT_EQ(driver.linkReports.back(), "BOOT TRANSFER DONE: RAZEV OK");
  }
  {
    CPCLinkDriver driver(clock);
    cardPtr->Queue({'F'});
    boxes.Clear();
    EXPECT_EQ(driver.BootController(0, 0, 0), 0);
    EXPECT_EQ(g_viewMode.load(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"no bootfile for servo found"});
  }
  {
    // Unknown answers: the inquiry goes out four times with three restarts between.
    CPCLinkDriver driver(clock);
    cardPtr->out.clear();
    cardPtr->control.clear();
    cardPtr->Queue({'?', '?', '?', '?'});
    EXPECT_EQ(driver.BootController(0, 0, 0), 0);
    EXPECT_EQ(std::count(cardPtr->out.begin(), cardPtr->out.end(), 0x33), 4);
    EXPECT_EQ(cardPtr->control, (std::vector<int32_t>{0x101, 0xF0F, 0xE0E, 0x101, 0xF0F, 0xE0E, 0x101, 0xF0F, 0xE0E}));
    EXPECT_EQ(driver.linkReports.back(), "BOOT TRANSFER DONE: boot fault");
  }
}

TEST_F(DriverTest, TheOlderSoftBootWaitsForItsReadyByteOnlyAsLongAsTheLinkIsSane) {
  // An older controller answers 27 when it is ready; a link that chatters on without it must
  // not keep the boot waiting for ever.
  struct Case {
    std::initializer_list<uint8_t> answers;
    int chatter;
    int32_t result;
  };
  const Case cases[] = {{{'S', 5, 5, 27}, -1, 1}, {{'S'}, 5, 0}};
  g_controllerModel = 50;
  g_controllerAbsent = 0;
  for (const Case& c : cases) {
    CPCLinkDriver driver(clock);
    cardPtr->in.clear();
    cardPtr->Queue(c.answers);
    cardPtr->chatter = c.chatter;
    EXPECT_EQ(driver.BootController(0, 0, 0), c.result) << c.chatter;
    EXPECT_EQ(driver.linkReports.front(), "OK RAZEV RECEIVED");
  }
  cardPtr->chatter = -1;
}

TEST_F(DriverTest, BootFileOfExactlyTheLoaderSendsItAndSaysThereIsNoProgram) {
  CPCLinkDriver driver(clock);
  std::string words;
  for (int i = 0; i < 768; ++i) words += "ff\n";
  Write("loader.ldr", words);
  EXPECT_FALSE(driver.LoadBootFile("loader.ldr"));
  EXPECT_EQ(cardPtr->out.size(), 2u + 1536u);
  EXPECT_EQ(Texts(), std::vector<std::string>{"no program to boot"});
}

TEST_F(DriverTest, AMissingBootFileIsShownByItsNameInTheTable) {
  // The two loaders word their message differently; both name the file as the table does.
  struct Case {
    bool (CPCLinkDriver::*load)(const std::string&);
    const char* text;
  };
  const Case cases[] = {
      {&CPCLinkDriver::LoadBootFile, "the following file in BOOTTAB/DEF cant be opened: missing.ldr"},
      {&CPCLinkDriver::LoadSecondBootFile, "the following file in BOOTTAB/DEF can not be opened: missing.ldr"},
  };
  for (const Case& c : cases) {
    CPCLinkDriver driver(clock);
    boxes.Clear();
    cardPtr->out.clear();
    EXPECT_FALSE((driver.*c.load)("missing.ldr"));
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_TRUE(cardPtr->out.empty());
  }
}

TEST_F(DriverTest, PcLinkFlashProgramsBytePairsSwappedAndAnOddLastByteAlone) {
  CPCLinkDriver driver(clock);
  Write("main.bin", std::string("\x01\x02\x03", 3));
  Write("second.hex", "a1b2\n");
  ASSERT_EQ(driver.WriteFlashFiles("main.bin", "second.hex", 2), 1);
  // Each programmed byte is [17, 'G', byte | address << 8 as four bytes]; erases are [17,'F', address].
  std::vector<std::pair<uint32_t, uint8_t>> programmed;
  std::vector<uint32_t> erased;
  const auto& o = cardPtr->out;
  for (size_t i = 0; i + 5 < o.size(); i += 6) {
    ASSERT_EQ(o[i], 17);
    const uint32_t v = o[i + 2] | o[i + 3] << 8 | o[i + 4] << 16 | static_cast<uint32_t>(o[i + 5]) << 24;
    if (o[i + 1] == 'F') erased.push_back(v);
    else programmed.push_back({v >> 8, static_cast<uint8_t>(v & 0xFF)});
  }
  EXPECT_EQ(erased, (std::vector<uint32_t>{0x20000, 0x30000, 0x40000}));
  const std::vector<std::pair<uint32_t, uint8_t>> expected = {
      {0x20000, 0x02}, {0x20001, 0x01}, {0x20002, 0x03},                  // primary
      {0x40000, 1}, {0x40001, 0}, {0x40002, 0}, {0x40003, 0},             // line count
      {0x40004, 0xB2}, {0x40005, 0xA1},                                   // the word
      {0x3FFFC, 0x12}, {0x3FFFD, 0x12}, {0x3FFFE, 0x12}, {0x3FFFF, 0x12}};  // sector 2 mark
  EXPECT_EQ(programmed, expected);
}

TEST_F(DriverTest, WordFormCommands) {
  RecordingWordDriver fw(clock, false);
  fw.SendDSPCommand("");
  ASSERT_EQ(fw.sent.size(), 1u);
  EXPECT_EQ(fw.sent[0].size(), 32u);
  EXPECT_EQ(fw.sent[0][0], 160u);
  EXPECT_EQ(fw.sent[0][1], 120u);
  EXPECT_TRUE(std::all_of(fw.sent[0].begin() + 2, fw.sent[0].end(), [](uint32_t w) { return w == 0; }));
  fw.SendDSPCommand(std::string(120, 'a').c_str());  // 121 bytes with its terminator
  EXPECT_EQ(fw.sent.size(), 1u);
  fw.SendDSPCommand("AB");
  EXPECT_EQ(fw.sent[1][2], 0x4241u);

  fw.sent.clear();
  fw.DefineFloatParameter(0, 'f', 1.5f);
  fw.CenterZ(0x1FF, 0x102, 0x3AB, 7, 8, 9, 10);
  fw.ApplyZPulse(5.0f, 0.0f);  // dz 0 sends nothing
  ASSERT_EQ(fw.sent.size(), 2u);
  EXPECT_EQ(fw.sent[0], (std::vector<uint32_t>{17, 'f', FakeLibrary::Word(3.0f)}));
  EXPECT_EQ(fw.sent[1], (std::vector<uint32_t>{48, 0xFF, 0x02, 0xAB, 7, 8, 9}));

  // A buffer off the controller gates the buffer commands.
  g_bufferTable[0]->controller_enabled = 0;
  fw.sent.clear();
  fw.SetDac(3, 1.0f);
  fw.DefineScan(1);
  EXPECT_TRUE(fw.sent.empty());
}

TEST_F(DriverTest, WordStreamRepliesAreTakenOnlyWhenWhole) {
  RecordingWordDriver d(clock, true);
  g_bufferTable[0]->samples_x = 8;  // a line needs 8 / 2 + 4 = 8 words
  for (uint32_t w : {38u, 0u, 5u, 8u, 0x00010002u, 0x00030004u}) d.RingAppend(w);
  d.Pass(true);
  EXPECT_EQ(d.RingWaiting(), 6);  // incomplete: left for a later pass
  for (uint32_t w : {0x00050006u, 0x00070008u}) d.RingAppend(w);
  d.Pass(true);
  EXPECT_EQ(d.RingWaiting(), 0);
  const uint16_t* row = g_bufferTable[0]->samples + 5 * 8;
  EXPECT_EQ(std::vector<uint16_t>(row, row + 8), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  // A text answer: header [160, kind, length], then the announced words after 161.
  for (uint32_t w : {160u, 1u, 8u, 161u, 0x64636261u, 0x00006665u}) d.RingAppend(w);
  d.Pass(true);
  EXPECT_EQ(d.dspDataNew, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d.dspData)), "abcdef");

  // An unknown code stops the loop in VIEW mode with the controller's message.
  d.RingAppend(99);
  d.Pass(true);
  EXPECT_EQ(g_viewMode.load(), 1);
  DrainUiCalls();
  EXPECT_EQ(Texts().back(), "Unknown command received from controller 63.\nAborting Acquisition!");
}

TEST_F(DriverTest, UsbPacketsAndTheirFailures) {
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver, 3);
  EXPECT_EQ(usb.log.back(), "out 71 838 9");

  driver.SetRelay(1);
  ASSERT_EQ(usb.packets.size(), 1u);
  EXPECT_EQ(usb.packets[0], (std::vector<uint32_t>{35u | 8u << 16, 1}));  // byte count in the high half

  const std::vector<uint32_t> big(33, 0);
  EXPECT_EQ(driver.SendBlock(big.data(), 33), 0);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(Texts().back(), "FWSend: buffer >128 ABORTING TRANSFER");

  // Any failed connect reports -1.
  g_viewMode = 0;
  CloseUsbDevice();
  usb.product = 0x1234;
  boxes.Clear();
  EXPECT_EQ(driver.Connect(), -1);
  EXPECT_EQ(g_viewMode.load(), 1);
}

TEST_F(DriverTest, AFailedUsbReadIsReportedAndStopsTheLinkRatherThanReadingAsNoData) {
  struct Case {
    int failRequest;  // the reply pass's vendor request that fails, counted from the pass's first
    int announced;
    const char* text;
  };
  const Case cases[] = {
      {0, -1, "fault V_BLOCK_READ"},   // the count of waiting bytes
      {1, -1, "fault V_BLOCK_READ"},   // the announcement of the blocks to read
      {-1, 256, "fault READ PIPE"},    // two blocks announced, one there
  };
  for (const Case& c : cases) {
    FakeUsb usb;
    CUsbDriver driver(clock);
    ConnectUsb(usb, driver);
    boxes.Clear();
    usb.QueueWords(std::vector<uint32_t>(32, 66));
    usb.announced = c.announced;
    usb.failAt = c.failRequest < 0 ? -1 : static_cast<int>(usb.log.size()) + c.failRequest;
    driver.ProcessReplies();
    EXPECT_EQ(g_viewMode.load(), 1) << c.text;
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(driver.RingWaiting(), 0) << c.text;
    g_viewMode = 0;
    CloseUsbDevice();
  }
}

TEST_F(DriverTest, UsbChipFirmwareDownload) {
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);
  EXPECT_EQ(driver.UpdateUsbFirmware("none.hex"), -10);
  Write("Firmware/chip.bin", std::string("\x05\x06", 2));
  usb.log.clear();
  g_viewMode = 0;
  EXPECT_EQ(driver.UpdateUsbFirmware("chip.bin"), 0);
  // The data stop first: the control register, then command 34 announced as 8 bytes.
  const std::vector<std::string> expected = {"out 71 838 10", "out 70 0 8", "out 71 838 16", "out 71 844 5", "out 71 838 17",
                                             "out 71 844 6", "out 71 838 17"};
  ASSERT_GE(usb.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(usb.log.begin(), usb.log.begin() + 7), expected);
  EXPECT_EQ(clock.now % 1000, 40);  // 20 ms after each byte

  usb.log.clear();
  g_viewMode = 0;
  usb.failAt = 4;  // the strobe of the first byte
  EXPECT_EQ(driver.UpdateUsbFirmware("chip.bin"), -3);
}

TEST_F(DriverTest, UsbModuleFirmware) {
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);

  // An upload of 232 bytes after the version word: two full packets, no empty third.
  Write("module.bin", std::string(4 + 232, '\x11'));
  usb.packets.clear();
  EXPECT_EQ(driver.UploadFlash(7, (folder / "module.bin").string().c_str()), 0);
  ASSERT_EQ(usb.packets.size(), 2u);
  EXPECT_EQ(usb.packets[0].size(), 32u);
  EXPECT_EQ(usb.packets[0][1], 7u);
  EXPECT_EQ(usb.packets[0][2], 29u);
  EXPECT_EQ(driver.UploadFlash(7, (folder / "none.bin").string().c_str()), -3);

  // The module query: 163 announces the size, 162 brings the table.
  std::vector<uint32_t> reply = {163, 8, 162, 0, 0xAA, 2, 1, 0, 10, 2, 0, 20};
  reply.resize(32, 0);
  usb.QueueWords(reply);
  uint32_t table[64] = {};
  EXPECT_EQ(driver.QueryMaster(table), 0);
  EXPECT_EQ(std::vector<uint32_t>(table, table + 8), (std::vector<uint32_t>{0xAA, 2, 1, 0, 10, 2, 0, 20}));

  const int64_t before = clock.now;
  EXPECT_EQ(driver.QueryMaster(table), -2);
  EXPECT_GE(clock.now - before, 100 * 50);
}

TEST_F(DriverTest, FireWireOnItsEmptyLink) {
  CFireWireDriver driver(clock);
  driver.Initialize(nullptr);
  driver.ProcessReplies();
  EXPECT_EQ(driver.RingWaiting(), 0);
  EXPECT_EQ(driver.QueryFirmwareVersion(), 0xFFFF);
  EXPECT_EQ(driver.QueryMaster(nullptr), -1);

  struct Log : CFireWireDriver::Link {
    std::vector<std::vector<uint32_t>> blocks;
    int32_t SendBlock(const uint32_t* w, int32_t bytes) override {
      blocks.emplace_back(w, w + bytes / 4);
      return 0;
    }
    int32_t ReadBlock(uint8_t*, int32_t, uint32_t, uint32_t, int32_t) override { return 0; }
  } link;
  driver.SetLink(&link);
  Write("main.bin", "ab");
  Write("second.hex", "1\n");
  EXPECT_EQ(driver.WriteFlashFiles("main.bin", 0, "second.hex", 0, "", 0), 1);
  std::vector<uint32_t> erased;
  for (const auto& b : link.blocks)
    if (b.size() == 3 && b[1] == 'F') erased.push_back(b[2]);
  EXPECT_EQ(erased, (std::vector<uint32_t>{0x00000, 0x10000, 0x30000}));
  EXPECT_EQ(link.blocks[3], (std::vector<uint32_t>{76, 'G', 0, 2, 0x6162, 0, 0, 0, 0, 0, 0, 0}));
  driver.SetLink(nullptr);
}

TEST_F(DriverTest, AFireWireReplyBlockGivesAtMostTwentySevenWords) {
  // The block announces 40 words but holds 27: only those reach the ring. A scan line heads it,
  // too short to be taken, so the words stay to be counted.
  struct OneBlock : CFireWireDriver::Link {
    int reads = 0;
    int32_t SendBlock(const uint32_t*, int32_t) override { return 0; }
    int32_t ReadBlock(uint8_t* data, int32_t bytes, uint32_t, uint32_t, int32_t) override {
      if (reads++ > 0 || bytes < 112) return 0;
      const uint32_t words[28] = {40, 38, 0, 0};
      std::memcpy(data, words, sizeof words);
      return 1;
    }
  } link;
  g_bufferTable[g_currentBuffer]->samples_x = 256;
  CFireWireDriver driver(clock);
  driver.Initialize(nullptr);
  driver.SetLink(&link);
  driver.ProcessReplies();
  EXPECT_EQ(driver.RingWaiting(), 27);
  driver.SetLink(nullptr);
}


// The pump of the acquisition thread, counting its passes.
class CountingPump : public CControllerBase {
 public:
  void ProcessReplies() override {
    inPass = true;
    ++passes;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    inPass = false;
  }
  std::atomic<int> passes{0};
  std::atomic<bool> inPass{false};
};

// Work that runs one driver operation and keeps what came back on the UI thread.
class DriverWork : public FirmwareWork {
 public:
  DriverWork(std::function<int32_t()> op, int32_t& result, bool& finishedOnUi)
      : op(std::move(op)), result(result), finishedOnUi(finishedOnUi) {}
  int32_t Run() override { return op(); }
  void Finished(int32_t code) override {
    result = code;
    finishedOnUi = OnUiThread();
  }
  std::function<int32_t()> op;
  int32_t& result;
  bool& finishedOnUi;
};

// The counting pump made current and pumping on the acquisition thread while this lives.
struct PumpingThread {
  PumpingThread() : previous(g_controller) {
    g_controller = &pump;
    g_acquisitionRunning = 1;
    StartAcquisitionThread();
  }
  ~PumpingThread() {
    StopAcquisitionThread();
    g_controller = previous;
  }
  CountingPump pump;
  CControllerBase* previous;
};

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST_F(DriverTest, FlashAndFirmwareWorkRunOffTheUiThreadWhileThePumpRests) {
  TestDialogService dialogs;
  ScopedDialogService dialogScope(dialogs);
  g_progressDlg = CProgressDlg{};  // made anew by the work's start, in this test's dialog service
  Write("Firmware/chip.bin", std::string(24, '\x5A'));
  Write("Firmware/main.bin", std::string(64, '\x01'));
  Write("Firmware/second.hex", "1234\n5678\n");
  PumpingThread running;
  CountingPump& pump = running.pump;
  ASSERT_TRUE(WaitFor([&] { return pump.passes.load() > 0; }));

  struct Case {
    const char* what;
    int failAt;  // the request of the work that fails, -1 none
    std::function<int32_t(CUsbDriver&)> op;
    int32_t expected;
    bool flashWords;  // program packets [17, 'G', ...] go out
  };
  const Case cases[] = {
      {"chip firmware", -1, [](CUsbDriver& d) { return d.UpdateUsbFirmware("chip.bin"); }, 0, false},
      {"chip file missing", -1, [](CUsbDriver& d) { return d.UpdateUsbFirmware("none.bin"); }, -10, false},
      {"chip strobe failing", 4, [](CUsbDriver& d) { return d.UpdateUsbFirmware("chip.bin"); }, -3, false},
      {"flash", -1,
       [](CUsbDriver& d) {
         d.ProgramFlashFiles("main.bin", 2, "second.hex", 4);
         return 1;
       },
       1, true},
  };
  for (const Case& c : cases) {
    FakeUsb usb;
    CUsbDriver driver(clock);
    ConnectUsb(usb, driver);
    g_viewMode = 0;
    usb.log.clear();
    usb.failAt = c.failAt;
    usb.watchedPasses = &pump.passes;
    usb.watchedInPass = &pump.inPass;
    const size_t fillsBefore = dialogs.lastProgress ? dialogs.lastProgress->fills.size() : 0;
    int32_t result = 12345;
    bool finishedOnUi = false;
    ASSERT_TRUE(StartFirmwareWork(std::make_unique<DriverWork>([&] { return c.op(driver); }, result, finishedOnUi)))
        << c.what;
    JoinFirmwareWork();
    usb.watchedPasses = nullptr;

    ASSERT_FALSE(usb.seen.empty()) << c.what;
    for (const FakeUsb::Seen& s : usb.seen) {
      EXPECT_EQ(s.passes, usb.seen.front().passes) << c.what << ": the pump ran while the device was busy";
      EXPECT_FALSE(s.inPass) << c.what;
      EXPECT_FALSE(s.uiThread) << c.what;
    }
    bool sawFlashWords = false;
    for (const auto& packet : usb.packets)
      sawFlashWords |= packet.size() > 2 && packet[0] % 0x10000 == 17 && packet[1] == 'G';
    EXPECT_EQ(sawFlashWords, c.flashWords) << c.what;

    // The result and the progress wait in the UI queue until the UI thread takes them.
    EXPECT_EQ(result, 12345) << c.what;
    ASSERT_NE(dialogs.lastProgress, nullptr);
    EXPECT_EQ(dialogs.lastProgress->fills.size(), fillsBefore) << c.what;
    DrainUiCalls();
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_TRUE(finishedOnUi) << c.what;
    if (c.expected == 0 || c.flashWords) {
      EXPECT_GT(dialogs.lastProgress->fills.size(), fillsBefore) << c.what;
    }

    // The pump goes on afterwards.
    const int after = pump.passes.load();
    EXPECT_TRUE(WaitFor([&] { return pump.passes.load() > after; })) << c.what;
    CloseUsbDevice();
  }
}

TEST_F(DriverTest, PausesNestAndAPassIsAcknowledgedBeforeThePauseReturns) {
  PumpingThread running;
  CountingPump& pump = running.pump;
  ASSERT_TRUE(WaitFor([&] { return pump.passes.load() > 0; }));
  PauseAcquisition();
  EXPECT_FALSE(pump.inPass.load());
  PauseAcquisition();
  ResumeAcquisition();
  const int resting = pump.passes.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pump.passes.load(), resting);  // one pause is still asked for
  EXPECT_FALSE(BeginPumpPass());           // the poll timer's pass is skipped too
  ResumeAcquisition();
  EXPECT_TRUE(WaitFor([&] { return pump.passes.load() > resting; }));
}

}  // namespace
}  // namespace quorra::testing
