// The connection: ring arithmetic, the worker thread's reading and sending by kind, its failure
// latches, Open and Close, and the firmware folder.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fake_transport.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(RingArithmetic, WordsHeldAndFreeRoomKeepOneWordUnused)
{
  struct Case {
    int32_t read, write, held, free;
  } const cases[] = {
      {0, 0, 0, 65535},     {0, 65535, 65535, 0}, {5, 10, 5, 65530},        {10, 5, 65531, 4},
      {65535, 0, 1, 65534}, {1, 0, 65535, 0},     {40000, 40000, 0, 65535},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CController::WordsHeld(c.read, c.write), c.held) << c.read << "," << c.write;
    EXPECT_EQ(CController::FreeRoom(c.read, c.write), c.free) << c.read << "," << c.write;
  }
}

TEST(RingArithmetic, WordsWrapAroundTheRingEnd)
{
  FakeConnection c;
  // Move the indices close to the end, then read across it.
  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(c.Feed(std::vector<int32_t>(8000, round)));
    c.cmd->SkipReceiveBufferData(8000);
  }
  std::vector<int32_t> words;
  for (int32_t i = 0; i < 1000; ++i) words.push_back(i * 3);
  ASSERT_TRUE(c.Feed(words));
  EXPECT_EQ(c.cmd->PeekReceiveBufferData(999), 2997);
  for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(c.cmd->GetReceiveBufferData(), i * 3);
  EXPECT_EQ(c.cmd->ReceiveBufferLongsUsed(), 0);
}

struct PassCase {
  TController kind;
  int32_t passWords;
};

class WorkerReading : public ::testing::TestWithParam<PassCase> {};

// The worker reads only while the ring has more free words than one pass may bring.
TEST_P(WorkerReading, StopsWhenFreeRoomIsNotAboveOnePass)
{
  const PassCase k = GetParam();
  FakeConnection c(k.kind);
  int32_t expected = 0;
  while (CController::kRingWords - 1 - expected > k.passWords) expected += k.passWords;
  c.link->Queue(std::vector<int32_t>(70000, 7));
  ASSERT_TRUE(WaitFor([&] { return c.cmd->ReceiveBufferLongsUsed() == expected; }));
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(c.cmd->ReceiveBufferLongsUsed(), expected);

  // Exactly one pass of free room: still nothing is read.
  const int32_t free = CController::kRingWords - 1 - expected;
  c.cmd->SkipReceiveBufferData(k.passWords - free);
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(c.cmd->ReceiveBufferLongsUsed(), CController::kRingWords - 1 - k.passWords);
  // One word more is enough for a whole pass, which leaves one free word.
  c.cmd->SkipReceiveBufferData(1);
  EXPECT_TRUE(WaitFor([&] { return c.cmd->ReceiveBufferLongsUsed() == CController::kRingWords - 2; }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkerReading,
                         ::testing::Values(PassCase{ctPCLinkSoftBoot, 1000}, PassCase{ctUsb, 8192},
                                           PassCase{ctDemo, 8192}),
                         [](const auto& info) { return "kind" + std::to_string(info.param.kind); });

TEST(WorkerThread, WithDataDisabledCommandsStillGoButNothingIsRead)
{
  FakeConnection c;
  c.cmd->Suspend();
  c.link->Queue({66, 66});
  c.cmd->ScanResolution(16, 16);
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(c.cmd->ReceiveBufferLongsUsed(), 0);
  EXPECT_EQ(c.link->Pending(), 2u);
  EXPECT_EQ(c.link->TakeWritten(), (std::vector<int32_t>{257, 50, 16, 16}));
  c.cmd->Activate();
  ASSERT_TRUE(WaitFor([&] { return c.cmd->ReceiveBufferLongsUsed() == 2; }));
}

TEST(WorkerThread, PartialWritesContinueWithTheRest)
{
  FakeConnection c(ctUsb);
  c.link->wordsPerWrite = 2;
  EXPECT_EQ(c.cmd->CalibrateDAC(2, 0.5f, 1.0f), 0);
  EXPECT_EQ(c.link->TakeWritten(), (std::vector<int32_t>{1792, 2, W(0.5f), W(1.0f)}));
  EXPECT_EQ(c.link->writeCalls, (std::vector<uint32_t>{4, 2}));
  EXPECT_EQ(c.cmd->Status(), 0);
}

// On a link that tells when words arrive the worker thread pauses up to 200 ms between passes, yet
// neither a command nor arriving words wait out the pause: a sender is released at once and the
// words are in the ring at once.
TEST(WorkerThread, ASignallingLinkWakesTheWorkerForCommandsAndWords)
{
  FakeConnection c(ctDemo, true);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard lock(c.link->mutex);
    return static_cast<bool>(c.link->wake);
  }));
  std::vector<milliseconds> sends, arrivals;
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(milliseconds(5));  // the worker is in its pause
    auto t0 = steady_clock::now();
    EXPECT_EQ(c.cmd->CalibrateDAC(2, 0.5f, 1.0f), 0);
    sends.push_back(std::chrono::duration_cast<milliseconds>(steady_clock::now() - t0));

    std::this_thread::sleep_for(milliseconds(5));
    const int32_t held = c.cmd->ReceiveBufferLongsUsed();
    c.link->Queue({66, 67});
    t0 = steady_clock::now();
    {
      std::lock_guard lock(c.link->mutex);
      c.link->wake();
    }
    ASSERT_TRUE(WaitFor([&] { return c.cmd->ReceiveBufferLongsUsed() == held + 2; }));
    arrivals.push_back(std::chrono::duration_cast<milliseconds>(steady_clock::now() - t0));
  }
  std::sort(sends.begin(), sends.end());
  std::sort(arrivals.begin(), arrivals.end());
  // A wait for the pause's end would take the rest of a 200 ms pause begun a few milliseconds
  // before; a woken worker answers in far less even on a loaded machine under a sanitizer.
  EXPECT_LT(sends[2], milliseconds(100)) << "a command waited for the worker's pause to end";
  EXPECT_LT(arrivals[2], milliseconds(100)) << "arrived words waited for the worker's pause to end";
}

