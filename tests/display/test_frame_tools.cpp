#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>

#include "../allocation_failure_support.h"
#include "../data/buffer_test_support.h"
#include "analysis/services.h"
#include "app/work_blocks.h"
#include "control/acquisition_timers.h"
#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/cal_factor_tabulator.h"
#include "data/color_table.h"
#include "data/header_values.h"
#include "data/preference_file.h"
#include "data/window_layout.h"
#include "display/buffer_window_commands.h"
#include "display/coverage_fill.h"
#include "display/frame_tools.h"
#include "display/image_copy.h"
#include "display/linearity_correction.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "display/tool_mouse.h"
#include "platform/window_registry.h"
#include "rendering_test_support.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"
#include "tile_layout_support.h"

using namespace quorra;

namespace {

QRgb Opaque(QRgb c)
{
  return c | 0xFF000000u;
}

TEST(RubberBand, DotsEveryOtherPixelOfTheOutlineAndASecondDrawingRemovesIt)
{
  QImage image(6, 6, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QImage before = image.copy();
  // Drawn from the lower left up, right, down and back: eight outline pixels, the four corners
  // are the first, third, fifth and seventh.
  DrawRubberBandRect(image, ToolFrame{3, 3, 1, 1});
  std::vector<std::pair<int, int>> dark;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      if (Opaque(image.pixel(x, y)) != Opaque(qRgb(255, 255, 255))) dark.emplace_back(x, y);
  EXPECT_EQ(dark, (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}, {1, 3}, {3, 3}}));
  DrawRubberBandRect(image, ToolFrame{1, 1, 3, 3});
  EXPECT_EQ(image, before);

  // A frame reaching past the picture and a frame one pixel high.
  for (const ToolFrame f : {ToolFrame{-3, 2, 9, 4}, ToolFrame{0, 2, 5, 2}}) {
    DrawRubberBandRect(image, f);
    EXPECT_NE(image, before);
    DrawRubberBandRect(image, f);
    EXPECT_EQ(image, before);
  }
}

class FrameToolTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureGuiApp();
    BufferTest::SetUp();
    ResetMarkerLines();
    ResetMouseToolState();
    InitIconRects();
    g_cutoutRect = ToolFrame{-1, 0, -1, 0};
    // The single and the five marking frames where the program starts them.
    programState.Set(g_singleFrame, ToolFrame{10, 10, 100, 100});
    programState.Keep(g_markingFrames);
    const ToolFrame marking[kMarkingFrameCount] = {
        {2, 2, 40, 40}, {2, 52, 40, 90}, {2, 102, 40, 140}, {2, 152, 40, 190}, {2, 202, 40, 240}};
    std::copy(std::begin(marking), std::end(marking), g_markingFrames);
    programState.Set(g_activeMarkingFrame, 0);
    for (int i = 0; i < 256; ++i)
      g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)};
    ASSERT_TRUE(CreateScreenBitmap());
    ASSERT_TRUE(AllocateMarkerPixels());
    // A picture whose every pixel differs from its neighbours, so that a restored pixel is known.
    test::FillDistinctPixels(g_screenBitmap.image);
    original_ = g_screenBitmap.image.copy();
  }
  void TearDown() override
  {
    ResetMarkerLines();
    ResetMouseToolState();
    InitIconRects();
    const float start[4] = {10.0f, 10.0f, 100.0f, 100.0f};
    std::copy(std::begin(start), std::end(start), g_scriptFrame);
    FreeScreenBitmap();
    FreeWorkBlocks();
    BufferTest::TearDown();
  }
  static void Drag(int x0, int y0, int x1, int y1)
  {
    OnToolMouseMove(x0, y0, false);
    OnToolMouseDown(x0, y0);
    OnToolMouseMove((x0 + x1) / 2, (y0 + y1) / 2, true);
    OnToolMouseMove(x1, y1, true);
    OnToolMouseUp(x1, y1);
  }
  // No window shown, every buffer in a group of its own.
  void ClearCompositionAndGroups()
  {
    ResetWindowLayout();
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    for (int w = 0; w < kWindowsPerComposition; ++w) test::Window(w)[6] = -1.0f;
    for (int b = 0; b < MaxBuffers; ++b) Buffer(b).Group_id = b;
  }
  static QRgb At(int x, int y) { return Opaque(g_screenBitmap.image.pixel(x, y)); }
  static QRgb Entry(int i) { return Opaque(ColorTableRgb(i)); }
  QImage original_;
};

TEST_F(FrameToolTest, ACutOutIsFramedMovedResizedAndErasedWithoutATrace)
{
  g_mouseTool = 44;
  Drag(200, 150, 100, 100);  // drawn from the lower right to the upper left
  EXPECT_EQ(g_mouseTool, 41);
  EXPECT_EQ(g_promptText, "Click on Frame, Rim, Corner to Move or Modify");
  const ToolFrame f = g_cutoutRect;
  EXPECT_EQ((std::vector<int>{f.left, f.top, f.right, f.bottom}), (std::vector<int>{100, 100, 200, 150}));
  EXPECT_EQ(At(150, 100), Entry(251));
  EXPECT_EQ(At(200, 125), Entry(251));
  EXPECT_EQ(At(150, 125), Opaque(original_.pixel(150, 125)));

  const struct {
    int x0, y0, x1, y1;
    ToolFrame expected;
  } edits[] = {
      {150, 125, 160, 135, {110, 110, 210, 160}},  // inside: moved
      {210, 160, 220, 165, {110, 110, 220, 165}},  // bottom-right corner
      {110, 140, 90, 150, {90, 110, 220, 165}},    // left edge: x only
      {300, 300, 310, 290, {90, 100, 230, 165}},   // off the frame: top and right
  };
  for (const auto& e : edits) {
    Drag(e.x0, e.y0, e.x1, e.y1);
    const ToolFrame& g = g_cutoutRect;
    EXPECT_EQ((std::vector<int>{g.left, g.top, g.right, g.bottom}),
              (std::vector<int>{e.expected.left, e.expected.top, e.expected.right, e.expected.bottom}))
        << e.x0 << "," << e.y0;
    EXPECT_EQ(g_mouseToolStep, 0);
  }
  EXPECT_EQ(At(150, 100), Entry(251));
  EXPECT_NE(g_screenBitmap.image, original_);
  CancelMouseTool();
  EXPECT_EQ(g_screenBitmap.image, original_);
  // The cut-out stays for copying and printing after its tool ended.
  EXPECT_EQ(g_cutoutRect.right, 230);
}

