#pragma once
// A fresh spectroscopy page on the heap (the page is several megabytes) with a small profile,
// and a controller that keeps the last sweep record it was handed.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../program_state.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/microscope_file.h"
#include "platform/message_service.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra::test {

class SweepRecordingController : public CControllerBase {
 public:
  void DefineSlowSpectroscopy(const SpectroscopySweepDefinition* d) override
  {
    slow = *d;
    commands.push_back(d->command);
    ++calls;
  }
  void DefineSpectroscopy(const SpectroscopySweepDefinition* d) override
  {
    fast = *d;
    commands.push_back(d->command);
    ++calls;
  }
  void SetDac(int32_t output, float value) override
  {
    dacOutput = output;
    dacValue = value;
    dacs.emplace_back(output, value);
  }
  void DefineBoolParameter(int32_t id, int32_t value) override
  {
    boolId = id;
    boolValue = value;
  }
  std::optional<SpectroscopySweepDefinition> fast, slow;
  int32_t boolId = -1, boolValue = 0;
  int32_t dacOutput = -1;
  float dacValue = 0;
  std::vector<std::pair<int32_t, float>> dacs;  // every output set, in order
  std::vector<int> commands;                    // the command of every definition sent, in order
  int calls = 0;
};

// An image buffer record put in as buffer 0 and made current for the life of the object.
struct ScopedImageBuffer {
  ScopedImageBuffer()
  {
    image.controller_enabled = 1;  // the group is live on the controller: sweeps go out
    g_bufferTable[0] = &image;
    g_currentBuffer = 0;
  }
  ~ScopedImageBuffer()
  {
    g_bufferTable[0] = previous;
    g_currentBuffer = previousCurrent;
  }
  BufferRecord image{};
  BufferRecord* previous = g_bufferTable[0];
  int32_t previousCurrent = g_currentBuffer;
};

inline void SetCode(SpectroscopyPage& page, int control, const char* code)
{
  std::memset(page.profile.codes[control], 0, 4);
  std::strncpy(page.profile.codes[control], code, 3);
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    page = std::make_unique<SpectroscopyPage>();
    // Page tests start without the image buffers' records, as a test process does; a test that
    // needs them makes them, and the table is given back when the test ends.
    state.Keep(g_bufferTable);
    std::fill(std::begin(g_bufferTable), std::end(g_bufferTable), nullptr);
    previousController = g_controller;
    g_controller = &controller;
    previousCorvan2 = g_corvan2Electronics;
    g_corvan2Electronics = 0;
    InstallMessageService(&messages);
    // Sweeps go to the controller only for a group that is live on it.
    liveRecord = g_bufferTable[g_currentBuffer];
    if (liveRecord) {
      previousEnabled = liveRecord->controller_enabled;
      liveRecord->controller_enabled = 1;
    }
  }
  void TearDown() override
  {
    if (liveRecord) liveRecord->controller_enabled = previousEnabled;
    g_controller = previousController;
    g_corvan2Electronics = previousCorvan2;
    InstallMessageService(nullptr);
    // The sample blocks of the records a test made go with them: the next test's records start
    // from a table without them and would drop the blocks unfreed.
    if (std::any_of(std::begin(g_bufferTable), std::end(g_bufferTable), [](const BufferRecord* r) { return r; }))
      FreeBufferMemory();
    state.Restore();
  }

  // Raw y values into the first points of a buffer, all valid.
  void FillY(int buffer, std::initializer_list<float> ys)
  {
    int i = 0;
    for (float y : ys) {
      page->buffers[buffer].points[i].y = y;
      page->buffers[buffer].points[i].valid = 1;
      ++i;
    }
    page->data_channels = i;
  }

  quorra_test::ProgramState state;
  std::unique_ptr<SpectroscopyPage> page;
  SweepRecordingController controller;
  TestMessageService messages;
  CControllerBase* previousController = nullptr;
  int32_t previousCorvan2 = 0;
  BufferRecord* liveRecord = nullptr;
  uint8_t previousEnabled = 0;
};

}  // namespace quorra::test
