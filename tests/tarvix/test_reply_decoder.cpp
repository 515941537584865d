// Decoding of the controller's replies: thresholds, body layouts, the status latch, the queue of
// text answers and the bounds on counts and slots that come from the wire.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "acquisition.h"
#include "debug_box.h"
#include "fake_transport.h"

namespace {

// Puts reply words into a fake link and checks what the decoder hands back, call by call. The
// command object collects the words in its ring; ProcessData takes a reply's code, waits until
// enough words are held, then fills a record that later calls fill again, so one pointer serves a
// whole test while its fields change. Type 0 means no reply was returned: words are lacking, the
// status has failed, or a debug text was handled instead. ScanResolution and FastPlot set the
// sizes the host expects, which help decide how many words to wait for. The rescaling globals, the
// debug handler and the queue read by ProcessIo outlive a single test.
std::vector<int32_t> Range(int32_t first, int32_t count)
{
  std::vector<int32_t> words;
  for (int32_t i = 0; i < count; ++i) words.push_back(first + i);
  return words;
}

std::vector<int32_t> Concat(std::initializer_list<std::vector<int32_t>> parts)
{
  std::vector<int32_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Samples two to a word, the first in the low half.
std::vector<int32_t> Packed(const std::vector<uint16_t>& samples)
{
  std::vector<int32_t> words;
  for (size_t i = 0; i < samples.size(); i += 2) {
    // An odd count leaves the last high half unused. It gets the marker 0xABCD instead of 0, so
    // that ScanLines can recognise that half when it turns up in the decoded line.
    const uint32_t high = i + 1 < samples.size() ? samples[i + 1] : 0xABCD;
    words.push_back(static_cast<int32_t>(samples[i] | (high << 16)));
  }
  return words;
}

// The body length leaves out the code itself. Code 24 with 6 body words and 1 word after them is
// held back at 7 fed words and returned at 8.
struct FixedReply {
  int32_t code;
  int32_t bodyWords;
  int32_t wordsAfterBody;  // words of what follows the reply before it is decoded
};

class FixedLengthReplies : public ::testing::TestWithParam<FixedReply> {};

TEST_P(FixedLengthReplies, WaitForTheFirstWordsOfWhatFollows)
{
  const FixedReply reply = GetParam();
  FakeConnection c;
  ASSERT_TRUE(c.Feed(Concat({{reply.code}, Range(1000, reply.bodyWords)})));
  for (int32_t extra = 0; extra < reply.wordsAfterBody; ++extra) {
    EXPECT_EQ(c.cmd->ProcessData()->type, 0) << "after " << extra << " words beyond the body";
    // 66 serves as filler because it is a complete reply without a body, so whatever stays in the
    // ring is still a valid stream.
    ASSERT_TRUE(c.Feed({66}));
  }
  const TControllerResponse* r = c.cmd->ProcessData();
  EXPECT_EQ(r->type, reply.code);
  EXPECT_EQ(r->status, 0);
  // The words beyond the body are the next replies and stay in the ring.
  EXPECT_EQ(c.cmd->ReceiveBufferLongsUsed(), reply.wordsAfterBody);
}

// The generator names each case by its code. GoogleTest requires these names to be unique, so a
// second case for the same code would need a different naming scheme.
INSTANTIATE_TEST_SUITE_P(Codes, FixedLengthReplies,
                         ::testing::Values(FixedReply{24, 6, 1}, FixedReply{35, 1, 1}, FixedReply{39, 52, 2},
                                           FixedReply{47, 2, 1}, FixedReply{64, 1, 1}, FixedReply{65, 1, 1},
                                           FixedReply{66, 0, 0}),
                         [](const auto& info) { return std::to_string(info.param.code); });

// All seven replies are fed at once, so the words of the next reply satisfy the wait for words
// beyond the body; the final 66 does this for 65. The meter body adds up to the 52 words of code
// 39: 16 integers, 1 float, 4 integers, 2 floats, 4 integers and 25 words of packed scope samples.
TEST(ReplyBodies, FixedRepliesFillTheirFields)
{
  FakeConnection c;
  std::vector<int32_t> meter = Range(1, 16);
  meter.push_back(W(2.5f));
  for (int32_t w : Range(17, 4)) meter.push_back(w);
  meter.push_back(W(-1.25f));
  meter.push_back(W(40.0f));
  for (int32_t w : Range(23, 4)) meter.push_back(w);
  // Each word carries two signed scope samples, i in the low half and -i - 1 in the high half. The
  // last one, i = 24, must come out as scope[48] = 24 and scope[49] = -25, which shows both the
  // order of the halves and the sign extension.
  for (int i = 0; i < 25; ++i)
    meter.push_back(static_cast<int32_t>((static_cast<uint32_t>(-i - 1) << 16) | (i & 0xFFFF)));
  ASSERT_TRUE(c.Feed(Concat({{24}, Range(-3, 6), {35, 7, 39}, meter, {47, W(40.0f), 3, 64, 9, 65, 11, 66}})));

  TControllerResponse* r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 24);
  EXPECT_EQ(std::vector<int32_t>(r->slowPlot, r->slowPlot + 6), Range(-3, 6));
  ASSERT_EQ(c.cmd->ProcessData()->type, 35);
  EXPECT_EQ(r->scanInProgress, 7);
  ASSERT_EQ(c.cmd->ProcessData()->type, 39);
  EXPECT_EQ(r->meter.ints1[0], 1);
  EXPECT_EQ(r->meter.ints1[15], 16);
  EXPECT_FLOAT_EQ(r->meter.float16, 2.5f);
  EXPECT_EQ(r->meter.ints2[3], 20);
  EXPECT_FLOAT_EQ(r->meter.floats21[0], -1.25f);
  EXPECT_FLOAT_EQ(r->meter.floats21[1], 40.0f);
  EXPECT_EQ(r->meter.ints3[3], 26);
  EXPECT_EQ(r->scope[0], 0);
  EXPECT_EQ(r->scope[1], -1);
  EXPECT_EQ(r->scope[48], 24);
  EXPECT_EQ(r->scope[49], -25);
  ASSERT_EQ(c.cmd->ProcessData()->type, 47);
  EXPECT_FLOAT_EQ(r->hardwareFrequency, 40.0f);
  EXPECT_EQ(r->hardwareFlags, 3);
  ASSERT_EQ(c.cmd->ProcessData()->type, 64);
  EXPECT_EQ(r->scanPrepared, 9);
  ASSERT_EQ(c.cmd->ProcessData()->type, 65);
  EXPECT_EQ(r->endOfScan, 11);
  // 66 is decoded as soon as its code is read; then the ring is empty.
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  // Fields keep their values until their reply comes again.
  EXPECT_EQ(r->scanInProgress, 7);
}

// Three complete replies are waiting, yet one call takes only the first; a caller has to keep
// calling until type 0 to drain the ring.
TEST(ReplyBodies, OneReplyPerCall)
{
  FakeConnection c;
  ASSERT_TRUE(c.Feed({66, 66, 66}));
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);
  EXPECT_EQ(c.cmd->ReceiveBufferLongsUsed(), 2);
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
}