TEST_F(FrameToolTest, MarkingFramesAreChosenByThePointerAndKeepTheirColours)
{
  OnToolClick(76, nullptr);
  EXPECT_EQ(g_mouseTool, 77);
  EXPECT_EQ(g_frameModes.five, 1);
  EXPECT_EQ(At(20, 2), Entry(254));   // frame 0 distinguished
  EXPECT_EQ(At(20, 52), Entry(253));  // frame 1
  Drag(20, 70, 30, 80);               // inside frame 1 (2, 52)-(40, 90)
  const ToolFrame& moved = g_markingFrames[1];
  EXPECT_EQ((std::vector<int>{moved.left, moved.top, moved.right, moved.bottom}), (std::vector<int>{12, 62, 50, 100}));
  EXPECT_EQ(At(30, 62), Entry(253));
  EXPECT_EQ(At(30, 52), Opaque(original_.pixel(30, 52)));
  EXPECT_EQ(g_markingFrames[0].top, 2);

  // Another mode replaces this one; clicked again it goes off and the picture is whole.
  OnToolClick(77, nullptr);
  EXPECT_EQ(g_mouseTool, 78);
  EXPECT_EQ((std::vector<int>{g_frameModes.five, g_frameModes.single}), (std::vector<int>{0, 1}));
  EXPECT_EQ(At(50, 10), Entry(255));
  EXPECT_EQ(At(30, 62), Opaque(original_.pixel(30, 62)));
  OnToolClick(77, nullptr);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_screenBitmap.image, original_);
}

class SelectToolTest : public FrameToolTest {
 protected:
  void SetUp() override
  {
    FrameToolTest::SetUp();
    ClearCompositionAndGroups();
    for (int b = 0; b < MaxBuffers; ++b) Buffer(b).samples_x = Buffer(b).samples_y = 4;
    StoreBufferCount(4);
    ASSERT_EQ(AllocateBufferMemory(), 1);
    for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = static_cast<uint16_t>(100 + i);
    Buffer(0).length_x = 321.0f;
    Buffer(1).length_x = 50.0f;
    test::ShowWindow(0, 0, 100, 100, 100);
    test::ShowWindow(1, 200, 100, 100, 100);
    MarkBuffersOnScreen(0, 0);
    g_currentBuffer = 0;
    g_mouseTool = 116;
  }
};

TEST_F(SelectToolTest, ABufferDraggedOntoAnotherGivesItsSettingsAndSamples)
{
  // Off every image: refused, the tool stays.
  Drag(50, 50, 150, 50);
  EXPECT_EQ(g_promptText, "Please Click Inside Image!");
  EXPECT_EQ(g_mouseTool, 116);

  Drag(50, 50, 250, 50);
  EXPECT_EQ(g_currentBuffer, 1);
  EXPECT_FLOAT_EQ(Buffer(1).length_x, 321.0f);
  EXPECT_EQ(Buffer(1).samples[15], 115);
  EXPECT_EQ(g_mouseTool, -1);
  EXPECT_EQ(g_screenBitmap.image, original_);  // the dragged frame is gone

  // Onto itself: only made current.
  g_currentBuffer = 0;
  Buffer(0).samples[15] = 7;
  g_mouseTool = 116;
  Drag(250, 50, 260, 40);
  EXPECT_EQ(g_currentBuffer, 1);
  EXPECT_EQ(Buffer(1).samples[15], 115);
  EXPECT_EQ(g_mouseTool, -1);
}

// The target of a drag holds a picture no file holds: unsaved until it is saved, whether it held a
// saved image or was never scanned into. The source is not changed by the copy.
TEST_F(SelectToolTest, TheBufferDraggedOntoCountsAsUnsaved)
{
  for (const bool targetHeldAnImage : {true, false}) {
    SCOPED_TRACE(targetHeldAnImage ? "over a saved image" : "into a never-scanned buffer");
    g_currentBuffer = 0;
    g_mouseTool = 116;
    StoreValidCount(Buffer(0), 16);
    StoreValidCount(Buffer(1), targetHeldAnImage ? 16 : 0);
    Buffer(1).image_id_ole = 0.0;
    NoteBuffersInFile(0, 1);
    ASSERT_EQ(IsBufferUnsaved(1), 0);

    Drag(50, 50, 250, 50);

    ASSERT_EQ(Buffer(1).samples[15], 115);
    EXPECT_EQ(IsBufferUnsaved(1), 1);
    EXPECT_EQ(IsBufferUnsaved(0), 0);
  }
}

// Rows of eight samples 10 ... 80; x calibration 100 and 1250 (a0 0.01, a1 0.125) places the
// columns at 0, 0, 0, 1, 2, 3, 4 and 6 (truncated x (0.125 x + 0.01); the scale 1 / 1.01 is raised
// to 1).
TEST(Linearity, SamplesMoveToTheirCorrectedPlacesAndFillTheGaps)
{
  const LinearityAxis identityY{1.0, 0.0, false};
  const struct {
    bool fromEnd;
    std::vector<uint16_t> expected;
  } cases[] = {
      // 0 <- 10, 20, 30 (the last wins), 1 <- 40, ..., 5 and 6 <- 80, 7 kept; then the first
      // sample takes its neighbour's value and the last its neighbour's.
      {false, {40, 40, 50, 60, 70, 80, 80, 80}},
      // Read from the right end and written mirrored.
      {true, {10, 10, 10, 20, 30, 40, 50, 50}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> samples;
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 8; ++x) samples.push_back(static_cast<uint16_t>(10 * (x + 1)));
    ASSERT_TRUE(
        CorrectLinearity(samples.data(), 8, 2, LinearityAxis{100 * 0.0001, 1250 * 0.0001, c.fromEnd}, identityY));
    for (int r = 0; r < 2; ++r)
      EXPECT_EQ(std::vector<uint16_t>(samples.begin() + 8 * r, samples.begin() + 8 * (r + 1)), c.expected)
          << c.fromEnd << " row " << r;
  }

  // Imported buffers larger than any live scan are corrected whole.
  std::vector<uint16_t> wide(2048 * 3, 7);
  EXPECT_TRUE(CorrectLinearity(wide.data(), 2048, 3, LinearityAxis{1.0, 0.0, false}, identityY));
  EXPECT_EQ(wide, std::vector<uint16_t>(2048 * 3, 7));
}

TEST_F(FrameToolTest, AZeroCalibrationIsRefusedBeforeAnySampleChanges)
{
  StoreBufferCount(2);
  for (int b = 0; b < 2; ++b) {
    Buffer(b).Group_id = 0;
    Buffer(b).samples_x = Buffer(b).samples_y = 4;
  }
  ASSERT_EQ(AllocateBufferMemory(), 1);
  for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = Buffer(1).samples[i] = static_cast<uint16_t>(i * 11);
  for (int b = 0; b < 2; ++b) {
    float* c = Buffer(b).calibration.values;
    c[kCalXSens0] = 10000.0f, c[kCalXSens1] = 3000.0f, c[kCalYSens0] = 10000.0f, c[kCalYSens1] = 0.0f;
  }
  // The second buffer of the group has no y calibration.
  Buffer(1).calibration.values[kCalYSens0] = 0.0f;
  g_currentBuffer = 0;
  CorrectScannerLinearity();
  EXPECT_EQ(
      BoxTexts(),
      (std::vector<std::string>{"The scanner calibration of this buffer is zero: its linearity cannot be corrected."}));
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Buffer(b).samples[i], i * 11) << b;
}

