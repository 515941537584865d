// The PC-link card against a card in memory: word transfer byte by byte, the soft and flash
// boots with their byte streams, the flash image's placement, and the link failures of each phase.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake_card.h"
#include "fake_transport.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::string> gCardTexts;

Bytes Join(std::initializer_list<Bytes> parts)
{
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Loader values 0x1200 + (i % 16): their bytes never look like the boot dialogue's.
uint16_t LoaderValue(int i)
{
  return static_cast<uint16_t>(0x1200 + i % 16);
}

// The lines from..to-1 as the card receives them, low byte first.
Bytes LoaderBytes(int from, int to)
{
  Bytes bytes;
  for (int i = from; i < to; ++i) {
    bytes.push_back(static_cast<uint8_t>(LoaderValue(i) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(LoaderValue(i) >> 8));
  }
  return bytes;
}

class CardRig {
 public:
  CardRig()
  {
    gCardTexts.clear();
    progress.SetText = [](char* text) { gCardTexts.emplace_back(text); };
    folder = std::filesystem::temp_directory_path() / ("tarvix-card-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    folderText = folder.string() + "/";
  }
  ~CardRig() { std::filesystem::remove_all(folder); }

  // A loader file: the version line (link.ldr only), then `lines` values.
  void Loader(const char* name, int lines, int version = -1)
  {
    std::ofstream out(folder / name, std::ios::binary);
    char text[16];
    if (version >= 0) {
      std::snprintf(text, sizeof text, "%x\r\n", version);
      out << text;
    }
    for (int i = 0; i < lines; ++i) {
      std::snprintf(text, sizeof text, "%X\r\n", LoaderValue(i));
      out << text;
    }
  }
  void Image(uint16_t version, const Bytes& image)
  {
    std::ofstream out(folder / "link.bin", std::ios::binary);
    out.put(static_cast<char>(version & 0xFF));
    out.put(static_cast<char>(version >> 8));
    for (uint8_t byte : image) out.put(static_cast<char>(byte));
  }

  CPCLinkController& Link()
  {
    if (!link) link = std::make_unique<CPCLinkController>(std::make_unique<FakePort>(card), false, clock);
    return *link;
  }
  int32_t Soft() { return Link().bootSOFT(folderText.c_str(), progress); }
  int32_t Flash() { return Link().bootFLASH(folderText.c_str(), progress); }

  std::shared_ptr<FakeCard> card = std::make_shared<FakeCard>();
  FakeClock clock;
  TConnectProgress progress{[](int32_t, int32_t) {}, [](int32_t) {}, [](int32_t) {}, [](int32_t) {}, nullptr};
  std::filesystem::path folder;
  std::string folderText;
  std::unique_ptr<CPCLinkController> link;
};

TEST(PCLinkWords, WordsTravelLowByteFirstAndStuckBytesTimeOut)
{
  CardRig rig;
  EXPECT_TRUE(rig.Link().PutLinkData(0x11223344));
  EXPECT_EQ(rig.card->Sent(), (Bytes{0x44, 0x33, 0x22, 0x11}));

  rig.card->toHost.assign({0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE});
  int32_t word = 0;
  ASSERT_TRUE(rig.Link().GetLinkData(&word));
  EXPECT_EQ(word, 0x12345678);
  // The 'S' the link processor gave to the 0x33 above is still waiting behind the half word.
  rig.card->toHost.pop_front();
  rig.card->toHost.pop_front();
  EXPECT_FALSE(rig.Link().IoFailed());

  // Nothing waiting: no word, no failure, after 10 ms.
  rig.card->toHost.clear();
  int64_t before = rig.clock.now;
  EXPECT_FALSE(rig.Link().GetLinkData(&word));
  EXPECT_FALSE(rig.Link().IoFailed());
  EXPECT_GE(rig.clock.now - before, 10);
  EXPECT_LT(rig.clock.now - before, 100);

  // A word that starts but never completes fails the link after 10 s of the steady clock.
  rig.card->toHost.assign({0x01, 0x02});
  before = rig.clock.now;
  EXPECT_FALSE(rig.Link().GetLinkData(&word));
  EXPECT_TRUE(rig.Link().IoFailed());
  EXPECT_GE(rig.clock.now - before, 10000);

  // A card that never takes a byte: the write gives up after 10 s.
  CardRig stuck;
  stuck.card->outReady = false;
  uint32_t written = 7;
  const int32_t words[2] = {1, 2};
  EXPECT_EQ(stuck.Link().Write(words, 2, written), -4);
  EXPECT_EQ(written, 0u);
  EXPECT_GE(stuck.clock.now, 10000);
  EXPECT_TRUE(stuck.card->Sent().empty());
}

TEST(PCLinkSoftBoot, RunningControllerWithTheFoldersVersionIsNotReset)
{
  CardRig rig;
  rig.Loader("link.ldr", 800, 0x0207);
  rig.card->version = 0x0207;
  EXPECT_EQ(rig.Soft(), 0);
  EXPECT_EQ(rig.card->Sent(), (Bytes{0x33, 0x31}));
  EXPECT_TRUE(rig.card->resets.empty());
  EXPECT_EQ(rig.clock.slept, 3000);
  EXPECT_EQ(gCardTexts, std::vector<std::string>{"Booting controller, please wait."});
}

TEST(PCLinkSoftBoot, ResetLoadsBothProgramsAsTheLoaderFilesSay)
{
  struct Case {
    const char* name;
    int linkLines, slaveLines;
    Bytes link, slave;
  } const cases[] = {
      // 801 lines: the version and 768 lines stay, the other 32 go.
      {"short loaders", 800, 768, LoaderBytes(768, 800), Join({{0x18, 0x20}, LoaderBytes(0, 768)})},
      // 1,601 lines: 1,601 - 1,536 + 432 = 497 lines after the first 769.
      {"long loaders", 1600, 770, LoaderBytes(768, 768 + 497),
       Join({{0x18, 0x20}, LoaderBytes(0, 768), {0x22, 2, 0, 0, 0}, LoaderBytes(768, 770)})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CardRig rig;
    rig.Loader("link.ldr", k.linkLines, 0x0301);
    rig.Loader("slave.ldr", k.slaveLines);
    rig.card->inquiryAnswer = 'X';
    rig.card->answerAfterReset = 'S';
    rig.card->version = 0x0301;
    rig.card->toHost.assign({0x5A, 0x5A});  // left over in the card; drained by the reset
    EXPECT_EQ(rig.Soft(), 0);
    EXPECT_EQ(rig.card->Sent(), Join({{0x33}, k.link, k.slave, {0x31}}));
    EXPECT_EQ(rig.card->resets, (std::vector<int32_t>{0x0101, 0x0F0F, 0x0E0E}));
    // Reset 4 s + 1 s + 2 s, version query 1 s + 2 s.
    EXPECT_EQ(rig.clock.slept, 10000);
  }
}

TEST(PCLinkSoftBoot, FailuresAreReported)
{
  struct Case {
    const char* name;
    bool link, slave;
    uint8_t answer;
    uint16_t cardVersion;
    bool inputNeverQuiet;
    int32_t result;
    size_t resets;
  } const cases[] = {
      {"no link.ldr", false, true, 'S', 5, false, -6, 0},
      // Each of the three resets finds no slave loader.
      {"no slave.ldr", true, false, 'X', 5, false, -6, 9},
      // The version differs; the reset that follows never sees the input go quiet.
      {"failed re-boot", true, true, 'S', 4, true, -5, 3},
      // A controller that never answers 'S' even after three resets.
      {"no handshake", true, true, 'X', 5, false, -4, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CardRig rig;
    if (k.link) rig.Loader("link.ldr", 800, 5);
    if (k.slave) rig.Loader("slave.ldr", 10);
    rig.card->inquiryAnswer = k.answer;
    rig.card->version = k.cardVersion;
    rig.card->inputNeverQuiet = k.inputNeverQuiet;
    if (std::string(k.name) == "no handshake") rig.card->outReady = false;
    EXPECT_EQ(rig.Soft(), k.result);
    EXPECT_EQ(rig.card->resets.size(), k.resets);
  }
}

// One flash step as the card receives it: 0x11, the operation letter and a 32-bit value.
struct FlashStep {
  char operation;
  uint32_t value;
  bool operator==(const FlashStep&) const = default;
};

std::vector<FlashStep> FlashSteps(const Bytes& sent, size_t from)
{
  std::vector<FlashStep> steps;
  for (size_t i = from; i + 6 <= sent.size() && sent[i] == 0x11; i += 6) {
    steps.push_back({static_cast<char>(sent[i + 1]),
                     sent[i + 2] | (sent[i + 3] << 8) | (sent[i + 4] << 16) | (uint32_t{sent[i + 5]} << 24)});
  }
  return steps;
}

FlashStep Program(uint32_t address, uint8_t byte)
{
  return {'G', address * 256 + byte};
}

TEST(PCLinkFlashBoot, MatchingFlashIsLeftAlone)
{
  CardRig rig;
  rig.Image(0x0404, {1, 2, 3});
  rig.card->version = 0x0404;
  EXPECT_EQ(rig.Flash(), 0);
  EXPECT_EQ(rig.card->Sent(), (Bytes{0x33, 0x31}));
  EXPECT_TRUE(rig.card->resets.empty());
}

TEST(PCLinkFlashBoot, DifferingFlashIsErasedAndProgrammed)
{
  CardRig rig;
  rig.Image(0x0405, {0xA1, 0xB2, 0xC3});
  rig.Loader("slave.ldr", 2);
  rig.card->version = 0x0404;
  EXPECT_EQ(rig.Flash(), 0);
  const Bytes sent = rig.card->Sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ((Bytes{sent[0], sent[1]}), (Bytes{0x33, 0x31}));
  const std::vector<FlashStep> expected = {{'F', 0x20000},
                                           {'F', 0x30000},
                                           {'F', 0x40000},
                                           {'F', 0x50000},
                                           // The image: each 16-bit word high byte first, the odd last byte alone.
                                           Program(0x20000, 0xB2),
                                           Program(0x20001, 0xA1),
                                           Program(0x20002, 0xC3),
                                           // The slave loader: its line count, then each line low byte first.
                                           Program(0x40000, 2),
                                           Program(0x40001, 0),
                                           Program(0x40002, 0),
                                           Program(0x40003, 0),
                                           Program(0x40004, 0x00),
                                           Program(0x40005, 0x12),
                                           Program(0x40006, 0x01),
                                           Program(0x40007, 0x12),
                                           Program(0x3FFFC, 0x12),
                                           Program(0x3FFFD, 0x12),
                                           Program(0x3FFFE, 0x12),
                                           Program(0x3FFFF, 0x12)};
  EXPECT_EQ(FlashSteps(sent, 2), expected);
  EXPECT_EQ(sent.size(), 2 + 6 * expected.size());
  EXPECT_EQ(rig.card->resets, (std::vector<int32_t>{0x0101, 0x0E0E}));
  // Query 3 s, erase 40 s, end 1 s, restart 4 s + 6 s: none of it waited for.
  EXPECT_EQ(rig.clock.slept, 54000);
  EXPECT_EQ(gCardTexts,
            (std::vector<std::string>{"Booting controller, please wait.", "Updating firmware, please wait."}));
}

TEST(PCLinkFlashBoot, LinkFailureInAnyPhaseIsReportedAndNothingFollows)
{
  // The card stops taking bytes after the dialogue's two and then `bytes` more.
  struct Case {
    const char* name;
    int64_t bytes;
    size_t steps;  // complete flash steps that reached the card
  } const cases[] = {
      {"erase", 10, 1},
      {"image", 24 + 6, 5},
      {"slave loader", 24 + 18 + 6, 8},
      {"end marks", 24 + 18 + 48 + 6, 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CardRig rig;
    rig.Image(0x0405, {0xA1, 0xB2, 0xC3});
    rig.Loader("slave.ldr", 2);
    rig.card->version = 0x0404;
    rig.card->outBytesLeft = 2 + k.bytes;
    EXPECT_EQ(rig.Flash(), -4);
    EXPECT_EQ(rig.card->Sent().size(), static_cast<size_t>(2 + k.bytes));
    EXPECT_EQ(FlashSteps(rig.card->Sent(), 2).size(), k.steps);
    EXPECT_TRUE(rig.card->resets.empty());
  }

  // A port request that fails closes the device, which is never used again.
  CardRig rig;
  rig.Image(0x0405, {0xA1, 0xB2, 0xC3});
  rig.Loader("slave.ldr", 2);
  rig.card->version = 0x0404;
  rig.card->failRequest = 40;
  EXPECT_EQ(rig.Flash(), -4);
  EXPECT_TRUE(rig.card->deviceClosed);
  EXPECT_EQ(rig.card->requests, 41);
  EXPECT_TRUE(rig.Link().IoFailed());
}

TEST(PCLinkFlashBoot, HandshakeRetriesAndTheFlashLoader)
{
  // Never an answer: three resets, then the version step still runs with the last result.
  CardRig silent;
  silent.Image(0x0404, {});
  silent.card->inquiryAnswer = 'X';
  silent.card->version = 0x0404;
  EXPECT_EQ(silent.Flash(), -10);
  EXPECT_EQ(silent.card->Sent(), (Bytes{0x33, 0x33, 0x33, 0x33, 0x31}));
  EXPECT_EQ(silent.card->resets,
            (std::vector<int32_t>{0x0101, 0x0F0F, 0x0E0E, 0x0101, 0x0F0F, 0x0E0E, 0x0101, 0x0F0F, 0x0E0E}));

  // The flash loader waits: the slave program is loaded, then the version is asked.
  CardRig loader;
  loader.Image(0x0404, {});
  loader.Loader("slave.ldr", 3);
  loader.card->inquiryAnswer = 'F';
  loader.card->version = 0x0404;
  EXPECT_EQ(loader.Flash(), 0);
  EXPECT_EQ(loader.card->Sent(), Join({{0x33, 0x18, 0x20}, LoaderBytes(0, 3), {0x31}}));

  // No image in the folder.
  CardRig missing;
  EXPECT_EQ(missing.Flash(), -6);
}

TEST(PCLinkConnection, SoftBootThenWordsFlowThroughTheCard)
{
  auto card = std::make_shared<FakeCard>();
  auto behind = std::make_shared<FakeLink>();
  FakeTransport controller(behind);
  card->version = 0x0207;
  card->bridge = &controller;
  card->bridgeAfterVersion = true;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tarvix-card-conn-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The folder's file is spelt otherwise than the library asks for it.
  std::ofstream(folder / "LINK.LDR") << "207\r\n";
  FakeClock clock;
  CTarvixCmd cmd;
  ASSERT_EQ(cmd.SetFirmwarePath((folder.string() + "/").c_str()), 0);
  ASSERT_EQ(cmd.OpenTransport(ctPCLinkSoftBoot,
                              std::make_unique<CPCLinkController>(std::make_unique<FakePort>(card), false, clock)),
            0);
  cmd.Activate();
  EXPECT_EQ(behind->TakeWritten(), std::vector<int32_t>{256});
  behind->Queue({163, 7});
  ASSERT_TRUE(WaitFor([&] { return cmd.ReceiveBufferLongsUsed() == 2; }));
  EXPECT_EQ(cmd.GetReceiveBufferData(), 163);
  EXPECT_EQ(cmd.GetReceiveBufferData(), 7);
  EXPECT_EQ(cmd.Close(), 0);
  EXPECT_EQ(behind->TakeWritten(), std::vector<int32_t>{240});
  EXPECT_TRUE(card->deviceClosed);
  std::filesystem::remove_all(folder);
}

// A controller whose program takes the version query and never answers it (hung, or not the
// program of the folder) is loaded again from the folder, once; the connection then works, where
// every Open used to give -4 until the controller was switched off.
TEST(PCLinkConnection, AVersionAnswerThatNeverComesLoadsTheControllerAgain)
{
  auto card = std::make_shared<FakeCard>();
  auto behind = std::make_shared<FakeLink>();
  FakeTransport controller(behind);
  card->inquiryAnswer = 'S';     // a program runs...
  card->answersVersion = false;  // ...and keeps silent about its version
  card->bridge = &controller;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tarvix-card-silent-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    std::ofstream link(folder / "link.ldr", std::ios::binary);
    link << "207\r\n";
    for (int i = 0; i < 800; ++i) link << std::hex << std::uppercase << LoaderValue(i) << "\r\n";
    std::ofstream slave(folder / "slave.ldr", std::ios::binary);
    for (int i = 0; i < 10; ++i) slave << std::hex << std::uppercase << LoaderValue(i) << "\r\n";
  }
  FakeClock clock;
  CTarvixCmd cmd;
  ASSERT_EQ(cmd.SetFirmwarePath((folder.string() + "/").c_str()), 0);
  ASSERT_EQ(cmd.OpenTransport(ctPCLinkSoftBoot,
                              std::make_unique<CPCLinkController>(std::make_unique<FakePort>(card), false, clock)),
            0);
  // The inquiry and the version query, then the reset and the loads of both programs: of
  // link.ldr's 801 lines the version and 768 lines stay, the other 32 go; slave.ldr's 10 lines
  // follow 0x18 0x20. No second version query.
  EXPECT_EQ(card->Sent(), Join({{0x33, 0x31}, LoaderBytes(768, 800), {0x18, 0x20}, LoaderBytes(0, 10)}));
  {
    std::lock_guard lock(card->mutex);
    EXPECT_EQ(card->resets, (std::vector<int32_t>{0x0101, 0x0F0F, 0x0E0E}));
    // The freshly loaded program passes words on.
    card->bridging = true;
  }
  // Version query 1 s + 2 s, then the reset 4 s + 1 s + 2 s.
  EXPECT_EQ(clock.slept, 10000);
  cmd.Activate();
  EXPECT_EQ(behind->TakeWritten(), std::vector<int32_t>{256});
  behind->Queue({163, 7});
  ASSERT_TRUE(WaitFor([&] { return cmd.ReceiveBufferLongsUsed() == 2; }));
  EXPECT_EQ(cmd.GetReceiveBufferData(), 163);
  EXPECT_EQ(cmd.GetReceiveBufferData(), 7);
  EXPECT_EQ(cmd.Close(), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