std::vector<uint16_t> Ramp(int32_t count)
{
  // Neighbouring samples differ by 7, so a swapped, lost or shifted sample shows up. The longest
  // ramp used, 3000 samples, ends at 1000 + 7 * 2999 = 21993 and does not wrap in 16 bits.
  std::vector<uint16_t> samples;
  for (int32_t i = 0; i < count; ++i) samples.push_back(static_cast<uint16_t>(1000 + 7 * i));
  return samples;
}

// A line of 256 pixels has 3 header words and 128 sample words, and with the one word beyond them
// 132 words follow the code. A line of 255 pixels has the same 131 body words and waits for
// nothing more.
struct LineCase {
  int32_t pixels;
  int32_t wordsBeforeDecode;  // words held after the code when the line is returned
};

class ScanLines : public ::testing::TestWithParam<LineCase> {};

// An even line waits for one word beyond its body, an odd one only for its body; the odd line's
// last entry is the unused high half of its last word.
TEST_P(ScanLines, ReturnedAtTheHostsThreshold)
{
  const LineCase line = GetParam();
  FakeConnection c;
  ASSERT_EQ(c.cmd->ScanResolution(line.pixels, line.pixels), 0);
  const std::vector<uint16_t> samples = Ramp(line.pixels);
  const std::vector<int32_t> reply = Concat({{38, 4, 17, line.pixels}, Packed(samples)});
  const std::vector<int32_t> stream = Concat({reply, {66}});
  // The count excludes the code, but the code is part of this stream, so feeding that many words
  // stops exactly one short of the threshold. The word at that index, fed next, must release the
  // line: for 256 pixels it is the 66, for 255 the last sample word.
  ASSERT_TRUE(c.Feed(std::vector<int32_t>(stream.begin(), stream.begin() + line.wordsBeforeDecode)));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  ASSERT_TRUE(c.Feed({stream[static_cast<size_t>(line.wordsBeforeDecode)]}));
  const TControllerResponse* r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 38);
  EXPECT_EQ(r->lineBuffer, 4);
  EXPECT_EQ(r->lineIndex, 17);
  EXPECT_EQ(r->lineCount, line.pixels);
  EXPECT_EQ(std::vector<uint16_t>(r->lineData, r->lineData + line.pixels), samples);
  if (line.pixels % 2 == 1) {
    EXPECT_EQ(r->lineData[line.pixels], 0xABCD);
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ScanLines,
                         ::testing::Values(LineCase{256, 132}, LineCase{255, 131}, LineCase{1, 4}, LineCase{1024, 516}),
                         [](const auto& info) { return std::to_string(info.param.pixels); });