// Tool 1 on a group whose second buffer is larger than any work block could be: "No global
// handle for temporary data" (an error box), and the first buffer is not corrected either.
TEST_F(FrameToolTest, TheLinearityToolWithoutItsWorkBlockChangesNothing)
{
  if (test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator ends the process instead of failing";
  StoreBufferCount(2);
  for (int b = 0; b < 2; ++b) {
    Buffer(b).Group_id = 0;
    Buffer(b).samples_x = Buffer(b).samples_y = 4;
    float* c = Buffer(b).calibration.values;
    c[kCalXSens0] = 10000.0f, c[kCalXSens1] = 3000.0f, c[kCalYSens0] = 10000.0f, c[kCalYSens1] = 3000.0f;
  }
  ASSERT_EQ(AllocateBufferMemory(), 1);
  for (int i = 0; i < 16; ++i) Buffer(0).samples[i] = Buffer(1).samples[i] = static_cast<uint16_t>(i * 11);
  Buffer(1).samples_x = Buffer(1).samples_y = 1 << 30;
  g_currentBuffer = 0;
  OnToolClick(1, nullptr);
  Buffer(1).samples_x = Buffer(1).samples_y = 4;
  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].text, "No global handle for temporary data");
  EXPECT_EQ(boxes_.Boxes()[0].icon, BoxIcon::Stop);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Buffer(0).samples[i], i * 11) << i;
}

}  // namespace

namespace {

TEST(CoverageArea, TakesTheConnectedSamplesWithinTheToleranceOfTheSeed)
{
  // 5 x 3; the seed (1, 1) holds 1000.
  const std::vector<uint16_t> start = {
      1000, 1010, 2000, 990,  990,   //
      2000, 1000, 2000, 1005, 3000,  //
      995,  2000, 2000, 1000, 1000,  //
  };
  const struct {
    int32_t tolerance;
    int64_t count;
  } cases[] = {
      {0, 1},            // the seed alone: no neighbour holds 1000
      {10, 3},           // (1, 0) and through it (0, 0); 995 and the right side lie behind 2000s
      {1000, 14},        // everything but 3000 (2000 is exactly 1000 away)
      {2147483647, 15},  // an edge height beyond every code takes every sample, not none
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> codes = start;
    const CoverageFill fill = GrowCoverageArea(codes, 5, 3, 1, 1, c.tolerance);
    EXPECT_EQ(fill.count, c.count) << c.tolerance;
    EXPECT_FALSE(fill.overflow);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 65535), c.count) << c.tolerance;
  }
}

TEST(CoverageArea, ABipolarSeedAcceptsAsFarBelowAsAbove)
{
  // Around the bipolar zero 32768: 32768 - 50 and 32768 + 50 are both 50 away.
  std::vector<uint16_t> codes = {32718, 32768, 32818, 32717, 32819};
  const CoverageFill fill = GrowCoverageArea(codes, 5, 1, 1, 0, 50);
  EXPECT_EQ(fill.count, 3);
  EXPECT_EQ(codes, (std::vector<uint16_t>{65535, 65535, 65535, 32717, 32819}));
}

TEST(CoverageArea, AnAreaBeyondTheLimitIsReportedTooLargeWithoutExhaustingTheStack)
{
  // A 1000 x 200 plane of equal codes: 200,000 samples, more than the limit.
  std::vector<uint16_t> codes(1000 * 200, 500);
  const CoverageFill fill = GrowCoverageArea(codes, 1000, 200, 0, 0, 0);
  EXPECT_TRUE(fill.overflow);
  EXPECT_EQ(fill.count, kCoverageFillLimit - 1) << "the seed is the first of the nested steps";

  // 300 x 400 seeded in its last corner is one snake through all 120,000 samples: as deep as the
  // limit, refused. Its far end (column 299 of row 0, where the snake's last row runs to) taken
  // out leaves a path of 119,999, measured whole.
  std::vector<uint16_t> snake(300 * 400, 500);
  const CoverageFill deep = GrowCoverageArea(snake, 300, 400, 299, 399, 0);
  EXPECT_TRUE(deep.overflow);

  std::vector<uint16_t> fits(300 * 400, 500);
  fits[299] = 9000;
  const CoverageFill whole = GrowCoverageArea(fits, 300, 400, 299, 399, 0);
  EXPECT_FALSE(whole.overflow);
  EXPECT_EQ(whole.count, 119999);
}

}  // namespace

namespace {

TEST_F(FrameToolTest, CursorsFollowTheHitKindOfTheFrameUnderThePointer)
{
  g_cutoutRect = ToolFrame{100, 100, 200, 150};
  g_mouseTool = 41;
  const struct {
    int x, y;
    const char* cursor;
  } cases[] = {
      {150, 125, "CRS_MOVE"},    {100, 125, "CRS_VERT"},   {150, 150, "CRS_HORIZ"},  {200, 150, "CRS_CORNER1"},
      {100, 100, "CRS_CORNER1"}, {100, 150, "CRS_CORNER"}, {200, 100, "CRS_CORNER"}, {300, 300, "CRS_ARROW"},
  };
  for (const auto& c : cases) {
    OnToolMouseMove(c.x, c.y, false);
    EXPECT_STREQ(MouseCursorName(c.x, c.y), c.cursor) << c.x << "," << c.y;
  }
  // Without a cut-out, and for the tip tools, whatever the pointer is over.
  g_cutoutRect.right = -1;
  EXPECT_STREQ(MouseCursorName(150, 125), "CRS_ARROW");
  g_mouseTool = 108;
  EXPECT_STREQ(MouseCursorName(150, 125), "CRS_TIP");
  // The zoom frame: far outside it the destination.
  g_mouseTool = 6;
  g_mouseToolStep = 1;
  g_zoomHitKind = 99;
  EXPECT_STREQ(MouseCursorName(500, 500), "CRS_DESTINATION");
}

}  // namespace

namespace {

// Copies and prints of the image menu and the print band reach the image export by their command,
// and a copy never shows the tip icon.
struct ExportLog : DisplayServicesStandIn {
  std::vector<std::string> calls;
  int CopyExportImage(int command) override
  {
    calls.push_back("copy " + std::to_string(command) + " tip " + std::to_string(g_showTipIcon));
    return 1;
  }
  void PrintBufferImages(int command) override { calls.push_back("print " + std::to_string(command)); }
};

TEST(ImageMenu, CopyAndPrintItemsReachTheImageExportByCommand)
{
  ExportLog log;
  RegisterDisplayServices(&log);
  g_showTipIcon = 1;
  for (int command : {32787, 32788, 32789, 32831, 101, 32815, 32816, 104}) RunBufferMenuCommand(command, nullptr);
  OnToolClick(42, nullptr);
  OnToolClick(43, nullptr);
  RegisterDisplayServices(nullptr);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"copy 32787 tip 0", "copy 32788 tip 0", "copy 32789 tip 0",
                                                 "copy 32831 tip 0", "copy 101 tip 0", "print 32788", "print 32789",
                                                 "print 101", "copy 101 tip 0", "print 101"}));
  EXPECT_EQ(g_showTipIcon, 1);
}

}  // namespace

