#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "../control/command_log_controller.h"
#include "../data/buffer_test_support.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/zoom_scan_area.h"
#include "data/buffer_banks.h"
#include "data/deferred_action.h"
#include "data/settings_names.h"
#include "data/window_layout.h"
#include "display/mouse_tool_state.h"
#include "display/tile_drawing.h"
#include "display/tool_mouse.h"
#include "display/undo_files.h"
#include "display/zoom_area.h"
#include "rendering_test_support.h"
#include "tile_layout_support.h"
#include "undo_folder_support.h"

using namespace quorra;

namespace {

namespace fs = std::filesystem;

// Logs every call with its values; a stop (DefineScan 0) is reported back at once.
class ZoomLogController : public quorra::testing::CommandLogController {
 public:
  explicit ZoomLogController(std::vector<std::string>& log) : CommandLogController(log) {}
  void DefineScan(int32_t command) override
  {
    CommandLogController::DefineScan(command);
    if (command == 0) StoreScanning(0);
  }
};

class ZoomTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureGuiApp();
    BufferTest::SetUp();
    g_controller = &zoomController_;
    g_zoomRestartPauseMs = 0;
    g_highVoltageOn = 1;  // making a buffer current sends nothing of its own
    folder_ = std::make_unique<test::TempProgramFolder>("quorra_zoom_");
    dir_ = folder_->Path();
    // Groups: 0 and 1, 2 and 3, then one buffer each. A scanner of 1000 nm a side; the source
    // group scans (100 nm, 200 nm) to (500 nm, 600 nm).
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = Buffer(b);
      r.Group_id = b < 2 ? 0 : b < 4 ? 2 : b;
      r.samples_x = r.samples_y = 16;
      r.range_x = r.range_y = 10000.0f;
      r.start_x = 1000.0f;
      r.start_y = 2000.0f;
      r.length_x = r.length_y = 400.0f;
      r.line_freq = b < 2 ? 7.0f : 3.0f;
    }
    ASSERT_EQ(AllocateBufferMemory(), 1);
    StoreBufferCount(8);
    g_currentBuffer = 0;
    g_deferredAction = DeferredAction{};
    g_undoCount = 0;
    calls_.clear();
  }
  void TearDown() override
  {
    g_highVoltageOn = 0;
    g_zoomRestartPauseMs = 2000;
    g_undoCount = 0;
    g_deferredAction = DeferredAction{};
    ResetMouseToolState();
    StoreScanning(0);
    folder_.reset();
    BufferTest::TearDown();
  }

  // Buffer 0 alone in the composition, its picture 256 x 256 pixels from the window's corner.
  void ShowGroupZeroTile()
  {
    ResetWindowLayout();
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    for (int w = 0; w < kWindowsPerComposition; ++w) test::Window(w)[6] = -1.0f;
    test::ShowWindow(0, 0, 256, 256, 256);
    MarkBuffersOnScreen(0, 0);
    for (int b = 0; b < 2; ++b) Buffer(b).square_scan = 1;
  }

  std::vector<std::string> calls_;
  ZoomLogController zoomController_{calls_};
  fs::path dir_;
  std::unique_ptr<test::TempProgramFolder> folder_;
};

TEST_F(ZoomTest, ANewAreaOnAStoppedScannerGoesToTheTargetGroup)
{
  ASSERT_EQ(SetScanAreaFromZoom(0, 150.0f, 250.0f, 250.0f, 330.0f, 0, 2), 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"DefineNewScanArea(2, 1500, 2500, 1000, 800)", "DefineDataSources()"}));
  EXPECT_EQ(g_currentBuffer, 2);
  for (int b : {2, 3}) {
    EXPECT_FLOAT_EQ(Buffer(b).start_x, 1500.0f) << b;
    EXPECT_FLOAT_EQ(Buffer(b).start_y, 2500.0f) << b;
    EXPECT_FLOAT_EQ(Buffer(b).length_x, 100.0f) << b;
    EXPECT_FLOAT_EQ(Buffer(b).length_y, 80.0f) << b;
    EXPECT_FLOAT_EQ(Buffer(b).line_freq, 7.0f) << b;  // the source group's settings
  }
  EXPECT_EQ(g_deferredAction.action, 2);
  EXPECT_EQ(g_deferredAction.state, 1);

  // Square: a tall rectangle takes its width for both lengths.
  calls_.clear();
  ASSERT_EQ(SetScanAreaFromZoom(1, 150.0f, 250.0f, 200.0f, 400.0f, 0, 2), 1);
  EXPECT_EQ(calls_.front(), "DefineNewScanArea(2, 1500, 2500, 500, 500)");
}