// Lines and sweeps that cross the end of the ring arrive whole.
TEST(RingEnd, LinesAndSweepsAcrossTheEndOfTheRing)
{
  // Started here, the scan line crosses the end; started 400 words earlier, the sweep does.
  for (const int32_t start : {65300, 64900}) {
    FakeConnection c;
    ASSERT_EQ(c.cmd->ScanResolution(1024, 1024), 0);
    TFastPlotCmd plot{};
    // Element 18 of the command is the number of samples the host expects in a sweep, here 1000,
    // which travel as 500 words after the 4 header words.
    plot[18] = 1000;
    ASSERT_EQ(c.cmd->FastPlot(plot), 0);
    // Feeding and skipping zeros moves the ring's position forward without decoding anything. The
    // chunks keep the ring from having to hold the whole distance at once: 65300 is reached by
    // eight chunks of 8000 and one of 1300.
    for (int32_t moved = 0; moved < start;) {
      const int32_t chunk = std::min(8000, start - moved);
      ASSERT_TRUE(c.Feed(std::vector<int32_t>(static_cast<size_t>(chunk), 0)));
      c.cmd->SkipReceiveBufferData(chunk);
      moved += chunk;
    }
    const std::vector<uint16_t> samples = Ramp(1024);
    std::vector<int32_t> sweep = {26, 2, 1000, 0, 0};
    for (int32_t i = 0; i < 500; ++i) {
      sweep.push_back(static_cast<int32_t>((static_cast<uint32_t>(-i) << 16) | static_cast<uint16_t>(i)));
    }
    // The line takes 516 words and the sweep 505, code included. Both have even counts and need
    // one word beyond their body: the sweep's code releases the line, and the 66 releases the
    // sweep.
    ASSERT_TRUE(c.Feed(Concat({{38, 7, 8, 1024}, Packed(samples), sweep, {66}})));
    const TControllerResponse* r = c.cmd->ProcessData();
    ASSERT_EQ(r->type, 38);
    EXPECT_EQ(std::vector<uint16_t>(r->lineData, r->lineData + 1024), samples) << start;
    ASSERT_EQ(c.cmd->ProcessData()->type, 26);
    EXPECT_EQ(r->fastPlotCount, 1000);
    for (int32_t i = 0; i < 500; ++i) {
      ASSERT_EQ(r->fastPlotData[2 * i], i) << start;
      ASSERT_EQ(r->fastPlotData[2 * i + 1], -i) << start;
    }
    EXPECT_EQ(c.cmd->ProcessData()->type, 66);
  }
}