namespace {

TEST_F(FrameToolTest, TheScriptsFrameIsPlacedByTheFirstPressAndKeptAsFloats)
{
  const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::copy(std::begin(none), std::end(none), g_scriptFrame);
  g_mouseTool = 79;
  // Placed at the press, its bottom-right corner then follows the drag.
  Drag(50, 60, 80, 90);
  EXPECT_EQ(std::vector<float>(g_scriptFrame, g_scriptFrame + 4), (std::vector<float>{50, 60, 80, 90}));
  EXPECT_EQ(At(65, 60), Entry(251));
  // A frame a script set is moved from inside.
  const float set[4] = {100.5f, 100.5f, 200.5f, 150.5f};
  std::copy(std::begin(set), std::end(set), g_scriptFrame);
  Drag(150, 125, 140, 135);
  EXPECT_EQ(std::vector<float>(g_scriptFrame, g_scriptFrame + 4), (std::vector<float>{90, 110, 190, 160}));
  CancelMouseTool();
  EXPECT_EQ(g_screenBitmap.image, original_);
}

}  // namespace

// What the tool box's pages receive from the mouse tools.
class RecordingAnalysisPages : public AnalysisServicesStandIn {
 public:
  void ApplyFftMouseTool(int tool, const std::array<int32_t, 4>& values) override
  {
    shapes.push_back({tool, values[0], values[1], values[2], values[3]});
  }
  bool HasCoveragePage() override { return true; }
  float CoverageTolerance() override { return 0.0f; }
  void ShowCoverageArea(bool tooLarge, int64_t count, double percent, double areaNm2) override
  {
    areas.push_back({tooLarge, count, percent, areaNm2});
  }
  struct Area {
    bool tooLarge;
    int64_t count;
    double percent, area;
  };
  // While shown, the Cross Section Analysis window marks its read-out points: a white pixel at (100, 100).
  void DrawCrossSectionCursorMarks(QPainter& dc) override
  {
    if (!readoutsShown) return;
    ++readoutMarks;
    dc.fillRect(100, 100, 1, 1, Qt::white);
  }
  std::vector<std::vector<int>> shapes;
  std::vector<Area> areas;
  bool readoutsShown = false;
  int readoutMarks = 0;
};

// Buffer 0 in a 256 x 256 picture: spectrum coordinates are pixel offsets from its lower left.
class PageToolTest : public FrameToolTest {
 protected:
  void SetUp() override
  {
    FrameToolTest::SetUp();
    ClearCompositionAndGroups();
    Buffer(0).samples_x = Buffer(0).samples_y = 16;
    Buffer(1).samples_x = Buffer(1).samples_y = 400;
    StoreBufferCount(2);
    ASSERT_EQ(AllocateBufferMemory(), 1);
    test::ShowWindow(0, 0, 300, 256, 256);
    test::ShowWindow(1, 300, 500, 400, 400);
    MarkBuffersOnScreen(0, 0);
    p_ = GetPictureArea(0);
    ASSERT_EQ(p_.width, 256);
    ASSERT_EQ(p_.height, 256);
    g_currentBuffer = 0;
    RegisterAnalysisServices(&pages_);
  }
  void TearDown() override
  {
    RegisterAnalysisServices(nullptr);
    FrameToolTest::TearDown();
  }
  // Window point of an offset from the picture's lower left.
  int X(int dx) const { return p_.x + dx; }
  int Y(int dy) const { return p_.bottom - dy; }
  // The angle tool's two vectors from the vertex (10, 10): to (100, 10), then to (10, 100).
  void DrawTwoVectors() const
  {
    g_mouseTool = 118;
    OnToolMouseDown(X(10), Y(10));
    OnToolMouseMove(X(100), Y(10), true);
    OnToolMouseUp(X(100), Y(10));
    OnToolMouseMove(X(10), Y(100), false);
    OnToolMouseDown(X(10), Y(100));
    OnToolMouseUp(X(10), Y(100));
  }
  RecordingAnalysisPages pages_;
  TileRect p_;
};

TEST_F(PageToolTest, FourierShapesOnASpectrumReachThePageInSpectrumCoordinates)
{
  Buffer(0).fft_flag = 1;
  g_mouseTool = 300;
  Drag(X(100), Y(100), X(120), Y(90));
  g_mouseTool = 311;
  Drag(X(60), Y(60), X(63), Y(64));  // radius 5
  ASSERT_EQ(pages_.shapes.size(), 2u);
  EXPECT_EQ(pages_.shapes[0], (std::vector<int>{300, 100, 100, 120, 90}));
  EXPECT_EQ(pages_.shapes[1], (std::vector<int>{311, 60, 60, 5, 0}));
  // The band-pass rectangle as drawn and its mirror through the picture's centre are green (their
  // top edges).
  const TilePoint c = GetTileCenter(0);
  EXPECT_EQ(At(X(110), Y(100)), Opaque(qRgb(0, 255, 0)));
  EXPECT_EQ(At(2 * c.x - X(110), 2 * c.y - Y(90)), Opaque(qRgb(0, 255, 0)));

  // A rectangle whose mirror leaves the picture is refused.
  int edge = 0;
  while (BufferAtPoint(2 * c.x - X(edge), 2 * c.y - Y(10)) == 0) ++edge;
  g_mouseTool = 310;
  Drag(X(edge), Y(10), X(edge + 20), Y(20));
  EXPECT_EQ(g_promptText, "Please Click Inside Image!");
  EXPECT_EQ(pages_.shapes.size(), 2u);

  // A pick for removal hands the window point itself on.
  g_mouseTool = 105;
  OnToolMouseDown(X(100), Y(95));
  OnToolMouseUp(X(100), Y(95));
  ASSERT_EQ(pages_.shapes.size(), 3u);
  EXPECT_EQ(pages_.shapes[2][0], 105);
  EXPECT_EQ(pages_.shapes[2][1], Y(95) * 65536 + X(100));

  // On an image that holds no spectrum the shape is only drawn, in black.
  Buffer(0).fft_flag = 0;
  g_mouseTool = 300;
  Drag(X(30), Y(30), X(50), Y(40));
  EXPECT_EQ(pages_.shapes.size(), 3u);
  EXPECT_EQ(At(X(40), Y(40)), Opaque(qRgb(0, 0, 0)));
}