TEST_F(ZoomTest, RectanglesOutsideTheRangeOrTheSourceAreaAreRefusedBeforeTheTargetChanges)
{
  const struct {
    int square;
    float xs, ys, xe, ye;
    const char* message;  // null: refused without one
  } cases[] = {
      {0, -1.0f, 250.0f, 250.0f, 330.0f, "SCAN RANGE xs<0"},
      {0, 1000.0f, 250.0f, 1001.0f, 330.0f, "SCAN RANGE xs>=Max x"},
      {0, 150.0f, 250.0f, 151.0f, 330.0f, "SCAN RANGE xl<minimum scan length"},
      {0, 150.0f, 250.0f, 250.0f, 1000.0f, "SCAN RANGE ye>=Max y"},
      {0, 250.0f, 250.0f, 150.0f, 330.0f, "SCAN RANGE xe<=xs"},
      {0, 50.0f, 250.0f, 250.0f, 330.0f, nullptr},   // starts left of the source's area
      {0, 150.0f, 250.0f, 250.0f, 650.0f, nullptr},  // ends above it
  };
  for (const auto& c : cases) {
    boxes_.Clear();
    EXPECT_EQ(SetScanAreaFromZoom(c.square, c.xs, c.ys, c.xe, c.ye, 0, 2), 0) << c.xs << "," << c.ye;
    EXPECT_EQ(BoxTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.xs << "," << c.ye;
    EXPECT_FLOAT_EQ(Buffer(2).line_freq, 3.0f);
    EXPECT_FLOAT_EQ(Buffer(2).length_x, 400.0f);
  }
  EXPECT_TRUE(calls_.empty());

  // Made square, a wide rectangle near the top would reach past the scanner.
  for (int b = 0; b < 2; ++b) {
    Buffer(b).start_x = Buffer(b).start_y = 0.0f;
    Buffer(b).length_x = Buffer(b).length_y = 999.0f;
  }
  boxes_.Clear();
  EXPECT_EQ(SetScanAreaFromZoom(1, 100.0f, 900.0f, 600.0f, 950.0f, 0, 2), 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"SCAN RANGE ye>=Max y"}));
  EXPECT_FLOAT_EQ(Buffer(2).line_freq, 3.0f);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ZoomTest, RunningScansGetTheAreaAsTheirGroupAllows)
{
  // On the scanned group itself: the current buffer's area changes while it scans.
  StoreScanning(1);
  g_currentBuffer = 2;
  ASSERT_EQ(SetScanAreaFromZoom(0, 150.0f, 250.0f, 250.0f, 330.0f, 2, 2), 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"DefineNewScanArea(2, 1500, 2500, 1000, 800)", "DefineDataSources()"}));
  EXPECT_EQ(Buffer(2).square_scan, 0);
  EXPECT_EQ(g_deferredAction.action, 1);

  // From the scanned group onto another: stopped, moved and started again.
  calls_.clear();
  StoreScanning(1);
  g_currentBuffer = 0;
  Buffer(2).start_x = 1000.0f, Buffer(2).start_y = 2000.0f, Buffer(2).length_x = Buffer(2).length_y = 400.0f;
  ASSERT_EQ(SetScanAreaFromZoom(0, 150.0f, 250.0f, 250.0f, 330.0f, 0, 2), 1);
  ASSERT_GE(calls_.size(), 4u);
  EXPECT_EQ(calls_.front(), "DefineScan(0)");
  EXPECT_EQ(calls_[1], "DefineNewScanArea(2, 1500, 2500, 1000, 800)");
  EXPECT_EQ(calls_[calls_.size() - 2], "DefineDataSources()");
  EXPECT_EQ(calls_.back(), "DefineScan(1)");
  EXPECT_EQ(g_currentBuffer, 2);

  // A scan on a third group: only the target's parameters go out.
  calls_.clear();
  StoreScanning(1);
  g_currentBuffer = 5;
  ASSERT_EQ(SetScanAreaFromZoom(0, 150.0f, 250.0f, 250.0f, 330.0f, 2, 2), 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"SendBufferParameters(2)"}));
  EXPECT_EQ(g_deferredAction.state, 0);
}

TEST_F(ZoomTest, TheZoomFrameOnATileBecomesTheNewAreaOfItsGroup)
{
  ShowGroupZeroTile();

  // Off every image.
  g_zoomFrame = ToolFrame{300, 10, 400, 100};
  g_mouseTool = 6;
  ZoomToArea(-1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Unable to complete Zoom: area must be within image"}));
  EXPECT_TRUE(calls_.empty());

  // 400 nm over 256 pixels from (100 nm, 200 nm): pixels 64..128 across, 192..128 down.
  boxes_.Clear();
  g_zoomFrame = ToolFrame{64, 128, 128, 192};
  g_mouseTool = 6;
  ZoomToArea(-1);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(g_undoCount, 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"DefineNewScanArea(0, 2000, 3000, 1000, 1000)", "DefineDataSources()"}));
  EXPECT_EQ(g_mouseTool, 0);
  EXPECT_EQ(g_scanSettings.scan_restart_flag, 1);

  // During a scan of another group the zoom is refused.
  boxes_.Clear();
  calls_.clear();
  StoreScanning(1);
  ZoomToArea(4);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"buffer change is not allowed during scan"}));
  EXPECT_TRUE(calls_.empty());
}