TEST(FastPlot, EvenCountWaitsForOneWordBeyondItsBody)
{
  FakeConnection c;
  TFastPlotCmd plot{};
  plot[18] = 4;
  ASSERT_EQ(c.cmd->FastPlot(plot), 0);
  // Code, 4 header words and 2 sample words make the reply complete, but with an even count it is
  // held until the next reply begins.
  ASSERT_TRUE(c.Feed({26, 1, 4, 0, 0, 0x00020001, 0x00040003}));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  ASSERT_TRUE(c.Feed({66}));
  const TControllerResponse* r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 26);
  EXPECT_EQ(std::vector<int32_t>(r->fastPlotData, r->fastPlotData + 4), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(FastPlot, SamplesAreSignExtendedAndWaitForTheHostsCount)
{
  FakeConnection c;
  TFastPlotCmd plot{};
  plot[18] = 3;
  ASSERT_EQ(c.cmd->FastPlot(plot), 0);
  // Count 3: body of 4 + 2 words; an odd count is returned as soon as its body is held.
  const std::vector<int32_t> reply = {26, 5, 3, -7, 8, static_cast<int32_t>(0xFFFF0001u), 0x00028000};
  ASSERT_TRUE(c.Feed(std::vector<int32_t>(reply.begin(), reply.end() - 1)));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  ASSERT_TRUE(c.Feed({reply.back()}));
  const TControllerResponse* r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 26);
  EXPECT_EQ(r->fastPlotSource, 5);
  EXPECT_EQ(r->fastPlotCount, 3);
  EXPECT_EQ(r->fastPlotTipX, -7);
  EXPECT_EQ(r->fastPlotTipY, 8);
  // 0xFFFF0001 unpacks to 1 and -1, 0x00028000 to -32768 and 2. The final 2 lies beyond the count
  // of 3: whole words are unpacked, so readers must go by fastPlotCount.
  EXPECT_EQ(std::vector<int32_t>(r->fastPlotData, r->fastPlotData + 4), (std::vector<int32_t>{1, -1, -32768, 2}));
}

TEST(StatusLatch, UnknownCodeLatchesMinus13AndDropsCommands)
{
  FakeConnection c;
  // The 66 behind the unknown code would be a valid reply, but once the status has latched it is
  // not decoded, however often ProcessData is called.
  ASSERT_TRUE(c.Feed({77, 66}));
  TControllerResponse* r = c.cmd->ProcessData();
  EXPECT_EQ(r->status, -13);
  EXPECT_EQ(r->type, 0);
  EXPECT_EQ(c.cmd->Status(), -13);
  EXPECT_EQ(c.cmd->ProcessData()->status, -13);
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  // Empties the record of written words, so that the check below sees only what Activate and
  // ScanResolution send after the failure.
  c.link->TakeWritten();
  c.cmd->Activate();
  EXPECT_EQ(c.cmd->ScanResolution(8, 8), 0);  // encoders cannot tell that nothing was sent
  EXPECT_TRUE(c.link->TakeWritten().empty());

  // A new connection starts healthy, with the old words gone.
  auto link = std::make_shared<FakeLink>();
  ASSERT_EQ(c.cmd->OpenTransport(ctDemo, std::make_unique<FakeTransport>(link)), 0);
  r = c.cmd->ProcessData();
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->type, 0);
}

TEST(StatusLatch, EndOfScanCodeClearsTheScanStateBeforeItsBody)
{
  FakeConnection c;
  ASSERT_EQ(c.cmd->Scan(scStart), 0);
  // Only the code arrives, without its body word or the word after it. The reply cannot be
  // returned yet, but the scan already counts as ended and a new one can be started.
  ASSERT_TRUE(c.Feed({65}));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  EXPECT_FALSE(c.cmd->ScanBusy());
  EXPECT_EQ(c.cmd->Scan(scStart), 0);
}

TEST(OpenResets, WordsAndTakenCodeOfAnOldConnectionAreNotDecoded)
{
  FakeConnection c;
  // The decoder now remembers code 39 and waits for its 52 body words. If that survived the new
  // connection, the 64 queued below would be taken as meter data instead of as a code.
  ASSERT_TRUE(c.Feed({39, 1, 2, 3}));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);  // meter code taken, body incomplete
  auto link = std::make_shared<FakeLink>();
  ASSERT_EQ(c.cmd->OpenTransport(ctDemo, std::make_unique<FakeTransport>(link)), 0);
  EXPECT_EQ(c.cmd->ReceiveBufferLongsUsed(), 0);
  link->Queue({64, 5, 66});
  // Words queued directly on the link reach the ring in their own time, so the test waits until
  // all three are there before decoding. The 66 is the word that 64 needs beyond its body.
  ASSERT_TRUE(WaitFor([&] { return c.cmd->ReceiveBufferLongsUsed() == 3; }));
  const TControllerResponse* r = c.cmd->ProcessData();
  EXPECT_EQ(r->type, 64);
  EXPECT_EQ(r->scanPrepared, 5);
}

