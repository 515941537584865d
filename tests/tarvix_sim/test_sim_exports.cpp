// The simulated controller through the library's 28 exports, loaded at run time as a caller does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim_harness.h"
#include "tarvix.h"
#include "thread_count.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kExports[28] = {"LibraryVersion",
                                  "Open",
                                  "Close",
                                  "SetFirmwarePath",
                                  "SetConnectProgress",
                                  "acq_def_bool_single_par",
                                  "acq_def_single_par_float",
                                  "acq_def_single_par_int",
                                  "acq_def_scan",
                                  "acq_def_new_scan_area",
                                  "acq_def_iw",
                                  "acq_send_parameter",
                                  "acq_calibrate",
                                  "acq_def_test",
                                  "acq_def_ds_list",
                                  "center_z",
                                  "define_spectr_scan",
                                  "define_slow_spectroscopy_scan",
                                  "acq_set_dac",
                                  "acq_def_tippositions",
                                  "def_pulse",
                                  "acq_relay",
                                  "acq_arrange_buffers",
                                  "acq_position_tip",
                                  "acq_disable_data",
                                  "acq_enable_data",
                                  "acq_send_DSP_command",
                                  "process_io"};

struct Library {
  void* handle = dlopen(TARVIX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library()
  {
    if (handle) dlclose(handle);
  }
  template <typename F>
  F* Get(const char* name) const
  {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
};

// One reply as the caller keeps it.
struct Seen {
  int32_t type;
  int32_t value;  // scanPrepared, scanInProgress, endOfScan, or the line's buffer slot
  int32_t line;
  std::vector<uint16_t> data;
};

class Caller {
 public:
  explicit Caller(const Library& library)
      : open(library.Get<decltype(::Open)>("Open")),
        close(library.Get<decltype(::Close)>("Close")),
        processIo(library.Get<decltype(::process_io)>("process_io"))
  {}

  decltype(::Open)* open;
  decltype(::Close)* close;
  decltype(::process_io)* processIo;

  // Polls until a reply of `type` arrives (meter replies are skipped); false on time-out.
  bool PollUntil(int32_t type, std::vector<Seen>& seen, std::chrono::seconds limit = std::chrono::seconds(30))
  {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const TControllerResponse* r = processIo();
      if (r->status != 0) return false;
      if (r->type == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (r->type == rcMeter) continue;
      Seen s{r->type, 0, 0, {}};
      if (r->type == rcScanPrepared) s.value = r->scanPrepared;
      if (r->type == rcScanInProgress) s.value = r->scanInProgress;
      if (r->type == rcEndOfScan) s.value = r->endOfScan;
      if (r->type == rcHardwareInfo) s.value = r->hardwareFlags;
      if (r->type == rcScanLine) {
        s.value = r->lineBuffer;
        s.line = r->lineIndex;
        s.data.assign(r->lineData, r->lineData + r->lineCount);
      }
      seen.push_back(s);
      if (r->type == type) return true;
    }
    return false;
  }
};

// Checks one frame of 32 lines of the X image (slot 0) and the Y image (slot 1) starting at `at`.
void ExpectFrame(const std::vector<Seen>& seen, size_t at)
{
  ASSERT_GE(seen.size(), at + 64);
  uint16_t previousY = 0;
  for (int32_t line = 0; line < 32; ++line) {
    const Seen& x = seen[at + static_cast<size_t>(2 * line)];
    const Seen& y = seen[at + static_cast<size_t>(2 * line + 1)];
    ASSERT_EQ(x.type, rcScanLine);
    ASSERT_EQ(y.type, rcScanLine);
    EXPECT_EQ(x.value, 0);
    EXPECT_EQ(y.value, 1);
    EXPECT_EQ(x.line, line);
    EXPECT_EQ(y.line, line);
    ASSERT_EQ(x.data.size(), 32u);
    ASSERT_EQ(y.data.size(), 32u);
    for (size_t i = 1; i < 32; ++i) EXPECT_GT(x.data[i], x.data[i - 1]) << "line " << line << " pixel " << i;
    if (line > 0) {
      EXPECT_GT(y.data[0], previousY) << "line " << line;
    }
    previousY = y.data[0];
  }
}

}  // namespace

TEST(SimThroughExports, ScanFramesAndReconnectAsACallerSeesThem)
{
  Library library;
  ASSERT_NE(library.handle, nullptr) << dlerror();
  for (const char* name : kExports) EXPECT_NE(dlsym(library.handle, name), nullptr) << name;

  Caller caller(library);
  auto setFirmwarePath = library.Get<decltype(::SetFirmwarePath)>("SetFirmwarePath");
  auto enableData = library.Get<decltype(::acq_enable_data)>("acq_enable_data");
  auto disableData = library.Get<decltype(::acq_disable_data)>("acq_disable_data");
  auto singleParFloat = library.Get<decltype(::acq_def_single_par_float)>("acq_def_single_par_float");
  auto boolPar = library.Get<decltype(::acq_def_bool_single_par)>("acq_def_bool_single_par");
  auto sendParameter = library.Get<decltype(::acq_send_parameter)>("acq_send_parameter");
  auto relay = library.Get<decltype(::acq_relay)>("acq_relay");
  auto arrange = library.Get<decltype(::acq_arrange_buffers)>("acq_arrange_buffers");
  auto area = library.Get<decltype(::acq_def_new_scan_area)>("acq_def_new_scan_area");
  auto dsList = library.Get<decltype(::acq_def_ds_list)>("acq_def_ds_list");
  auto scan = library.Get<decltype(::acq_def_scan)>("acq_def_scan");

  char empty[1] = "";
  ASSERT_EQ(setFirmwarePath(empty), 0);
  ASSERT_EQ(caller.open(ctDemo), 0);
  EXPECT_EQ(sim::FirmwareThreads(1), 1);
  enableData();

  std::vector<Seen> seen;
  ASSERT_TRUE(caller.PollUntil(rcHardwareInfo, seen));
  EXPECT_EQ(seen.back().value, 1);
  EXPECT_EQ(caller.processIo()->hardwareFrequency, 40.0f);

  singleParFloat('r', 0.0f);  // scan angle 0
  sendParameter(sim::FrameParameters());
  relay(1);                     // high voltage on, so that the scan moves X and Y
  singleParFloat('n', 200.0f);  // 100 lines per second: 3 output steps per pixel
  ASSERT_EQ(arrange(32), 0);
  area(10000.0f, 100.0f, 10000.0f, 100.0f);
  TDSListDefinition list;
  std::memset(&list, 0, sizeof list);
  for (int i = 0; i < 30; ++i) list.imageMode[i] = -1;
  list.imageMode[0] = 18;  // input 9: the X position
  list.imageMode[1] = 19;  // input 10: the Y position
  list.direction[0] = list.direction[1] = 1;
  dsList(list);

  // One frame.
  seen.clear();
  ASSERT_EQ(scan(scStart, 0.0f, 0.0f), 0);
  ASSERT_TRUE(caller.PollUntil(rcEndOfScan, seen));
  ASSERT_EQ(seen.size(), 2u + 64u + 2u);
  EXPECT_EQ(seen[0].type, rcScanPrepared);
  EXPECT_EQ(seen[0].value, 0);
  EXPECT_EQ(seen[1].type, rcScanInProgress);
  EXPECT_EQ(seen[1].value, 1);
  ExpectFrame(seen, 2);
  EXPECT_EQ(seen[66].type, rcFrameCompleted);
  EXPECT_EQ(seen[67].type, rcEndOfScan);

  // Continuous scanning starts the next frame by itself; stop ends it.
  boolPar(3, 1);
  seen.clear();
  ASSERT_EQ(scan(scStart, 0.0f, 0.0f), 0);
  ASSERT_TRUE(caller.PollUntil(rcFrameCompleted, seen));
  ASSERT_EQ(seen.size(), 2u + 64u + 1u);
  ExpectFrame(seen, 2);
  seen.clear();
  ASSERT_TRUE(caller.PollUntil(rcScanLine, seen));
  EXPECT_EQ(seen.front().type, rcScanPrepared);
  EXPECT_EQ(seen.back().line, 0);
  seen.clear();
  EXPECT_EQ(scan(scStop, 0.0f, 0.0f), 0);
  ASSERT_TRUE(caller.PollUntil(rcEndOfScan, seen));

  disableData();
  auto start = Clock::now();
  EXPECT_EQ(caller.close(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(sim::FirmwareThreads(0), 0);

  // Opened again, the simulation runs again in exactly one thread.
  ASSERT_EQ(caller.open(ctDemo), 0);
  EXPECT_EQ(sim::FirmwareThreads(1), 1);
  enableData();
  seen.clear();
  ASSERT_TRUE(caller.PollUntil(rcHardwareInfo, seen));
  disableData();
  EXPECT_EQ(caller.close(), 0);
  EXPECT_EQ(sim::FirmwareThreads(0), 0);
}

namespace {

// A copy of the built library under a file of its own: the loader takes it for a module it has not
// loaded yet, so its globals are as a program that loads the library first finds them, whatever
// this process loaded and ran before.
struct FreshLibrary {
  std::string path = [] {
    char folder[] = "/tmp/tarvix-fresh-XXXXXX";
    const char* made = mkdtemp(folder);
    return made ? std::string(made) + "/libtarvix.so" : std::string();
  }();
  void* handle = nullptr;
  FreshLibrary()
  {
    std::ifstream from(TARVIX_LIBRARY_PATH, std::ios::binary);
    std::ofstream to(path, std::ios::binary);
    to << from.rdbuf();
    to.close();
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  ~FreshLibrary()
  {
    if (handle) dlclose(handle);
    std::remove(path.c_str());
    std::remove(path.substr(0, path.rfind('/')).c_str());
  }
  template <typename F>
  F* Get(const char* name) const
  {
    return reinterpret_cast<F*>(dlsym(handle, name));
  }
};

// The next meter reply as the caller receives it; false on time-out.
bool NextMeter(decltype(::process_io)* processIo, TMeter& meter)
{
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < end) {
    const TControllerResponse* r = processIo();
    if (r->status != 0) return false;
    if (r->type == rcMeter) {
      meter = r->meter;
      return true;
    }
    if (r->type == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace

// The controller starts from its starting values as soon as the library is loaded; each row reads
// one of them through the exports, in this order, with nothing set before that the row does not
// name.
TEST(SimThroughExports, ANewlyLoadedControllerStartsFromItsStartingValues)
{
  FreshLibrary library;
  ASSERT_NE(library.handle, nullptr) << dlerror();
  auto open = library.Get<decltype(::Open)>("Open");
  auto close = library.Get<decltype(::Close)>("Close");
  auto processIo = library.Get<decltype(::process_io)>("process_io");
  auto enableData = library.Get<decltype(::acq_enable_data)>("acq_enable_data");
  auto approach = library.Get<decltype(::acq_def_iw)>("acq_def_iw");
  auto singleParFloat = library.Get<decltype(::acq_def_single_par_float)>("acq_def_single_par_float");
  auto centerZ = library.Get<decltype(::center_z)>("center_z");
  ASSERT_EQ(open(ctDemo), 0);
  enableData();

  TMeter meter{};
  // The next reply that shows `seen`, within 50 replies.
  const auto awaitMeter = [&](const std::function<bool(const TMeter&)>& seen) {
    for (int i = 0; i < 50; ++i)
      if (!NextMeter(processIo, meter) || seen(meter)) return seen(meter);
    return false;
  };
  struct Row {
    const char* value;
    std::function<void()> check;
  };
  const Row rows[] = {
      // The first meter reply, with nothing sent but the data switched on.
      {"no new AC set-point: -1.0 DAC units, -1.0 x 10 / 8,388,607 V",
       [&] {
         ASSERT_TRUE(NextMeter(processIo, meter));
         EXPECT_NEAR(meter.floats21[0], -1.0 * 10.0 / 8388607.0, 1e-9);
       }},
      {"maximum Z 210 V above the topography offset 0", [&] { EXPECT_FLOAT_EQ(meter.floats21[1], 210.0f); }},
      {"the offset not changed", [&] { EXPECT_EQ(meter.ints2[0], 0); }},
      {"the servo not active", [&] { EXPECT_EQ(meter.ints2[2], 0); }},
      {"the approach idle, reported as 3", [&] { EXPECT_EQ(meter.ints2[3], 3); }},
      {"the coarse position 0", [&] { EXPECT_FLOAT_EQ(meter.float16, 0.0f); }},
      // Servo range 100 V: an offset asked at the top (0 V below it) is held at 210 - 100 / 2 =
      // 160 V, 50 V below the top.
      {"servo range 100 V",
       [&] {
         ASSERT_EQ(singleParFloat('z', 0.0f), 0);
         EXPECT_TRUE(awaitMeter([](const TMeter& m) { return m.floats21[1] != 210.0f; }));
         EXPECT_FLOAT_EQ(meter.floats21[1], 50.0f);
       }},
      // A stop of a direct approach (range 0) of a stepper motor (type 6, which a motor command always
      // names) before any approach: the range and offset saved before an approach, 215 V and 0, come
      // back. An offset asked 0 V below the top is then held at 210 - 215 / 2 = 102.5 V, 107.5 V below.
      {"saved servo range 215 V",
       [&] {
         TApproachDefinition stop{};
         stop.motorType = 6.0f;
         stop.deflectionGain = 4.3f;
         stop.command = '0';
         approach(stop);
         ASSERT_EQ(singleParFloat('z', 0.0f), 0);
         EXPECT_TRUE(awaitMeter([](const TMeter& m) { return m.floats21[1] == 107.5f; }))
             << "last seen " << meter.floats21[1];
       }},
      // Servo sense +1: centring with full retraction drives Z to -210 V, -8,388,607 DAC units, which
      // loops back to the servo input as -8,388,607 / 256, about -32,767 (+32,767 with the other sense).
      {"servo sense +1",
       [&] {
         centerZ(11, 7);
         EXPECT_TRUE(awaitMeter([](const TMeter& m) { return m.ints1[0] < -30000 || m.ints1[0] > 30000; }));
         EXPECT_NEAR(meter.ints1[0], -32767, 2);
       }},
      // Stop level 327 (STM, the mode the controller starts in): an incremental approach over 1 V
      // (speed 20, so one step per pass) drives Z between -1 V and 0, a servo input of at most
      // 1 x 39,945.7 / 256, about 156, below 327: the approach goes on without contact.
      {"approach stop level 327",
       [&] {
         TApproachDefinition incremental{};
         incremental.motorType = 6.0f;
         incremental.speed = 20.0f;
         incremental.coarseStep = 0.1f;
         incremental.deflectionGain = 4.3f;
         incremental.range = 1.0f;
         incremental.move = 1;
         incremental.command = '1';
         approach(incremental);
         bool contact = false;
         int approaching = 0;
         for (int i = 0; i < 20; ++i) {
           ASSERT_TRUE(NextMeter(processIo, meter));
           contact = contact || meter.ints2[3] == 4 || meter.ints2[3] == -4;
           approaching += meter.ints2[3] == 21 ? 1 : 0;
         }
         EXPECT_FALSE(contact);
         EXPECT_GT(approaching, 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    row.check();
  }
  EXPECT_EQ(close(), 0);
  EXPECT_EQ(sim::FirmwareThreads(0), 0);
}
