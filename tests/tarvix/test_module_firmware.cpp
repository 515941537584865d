// Module firmware of a USB controller: the commands the check sends against a controller that
// answers the query with its module table, the packets of a reloaded module, and the refusal of
// tables whose sizes do not fit together.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fake_transport.h"

namespace {

using Words = std::vector<int32_t>;

std::vector<std::string> gModuleTexts;
int gModuleSteps = 0;

// A module table reply: [163, total], then [162, unused, header, count, entries, padding].
Words TableReply(const std::vector<std::pair<int32_t, int32_t>>& modules, int padding = 0)
{
  Words body{0, 0x5A, static_cast<int32_t>(modules.size())};
  for (const auto& [module, version] : modules) body.insert(body.end(), {module, 0, version});
  body.insert(body.end(), static_cast<size_t>(padding), 0x77);
  Words reply{163, static_cast<int32_t>(body.size()), 162};
  reply.insert(reply.end(), body.begin(), body.end());
  return reply;
}

class ModuleController {
 public:
  // `reply` answers the query command [4]; every command is recorded.
  explicit ModuleController(Words reply)
  {
    gModuleTexts.clear();
    gModuleSteps = 0;
    folder = std::filesystem::temp_directory_path() / ("tarvix-modules-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    EXPECT_EQ(c.cmd->SetFirmwarePath((folder.string() + "/").c_str()), 0);
    TConnectProgress progress{};
    progress.SetText = [](char* text) { gModuleTexts.emplace_back(text); };
    progress.StepIt = [](int32_t amount) { gModuleSteps += amount; };
    c.cmd->SetConnectProgress(progress);
    c.link->respond = [this, reply](FakeLink& link, const int32_t* words, uint32_t count) {
      commands.emplace_back(words, words + count);
      if (count == 1 && words[0] == 4) link.incoming.insert(link.incoming.end(), reply.begin(), reply.end());
      if (failAfterQuery && count == 1 && words[0] == 4) link.writeError = 31;
    };
  }
  ~ModuleController()
  {
    c.cmd->Close();
    std::filesystem::remove_all(folder);
  }
  // A module file: the version, low byte first, then `bytes` program bytes 0, 1, 2 ...
  void File(int32_t module, uint32_t version, size_t bytes)
  {
    char name[16];
    std::snprintf(name, sizeof name, "%04i.bin", module);
    std::ofstream out(folder / name, std::ios::binary);
    for (int shift = 0; shift < 32; shift += 8) out.put(static_cast<char>((version >> shift) & 0xFF));
    for (size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i & 0xFF));
  }
  std::vector<Words> Commands()
  {
    std::lock_guard lock(c.link->mutex);
    return commands;
  }

  FakeConnection c{ctUsb};
  std::filesystem::path folder;
  bool failAfterQuery = false;