// Counts from the wire never index past the record, and an over-long reply is consumed whole.
TEST(WireBounds, OverlongScanLineIsCutAndTheStreamStaysInStep)
{
  FakeConnection c;
  ASSERT_EQ(c.cmd->ScanResolution(1024, 1024), 0);
  const std::vector<uint16_t> samples = Ramp(3000);
  // The 3000 samples fill 1500 words, of which the record keeps the first 512. The other 988 must
  // be dropped as well, or the next call would read a sample word as a code instead of the 64.
  ASSERT_TRUE(c.Feed(Concat({{38, 0, 1, 3000}, Packed(samples), {64, 8, 66}})));
  const TControllerResponse* r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 38);
  EXPECT_EQ(r->lineCount, 1024);
  EXPECT_EQ(std::vector<uint16_t>(r->lineData, r->lineData + 1024),
            std::vector<uint16_t>(samples.begin(), samples.begin() + 1024));
  EXPECT_EQ(c.cmd->ProcessData()->type, 64);
  EXPECT_EQ(r->scanPrepared, 8);
}

TEST(WireBounds, LineLongerThanExpectedWaitsForItsWords)
{
  FakeConnection c;
  ASSERT_EQ(c.cmd->ScanResolution(4, 4), 0);
  const std::vector<int32_t> reply = Concat({{38, 1, 2, 10}, Packed(Ramp(10))});
  // These 7 words are the code and 6 more, which is just what an even line of 4 samples waits for:
  // 3 header words, 2 sample words and 1 beyond. The count in the header asks for 5 sample words,
  // so the line must still be held back.
  ASSERT_TRUE(c.Feed(std::vector<int32_t>(reply.begin(), reply.begin() + 7)));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);  // the host expected 4 samples; 10 have not arrived
  ASSERT_TRUE(c.Feed(std::vector<int32_t>(reply.begin() + 7, reply.end())));
  const TControllerResponse* r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 38);
  EXPECT_EQ(r->lineCount, 10);
  EXPECT_EQ(r->lineData[9], Ramp(10)[9]);
}

TEST(WireBounds, NegativeAndOverlongCountsOfFastPlotData)
{
  FakeConnection c;
  // A count of -5 is treated as 0, so the body is only the 4 header words and the 66 is read as
  // the next code.
  ASSERT_TRUE(c.Feed({26, 1, -5, 0, 0, 66}));
  TControllerResponse* r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 26);
  EXPECT_EQ(r->fastPlotCount, 0);
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);

  std::vector<int32_t> big = {26, 1, 5000, 0, 0};
  for (int i = 0; i < 2500; ++i) big.push_back(0x00020001);
  big.push_back(66);
  ASSERT_TRUE(c.Feed(big));
  r = c.cmd->ProcessData();
  ASSERT_EQ(r->type, 26);
  // The record keeps 2048 of the 5000 samples, so its last entry is the high half of the 1024th
  // sample word. All 2500 words are consumed, which the 66 below confirms.
  EXPECT_EQ(r->fastPlotCount, 2048);
  EXPECT_EQ(r->fastPlotData[2047], 2);
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);
}

TEST(WireBounds, SlotOutsideTheSourceListIsNotRescaled)
{
  FakeConnection c;
  ResetAcquisitionGlobals();
  gZSensorAsTopo.store(1);
  gTopographyRatio.store(2.0f);
  ASSERT_EQ(c.cmd->ScanResolution(2, 2), 0);
  // Slots 30 and -1 must not be used to look up the source list. Were they rescaled with ratio 2,
  // 32769 would become 32770 and 40000 would become 47232.
  ASSERT_TRUE(c.Feed(Concat({{38, 30, 0, 2}, Packed({32769, 40000}), {38, -1, 0, 2}, Packed({32769, 40000}), {66}})));
  for (int i = 0; i < 2; ++i) {
    const TControllerResponse* r = c.cmd->ProcessData();
    ASSERT_EQ(r->type, 38);
    EXPECT_EQ(r->lineData[0], 32769);
    EXPECT_EQ(r->lineData[1], 40000);
  }
  ResetAcquisitionGlobals();
}