TEST_F(PageToolTest, AnAreaGrownFromASeedIsMarkedAndMeasured)
{
  // Codes 1000, with a block of 5000 over columns 2 to 5 and rows 3 to 5: 12 samples.
  BufferRecord& r = Buffer(0);
  std::fill(r.samples, r.samples + 256, uint16_t{1000});
  for (int row = 3; row <= 5; ++row)
    for (int column = 2; column <= 5; ++column) r.samples[row * 16 + column] = 5000;
  r.length_x = r.length_y = 100.0f;
  const std::vector<uint16_t> before(r.samples, r.samples + 256);
  g_mouseTool = 1546;
  OnToolMouseDown(X(3 * 16 + 8), Y(4 * 16 + 8));
  ASSERT_EQ(pages_.areas.size(), 1u);
  EXPECT_FALSE(pages_.areas[0].tooLarge);
  EXPECT_EQ(pages_.areas[0].count, 12);
  EXPECT_DOUBLE_EQ(pages_.areas[0].percent, 1200.0 / 256.0);
  EXPECT_DOUBLE_EQ(pages_.areas[0].area, 100.0 * 100.0 * 1200.0 / 256.0 * 0.01);
  const TilePoint inside = SampleToTilePoint(0, 4, 4), outside = SampleToTilePoint(0, 7, 4);
  EXPECT_EQ(At(inside.x, inside.y), Opaque(qRgb(255, 255, 0)));
  EXPECT_NE(At(outside.x, outside.y), Opaque(qRgb(255, 255, 0)));
  EXPECT_EQ(std::vector<uint16_t>(r.samples, r.samples + 256), before) << "the samples stay as they were";

  // Off every image, and an area beyond the fill's limit (400 x 400 alike).
  OnToolMouseDown(X(-20), Y(10));
  EXPECT_EQ(g_promptText, "Please Click Inside Image!");
  std::fill(Buffer(1).samples, Buffer(1).samples + 160000, uint16_t{7});
  const TileRect q = GetPictureArea(1);
  OnToolMouseDown(q.x + 10, q.bottom - 10);
  ASSERT_EQ(pages_.areas.size(), 2u);
  EXPECT_TRUE(pages_.areas[1].tooLarge);
  EXPECT_EQ(BoxTexts().back(),
            "The area you want to measure is too large.\nPlease adjust Edge Height or reduce buffer resolution.");
}

// The fill's limit is on how deep it nests, not on how much it takes: a comb of 120,100 samples
// (a top row, then teeth three columns wide between one-column walls) is taken whole, since no
// path from the seed runs through more than a row and one tooth.
TEST_F(PageToolTest, AnAreaOfManySamplesThatNestsShallowIsMeasured)
{
  BufferRecord& r = Buffer(1);
  r.length_x = r.length_y = 100.0f;
  constexpr int n = 400;
  for (int row = 0; row < n; ++row)
    for (int column = 0; column < n; ++column) r.samples[row * n + column] = row > 0 && column % 4 == 3 ? 9000 : 7;
  const TilePoint seed = SampleToTilePoint(1, 0, 0);
  g_mouseTool = 1546;
  OnToolMouseDown(seed.x, seed.y);
  ASSERT_EQ(pages_.areas.size(), 1u);
  EXPECT_FALSE(pages_.areas[0].tooLarge);
  EXPECT_EQ(pages_.areas[0].count, 400 + 100 * 3 * 399);
  EXPECT_DOUBLE_EQ(pages_.areas[0].percent, 120100.0 * 100.0 / 160000.0);
  EXPECT_TRUE(BoxTexts().empty());
}

// The fill counts the seed as its first nested step. A block of 400 columns by 300 rows seeded at
// its last sample (column 399, row 299) is one snake: along row 299 to the left, up, back to the
// right along row 298, and so on, so its path from the seed runs through all 120,000 samples and
// is refused. Without the snake's last sample (the end of row 0) the path is 119,999 deep and the
// block is measured.
TEST_F(PageToolTest, AFillThatNestsAsDeepAsTheLimitIsRefusedAndOneStepLessIsMeasured)
{
  BufferRecord& r = Buffer(1);
  r.length_x = r.length_y = 100.0f;
  constexpr int n = 400;
  const TilePoint seed = SampleToTilePoint(1, 399, 299);
  MappedPoints m;
  MapWindowPointsToBuffer(201, seed.x, seed.y, seed.x, seed.y, &m.a, &m.b, &m.c, &m.d, &m.buffer);
  ASSERT_EQ(m.buffer, 1);
  ASSERT_EQ(static_cast<int>(m.a), 399);
  ASSERT_EQ(static_cast<int>(m.b), 299);
  g_mouseTool = 1546;

  for (int row = 0; row < n; ++row)
    for (int column = 0; column < n; ++column) r.samples[row * n + column] = row < 300 ? 7 : 9000;
  OnToolMouseDown(seed.x, seed.y);
  ASSERT_EQ(pages_.areas.size(), 1u);
  EXPECT_TRUE(pages_.areas[0].tooLarge);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts().back(),
            "The area you want to measure is too large.\nPlease adjust Edge Height or reduce buffer resolution.");

  r.samples[0 * n + 399] = 9000;
  OnToolMouseDown(seed.x, seed.y);
  ASSERT_EQ(pages_.areas.size(), 2u);
  EXPECT_FALSE(pages_.areas[1].tooLarge);
  EXPECT_EQ(pages_.areas[1].count, 119999);
  EXPECT_DOUBLE_EQ(pages_.areas[1].percent, 119999.0 * 100.0 / 160000.0);
  EXPECT_EQ(BoxTexts().size(), 1u) << "no second warning";
}

// What the spectroscopy viewers receive from the image window's point tools; the live page's
// current stored point and the grid curve it was given.
class RecordingViewers : public SpectroscopyServicesStandIn {
 public:
  void MarkImageLineTime(int slot, int buffer, int row) override { calls.push_back({47, slot, buffer, row}); }
  void RedrawCurrentCurve(int slot, int buffer, int column, int row) override
  {
    calls.push_back({48, slot, buffer, column, row});
  }
  int CurrentStoredPoint(int) override { return current; }
  void SetCurrentStoredPoint(int, int index) override { current = index; }
  int TakeGridSweep(int slot, const char* profile, const SpsGridInfo&) override
  {
    profiles.push_back(std::to_string(slot) + " " + profile);
    return profileResult;
  }
  void ShowViewer(int slot, bool) override { shown.push_back(slot); }
  void ShowGridCurve(int, const SpectroscopyPoint* points, int count) override
  {
    curve.clear();
    for (int i = 0; i < count; ++i) curve.push_back(points[i].x);
  }
  std::vector<std::vector<int>> calls;
  int current = 0;
  int profileResult = 0;
  std::vector<std::string> profiles;
  std::vector<int> shown;
  std::vector<float> curve;
};

// The window's tool overlay after a tile was drawn, as the Data Buffers window serves it.
class ToolOverlayWindow : public DisplayServicesStandIn {
 public:
  void DrawToolOverlay(QPainter& dc, int plain) override { quorra::DrawToolOverlay(dc, plain != 0); }
};