 private:
  std::vector<Words> commands;  // under the link's lock
};

std::vector<Words> Quietening()
{
  return std::vector<Words>(17, Words{240});
}

std::vector<Words> Then(std::vector<Words> first, const std::vector<Words>& more)
{
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

// A 32-word upload packet of module `module` carrying program bytes from `from` on.
Words Packet(int32_t module, size_t from, size_t bytes)
{
  Words packet(32, 0);
  packet[0] = 2;
  packet[1] = module;
  packet[2] = static_cast<int32_t>(bytes / 4);
  auto* data = reinterpret_cast<unsigned char*>(packet.data() + 3);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<unsigned char>((from + i) & 0xFF);
  return packet;
}

TEST(ModuleFirmware, ModulesThatAllMatchAreOnlyQueriedAndRun)
{
  ModuleController m(TableReply({{1, 7}, {2, 0x01020304}}));
  m.File(1, 7, 40);
  m.File(2, 0x01020304, 40);
  EXPECT_EQ(m.c.cmd->VXBootDSP(), 0);
  EXPECT_EQ(m.Commands(), Then(Quietening(), {{4}, {3, 0}}));
  EXPECT_EQ(gModuleTexts, std::vector<std::string>{"Booting controller, please wait."});
  EXPECT_EQ(gModuleSteps, 300);
}

TEST(ModuleFirmware, DifferingModuleIsErasedAndReloadedInPackets)
{
  struct Case {
    size_t bytes;
    std::vector<Words> packets;
    int steps;
  } const cases[] = {
      // 120 bytes: one full packet of 116, one of 4.
      {120, {Packet(2, 0, 116), Packet(2, 116, 4)}, 302},
      // 232 bytes: two full packets; the third read finds nothing and sends nothing.
      {232, {Packet(2, 0, 116), Packet(2, 116, 116)}, 302},
      // A last partial word travels in the packet, but word 2 counts whole words.
      {6, {Packet(2, 0, 6)}, 301},
  };
  for (const Case& k : cases) {
    ModuleController m(TableReply({{1, 7}, {2, 9}}));
    m.File(1, 7, 40);
    m.File(2, 10, k.bytes);
    EXPECT_EQ(m.c.cmd->VXBootDSP(), 0) << k.bytes;
    EXPECT_EQ(m.Commands(), Then(Then(Quietening(), {{4}, {1, 2}}), Then(k.packets, {{3, 0}}))) << k.bytes;
    EXPECT_EQ(gModuleTexts,
              (std::vector<std::string>{"Booting controller, please wait.", "Updating firmware, please wait."}));
    EXPECT_EQ(gModuleSteps, k.steps) << k.bytes;
  }
}

TEST(ModuleFirmware, MissingModuleFileRunsTheFirmwareItHas)
{
  ModuleController m(TableReply({{1, 7}, {12, 9}}));
  m.File(1, 8, 40);
  // Module 1 is reloaded, module 12 has no file: the controller is started and -6 reported.
  EXPECT_EQ(m.c.cmd->VXBootDSP(), -6);
  EXPECT_EQ(m.Commands(), Then(Quietening(), {{4}, {1, 1}, Packet(1, 0, 40), {3, 0}}));
}

TEST(ModuleFirmware, TablesThatDoNotFitAreRefusedAndConsumed)
{
  std::vector<std::pair<int32_t, int32_t>> eleven;
  for (int32_t i = 1; i <= 11; ++i) eleven.emplace_back(i, 0);
  Words tooFewWords = TableReply({{1, 7}, {2, 7}});
  tooFewWords[1] = 8;  // two entries need 9 body words
  tooFewWords.resize(3 + 8);
  struct Case {
    const char* name;
    Words reply;
    int32_t result;
  } const cases[] = {
      {"elevenModules", TableReply(eleven), -4},
      {"entriesBeyondTheBody", tooFewWords, -4},
      {"bodyTooLarge", {163, 100000, 162}, -4},
      {"bodyWithoutHead", {163, 2, 162, 0, 0}, -4},
  };
  for (const Case& k : cases) {
    ModuleController m(k.reply);
    m.File(1, 7, 4);
    EXPECT_EQ(m.c.cmd->VXBootDSP(), k.result) << k.name;
    // No run command for a table that was not read.
    EXPECT_EQ(m.Commands(), Then(Quietening(), {{4}})) << k.name;
  }
  ModuleController m(TableReply(eleven));
  CController::ModuleTable table{};
  EXPECT_EQ(m.c.cmd->VXquery_master(table), -4);
  EXPECT_EQ(m.c.cmd->ReceiveBufferLongsUsed(), 0);
  EXPECT_EQ(table[1], 0u);
}

TEST(ModuleFirmware, QueryReadsTheTableAndTakesTheWholeReply)
{
  // A stray 162 before the size is dropped; the padding is taken; a reply after it stays.
  Words reply = TableReply({{3, 11}, {5, 13}}, 2);
  reply.insert(reply.begin(), 162);
  reply.push_back(66);
  ModuleController m(reply);
  CController::ModuleTable table{};
  EXPECT_EQ(m.c.cmd->VXquery_master(table), 0);
  EXPECT_EQ(Words(table, table + 8), (Words{0x5A, 2, 3, 0, 11, 5, 0, 13}));
  ASSERT_EQ(m.c.cmd->ReceiveBufferLongsUsed(), 1);
  EXPECT_EQ(m.c.cmd->GetReceiveBufferData(), 66);
}

TEST(ModuleFirmware, NoTableIsATimeOut)
{
  // Another reply ahead of the table blocks the query until it times out.
  for (const Words& reply : {Words{}, Words{24, 1, 2, 3}}) {
    ModuleController m(reply);
    EXPECT_EQ(m.c.cmd->VXBootDSP(), -5);
    EXPECT_EQ(m.Commands(), Then(Quietening(), {{4}}));
  }
}

TEST(ModuleFirmware, FailedEraseAndUploadAreReported)
{
  ModuleController m(TableReply({{1, 7}}));
  m.File(1, 8, 40);
  m.failAfterQuery = true;
  // The erase command cannot be written: the link's error, never 0, and nothing follows.
  EXPECT_EQ(m.c.cmd->VXBootDSP(), 31);
  EXPECT_EQ(m.Commands(), Then(Quietening(), {{4}}));

  ModuleController fresh(Words{});
  EXPECT_EQ(fresh.c.cmd->VXUploadFlash(1, (fresh.folder / "0009.bin").c_str()), -6);
  EXPECT_TRUE(fresh.Commands().empty());
}

}  // namespace