TEST(ZSensorLines, TopographySlotsAreRescaledRoundedHalfToEvenAndClamped)
{
  // A sample is an offset around 32768: the decoder takes 32768 off, multiplies by the ratio,
  // rounds, clamps to the signed 16-bit range and adds 32768 again. Sample 0 at ratio 0.5 gives
  // -32768 * 0.5 = -16384 and so 16384; sample 65535 at ratio 2 gives 65534, clamped to 32767, and
  // so stays 65535.
  struct Case {
    float ratio;
    uint16_t in;
    uint16_t out;
  } const cases[] = {
      {0.5f, 32768 + 3, 32768 + 2},  // 1.5 -> 2
      {0.5f, 32768 + 5, 32768 + 2},  // 2.5 -> 2
      {0.5f, 32768 - 3, 32768 - 2},  // -1.5 -> -2
      {0.5f, 0, 16384},
      {2.0f, 65535, 65535},  // clamped to 32767
      {2.0f, 0, 0},          // clamped to -32768
      {1.0f, 12345, 12345},
  };
  FakeConnection c;
  ResetAcquisitionGlobals();
  gZSensorAsTopo.store(1);
  // Slot 3 holds 1 and is rescaled; slot 4 holds 2 and must pass unchanged although the same ratio
  // is set.
  gScanBuffer[3].store(1);
  gScanBuffer[4].store(2);
  ASSERT_EQ(c.cmd->ScanResolution(2, 2), 0);
  for (const Case& k : cases) {
    gTopographyRatio.store(k.ratio);
    ASSERT_TRUE(c.Feed(Concat({{38, 3, 0, 2}, Packed({k.in, k.in}), {38, 4, 0, 2}, Packed({k.in, k.in}), {66}})));
    const TControllerResponse* r = c.cmd->ProcessData();
    ASSERT_EQ(r->type, 38);
    EXPECT_EQ(r->lineData[0], k.out) << "ratio " << k.ratio << " sample " << k.in;
    ASSERT_EQ(c.cmd->ProcessData()->type, 38);
    EXPECT_EQ(r->lineData[0], k.in) << "slot of another image mode";
    // The 66 released the second line and has to be taken here, otherwise the next case would find
    // it ahead of its own lines.
    ASSERT_EQ(c.cmd->ProcessData()->type, 66);
  }
  ResetAcquisitionGlobals();
}

// Debug texts: two characters a word, the first in bits 16 to 23.
std::vector<int32_t> DebugReply(const std::string& text, bool withArgument, int32_t argument)
{
  // The length counts characters, not words. "count %d" has 8 characters, so the reply is 3 header
  // words, 4 text words and the argument; an odd length leaves the low half of the last text word
  // 0.
  std::vector<int32_t> words = {256, withArgument ? 1 : 0, static_cast<int32_t>(text.size())};
  for (size_t i = 0; i < text.size(); i += 2) {
    const uint32_t second = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // The first two characters of "count %d", 0x63 and 0x6F, become the word 0x0063006F.
    words.push_back(static_cast<int32_t>((static_cast<unsigned char>(text[i]) << 16) | second));
  }
  if (withArgument) words.push_back(argument);
  return words;
}

std::vector<std::string> gShown;
// Stands in for the debug box: caption and text are joined by a bar, so that one string comparison
// checks both.
void RecordDebugBox(const char* text, const char* caption)
{
  gShown.push_back(std::string(caption) + "|" + text);
}