// A repaint draws a picture other than the one the figures were drawn on: every pixel inverted.
class RepaintTest : public PageToolTest {
 protected:
  void SetUp() override
  {
    PageToolTest::SetUp();
    RegisterDisplayServices(&window_);
  }
  void TearDown() override
  {
    RegisterDisplayServices(nullptr);
    PageToolTest::TearDown();
  }
  ToolOverlayWindow window_;
  QImage Repaint()
  {
    QImage fresh = g_screenBitmap.image.copy();
    fresh.fill(Qt::black);
    QImage inverted = original_.copy();
    inverted.invertPixels();
    PaintScreenBitmap([&](QPainter& dc) {
      dc.drawImage(0, 0, inverted);
      DrawToolOverlay(dc, false);
    });
    return inverted.convertToFormat(g_screenBitmap.image.format());
  }
};

TEST_F(RepaintTest, FramesShownBeforeARepaintAreDrawnAgainAndTheirErasureRestoresTheNewPicture)
{
  struct Case {
    const char* what;
    std::function<void()> show;
    std::vector<std::array<int, 3>> pixels;  // x, y, colour-table entry after the repaint
  };
  const std::vector<Case> cases = {
      {"five frames", [] { OnToolClick(76, nullptr); }, {{20, 2, 254}, {20, 52, 253}, {40, 220, 253}}},
      {"five alike", [] { OnToolClick(243, nullptr); }, {{20, 2, 253}, {2, 170, 253}}},
      {"single frame", [] { OnToolClick(77, nullptr); }, {{50, 10, 255}, {100, 50, 255}}},
      {"measuring frame",
       [] {
         const float none[4] = {0.0f, 0.0f, -1.0f, 0.0f};
         std::copy(std::begin(none), std::end(none), g_scriptFrame);
         g_mouseTool = 79;
         Drag(50, 60, 80, 90);
       },
       {{65, 60, 251}, {80, 75, 251}}},
      {"two vectors", [this] { DrawTwoVectors(); }, {{X(50), Y(10), 254}, {X(10), Y(50), 254}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_screenBitmap.image = original_.copy();
    c.show();
    const QImage fresh = Repaint();
    for (const auto& p : c.pixels) EXPECT_EQ(At(p[0], p[1]), Entry(p[2])) << p[0] << "," << p[1];
    // "Remove markers" takes them off the new picture without a trace of the old one.
    OnToolClick(34, nullptr);
    EXPECT_TRUE(g_screenBitmap.image == fresh);
  }
}

TEST_F(RepaintTest, ARubberBandFollowingThePointerDuringARepaintIsStillRemovedByTheDrag)
{
  OnToolClick(77, nullptr);  // the single frame (10, 10)-(100, 100)
  OnToolMouseMove(50, 50, false);
  OnToolMouseDown(50, 50);
  OnToolMouseMove(55, 55, true);
  const QImage fresh = Repaint();
  OnToolMouseMove(60, 60, true);
  OnToolMouseUp(60, 60);
  // Only the frame at its new place differs from the new picture.
  EXPECT_EQ(At(50, 20), Entry(255));
  EXPECT_EQ(At(110, 50), Entry(255));
  OnToolClick(77, nullptr);
  EXPECT_TRUE(g_screenBitmap.image == fresh);
}

TEST_F(RepaintTest, ATileDrawnAloneLeavesAFrameAcrossItsEdgeWhole)
{
  // Frame 0 half on the picture of buffer 0, half on the window beside it.
  g_markingFrames[0] = ToolFrame{p_.right - 20, p_.top + 20, p_.right + 20, p_.top + 60};
  OnToolClick(76, nullptr);
  RedrawBufferTile(0, 0);
  EXPECT_EQ(At(p_.right - 10, p_.top + 20), Entry(254));
  EXPECT_EQ(At(p_.right + 10, p_.top + 20), Entry(254));
  OnToolClick(76, nullptr);
  // Beside the tile the window is as it was; on the tile, as the tile draws it.
  for (int y = p_.top + 10; y <= p_.top + 70; ++y)
    for (int x = p_.right + 2; x <= p_.right + 30; ++x)
      ASSERT_EQ(At(x, y), Opaque(original_.pixel(x, y))) << x << "," << y;
  const QImage afterErase = g_screenBitmap.image.copy();
  RedrawBufferTile(0, 0);
  EXPECT_TRUE(g_screenBitmap.image == afterErase);
}

TEST_F(RepaintTest, AWindowRedrawOfSomeTilesLeavesNoOldFramePixelsBehind)
{
  struct Case {
    const char* what;
    ToolFrame frame;
    int allGroups;
    QPoint drawn;     // a pixel of the frame's top edge after the redraw
    QRect untouched;  // window pixels the redraw does not paint (clear of the captions)
  };
  // Buffer 0's picture is (0, 44)-(256, 300); buffer 1 (another group) has (300, 100)-(700, 500).
  const std::vector<Case> cases = {
      {"frame on a tile of another group", ToolFrame{350, 150, 450, 250}, 0, {400, 150}, {340, 140, 121, 121}},
      {"frame across the tile's edge", ToolFrame{236, 64, 276, 104}, 1, {270, 64}, {258, 54, 20, 30}},
  };
  g_acquisitionTimers.displayActive = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_screenBitmap.image = original_.copy();
    g_markingFrames[0] = c.frame;
    OnToolClick(76, nullptr);
    RedrawBufferWindow(0, 0, c.allGroups);
    EXPECT_EQ(At(c.drawn.x(), c.drawn.y()), Entry(254));
    OnToolClick(76, nullptr);
    int stale = 0;
    for (int y = c.untouched.top(); y <= c.untouched.bottom(); ++y)
      for (int x = c.untouched.left(); x <= c.untouched.right(); ++x)
        stale += At(x, y) != Opaque(original_.pixel(x, y));
    EXPECT_EQ(stale, 0);
    // The tile itself is as a redraw without frames paints it.
    const QImage afterErase = g_screenBitmap.image.copy();
    RedrawBufferWindow(0, 0, c.allGroups);
    EXPECT_TRUE(g_screenBitmap.image == afterErase);
  }
  g_acquisitionTimers.displayActive = 0;
}

TEST_F(RepaintTest, TheCrossSectionReadOutPointsStayOnARedrawnTileUnlessAScanRuns)
{
  // (100, 100) lies on buffer 0's picture; the tile's own colours are never white.
  const QRgb white = Opaque(qRgb(255, 255, 255));
  pages_.readoutsShown = true;
  g_acquisitionTimers.displayActive = 1;
  for (const int tool : {-1, 6, 118}) {
    SCOPED_TRACE(tool);
    g_mouseTool = tool;
    for (const int scanning : {0, 1}) {
      StoreScanning(scanning);
      for (const bool onlyTile : {true, false}) {
        g_screenBitmap.image = original_.copy();
        const int before = pages_.readoutMarks;
        if (onlyTile)
          RedrawBufferTile(0, 0);
        else
          RedrawBufferWindow(0, 0, 0);
        EXPECT_EQ(At(100, 100) == white, scanning == 0) << onlyTile;
        EXPECT_EQ(pages_.readoutMarks - before, scanning ? 0 : 1) << onlyTile;
      }
    }
  }
  StoreScanning(0);
  g_acquisitionTimers.displayActive = 0;
}

TEST_F(RepaintTest, TheZoomRectangleRedrawnOverATileTakesLinesSevenToFourFromTopRoundToLeft)
{
  g_scanSettings.zoom_square = 0;
  g_mouseTool = 7;
  Drag(X(20), Y(200), X(120), Y(100));
  ASSERT_EQ(g_mouseToolStep, 1);
  const ToolFrame f = g_zoomFrame;
  ASSERT_EQ(f.left, X(20));
  ASSERT_EQ(f.top, Y(200));
  ASSERT_EQ(f.right, X(120));
  ASSERT_EQ(f.bottom, Y(100));
  const QImage fresh = Repaint();
  struct Line {
    int slot, x0, y0, x1, y1;
  };
  for (const Line& l :
       {Line{7, f.left + 1, f.top, f.right - 1, f.top}, Line{6, f.right, f.top, f.right, f.bottom},
        Line{5, f.left + 1, f.bottom, f.right - 1, f.bottom}, Line{4, f.left, f.top, f.left, f.bottom}}) {
    SCOPED_TRACE(l.slot);
    const MarkerLine& m = g_markerLines[l.slot];
    EXPECT_EQ(m.drawn, 1);
    EXPECT_EQ((std::array<int, 4>{m.x0, m.y0, m.x1, m.y1}), (std::array<int, 4>{l.x0, l.y0, l.x1, l.y1}));
    EXPECT_EQ(At((l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2), Entry(253));
  }
  // Ending the tool takes the rectangle off the new picture without a trace.
  OnToolClick(7, nullptr);
  EXPECT_TRUE(g_screenBitmap.image == fresh);
}

// "Copy/Export Entire Window" and "... Selected Image As Displayed" take the pictures as the tiles
// draw them: the figures of the tools stay on the screen only, and the screen keeps them.
TEST_F(RepaintTest, ACopyOfTheWindowLeavesTheToolsFiguresOnTheScreenOnly)
{
  struct Case {
    const char* what;
    std::function<void()> show;
    std::array<int, 3> pixel;  // x, y, colour-table entry of a figure pixel on the screen
  };
  const std::vector<Case> cases = {
      {"five frames", [] { OnToolClick(76, nullptr); }, {20, 52, 253}},
      {"single frame",
       [] {
         g_singleFrame = ToolFrame{10, 10, 100, 100};
         OnToolClick(77, nullptr);
       },
       {50, 10, 255}},
      {"zoom rectangle",
       [this] {
         g_scanSettings.zoom_square = 0;
         g_mouseTool = 7;
         Drag(X(20), Y(200), X(120), Y(100));
       },
       {X(70), Y(200), 253}},
      {"two vectors", [this] { DrawTwoVectors(); }, {X(50), Y(10), 254}},
  };
  const QSize client(800, 600);
  const int commands[] = {kPictureEntireWindow, kPictureAsShown};
  g_acquisitionTimers.displayActive = 1;
  RedrawBufferWindow(0, 1, 1);
  std::vector<QImage> bare;
  for (const int command : commands) bare.push_back(MakeCopyPicture(command, client));
  ASSERT_FALSE(bare[1].isNull());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMarkerLines();
    ResetMouseToolState();
    c.show();
    pages_.readoutsShown = true;  // the Cross Section Analysis window's read-out points too
    RedrawBufferWindow(0, 1, 1);
    ASSERT_EQ(At(c.pixel[0], c.pixel[1]), Entry(c.pixel[2]));
    ASSERT_EQ(At(100, 100), Opaque(qRgb(255, 255, 255)));
    const QImage screen = g_screenBitmap.image.copy();
    for (size_t i = 0; i < std::size(commands); ++i) {
      EXPECT_TRUE(MakeCopyPicture(commands[i], client) == bare[i]) << commands[i];
      EXPECT_TRUE(g_screenBitmap.image == screen) << commands[i];
    }
    pages_.readoutsShown = false;
    OnToolClick(34, nullptr);
  }
  g_acquisitionTimers.displayActive = 0;
}

TEST_F(RepaintTest, TheCalibrationGridPointsAreDrawnAgainOverARedrawnTile)
{
  QObject tabulator;
  RegisterWindow(WindowId::CalFactor, &tabulator);
  // Point 1 at sample column 8, row 8 of buffer 0 (16 pixels a sample): tile point (128, 172); its
  // diagonal cross is centred 16 pixels below the icon corner at (128 - 16, 172 - 32).
  g_calFactorTabulator.m_pointLines = {" 1     0.00     0.00        8        8        0"};
  g_mouseTool = 1018;
  const QRgb yellow = Opaque(qRgb(255, 255, 0));
  for (const bool onlyTile : {true, false}) {
    SCOPED_TRACE(onlyTile);
    g_screenBitmap.image = original_.copy();
    g_acquisitionTimers.displayActive = 1;
    if (onlyTile)
      RedrawBufferTile(0, 0);
    else
      RedrawBufferWindow(0, 1, 1);
    EXPECT_EQ(At(128, 156), yellow);
    EXPECT_EQ(At(123, 151), yellow);
    EXPECT_EQ(At(133, 151), yellow);
  }
  g_acquisitionTimers.displayActive = 0;
  g_calFactorTabulator.m_pointLines.clear();
  RegisterWindow(WindowId::CalFactor, nullptr);
}

TEST_F(PageToolTest, TheTipToolsMarkTheTipMovedOnlyWhenThePressIsOnAnImage)
{
  for (const int tool : {108, 52}) {
    SCOPED_TRACE(tool);
    g_scanSettings.tip_moved = 0;
    g_mouseTool = tool;
    OnToolMouseDown(X(280), Y(10));  // between the pictures
    EXPECT_EQ(g_scanSettings.tip_moved, 0);
    OnToolMouseDown(X(100), Y(100));
    EXPECT_EQ(g_scanSettings.tip_moved, 1);
    EXPECT_EQ(g_mouseToolStep, 0);
  }
  g_scanSettings.tip_moved = 0;
}

TEST_F(PageToolTest, ScanLineCursorsAndStoredPointsTakeTheSampleUnderThePress)
{
  RecordingViewers viewers;
  RegisterSpectroscopyServices(&viewers);
  // Sample column 3, row 4 of the 16 x 16 buffer (16 pixels a sample).
  const int x = X(3 * 16 + 8), y = Y(4 * 16 + 8);
  for (int tool : {47, 48, 49}) {
    OnToolClick(tool, nullptr);
    EXPECT_EQ(g_mouseTool, tool);
    OnToolMouseDown(x, y);
    OnToolMouseUp(x, y);
    OnToolMouseDown(X(-20), y);  // off every image: nothing
  }
  EXPECT_EQ(g_promptText, "Click scan line to show assoc.red cursor in SPS XT");
  EXPECT_EQ(viewers.calls, (std::vector<std::vector<int>>{{47, 1, 0, 4}, {48, 1, 0, 3, 4}, {47, 0, 0, 4}}));
  OnToolClick(49, nullptr);
  EXPECT_EQ(g_mouseTool, -1) << "the active tool's own button ends it";

  // Stored points: the first within 6 samples across and 25 below to 5 above the press becomes the
  // page's current point, and the release moves it.
  for (StoredPoint& p : g_storedPoints) p = StoredPoint{-1, 0};
  g_storedPoints[0] = StoredPoint{0, 4};   // x 0 is no point
  g_storedPoints[1] = StoredPoint{16, 4};  // too far across from either press
  g_storedPoints[2] = StoredPoint{5, 20};  // 16 rows above the press: too far
  g_storedPoints[3] = StoredPoint{5, 8};
  g_mouseTool = 115;
  OnToolMouseDown(x, y);
  EXPECT_EQ(viewers.current, 3);
  OnToolMouseMove(X(9 * 16 + 8), Y(6 * 16 + 8), true);
  OnToolMouseUp(X(9 * 16 + 8), Y(6 * 16 + 8));
  EXPECT_EQ((std::vector<int>{g_storedPoints[3].x, g_storedPoints[3].y}), (std::vector<int>{9, 6}));
  EXPECT_EQ((std::vector<int>{g_storedPoints[2].x, g_storedPoints[2].y}), (std::vector<int>{5, 20}));
  // A press that finds no point still lets the release move the page's current point.
  viewers.current = 2;
  OnToolMouseDown(X(1 * 16 + 8), Y(0 * 16 + 8));
  EXPECT_EQ(viewers.current, 2);
  OnToolMouseUp(X(2 * 16 + 8), Y(3 * 16 + 8));
  EXPECT_EQ((std::vector<int>{g_storedPoints[2].x, g_storedPoints[2].y}), (std::vector<int>{2, 3}));
  OnToolMouseDown(X(9 * 16 + 8), Y(6 * 16 + 8));
  EXPECT_EQ(viewers.current, 3);
  OnToolMouseUp(X(-20), Y(10));
  EXPECT_EQ(g_storedPoints[3].x, -1) << "released off every image, the point is deleted";
  EXPECT_EQ(g_mouseToolStep, 0);
  RegisterSpectroscopyServices(nullptr);
  for (StoredPoint& p : g_storedPoints) p = StoredPoint{-1, 0};
}

class GridCurveToolTest : public PageToolTest {
 protected:
  void SetUp() override
  {
    PageToolTest::SetUp();
    RegisterSpectroscopyServices(&viewers_);
    // A 4 x 4 grid over the 16 x 16 buffer (step 4), 3 points a curve: 48 records, record i has x = i.
    Buffer(0).source_mode = 9;
    grid_.resize(48);
    for (int i = 0; i < 48; ++i) grid_[i].x = static_cast<float>(i);
    g_spsDataArray.points = grid_.data();
    g_spsDataArray.recordCount = 48;
    g_spsDataArray.gridSize = 4;
    g_gridSpectroscopy.points = 3;
    g_gridSpectroscopy.count = 16;
    for (StoredPoint& p : g_storedPoints) p = StoredPoint{-1, 0};
    viewers_.current = 2;
    viewers_.profileResult = 0;
    viewers_.profiles.clear();
    viewers_.shown.clear();
    viewers_.curve.clear();
    boxes_.Clear();
  }
  void TearDown() override
  {
    g_spsDataArray.points = nullptr;
    g_spsDataArray.recordCount = 0;
    g_spsDataArray.gridSize = 0;
    g_gridSpectroscopy = SpsGridInfo{};
    for (StoredPoint& p : g_storedPoints) p = StoredPoint{-1, 0};
    RegisterSpectroscopyServices(nullptr);
    PageToolTest::TearDown();
  }
  void PressSample(int column, int row) { OnToolMouseDown(X(column * 16 + 8), Y(row * 16 + 8)); }
  RecordingViewers viewers_;
  std::vector<SpectroscopyPoint> grid_;
};

TEST_F(GridCurveToolTest, ThePressedCellsCurveGoesToTheLivePageWithItsCentreAsTheCurrentPoint)
{
  OnToolClick(53, nullptr);
  OnToolClick(53, nullptr);
  EXPECT_EQ(g_mouseTool, 53) << "a second click keeps the tool";
  EXPECT_EQ(g_promptText, "Click on image to extract SPS curve");
  // Column 9, row 6: cell (2, 1) of the 4-cell rows, the seventh curve, records 18 to 20.
  PressSample(9, 6);
  EXPECT_EQ(viewers_.profiles, (std::vector<std::string>{"0 Generic SPS View"}));
  EXPECT_EQ(viewers_.shown, (std::vector<int>{0}));
  EXPECT_EQ(viewers_.curve, (std::vector<float>{18, 19, 20}));
  EXPECT_EQ((std::vector<int>{g_storedPoints[2].x, g_storedPoints[2].y}), (std::vector<int>{10, 6}));
  // The last cell's curve ends at the last record; one record fewer and nothing is shown.
  PressSample(15, 15);
  EXPECT_EQ(viewers_.curve, (std::vector<float>{45, 46, 47}));
  g_spsDataArray.recordCount = 47;
  viewers_.curve.clear();
  PressSample(15, 15);
  EXPECT_TRUE(viewers_.curve.empty());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(GridCurveToolTest, WhatIsMissingIsNamedAndNothingIsShown)
{
  enum Missing { kSpectra, kProfile, kGridBuffer, kGridStep };
  const struct {
    Missing what;
    const char* message;
    size_t profileLoads;
  } cases[] = {
      {kSpectra, " Unable to proceed: The associated SPS [.ivs] file was not found.", 0},
      {kProfile, " Unable to proceed. Profile 'Generic SPS View' is missing.", 1},
      {kGridBuffer, "Unable to find topo&SPS buffer", 1},
      {kGridStep, "Unable to find topo&SPS buffer", 1},
  };
  for (const auto& c : cases) {
    g_mouseTool = 53;
    if (c.what == kSpectra) g_gridSpectroscopy.count = 1;  // the image brought one spectrum
    if (c.what == kProfile) viewers_.profileResult = -1;
    if (c.what == kGridBuffer) Buffer(0).source_mode = 1;
    if (c.what == kGridStep) g_spsDataArray.gridSize = 0;
    PressSample(9, 6);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.message})) << c.what;
    EXPECT_EQ(viewers_.profiles.size(), c.profileLoads) << c.what;
    EXPECT_TRUE(viewers_.curve.empty()) << c.what;
    EXPECT_EQ(g_storedPoints[2].x, -1) << c.what;
    // Each case from the fixture's start.
    TearDown();
    SetUp();
  }
}
