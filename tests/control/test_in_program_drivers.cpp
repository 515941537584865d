// The in-program drivers against fake devices: a card whose ports are byte queues, a USB chip
// that answers vendor requests from a script, and a clock that only counts.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "analysis/services.h"
#include "app/progress_dlg.h"
#include "control/acquisition_thread.h"
#include "control/acquisition_timers.h"
#include "control/controller_state.h"
#include "control/drivers/in_program_drivers.h"
#include "control/firmware_work.h"
#include "control/line_trip.h"
#include "control/private_message.h"
#include "control/pump_snapshot.h"
#include "control/services.h"
#include "control_fixture.h"
#include "data/controller_definition.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "display/services.h"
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
  bool Request(PortIoItem& item) override
  {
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

// The USB chip: vendor requests are logged as "in/out request value index length" and answered
// as the chip's request table has them: 72/838 the status in one byte (0 ready, after `busy`
// busy answers), 72/840 the bytes waiting and 72/842 the chip's version in two, every request to
// the chip with no data. A request asked with another length fails, as the chip's short answer
// fails it on the bus. The bulk pipe hands out what is queued.
class FakeUsb : public UsbStillDevice {
 public:
  bool Descriptor(uint8_t d[18]) override
  {
    std::fill(d, d + 18, 0);
    d[10] = static_cast<uint8_t>(product);
    d[11] = static_cast<uint8_t>(product >> 8);
    return true;
  }
  bool Vendor(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint16_t length) override
  {
    Watch();
    log.push_back(FormatC("%s %d %d %d %d", type == 0xC0 ? "in" : "out", request, value, index, length));
    if (failAt >= 0 && static_cast<int>(log.size()) - 1 == failAt) return false;
    if (type != 0xC0) return length == 0;
    if (request != 72) return false;
    if (value == 838) {
      if (length != 1) return false;
      data[0] = busy > 0 ? 1 : 0;
      if (busy > 0) --busy;
      return true;
    }
    if (length != 2) return false;
    if (value == 840) {
      const size_t waiting = announced >= 0 ? static_cast<size_t>(announced) : pipe.size();
      data[0] = static_cast<uint8_t>(waiting);
      data[1] = static_cast<uint8_t>(waiting >> 8);
      return true;
    }
    if (value == 842) {
      data[0] = static_cast<uint8_t>(version);
      data[1] = static_cast<uint8_t>(version >> 8);
      return true;
    }
    return false;
  }
  bool BulkRead(uint8_t* data, int32_t count) override
  {
    if (static_cast<size_t>(count) > pipe.size()) return false;
    for (int32_t i = 0; i < count; ++i) {
      data[i] = pipe.front();
      pipe.pop_front();
    }
    return true;
  }
  bool BulkWrite(const uint8_t* data, int32_t count) override
  {
    Watch();
    std::vector<uint32_t> words(static_cast<size_t>(count / 4));
    std::memcpy(words.data(), data, words.size() * 4);
    packets.push_back(words);
    // The chip takes its time over the data restart, long enough for a running pump to get
    // passes in before the next request.
    if (lingerAfterRestartMs > 0 && !words.empty() && (words[0] & 0xFFFFu) == 27)
      std::this_thread::sleep_for(std::chrono::milliseconds(lingerAfterRestartMs));
    return !failWrite;
  }
  void QueueWords(const std::vector<uint32_t>& words)
  {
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
  int busy = 0;        // status answers that say busy before the chip is ready
  uint16_t version = 0;
  int lingerAfterRestartMs = 0;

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
  void Watch()
  {
    if (!watchedPasses) return;
    seen.push_back({watchedPasses->load(), watchedInPass->load(), OnUiThread()});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

class FakeBus : public UsbStillBus {
 public:
  explicit FakeBus(FakeUsb* device, int unit) : device(device), unit(unit) {}
  std::unique_ptr<UsbStillDevice> OpenUnit(int32_t n) override
  {
    opened.push_back(n);
    if (n != unit) return nullptr;
    struct Forward : UsbStillDevice {
      FakeUsb* d;
      explicit Forward(FakeUsb* d) : d(d) {}
      bool Descriptor(uint8_t x[18]) override { return d->Descriptor(x); }
      bool Vendor(uint8_t a, uint8_t b, uint16_t c, uint16_t e, uint8_t* f, uint16_t g) override
      {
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
  void SetUp() override
  {
    ControlTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("quorra-drivers-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder / "Firmware");
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s/", folder.string().c_str());
    auto card = std::make_unique<FakeCard>();
    cardPtr = card.get();
    SetLinkDevice(std::move(card));
    g_linkViewFlag = &g_viewMode;
  }
  void TearDown() override
  {
    g_linkViewFlag = &g_viewMode;  // a boot may have handed the link a flag of the test's
    SetLinkDevice(nullptr);
    SetUsbStillBus(nullptr);
    std::filesystem::remove_all(folder);
    ControlTest::TearDown();
  }
  void Write(const std::string& relative, const std::string& bytes)
  {
    std::ofstream(folder / relative, std::ios::binary) << bytes;
  }
  std::vector<std::string> Texts()
  {
    std::vector<std::string> t;
    for (const auto& b : boxes.Boxes()) t.push_back(b.text);
    return t;
  }
  // The USB driver connected to a fake chip at `unit`.
  void ConnectUsb(FakeUsb& usb, CUsbDriver& driver, int unit = 0)
  {
    SetUsbStillBus(std::make_unique<FakeBus>(&usb, unit));
    driver.Initialize(nullptr);
    g_controllerAbsent = 0;
    ASSERT_EQ(driver.Connect(), 0);
  }
  std::filesystem::path folder;
  FakeCard* cardPtr = nullptr;
  CountingClock clock;
};

// A driver as the program reaches it: through the controller interface's slots.
CControllerBase& Slots(CControllerBase& driver)
{
  return driver;
}

uint32_t FloatWord(float v)
{
  uint32_t w;
  std::memcpy(&w, &v, 4);
  return w;
}

// Hexadecimal boot words, one a line: 0 .. n-1.
std::string HexWords(int n)
{
  std::string text;
  for (int i = 0; i < n; ++i) text += FormatC("%x\n", i);
  return text;
}

// Runs `send` while a grid spectroscopy of `size` points a side is laid out, then removes it.
void WithSpsGrid(int32_t size, const std::function<void()>& send)
{
  SpectroscopyPoint point;
  g_spsDataArray.points = &point;
  g_spsDataArray.placementMode = 11;
  g_spsDataArray.gridSize = size;
  send();
  g_spsDataArray.points = nullptr;
  g_spsDataArray.placementMode = 0;
  g_spsDataArray.gridSize = 0;
}

// A fast sweep whose fields all differ, with fractions where the commands truncate.
SpectroscopySweepDefinition SampleSweep()
{
  SpectroscopySweepDefinition sweep;
  sweep.command = 1, sweep.inputChannel = '1', sweep.outputChannel = '2', sweep.reverse = 1;
  sweep.secondChannel = 3, sweep.zMode = 5, sweep.thirdChannel = 6, sweep.feedback = 7;
  sweep.buffer = 2.7f, sweep.averagingMode = 1.0f, sweep.averages = 4.0f, sweep.points = 100.0f;
  sweep.start = -1.5f, sweep.end = 1.5f, sweep.timePerPoint = 250.9f, sweep.repeat = 3.0f;
  sweep.averagingWord = 9, sweep.dz = 0.25f, sweep.limit = 2.5f, sweep.pre_sweep_dly = 11;
  return sweep;
}

// The live settings that the buffer parameters carry, as the tests of both command forms set
// them (the callers keep and put back the settings and the I/O calibration): the STM flag with a
// negative stop level, automatic optimisation every 30, the slow turnaround on, trace '2' with 4
// divisions, and an I/O calibration of six offset and gain pairs.
void SetBufferParameterSettings()
{
  g_stmMode = 1;
  g_scanSettings.pzd_stop_na = -2.0f;
  g_scanSettings.auto_optimize = 1;
  g_scanSettings.auto_optimize_period = 30;
  g_scanSettings.sl_turnaround = 1;
  g_scanSettings.Smooth_bias_ad = 0;
  g_scopeTraceSelector = '2';
  g_scanSettings.scope_hrz_div = 4;
  g_ioCalibration.refDacOffset = 1.0f, g_ioCalibration.refDacGain = 2.0f;
  g_ioCalibration.adc3Offset = 0.5f, g_ioCalibration.adc3Gain = 3.0f;
  g_ioCalibration.adc2Offset = 0.25f, g_ioCalibration.adc2Gain = 4.0f;
  g_ioCalibration.adc1Offset = 0.125f, g_ioCalibration.adc1Gain = 5.0f;
  g_ioCalibration.adc4Offset = 2.0f, g_ioCalibration.adc4Gain = 6.0f;
  g_ioCalibration.servoAdcOffset = 1.0f, g_ioCalibration.servoAdcGain = 7.0f;
}
// Those six pairs as they go out: each offset x 52,428.7 (the reference DAC) or x 3,276.7, each
// gain as it is, in the order reference DAC, auxiliary inputs 3, 2, 1 and 4, servo input.
const float kSentIoCalibration[12] = {52428.7f,         2.0f, 0.5f * 3276.7f, 3.0f, 0.25f * 3276.7f, 4.0f,
                                      0.125f * 3276.7f, 5.0f, 2.0f * 3276.7f, 6.0f, 1.0f * 3276.7f,  7.0f};

// A word-stream driver whose sends are only recorded.
class RecordingWordDriver : public WordStreamDriver {
 public:
  RecordingWordDriver(DriverClock& c, bool usb) : WordStreamDriver(c, usb, 1024) {}
  int32_t SendBlock(const uint32_t* w, int32_t n) override
  {
    sent.emplace_back(w, w + n);
    return 1;
  }
  void Pass(bool usbRules) { HandleRingReplies(usbRules, false); }
  std::vector<std::vector<uint32_t>> sent;
};

// A FireWire link that keeps every block sent and answers each send as told; nothing to read.
struct RecordingLink : CFireWireDriver::Link {
  std::vector<std::vector<uint32_t>> blocks;
  int32_t answer = 0;  // what a send reports: 0 as the empty link, 1 a link that moved the block
  int32_t SendBlock(const uint32_t* w, int32_t bytes) override
  {
    blocks.emplace_back(w, w + bytes / 4);
    return answer;
  }
  int32_t ReadBlock(uint8_t*, int32_t, uint32_t, uint32_t, int32_t) override { return 0; }
};

// The two word-form drivers side by side: USB on a fake chip (the test connects it), FireWire on
// a link that moves every block.
struct WordFormDrivers {
  explicit WordFormDrivers(DriverClock& clock) : usbDriver(clock), fwDriver(clock)
  {
    fwDriver.Initialize(nullptr);
    link.answer = 1;
    fwDriver.SetLink(&link);
  }
  ~WordFormDrivers() { fwDriver.SetLink(nullptr); }
  FakeUsb usb;
  CUsbDriver usbDriver;
  CFireWireDriver fwDriver;
  RecordingLink link;
};

TEST_F(DriverTest, LinkItemsGoOutLeastSignificantByteFirst)
{
  CPCLinkDriver driver(clock);
  driver.WriteLong(0x11223344);
  driver.WriteWord(0xA1B2);
  driver.WriteFloat(1.0f);  // 0x3F800000
  EXPECT_EQ(cardPtr->out, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1, 0x00, 0x00, 0x80, 0x3F}));

  cardPtr->out.clear();
  cardPtr->Queue({0x78, 0x56, 0x34, 0x12});
  EXPECT_EQ(driver.ReadLong(), 0x12345678);

  // A card that never takes a byte: after the fast polls, 300 rounds of a 100-tick wait (a tick
  // is a millisecond): 30 s, then VIEW mode, and every later write and read does nothing.
  cardPtr->outReady = false;
  EXPECT_EQ(driver.WriteByte(1), 1);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(clock.now, 300 * 100);
  EXPECT_TRUE(cardPtr->out.empty());
  cardPtr->Queue({7});
  EXPECT_EQ(driver.ReadByte(), 0);

  // A byte that never comes is waited for as long.
  g_viewMode = 0;
  cardPtr->in.clear();
  clock.now = 0;
  EXPECT_EQ(driver.ReadByte(), 0);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(clock.now, 300 * 100);
}

TEST_F(DriverTest, WithNoLinkDeviceEveryPortReadIsZeroAndThePollTimerNeverPumps)
{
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

  // A card that is open but fails its requests reads 0 on every port as well, stays online, and
  // the poll timer still never pumps.
  auto card = std::make_unique<FakeCard>();
  card->failing = true;
  card->outReady = true;
  card->Queue({1});
  SetLinkDevice(std::move(card));
  EXPECT_EQ(ReadLinkInputStatus(), 0);
  EXPECT_EQ(ReadLinkOutputStatus(), 0);
  EXPECT_EQ(ReadLinkData(), 0);
  EXPECT_EQ(g_viewMode.load(), 0);
  for (int i = 0; i < 5; ++i) g_acquisitionTimers.OnTimer(kAcquisitionPollTimer);
  EXPECT_EQ(FakeLibrary::replies.size(), 1u);
  EXPECT_EQ(g_viewMode.load(), 0);
}

TEST_F(DriverTest, FlashBootAnswers)
{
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

// Both boots' diagnostics, step by step, as a failing link gives them: each sequence, what it
// reports, what is shown (the flash boot's reports too, as its link-message switch is on here)
// and the soft boot's progress title, which says the step it came to last (three boot rounds,
// each restarting the controller and walking the boot table).
TEST_F(DriverTest, BootsReportEachFailingStep)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope(dialogs);
  g_progressDlg = CProgressDlg{};
  g_controllerAbsent = 0;
  std::string words;
  for (int i = 0; i < 770; ++i) words += "1a2b\n";
  Write("servo.ldr", words);
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    int32_t model;  // 305 boots from flash, 200 is soft-booted
    std::function<void()> arrange;
    int32_t result;
    Lines reports;
    Lines shown;
    const char* title;  // soft boot: the progress dialog's last title
  };
  const Case cases[] = {
      {"flash: the card takes nothing",
       305,
       [&] { cardPtr->outReady = false; },
       0,
       {"INQUIRE BOOT sending ..", "FAULT WHEN SENDING 1>INQUIRE BOOT (33h)<",
        "FAULT TRYING TO RECEIVE RESPONSE TO >INQUIRE BOOT<", "RESTARTING CONTROLLER", "INIT OUTPUT LINK FAULT"},
       {},
       nullptr},
      {"flash: an unknown answer, then a link that never stops talking",
       305,
       [&] {
         cardPtr->Queue({'?'});
         cardPtr->chatter = 5;
       },
       0,
       {"INQUIRE BOOT sending ..", "UNKNOWN BOOT RESPONSE FROM CONTROLLER 3f", "RESTARTING CONTROLLER",
        "INIT INPUT LINK FAULT"},
       {},
       nullptr},
      // The restart drains at most 100,000 waiting bytes: 99,999 leave the link sane, and the
      // inquiry that follows is answered; at 100,000 the input link is at fault.
      {"flash: 99,999 bytes waiting after the restart",
       305,
       [&] {
         cardPtr->Queue({'?'});
         cardPtr->in.insert(cardPtr->in.end(), 99999, 0);
         cardPtr->onWrite = [](FakeCard& card, uint8_t) {
           if (card.out.size() == 2) card.Queue({'S'});
         };
       },
       1,
       {"INQUIRE BOOT sending ..", "UNKNOWN BOOT RESPONSE FROM CONTROLLER 3f", "RESTARTING CONTROLLER",
        "INQUIRE BOOT sending ..", "OK RAZEV RECEIVED", "BOOT TRANSFER DONE: RAZEV OK"},
       {},
       nullptr},
      {"flash: 100,000 bytes waiting after the restart",
       305,
       [&] {
         cardPtr->Queue({'?'});
         cardPtr->in.insert(cardPtr->in.end(), 100000, 0);
       },
       0,
       {"INQUIRE BOOT sending ..", "UNKNOWN BOOT RESPONSE FROM CONTROLLER 3f", "RESTARTING CONTROLLER",
        "INIT INPUT LINK FAULT"},
       {},
       nullptr},
      {"flash: servo code asked for, the card stops in its loader",
       305,
       [&] {
         cardPtr->Queue({'F'});
         cardPtr->onWrite = [](FakeCard& card, uint8_t) {
           if (card.out.size() == 10) card.outReady = false;
         };
       },
       0,
       {"INQUIRE BOOT sending ..", "OK RAZEV RECEIVED > need servocode: booting servo.ldr",
        "BOOT TRANSFER DONE: fault in acq link"},
       {},
       nullptr},
      {"flash: booted",
       305,
       [&] { cardPtr->Queue({'S'}); },
       1,
       {"INQUIRE BOOT sending ..", "OK RAZEV RECEIVED", "BOOT TRANSFER DONE: RAZEV OK"},
       {},
       nullptr},
      {"soft: booted",
       200,
       [&] { cardPtr->Queue({'S'}); },
       1,
       {"OK RAZEV RECEIVED", "BOOT TRANSFER DONE: RAZEV OK"},
       {},
       "Searching for Controller ..."},
      {"soft: an unknown answer, the table's loader file missing",
       200,
       [&] { cardPtr->Queue({'?'}); },
       1,
       {"UNKNOWN BOOT RESPONSE FROM CONTROLLER 3f", "Fault in BOOT ONCE: missing.hex", "BOOT TRANSFER DONE: RAZEV OK"},
       {"the following file in BOOTTAB/DEF cant be opened: missing.hex"},
       "Attempting to boot Controller ..."},
      {"soft: the card takes nothing",
       200,
       [&] { cardPtr->outReady = false; },
       0,
       {"FAULT WHEN SENDING 1>INQUIRE BOOT (33h)<", "FAULT TRYING TO RECEIVE RESPONSE TO >INQUIRE BOOT<",
        "INIT OUTPUT LINK FAULT", "INIT OUTPUT LINK FAULT", "INIT OUTPUT LINK FAULT", "BOOT TRANSFER DONE: boot fault"},
       {},
       "Resetting Controller ... "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPCLinkDriver driver(clock);
    driver.bootTable[0] = c.model == 305 ? "A 0 0 0 1 servo.ldr" : "A 0 0 0 0 missing.hex";
    g_controllerModel = c.model;
    cardPtr->in.clear();
    cardPtr->out.clear();
    cardPtr->outReady = true;
    cardPtr->chatter = -1;
    cardPtr->onWrite = nullptr;
    g_viewMode = 0;
    boxes.Clear();
    c.arrange();
    const bool messages = c.model == 305;
    EXPECT_EQ(driver.BootController(0, nullptr, messages ? 1 : 0), c.result);
    EXPECT_EQ(driver.linkReports, c.reports);
    EXPECT_EQ(Texts(), messages ? c.reports : c.shown);
    if (c.title) {
      ASSERT_NE(dialogs.lastProgress, nullptr);
      EXPECT_EQ(dialogs.lastProgress->caption, c.title);
      EXPECT_FALSE(dialogs.lastProgress->visible);
    }
  }
  cardPtr->onWrite = nullptr;
  cardPtr->chatter = -1;
  cardPtr->outReady = true;

  // No card: its device cannot be opened (no such file, error 2), which is shown whatever the
  // switch says; the soft boot words it without "to".
  SetLinkDevice(nullptr);
  cardPtr = nullptr;
  const char* configured = std::getenv("QUORRA_PCLINK_DEVICE");
  const std::string keptDevice = configured ? configured : "";
  ::setenv("QUORRA_PCLINK_DEVICE", (folder / "no-card").c_str(), 1);
  for (const auto& [model, text] : {std::pair{305, "Unable to open WinRTdev0, error code 2"},
                                    std::pair{200, "Unable open WinRTdev0, error code 2"}}) {
    CPCLinkDriver driver(clock);
    g_controllerModel = model;
    g_viewMode = 0;
    boxes.Clear();
    EXPECT_EQ(driver.BootController(0, nullptr, 0), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{text});
    EXPECT_EQ(g_viewMode.load(), 1);
  }
  if (configured)
    ::setenv("QUORRA_PCLINK_DEVICE", keptDevice.c_str(), 1);
  else
    ::unsetenv("QUORRA_PCLINK_DEVICE");
  g_viewMode = 0;
  g_controllerModel = 0;
}

// Both boots draw the title picture on the main window as they open the link, before the
// inquiry goes out; the soft boot draws it again when its search ends. An answer "x" ends either
// boot at once.
TEST_F(DriverTest, TheBootsDrawTheTitleWhenTheLinkOpensAndAfterTheSoftBoot)
{
  struct TitleShell : ShellServicesStandIn {
    FakeCard* card = nullptr;
    std::vector<size_t> drawnAfterBytes;  // the bytes the card had taken at each drawing
    void DrawTitleBitmap() override { drawnAfterBytes.push_back(card->out.size()); }
  } shell;
  shell.card = cardPtr;
  RegisterShellServices(&shell);
  struct Case {
    const char* what;
    int32_t model;
    int32_t absent;
    uint8_t answer;
    int32_t result;
    std::vector<size_t> drawn;
  };
  const Case cases[] = {
      {"flash boot", 305, 0, 'S', 1, {0}},    {"flash boot running", 305, 0, 'x', 1, {0}},
      {"soft boot", 200, 0, 'S', 1, {0, 1}},  {"soft boot running", 200, 0, 'x', 1, {0}},
      {"no controller", 200, 1, 'S', 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPCLinkDriver driver(clock);
    g_controllerModel = c.model;
    g_controllerAbsent = c.absent;
    cardPtr->out.clear();
    cardPtr->in.clear();
    cardPtr->Queue({c.answer});
    shell.drawnAfterBytes.clear();
    EXPECT_EQ(driver.BootController(0, 0, 0), c.result);
    EXPECT_EQ(shell.drawnAfterBytes, c.drawn);
  }
  g_controllerAbsent = 0;
  g_controllerModel = 0;
  RegisterShellServices(nullptr);
}

TEST_F(DriverTest, TheOlderSoftBootWaitsForItsReadyByteOnlyAsLongAsTheLinkIsSane)
{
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
    cardPtr->out.clear();
    cardPtr->Queue(c.answers);
    cardPtr->chatter = c.chatter;
    EXPECT_EQ(driver.BootController(0, nullptr, 0), c.result) << c.chatter;
    EXPECT_EQ(driver.linkReports.front(), "OK RAZEV RECEIVED");
    // The inquiry, then 0x58, five escapes and 34 before the wait for 27.
    EXPECT_EQ(cardPtr->out, (std::vector<uint8_t>{0x33, 0x58, 27, 27, 27, 27, 27, 34})) << c.chatter;
  }
  cardPtr->chatter = -1;
}

// A boot hands the link the VIEW flag its caller keeps: the flag is cleared as the link opens,
// and from then on the card's waits set it and the online gates go by it, not by g_viewMode. A
// boot that names no flag keeps the one the link has.
TEST_F(DriverTest, ABootHandsTheLinkTheViewFlagItsCallerKeeps)
{
  g_controllerModel = 305;
  g_controllerAbsent = 0;
  g_viewMode = 0;
  std::atomic<int32_t> callerFlag{1};  // left set by an earlier failure
  CPCLinkDriver driver(clock);
  cardPtr->Queue({'x'});
  EXPECT_EQ(driver.BootController(0, &callerFlag, 0), 1);
  EXPECT_EQ(callerFlag.load(), 0);
  EXPECT_EQ(cardPtr->out, std::vector<uint8_t>{0x33});

  // A card that stops taking bytes sets the caller's flag; the program's stays online.
  cardPtr->outReady = false;
  driver.SetRelay(1);
  EXPECT_EQ(callerFlag.load(), 1);
  EXPECT_EQ(g_viewMode.load(), 0);

  // The online gate: shut by the caller's flag while the program is online, open while the
  // caller's flag is clear though the program is in VIEW mode.
  cardPtr->outReady = true;
  cardPtr->out.clear();
  driver.SetRelay(1);
  EXPECT_TRUE(cardPtr->out.empty());
  callerFlag = 0;
  g_viewMode = 1;
  driver.SetRelay(1);
  EXPECT_EQ(cardPtr->out, (std::vector<uint8_t>{35, 1}));

  cardPtr->Queue({'x'});
  callerFlag = 1;
  EXPECT_EQ(driver.BootController(0, nullptr, 0), 1);
  EXPECT_EQ(callerFlag.load(), 0);
  EXPECT_EQ(g_viewMode.load(), 1);
  g_viewMode = 0;
  g_controllerModel = 0;
}

TEST_F(DriverTest, BootFileOfExactlyTheLoaderSendsItAndSaysThereIsNoProgram)
{
  CPCLinkDriver driver(clock);
  std::string words;
  for (int i = 0; i < 768; ++i) words += "ff\n";
  Write("loader.ldr", words);
  EXPECT_FALSE(driver.LoadBootFile("loader.ldr"));
  EXPECT_EQ(cardPtr->out.size(), 2u + 1536u);
  EXPECT_EQ(Texts(), std::vector<std::string>{"no program to boot"});
}

// The second loader ("D" lines) passes over the first 768 words, sends the program (the count
// less 1,536 words) and then 432 words more; a file of exactly 1,536 words has no program to send
// but still sends the 432.
TEST_F(DriverTest, TheSecondLoaderSendsItsProgramAnd432WordsMore)
{
  struct Case {
    int lines;
    int first, last;  // the words sent
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {1536 + 2 + 432, 768, 768 + 2 + 432 + 431, {}},  // 768 .. 1201 the program, 1202 .. 1633
      {1536, 768, 768 + 431, {"no program to boot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    CPCLinkDriver driver(clock);
    Write("second.ldr", HexWords(c.lines));
    cardPtr->out.clear();
    boxes.Clear();
    EXPECT_TRUE(driver.LoadSecondBootFile("second.ldr"));
    const std::vector<uint8_t>& o = cardPtr->out;
    ASSERT_EQ(o.size(), 2u * static_cast<size_t>(c.last - c.first + 1));
    for (size_t i = 0; i < o.size(); i += 2) ASSERT_EQ(o[i] | o[i + 1] << 8, c.first + static_cast<int>(i / 2)) << i;
    EXPECT_EQ(Texts(), c.texts);
  }
}

TEST_F(DriverTest, AMissingBootFileIsShownByItsNameInTheTable)
{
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

TEST_F(DriverTest, PcLinkFlashProgramsBytePairsSwappedAndAnOddLastByteAlone)
{
  CPCLinkDriver driver(clock);
  Write("main.bin", std::string("\x01\x02\x03", 3));
  Write("second.hex", "a1b2\n");
  ASSERT_EQ(Slots(driver).WriteFlash("main.bin", 0, "second.hex", 2, nullptr, 0), 1);
  // Each programmed byte is [17, 'G', byte | address << 8 as four bytes]; erases are [17,'F', address].
  std::vector<std::pair<uint32_t, uint8_t>> programmed;
  std::vector<uint32_t> erased;
  const auto& o = cardPtr->out;
  for (size_t i = 0; i + 5 < o.size(); i += 6) {
    ASSERT_EQ(o[i], 17);
    const uint32_t v = o[i + 2] | o[i + 3] << 8 | o[i + 4] << 16 | static_cast<uint32_t>(o[i + 5]) << 24;
    if (o[i + 1] == 'F')
      erased.push_back(v);
    else
      programmed.push_back({v >> 8, static_cast<uint8_t>(v & 0xFF)});
  }
  EXPECT_EQ(erased, (std::vector<uint32_t>{0x20000, 0x30000, 0x40000}));
  const std::vector<std::pair<uint32_t, uint8_t>> expected = {
      {0x20000, 0x02}, {0x20001, 0x01}, {0x20002, 0x03},                    // primary
      {0x40000, 1},    {0x40001, 0},    {0x40002, 0},    {0x40003, 0},      // line count
      {0x40004, 0xB2}, {0x40005, 0xA1},                                     // the word
      {0x3FFFC, 0x12}, {0x3FFFD, 0x12}, {0x3FFFE, 0x12}, {0x3FFFF, 0x12}};  // sector 2 mark
  EXPECT_EQ(programmed, expected);
  EXPECT_EQ(clock.now, 3 * 10 * 1000 + 1000) << "ten 1 s rounds after each erase, 1 s at the end";
}

// The flash programming as the PC-link card runs it: the progress dialog names the primary and its
// sector and goes 2 s after the programming; a missing file or a link that stops is shown, the
// stopped link with the bytes of the primary that did not go out.
TEST_F(DriverTest, PcLinkFlashDialogAndFailures)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope(dialogs);
  g_progressDlg = CProgressDlg{};
  Write("main.bin", "\x01\x02\x03\x04\x05\x06");
  Write("second.hex", "a1b2\n");
  Write("bad.hex", "a1b2\nqq\nc3d4\n");
  CPCLinkDriver driver(clock);
  Slots(driver).ProgramFlash("main.bin", 0, "second.hex", 2, nullptr, 0);
  ASSERT_NE(dialogs.lastProgress, nullptr);
  EXPECT_EQ(dialogs.lastProgress->status, "sector address for main.bin is 2");
  EXPECT_EQ(dialogs.lastProgress->caption, "Programming FLASH EPROM ... Please Wait !");
  EXPECT_FALSE(dialogs.lastProgress->visible);
  EXPECT_EQ(clock.now, 3 * 10 * 1000 + 1000 + 2000);
  EXPECT_TRUE(Texts().empty());

  struct Case {
    const char* what;
    const char* primary;
    const char* secondary;
    void (*onWrite)(FakeCard&, uint8_t);
    size_t sent;  // link bytes written
    const char* text;
  };
  // Three erases of six bytes, then six bytes a programmed byte: after the first pair (two bytes
  // of the six) the card takes nothing more, so four bytes are left.
  const auto stopAfterFirstPair = [](FakeCard& card, uint8_t) {
    if (card.out.size() == 3 * 6 + 2 * 6) card.outReady = false;
  };
  const Case cases[] = {
      {"primary missing", "none.bin", "second.hex", nullptr, 0, "BOOT: FILE NOT FOUND, FILE: none.bin"},
      {"secondary missing", "main.bin", "none.hex", nullptr, 3 * 6 + 6 * 6, "FLASH program: file none.hex not found"},
      {"link stops", "main.bin", "second.hex", stopAfterFirstPair, 3 * 6 + 2 * 6, "T #BYTES NOT TRANSFERRED: 4"},
      // Three lines, the second no word: the six primary bytes, the count's four bytes and the
      // first word's two go out; the second line is an early end, and the sector-2 mark never comes.
      {"secondary line without a word", "main.bin", "bad.hex", nullptr, 3 * 6 + 6 * 6 + 4 * 6 + 2 * 6,
       "FLASH: attempting to read past eof"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cardPtr->out.clear();
    cardPtr->outReady = true;
    cardPtr->onWrite = c.onWrite;
    boxes.Clear();
    g_viewMode = 0;
    EXPECT_EQ(Slots(driver).WriteFlash(c.primary, 0, c.secondary, 2, nullptr, 0), 0);
    EXPECT_EQ(cardPtr->out.size(), c.sent);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
  }
  cardPtr->onWrite = nullptr;
  g_viewMode = 0;
}

TEST_F(DriverTest, WordFormCommands)
{
  RecordingWordDriver fw(clock, false);
  fw.SendDSPCommand("");
  ASSERT_EQ(fw.sent.size(), 1u);
  EXPECT_EQ(fw.sent[0].size(), 32u);
  EXPECT_EQ(fw.sent[0][0], 160u);
  EXPECT_EQ(fw.sent[0][1], 120u);
  EXPECT_TRUE(std::all_of(fw.sent[0].begin() + 2, fw.sent[0].end(), [](uint32_t w) { return w == 0; }));
  fw.SendDSPCommand(std::string(121, 'a').c_str());  // 122 bytes with its terminator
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

  // The scan command carries the two overscan percentages; a fast sweep ends with the words of
  // its last two fields, and USB adds the one before them (dz) once more as a 22nd word.
  g_pointCounts.averaging = 3;
  g_pointCounts.smoothing = 5;
  const ScanSettings kept = g_scanSettings;
  g_scanSettings.OverscanXPrcnt = 10.0f;
  g_scanSettings.OverscanYPrcnt = 20.0f;
  g_bufferTable[0]->source_mode = 1;
  const SpectroscopySweepDefinition sweep = SampleSweep();
  RecordingWordDriver usb(clock, true);
  for (RecordingWordDriver* d : {&fw, &usb}) {
    d->sent.clear();
    d->DefineScan(1);
    d->DefineSpectroscopy(&sweep);
    ASSERT_EQ(d->sent.size(), 2u);
    EXPECT_EQ(d->sent[0], (std::vector<uint32_t>{16, 1, 1, 0, 3, 5, FloatWord(10.0f), FloatWord(20.0f), 0, 0}));
    std::vector<uint32_t> words = {
        23, 1, '1', '2', 1, 3, 5, 6, 2, 1, 4, 100, FloatWord(-1.5f), FloatWord(1.5f), 250, 3, 9, FloatWord(0.25f), 7};
    words.insert(words.end(), {FloatWord(2.5f), 11});
    if (d == &usb) words.push_back(FloatWord(0.25f));
    EXPECT_EQ(d->sent[1].size(), d == &usb ? 22u : 21u);
    EXPECT_EQ(d->sent[1], words) << (d == &usb ? "USB" : "FireWire");
  }
  g_scanSettings = kept;

  // A buffer off the controller gates the buffer commands.
  g_bufferTable[0]->controller_enabled = 0;
  fw.sent.clear();
  fw.SetDac(3, 1.0f);
  fw.DefineScan(1);
  EXPECT_TRUE(fw.sent.empty());
}

// A shut gate sends nothing and leaves the live settings as they are. The word form through
// drivers that record their blocks (the USB chip itself sends nothing in VIEW mode), the link
// form through the card, which tests the controller-enabled byte for 1.
TEST_F(DriverTest, AShutGateSendsNothingAndLeavesTheLiveSettings)
{
  RecordingWordDriver usb(clock, true), fw(clock, false);
  BufferRecord& b0 = *g_bufferTable[0];
  struct WordCase {
    const char* what;
    RecordingWordDriver* driver;
    int32_t view;
    uint8_t enabled;
    std::function<void(WordStreamDriver&)> send;
    std::vector<std::vector<uint32_t>> sent;
  };
  const WordCase wordCases[] = {
      {"USB test, VIEW mode", &usb, 1, 1, [](WordStreamDriver& d) { d.DefineTest(7); }, {}},
      {"FireWire test, VIEW mode", &fw, 1, 1, [](WordStreamDriver& d) { d.DefineTest(7); }, {{21, 7}}},
      {"USB set-point, buffer off", &usb, 0, 0, [](WordStreamDriver& d) { d.DefineSetpoint(0, 0.0f); }, {}},
      // FireWire sends the count; the logarithm goes by the float parameter, which the buffer gates.
      {"FireWire set-point, buffer off",
       &fw,
       0,
       0,
       [](WordStreamDriver& d) { d.DefineSetpoint(0, 0.0f); },
       {{17, 'l', 0}}},
  };
  for (const WordCase& c : wordCases) {
    SCOPED_TRACE(c.what);
    g_viewMode = c.view;
    b0.controller_enabled = c.enabled;
    c.driver->sent.clear();
    c.send(*c.driver);
    EXPECT_EQ(c.driver->sent, c.sent);
  }

  // The card: an older model, whose 'u' approach would zero the second live parameter, and the
  // STM flag with a negative stop level, which a sent buffer-parameter command makes positive.
  CPCLinkDriver card(clock);
  const ScanSettings kept = g_scanSettings;
  const ApproachParameters keptApproach = g_approachParameters[0];
  const int32_t keptStm = g_stmMode;
  g_controllerModel = 50;
  g_stmMode = 1;
  struct LinkCase {
    const char* what;
    int32_t view;
    uint8_t enabled;
    std::function<void()> send;
  };
  const LinkCase linkCases[] = {
      {"buffer parameters, VIEW mode", 1, 1, [&] { card.SendBufferParameters(0); }},
      {"buffer parameters, enabled byte 2", 0, 2, [&] { card.SendBufferParameters(0); }},
      {"approach, VIEW mode", 1, 1, [&] { card.DefineApproach(1, 'u'); }},
      {"approach, enabled byte 2", 0, 2, [&] { card.DefineApproach(1, 'u'); }},
  };
  for (const LinkCase& c : linkCases) {
    SCOPED_TRACE(c.what);
    g_viewMode = c.view;
    b0.controller_enabled = c.enabled;
    g_scanSettings.pzd_stop_na = -2.0f;
    g_approachParameters[0].values[1] = 6.0f;
    cardPtr->out.clear();
    c.send();
    EXPECT_TRUE(cardPtr->out.empty());
    EXPECT_EQ(g_scanSettings.pzd_stop_na, -2.0f);
    EXPECT_EQ(g_approachParameters[0].values[1], 6.0f);
  }
  g_viewMode = 0;
  b0.controller_enabled = 1;
  g_scanSettings = kept;
  g_approachParameters[0] = keptApproach;
  g_stmMode = keptStm;
  g_controllerModel = 0;
}

// Every command of the word form as the FireWire link and the USB chip receive it, word by word
// (the USB packet's byte count, in the first word's high half, checked and taken off).
TEST_F(DriverTest, EveryWordFormCommandGoesOutAsItsWords)
{
  WordFormDrivers drivers(clock);
  ConnectUsb(drivers.usb, drivers.usbDriver);
  FakeUsb& usb = drivers.usb;
  CUsbDriver& usbDriver = drivers.usbDriver;
  CFireWireDriver& fwDriver = drivers.fwDriver;
  RecordingLink& link = drivers.link;
  const ScanSettings kept = g_scanSettings;
  const IoCalibrationTable keptIo = g_ioCalibration;
  const ApproachParameters keptApproach = g_approachParameters[0];
  const int32_t keptStmMode = g_stmMode;
  ControlServicesStandInObject().ClearCalls();
  auto page = std::make_unique<SpectroscopyPage>();
  std::strcpy(page->profileName, "IS");
  g_spectroscopyPages[0] = page.get();

  // Buffers 0 to 3 are the group (256 x 256). Calibration value i is i + 1: the Z sensitivity
  // (z_v_to_angs, value 4) is 5, the maximum Z voltage (value 7) 8; record 0's maximum bias
  // (value 22) is 10.
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < 36; ++i) g_bufferTable[b]->calibration.values[i] = static_cast<float>(i + 1);
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 10.0f;
  const float zSens = 5.0f, maxZVolt = 8.0f;
  g_bufferTable[1]->samples_x = 128;
  g_scanSettings.uniform_groups = 1;
  for (int i = 0; i < 26; ++i) g_storedPoints[i] = {i, 100 + i};

  // The data sources: modes 9, 24, 3, 4 in the group, 1 outside it; line directions 1 and 2.
  const int32_t modes[4] = {9, 24, 3, 4};
  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& r = *g_bufferTable[i];
    r.source_mode = i < 4 ? modes[i] : 1;
    r.collect_mode = r.next_collect_mode = 1 + i % 2;
    r.tip_bias = i == 0 ? 2.5f : i == 5 ? 4.0f : 0.0f;
    r.modulation = r.modulationHigh = 0.0f;
  }
  g_bufferTable[2]->modulation = 0.25f, g_bufferTable[2]->modulationHigh = 0.75f;
  g_bufferTable[3]->modulation = 10.0f, g_bufferTable[3]->modulationHigh = 20.0f;
  auto sourceBlocks = [&](bool usbModes) {
    std::vector<uint32_t> b0 = {38}, b1 = {39}, b2 = {40}, b3 = {41};
    for (int i = 0; i < 30; ++i) {
      b0.push_back(i < 4 ? static_cast<uint32_t>(usbModes && modes[i] == 24 ? 9 : modes[i]) : 0xFFFFFFFFu);
      b1.push_back(static_cast<uint32_t>(1 + i % 2));
    }
    // Block 2: mode 3 its modulation, mode 4 modulation / z_v_to_angs 5, every other buffer
    // 10 / maximum bias 10 x its tip bias.
    // Block 3: mode 4 modulationHigh / 5; 9 and 24 with the profile "IS" 1.0; mode 3 its
    // modulationHigh; outside the group 0.
    const float block2[6] = {2.5f, 0.0f, 0.25f, 2.0f, 0.0f, 4.0f};
    const float block3[4] = {1.0f, 1.0f, 0.75f, 4.0f};
    for (int i = 0; i < 30; ++i) b2.push_back(FloatWord(i < 6 ? block2[i] : 0.0f));
    for (int i = 0; i < 30; ++i) b3.push_back(FloatWord(i < 4 ? block3[i] : 0.0f));
    return std::vector<std::vector<uint32_t>>{b0, b1, b2, b3};
  };

  // The buffer parameters of buffer 1 (mode letter 'S', the log switch on) while record 0 works
  // in AC-AFM: FireWire sends 'M', USB record 0's own letter 'A'.
  BufferRecord& b1 = *g_bufferTable[1];
  g_bufferTable[0]->op_mode = 'A';
  g_bufferTable[0]->sub_mode = 'M';
  b1.op_mode = 'S';
  b1.stm_log_on = 1;
  b1.low_Ve_range = 0;
  // Tilt: tan 45 degrees x X range 200 / (5 x Z range 50) = 0.8; tan 45 x Y range 100 / 250 = 0.4.
  b1.tilt_angle_zx = b1.tilt_angle_zy = 45.0f;
  b1.range_x = 200.0f, b1.range_y = 100.0f, b1.range_z = 50.0f;
  SetBufferParameterSettings();
  auto parameters = [&](bool usbForm) {
    std::vector<uint32_t> first = {43}, second = {44};
    for (int i = 0; i < 30; ++i) first.push_back(FloatWord(static_cast<float>(i + 1)));
    for (int i = 30; i < 36; ++i) second.push_back(FloatWord(static_cast<float>(i + 1)));
    // USB multiplies the tilt factors by max_z_volt 8 x 20 / 1,048,576.
    const float k = usbForm ? maxZVolt * 20.0f / 1048576.0f : 1.0f;
    std::vector<uint32_t> third = {45,
                                   usbForm ? uint32_t{'A'} : uint32_t{'M'},
                                   1,
                                   FloatWord(2.0f),
                                   30,
                                   1,
                                   0,
                                   1,
                                   FloatWord(0.8f * k),
                                   FloatWord(0.4f * k),
                                   0,
                                   FloatWord(0.0625f),
                                   1,
                                   0,
                                   '2',
                                   4};
    for (float v : kSentIoCalibration) third.push_back(FloatWord(v));
    return std::vector<std::vector<uint32_t>>{first, second, third};
  };

  // A DC-motor approach (device 3): the second parameter 6.0 x 409.4 = 2456.4, held at 2047.
  float* approach = g_approachParameters[0].values;
  for (int i = 0; i < 20; ++i) approach[i] = static_cast<float>(i);
  approach[0] = 3.0f;
  approach[1] = 6.0f;
  std::vector<uint32_t> approachWords = {18, 16, FloatWord(3.0f), FloatWord(2047.0f)};
  for (int i = 2; i < 16; ++i) approachWords.push_back(FloatWord(static_cast<float>(i)));
  approachWords.insert(approachWords.end(), {1, 's'});

  std::vector<uint32_t> tipWords = {29, 26};
  for (uint32_t i = 0; i < 26; ++i) tipWords.push_back(i | (100 + i) << 16);
  std::vector<uint32_t> gridWords = {29, 26, 9999, 7};
  for (uint32_t i = 2; i < 26; ++i) gridWords.push_back(i | (100 + i) << 16);

  const SpectroscopySweepDefinition sweep = SampleSweep();
  const std::vector<uint32_t> slowWords = {
      25, 1, '1', '2', 1, 3, 5, 6, 2, 1, 4, 100, FloatWord(-1.5f), FloatWord(1.5f), 250, 3, 9};
  std::vector<uint32_t> text120 = {160, 120};
  text120.resize(32, 0x61616161u);
  std::vector<uint32_t> empty = {160, 120};
  empty.resize(32, 0u);
  // dz 1.0 / z_v_to_angs 5 = 0.2; durations truncated.
  const uint32_t level = FloatWord(1.0f / zSens);

  using Packets = std::vector<std::vector<uint32_t>>;
  struct Case {
    const char* what;
    std::function<void(WordStreamDriver&)> send;
    Packets fireWire;
    Packets usb;
  };
  const Case cases[] = {
      {"SendInitCommand", [](WordStreamDriver& d) { d.SendInitCommand(); }, {{32, 0}}, {{32, 0}}},
      {"SendDSPCommand of 120 characters",
       [](WordStreamDriver& d) { d.SendDSPCommand(std::string(120, 'a').c_str()); },
       {text120},
       {text120}},
      {"SendDSPCommand of 121 characters",
       [](WordStreamDriver& d) { d.SendDSPCommand(std::string(121, 'a').c_str()); },
       {},
       {}},
      {"SendDSPCommand empty", [](WordStreamDriver& d) { d.SendDSPCommand(""); }, {empty}, {empty}},
      {"PositionTip", [](WordStreamDriver& d) { d.PositionTip(300, -5, 2); }, {{33, 2, 255, 0}}, {{33, 2, 255, 0}}},
      {"ArrangeBuffers", [](WordStreamDriver& d) { d.ArrangeBuffers(); }, {{50, 1, 256, 128}}, {{50, 1, 256, 128}}},
      {"SetRelay", [](WordStreamDriver& d) { d.SetRelay(1); }, {{35, 1}}, {{35, 1}}},
      {"DefineSetpoint 0",
       [](WordStreamDriver& d) { d.DefineSetpoint(0, 0.0f); },
       {{17, 'l', 0}, {17, 's', 0}},
       {{17, 'l', 0}, {17, 's', 0}}},
      // Conversion 10 over the input gain 4 (gain index 2): 7.5 / 2.5 = 3, x 3276.7 = 9830.1.
      {"DefineSetpoint 7.5",
       [](WordStreamDriver& d) {
         const int32_t kept = g_bufferTable[0]->Prog_inp_gain;
         g_bufferTable[0]->Prog_inp_gain = 2;
         d.DefineSetpoint(0, 7.5f);
         g_bufferTable[0]->Prog_inp_gain = kept;
       },
       {{17, 'l', 9830}, {17, 's', FloatWord(std::log10(9830.1f))}},
       {{17, 'l', 9830}, {17, 's', FloatWord(std::log10(9830.1f))}}},
      {"DefineTipPositions", [](WordStreamDriver& d) { d.DefineTipPositions(); }, {tipWords}, {tipWords}},
      {"DefineTipPositions grid",
       [](WordStreamDriver& d) { WithSpsGrid(7, [&] { d.DefineTipPositions(); }); },
       {gridWords},
       {gridWords}},
      {"SetDac",
       [](WordStreamDriver& d) { d.SetDac(3, 1.5f); },
       {{24, 3, FloatWord(1.5f)}},
       {{24, 3, FloatWord(1.5f)}}},
      {"DefineDataSources", [](WordStreamDriver& d) { d.DefineDataSources(); }, sourceBlocks(false),
       sourceBlocks(true)},
      {"DefineTest", [](WordStreamDriver& d) { d.DefineTest(7); }, {{21, 7}}, {{21, 7}}},
      {"SendBufferParameters", [](WordStreamDriver& d) { d.SendBufferParameters(1); }, parameters(false),
       parameters(true)},
      {"DefineApproach device 3",
       [](WordStreamDriver& d) { d.DefineApproach(1, 's'); },
       {approachWords},
       {approachWords}},
      {"DefineNewScanArea",
       [](WordStreamDriver& d) { d.DefineNewScanArea(0, 1.0f, 2.0f, 3.0f, 4.0f); },
       {{31, FloatWord(1.0f), FloatWord(3.0f), FloatWord(2.0f), FloatWord(4.0f)}},
       {{31, FloatWord(1.0f), FloatWord(3.0f), FloatWord(2.0f), FloatWord(4.0f)}}},
      {"DefineBoolParameter 3", [](WordStreamDriver& d) { d.DefineBoolParameter(3, 1); }, {{20, 3, 1}}, {{20, 3, 0}}},
      {"DefineBoolParameter 4", [](WordStreamDriver& d) { d.DefineBoolParameter(4, 1); }, {{20, 4, 1}}, {{20, 4, 1}}},
      {"DefineFloatParameter n",
       [](WordStreamDriver& d) { d.DefineFloatParameter(0, 'n', 1.5f); },
       {{17, 'n', FloatWord(3.0f)}},
       {{17, 'n', FloatWord(3.0f)}}},
      {"DefineFloatParameter p",
       [](WordStreamDriver& d) { d.DefineFloatParameter(0, 'p', 1.5f); },
       {{17, 'p', FloatWord(1.5f)}},
       {{17, 'p', FloatWord(1.5f)}}},
      {"EnableData", [](WordStreamDriver& d) { d.EnableData(); }, {{27, 0}}, {{27, 0}}},
      {"DisableData", [](WordStreamDriver& d) { d.DisableData(); }, {{34, 0}}, {{34, 0}}},
      {"DefineSlowSpectroscopy",
       [&](WordStreamDriver& d) { d.DefineSlowSpectroscopy(&sweep); },
       {slowWords},
       {slowWords}},
      {"ApplyPulse",
       [](WordStreamDriver& d) { d.ApplyPulse(3, 10.7f, 0.3f, 1.0f); },
       {},
       {{26, 1, FloatWord(0.3f), 10, level, 1, 0, 1, 0, 1}}},
      {"ApplyPulse without dz",
       [](WordStreamDriver& d) { d.ApplyPulse(3, 10.7f, 0.3f, 0.0f); },
       {},
       {{26, 1, FloatWord(0.3f), 10, 0, 1, 0, 1, 0, 0}}},
      {"ApplyPulse of nothing", [](WordStreamDriver& d) { d.ApplyPulse(3, 0.0f, 0.0f, 0.0f); }, {}, {}},
      {"ApplyZPulse",
       [](WordStreamDriver& d) { d.ApplyZPulse(10.7f, 1.0f); },
       {{26, 1, 0, 10, level, 1, 0, 0, 0, 1}},
       {{26, 1, 0, 10, level, 1, 0, 0, 0, 1}}},
      {"ApplyTipPulse",
       [](WordStreamDriver& d) { d.ApplyTipPulse(10.7f, 0.3f); },
       {{26, 1, FloatWord(0.3f), 10, 0, 1, 0, 1, 0, 0}},
       {{26, 1, FloatWord(0.3f), 10, 0, 1, 0, 1, 0, 0}}},
      {"StartFirmware", [](WordStreamDriver& d) { d.StartFirmware(); }, {{3, 0}}, {{3, 0}}},
      {"EraseFlash", [](WordStreamDriver& d) { d.EraseFlash(5); }, {{1, 5}}, {{1, 5}}},
      {"SendCommand47",
       [](WordStreamDriver& d) {
         g_scanSettings.atomtrack_on = 1;
         d.SendCommand47(5, 6, 7);
       },
       {},
       {{47, 1, 6, 7, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scanSettings.pzd_stop_na = -2.0f;
    link.blocks.clear();
    c.send(fwDriver);
    EXPECT_EQ(link.blocks, c.fireWire);
    if (std::string(c.what) == "SendBufferParameters") {
      EXPECT_EQ(g_scanSettings.pzd_stop_na, 2.0f) << "FireWire keeps the stop level positive";
    }

    g_scanSettings.pzd_stop_na = -2.0f;
    usb.packets.clear();
    c.send(usbDriver);
    Packets words;
    for (std::vector<uint32_t> packet : usb.packets) {
      EXPECT_EQ(packet[0] >> 16, 4 * packet.size()) << "the byte count in the first word's high half";
      packet[0] &= 0xFFFFu;
      words.push_back(packet);
    }
    EXPECT_EQ(words, c.usb);
    if (std::string(c.what) == "SendBufferParameters") {
      EXPECT_EQ(g_scanSettings.pzd_stop_na, -2.0f) << "USB makes only the sent value positive";
    }
    EXPECT_EQ(g_viewMode.load(), 0);
  }
  EXPECT_EQ(ControlServicesStandInObject().CallCount("PrepareSlowSweep"), 2) << "the Servo page, for each driver";

  g_spectroscopyPages[0] = nullptr;
  g_scanSettings = kept;
  g_ioCalibration = keptIo;
  g_approachParameters[0] = keptApproach;
  g_stmMode = keptStmMode;
}

// A stick-slip waveform approach: the chosen table goes first in chunks of 26 entries, and USB
// adds the second waveform (table 4) only while the approach page's Besocke switch is on.
TEST_F(DriverTest, AWaveformApproachSendsTheSecondTableOnlyFromUsbWithTheSwitchOn)
{
  struct ApproachPage : ControlServicesStandIn {
    bool IsSecondApproachWaveOn() override { return on; }
    bool on = false;
  } approachPage;
  RegisterControlServices(&approachPage);
  const ApproachParameters kept = g_approachParameters[0];
  for (float& v : g_approachParameters[0].values) v = 0.0f;
  g_approachParameters[0].values[0] = 4.0f;   // stick-slip
  g_approachParameters[0].values[5] = 12.0f;  // bits 2 and 3: driven by waveforms
  g_approachParameters[0].values[1] = 2.5f;
  RecordingWordDriver usb(clock, true), fw(clock, false);
  for (RecordingWordDriver* d : {&usb, &fw}) {
    d->approachWave = 30;
    for (uint32_t i = 0; i < 104; ++i) {
      d->approachWaveTable[0][i] = 0x10000u + i;
      d->approachWaveTable[4][i] = 0x40000u + i;
    }
  }
  auto chunk = [](uint32_t code, uint32_t index, uint32_t first, uint32_t count) {
    std::vector<uint32_t> words = {code, index, count};
    for (uint32_t i = 0; i < count; ++i) words.push_back(first + i);
    return words;
  };
  std::vector<uint32_t> main = {18, 16, 0x40800000u, FloatWord(2.5f), 0, 0, 0, FloatWord(12.0f)};
  main.resize(18, 0);
  main.insert(main.end(), {0, '1'});
  // 30 valid entries: 26, then 4. Manual close (direction 0, '1') takes table 0.
  const auto close0 = chunk(30, 0, 0x10000, 26), close1 = chunk(30, 1, 0x10000 + 26, 4);
  const auto second0 = chunk(36, 0, 0x40000, 26), second1 = chunk(36, 1, 0x40000 + 26, 4);
  struct Case {
    const char* what;
    RecordingWordDriver* driver;
    bool on;
    std::vector<std::vector<uint32_t>> sent;
  };
  const Case cases[] = {
      {"USB, switch off", &usb, false, {close0, close1, main}},
      {"USB, switch on", &usb, true, {close0, close1, second0, second1, main}},
      {"FireWire, switch on", &fw, true, {close0, close1, main}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    approachPage.on = c.on;
    c.driver->sent.clear();
    c.driver->DefineApproach(0, '1');
    EXPECT_EQ(c.driver->sent, c.sent);
  }
  g_approachParameters[0] = kept;
  RegisterControlServices(nullptr);
}

TEST_F(DriverTest, WordStreamRepliesAreTakenOnlyWhenWhole)
{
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

  // Two whole lines: the USB pass ends after each, the second waits for the next pass.
  for (uint32_t line : {6u, 7u})
    for (uint32_t w : {38u, 0u, line, 8u, 0x00090009u, 0x00090009u, 0x00090009u, 0x00090009u}) d.RingAppend(w);
  d.Pass(true);
  EXPECT_EQ(d.RingWaiting(), 8);
  d.Pass(true);
  EXPECT_EQ(d.RingWaiting(), 0);
  EXPECT_EQ(g_bufferTable[0]->samples[7 * 8], 9);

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

// A text answer is stored only while the store is free (no unread answer, no overrun): an answer
// that comes before the last was read is dropped and marks the overrun, and the next answer after
// the read only clears that mark.
TEST_F(DriverTest, ATextAnswerIsStoredOnlyWhileTheStoreIsFree)
{
  RecordingWordDriver d(clock, true);
  struct Case {
    uint32_t word;    // the answer: one word of text
    bool readBefore;  // the script took the previous answer (dspDataNew cleared)
    const char* stored;
    int32_t overrun;
  };
  const Case cases[] = {
      {0x00636261u, false, "abc", 0},
      {0x007A7978u, false, "abc", 1},  // not read yet: dropped
      {0x00727170u, true, "abc", 0},   // read, but the overrun still stands: dropped, mark cleared
      {0x00757473u, true, "stu", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    if (c.readBefore) d.dspDataNew = 0;
    for (uint32_t w : {160u, 1u, 4u, 161u, c.word}) d.RingAppend(w);
    d.Pass(true);
    EXPECT_EQ(d.RingWaiting(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.dspData)), c.stored);
    EXPECT_EQ(d.dspDataNew, 1);
    EXPECT_EQ(d.dspDataOverrun, c.overrun);
  }
}

TEST_F(DriverTest, UsbPacketsAndTheirFailures)
{
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver, 3);
  EXPECT_EQ(usb.log.back(), "out 71 838 9 0");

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

// Each failing step of the USB link puts the program in VIEW mode and says which step failed; a
// failed connect reports -1 (0 is a connection, as the controller interface has it).
TEST_F(DriverTest, UsbFailuresStopTheLinkAndSayWhichStep)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope(dialogs);
  using Texts_ = std::vector<std::string>;
  struct Case {
    const char* what;
    bool connected;  // the device is open before the step
    std::function<void(FakeUsb&)> arrange;
    std::function<int32_t(CUsbDriver&)> run;
    int32_t result;
    Texts_ boxTexts;     // plain message boxes
    Texts_ dialogTexts;  // the message dialog with its stop-showing box
  };
  const auto connect = [](CUsbDriver& d) { return d.Connect(); };
  const auto close = [](CUsbDriver& d) {
    d.Close();
    return 0;
  };
  const auto relay = [](CUsbDriver& d) {
    d.SetRelay(1);
    return 0;
  };
  const Case cases[] = {
      {"no device of the product",
       false,
       [](FakeUsb& u) { u.product = 0x1234; },
       connect,
       -1,
       {},
       {"USB initialization: Unable to communicate with USB controller."}},
      {"never ready",
       false,
       [](FakeUsb& u) { u.busy = 1 << 30; },
       connect,
       -1,
       {"USB initialization timeout fault.\nUnable to communicate with USB controller."},
       {}},
      // request 0 the ready status, 1 control register 7
      {"register 7 refused",
       false,
       [](FakeUsb& u) { u.failAt = 1; },
       connect,
       -1,
       {"USB initialization fault: POKE: 7.\nUnable to communicate with USB controller."},
       {}},
      {"closing, never ready", true, [](FakeUsb& u) { u.busy = 1 << 30; }, close, 0, {"fault WAIT"}, {}},
      // request 0 announces command 32, 1 the ready status, 2 control register 7
      {"closing, register 7 refused", true, [](FakeUsb& u) { u.failAt = 2; }, close, 0, {"fault POKE: 7 Close"}, {}},
      {"command not announced", true, [](FakeUsb& u) { u.failAt = 0; }, relay, 0, {"fault WRITE"}, {}},
      {"command pipe refused", true, [](FakeUsb& u) { u.failWrite = true; }, relay, 0, {"fault WRITE PIPE"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeUsb usb;
    CUsbDriver driver(clock);
    if (c.connected) {
      ConnectUsb(usb, driver);
    } else {
      SetUsbStillBus(std::make_unique<FakeBus>(&usb, 0));
      driver.Initialize(nullptr);
      g_controllerAbsent = 0;
    }
    usb.log.clear();
    c.arrange(usb);
    boxes.Clear();
    dialogs.dialogs.clear();
    EXPECT_EQ(c.run(driver), c.result);
    EXPECT_EQ(g_viewMode.load(), 1);
    EXPECT_EQ(Texts(), c.boxTexts);
    Texts_ shown;
    for (const DialogRecord& d : dialogs.dialogs) shown.push_back(d.text);
    EXPECT_EQ(shown, c.dialogTexts);
    g_viewMode = 0;
    CloseUsbDevice();
  }
}

// The ready status is one byte, asked until it reads 0: when the device opens (then control
// register 7 and the data enabled) and when it closes (after command 32, then register 7).
TEST_F(DriverTest, TheUsbReadyStatusIsAskedInOneByteUntilItReadsZero)
{
  FakeUsb usb;
  usb.busy = 2;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);
  const std::string status = "in 72 838 0 1";
  EXPECT_EQ(usb.log, (std::vector<std::string>{status, status, status, "out 71 838 7 0", "out 71 838 9 0"}));

  usb.log.clear();
  usb.busy = 1;
  driver.Close();
  EXPECT_EQ(usb.log, (std::vector<std::string>{"out 70 0 8 0", status, status, "out 71 838 7 0"}));
  ASSERT_FALSE(usb.packets.empty());
  EXPECT_EQ(usb.packets.back(), (std::vector<uint32_t>{32u | 8u << 16, 0}));
  EXPECT_EQ(clock.now, 1) << "a millisecond after command 32";
  EXPECT_FALSE(UsbDeviceOpen());
  EXPECT_EQ(g_viewMode.load(), 0);

  // A chip that never reads ready: 10,000 asks, then the time-out.
  usb.log.clear();
  usb.busy = 1 << 30;
  boxes.Clear();
  EXPECT_EQ(driver.Connect(), -1);
  EXPECT_EQ(std::count(usb.log.begin(), usb.log.end(), status), 10000);
  EXPECT_EQ(usb.log.size(), 10000u);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"USB initialization timeout fault.\nUnable to communicate with USB controller."});
}

TEST_F(DriverTest, AFailedUsbReadIsReportedAndStopsTheLinkRatherThanReadingAsNoData)
{
  struct Case {
    int failRequest;  // the reply pass's vendor request that fails, counted from the pass's first
    int announced;
    const char* text;
  };
  const Case cases[] = {
      {0, -1, "fault V_BLOCK_READ"},  // the count of waiting bytes
      {1, -1, "fault V_BLOCK_READ"},  // the announcement of the blocks to read
      {-1, 256, "fault READ PIPE"},   // two blocks announced, one there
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

// DisableData writes control register 10 before it asks whether the program is online; only
// online does [34, 0] follow.
TEST_F(DriverTest, UsbDisableDataWritesTheRegisterEvenInViewMode)
{
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);
  for (const int32_t view : {1, 0}) {
    SCOPED_TRACE(view);
    g_viewMode = view;
    usb.log.clear();
    usb.packets.clear();
    driver.DisableData();
    ASSERT_FALSE(usb.log.empty());
    EXPECT_EQ(usb.log.front(), "out 71 838 10 0");
    EXPECT_EQ(usb.packets.size(), view ? 0u : 1u);
    if (!view) {
      EXPECT_EQ(usb.packets[0][0] & 0xFFFFu, 34u);
    }
  }
  CloseUsbDevice();
}

// The slow output wait: 1,000 polls, then 20 rounds of 100 ms; a card that never takes a byte
// puts the program in VIEW mode after 2 s.
// The slow wait gives a card that takes nothing 20 rounds of 100 ms; the data restart (27) is
// written with it, the data stop (34) with the plain wait of 300 rounds of 100 ticks.
TEST_F(DriverTest, PcLinkSlowWriteWaitsTwentyRoundsOfATenthOfASecond)
{
  struct Case {
    const char* what;
    std::function<void(CPCLinkDriver&)> run;
    int64_t ms;
  };
  const Case cases[] = {
      {"the slow wait", [](CPCLinkDriver& d) { EXPECT_EQ(d.WaitOutputReadySlow(), 0); }, 20 * 100},
      {"EnableData", [](CPCLinkDriver& d) { Slots(d).EnableData(); }, 20 * 100},
      {"DisableData", [](CPCLinkDriver& d) { Slots(d).DisableData(); }, 300 * 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPCLinkDriver driver(clock);
    g_viewMode = 0;
    cardPtr->outReady = false;
    clock.now = 0;
    c.run(driver);
    EXPECT_EQ(clock.now, c.ms);
    EXPECT_EQ(g_viewMode.load(), 1);
    EXPECT_TRUE(cardPtr->out.empty());
  }
  g_viewMode = 0;
}

TEST_F(DriverTest, UsbChipFirmwareDownload)
{
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);
  EXPECT_EQ(driver.UpdateUsbFirmware("none.hex"), -10);
  Write("Firmware/chip.bin", std::string("\x05\x06", 2));
  usb.log.clear();
  g_viewMode = 0;
  EXPECT_EQ(driver.UpdateUsbFirmware("chip.bin"), 0);
  // The data stop first: the control register, then command 34 announced as 8 bytes.
  const std::vector<std::string> expected = {"out 71 838 10 0", "out 70 0 8 0",   "out 71 838 16 0", "out 71 844 5 0",
                                             "out 71 838 17 0", "out 71 844 6 0", "out 71 838 17 0"};
  ASSERT_GE(usb.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(usb.log.begin(), usb.log.begin() + 7), expected);
  EXPECT_EQ(clock.now % 1000, 40);  // 20 ms after each byte

  usb.log.clear();
  g_viewMode = 0;
  usb.failAt = 4;  // the strobe of the first byte
  EXPECT_EQ(driver.UpdateUsbFirmware("chip.bin"), -3);
}

TEST_F(DriverTest, UsbModuleFirmware)
{
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);

  // An upload of 232 bytes after the version word: two full packets, no empty third.
  Write("module.bin", std::string(4 + 232, '\x11'));
  usb.packets.clear();
  clock.now = 0;
  EXPECT_EQ(driver.UploadFlash(7, (folder / "module.bin").string().c_str()), 0);
  ASSERT_EQ(usb.packets.size(), 2u);
  EXPECT_EQ(usb.packets[0].size(), 32u);
  EXPECT_EQ(usb.packets[0][1], 7u);
  EXPECT_EQ(usb.packets[0][2], 29u);
  EXPECT_EQ(clock.now, 50) << "50 ms before the upload";
  EXPECT_EQ(driver.UploadFlash(7, (folder / "none.bin").string().c_str()), -3);
  EXPECT_EQ(clock.now, 100) << "and before a missing file is found missing";

  // The module query: 163 announces the size, 162 brings the table.
  std::vector<uint32_t> reply = {163, 8, 162, 0, 0xAA, 2, 1, 0, 10, 2, 0, 20};
  reply.resize(32, 0);
  usb.QueueWords(reply);
  uint32_t table[64] = {};
  EXPECT_EQ(driver.QueryMaster(table), 0);
  EXPECT_EQ(std::vector<uint32_t>(table, table + 8), (std::vector<uint32_t>{0xAA, 2, 1, 0, 10, 2, 0, 20}));

  // A table of twelve modules fills two blocks; the query reads one block of 128 bytes a round,
  // so the table is whole in the second: 500 ms, a round, 500 ms after 163, a round, 500 ms.
  std::vector<uint32_t> twoBlocks = {163, 40, 162, 0, 0xBB, 12};
  for (uint32_t m = 0; m < 12; ++m) twoBlocks.insert(twoBlocks.end(), {m + 1, 0, 100 + m});
  twoBlocks.resize(64, 0);
  usb.QueueWords(twoBlocks);
  usb.log.clear();
  clock.now = 0;
  EXPECT_EQ(driver.QueryMaster(table), 0);
  EXPECT_EQ(usb.log.front(), "out 71 838 9 0") << "the controller's data enabled first";
  EXPECT_EQ(table[1], 12u);
  EXPECT_EQ(std::vector<uint32_t>(table + 35, table + 38), (std::vector<uint32_t>{12, 0, 111}));
  EXPECT_EQ(std::count(usb.log.begin(), usb.log.end(), "out 69 0 128 0"), 2);
  EXPECT_EQ(std::count(usb.log.begin(), usb.log.end(), "out 69 0 256 0"), 0);
  EXPECT_EQ(clock.now, 500 + 50 + 500 + 50 + 500);

  const int64_t before = clock.now;
  EXPECT_EQ(driver.QueryMaster(table), -2);
  EXPECT_GE(clock.now - before, 100 * 50);
}

// A flash program packet as it goes out: code, "G", address, byte count, then the data words
// that the count covers (the packet's further words are not looked at).
std::vector<uint32_t> FlashHead(const std::vector<uint32_t>& packet)
{
  if (packet.size() < 4) return packet;
  const size_t used = 4 + (packet[3] + 3) / 4;
  return std::vector<uint32_t>(packet.begin(), packet.begin() + static_cast<long>(std::min(used, packet.size())));
}

// The bytes of a raw flash file as the packets carry them: each pair exchanged into a 16-bit word,
// two words to a packet word, the first in the low half.
std::vector<uint32_t> SwappedPairs(const std::string& bytes)
{
  std::vector<uint32_t> words((bytes.size() + 3) / 4, 0u);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint32_t b = static_cast<uint8_t>(bytes[i]);
    const size_t pairStart = i - i % 2;
    const int shiftInPair = i % 2 == 0 ? 8 : 0;  // the first byte of a pair goes high
    words[i / 4] |= b << (shiftInPair + ((pairStart % 4) ? 16 : 0));
  }
  return words;
}

// The FireWire and PC-link interfaces open nothing: Connect reports a connection at once, sends
// nothing and leaves the program online.
TEST_F(DriverTest, FireWireAndPcLinkConnectReportAConnectionAtOnce)
{
  RecordingLink link;
  link.answer = 1;
  CFireWireDriver fireWire(clock);
  fireWire.Initialize(nullptr);
  fireWire.SetLink(&link);
  CPCLinkDriver pcLink(clock);
  pcLink.Initialize(nullptr);
  for (CControllerBase* driver : std::initializer_list<CControllerBase*>{&fireWire, &pcLink}) {
    for (int32_t view : {0, 1}) {
      g_viewMode = view;
      EXPECT_EQ(driver->Connect(), 0);
      EXPECT_EQ(g_viewMode.load(), view);
    }
  }
  EXPECT_TRUE(link.blocks.empty());
  EXPECT_TRUE(cardPtr->out.empty());
  EXPECT_TRUE(cardPtr->control.empty());
  EXPECT_EQ(clock.now, 0);
  fireWire.SetLink(nullptr);
}

// The FireWire module query waits as the USB one, without its status texts: 500 ms before
// [4, 0], 50 ms a round, 500 ms after the size (163), 500 ms after the table (162) or after the
// last of the 100 rounds; a failed read ends it with -1.
TEST_F(DriverTest, FireWireModuleQueryKeepsTheHalfSecondWaits)
{
  struct BlockLink : CFireWireDriver::Link {
    std::deque<std::vector<uint32_t>> blocks;  // each block's words after its count word
    bool failing = false;
    std::vector<std::vector<uint32_t>> sent;
    int32_t SendBlock(const uint32_t* w, int32_t bytes) override
    {
      sent.emplace_back(w, w + bytes / 4);
      return 1;
    }
    int32_t ReadBlock(uint8_t* data, int32_t bytes, uint32_t, uint32_t, int32_t) override
    {
      if (failing || bytes < 112) return 0;
      std::vector<uint32_t> words = {0};
      if (!blocks.empty()) {
        words = blocks.front();
        words.insert(words.begin(), static_cast<uint32_t>(words.size()));
        blocks.pop_front();
      }
      std::memset(data, 0, static_cast<size_t>(bytes));
      std::memcpy(data, words.data(), 4 * words.size());
      return 1;
    }
  } link;
  CFireWireDriver driver(clock);
  driver.Initialize(nullptr);
  driver.SetLink(&link);
  std::vector<std::string> statusLog;
  StatusLineLog statusLine(statusLog, "");
  RegisterShellServices(&statusLine);

  link.blocks = {{163, 8}, {162, 0, 0xAA, 2, 1, 0, 10, 2, 0, 20}};
  uint32_t table[64] = {};
  clock.now = 0;
  EXPECT_EQ(driver.QueryMaster(table), 0);
  EXPECT_EQ(std::vector<uint32_t>(table, table + 8), (std::vector<uint32_t>{0xAA, 2, 1, 0, 10, 2, 0, 20}));
  EXPECT_EQ(link.sent, (std::vector<std::vector<uint32_t>>{{4, 0}}));
  EXPECT_EQ(clock.now, 500 + 50 + 500 + 50 + 500);

  clock.now = 0;
  EXPECT_EQ(driver.QueryMaster(table), -2);
  EXPECT_EQ(clock.now, 500 + 100 * 50 + 500);

  link.failing = true;
  clock.now = 0;
  EXPECT_EQ(driver.QueryMaster(table), -1);
  EXPECT_EQ(clock.now, 500 + 50);
  EXPECT_TRUE(statusLog.empty()) << "no status-line texts";
  RegisterShellServices(nullptr);
  driver.SetLink(nullptr);
}

TEST_F(DriverTest, FireWireOnItsEmptyLink)
{
  CFireWireDriver driver(clock);
  driver.Initialize(nullptr);
  driver.ProcessReplies();
  EXPECT_EQ(driver.RingWaiting(), 0);
  EXPECT_EQ(driver.QueryFirmwareVersion(), 0xFFFF);
  EXPECT_EQ(driver.QueryMaster(nullptr), -1);

  // Every send reports 0: the erases go, and the first program packet is not transferred, nor
  // any byte after it: all 34 of the file stay unsent.
  RecordingLink link;
  EXPECT_EQ(driver.SendBlock(std::vector<uint32_t>{32, 0}.data(), 2), 0);
  link.blocks.clear();
  driver.SetLink(&link);
  std::string primary = "ab";
  primary.resize(34, 'c');
  Write("main.bin", primary);
  Write("second.hex", "1\n");
  boxes.Clear();
  EXPECT_EQ(Slots(driver).WriteFlash("main.bin", 0, "second.hex", 0, "", 0), 0);
  ASSERT_EQ(link.blocks.size(), 4u);
  EXPECT_EQ(std::vector<std::vector<uint32_t>>(link.blocks.begin(), link.blocks.begin() + 3),
            (std::vector<std::vector<uint32_t>>{{76, 'F', 0x00000}, {76, 'F', 0x10000}, {76, 'F', 0x30000}}));
  EXPECT_EQ(FlashHead(link.blocks[3]),
            (std::vector<uint32_t>{76, 'G', 0, 32, 0x63636162u, 0x63636363u, 0x63636363u, 0x63636363u, 0x63636363u,
                                   0x63636363u, 0x63636363u, 0x63636363u}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"T #BYTES NOT TRANSFERRED: 34"});
  driver.SetLink(nullptr);
}

// FireWire flash programming on a link that takes every block, word by word: the erases of the
// three pairs, the primary raw, the secondary as text behind its line count, the tertiary raw
// (its name says "bin") above the first megabyte with code 17, and the sector-2 mark.
TEST_F(DriverTest, FireWireFlashProgrammingWordByWord)
{
  CFireWireDriver driver(clock);
  driver.Initialize(nullptr);
  RecordingLink link;
  link.answer = 1;
  driver.SetLink(&link);
  std::string primary;
  for (int i = 0; i < 34; ++i) primary += static_cast<char>(i);
  Write("main.bin", primary);
  Write("second.hex", "a1b2\nc3d4\n5\n");
  Write("third.bin", "xyz");
  EXPECT_EQ(Slots(driver).WriteFlash("main.bin", 2, "second.hex", 4, "third.bin", 0x11), 1);
  std::vector<std::vector<uint32_t>> heads;
  for (const auto& b : link.blocks) heads.push_back(b[1] == 'G' ? FlashHead(b) : b);
  auto program = [](uint32_t code, uint32_t address, uint32_t count, std::vector<uint32_t> data) {
    std::vector<uint32_t> w = {code, 'G', address, count};
    w.insert(w.end(), data.begin(), data.end());
    return w;
  };
  const std::vector<std::vector<uint32_t>> expected = {
      {76, 'F', 0x20000},
      {76, 'F', 0x30000},
      {76, 'F', 0x40000},
      {76, 'F', 0x50000},
      {17, 'F', 0x110000},
      {17, 'F', 0x120000},
      // 34 bytes: 32 and 2; pairs (0, 1) -> 0x0001, (2, 3) -> 0x0203, ..., (32, 33) -> 0x2021
      program(76, 0x20000, 32, SwappedPairs(primary.substr(0, 32))),
      program(76, 0x20020, 2, {0x2021}),
      program(76, 0x40000, 4, {3}),  // the line count
      program(76, 0x40004, 6, {0xC3D4A1B2u, 0x0005}),
      program(17, 0x110000, 3, {0x7A007879u}),  // "xy" -> 0x7879 low, "z" alone -> 0x7A00 high
      program(76, 0x3FFFC, 4, {0x12121212u}),
  };
  EXPECT_EQ(heads, expected);
  EXPECT_EQ(SwappedPairs(primary.substr(0, 4)), std::vector<uint32_t>{0x02030001u});
  for (const auto& b : link.blocks) {
    if (b[1] == 'G' && b[2] != 0x40000 && b[2] != 0x3FFFC) {
      EXPECT_EQ(b.size(), 12u) << "48 bytes";
    }
  }
  driver.SetLink(nullptr);
}

// FireWire flash programming as the setup runs it: the data stop first and the data restart last
// whatever happens between; a missing file is named by its role; only a success waits 2 s and
// hides the dialog. Each erase waits ten rounds of 1 s, each raw read, text packet and the sector-2
// mark 4 ms.
TEST_F(DriverTest, FireWireFlashProgrammingStopsTheDataAroundItAndNamesAMissingFile)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope(dialogs);
  g_progressDlg = CProgressDlg{};
  CFireWireDriver driver(clock);
  driver.Initialize(nullptr);
  RecordingLink link;
  link.answer = 1;
  driver.SetLink(&link);
  Write("main.bin", "abcd");
  Write("second.hex", "1\n");
  Write("third.bin", "xyz");
  struct Case {
    const char* what;
    const char* primary;
    const char* secondary;
    const char* tertiary;
    int64_t ms;
    const char* text;
  };
  const Case cases[] = {
      // Sectors 2, 3, 4, 5, 0x11 and 0x12 erased; four 4 ms waits; 2 s.
      {"all there", "main.bin", "second.hex", "third.bin", 6 * 10000 + 4 * 4 + 2000, nullptr},
      {"primary missing", "none.bin", "second.hex", "third.bin", 0,
       "FLASH program aborted: file none.bin (primary) not found"},
      {"secondary missing", "main.bin", "none.hex", "third.bin", 6 * 10000 + 4,
       "FLASH program: file none.hex (secondary) not found"},
      {"tertiary missing", "main.bin", "second.hex", "none.bin", 6 * 10000 + 4 + 4,
       "FLASH program: file none.bin (tertiary) not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.blocks.clear();
    boxes.Clear();
    clock.now = 0;
    Slots(driver).ProgramFlash(c.primary, 2, c.secondary, 4, c.tertiary, 0x11);
    ASSERT_GE(link.blocks.size(), 2u);
    EXPECT_EQ(link.blocks.front(), (std::vector<uint32_t>{34, 0}));
    EXPECT_EQ(link.blocks.back(), (std::vector<uint32_t>{27, 0}));
    EXPECT_EQ(clock.now, c.ms);
    EXPECT_EQ(Texts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    ASSERT_NE(dialogs.lastProgress, nullptr);
    EXPECT_EQ(dialogs.lastProgress->visible, c.text != nullptr);
    EXPECT_EQ(dialogs.lastProgress->caption, "Programming FLASH EPROM ... Please Wait !");
  }
  driver.SetLink(nullptr);
}

// USB flash programming word by word (the packet's byte count taken off the first word): the
// data stop, the erases, a ".bin" primary raw in 48-byte packets of 32 bytes with each pair
// exchanged, the secondary behind its line count in 48-byte packets of 16 words, the data restart;
// a text primary in packets of its own size and the sector-2 mark. A folder whose name holds
// ".bin" does not make a text file raw.
TEST_F(DriverTest, UsbFlashProgrammingWordByWord)
{
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);
  std::string primary;
  for (int i = 0; i < 34; ++i) primary += static_cast<char>(i);
  Write("Firmware/main.bin", primary);
  std::string secondary;
  for (int i = 0; i < 18; ++i) secondary += FormatC("%x\n", 0x100 + i);
  Write("Firmware/second.hex", secondary);
  const std::filesystem::path binFolder = folder / "fw.bin";
  std::filesystem::create_directories(binFolder / "Firmware");
  std::ofstream(binFolder / "Firmware" / "main.hex") << "1\n2\n3\n";
  std::ofstream(binFolder / "Firmware" / "second.hex") << secondary;
  const std::string keptFolder = g_programFolder;

  auto program = [](uint32_t address, uint32_t count, std::vector<uint32_t> data) {
    std::vector<uint32_t> w = {17, 'G', address, count};
    w.insert(w.end(), data.begin(), data.end());
    return w;
  };
  // The 18 secondary words 0x100 .. 0x111, two to a packet word, the first in the low half.
  std::vector<uint32_t> first16, last2 = {0x01110110u};
  for (uint32_t i = 0; i < 16; i += 2) first16.push_back((0x100 + i) | (0x101 + i) << 16);
  using Packets = std::vector<std::vector<uint32_t>>;
  struct Case {
    const char* what;
    std::string programFolder;
    std::function<void()> run;
    Packets sent;
    std::vector<size_t> sizes;  // in words: 12 are 48 bytes
    const char* lastRequest;
  };
  const Case cases[] = {
      {"raw primary in sector 0",
       folder.string() + "/",
       [&] { Slots(driver).ProgramFlash("main.bin", 0, "second.hex", 4, nullptr, 0); },
       {{34, 0},
        {17, 'F', 0x00000},
        {17, 'F', 0x10000},
        {17, 'F', 0x30000},
        {17, 'F', 0x40000},
        {17, 'F', 0x50000},
        // pairs (0, 1) -> 0x0001, (2, 3) -> 0x0203, ..., the last two bytes (32, 33) -> 0x2021
        program(0x00000, 32, SwappedPairs(primary.substr(0, 32))),
        program(0x00020, 2, {0x2021}),
        program(0x40000, 4, {18}),
        program(0x40004, 32, first16),
        program(0x40024, 4, last2),
        {27, 0}},
       {2, 3, 3, 3, 3, 3, 12, 12, 5, 12, 12, 2},
       "out 71 838 9 0"},  // the data restart: command 27, then the control register
      {"text primary in sector 2 below a folder called fw.bin",
       binFolder.string() + "/",
       [&] { EXPECT_EQ(Slots(driver).WriteFlash("main.hex", 2, "second.hex", 5, nullptr, 0), 1); },
       {{17, 'F', 0x20000},
        {17, 'F', 0x30000},
        {17, 'F', 0x50000},
        {17, 'F', 0x60000},
        program(0x20000, 6, {0x00020001u, 0x0003}),
        program(0x50000, 4, {18}),
        program(0x50004, 32, first16),
        program(0x50024, 4, last2),
        program(0x3FFFC, 4, {0x12121212u})},
       {3, 3, 3, 3, 6, 5, 12, 12, 5},
       "out 70 0 20 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::snprintf(g_programFolder, sizeof g_programFolder, "%s", c.programFolder.c_str());
    usb.packets.clear();
    usb.log.clear();
    c.run();
    Packets heads;
    std::vector<size_t> sizes;
    for (std::vector<uint32_t> packet : usb.packets) {
      EXPECT_EQ(packet[0] >> 16, 4 * packet.size());
      packet[0] &= 0xFFFFu;
      sizes.push_back(packet.size());
      heads.push_back(packet.size() > 2 && packet[1] == 'G' ? FlashHead(packet) : packet);
    }
    EXPECT_EQ(heads, c.sent);
    EXPECT_EQ(sizes, c.sizes);
    ASSERT_FALSE(usb.log.empty());
    EXPECT_EQ(usb.log.back(), c.lastRequest);
    EXPECT_EQ(g_viewMode.load(), 0);
  }
  std::snprintf(g_programFolder, sizeof g_programFolder, "%s", keptFolder.c_str());
}

// What the USB flash programming and chip update show: a missing file by its role, and in the
// progress dialog the step it came to (the erase of a sector, the programming of a raw file, the
// chip update's own line).
TEST_F(DriverTest, UsbFlashAndChipUpdateSayWhatTheyDo)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope(dialogs);
  g_progressDlg = CProgressDlg{};
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);
  Write("Firmware/main.bin", "abcd");
  Write("Firmware/main.hex", "1\n");
  Write("Firmware/chip.bin", "\x05");
  struct Case {
    const char* what;
    const char* primary;
    const char* secondary;
    const char* status;  // the progress dialog's line when it ended
    const char* text;
  };
  const Case cases[] = {
      {"primary missing", "none.bin", "second.hex", nullptr,
       "FLASH program aborted: file none.bin (primary) not found"},
      {"raw primary, secondary missing", "main.bin", "none.hex", "Programming main.bin into sector 2...",
       "FLASH program: file none.hex (secondary) not found"},
      // A text primary shows no line of its own: the last erase, of the secondary's second sector.
      {"text primary, secondary missing", "main.hex", "none.hex", "Erasing sector 5",
       "FLASH program: file none.hex (secondary) not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    if (dialogs.lastProgress) dialogs.lastProgress->status.clear();
    Slots(driver).ProgramFlash(c.primary, 2, c.secondary, 4, nullptr, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    if (c.status) {
      ASSERT_NE(dialogs.lastProgress, nullptr);
      EXPECT_EQ(dialogs.lastProgress->status, c.status);
    }
  }
  EXPECT_EQ(driver.UpdateUsbFirmware("chip.bin"), 0);
  ASSERT_NE(dialogs.lastProgress, nullptr);
  EXPECT_EQ(dialogs.lastProgress->status, "Updating USB Controller. Please wait ....");
  EXPECT_FALSE(dialogs.lastProgress->visible);
  CloseUsbDevice();
}

// A text flash file holds one word a line and is programmed line by line: a line that holds no
// word is an early end of the file. The programming stops there with the message and fails, and
// nothing after it goes out (for USB the text primary and the secondary, for FireWire the
// secondary and the tertiary). A last line without its line end is a line.
TEST_F(DriverTest, AFlashTextLineWithoutAWordEndsTheWordFormProgrammingAsAnEarlyEnd)
{
  Write("Firmware/main.hex", "1234\nzz\n5678\n");
  Write("Firmware/main.bin", "abcd");
  Write("Firmware/second.hex", "a1b2\nc3d4");
  Write("Firmware/bad.hex", "a1b2\nqq\nc3d4\n");
  Write("main.bin", "abcd");
  Write("second.hex", "a1b2\nc3d4");
  Write("bad.hex", "a1b2\nqq\nc3d4\n");
  Write("third.hex", "1\n2\n");
  WordFormDrivers drivers(clock);
  ConnectUsb(drivers.usb, drivers.usbDriver);
  using Packets = std::vector<std::vector<uint32_t>>;
  // The program packets sent (erases left out), each up to the bytes it announces.
  const auto programmed = [](const Packets& sent) {
    Packets heads;
    for (std::vector<uint32_t> p : sent) {
      p[0] &= 0xFFFFu;  // USB puts the byte count into the high half
      if (p.size() > 2 && p[1] == 'G') heads.push_back(FlashHead(p));
    }
    return heads;
  };
  struct Case {
    const char* what;
    bool usb;
    const char *primary, *secondary, *tertiary;
    int32_t result;
    Packets sent;
  };
  const Case cases[] = {
      {"USB: the text primary's second line", true, "main.hex", "second.hex", nullptr, 0, {}},
      {"USB: the secondary's second line",
       true,
       "main.bin",
       "bad.hex",
       nullptr,
       0,
       {{17, 'G', 0x20000, 4, 0x63646162u}, {17, 'G', 0x40000, 4, 3}}},
      {"USB: a last line without its end",
       true,
       "main.bin",
       "second.hex",
       nullptr,
       1,
       {{17, 'G', 0x20000, 4, 0x63646162u},
        {17, 'G', 0x40000, 4, 2},
        {17, 'G', 0x40004, 4, 0xC3D4A1B2u},
        {17, 'G', 0x3FFFC, 4, 0x12121212u}}},
      {"FireWire: the secondary's second line",
       false,
       "main.bin",
       "bad.hex",
       "third.hex",
       0,
       {{76, 'G', 0x20000, 4, 0x63646162u}, {76, 'G', 0x40000, 4, 3}}},
      {"FireWire: the tertiary's second line",
       false,
       "main.bin",
       "second.hex",
       "bad.hex",
       0,
       {{76, 'G', 0x20000, 4, 0x63646162u},
        {76, 'G', 0x40000, 4, 2},
        {76, 'G', 0x40004, 4, 0xC3D4A1B2u},
        {76, 'G', 0x60000, 4, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drivers.usb.packets.clear();
    drivers.link.blocks.clear();
    boxes.Clear();
    CControllerBase& driver = c.usb ? static_cast<CControllerBase&>(drivers.usbDriver) : drivers.fwDriver;
    EXPECT_EQ(Slots(driver).WriteFlash(c.primary, 2, c.secondary, 4, c.tertiary, 6), c.result);
    EXPECT_EQ(programmed(c.usb ? drivers.usb.packets : drivers.link.blocks), c.sent);
    EXPECT_EQ(Texts(),
              c.result ? std::vector<std::string>{} : std::vector<std::string>{"FLASH: attempting to read past eof"});
  }
  CloseUsbDevice();
}

// The module query tells the main window's status line each step: the wait, the size and the
// table received, or the give-up after 100 rounds.
TEST_F(DriverTest, UsbModuleQuerySaysEachStepOnTheStatusLine)
{
  struct StatusLine : ShellServicesStandIn {
    std::vector<std::string> texts;
    void SetStatusText(const char* text) override { texts.push_back(text); }
  } shell;
  RegisterShellServices(&shell);
  FakeUsb usb;
  CUsbDriver driver(clock);
  ConnectUsb(usb, driver);
  std::vector<uint32_t> reply = {163, 8, 162, 0, 0xAA, 2, 1, 0, 10, 2, 0, 20};
  reply.resize(32, 0);
  struct Case {
    const char* what;
    std::vector<uint32_t> queued;
    int32_t result;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"a table", reply, 0, {"QUERY MASTER, waiting ...", "REPLY_INFOSIZE received.", "REPLY_INFO received."}},
      {"no answer", {}, -2, {"QUERY MASTER, waiting ...", "QUERY MASTER returns -2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    usb.QueueWords(c.queued);
    shell.texts.clear();
    uint32_t table[64] = {};
    EXPECT_EQ(driver.QueryMaster(table), c.result);
    EXPECT_EQ(shell.texts, c.texts);
  }
  RegisterShellServices(nullptr);
  CloseUsbDevice();
}

// Ends a tilted scan with a scan start that the library refused and keeps for its own end of scan.
int32_t RefusedScan(TScanCommand c, float x, float y)
{
  FakeLibrary::Record("acq_def_scan",
                      {FakeLibrary::Word(static_cast<int32_t>(c)), FakeLibrary::Word(x), FakeLibrary::Word(y)});
  return ceBusy;
}

// Flash programming stops the controller's data ([34, 0]) and sets the receive-disabled flag before
// the flash is touched: a reply pass during the programming, at each of its waits, asks the chip
// nothing. At the end the data are enabled again ([27, 0], control register 9) and the next pass
// asks the chip for its waiting bytes as before.
TEST_F(DriverTest, UsbFlashProgrammingReceivesNothingUntilTheDataAreEnabledAgain)
{
  Write("Firmware/main.bin", std::string(34, '\x01'));
  Write("Firmware/second.hex", "1234\n");
  struct PassingClock : CountingClock {
    std::function<void()> duringWait;
    void Sleep(int32_t ms) override
    {
      CountingClock::Sleep(ms);
      if (duringWait) duringWait();
    }
  } passingClock;
  FakeUsb usb;
  CUsbDriver driver(passingClock);
  ConnectUsb(usb, driver);
  usb.announced = 0;  // no reply bytes wait
  usb.log.clear();
  usb.packets.clear();
  const std::string asksWaiting = "in 72 840 0 2";
  std::vector<size_t> packetsAtWait;
  std::vector<std::string> askedDuringWaits;
  passingClock.duringWait = [&] {
    packetsAtWait.push_back(usb.packets.size());
    const size_t before = usb.log.size();
    driver.ProcessReplies();
    askedDuringWaits.insert(askedDuringWaits.end(), usb.log.begin() + static_cast<std::ptrdiff_t>(before),
                            usb.log.end());
    usb.log.resize(before);
  };

  Slots(driver).ProgramFlash("main.bin", 0, "second.hex", 4, nullptr, 0);
  passingClock.duringWait = nullptr;

  ASSERT_FALSE(packetsAtWait.empty());
  EXPECT_EQ(packetsAtWait.front(), 1u) << "the first wait comes right after [34, 0]";
  ASSERT_FALSE(usb.packets.empty());
  EXPECT_EQ(usb.packets.front()[0] & 0xFFFFu, 34u);
  EXPECT_EQ(askedDuringWaits, std::vector<std::string>{}) << "a pass while the flash is programmed reads nothing";
  EXPECT_EQ(usb.packets.back()[0] & 0xFFFFu, 27u);
  ASSERT_FALSE(usb.log.empty());
  EXPECT_EQ(usb.log.back(), "out 71 838 9 0");

  driver.ProcessReplies();
  EXPECT_EQ(usb.log.back(), asksWaiting) << "after the programming a pass reads again";
  CloseUsbDevice();
}

// The end of a tilted scan sends the tip home, PositionTip(0, 0, 1), on the link of the driver
// whose loop read the reply: as [33, 1, 0, 0] in the word form, b 33, b 1, l 0, l 0 on the card.
// The library is told nothing, and a scan start it refused and keeps stays its own.
TEST_F(DriverTest, ATiltedScansEndSendsTheTipHomeOnTheDriversOwnLink)
{
  ControllerLibraryBinding& library = g_libController.Binding();
  void* keptPosition = library.EntryAt(kAcqPositionTip);
  void* keptScan = library.EntryAt(kAcqDefScan);
  library.SetEntry(kAcqPositionTip, reinterpret_cast<void*>(&FakeLibrary::Position));
  library.SetEntry(kAcqDefScan, reinterpret_cast<void*>(&RefusedScan));
  const bool keptRestart = g_endOfFrameRestart;
  g_endOfFrameRestart = true;
  g_libController.DefineScan(1);
  g_endOfFrameRestart = keptRestart;
  g_controllerModel = 200;
  g_bufferTable[0]->tilt_angle_zx = 0.5f;

  FakeUsb usb;
  CUsbDriver usbDriver(clock);
  ConnectUsb(usb, usbDriver);
  CFireWireDriver fw(clock);
  fw.Initialize(nullptr);
  RecordingLink link;
  fw.SetLink(&link);
  CPCLinkDriver pc(clock);
  pc.Initialize(nullptr);
  // [65, direction 1] in the ring, and a pass over it.
  auto endOfScan = [](WordStreamDriver& d) {
    d.RingAppend(65);
    d.RingAppend(1);
    d.ProcessReplies();
  };
  struct Case {
    const char* what;
    std::function<void()> endOfScan;
    std::function<std::vector<uint32_t>()> sent;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"USB",
       [&] {
         usb.packets.clear();
         endOfScan(usbDriver);
       },
       [&] { return usb.packets.size() == 1 ? usb.packets[0] : std::vector<uint32_t>{}; },
       {33u | 16u << 16, 1, 0, 0}},
      {"FireWire",
       [&] {
         link.blocks.clear();
         endOfScan(fw);
       },
       [&] { return link.blocks.size() == 1 ? link.blocks[0] : std::vector<uint32_t>{}; },
       {33, 1, 0, 0}},
      {"PC-link",
       [&] {
         cardPtr->out.clear();
         cardPtr->Queue({65, 0, 1, 0});
         pc.ProcessReplies();
       },
       [&] { return std::vector<uint32_t>(cardPtr->out.begin(), cardPtr->out.end()); },
       {33, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLibrary::calls.clear();
    StoreScanning(1);
    PublishPumpSnapshot();
    c.endOfScan();
    DrainUiCalls();
    EXPECT_EQ(LoadScanning(), 0);
    EXPECT_EQ(c.sent(), c.expected);
    EXPECT_EQ(FakeLibrary::Names(), std::vector<std::string>{});
  }
  fw.SetLink(nullptr);
  g_libController.CancelRefusedScanStart();
  library.SetEntry(kAcqPositionTip, keptPosition);
  library.SetEntry(kAcqDefScan, keptScan);
  g_controllerModel = 0;
}

TEST_F(DriverTest, AFireWireReplyBlockGivesAtMostTwentySevenWords)
{
  // The block announces 40 words but holds 27: only those reach the ring. A scan line heads it,
  // too short to be taken, so the words stay to be counted.
  struct OneBlock : CFireWireDriver::Link {
    int reads = 0;
    int32_t SendBlock(const uint32_t*, int32_t) override { return 0; }
    int32_t ReadBlock(uint8_t* data, int32_t bytes, uint32_t, uint32_t, int32_t) override
    {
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

// Before it tests for a whole scan line the FireWire loop refills the ring up to ten times: each
// block here brings 27 words, the first the line's head, every other word 66 (a frame-complete
// reply once the line is taken). A line of 540 points needs more than 274 words: 27 + 10 x 27 =
// 297 take it; one of 594 needs more than 301 and waits, its 297 words in the ring.
TEST_F(DriverTest, TheFireWireLoopRefillsUpToTenTimesBeforeAScanLine)
{
  struct Blocks : CFireWireDriver::Link {
    int reads = 0;
    int32_t points = 0;
    int32_t SendBlock(const uint32_t*, int32_t) override { return 1; }
    int32_t ReadBlock(uint8_t* data, int32_t bytes, uint32_t, uint32_t, int32_t) override
    {
      if (bytes < 112) return 0;
      std::vector<uint32_t> words(28, 66u);
      words[0] = 27;
      if (reads++ == 0) words[1] = 38, words[2] = 0, words[3] = 0, words[4] = static_cast<uint32_t>(points);
      std::memcpy(data, words.data(), 112);
      return 1;
    }
  };
  struct Case {
    int32_t points;
    bool taken;
    int32_t waiting;  // words left in the ring after the pass
  };
  for (const Case& c : {Case{540, true, 0}, Case{594, false, 297}}) {
    SCOPED_TRACE(c.points);
    g_viewMode = 0;
    Blocks link;
    link.points = c.points;
    BufferRecord& cur = *g_bufferTable[g_currentBuffer];
    cur.samples_x = c.points;
    cur.samples[1] = 0;
    CFireWireDriver driver(clock);
    driver.Initialize(nullptr);
    driver.SetLink(&link);
    PublishPumpSnapshot();
    driver.ProcessReplies();
    DrainUiCalls();
    EXPECT_EQ(link.reads, 11);
    EXPECT_EQ(driver.RingWaiting(), c.waiting);
    EXPECT_EQ(cur.samples[1], c.taken ? 66 : 0) << "the line's second sample, the low half of its first word";
    EXPECT_EQ(g_viewMode.load(), 0);
    driver.SetLink(nullptr);
  }
}

// The pump of the acquisition thread, counting its passes.
class CountingPump : public CControllerBase {
 public:
  void ProcessReplies() override
  {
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
      : op(std::move(op)), result(result), finishedOnUi(finishedOnUi)
  {}
  int32_t Run() override { return op(); }
  void Finished(int32_t code) override
  {
    result = code;
    finishedOnUi = OnUiThread();
  }
  std::function<int32_t()> op;
  int32_t& result;
  bool& finishedOnUi;
};

// The counting pump made current and pumping on the acquisition thread while this lives.
struct PumpingThread {
  PumpingThread() : previous(g_controller)
  {
    g_controller = &pump;
    g_acquisitionRunning = 1;
    StartAcquisitionThread();
  }
  ~PumpingThread()
  {
    StopAcquisitionThread();
    g_controller = previous;
  }
  CountingPump pump;
  CControllerBase* previous;
};

// Waits until `done` holds; false after thirty seconds, a guard that no loaded sanitizer run reaches.
bool WaitFor(const std::function<bool()>& done)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

TEST_F(DriverTest, FlashAndFirmwareWorkRunOffTheUiThreadWhileThePumpRests)
{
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
         Slots(d).ProgramFlash("main.bin", 2, "second.hex", 4, nullptr, 0);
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

// USB flash programming called by itself (no firmware work around it): the pump rests from the
// data stop until the data restart's register write is done, and goes on afterwards. The chip
// lingers after the restart command and the pump is brisk, so a pump let go before that write
// would get passes in.
TEST_F(DriverTest, UsbFlashProgrammingKeepsThePumpRestingUntilItsDataAreEnabledAgain)
{
  TestDialogService dialogs;
  ScopedDialogService dialogScope(dialogs);
  g_progressDlg = CProgressDlg{};
  Write("Firmware/main.bin", std::string(64, '\x01'));
  Write("Firmware/second.hex", "1234\n5678\n");
  SetSlowestAcquisitionPoll(std::chrono::milliseconds(2));
  {
    PumpingThread running;
    CountingPump& pump = running.pump;
    ASSERT_TRUE(WaitFor([&] { return pump.passes.load() > 0; }));
    FakeUsb usb;
    CUsbDriver driver(clock);
    ConnectUsb(usb, driver);
    usb.log.clear();
    usb.lingerAfterRestartMs = 30;
    usb.watchedPasses = &pump.passes;
    usb.watchedInPass = &pump.inPass;
    Slots(driver).ProgramFlash("main.bin", 2, "second.hex", 4, nullptr, 0);
    usb.watchedPasses = nullptr;
    EXPECT_EQ(usb.log.back(), "out 71 838 9 0") << "the data restart's register write comes last";
    // Requests 0 and 1 send the data stop [34, 0] before the pump is asked to rest.
    ASSERT_GT(usb.seen.size(), 3u);
    for (size_t i = 2; i < usb.seen.size(); ++i) {
      EXPECT_EQ(usb.seen[i].passes, usb.seen[2].passes) << "request " << i << " met a pass begun since the rest";
      EXPECT_FALSE(usb.seen[i].inPass) << "request " << i;
    }
    const int after = pump.passes.load();
    EXPECT_TRUE(WaitFor([&] { return pump.passes.load() > after; })) << "the pump goes on afterwards";
    CloseUsbDevice();
  }
  SetSlowestAcquisitionPoll(kSlowestAcquisitionPoll);
}

TEST_F(DriverTest, PausesNestAndAPassIsAcknowledgedBeforeThePauseReturns)
{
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

// A meter reply in the word form: the code, the 27 meter words, 25 scope words and the count;
// `fill` sets the 53 words after the code.
std::vector<uint32_t> Meter(const std::function<void(uint32_t*)>& fill)
{
  std::vector<uint32_t> w(54, 0);
  w[0] = 39;
  fill(w.data() + 1);
  return w;
}

// The USB reply loop against the fake chip: what each reply leaves in the program and tells the
// windows. Replies travel in whole 128-byte blocks; the rest of a block is scan-state replies that
// repeat the state the program has and an empty answer header, which change nothing.
class UsbReplyTest : public DriverTest {
 protected:
  void SetUp() override
  {
    DriverTest::SetUp();
    ConnectUsb(usb, driver);
    page = std::make_unique<SpectroscopyPage>();
    ec = std::make_unique<SpectroscopyPage>();
    g_spectroscopyPages[0] = page.get();
    g_spectroscopyPages[1] = ec.get();
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage,
                             [&](const PrivateMessage& m) { spsMessages.push_back(m); });
    SetPrivateMessageHandler(PrivateMessageTarget::ElectrochemistryPage,
                             [&](const PrivateMessage& m) { ecMessages.push_back(m); });
    SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow,
                             [&](const PrivateMessage& m) { approachMessages.push_back(m); });
    keptSettings = g_scanSettings;
  }
  void TearDown() override
  {
    for (auto target : {PrivateMessageTarget::PointSpectroscopyPage, PrivateMessageTarget::ElectrochemistryPage,
                        PrivateMessageTarget::BufferAssignWindow})
      SetPrivateMessageHandler(target, nullptr);
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
    g_scanSettings = keptSettings;
    CloseUsbDevice();
    DriverTest::TearDown();
  }
  // One pass over the replies, padded to whole blocks, and the UI thread's share of it.
  void Pass(std::vector<uint32_t> words)
  {
    PublishPumpSnapshot();  // as the UI thread does before the worker pumps
    const uint32_t state = static_cast<uint32_t>(LoadScanning());
    if (words.size() % 2 != 0) words.insert(words.end(), {160, 0, 0});
    while (words.size() % 32 != 0) {
      words.push_back(35);
      words.push_back(state);
    }
    usb.QueueWords(words);
    driver.ProcessReplies();
    EXPECT_EQ(driver.RingWaiting(), 0);
    DrainUiCalls();
  }
  FakeUsb usb;
  CUsbDriver driver{clock};
  std::unique_ptr<SpectroscopyPage> page, ec;
  std::vector<PrivateMessage> spsMessages, ecMessages, approachMessages;
  ScanSettings keptSettings;
};

TEST_F(UsbReplyTest, SlowPointsWithAtomTrackingBecomePixelsOfTheCurrentBuffer)
{
  page->sweepRunning = 1;
  page->slowSweep = 1;
  g_scanSettings.atomtrack_on = 1;
  BufferRecord& b = *g_bufferTable[0];
  b.calibration.values[19] = 0.0f;  // k = 1,048,575
  b.range_x = b.range_y = 1000.0f;
  b.start_x = 100.0f, b.length_x = 100.0f, b.samples_x = 256;
  b.start_y = 0.0f, b.length_y = 50.0f, b.samples_y = 128;
  // x: origin trunc(k x 100 / 1000) = 104857; (629145 - 104857) x 256 / k = 128.0001 -> 128.
  // y: 2,000,000 x 128 / (k x 500 / 1000) = 488 -> limited to 128: wParam 99.
  // Second point: (367001 - 104857) x 256 / k = 64.00006 -> 64; 262144 x 128 / 524287.5 -> 64.
  Pass({24, 7, 5, 9, 11, 629145, 2000000, 24, 8, 6, 9, 11, 367001, 262144});
  ASSERT_EQ(spsMessages.size(), 2u);
  EXPECT_EQ(spsMessages[0].wParam, 99);
  EXPECT_EQ(std::vector<int32_t>(spsMessages[0].slowPoint, spsMessages[0].slowPoint + 6),
            (std::vector<int32_t>{7, 5, 0, 128, 0, 0}));
  EXPECT_EQ(spsMessages[1].wParam, 1);
  EXPECT_EQ(std::vector<int32_t>(spsMessages[1].slowPoint, spsMessages[1].slowPoint + 6),
            (std::vector<int32_t>{8, 6, 0, 64, 0, 0}));
  EXPECT_EQ(ReadMeterState().values[4], 64.0f) << "meter value 4 takes the row";

  // With Parameter_19 set k is 524,287.5: origin trunc(52428.75) = 52428; 262144 x 256 / k = 128;
  // 131072 x 128 / (k x 500 / 1000) = 64.
  b.calibration.values[19] = 1.0f;
  Pass({24, 1, 2, 3, 4, 314572, 131072});
  ASSERT_EQ(spsMessages.size(), 3u);
  EXPECT_EQ(spsMessages[2].wParam, 1);
  EXPECT_EQ(spsMessages[2].slowPoint[3], 128);
  EXPECT_EQ(ReadMeterState().values[4], 64.0f);

  // Atom tracking off: words 4 and 5 cleared, the rest as they came, meter value 4 untouched.
  g_scanSettings.atomtrack_on = 0;
  Pass({24, 1, 2, 3, 4, 5, 6});
  ASSERT_EQ(spsMessages.size(), 4u);
  EXPECT_EQ(spsMessages[3].wParam, 1);
  EXPECT_EQ(std::vector<int32_t>(spsMessages[3].slowPoint, spsMessages[3].slowPoint + 6),
            (std::vector<int32_t>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(ReadMeterState().values[4], 64.0f);

  // No slow sweep on that page: the sweeping electrochemistry page gets the point as it came.
  g_scanSettings.atomtrack_on = 1;
  page->slowSweep = 0;
  ec->sweepRunning = 1;
  Pass({24, 1, 2, 3, 4, 629145, 2000000});
  EXPECT_EQ(spsMessages.size(), 4u);
  ASSERT_EQ(ecMessages.size(), 1u);
  EXPECT_EQ(ecMessages[0].wParam, 1);
  EXPECT_EQ(std::vector<int32_t>(ecMessages[0].slowPoint, ecMessages[0].slowPoint + 6),
            (std::vector<int32_t>{1, 2, 3, 4, 629145, 2000000}));
}

// Only the row's limit is told with wParam 99; a column pushed past the buffer, or a row axis of
// no range or length, leaves the point's wParam at 1.
TEST_F(UsbReplyTest, OnlyTheRowsOwnLimitSendsTheTrackedPointWith99)
{
  struct Case {
    const char* what;
    uint32_t xWord, yWord;
    float rangeY, lengthY;
    int32_t column, row, wParam;
  };
  // k = 1,048,575, X range 1000, start 100, length 100, 256 samples: origin trunc(104857.5) = 104857.
  // x 2,000,000: (2,000,000 - 104,857) x 256 / k = 462.7 -> limited to 256; x 629,145 -> 128.
  // Y start 0, length 50, 128 samples, range 1000: y 262,144 x 128 / (k x 500 / 1000) = 64.0;
  // y 2,000,000 -> 488.3, limited to 128. A Y range or length of 0 gives row 0.
  const Case cases[] = {
      {"column limited, row inside", 2000000, 262144, 1000.0f, 50.0f, 256, 64, 1},
      {"column limited, no Y range", 2000000, 262144, 0.0f, 50.0f, 256, 0, 1},
      {"column limited, no Y length", 2000000, 262144, 1000.0f, 0.0f, 256, 0, 1},
      {"column inside, row limited", 629145, 2000000, 1000.0f, 50.0f, 128, 128, 99},
  };
  page->sweepRunning = 1;
  page->slowSweep = 1;
  g_scanSettings.atomtrack_on = 1;
  BufferRecord& b = *g_bufferTable[0];
  b.calibration.values[19] = 0.0f;
  b.range_x = 1000.0f;
  b.start_x = 100.0f, b.length_x = 100.0f, b.samples_x = 256;
  b.start_y = 0.0f, b.samples_y = 128;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.range_y = c.rangeY;
    b.length_y = c.lengthY;
    spsMessages.clear();
    Pass({24, 1, 2, 3, 4, c.xWord, c.yWord});
    ASSERT_EQ(spsMessages.size(), 1u);
    EXPECT_EQ(spsMessages[0].wParam, c.wParam);
    EXPECT_EQ(spsMessages[0].slowPoint[3], c.column);
    EXPECT_EQ(ReadMeterState().values[4], static_cast<float>(c.row));
  }
}

TEST_F(UsbReplyTest, AFastCurveIsStoredAndAnnouncedOnceAllItsWordsWait)
{
  page->sweep.command = 1;
  page->sweep.inputChannel = '2';
  page->scaleFactors[kFirstInputControl] = 0.5f;  // another input than the current: counts x 2
  page->data_channels = 4;
  // [26, source 3, count 4, tip x 17, tip y 19, samples 10, -20, 30, 8 low half first]
  const std::vector<uint32_t> curve = {26, 3, 4, 17, 19, 0xFFEC000Au, 0x0008001Eu};
  // Seven words are exactly 4 / 2 + 4 + 1: one fewer waits for a later pass.
  for (uint32_t w : std::vector<uint32_t>(curve.begin(), curve.end() - 1)) driver.RingAppend(w);
  usb.QueueWords({});
  driver.ProcessReplies();
  DrainUiCalls();
  EXPECT_EQ(driver.RingWaiting(), 6);
  EXPECT_TRUE(spsMessages.empty());
  driver.RingReset();
  Pass(curve);
  const SpectroscopyPoint* p = page->buffers[3].points;
  const float y[4] = {20.0f, -40.0f, 60.0f, 16.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p[i].y, y[i]) << i;
  EXPECT_EQ(page->sweep.curvePending[3], 1);
  EXPECT_EQ(page->bufferInfo[3].acq_tip_pos_x, 17);
  EXPECT_EQ(page->bufferInfo[3].acq_tip_pos_y, 19);
  DrainUiCalls();
  ASSERT_EQ(spsMessages.size(), 1u);
  EXPECT_EQ(spsMessages[0].wParam, 0);
  EXPECT_EQ(spsMessages[0].lParam, 3);
}

TEST_F(UsbReplyTest, MeterKeepsTheEsdVoltageWithoutTheForceSetpointAndTakesItsCount)
{
  BufferRecord& b = *g_bufferTable[0];
  b.op_mode = 'A';
  b.sub_mode = 'M';  // AC-AFM: the pump would hand the amplitude word to the force set-point
  PublishPumpSnapshot();
  ControlServicesStandInObject().ClearCalls();
  const float esd = 0.75f;
  auto meter = [&](int32_t approach, int32_t servo, int32_t count) {
    return Meter([&](uint32_t* m) {
      for (int i = 2; i < 14; ++i) m[i] = static_cast<uint32_t>(i * 10);
      m[19] = static_cast<uint32_t>(servo);
      m[20] = static_cast<uint32_t>(approach);
      std::memcpy(&m[21], &esd, 4);
      m[52] = static_cast<uint32_t>(count);
    });
  };
  g_acAmplitudeChanged = 0;
  Pass(meter(4, 1, 1000));
  const MeterState m = ReadMeterState();
  EXPECT_EQ(m.values[4], 60.0f);
  EXPECT_EQ(m.acAmplitude, esd);
  EXPECT_EQ(g_acAmplitudeChanged.load(), 1) << "the ESD approach page sees the new voltage";
  EXPECT_EQ(ControlServicesStandInObject().CallCount("StoreForceSetpoint"), 0);
  EXPECT_FLOAT_EQ(g_timeConstant.load(), 1000 * 0.07272f) << "no scan: the count sets the time constant";
  EXPECT_EQ(g_approachState.load(), 4);
  ASSERT_EQ(approachMessages.size(), 1u);
  EXPECT_EQ(approachMessages[0].wParam, 0);
  EXPECT_EQ(approachMessages[0].lParam, 1);
  EXPECT_EQ(approachMessages[0].approachState, 4);
  EXPECT_EQ(ControlServicesStandInObject().CallCount("UpdateStartButtons"), 1) << "the servo byte changed";

  // While scanning the count gives the scan progress; the same state and servo byte tell nothing.
  StoreScanning(1);
  const float timeConstant = g_timeConstant.load();
  Pass(meter(4, 1, 500));
  EXPECT_FLOAT_EQ(ReadMeterState().scanProgress, 15625.0f / 500);
  EXPECT_EQ(g_timeConstant.load(), timeConstant);
  EXPECT_EQ(approachMessages.size(), 1u);
  EXPECT_EQ(ControlServicesStandInObject().CallCount("UpdateStartButtons"), 1);
  StoreScanning(0);
}

// A USB frame-complete reply raises g_frameComplete for the end-of-frame step.
TEST_F(UsbReplyTest, AFrameCompleteRaisesTheFlag)
{
  g_frameComplete = 0;
  Pass({66});
  EXPECT_EQ(g_frameComplete.load(), 1);
  EXPECT_EQ(g_bufferTable[g_currentBuffer]->frame_complete, 1);
  g_frameComplete = 0;
}

TEST_F(UsbReplyTest, HardwareInformationTakesTheFrequencyAndTheBoards)
{
  struct AuxTool : ShellServicesStandIn {
    std::vector<bool> shown;
    void SetAuxIoToolAvailable(bool on) override { shown.push_back(on); }
  } shell;
  RegisterShellServices(&shell);
  Pass({47, FloatWord(40.0f), 2});
  EXPECT_EQ(g_hardwareInfo.received, 1);
  EXPECT_EQ(g_hardwareInfo.frequency, 40.0f);
  EXPECT_EQ(g_hardwareInfo.interfaceBoard, 0);
  EXPECT_EQ(g_hardwareInfo.auxiliaryBoard, 1);
  EXPECT_EQ(shell.shown, std::vector<bool>{true});
  EXPECT_EQ(g_deferredAction.action, 13);
  RegisterShellServices(nullptr);
}

// The FireWire loop on its empty link: the words are put into the ring as a link would, and each
// pass's failed read adds nothing to them.
// After a scan-state, scan-prepared or end-of-scan reply the word-form loop refreshes the start
// buttons and the rest of the pump's end-of-pass work, but neither the caption nor the
// cross-section window; both loops, USB and FireWire, alike.
TEST_F(DriverTest, WordFormStateRepliesRefreshWithoutTheCaptionOrTheCrossSection)
{
  struct Case {
    const char* name;
    int32_t scanning;  // before the reply
    std::vector<uint32_t> words;
  };
  const Case cases[] = {
      {"scan state", 0, {35, 1}},
      {"scan prepared", 0, {64, 0}},
      {"end of scan", 1, {65, 0}},
  };
  for (const bool usbRules : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (usbRules ? " (USB)" : " (FireWire)"));
      RecordingWordDriver d(clock, usbRules);
      StoreScanning(c.scanning);
      g_bufferTable[g_currentBuffer]->scan_dir = 0;  // a prepared scan keeps its direction
      g_deferredAction.action = 0;
      ControlServicesStandInObject().ClearCalls();
      AnalysisServicesStandInObject().ClearCalls();
      PublishPumpSnapshot();
      for (uint32_t w : c.words) d.RingAppend(w);
      d.Pass(usbRules);
      DrainUiCalls();
      EXPECT_EQ(d.RingWaiting(), 0);
      EXPECT_EQ(ControlServicesStandInObject().CallCount("UpdateStartButtons"), 1);
      EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 0);
      EXPECT_NE(g_deferredAction.action, 4);
    }
  }
  StoreScanning(0);
}

class FireWireReplyTest : public DriverTest {
 protected:
  void SetUp() override
  {
    DriverTest::SetUp();
    driver.Initialize(nullptr);
    page = std::make_unique<SpectroscopyPage>();
    g_spectroscopyPages[0] = page.get();
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage,
                             [&](const PrivateMessage& m) { messages.push_back(m); });
    SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow,
                             [&](const PrivateMessage& m) { messages.push_back(m); });
    keptSettings = g_scanSettings;
  }
  void TearDown() override
  {
    SetPrivateMessageHandler(PrivateMessageTarget::PointSpectroscopyPage, nullptr);
    SetPrivateMessageHandler(PrivateMessageTarget::BufferAssignWindow, nullptr);
    g_spectroscopyPages[0] = nullptr;
    g_scanSettings = keptSettings;
    DriverTest::TearDown();
  }
  void Pass(const std::vector<uint32_t>& words)
  {
    PublishPumpSnapshot();  // as the UI thread does before the worker pumps
    for (uint32_t w : words) driver.RingAppend(w);
    driver.ProcessReplies();
    EXPECT_EQ(driver.RingWaiting(), 0);
    DrainUiCalls();
  }
  CFireWireDriver driver{clock};
  std::unique_ptr<SpectroscopyPage> page;
  std::vector<PrivateMessage> messages;
  ScanSettings keptSettings;
};

TEST_F(FireWireReplyTest, HardwareInformationSetsOnlyTheClockAndAFrameLeavesTheFlag)
{
  struct AuxTool : ShellServicesStandIn {
    int calls = 0;
    void SetAuxIoToolAvailable(bool) override { ++calls; }
  } shell;
  RegisterShellServices(&shell);
  g_hardwareInfo.interfaceBoard = g_hardwareInfo.auxiliaryBoard = 1;
  // 256 points there and back at 1 line/s with 40 MHz: half of 1e6 / (512 x 40) = 24.4 a point.
  g_bufferTable[0]->samples_x = 256;
  g_bufferTable[0]->line_freq = 1.0f;
  g_bufferTable[0]->calibration.values[kCalHysteresisX] = 0.0f;
  g_scanSettings.OverscanXPrcnt = 0.0f;
  g_scanSettings.smooth_scan = 1;
  Pass({47, FloatWord(40.0f)});
  EXPECT_EQ(g_hardwareInfo.frequency, 40.0f);
  EXPECT_EQ(g_pointCounts.smoothing, 24) << "the scan values follow the new clock";
  EXPECT_EQ(g_hardwareInfo.interfaceBoard, 1);
  EXPECT_EQ(g_hardwareInfo.auxiliaryBoard, 1);
  EXPECT_EQ(shell.calls, 0) << "the Aux IO tool stays as it is";
  RegisterShellServices(nullptr);

  for (int b = 0; b < 4; ++b) g_bufferTable[b]->partial_data = 1;
  Pass({66});
  EXPECT_EQ(g_frameComplete.load(), 0);
  EXPECT_EQ(g_bufferTable[0]->frame_complete, 1);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(g_bufferTable[b]->partial_data, 0) << b;
}

// A meter reply's approach state, the current buffer's mode letter, and the text shown (or none).
struct ApproachCase {
  char mode;
  int32_t state;
  const char* text;
};

TEST_F(FireWireReplyTest, TheLoopShowsApproachEventsItself)
{
  const ApproachCase cases[] = {
      {'S', 6, "TIP CRASH DETECTED - unable to advance any further"},
      {'S', 7, "ESD RAMP DONE - NO TUNNEL CURRENT DETECTED"},
      {'A', 6, "FORCE LIMIT EXCEEDED - unable to advance any further"},
      {'S', 9, "ACQUISITION DSP TIME LIMIT EXCEEDED"},
      {'S', 4, "TUNNEL POSITION REACHED - SERVO ACTIVE"},
      {'A', 8, "FORCE SETPOINT REACHED - SERVO ACTIVE"},
      {'S', 2, nullptr},
  };
  g_scanSettings.apr_autostart = 0;
  g_scanSettings.apr_switch_d = 0;
  // Each case changes the approach state, which makes it an event.
  for (const ApproachCase& c : cases) {
    g_bufferTable[0]->op_mode = c.mode;
    boxes.Clear();
    ControlServicesStandInObject().ClearCalls();
    Pass(Meter([&](uint32_t* m) { m[20] = static_cast<uint32_t>(c.state); }));
    EXPECT_EQ(Texts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{}) << c.state;
    EXPECT_EQ(ControlServicesStandInObject().CallCount("ShowApproachState"), 1) << c.state;
    EXPECT_EQ(ControlServicesStandInObject().CallCount("StartScan"), 0);
  }
  EXPECT_TRUE(messages.empty()) << "no approach message goes to the Buffer Assignment window";

  // With automatic start the engaged servo brings the Scan page up and starts a scan instead.
  g_scanSettings.apr_autostart = 1;
  boxes.Clear();
  ControlServicesStandInObject().ClearCalls();
  Pass(Meter([&](uint32_t* m) { m[20] = 8; }));
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(ControlServicesStandInObject().CallCount("ShowScanPage"), 1);
  EXPECT_EQ(ControlServicesStandInObject().CallCount("StartScan"), 1);
  // The same state again is no event.
  ControlServicesStandInObject().ClearCalls();
  Pass(Meter([&](uint32_t* m) { m[20] = 8; }));
  EXPECT_EQ(ControlServicesStandInObject().CallCount("ShowApproachState"), 0);
}

TEST_F(FireWireReplyTest, PointsAndCurvesAreStoredInThePageAtOnce)
{
  page->sweepRunning = 1;
  page->sweep.command = 1;
  page->sweep.inputChannel = '2';
  page->scaleFactors[kFirstInputControl] = 0.5f;
  page->data_channels = 4;
  page->phases[0].points = 10;
  // [24, buffer 2, point 3, auxiliary, measured 30, image x, image y]: 30 / 0.5 = 60.
  Pass({24, 2, 3, 0, 30, 0, 0});
  EXPECT_FLOAT_EQ(page->buffers[2].points[3].y, 60.0f);
  EXPECT_EQ(page->buffers[2].points[3].valid, 1u);
  // A curve of buffer 3 (not the current one): stored, then completed by the loop itself.
  Pass({26, 3, 4, 17, 19, 0xFFEC000Au, 0x0008001Eu});
  EXPECT_FLOAT_EQ(page->buffers[3].points[1].y, -40.0f);
  EXPECT_EQ(page->sweep.curvePending[3], 0) << "the sweep-complete handling took the curve";
  EXPECT_EQ(page->sweep.sweepCounters[3], 1);
  EXPECT_EQ(page->lastCompletedBuffer, 3);
  DrainUiCalls();
  EXPECT_TRUE(messages.empty()) << "no message to the page";

  // With the point-spectroscopy page at rest, a sweeping electrochemistry page takes the point.
  auto ec = std::make_unique<SpectroscopyPage>();
  ec->sweepRunning = 1;
  ec->scaleFactors[kFirstInputControl] = 0.25f;
  ec->phases[0].points = 10;
  g_spectroscopyPages[1] = ec.get();
  page->sweepRunning = 0;
  Pass({24, 2, 5, 0, 30, 0, 0});
  EXPECT_FLOAT_EQ(ec->buffers[2].points[5].y, 120.0f);  // 30 / 0.25
  EXPECT_EQ(ec->buffers[2].points[5].valid, 1u);
  EXPECT_EQ(page->buffers[2].points[5].valid, 0u);
  g_spectroscopyPages[1] = nullptr;
}

TEST_F(FireWireReplyTest, TheReadyWaitAndTheLinkFaultReport)
{
  // The empty link: the status read fails.
  EXPECT_EQ(driver.WaitControllerReady(), 0);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"wait_for_controller_ready returned fault"});
  boxes.Clear();
  EXPECT_EQ(driver.WaitControllerReady(), 1) << "VIEW mode: at once";
  EXPECT_EQ(clock.now, 0);
  EXPECT_TRUE(Texts().empty());

  struct StatusLink : CFireWireDriver::Link {
    std::vector<int32_t> statuses;  // the last one repeats
    std::vector<uint32_t> addresses;
    int32_t SendBlock(const uint32_t*, int32_t) override { return 0; }
    int32_t ReadBlock(uint8_t* data, int32_t bytes, uint32_t, uint32_t low, int32_t) override
    {
      addresses.push_back(low);
      const int32_t status = statuses[std::min(addresses.size(), statuses.size()) - 1];
      if (bytes >= 4) std::memcpy(data, &status, 4);
      return 1;
    }
  };
  struct Case {
    std::vector<int32_t> statuses;
    int32_t result;
    size_t reads;
    int64_t waited;
    bool fault;
  };
  const Case cases[] = {
      {{0}, 1, 1, 0, false},
      {{3, 1, 0}, 1, 3, 200, false},  // busy twice, 100 ms apart
      {{2}, 0, 101, 10000, false},    // busy for 100 more reads
      {{1, -4}, 0, 2, 100, true},     // a negative status is a fault
  };
  for (const Case& c : cases) {
    StatusLink link;
    link.statuses = c.statuses;
    driver.SetLink(&link);
    g_viewMode = 0;
    boxes.Clear();
    clock.now = 0;
    EXPECT_EQ(driver.WaitControllerReady(), c.result);
    EXPECT_EQ(link.addresses.size(), c.reads);
    EXPECT_EQ(link.addresses.front(), CFireWireDriver::kStatusAddress);
    EXPECT_EQ(clock.now, c.waited);
    EXPECT_EQ(g_viewMode.load(), c.fault ? 1 : 0);
    EXPECT_EQ(Texts().size(), c.fault ? 1u : 0u);
    driver.SetLink(nullptr);
  }

  g_viewMode = 0;
  boxes.Clear();
  driver.retry = 2;
  driver.ReportLinkFault("read block", 0x1F, 0x26, -5);
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(Texts(),
            std::vector<std::string>{"Firewire error Ex: read block\nerror:1f, command:26, retval:fffffffb, retry= 2"});
}

// The PC-link loop against the card: each reply's items are queued as the controller sends them
// (least significant byte first) and one pass reads them.
class LinkBytes {
 public:
  LinkBytes& B(uint8_t v)
  {
    bytes.push_back(v);
    return *this;
  }
  LinkBytes& W(uint16_t v) { return Put(v, 2); }
  LinkBytes& L(int32_t v) { return Put(static_cast<uint32_t>(v), 4); }
  LinkBytes& F(float v) { return Put(FloatWord(v), 4); }
  std::vector<uint8_t> bytes;

 private:
  LinkBytes& Put(uint32_t v, int n)
  {
    for (int k = 0; k < n; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return *this;
  }
};

class ScopeRecorder : public ControlServicesStandIn {
 public:
  bool GetScopeArea(ScopeArea& area) override
  {
    area = {0, 0, 100, 50};
    return true;
  }
  void DrawScopeTrace(const ScopePoint* points, int count, bool erase) override
  {
    traces.push_back({std::vector<std::pair<int, int>>(), erase});
    for (int i = 0; i < count; ++i) traces.back().first.push_back({points[i][0], points[i][1]});
  }
  std::vector<std::pair<std::vector<std::pair<int, int>>, bool>> traces;
};

class PcLinkReplyTest : public DriverTest {
 protected:
  void SetUp() override
  {
    DriverTest::SetUp();
    driver.Initialize(nullptr);
    g_controllerModel = 200;
    page = std::make_unique<SpectroscopyPage>();
    ec = std::make_unique<SpectroscopyPage>();
    g_spectroscopyPages[0] = page.get();
    g_spectroscopyPages[1] = ec.get();
    for (auto target : {PrivateMessageTarget::PointSpectroscopyPage, PrivateMessageTarget::ElectrochemistryPage,
                        PrivateMessageTarget::BufferAssignWindow})
      SetPrivateMessageHandler(target, [&](const PrivateMessage& m) { messages.push_back(m); });
    keptSettings = g_scanSettings;
    ControlServicesStandInObject().ClearCalls();
    AnalysisServicesStandInObject().ClearCalls();
  }
  void TearDown() override
  {
    for (auto target : {PrivateMessageTarget::PointSpectroscopyPage, PrivateMessageTarget::ElectrochemistryPage,
                        PrivateMessageTarget::BufferAssignWindow})
      SetPrivateMessageHandler(target, nullptr);
    g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
    g_scanSettings = keptSettings;
    g_controllerModel = 0;
    DriverTest::TearDown();
  }
  void Pass(const LinkBytes& items)
  {
    PublishPumpSnapshot();
    cardPtr->in.insert(cardPtr->in.end(), items.bytes.begin(), items.bytes.end());
    driver.ProcessReplies();
    DrainUiCalls();
  }
  int Calls(const char* member) { return ControlServicesStandInObject().CallCount(member); }
  CPCLinkDriver driver{clock};
  std::unique_ptr<SpectroscopyPage> page, ec;
  std::vector<PrivateMessage> messages;
  ScanSettings keptSettings;
};

TEST_F(PcLinkReplyTest, CurvesOfBothFormsAreStoredAndCompletedAtOnce)
{
  page->sweep.command = 1;
  page->data_channels = 4;
  for (int i = 0; i < 4; ++i) page->buffers[3].points[i].x = 7.0f;
  g_bufferTable[0]->calibration.values[kCalConversion] = 10.0f;
  g_bufferTable[0]->Prog_inp_gain = 1;  // gain 2
  // Older form: counts x 10 x (1 / 3276.8) / 2; x stays.
  Pass(LinkBytes().B(23).L(3).L(0).L(4).L(65536).L(16384).L(-8192).L(0));
  const float y[4] = {100.0f, 25.0f, -12.5f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(page->buffers[3].points[i].y, y[i], 1e-3) << i;
    EXPECT_EQ(page->buffers[3].points[i].x, 7.0f) << i;
    EXPECT_EQ(page->buffers[3].points[i].valid, 1u) << i;
  }
  EXPECT_EQ(page->sweep.curvePending[3], 0) << "the sweep-complete handling took the curve";
  EXPECT_EQ(page->sweep.sweepCounters[3], 1);
  EXPECT_EQ(page->lastCompletedBuffer, 3);

  // Newer form: as the pump's curve (counts x 2 for another input than the current), tip kept.
  page->sweep.inputChannel = '2';
  page->scaleFactors[kFirstInputControl] = 0.5f;
  Pass(LinkBytes().B(26).B(0).W(5).W(0).W(2).W(17).W(19).W(10).W(static_cast<uint16_t>(-20)));
  EXPECT_FLOAT_EQ(page->buffers[5].points[0].y, 20.0f);
  EXPECT_FLOAT_EQ(page->buffers[5].points[1].y, -40.0f);
  EXPECT_EQ(page->bufferInfo[5].acq_tip_pos_x, 17);
  EXPECT_EQ(page->bufferInfo[5].acq_tip_pos_y, 19);
  EXPECT_EQ(page->sweep.sweepCounters[5], 1);
  EXPECT_TRUE(messages.empty()) << "no message to the page";

  // A stopped sweep drops an older curve and marks the stop.
  page->sweep.command = 0;
  page->sweep.curvePending[3] = 1;
  Pass(LinkBytes().B(23).L(3).L(0).L(1).L(5));
  EXPECT_EQ(page->sweep.command, 255);
  EXPECT_EQ(page->sweep.curvePending[3], 0);
  EXPECT_EQ(page->sweep.sweepCounters[3], 1);
  EXPECT_TRUE(cardPtr->in.empty());
}

TEST_F(PcLinkReplyTest, SlowPointsAreStoredInTheSlowSweepingPage)
{
  // Both pages sweep; the point-spectroscopy page takes the point only while it sweeps slow, else
  // the electrochemistry page takes it. [24, b, buffer 2, point, auxiliary, measured, image x,
  // image y]: the value stored is measured / 0.5.
  for (SpectroscopyPage* p : {page.get(), ec.get()}) {
    p->sweepRunning = 1;
    p->scaleFactors[kFirstInputControl] = 0.5f;
    p->phases[0].points = 10;
  }
  struct Case {
    const char* what;
    int32_t slowSweep;
    SpectroscopyPage* into;
    SpectroscopyPage* passedOver;
    int32_t point, measured;
    float y;
  };
  const Case cases[] = {
      {"slow sweep", 1, page.get(), ec.get(), 3, 30, 60.0f},
      {"fast sweep", 0, ec.get(), page.get(), 4, 40, 80.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page->slowSweep = c.slowSweep;
    Pass(LinkBytes().B(24).B(0).L(2).L(c.point).L(0).L(c.measured).L(0).L(0));
    EXPECT_FLOAT_EQ(c.into->buffers[2].points[c.point].y, c.y);
    EXPECT_EQ(c.into->buffers[2].points[c.point].valid, 1u);
    EXPECT_EQ(c.passedOver->buffers[2].points[c.point].valid, 0u);
  }
  EXPECT_TRUE(messages.empty());
  // An older model's 24 carries nothing: the next byte is the next reply.
  g_controllerModel = 50;
  Pass(LinkBytes().B(24).B(34));
  EXPECT_TRUE(cardPtr->in.empty());
  EXPECT_EQ(g_viewMode.load(), 0);
}

TEST_F(PcLinkReplyTest, TheScopeTraceSpansTheAreaWithTheMonitorsScale)
{
  ScopeRecorder monitor;
  RegisterControlServices(&monitor);
  g_scopeTraceSelector = '2';
  g_scanSettings.scope_mult = 0.1f;
  g_scanSettings.scope_offset = 0.0f;
  g_scopeTrace.drawn = 0;
  // Area 0, 0, 100, 50: k = 49 x 3.0518e-05 / 0.1 = 0.014954, zero line 25; x from 2.0 by
  // 101 / 2 = 50.5. Samples 0, 1000, -1000: y 25, trunc(10.05) = 10, trunc(39.95) = 39.
  Pass(LinkBytes().B(25).B(0).W(0).W(0).W(3).W(0).W(1000).W(static_cast<uint16_t>(-1000)));
  ASSERT_EQ(monitor.traces.size(), 1u);
  EXPECT_FALSE(monitor.traces[0].second);
  EXPECT_EQ(monitor.traces[0].first, (std::vector<std::pair<int, int>>{{2, 25}, {52, 10}}));
  EXPECT_EQ(g_scopeTrace.points[2][0], 103);
  EXPECT_EQ(g_scopeTrace.points[2][1], 39);
  // The older form: longs; the previous trace goes first.
  g_controllerModel = 50;
  Pass(LinkBytes().B(25).L(0).L(0).L(2).L(-2000).L(0));
  ASSERT_EQ(monitor.traces.size(), 3u);
  EXPECT_TRUE(monitor.traces[1].second);
  EXPECT_EQ(monitor.traces[1].first.size(), 1u);
  // -2000: 25 + 29.9 = 54.9, held at 48; x from 2 by 101.
  EXPECT_EQ(monitor.traces[2].first, (std::vector<std::pair<int, int>>{{2, 48}}));
  EXPECT_EQ(g_scopeTrace.points[1][0], 103);
  RegisterControlServices(nullptr);
}

TEST_F(PcLinkReplyTest, MeterRepliesOfBothKinds)
{
  g_bufferTable[0]->op_mode = 'A';
  g_bufferTable[0]->sub_mode = 'M';
  g_bufferTable[0]->Prog_inp_gain = 2;  // gain 4
  g_bufferTable[0]->calibration.values[kCalConversion] = 10.0f;
  g_approachDirection = 1;
  g_acAmplitudeChanged = 0;
  ec->sweep.liveReadings[0] = ec->sweep.liveReadings[1] = -1.0f;
  // 39: b, s, z, four values, two monitors, readout, Z-offset flag, spare, servo, approach 21, ESD,
  // Z offset, line, tip x, tip y, second state, count.
  Pass(LinkBytes()
           .B(39)
           .B(0)
           .L(3277 * 4)
           .L(32768)
           .L(11)
           .L(12)
           .L(13)
           .L(14)
           .L(21)
           .L(22)
           .F(1.5f)
           .W(1)
           .W(0)
           .W(1)
           .W(21)
           .F(0.75f)
           .F(3.5f)
           .L(40)
           .L(5)
           .L(6)
           .W(2)
           .L(1000));
  MeterState m = ReadMeterState();
  EXPECT_EQ((std::vector<float>(m.values, m.values + 5)), (std::vector<float>{11, 12, 13, 14, 3277 * 4}));
  EXPECT_EQ(m.ecMonitor[0], 21.0f);
  EXPECT_EQ(m.ecMonitor[1], 22.0f);
  // The electrochemistry page's read-outs show the two monitor longs.
  EXPECT_EQ(ec->sweep.liveReadings[0], 21.0f);
  EXPECT_EQ(ec->sweep.liveReadings[1], 22.0f);
  EXPECT_EQ(m.readout, 1.5f);
  EXPECT_NEAR(m.servoInputVoltage, 3277 * 4 / 3276.8 / 4, 1e-5);
  EXPECT_NEAR(m.servoSignal, 10.0 * 3277 / 3276.8, 1e-4);
  EXPECT_NEAR(m.zVoltage, 0.0, 1e-5);
  EXPECT_EQ(m.controllerLine, 40);
  EXPECT_EQ(m.tipX, 5);
  EXPECT_EQ(m.tipY, 6);
  EXPECT_EQ(m.secondState, 2);
  EXPECT_EQ(g_approachState.load(), 1) << "21 maps to 1";
  EXPECT_EQ(g_approachDirection.load(), 1);
  EXPECT_EQ(m.acAmplitude, 0.75f);
  EXPECT_EQ(g_acAmplitudeChanged.load(), 1);
  EXPECT_EQ(Calls("StoreForceSetpoint"), 0);
  EXPECT_FLOAT_EQ(g_timeConstant.load(), 1000 * 0.07272f);
  for (int b = 0; b < MaxBuffers; ++b) EXPECT_EQ(g_bufferTable[b]->z_bias, 3.5f) << b;
  EXPECT_GE(Calls("UpdateSignalMonitor"), 1);
  // The servo byte changed: the refresh, without the caption redraw and the cross-section.
  EXPECT_EQ(Calls("UpdateStartButtons"), 2) << "the refresh and the approach event";
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 0);
  EXPECT_NE(g_deferredAction.action, 4);
  EXPECT_TRUE(messages.empty()) << "the approach event is the loop's own";
  EXPECT_EQ(Calls("ShowApproachState"), 1);

  // 32 of an older model: bytes for the states, kept as they come; no meter values, no ESD.
  g_controllerModel = 50;
  ControlServicesStandInObject().ClearCalls();
  ec->sweep.liveReadings[0] = -1.0f;
  StoreScanning(1);
  Pass(LinkBytes().B(32).L(100).L(0).F(2.5f).B(0).B(0).B(1).B(21).F(0.0f).L(41).L(7).L(8).B(3).L(500));
  m = ReadMeterState();
  EXPECT_EQ((std::vector<float>(m.values, m.values + 5)), (std::vector<float>{11, 12, 13, 14, 100}));
  EXPECT_EQ(m.ecMonitor[0], 21.0f);
  EXPECT_EQ(ec->sweep.liveReadings[0], -1.0f) << "32 carries no monitor values";
  EXPECT_EQ(g_approachState.load(), 21) << "32 keeps the state as it comes";
  EXPECT_EQ(m.acAmplitude, 0.75f);
  EXPECT_EQ(m.secondState, 3);
  EXPECT_FLOAT_EQ(m.scanProgress, 15625.0f / 500);
  EXPECT_EQ(g_bufferTable[3]->z_bias, 3.5f) << "no Z-offset flag";
  EXPECT_EQ(Calls("UpdateStartButtons"), 1) << "only the approach event: the servo byte stayed";
  EXPECT_TRUE(cardPtr->in.empty());
  StoreScanning(0);
}

TEST_F(PcLinkReplyTest, ApproachEventsInTheLinksWords)
{
  const ApproachCase cases[] = {
      {'S', 6, "TIP CRASH DETECTED - CAN NOT ADVANCE ANY FURTHER"},
      {'A', 7, "ESD RAMP DONE - NO TUNNEL CURRENT DETECTED"},
      {'A', 6, "FORCE LIMIT EXCEEDED - CAN NOT ADVANCE ANY FURTHER"},
      {'S', 9, "TIME LIMIT EXCEEDED"},
      {'S', 4, "TUNNEL POSITION REACHED - SERVO ACTIVE"},
      {'A', 8, "FORCE SETPOINT REACHED - SERVO ACTIVE"},
      {'S', -5, nullptr},  // a negative state reads as its absolute value: the approach done
  };
  g_scanSettings.apr_autostart = 0;
  g_scanSettings.apr_switch_d = 0;
  for (const ApproachCase& c : cases) {
    g_bufferTable[0]->op_mode = c.mode;
    boxes.Clear();
    Pass(LinkBytes()
             .B(39)
             .B(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .F(0)
             .W(0)
             .W(0)
             .W(0)
             .W(static_cast<uint16_t>(c.state))
             .F(0)
             .F(0)
             .L(0)
             .L(0)
             .L(0)
             .W(0)
             .L(0));
    EXPECT_EQ(Texts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{}) << c.state;
  }
  EXPECT_EQ(g_approachState.load(), 5);
  EXPECT_EQ(Calls("ShowApproachState"), 7);
}

// The servo engaged (4, 8): the ESD voltage again on output 6 when the ESD page is shown and
// keeps a voltage, then the current buffer's bias settings on the driver's own link; the approach
// done (5): the high voltage off with a motor device (2, 3, 6). The card is the current
// controller here, so what the event sends is what the card takes.
TEST_F(PcLinkReplyTest, TheEngagedServoSendsTheBiasAgainAndADoneMotorApproachTurnsTheHighVoltageOff)
{
  struct Windows : ControlServicesStandIn {
    bool esdShown = false;
    FakeCard* card = nullptr;
    std::vector<size_t> esdAt;  // the bytes the card had taken when the ESD voltage was set
    bool IsEsdPageVisible() override { return esdShown; }
    void ReapplyEsdVoltage() override { esdAt.push_back(card->out.size()); }
  } windows;
  windows.card = cardPtr;
  RegisterControlServices(&windows);
  g_controller = &driver;
  const ApproachParameters keptApproach = g_approachParameters[0];
  const float keptEsd = g_dacOutputVolts[6];
  BufferRecord& b = *g_bufferTable[0];
  b.op_mode = 'S';
  b.tip_bias = 0.5f, b.servo_range = 2.0f, b.i_servo_gain = 3.0f, b.p_servo_gain = 4.0f, b.setpoint = 0.0f;
  // The bias, the servo range (sent twice over), the two gains, the set-point 0 as count and logarithm.
  const LinkBytes bias = LinkBytes()
                             .B(17)
                             .B('t')
                             .F(0.5f)
                             .B(17)
                             .B('f')
                             .F(4.0f)
                             .B(17)
                             .B('g')
                             .F(3.0f)
                             .B(17)
                             .B('p')
                             .F(4.0f)
                             .B(17)
                             .B('l')
                             .L(0)
                             .B(17)
                             .B('s')
                             .F(0.0f);
  struct Case {
    const char* what;
    int32_t state;
    float device;
    float esd;
    bool esdShown;
    std::vector<size_t> esdAt;
    int highVoltageOff;
    bool biasSent;
  };
  const Case cases[] = {
      {"engaged, ESD page at 5 V", 4, 1, 5.0f, true, {0}, 0, true},
      {"engaged, ESD page at 0 V", 8, 1, 0.0f, true, {}, 0, true},
      {"engaged, ESD page hidden", 4, 1, 5.0f, false, {}, 0, true},
      {"done, DC motor", 5, 3, 0.0f, false, {}, 1, false},
      {"done, device 2", 5, 2, 0.0f, false, {}, 1, false},
      {"done, device 6", 5, 6, 0.0f, false, {}, 1, false},
      {"done, stick-slip", 5, 4, 0.0f, false, {}, 0, false},
      {"crash", 6, 3, 5.0f, true, {}, 0, false},
  };
  g_scanSettings.apr_autostart = 0;
  g_scanSettings.apr_switch_d = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_approachState = 0;
    g_approachParameters[0].values[0] = c.device;
    g_dacOutputVolts[6] = c.esd;
    windows.esdShown = c.esdShown;
    windows.esdAt.clear();
    windows.ClearCalls();
    cardPtr->out.clear();
    Pass(LinkBytes()
             .B(39)
             .B(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .L(0)
             .F(0)
             .W(0)
             .W(0)
             .W(0)
             .W(static_cast<uint16_t>(c.state))
             .F(c.esd)
             .F(0)
             .L(0)
             .L(0)
             .L(0)
             .W(0)
             .L(0));
    EXPECT_EQ(windows.esdAt, c.esdAt);
    EXPECT_EQ(windows.CallCount("TurnHighVoltageOff"), c.highVoltageOff);
    EXPECT_EQ(cardPtr->out, c.biasSent ? bias.bytes : std::vector<uint8_t>{});
  }
  g_approachParameters[0] = keptApproach;
  g_dacOutputVolts[6] = keptEsd;
  RegisterControlServices(nullptr);
}

TEST_F(PcLinkReplyTest, ScanLinesOfBothForms)
{
  BufferRecord& lockIn = *g_bufferTable[1];
  lockIn.source_mode = 3;
  lockIn.modulation = 0.25f;
  lockIn.modulationHigh = 0.75f;  // |0.75 - 0.25| = 0.5: value x 2 + 32768
  g_bufferTable[2]->source_mode = 2;
  // Older form, buffer 1, line 4: 100 -> 32968, -50 -> 32668; buffer 2: + 0x8000.
  Pass(LinkBytes().B(36).L(1).L(4).L(2).L(100).L(-50).B(36).L(2).L(5).L(1).L(7));
  EXPECT_EQ(lockIn.samples[4 * 2], 32968);
  EXPECT_EQ(lockIn.samples[4 * 2 + 1], 32668);
  EXPECT_EQ(g_bufferTable[2]->samples[5], 0x8007);
  EXPECT_EQ(LoadValidCount(lockIn), 2);
  EXPECT_EQ(g_liveLine.load(), 5);

  // Newer form: lock-in samples are signed (modulation sum 2: -1 x 0.5 + 32768 = 32767.5 -> 32767)
  // and no live line; a line copied straight ends the pass.
  lockIn.modulation = 1.0f;
  lockIn.modulationHigh = 1.0f;
  Pass(LinkBytes().B(38).B(0).W(1).W(6).W(1).W(0xFFFF));
  EXPECT_EQ(lockIn.samples[6], 32767);
  EXPECT_EQ(g_liveLine.load(), 5);
  Pass(LinkBytes().B(38).B(0).W(0).W(7).W(2).W(9).W(8).B(35).B(0).W(1));
  EXPECT_EQ(g_bufferTable[0]->samples[14], 9);
  EXPECT_EQ(g_bufferTable[0]->samples[15], 8);
  EXPECT_EQ(cardPtr->in.size(), 4u) << "the scan-state reply waits for the next pass";
}

TEST_F(PcLinkReplyTest, ScanStateAndFrameRepliesRefreshWithoutTheCrossSection)
{
  Pass(LinkBytes().B(35).B(0).W(1));
  EXPECT_EQ(LoadScanning(), 1);
  EXPECT_EQ(Calls("UpdateStartButtons"), 1);
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 0);
  EXPECT_NE(g_deferredAction.action, 4);
  for (int b = 0; b < 4; ++b) g_bufferTable[b]->partial_data = 1;
  Pass(LinkBytes().B(66).B(0).B(65).B(0).W(1));
  EXPECT_EQ(g_frameComplete.load(), 0);
  EXPECT_EQ(g_bufferTable[0]->frame_complete, 1);
  EXPECT_EQ(g_bufferTable[0]->partial_data, 0);
  EXPECT_EQ(LoadScanning(), 0);
  EXPECT_EQ(g_bufferTable[0]->nextscan_dir, 1) << "end of scan: the next direction";
  EXPECT_EQ(Calls("UpdateStartButtons"), 2);
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 0);
}

// A pass handles at most ten replies: of eleven frame-complete replies the last waits.
TEST_F(PcLinkReplyTest, APassHandlesAtMostTenReplies)
{
  LinkBytes eleven;
  for (int i = 0; i < 11; ++i) eleven.B(66).B(0);
  Pass(eleven);
  EXPECT_EQ(cardPtr->in.size(), 2u);
  Pass(LinkBytes());
  EXPECT_TRUE(cardPtr->in.empty());
}

TEST_F(PcLinkReplyTest, SamplesScanPreparedTheShortRepliesAndASpuriousCode)
{
  // 33: one sample into the current buffer at (line, column); the named buffer counts it.
  Pass(LinkBytes().B(33).L(2).L(3).L(5).L(4321));
  EXPECT_EQ(g_bufferTable[0]->samples[3 * 256 + 5], 4321);
  EXPECT_EQ(LoadValidCount(*g_bufferTable[2]), 1);
  // 34 and 47 carry one byte and nothing else; 64 prepares the scan in direction 1.
  DisplayServicesStandInObject().ClearCalls();
  for (int b = 0; b < 4; ++b) StoreValidCount(*g_bufferTable[b], 7);
  Pass(LinkBytes().B(34).B(0).B(47).B(0).B(64).B(0).W(1));
  EXPECT_TRUE(cardPtr->in.empty());
  EXPECT_EQ(LoadScanning(), 1);
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(LoadValidCount(*g_bufferTable[b]), 0) << b;
    EXPECT_EQ(g_bufferTable[b]->scan_dir, 1) << b;
  }
  EXPECT_EQ(DisplayServicesStandInObject().CallCount("UpdateToolStates"), 1);
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 0);
  EXPECT_EQ(g_viewMode.load(), 0);

  // A code the loop does not know: the error, VIEW mode, and the buffers taken off the controller;
  // the pass ends there, and the whole frame-complete reply behind the code stays unread.
  ShellServicesStandInObject().ClearCalls();
  Pass(LinkBytes().B(99).B(66).B(0));
  EXPECT_EQ(g_viewMode.load(), 1);
  EXPECT_EQ(cardPtr->in.size(), 2u);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Spurious Command: 63"});
  EXPECT_EQ(g_bufferTable[0]->controller_enabled, 0);
  EXPECT_EQ(ShellServicesStandInObject().CallCount("UpdateEnableTool"), 1);
  EXPECT_EQ(Calls("DrawScanArea"), 1);
  StoreScanning(0);
}

TEST_F(PcLinkReplyTest, FirmwareVersionQuery)
{
  g_viewMode = 1;
  EXPECT_EQ(driver.QueryFirmwareVersion(), static_cast<uint16_t>(-1));
  EXPECT_EQ(clock.now, 0) << "no wait in VIEW mode";
  EXPECT_TRUE(cardPtr->out.empty());
  g_viewMode = 0;
  cardPtr->Queue({0x34, 0x12});
  EXPECT_EQ(driver.QueryFirmwareVersion(), 0x1234);
  EXPECT_EQ(cardPtr->out, std::vector<uint8_t>{'1'});
  EXPECT_EQ(clock.now, 2000);
}

TEST_F(DriverTest, BootOnceWalksTheBootTable)
{
  CPCLinkDriver driver(clock);
  g_controllerModel = 200;
  Write("boot.hex", HexWords(770));
  Write("dsp.ldr", "12 \n34 \nAB");
  Write("raw.bin", "xyz");
  driver.bootTable[0] = "; the boot table";
  driver.bootTable[1] = "";
  driver.bootTable[2] = "A 0 0 0 0 boot.hex";
  driver.bootTable[3] = "F 0 P 3 7 dsp.ldr";
  driver.bootTable[4] = "X 0 0 0 0 other";  // neither loader nor processor: passed over
  driver.bootTable[5] = ". a dotted line";
  driver.bootTable[6] = "F 0 T Y 0 raw.bin";  // a transputer file sent raw
  driver.bootTable[7] = "F 0 S 1 0 missing.ldr";
  driver.bootTable[8] = "A 0 0 0 0 never.hex";  // after a fault the table ends
  EXPECT_EQ(driver.BootOnce(1, -1), 1);
  EXPECT_EQ(cardPtr->control, (std::vector<int32_t>{0x101, 0xF0F, 0xE0E}));
  // Restart with hold 1: 10 x 100 ms, 1 s, 20 x 100 ms; then 2 s before each of the four lines
  // used: the "A" line and the three "F 0" lines up to the fault.
  EXPECT_EQ(clock.now, 4000 + 4 * 2000);

  std::vector<uint8_t> expected = {24, 32};
  for (int i = 0; i < 770; ++i) {
    if (i == 768) expected.insert(expected.end(), {34, 2, 0, 0, 0});
    expected.push_back(static_cast<uint8_t>(i));
    expected.push_back(static_cast<uint8_t>(i >> 8));
  }
  // The DSP file: 'D', link 3, 1 for "P", the two header numbers, the bytes after them.
  expected.insert(expected.end(), {'D', 3, 0, 0, 0, 1, 12, 0, 0, 0, 34, 0, 0, 0, 'A', 'B', 'x', 'y', 'z'});
  EXPECT_EQ(cardPtr->out, expected);
  const std::vector<std::string> reports = {
      "BOOT ONCE loded ok: boot.hex", "BOOTING DSP, FILE: " + (folder / "dsp.ldr").string(),
      "BOOTING TRANSPUTER, FILE: " + (folder / "raw.bin").string(),
      "BOOTING DSP, FILE: " + (folder / "missing.ldr").string(), "BOOT FAULT: missing.ldr"};
  EXPECT_EQ(driver.linkReports, reports);
  EXPECT_EQ(Texts(), std::vector<std::string>{"BOOT: FILE NOT FOUND= " + (folder / "missing.ldr").string()});

  // A table of lines the boot ignores (another letter, a processor on link 1) costs only the
  // restart: no wait, nothing sent.
  CPCLinkDriver ignoring(clock);
  ignoring.bootTable[0] = "X 0 0 0 0 other";
  ignoring.bootTable[1] = "F 1 P 3 7 dsp.ldr";
  ignoring.bootTable[2] = "B 0 0 0 0 boot.hex";
  cardPtr->out.clear();
  clock.now = 0;
  EXPECT_EQ(ignoring.BootOnce(1, -1), 1);
  EXPECT_EQ(clock.now, 4000);
  EXPECT_TRUE(cardPtr->out.empty());
  EXPECT_TRUE(ignoring.linkReports.empty());

  // An older model restarts with 0, 5 s, 0xF0F, 5 s, 0xE0E, whatever the hold.
  g_controllerModel = 50;
  cardPtr->control.clear();
  clock.now = 0;
  EXPECT_EQ(ignoring.BootOnce(1, -1), 1);
  EXPECT_EQ(cardPtr->control, (std::vector<int32_t>{0, 0xF0F, 0xE0E}));
  EXPECT_EQ(clock.now, 10000);
  g_controllerModel = 0;
}

// A boot file holds one word a line; a line without a word ends the file early. The loader says
// which of its loops ran out and at which of that loop's words, sends nothing more, and the boot
// table's walk reports the file's load as a fault.
TEST_F(DriverTest, ABootFileThatEndsEarlyIsAFailedLoadNamingItsLoop)
{
  g_controllerModel = 200;
  struct Case {
    const char* what;
    const char* line;
    std::string words;
    size_t sent;  // link bytes after the restart
    const char* eof;
  };
  const Case cases[] = {
      // The loader's 768 words, 34 and the count 2, then one program word.
      {"first loader: its program's second line", "A 0 0 0 0 f.hex", HexWords(769) + "zz\n", 2 + 2 * 768 + 5 + 2,
       "attempt to read past eof (program loop), l= 1)"},
      // 1,970 lines, a program of 1,970 - 1,536 = 434: 768 passed over, the program's first word sent.
      {"second loader: its program's second line", "D 0 0 0 0 f.hex", HexWords(769) + "zz\n" + HexWords(1200), 2,
       "attempt to read past eof (program loop), l= 1)"},
      // Shorter than the loader: its ten words go out, and neither the program's code nor its count.
      {"first loader: ten lines", "A 0 0 0 0 f.hex", HexWords(10), 2 + 2 * 10,
       "attempt to read past eof (loader loop), l= 10)"},
      {"second loader: ten lines", "D 0 0 0 0 f.hex", HexWords(10), 0,
       "attempt to read past eof (loader loop), l= 10)"},
      // 1,000 lines: 768 passed over, no program (1,000 - 1,536 words), 232 of the 432 words sent.
      {"second loader: 1,000 lines", "D 0 0 0 0 f.hex", HexWords(1000), 2 * 232,
       "attempt to read past eof (loader loop), l= 232)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPCLinkDriver driver(clock);
    Write("f.hex", c.words);
    driver.bootTable[0] = c.line;
    cardPtr->out.clear();
    EXPECT_EQ(driver.BootOnce(1, -1), 1);
    EXPECT_EQ(cardPtr->out.size(), c.sent);
    EXPECT_EQ(driver.linkReports, (std::vector<std::string>{c.eof, "Fault in BOOT ONCE: f.hex"}));
  }
  g_controllerModel = 0;
}

TEST_F(DriverTest, TransputerAndDspBoots)
{
  CPCLinkDriver driver(clock);
  Write("t.bin", "ab");
  Write("d.ldr", "5\n6\nQ");
  struct Case {
    const char* what;
    std::function<bool()> boot;
    bool ok;
    std::vector<uint8_t> sent;
    const char* lastReport;
  };
  const std::string t = (folder / "t.bin").string(), d = (folder / "d.ldr").string();
  const std::string none = (folder / "none.bin").string();
  const Case cases[] = {
      {"framed",
       [&] { return driver.TransputerBoot(t, '0', 'N'); },
       true,
       {'L', '0', 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0},
       nullptr},
      {"raw", [&] { return driver.TransputerBoot(t, '0', 'Y'); }, true, {'a', 'b'}, nullptr},
      {"other link", [&] { return driver.TransputerBoot(t, '1', 'N'); }, false, {}, "BOOT: UNSUPPORTED LINK ID"},
      {"no file", [&] { return driver.TransputerBoot(none, '0', 'N'); }, false, {}, "BOOT: FILE NOT FOUND, FILE: "},
      {"DSP S",
       [&] { return driver.DspBoot(d, 0, 'S', 2); },
       true,
       {'D', 2, 0, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 'Q'},
       nullptr},
  };
  for (const Case& c : cases) {
    cardPtr->out.clear();
    driver.linkReports.clear();
    EXPECT_EQ(c.boot(), c.ok) << c.what;
    EXPECT_EQ(cardPtr->out, c.sent) << c.what;
    if (c.lastReport) {
      EXPECT_EQ(driver.linkReports.back().rfind(c.lastReport, 0), 0u) << c.what;
    }
  }
  // The link stops taking bytes: the boot reports the link fault.
  cardPtr->outReady = false;
  driver.linkReports.clear();
  EXPECT_FALSE(driver.DspBoot(d, 0, 'P', 0));
  EXPECT_EQ(driver.linkReports.back(), "DSP LINK FAULT");
  g_viewMode = 0;
  EXPECT_FALSE(driver.TransputerBoot(t, '0', 'Y'));
  EXPECT_EQ(driver.linkReports.back(), "T LINK FAULT");
}

// Every command of the PC-link form, item by item as the controller reads them (b 8 bits, w 16,
// l 32, f a float, each least significant byte first), for a controller model of 200.
TEST_F(DriverTest, PcLinkCommandItems)
{
  CPCLinkDriver driver(clock);
  g_controllerModel = 200;
  const ScanSettings kept = g_scanSettings;
  const IoCalibrationTable keptIo = g_ioCalibration;
  BufferRecord& b0 = *g_bufferTable[0];
  g_bufferTable[1]->samples_x = 128;
  g_scanSettings.uniform_groups = 1;
  g_storedPoints[0] = {3, 4};
  for (int i = 1; i < 26; ++i) g_storedPoints[i] = {0, 0};
  // The buffer parameters: calibration values 1 .. 36, the STM flag with a negative stop level.
  b0.op_mode = 'S';
  for (int i = 0; i < 36; ++i) b0.calibration.values[i] = static_cast<float>(i + 1);
  b0.calibration.values[kCalZSens] = 2.0f;  // value 5 is the Z sensitivity: pulses send dz / 2
  b0.stm_log_on = 1;
  b0.low_Ve_range = 1;
  b0.tilt_angle_zx = b0.tilt_angle_zy = 0.0f;
  SetBufferParameterSettings();
  LinkBytes parameters;
  parameters.B(19).B('S').L(0).F(2.0f);
  for (int i = 0; i < 36; ++i) parameters.F(i == kCalZSens ? 2.0f : static_cast<float>(i + 1));
  parameters.B(30).B(1).B(0).B(1).F(0.0f).F(0.0f).L(0).F(1.0f).B(1).B(0).B('2').L(4);
  for (float v : kSentIoCalibration) parameters.F(v);
  // Approach: the 16 live parameters, then direction and command.
  float* approach = g_approachParameters[0].values;
  for (int i = 0; i < 16; ++i) approach[i] = static_cast<float>(i);
  LinkBytes approachItems;
  approachItems.B(18).L(16);
  for (int i = 0; i < 16; ++i) approachItems.F(static_cast<float>(i));
  approachItems.B(1).B('s');
  // Tip positions: 26 points and a closing 0.
  LinkBytes tips;
  tips.B(29).L(26).L(3).L(4);
  for (int i = 1; i < 26; ++i) tips.L(0).L(0);
  tips.L(0);
  // The grid: 9999 and the grid size as two points, 48 zero longs, the closing 0.
  LinkBytes gridTips;
  gridTips.B(29).L(26).L(9999).L(0).L(7).L(0);
  for (int i = 0; i < 48; ++i) gridTips.L(0);
  gridTips.L(0);
  // A fast sweep: the FireWire values of its fields, the last two fields as their 32-bit words.
  const SpectroscopySweepDefinition sweep = SampleSweep();
  LinkBytes sweepItems;
  sweepItems.B(23)
      .B(1)
      .B('1')
      .B('2')
      .B(1)
      .B(3)
      .B(5)
      .B(6)
      .L(2)
      .L(1)
      .L(4)
      .L(100)
      .F(-1.5f)
      .F(1.5f)
      .L(250)
      .L(3)
      .L(9)
      .F(0.25f)
      .B(7)
      .L(static_cast<int32_t>(FloatWord(2.5f)))
      .L(11);
  // The older form: 42 for a second channel of 3, the record's bytes 0 and 3.
  LinkBytes olderSweep;
  olderSweep.B(42).B(1).B(1).L(2).L(1).L(4).L(100).F(-1.5f).F(1.5f).L(250).L(3).L(9);
  // A waveform approach (device 4, bits 2 and 3 of the sixth parameter) towards the sample ('1',
  // direction 0): table 0 whole, its valid-entry count first, then the main command.
  LinkBytes waveApproach;
  waveApproach.B(30).L(5);
  for (int i = 0; i < 104; ++i) waveApproach.L(1000 + i);
  waveApproach.B(18).L(16).F(4.0f);
  for (int i = 1; i < 16; ++i) waveApproach.F(i == 5 ? 12.0f : static_cast<float>(i));
  waveApproach.B(0).B('1');
  for (int i = 0; i < 104; ++i) driver.approachWaveTable[0][i] = static_cast<uint32_t>(1000 + i);
  driver.approachWave = 5;
  // The older model: 'u' goes as '1' and 'd' as '2', the second parameter set to 0 first.
  auto olderApproach = [](uint8_t command) {
    LinkBytes items;
    items.B(18).L(16);
    for (int i = 0; i < 16; ++i) items.F(i == 1 ? 0.0f : static_cast<float>(i));
    return items.B(1).B(command);
  };
  LinkBytes slowSweep;
  slowSweep.B(25).B(1).B('1').B('2').B(1).B(3).B(5).B(6).L(2).L(1).L(4).L(100).F(-1.5f).F(1.5f).L(250).L(3).L(9);

  struct Case {
    const char* what;
    std::function<void()> send;
    LinkBytes items;
  };
  const Case cases[] = {
      {"SendInitCommand", [&] { driver.SendInitCommand(); }, LinkBytes()},
      {"SendDSPCommand", [&] { driver.SendDSPCommand("ab"); }, LinkBytes().B(160).W(3).B('a').B('b').B(0)},
      {"SendDSPCommand empty", [&] { driver.SendDSPCommand(""); }, LinkBytes().B(160).W(1).B(0)},
      {"PositionTip", [&] { driver.PositionTip(300, -5, 2); }, LinkBytes().B(33).B(2).L(255).L(0)},
      {"ArrangeBuffers", [&] { driver.ArrangeBuffers(); }, LinkBytes().B(50).B(1).L(256).L(128)},
      {"SetRelay", [&] { driver.SetRelay(1); }, LinkBytes().B(35).B(1)},
      {"DefineSetpoint 0", [&] { driver.DefineSetpoint(0, 0.0f); }, LinkBytes().B(17).B('l').L(0).B(17).B('s').F(0.0f)},
      // Conversion 10 over the input gain 4 (gain index 2): 7.5 / 2.5 = 3, x 3276.7 = 9830.1.
      {"DefineSetpoint 7.5",
       [&] {
         const int32_t keptGain = b0.Prog_inp_gain;
         b0.Prog_inp_gain = 2;
         driver.DefineSetpoint(0, 7.5f);
         b0.Prog_inp_gain = keptGain;
       },
       LinkBytes().B(17).B('l').L(9830).B(17).B('s').F(std::log10(9830.1f))},
      {"DefineTipPositions", [&] { driver.DefineTipPositions(); }, tips},
      {"DefineTipPositions grid", [&] { WithSpsGrid(7, [&] { driver.DefineTipPositions(); }); }, gridTips},
      {"SetDac", [&] { driver.SetDac(3, 1.5f); }, LinkBytes().B(24).B(3).F(1.5f)},
      {"DefineTest", [&] { driver.DefineTest(7); }, LinkBytes().B(21).B(7)},
      {"SendBufferParameters", [&] { driver.SendBufferParameters(0); }, parameters},
      {"DefineApproach", [&] { driver.DefineApproach(1, 's'); }, approachItems},
      {"DefineApproach waveform",
       [&] {
         approach[0] = 4.0f, approach[5] = 12.0f;
         driver.DefineApproach(0, '1');
         approach[0] = 0.0f, approach[5] = 5.0f;
       },
       waveApproach},
      {"DefineApproach older u",
       [&] {
         g_controllerModel = 50;
         driver.DefineApproach(1, 'u');
         EXPECT_EQ(approach[1], 0.0f) << "the live parameter itself";
         approach[1] = 1.0f;
         g_controllerModel = 200;
       },
       olderApproach('1')},
      {"DefineApproach older d",
       [&] {
         g_controllerModel = 50;
         driver.DefineApproach(1, 'd');
         approach[1] = 1.0f;
         g_controllerModel = 200;
       },
       olderApproach('2')},
      {"DefineNewScanArea", [&] { driver.DefineNewScanArea(0, 1.0f, 2.0f, 3.0f, 4.0f); },
       LinkBytes().B(31).F(1.0f).F(3.0f).F(2.0f).F(4.0f)},
      {"DefineBoolParameter", [&] { driver.DefineBoolParameter(3, 1); }, LinkBytes().B(20).B(3).B(1)},
      {"DefineFloatParameter", [&] { driver.DefineFloatParameter(0, 'f', 1.25f); }, LinkBytes().B(17).B('f').F(2.5f)},
      {"DefineFloatParameter p", [&] { driver.DefineFloatParameter(0, 'p', 1.25f); },
       LinkBytes().B(17).B('p').F(1.25f)},
      {"EnableData", [&] { driver.EnableData(); }, LinkBytes().B(27)},
      {"DisableData", [&] { driver.DisableData(); }, LinkBytes().B(34)},
      {"DefineSlowSpectroscopy", [&] { driver.DefineSlowSpectroscopy(&sweep); }, slowSweep},
      {"DefineSlowSpectroscopy model 99",
       [&] {
         g_controllerModel = 99;
         driver.DefineSlowSpectroscopy(&sweep);
         g_controllerModel = 200;
       },
       LinkBytes()},
      {"DefineSpectroscopy", [&] { driver.DefineSpectroscopy(&sweep); }, sweepItems},
      {"DefineSpectroscopy older",
       [&] {
         g_controllerModel = 50;
         driver.DefineSpectroscopy(&sweep);
         g_controllerModel = 200;
       },
       olderSweep},
      {"CenterZ", [&] { driver.CenterZ(1, 2, 3, 4, 5, 6, 7); }, LinkBytes().B(48).B(1).B(2).B(3).L(4).L(5).L(6)},
      {"CenterZ older",
       [&] {
         g_controllerModel = 50;
         driver.CenterZ(1, 2, 3, 4, 5, 6, 7);
         g_controllerModel = 200;
       },
       LinkBytes().B(48).B(1)},
      // dz 1.0 / 2.0 = 0.5; the last flag 1 for a nonzero dz from model 200 on.
      {"ApplyPulse", [&] { driver.ApplyPulse(0, 10.7f, 0.3f, 1.0f); },
       LinkBytes().B(26).B(1).F(0.3f).L(10).F(0.5f).L(1).L(0).B(1).B(0).B(1)},
      {"ApplyZPulse", [&] { driver.ApplyZPulse(10.7f, 1.0f); },
       LinkBytes().B(26).B(1).F(0.0f).L(10).F(0.5f).L(1).L(0).B(0).B(0).B(1)},
      {"ApplyTipPulse", [&] { driver.ApplyTipPulse(10.7f, 0.3f); },
       LinkBytes().B(26).B(1).F(0.3f).L(10).F(0.0f).L(1).L(0).B(1).B(0).B(0)},
  };
  for (const Case& c : cases) {
    cardPtr->out.clear();
    c.send();
    EXPECT_EQ(cardPtr->out, c.items.bytes) << c.what;
  }
  EXPECT_EQ(g_scanSettings.pzd_stop_na, 2.0f) << "the stop level is kept positive";

  // The data sources: the group's modes as they stand (-1 outside it), the group's line
  // directions (0 outside it), then the modulation and stop-level floats of each buffer. Record 0:
  // maximum bias 10, so a buffer outside the lock-in modes gives 10 / 10 x its tip bias.
  b0.calibration.values[kCalMaxBias] = 10.0f;
  b0.calibration.values[kCalZSens] = 2.0f;
  const int32_t modes[4] = {9, 24, 3, 4};
  for (int i = 0; i < MaxBuffers; ++i) {
    BufferRecord& r = *g_bufferTable[i];
    r.source_mode = i < 4 ? modes[i] : 1;
    r.next_collect_mode = 1 + i % 2;
    r.tip_bias = i == 0 ? 0.5f : i == 5 ? 2.0f : 0.0f;
    r.modulation = r.modulationHigh = 0.0f;
  }
  g_bufferTable[2]->modulation = 0.25f, g_bufferTable[2]->modulationHigh = 0.75f;
  g_bufferTable[3]->modulation = 1.0f, g_bufferTable[3]->modulationHigh = 3.0f;
  LinkBytes sources;
  sources.B(22).L(30);
  for (int i = 0; i < 30; ++i) sources.L(i < 4 ? modes[i] : -1);
  for (int i = 0; i < 30; ++i) sources.L(i < 4 ? 1 + i % 2 : 0);
  // mode 9: the tip bias 0.5; 24: 0; 3: its modulation; 4: modulation / z sensitivity 2
  for (int i = 0; i < 30; ++i) sources.F(i == 0 ? 0.5f : i == 2 ? 0.25f : i == 3 ? 0.5f : i == 5 ? 2.0f : 0.0f);
  // mode 3: modulationHigh; 4: modulationHigh / 2; 9 and 24 with no spectroscopy page: 0
  for (int i = 0; i < 30; ++i) sources.F(i == 2 ? 0.75f : i == 3 ? 1.5f : 0.0f);
  cardPtr->out.clear();
  driver.DefineDataSources();
  EXPECT_EQ(cardPtr->out, sources.bytes);

  // The scan command: source mode, the two sample factors, the overscan percentages.
  g_pointCounts.averaging = 3;
  g_pointCounts.smoothing = 5;
  g_scanSettings.OverscanXPrcnt = 10.0f;
  g_scanSettings.OverscanYPrcnt = 20.0f;
  b0.source_mode = 9;
  cardPtr->out.clear();
  g_scanStartPending = 0;
  driver.DefineScan(1);
  EXPECT_EQ(cardPtr->out, LinkBytes().B(16).B(1).B(9).B(0).L(3).L(5).F(10.0f).F(20.0f).L(0).L(0).bytes);
  EXPECT_EQ(g_scanStartPending.load(), 1);

  // A buffer off the controller gates the buffer commands; the others still go.
  b0.controller_enabled = 0;
  cardPtr->out.clear();
  driver.SetDac(3, 1.0f);
  driver.DefineScan(1);
  driver.DefineSpectroscopy(&sweep);
  EXPECT_TRUE(cardPtr->out.empty());
  driver.SetRelay(0);
  EXPECT_EQ(cardPtr->out, LinkBytes().B(35).B(0).bytes);

  g_scanSettings = kept;
  g_ioCalibration = keptIo;
  g_stmMode = 0;
  g_controllerModel = 0;
}
}  // namespace
}  // namespace quorra::testing