TEST(DebugText, ShownOnceOneWordBeyondTheTextHasArrived)
{
  FakeConnection c;
  gShown.clear();
  SetDebugBoxHandler(RecordDebugBox);
  const std::vector<int32_t> reply = DebugReply("count %d", true, 5);
  // Everything but the argument arrives. The argument counts as the word beyond the text, so
  // nothing may be shown yet.
  ASSERT_TRUE(c.Feed(std::vector<int32_t>(reply.begin(), reply.end() - 1)));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);  // header taken
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);  // text words held, nothing beyond them
  EXPECT_TRUE(gShown.empty());
  ASSERT_TRUE(c.Feed({reply.back(), 66}));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  EXPECT_EQ(gShown, std::vector<std::string>{"Debug|count 5"});
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);

  // Longer than the 255 characters shown, still consumed whole.
  gShown.clear();
  const std::string longText(301, 'x');
  ASSERT_TRUE(c.Feed(Concat({DebugReply(longText, false, 0), {66}})));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  // A debug text takes two calls, one for the header and one for the text, and both return type 0.
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  EXPECT_EQ(gShown, std::vector<std::string>{"Debug|" + std::string(255, 'x')});
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);
  SetDebugBoxHandler(nullptr);
}

TEST(WireBounds, DebugTextLengthsThatCannotIndexOrBlock)
{
  FakeConnection c;
  gShown.clear();
  SetDebugBoxHandler(RecordDebugBox);
  // A negative length is an empty text.
  ASSERT_TRUE(c.Feed({256, 0, -5, 66}));
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  EXPECT_EQ(c.cmd->ProcessData()->type, 0);
  EXPECT_EQ(gShown, std::vector<std::string>{"Debug|"});
  EXPECT_EQ(c.cmd->ProcessData()->type, 66);

  // A text longer than the whole ring passes through it and the stream stays in step.
  gShown.clear();
  std::vector<int32_t> reply = {256, 1, 200000};
  reply.insert(reply.end(), 100000, ('z' << 16) | 'z');
  reply.insert(reply.end(), {42, 66});
  // The ring cannot hold this reply, so the words wait on the link and move up as the calls below
  // consume the text.
  c.link->Queue(reply);
  int32_t type = 0;
  // The type is stored inside the condition because the call that sees the reply also consumes it;
  // asking again afterwards would not return it. If the argument 42 were left behind, it would be
  // read as a code before the 66.
  ASSERT_TRUE(WaitFor([&] { return (type = c.cmd->ProcessData()->type) != 0; }));
  EXPECT_EQ(type, 66);
  EXPECT_EQ(gShown, std::vector<std::string>{"Debug|" + std::string(255, 'z')});
  SetDebugBoxHandler(nullptr);
}

TEST(CustomAnswers, QueuedAnswerComesFirstWithStatusZero)
{
  // The library's own connection is in a failed state.
  ASSERT_EQ(gTarvixCmd.Open(0), -2);
  QueueCustomString("OK");
  TControllerResponse* r = ProcessIo();
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->type, 160);
  EXPECT_EQ(r->customKind, 8);
  EXPECT_EQ(r->customLength, 4);
  EXPECT_EQ(std::memcmp(r->customText, "OK\0\0", 4), 0);
  r = ProcessIo();
  // The queued answer's status 0 applies to that answer only; the next call reports the
  // connection's failure again.
  EXPECT_EQ(r->status, -2);
  EXPECT_EQ(r->type, 0);
}

TEST(CustomAnswers, LengthsArePaddedAndTheTextIsNeverReadPastItsEnd)
{
  struct Case {
    size_t length;
    int32_t queued;
  } const cases[] = {{1, 4}, {4, 4}, {5, 8}, {477, 480}, {480, 480}, {481, 480}};
  for (const Case& k : cases) {
    // No terminator beyond 481 characters: the copy must stop by itself.
    std::vector<char> text(k.length + (k.length < 481 ? 1 : 0), 'a');
    if (k.length < 481) text[k.length] = '\0';
    QueueCustomString(text.data());
    const TControllerResponse* r = ProcessIo();
    ASSERT_EQ(r->type, 160);
    EXPECT_EQ(r->customLength, k.queued) << k.length;
    const size_t copied = std::min<size_t>(k.length, 480);
    EXPECT_EQ(std::string(r->customText, copied), std::string(copied, 'a'));
    // The rest of the 480 characters must be zero, not just the padding counted in customLength.
    for (size_t i = copied; i < 480; ++i) ASSERT_EQ(r->customText[i], '\0') << k.length << " at " << i;
  }
  QueueCustomString("");
  EXPECT_EQ(ProcessIo()->type, 0);
}

}  // namespace