struct FailureCase {
  const char* name;
  TController kind;
  void (*breakLink)(FakeLink&);
  int32_t status;
};

class WorkerFailures : public ::testing::TestWithParam<FailureCase> {};

// A transport failure becomes the status, ends the thread and releases a waiting sender.
TEST_P(WorkerFailures, LatchStatusEndThreadAndReleaseTheSender)
{
  const FailureCase k = GetParam();
  FakeConnection c(k.kind);
  {
    std::lock_guard lock(c.link->mutex);
    k.breakLink(*c.link);
  }
  const auto started = steady_clock::now();
  c.cmd->ScanResolution(8, 8);
  // A sender left waiting would wait for good: the limit only has to end the test.
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_TRUE(WaitFor([&] { return !c.cmd->WorkerRunning(); }));
  EXPECT_EQ(c.cmd->Status(), k.status);
  EXPECT_EQ(c.cmd->ProcessData()->status, k.status);
  c.link->TakeWritten();
  c.cmd->Activate();
  EXPECT_TRUE(c.link->TakeWritten().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WorkerFailures,
    ::testing::Values(FailureCase{"UsbWriteNothing", ctUsb, [](FakeLink& l) { l.wordsPerWrite = 0; }, -20},
                      FailureCase{"UsbWriteError", ctUsb, [](FakeLink& l) { l.writeError = 31; }, 31},
                      FailureCase{"UsbReadError", ctUsb, [](FakeLink& l) { l.readError = 1167; }, 1167},
                      FailureCase{"PCLinkWriteFails", ctPCLinkFlashBoot, [](FakeLink& l) { l.wordsPerWrite = 0; }, -4},
                      FailureCase{"PCLinkIoFailed", ctPCLinkSoftBoot, [](FakeLink& l) { l.ioFailed = true; }, -4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenAndClose, KindsWithoutADeviceFailAsAnAbsentDevice)
{
  struct Case {
    TController kind;
    int32_t result;
  } const cases[] = {{0, -2}, {5, -2}, {-1, -2}, {ctPCLinkSoftBoot, -9}, {ctPCLinkFlashBoot, -9}, {ctUsb, -3}};
  auto cmd = std::make_unique<CTarvixCmd>();
  for (const Case& k : cases) {
    EXPECT_EQ(cmd->Open(k.kind), k.result) << k.kind;
    EXPECT_EQ(cmd->Status(), k.result);
    EXPECT_FALSE(cmd->WorkerRunning());
    // Every command returns at once after a failed Open.
    const auto started = steady_clock::now();
    EXPECT_EQ(cmd->ChangeDAC(1, 0.5f), 0);
    EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(cmd->Close(), -3);
  }
}

// The boot step: PC-link boots before the worker thread, the USB module check after it starts.
// A missing firmware file is returned but the connection stays usable; any other boot failure
// becomes the status and drops every later command.
TEST(OpenAndClose, BootStepResultsAndWhatTheyLeave)
{
  struct Case {
    const char* name;
    TController kind;
    int32_t boot;
    int32_t result, status;
    int bootCalls;
    bool workerAtBoot, workerAfter, commandsGo;
  } const cases[] = {
      {"soft boot ok", ctPCLinkSoftBoot, 0, 0, 0, 1, false, true, true},
      {"soft boot file missing", ctPCLinkSoftBoot, -6, -6, 0, 1, false, true, true},
      {"flash boot file missing", ctPCLinkFlashBoot, -6, -6, 0, 1, false, true, true},
      {"soft boot handshake", ctPCLinkSoftBoot, -10, -10, -10, 1, false, false, false},
      {"flash image short", ctPCLinkFlashBoot, -11, -11, -11, 1, false, false, false},
      {"usb module file missing", ctUsb, -6, -6, 0, 1, true, true, true},
      {"usb check transfer error", ctUsb, 31, 31, 31, 1, true, true, false},
      {"simulated has no boot", ctDemo, -6, 0, 0, 0, false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto link = std::make_shared<FakeLink>();
    auto cmd = std::make_unique<CTarvixCmd>();
    link->bootResult = k.boot;
    link->controller = cmd.get();
    EXPECT_EQ(cmd->OpenTransport(k.kind, std::make_unique<FakeTransport>(link)), k.result);
    EXPECT_EQ(cmd->Status(), k.status);
    EXPECT_EQ(link->bootCalls, k.bootCalls);
    EXPECT_EQ(link->workerRanAtBoot, k.workerAtBoot);
    EXPECT_EQ(cmd->WorkerRunning(), k.workerAfter);
    EXPECT_EQ(cmd->ProcessData()->status, k.status);
    cmd->Activate();
    EXPECT_EQ(link->TakeWritten(), k.commandsGo ? std::vector<int32_t>{256} : std::vector<int32_t>{});
    // The transport is released whatever the boot gave.
    EXPECT_EQ(cmd->Close(), 0);
    EXPECT_TRUE(link->destroyed);
  }
}

TEST(OpenAndClose, CloseSendsStandbyAndLaterCommandsDoNotWait)
{
  FakeConnection c;
  EXPECT_EQ(c.cmd->Close(), 0);
  EXPECT_EQ(c.link->TakeWritten(), std::vector<int32_t>{240});
  EXPECT_TRUE(c.link->destroyed);
  EXPECT_EQ(c.cmd->Status(), 0);
  const auto started = steady_clock::now();
  c.cmd->Activate();
  EXPECT_EQ(c.cmd->ScanResolution(4, 4), 0);
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(c.cmd->Close(), -3);
}

TEST(OpenAndClose, OpenOnAnOpenConnectionEndsTheOldTransportFirst)
{
  FakeConnection c;
  auto second = std::make_shared<FakeLink>();
  ASSERT_EQ(c.cmd->OpenTransport(ctUsb, std::make_unique<FakeTransport>(second)), 0);
  EXPECT_TRUE(c.link->destroyed);
  EXPECT_EQ(c.link->TakeWritten(), std::vector<int32_t>{240});
  c.cmd->Activate();
  EXPECT_EQ(second->TakeWritten(), std::vector<int32_t>{256});
  EXPECT_TRUE(c.link->TakeWritten().empty());
  EXPECT_EQ(c.cmd->Kind(), ctUsb);
}

std::vector<std::string> gProgress;
TEST(OpenAndClose, OpenResetsTheProgressBarFirst)
{
  gProgress.clear();
  TConnectProgress progress{[](int32_t low, int32_t high) {
                              gProgress.push_back("range " + std::to_string(low) + " " + std::to_string(high));
                            },
                            [](int32_t) { gProgress.push_back("step"); },
                            [](int32_t pos) { gProgress.push_back("pos " + std::to_string(pos)); },
                            [](int32_t) { gProgress.push_back("stepit"); }, [](char*) { gProgress.push_back("text"); }};
  auto cmd = std::make_unique<CTarvixCmd>();
  cmd->SetConnectProgress(progress);
  EXPECT_EQ(cmd->Open(7), -2);
  EXPECT_EQ(gProgress, (std::vector<std::string>{"pos 0", "range 0 9999"}));

  // Callbacks left out are replaced by empty ones.
  gProgress.clear();
  progress.SetRange = nullptr;
  progress.SetPos = nullptr;
  cmd->SetConnectProgress(progress);
  EXPECT_EQ(cmd->Open(7), -2);
  EXPECT_TRUE(gProgress.empty());
}

TEST(FirmwareFolder, LimitsOfTheFolderAndOfFolderWithFileName)
{
  auto cmd = std::make_unique<CTarvixCmd>();
  const std::string folder254 = std::string(253, 'f') + "/";
  EXPECT_EQ(cmd->SetFirmwarePath(folder254.c_str()), 0);
  EXPECT_EQ(cmd->FirmwarePath(), folder254);
  EXPECT_EQ(cmd->SetFirmwarePath(std::string(255, 'g').c_str()), -7);
  EXPECT_EQ(cmd->FirmwarePath(), folder254);

  std::string path;
  EXPECT_EQ(cmd->FirmwareFile("link.ldr", path), -7);
  ASSERT_EQ(cmd->SetFirmwarePath((std::string(245, 'h') + "/").c_str()), 0);
  EXPECT_EQ(cmd->FirmwareFile("link.ldr", path), 0);
  EXPECT_EQ(path, std::string(245, 'h') + "/link.ldr");
  EXPECT_EQ(cmd->FirmwareFile("usb_0001.bin", path), -7);
}

// The polling thread decodes while the caller's thread sends and the worker fills the ring: the
// hand-over through the atomic indices and the send slot must hold (run under ThreadSanitizer).
TEST(Threads, DecoderCommandsAndWorkerRunTogether)
{
  FakeConnection c;
  constexpr int kReplies = 3000;
  std::atomic<int> decoded{0};
  std::thread poller([&] {
    int32_t expected = 0;
    const auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (decoded.load() < kReplies && steady_clock::now() < deadline) {
      const TControllerResponse* r = c.cmd->ProcessData();
      if (r->type == 64) {
        EXPECT_EQ(r->scanPrepared, expected++);
        decoded.fetch_add(1);
      }
    }
  });
  std::vector<int32_t> stream;
  for (int32_t i = 0; i < kReplies; ++i) stream.insert(stream.end(), {64, i});
  stream.push_back(66);
  for (size_t offset = 0; offset < stream.size(); offset += 601) {
    c.link->Queue(
        std::vector<int32_t>(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                             stream.begin() + static_cast<std::ptrdiff_t>(std::min(stream.size(), offset + 601))));
    EXPECT_EQ(c.cmd->ChangeDigital(1, static_cast<int32_t>(offset & 1)), 0);
  }
  poller.join();
  EXPECT_EQ(decoded.load(), kReplies);
  EXPECT_EQ(c.link->TakeWritten().size(), 3 * ((stream.size() + 600) / 601));
}

// Reconnecting while another thread polls: words and a taken code of the old connection are never
// paired with the new one (a pairing would read a sample word as an unknown code and latch -13).
TEST(Threads, OpenWhilePollingNeverMixesConnections)
{
  auto cmd = std::make_unique<CTarvixCmd>();
  std::atomic<bool> done{false};
  std::atomic<int> latched{0};
  std::atomic<int> decoded{0};
  std::thread poller([&] {
    while (!done.load()) {
      const TControllerResponse* r = cmd->ProcessData();
      if (r->status == -13) latched.fetch_add(1);
      if (r->type == 64) decoded.fetch_add(1);
    }
  });
  for (int32_t connection = 0; connection < 20; ++connection) {
    auto link = std::make_shared<FakeLink>();
    std::vector<int32_t> words;
    for (int i = 0; i < 500; ++i) words.insert(words.end(), {64, 1000 + connection});
    // A meter reply cut short: its taken code must not take words of the next connection.
    words.insert(words.end(), {39, 1000 + connection});
    link->Queue(words);
    ASSERT_EQ(cmd->OpenTransport(ctDemo, std::make_unique<FakeTransport>(link)), 0);
    std::this_thread::sleep_for(milliseconds(7));
  }
  EXPECT_TRUE(WaitFor([&] { return decoded.load() > 0; }));
  done.store(true);
  poller.join();
  EXPECT_EQ(latched.load(), 0);
}

}  // namespace