class PointToolTest : public ZoomTest {
 protected:
  void SetUp() override
  {
    ZoomTest::SetUp();
    ShowGroupZeroTile();
    PublishMeterState(MeterState{});
  }
  void Press(int tool, int x, int y)
  {
    g_mouseTool = tool;
    g_mouseToolStep = 0;
    OnToolMouseDown(x, y);
    OnToolMouseUp(x, y);
  }
};

TEST_F(PointToolTest, ScanCentreAndOriginMoveTheGroupsArea)
{
  // 400 nm over 256 pixels from (100 nm, 200 nm): the press at (192, 64) is (400 nm, 500 nm).
  Press(5, 192, 64);
  EXPECT_EQ(calls_, (std::vector<std::string>{"DefineNewScanArea(0, 2000, 3000, 4000, 4000)", "DefineDataSources()"}));
  EXPECT_FLOAT_EQ(Buffer(1).start_x, 2000.0f);
  EXPECT_FLOAT_EQ(Buffer(1).start_y, 3000.0f);
  EXPECT_EQ(g_mouseToolStep, 0);

  calls_.clear();
  Press(46, 0, 256);  // the picture's lower-left corner: (200 nm, 300 nm) after the move above
  EXPECT_EQ(calls_, (std::vector<std::string>{"DefineNewScanArea(0, 2000, 3000, 4000, 4000)", "DefineDataSources()"}));

  // Turned by 90 degrees the offset turns with the scan.
  for (int b = 0; b < 2; ++b) Buffer(b).start_x = 1000.0f, Buffer(b).start_y = 2000.0f, Buffer(b).scan_rot = 90.0f;
  Press(46, 64, 192);  // 100 nm right and 100 nm up of the origin
  EXPECT_NEAR(Buffer(0).start_x, 0.0f, 0.01f);
  EXPECT_NEAR(Buffer(0).start_y, 3000.0f, 0.01f);
  for (int b = 0; b < 2; ++b) Buffer(b).scan_rot = 0.0f;

  // Beyond the scanner: refused, nothing sent.
  calls_.clear();
  for (int b = 0; b < MaxBuffers; ++b) Buffer(b).range_x = 5000.0f;
  Press(5, 250, 128);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"SCAN RANGE"}));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(PointToolTest, TipMovesGoToTheSampleUnderThePress)
{
  Press(108, 64, 192);  // 16 x 16 samples: column 4, row 4
  EXPECT_EQ(calls_, (std::vector<std::string>{"PositionTip(4, 4, 0)"}));
  calls_.clear();
  MeterState meters{};
  meters.tipX = 4;
  meters.tipY = 2;
  PublishMeterState(meters);
  Press(52, 64, 192);  // step by step from (4, 2)
  EXPECT_EQ(calls_, (std::vector<std::string>{"PositionTip(4, 3, 2)", "PositionTip(4, 4, 2)"}));
  // One column right and three rows up of (3, 1): four unit steps, the last on the sample, none
  // past it (stepping by halves of the other axis's distance would end at (3, 5)).
  calls_.clear();
  meters.tipX = 3;
  meters.tipY = 1;
  PublishMeterState(meters);
  Press(52, 64, 192);
  ASSERT_EQ(calls_.size(), 4u);
  int x = 3, y = 1;
  for (const std::string& call : calls_) {
    int cx = 0, cy = 0, mode = 0;
    ASSERT_EQ(std::sscanf(call.c_str(), "PositionTip(%d, %d, %d)", &cx, &cy, &mode), 3) << call;
    EXPECT_EQ(std::abs(cx - x) + std::abs(cy - y), 1) << call;
    EXPECT_TRUE(cx >= 3 && cx <= 4 && cy >= 1 && cy <= 4) << call;
    EXPECT_EQ(mode, 2);
    x = cx, y = cy;
  }
  EXPECT_EQ(calls_.back(), "PositionTip(4, 4, 2)");
  calls_.clear();
  Press(52, 400, 100);  // off the image
  EXPECT_TRUE(calls_.empty());
}

TEST_F(PointToolTest, TheAngleBetweenTwoVectorsIsReadClockwiseFromTheFirst)
{
  const struct {
    int x, y;
    const char* angle;
  } cases[] = {{100, 150, "   90.00\xB0"}, {100, 50, "  270.00\xB0"}, {50, 100, "  180.00\xB0"}};
  for (const auto& c : cases) {
    g_mouseTool = 118;
    g_mouseToolStep = 0;
    OnToolMouseDown(100, 100);
    OnToolMouseMove(150, 100, true);  // the first vector points right
    OnToolMouseUp(150, 100);
    EXPECT_EQ(g_promptText, "draw second vector then click left button");
    OnToolMouseMove(c.x, c.y, false);
    EXPECT_EQ(g_statusReadouts[31], c.angle) << c.x << "," << c.y;
    OnToolMouseDown(c.x, c.y);
    OnToolMouseUp(c.x, c.y);
    EXPECT_EQ(g_mouseToolStep, 0);
    EXPECT_EQ(g_promptText, "Click left button & hold down to draw first vector");
  }
}

}  // namespace
