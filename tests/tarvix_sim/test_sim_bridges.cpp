// The real transports' code paths end to end: the PC-link card in memory (and, further down, the
// USB device in memory) carries the words of the simulated controller, and a frame is scanned
// through the library as a caller drives it.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../tarvix/fake_card.h"
#include "../tarvix/fake_usb.h"
#include "TarvixCmd.h"
#include "acquisition.h"
#include "demo.h"
#include "firmware/main.h"
#include "sim_harness.h"

namespace {

// Polls until a reply of `type` arrives, counting the scan lines on the way; false on time-out or
// a failed connection.
bool PollUntil(int32_t type, int& lines)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    const TControllerResponse* r = process_io();
    if (r->status != 0) return false;
    if (r->type == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (r->type == rcScanLine && r->lineCount == 32) ++lines;
    if (r->type == type) return true;
  }
  return false;
}

// With the connection open: one frame of 32 x 32 pixels in two buffers.
void ScanOneFrame()
{
  gTarvix.acq_enable_data();
  int lines = 0;
  ASSERT_TRUE(PollUntil(rcHardwareInfo, lines));
  gTarvix.acq_def_single_par_float('r', 0.0f);
  gTarvix.acq_send_parameter(sim::FrameParameters());
  gTarvix.acq_relay(1);
  gTarvix.acq_def_single_par_float('n', 200.0f);
  ASSERT_EQ(gTarvix.acq_arrange_buffers(32), 0);
  gTarvix.acq_def_new_scan_area(10000.0f, 100.0f, 10000.0f, 100.0f);
  TDSListDefinition list;
  std::memset(&list, 0, sizeof list);
  for (int i = 0; i < 30; ++i) list.imageMode[i] = -1;
  list.imageMode[0] = 18;
  list.imageMode[1] = 19;
  list.direction[0] = list.direction[1] = 1;
  gTarvix.acq_def_ds_list(list);
  lines = 0;
  ASSERT_EQ(gTarvix.acq_def_scan(scStart, 0.0f, 0.0f), 0);
  ASSERT_TRUE(PollUntil(rcEndOfScan, lines));
  EXPECT_EQ(lines, 64);
  gTarvix.acq_disable_data();
}

// The simulated firmware's state is the library's own and outlives a transport (a real controller
// keeps running between connections): a test before this one in the process may have left it
// active, sending meter replies that the boot's module query would take for its answer. The
// firmware is reset before its thread starts, so every test meets a quiet controller.
struct QuietFirmware {
  QuietFirmware() { firmware::ResetFirmware(); }
};

// The simulated controller and a firmware folder; the connection is closed before either goes.
struct BridgeRig {
  BridgeRig()
  {
    ResetAcquisitionGlobals();
    folder = std::filesystem::temp_directory_path() / ("tarvix-bridge-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    EXPECT_EQ(gTarvixCmd.SetFirmwarePath((folder.string() + "/").c_str()), 0);
    // Data left disabled by an earlier connection would keep the module table in the device.
    gTarvixCmd.Activate();
  }
  ~BridgeRig()
  {
    gTarvixCmd.Close();
    char empty[1] = "";
    gTarvixCmd.SetFirmwarePath(empty);
    std::filesystem::remove_all(folder);
  }
  FakeClock clock;
  QuietFirmware quiet;
  std::unique_ptr<CTransport> controller = CreateDemoTransport();
  std::filesystem::path folder;
};

TEST(SimBridges, FrameScannedThroughThePCLinkCard)
{
  BridgeRig rig;
  ASSERT_TRUE(rig.controller);
  std::ofstream(rig.folder / "link.ldr") << "3\r\n";
  auto card = std::make_shared<FakeCard>();
  card->version = 3;
  card->bridge = rig.controller.get();
  card->bridgeAfterVersion = true;
  ASSERT_EQ(gTarvixCmd.OpenTransport(ctPCLinkSoftBoot, std::make_unique<CPCLinkController>(
                                                           std::make_unique<FakePort>(card), false, rig.clock)),
            0);
  const std::vector<uint8_t> sent = card->Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent, (std::vector<uint8_t>{0x33, 0x31}));
  ScanOneFrame();
  EXPECT_EQ(gTarvixCmd.Close(), 0);
}

TEST(SimBridges, FrameScannedThroughTheUsbDevice)
{
  BridgeRig rig;
  ASSERT_TRUE(rig.controller);
  // A chip firmware file of the chip's release: the chip is left alone.
  std::vector<char> chipFile(64, 0);
  chipFile[20] = 1;
  std::ofstream(rig.folder / "usb_0001.bin", std::ios::binary).write(chipFile.data(), 64);
  std::ofstream module(rig.folder / "0001.bin", std::ios::binary);
  module.write("\x05\0\0\0", 4);
  module.close();
  auto chip = std::make_shared<FakeUsbChip>();
  chip->release = 1;
  chip->modules = {{1, 5}};
  chip->answersQueries = true;
  chip->bridge = rig.controller.get();
  FakeUsbBus bus;
  bus.units = {chip};
  TConnectProgress progress{};
  std::unique_ptr<CUsbController> usb;
  ASSERT_EQ(CUsbController::Create(bus, gTarvixCmd.FirmwarePath(), &progress, usb, rig.clock), 0);
  ASSERT_EQ(gTarvixCmd.OpenTransport(ctUsb, std::move(usb)), 0);
  ScanOneFrame();
  EXPECT_EQ(gTarvixCmd.Close(), 0);
  EXPECT_EQ(chip->closes, 1);
}

}  // namespace
