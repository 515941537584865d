/*
 * Byte-exact file helpers and a fixture that isolates a test from the program's globals. While a
 * test runs, the global controller pointer leads to a recorder that turns calls into text lines,
 * in call order, and message boxes go to a test service whose texts can be read back. Set-up must
 * run before a test touches the buffers, and tear-down undoes the redirection; a derived fixture
 * that overrides either has to call the base version too.
 */
#pragma once
// Shared set-up of the buffer and data-file tests: clean records, a recording controller and a
// recording message service.
#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../program_state.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/microscope_file.h"
#include "data/view_only_state.h"
#include "platform/message_service.h"

namespace quorra::test {

// The data files written by hand, tests/data/datafiles (every test folder sits beside tests/data).
inline const std::filesystem::path kGoldenDataFiles =
    std::filesystem::path(QUORRA_TEST_DATA_DIR) / ".." / "data" / "datafiles";

inline std::string ReadBytes(const std::string& path)
{
  // Binary mode keeps line endings unchanged for byte comparison. A file that can't be opened
  // gives an empty string, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class RecordingController : public CControllerBase {
 public:
  void ArrangeBuffers() override { calls.push_back("ArrangeBuffers"); }
  void SendBufferParameters(int32_t buffer) override
  {
    calls.push_back("SendBufferParameters " + std::to_string(buffer));
  }
  void DefineDataSources() override { calls.push_back("DefineDataSources"); }
  void DefineScan(int32_t command) override { calls.push_back("DefineScan " + std::to_string(command)); }
  void DefineNewScanArea(int32_t buffer, float, float, float, float) override
  {
    // The four area values are left out of the record, so a test can check only the buffer number.
    calls.push_back("DefineNewScanArea " + std::to_string(buffer));
  }
  void DefineTipPositions() override { calls.push_back("DefineTipPositions"); }
  void PositionTip(int32_t x, int32_t y, int32_t mode) override
  {
    calls.push_back("PositionTip " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(mode));
  }
  // The atom-tracking command: the radius in DAC units and the two gains, sent as float bits.
  void SendCommand47(int32_t a, int32_t b, int32_t c) override
  {
    // Gains are turned back from their bits: 1056964608 is recorded as 0.500000.
    calls.push_back("SendCommand47 " + std::to_string(a) + " " + std::to_string(std::bit_cast<float>(b)) + " " +
                    std::to_string(std::bit_cast<float>(c)));
  }
  std::vector<std::string> calls;
};

class BufferTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    previousController_ = g_controller;
    g_controller = &controller_;
    g_viewOnly = 0;
    g_viewMode = 0;
    g_corvan2Electronics = 0;
    InitBufferRecords();
    programState.Set(g_currentBuffer, 0);
    g_scanSettings = ScanSettings{};
    StoreScanning(0);
    StoreBufferCount(16);
  }
  void TearDown() override
  {
    FreeBufferMemory();
    // The pointer must leave controller_ before the fixture, which owns it, is destroyed.
    g_controller = previousController_;
    programState.Restore();
  }
  std::vector<std::string> BoxTexts() const
  {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& box : boxes_.Boxes()) texts.push_back(box.text);
    return texts;
  }
  BufferRecord& Buffer(int i) { return *g_bufferTable[i]; }

  quorra_test::ProgramState programState;
  RecordingController controller_;
  TestMessageService boxes_;
  // Declared after boxes_, so it is destroyed first, while the service it refers to still exists.
  ScopedMessageService scopedBoxes_{boxes_};

 private:
  CControllerBase* previousController_ = nullptr;
};

}  // namespace quorra::test
