// The demo transport with its firmware thread, alone and under the connection's Open and Close.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "demo.h"
#include "sim_harness.h"
#include "thread_count.h"

using namespace sim;
namespace fw = firmware;
using Clock = std::chrono::steady_clock;

namespace {

// Reads from the transport until `code` has been seen or the time is up.
std::vector<Reply> ReadUntil(CDemoController& demo, int32_t code, std::chrono::milliseconds limit)
{
  std::vector<int32_t> words;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    std::vector<int32_t> block(8192);
    uint32_t got = 0;
    EXPECT_EQ(demo.Read(block.data(), 8192, got), 0);
    words.insert(words.end(), block.begin(), block.begin() + got);
    const auto replies = SplitReplies(words);
    for (const Reply& reply : replies)
      if (reply.code == code) return replies;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return SplitReplies(words);
}

bool Has(const std::vector<Reply>& replies, int32_t code)
{
  for (const Reply& reply : replies)
    if (reply.code == code) return true;
  return false;
}

}  // namespace

TEST(SimDemoTransport, FirmwareRunsInOneThreadAndAnswersOnlyOnceActivated)
{
  fw::ResetFirmware();
  {
    CDemoController demo;
    EXPECT_EQ(FirmwareThreads(1), 1);
    const int32_t dac[3] = {ccChangeDac, 3, F(0.1f)};
    uint32_t written = 0;
    ASSERT_EQ(demo.Write(dac, 3, written), 0);
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(ReadUntil(demo, rcHardwareInfo, std::chrono::milliseconds(100)).empty());

    const int32_t activate[1] = {ccActivate};
    ASSERT_EQ(demo.Write(activate, 1, written), 0);
    const auto replies = ReadUntil(demo, rcMeter, std::chrono::seconds(30));
    ASSERT_TRUE(Has(replies, rcHardwareInfo));
    ASSERT_TRUE(Has(replies, rcMeter));
    for (const Reply& reply : replies) {
      if (reply.code == rcMeter) {
        EXPECT_EQ(reply.body[2], 3276);  // DAC 3 was set before activation
      }
    }
  }
  EXPECT_EQ(FirmwareThreads(0), 0);
}

TEST(SimDemoTransport, ABlockLongerThanTheSlotArrivesWhole)
{
  fw::ResetFirmware();
  CDemoController demo;
  // Three commands in one block of 34 words: the 31-word buffer directions, the high voltage and
  // the activate command.
  std::vector<int32_t> block(31, 0);
  block[0] = ccBufferDirections;
  block.insert(block.end(), {ccHighVoltage, 1, ccActivate});
  uint32_t written = 0;
  ASSERT_EQ(demo.Write(block.data(), static_cast<uint32_t>(block.size()), written), 0);
  EXPECT_EQ(written, block.size());
  EXPECT_TRUE(Has(ReadUntil(demo, rcHardwareInfo, std::chrono::seconds(30)), rcHardwareInfo));
}

TEST(SimDemoTransport, ANewTransportEndsTheOldFirmwareAndTheOldWriteStopsWaiting)
{
  fw::ResetFirmware();
  auto first = std::make_unique<CDemoController>();
  auto second = std::make_unique<CDemoController>();
  EXPECT_EQ(FirmwareThreads(1), 1);
  EXPECT_FALSE(first->Running());
  second.reset();
  EXPECT_EQ(FirmwareThreads(0), 0);

  // No firmware takes words any more: the first command fills the slot, the second cannot wait for
  // a slot that is never freed.
  const int32_t standby[1] = {ccStandby};
  uint32_t written = 0;
  EXPECT_EQ(first->Write(standby, 1, written), 0);
  const auto start = Clock::now();
  EXPECT_EQ(first->Write(standby, 1, written), ceRange);
  EXPECT_EQ(written, 0u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "a write that waits, waits for good";
  first.reset();
  fw::ResetFirmware();
}

TEST(SimDemoTransport, OpenCloseOpenThroughTheConnectionLeavesOneFirmwareThread)
{
  fw::ResetFirmware();
  ASSERT_EQ(Open(ctDemo), 0);
  EXPECT_EQ(FirmwareThreads(1), 1);
  auto start = Clock::now();
  EXPECT_EQ(Close(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(FirmwareThreads(0), 0);
  ASSERT_EQ(Open(ctDemo), 0);
  ASSERT_EQ(Open(ctDemo), 0);  // a reconnect without Close
  EXPECT_EQ(FirmwareThreads(1), 1);
  start = Clock::now();
  EXPECT_EQ(Close(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(FirmwareThreads(0), 0);
}

TEST(SimDemoTransport, ASlowSweepTakesTheTimeItsPassesCountAtTheControllersClock)
{
  fw::ResetFirmware();
  CDemoController demo;
  uint32_t written = 0;
  const int32_t activate[1] = {ccActivate};
  ASSERT_EQ(demo.Write(activate, 1, written), 0);
  ASSERT_TRUE(Has(ReadUntil(demo, rcHardwareInfo, std::chrono::seconds(30)), rcHardwareInfo));
  // 100 points over 2 s: the firmware counts 500 passes per point (0.025 passes per microsecond),
  // 50,000 passes or 1 s at 20 us a pass. Run free, the loop took about a quarter of that.
  const int32_t sweep[13] = {ccSlowPlot, 1, 1, 2, 5, 4, F(-262144), F(262143), F(0), F(0), F(2.0e6f), 7, 100};
  const auto start = Clock::now();
  ASSERT_EQ(demo.Write(sweep, 13, written), 0);
  std::vector<int32_t> words;
  int points = 0;
  while (points < 100 && Clock::now() - start < std::chrono::seconds(60)) {
    std::vector<int32_t> block(8192);
    uint32_t got = 0;
    ASSERT_EQ(demo.Read(block.data(), 8192, got), 0);
    words.insert(words.end(), block.begin(), block.begin() + got);
    points = 0;
    for (const Reply& reply : SplitReplies(words)) points += reply.code == rcSlowPlot ? 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto took = Clock::now() - start;
  ASSERT_EQ(points, 100);
  // The sweep may start late in a block of passes that then runs without its sleep: at most 20 ms.
  // A loop slower than the controller's clock (a loaded machine, a sanitizer) takes longer, so only
  // the lower end is the controller's clock; the upper one is the loop's guard.
  EXPECT_GT(took, std::chrono::milliseconds(900));
}
