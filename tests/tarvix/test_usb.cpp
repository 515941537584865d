// The USB controller against devices in memory: finding it among other devices, the interface
// chip's firmware file and update rounds, the empty chip, and the module check through the word
// stream of an opened connection.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake_card.h"
#include "fake_transport.h"
#include "fake_usb.h"

namespace {

using Words = std::vector<int32_t>;

std::vector<std::string> gUsbTexts;
int gUsbSteps = 0;

// Bytes of a chip firmware file: i & 0xFF at offset i, the version at offset 20.
std::vector<uint8_t> ChipImage(uint16_t version, size_t size)
{
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i & 0xFF);
  if (size >= 22) {
    bytes[20] = static_cast<uint8_t>(version & 0xFF);
    bytes[21] = static_cast<uint8_t>(version >> 8);
  }
  return bytes;
}

class UsbRig {
 public:
  UsbRig()
  {
    gUsbTexts.clear();
    gUsbSteps = 0;
    progress.SetText = [](char* text) { gUsbTexts.emplace_back(text); };
    progress.StepIt = [](int32_t amount) { gUsbSteps += amount; };
    folder = std::filesystem::temp_directory_path() / ("tarvix-usb-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    folderText = folder.string() + "/";
    bus.units = {chip};
  }
  ~UsbRig() { std::filesystem::remove_all(folder); }

  void File(const char* name, const std::vector<uint8_t>& bytes)
  {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  int32_t Create() { return CUsbController::Create(bus, folderText.c_str(), &progress, controller, clock); }

  std::shared_ptr<FakeUsbChip> chip = std::make_shared<FakeUsbChip>();
  FakeUsbBus bus;
  FakeClock clock;
  TConnectProgress progress{[](int32_t, int32_t) {}, [](int32_t) {}, [](int32_t) {}, [](int32_t) {}, nullptr};
  std::filesystem::path folder;
  std::string folderText;
  std::unique_ptr<CUsbController> controller;
};

TEST(UsbTransport, ControllerIsFoundBehindOtherDevicesWhichAreClosedAgain)
{
  UsbRig rig;
  auto foreign = [](uint16_t vendor, bool descriptorFails) {
    auto device = std::make_shared<FakeUsbChip>();
    device->vendor = vendor;
    device->descriptorFails = descriptorFails;
    return device;
  };
  rig.bus.units = {foreign(0x0001, false), nullptr, foreign(CUsbController::kVendor, true), foreign(0x0002, false),
                   rig.chip};
  rig.chip->release = 0x0105;
  rig.File("usb_0001.bin", ChipImage(0x0105, 100));
  ASSERT_EQ(rig.Create(), 0);
  ASSERT_TRUE(rig.controller);
  for (size_t unit : {0, 2, 3}) {
    EXPECT_EQ(rig.bus.units[unit]->opens, 1) << unit;
    EXPECT_EQ(rig.bus.units[unit]->closes, 1) << unit;
  }
  // An equal release: the chip is not written, and stays open for the connection.
  EXPECT_TRUE(rig.chip->requests.empty());
  EXPECT_EQ(rig.chip->closes, 0);
  rig.controller.reset();
  EXPECT_EQ(rig.chip->closes, 1);
}

TEST(UsbTransport, FailuresWhileOpening)
{
  struct Case {
    const char* name;
    uint16_t product;
    int fileSize;  // negative: no file
    bool progress, anyDevice;
    int32_t result;
  } const cases[] = {
      {"no progress", 1, 100, false, true, -14},    {"no controller", 1, 100, true, false, -3},
      {"file too large", 1, 1793, true, true, -16}, {"file missing", 2, -1, true, true, -6},
      {"no version word", 1, 21, true, true, -18},  {"unknown product", 7, 100, true, true, -17},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UsbRig rig;
    rig.chip->product = k.product;
    if (!k.anyDevice) rig.chip->vendor = 0x0001;
    if (k.fileSize >= 0) rig.File(k.product == 2 ? "usb_0002.bin" : "usb_0001.bin", ChipImage(9, k.fileSize));
    const int32_t result = CUsbController::Create(rig.bus, rig.folderText.c_str(), k.progress ? &rig.progress : nullptr,
                                                  rig.controller, rig.clock);
    EXPECT_EQ(result, k.result);
    EXPECT_FALSE(rig.controller);
    EXPECT_EQ(rig.chip->Count(5), 0);
  }
}

TEST(UsbTransport, OlderChipFirmwareIsWrittenAndTheChipEnumeratesAgain)
{
  UsbRig rig;
  rig.chip->product = 2;
  rig.chip->release = 3;
  rig.chip->releaseAfterRestart = 4;
  const std::vector<uint8_t> image = ChipImage(4, 300);
  // Found without regard to case.
  rig.File("USB_0002.BIN", image);
  ASSERT_EQ(rig.Create(), 0);
  EXPECT_EQ(std::vector<uint8_t>(rig.chip->eeprom.begin(), rig.chip->eeprom.begin() + 300), image);
  EXPECT_EQ(rig.chip->eeprom[300], 0xFF);
  EXPECT_EQ(rig.chip->Count(5), 300);
  EXPECT_EQ(rig.chip->Count(6), 1);
  EXPECT_EQ(rig.chip->requests.back(), 6);
  EXPECT_EQ(rig.chip->opens, 2);
  EXPECT_EQ(rig.chip->closes, 1);
  EXPECT_EQ(rig.clock.slept, 2000);
  EXPECT_EQ(gUsbTexts, std::vector<std::string>{"Updating USB firmware, please wait."});
  EXPECT_EQ(gUsbSteps, 600);
}

TEST(UsbTransport, UpdatesThatDoNotTakeOrFailEndTheOpen)
{
  struct Case {
    const char* name;
    int releaseAfterRestart;
    uint16_t eepromError;
    int failRequest;
    uint32_t areaEndsAfter;
    int32_t result;
    int writes, restarts;
  } const cases[] = {
      // The chip keeps its old release: two rounds, then the user has to switch it off and on.
      {"release never changes", -1, 0, -1, 0x800, -8, 2 * 30, 2},
      {"byte refused", 4, 0x0001, -1, 0x800, -21, 1, 0},
      {"request fails", 4, 0, 5, 0x800, 31, 1, 0},
      // The chip's next address leaves the firmware area after 10 bytes: the rest is not sent.
      {"area ends", 4, 0, -1, 10, 0, 10, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UsbRig rig;
    rig.chip->release = 3;
    rig.chip->releaseAfterRestart = k.releaseAfterRestart;
    rig.chip->eepromError = k.eepromError;
    rig.chip->failRequest = k.failRequest;
    rig.chip->areaEndsAfter = k.areaEndsAfter;
    rig.File("usb_0001.bin", ChipImage(4, 30));
    EXPECT_EQ(rig.Create(), k.result);
    EXPECT_EQ(rig.chip->Count(5), k.writes);
    EXPECT_EQ(rig.chip->Count(6), k.restarts);
  }
}

TEST(UsbTransport, EmptyChipIsLoadedWithTwoKilobytesAndOpenAsksForAPowerCycle)
{
  UsbRig rig;
  rig.chip->product = CUsbController::kLoaderProduct;
  rig.chip->busyPolls = 3;
  const std::vector<uint8_t> image = ChipImage(9, 1000);
  rig.File("usb_0001.bin", image);
  EXPECT_EQ(rig.Create(), -8);
  EXPECT_FALSE(rig.controller);
  ASSERT_EQ(rig.chip->Count(3), 2048);
  EXPECT_EQ(rig.chip->Count(2), 2048);
  EXPECT_EQ(rig.chip->Count(1), 1);
  std::vector<uint8_t> expected = image;
  expected.resize(2048, 0xFF);
  EXPECT_EQ(rig.chip->loaded, expected);
  EXPECT_EQ(rig.chip->closes, 1);
  EXPECT_EQ(gUsbSteps, 4096);

  // A chip that never reports ready: -5 once the deadline has passed, not an endless poll.
  UsbRig busy;
  busy.chip->product = CUsbController::kLoaderProduct;
  busy.chip->busyPolls = -1;
  busy.File("usb_0001.bin", image);
  EXPECT_EQ(busy.Create(), -5);
  EXPECT_GE(busy.clock.now, 5000);
  EXPECT_LT(busy.chip->Count(0), 10000);
}

TEST(UsbTransport, UserDataFollowsTheChipsNextAddresses)
{
  UsbRig rig;
  rig.File("usb_0001.bin", ChipImage(1, 100));
  ASSERT_EQ(rig.Create(), 0);
  const uint8_t text[3] = {'a', 'b', 'c'};
  uint32_t count = 3;
  EXPECT_EQ(rig.controller->WriteUserData(text, 253, count), 0);
  EXPECT_EQ(rig.chip->eeprom[0x7FD], 'a');
  EXPECT_EQ(rig.chip->eeprom[0x7FF], 'c');
  uint8_t back[3] = {};
  EXPECT_EQ(rig.controller->ReadUserData(back, 253, count), 0);
  EXPECT_EQ(std::string(back, back + 3), "abc");
  count = 4;
  EXPECT_EQ(rig.controller->ReadUserData(back, 253, count), -19);
}

// The module check of an opened USB connection, through the chip's bulk words.
TEST(UsbConnection, ModuleCheckRunsThroughTheOpenedConnection)
{
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> modules;
    size_t moduleBytes;
    int32_t differing;  // this module's file has version 2, whatever the controller reports
    int32_t result;
    std::vector<Words> after;  // commands after the 17 standby commands and the query
  } const cases[] = {
      {"all match", {{1, 7}, {2, 8}}, 40, 0, 0, {{3, 0}}},
      {"one differs", {{1, 7}, {2, 9}}, 120, 2, 0, {}},
      {"eleven modules",
       {{1, 7}, {2, 8}, {3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 7}, {9, 7}, {10, 7}, {11, 7}},
       40,
       0,
       -4,
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UsbRig rig;
    rig.File("usb_0001.bin", ChipImage(1, 100));
    for (const auto& [module, version] : k.modules) {
      char name[16];
      std::snprintf(name, sizeof name, "%04i.bin", module);
      const int32_t fileVersion = module == k.differing ? 2 : version;
      std::vector<uint8_t> bytes = {static_cast<uint8_t>(fileVersion), 0, 0, 0};
      for (size_t i = 0; i < k.moduleBytes; ++i) bytes.push_back(static_cast<uint8_t>(i));
      rig.File(name, bytes);
    }
    rig.chip->modules = k.modules;
    rig.chip->answersQueries = true;
    ASSERT_EQ(rig.Create(), 0);
    CTarvixCmd cmd;
    ASSERT_EQ(cmd.SetFirmwarePath(rig.folderText.c_str()), 0);
    EXPECT_EQ(cmd.OpenTransport(ctUsb, std::move(rig.controller)), k.result);
    const std::vector<Words> commands = rig.chip->Commands();
    ASSERT_GE(commands.size(), 18u);
    EXPECT_EQ(std::vector<Words>(commands.begin(), commands.begin() + 18), [] {
      std::vector<Words> head(17, Words{240});
      head.push_back({4});
      return head;
    }());
    std::vector<Words> after(commands.begin() + 18, commands.end());
    if (std::string(k.name) == "one differs") {
      // Module 2 has version 2 in its file, 9 in the controller: erased, reloaded in a packet of
      // 116 bytes (29 words) and one of 4 bytes (1 word), then the controller runs.
      ASSERT_EQ(after.size(), 4u);
      EXPECT_EQ(after[0], (Words{1, 2}));
      EXPECT_EQ(Words(after[1].begin(), after[1].begin() + 3), (Words{2, 2, 29}));
      EXPECT_EQ(Words(after[2].begin(), after[2].begin() + 3), (Words{2, 2, 1}));
      EXPECT_EQ(after[3], (Words{3, 0}));
    } else {
      EXPECT_EQ(after, k.after);
    }
    cmd.Close();
  }
}

TEST(UsbConnection, ModuleCheckReadsTheTableWhileDataIsDisabled)
{
  // A connection opened again after data was disabled: the check still sees the table, and data
  // stays disabled for the caller to enable.
  UsbRig rig;
  rig.File("usb_0001.bin", ChipImage(1, 100));
  rig.File("0003.bin", {7, 0, 0, 0});
  rig.chip->modules = {{3, 7}};
  rig.chip->answersQueries = true;
  ASSERT_EQ(rig.Create(), 0);
  CTarvixCmd cmd;
  ASSERT_EQ(cmd.SetFirmwarePath(rig.folderText.c_str()), 0);
  cmd.Suspend();
  ASSERT_FALSE(cmd.DataEnabled());
  EXPECT_EQ(cmd.OpenTransport(ctUsb, std::move(rig.controller)), 0);
  EXPECT_FALSE(cmd.DataEnabled());
  EXPECT_EQ(rig.chip->Commands().back(), (Words{3, 0}));
  cmd.Close();
}

}  // namespace
