// Tiles of the current composition, bipolar data and unit labels, the Z offset, the 3-D pages and
// locking the tool windows around a modal file dialog.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>

#include "buffer_test_support.h"
#include "control/current_buffer.h"
#include "data/buffer_window_utils.h"
#include "data/servo_reading.h"
#include "data/window_layout.h"
#include "display/services.h"
#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/window_registry.h"

namespace quorra::test {
namespace {

// Runs the window helpers against a display that only records. FakeDisplay appends each page, tool
// bar and menu command to one ordered list and keeps the open 3-D pages in a set, from which
// HasRenderingPage answers, so adding and removing pages behaves consistently. WindowUtilsTest
// registers it before a test and resets the services afterwards. Tests set tile, record or servo
// values, call a helper, and compare its results or the list, which they clear between steps
// because it keeps growing.
class FakeDisplay : public DisplayServicesStandIn {
 public:
  void ClearTileCaptionStrip() override { calls.push_back("clear strip"); }
  void Clear3DViewCache() override { calls.push_back("clear 3D cache"); }
  bool HasRenderingPage(const char* caption) override { return pages.count(caption) > 0; }
  void AddRenderingPage(const char* caption) override
  {
    pages.insert(caption);
    calls.push_back(std::string("add ") + caption);
  }
  void RemoveRenderingPage(const char* caption) override
  {
    pages.erase(caption);
    calls.push_back(std::string("remove ") + caption);
  }
  void ActivateRenderingPage(int index) override { calls.push_back("activate " + std::to_string(index)); }
  void EnableToolBar(bool enable) override { calls.push_back(enable ? "tool bar on" : "tool bar off"); }
  void EnableMenuCommand(const char* caption, bool enable) override
  {
    calls.push_back(std::string(enable ? "on " : "off ") + caption);
  }
  void EnableRecentFiles(bool enable) override { calls.push_back(enable ? "recent on" : "recent off"); }
  std::set<std::string> pages;
  std::vector<std::string> calls;
};

class WindowUtilsTest : public BufferTest {
 protected:
  void SetUp() override
  {
    BufferTest::SetUp();
    RegisterDisplayServices(&display_);
    g_windowCompositions = WindowComposition{};
    // Selects the third composition, the one Window() addresses; the two have to change together.
    g_scanSettings.comp_entry = 2;
  }
  void TearDown() override
  {
    // Done before the base class is torn down and while display_ still exists, so that no service
    // keeps a pointer to it.
    ResetAllServices();
    ResetWindowRegistry();
    BufferTest::TearDown();
  }
  // The table is flat, with the windows of one composition after another, so composition 2 starts
  // at 2 x kWindowsPerComposition.
  float* Window(int w) { return g_windowCompositions.windows[2 * kWindowsPerComposition + w]; }
  FakeDisplay display_;
};

TEST_F(WindowUtilsTest, VisibleTilesCountOnlyAFrameFlagOfExactlyOne)
{
  for (int w : {0, 3, 7, 19}) Window(w)[0] = 1.0f;
  // Just below 1, so a test for a nonzero flag or a rounded one would count a fifth tile.
  Window(5)[0] = 0.999f;
  g_windowCompositions.windows[0][0] = 1.0f;  // another composition
  EXPECT_EQ(CountVisibleTiles(), 4);
}

// A square scan uses the full height of 120 + 2 = 122. Otherwise the height is scaled by length_y
// / length_x = 0.5 to 61, while the width stays 200.
TEST_F(WindowUtilsTest, TileRectFollowsTheScanAreaUnlessSquare)
{
  float* w = Window(4);
  w[2] = 10.5f;   // left
  w[3] = 400.0f;  // bottom reference
  w[4] = 200.0f;
  w[5] = 120.0f;
  w[16] = 1.0f;
  w[19] = 2.0f;
  BufferRecord& r = Buffer(3);
  r.tile_index = 4;
  r.length_x = 100.0f;
  r.length_y = 50.0f;
  struct Case {
    int square;
    int width, height;
  } cases[] = {{0, 200, 61}, {1, 200, 122}};
  for (const Case& c : cases) {
    r.square_scan = static_cast<uint8_t>(c.square);
    int left, top, right, bottom, width, height;
    GetBufferTileRect(3, left, top, right, bottom, width, height);
    EXPECT_EQ(left, 11);
    EXPECT_EQ(top, 400);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(right, 11 + c.width);
    // The vertical axis points up: top is the larger value, and a height of 61 puts bottom at 339.
    EXPECT_EQ(bottom, 400 - c.height);
  }
}

// Whether data is bipolar and whether it is shown symmetric are separate answers: drawmode 3 turns
// only the second to -1. It also adds "/nm" to the script unit, while a height stays in nm.
TEST_F(WindowUtilsTest, BipolarDataAndUnitLabels)
{
  struct Case {
    int type, fft, drawmode, exBip;
    int bipolarData;
    const char* label;
    int bipolar;
  } cases[] = {
      {1, 0, 0, 0, 0, "[nm]", 0},      {1, 0, 3, 0, 0, "[nm]", -1},  // derivative shown symmetric
      {99, 0, 3, 0, 0, "[pA/nm]", -1},                               // script data, not bipolar, still shown symmetric
      {99, 0, 0, 1, 1, "[pA]", -1},    {2, 0, 0, 0, 1, "[nA]", -1}, {2, 1, 0, 0, 0, "[%]", 0},  // FFT whatever its type
  };
  for (const Case& c : cases) {
    BufferRecord& r = Buffer(5);
    r.source_mode = c.type;
    r.fft_flag = static_cast<uint8_t>(c.fft);
    r.drawmode = c.drawmode;
    r.ExSourceZBiP = c.exBip;
    r.op_mode = 'S';
    std::strcpy(r.ExSourceZUnit, "pA");
    char label[16];
    // A value that is no valid answer, so an output that was never written is noticed.
    int bipolar = 7;
    GetBufferUnitLabel(5, label, bipolar);
    SCOPED_TRACE(testing::Message() << "type " << c.type << " fft " << c.fft << " drawmode " << c.drawmode);
    EXPECT_EQ(IsBipolarData(5), c.bipolarData);
    EXPECT_STREQ(label, c.label);
    EXPECT_EQ(bipolar, c.bipolar);
  }
}

TEST_F(WindowUtilsTest, ZbiasAndDecadeSteps)
{
  g_currentBuffer = 2;
  BufferRecord& r = Buffer(2);
  r.z_bias = 150.0f;
  r.servo_range = 20.0f;
  r.calibration.values[kCalServoSense] = 2.0f;
  g_servoReading = 0.5f;
  // 150 - 210 x 100 x 0.01 + 20 x 2 x 0.5 x 0.1
  EXPECT_FLOAT_EQ(GetZbias(), -58.0f);
  // The reading is global, so it is put back to zero for the tests that follow.
  g_servoReading = 0.0f;
  float decade = 0.0f;
  RoundToDecade(decade, 5000.0f, 10.0f);  // log10(50) = 1.7 -> 2
  EXPECT_FLOAT_EQ(decade, 2.0f);
}

TEST_F(WindowUtilsTest, ThreeDPagesFollowTheCurrentBuffer)
{
  StoreBufferCount(4);
  g_scanSettings.always_copy = 0;
  // Records start with draw mode -2, which opens no 3-D pages; this makes buffer 1 the only one
  // that needs them.
  Buffer(1).view3d_draw_mode = 1;
  SetCurrentBuffer(1, false);
  EXPECT_EQ(display_.pages, (std::set<std::string>{"3D Rotation", "3D Scale"}));
  // The pages have to exist before one is activated, and the cached view is cleared last.
  const std::vector<std::string> added = {"add 3D Rotation", "add 3D Scale", "activate 2", "clear 3D cache"};
  EXPECT_EQ(display_.calls, added);
  display_.calls.clear();
  SetCurrentBuffer(2, false);
  const std::vector<std::string> removed = {"remove 3D Rotation", "remove 3D Scale", "clear strip", "activate 1",
                                            "activate 0"};
  EXPECT_EQ(display_.calls, removed);
  display_.calls.clear();
  SetCurrentBuffer(3, false);
  EXPECT_TRUE(display_.calls.empty()) << "nothing to remove: no strip cleared";
}

TEST_F(WindowUtilsTest, ToolWindowsAreLockedAroundAFileDialog)
{
  TestDialogService dialogs;
  ScopedDialogService scoped(dialogs);
  QObject main, assign, comments, buffers;
  SetMainFrameWindow(&main);
  RegisterWindow(WindowId::BufferAssignment, &assign);
  RegisterWindow(WindowId::Comments, &comments);
  // Registered but absent from the expected calls, which shows that this window is not locked.
  RegisterWindow(WindowId::DataBuffers, &buffers);
  g_viewOnly = 1;
  EnableToolWindows(false);
  const std::vector<std::pair<WindowHandle, bool>> enabled = {{&main, false}, {&assign, false}, {&comments, false}};
  EXPECT_EQ(dialogs.enableCalls, enabled);
  // In the view-only state three more commands are switched than the 8 expected further down.
  ASSERT_EQ(display_.calls.size(), 11u);
  EXPECT_EQ(display_.calls.front(), "tool bar off");
  EXPECT_EQ(display_.calls[3], "off Save Data As...");
  EXPECT_EQ(display_.calls.back(), "recent off");
  display_.calls.clear();
  g_viewOnly = 0;
  EnableToolWindows(true);
  EXPECT_EQ(display_.calls.size(), 8u) << "open and import stay as they are outside the view-only state";
  // The window object is local to this test, so the global pointer is cleared before it is
  // destroyed.
  SetMainFrameWindow(nullptr);
}

}  // namespace
}  // namespace quorra::test
