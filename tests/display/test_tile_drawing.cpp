#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "../data/buffer_test_support.h"
#include "analysis/services.h"
#include "app/gdi_primitives.h"
#include "app/shell_state.h"
#include "app/work_blocks.h"
#include "control/acquisition_timers.h"
#include "control/advanced_scan_logic.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/microscope_file.h"
#include "data/window_layout.h"
#include "display/buffer_window_commands.h"
#include "display/mouse_tool_state.h"
#include "display/recent_files.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "display/tile_drawing.h"
#include "rendering_test_support.h"
#include "tile_layout_support.h"

using namespace quorra;

// The font configuration library keeps a cache for the whole process that it never frees; the
// leak checker of the sanitizer builds is told so (the fonts of the tile texts come from it).
// The name the leak checker looks for.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libfontconfig\n";
}

namespace {

using test::ShowWindow;
using test::Window;

constexpr QRgb kBackground = qRgb(10, 20, 30);  // colour-table entry 0
constexpr QRgb kFrame = qRgb(250, 250, 0);      // entry 1

class TileTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    quorra::test::EnsureGuiApp();
    BufferTest::SetUp();
    ResetWindowLayout();
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    for (int w = 0; w < kWindowsPerComposition; ++w) Window(w)[6] = -1.0f;
    g_colorTable[0] = {10, 20, 30};
    g_colorTable[1] = {250, 250, 0};
    for (int i = 2; i < 243; ++i)
      g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    g_currentBuffer = 0;
    g_viewOnly = 0;
  }
  void TearDown() override
  {
    FreeScreenBitmap();
    FreeWorkBlocks();
    g_acquisitionTimers.displayActive = 0;
    BufferTest::TearDown();
  }
};

QRgb At(const QImage& image, int x, int y)
{
  return image.pixel(x, y) | 0xFF000000u;
}

TEST_F(TileTest, ShownWindowsTakeConsecutiveBuffersAndThoseFromThirtyOnNone)
{
  for (int w : {0, 1, 3, 4}) ShowWindow(w, 0, 100, 100, 100);
  Window(2)[6] = 7.0f;  // hidden: left as it is
  Buffer(27).low_Ve_range = 1;
  Buffer(0).on_screen = 1;
  MarkBuffersOnScreen(27, 27);
  const struct {
    int window;
    float index;
  } expected[] = {{0, 27.0f}, {1, 28.0f}, {2, 7.0f}, {3, 29.0f}, {4, -1.0f}};
  for (const auto& e : expected) EXPECT_EQ(Window(e.window)[6], e.index) << "window " << e.window;
  EXPECT_EQ(Buffer(0).on_screen, 0);
  EXPECT_EQ(Buffer(7).on_screen, 0);
  for (auto [buffer, window] : {std::pair{27, 0}, {28, 1}, {29, 3}}) {
    EXPECT_EQ(Buffer(buffer).on_screen, 1) << buffer;
    EXPECT_EQ(Buffer(buffer).tile_index, window) << buffer;
  }
  EXPECT_FLOAT_EQ(g_heightDivisor, 0.0625f);
  MarkBuffersOnScreen(0, 0);
  EXPECT_FLOAT_EQ(g_heightDivisor, 1.0f);
}

TEST_F(TileTest, SamplePositionsAndWindowPixelsConvertBothWays)
{
  ShowWindow(0, 100, 400, 200, 100);
  MarkBuffersOnScreen(0, 0);
  BufferRecord& r = Buffer(0);
  r.samples_x = 400;
  r.samples_y = 50;
  r.length_x = r.length_y = 10.0f;
  r.square_scan = 1;  // the picture keeps the window's 200 x 100 pixels
  const struct {
    int column, row, x, y;
  } cases[] = {{0, 0, 100, 400}, {200, 25, 200, 350}, {399, 49, 299, 302}, {3, 1, 101, 398}};
  for (const auto& c : cases) {
    const TilePoint p = SampleToTilePoint(0, c.column, c.row);
    EXPECT_EQ(p.x, c.x) << c.column << "," << c.row;
    EXPECT_EQ(p.y, c.y) << c.column << "," << c.row;
  }
  // Back from a pixel: every second column and every row map onto their samples.
  for (int column = 0; column < 400; column += 2) {
    const TilePoint p = SampleToTilePoint(0, column, 10);
    const SamplePosition s = TilePointToSample(0, p.x, p.y);
    EXPECT_EQ(s.column, column);
    EXPECT_EQ(s.row, 10);
  }
  for (int row = 0; row < 50; ++row) EXPECT_EQ(TilePointToSample(0, 150, SampleToTilePoint(0, 0, row).y).row, row);
}

TEST_F(TileTest, HitTestsFindPicturesProfilesAndFrameEdges)
{
  StoreBufferCount(3);
  ShowWindow(0, 100, 400, 200, 200, 46, -54, -74, -74);  // picture 146..272, 220..346
  float* w0 = Window(0);
  w0[7] = 320, w0[8] = 400, w0[9] = 50, w0[10] = 100, w0[13] = 1.0f;
  ShowWindow(1, 500, 400, 200, 200);
  MarkBuffersOnScreen(0, 0);
  Window(1)[6] = 5.0f;  // a buffer beyond the count
  Buffer(5).tile_index = 1;

  EXPECT_EQ(TileAtPoint(200, 300).buffer, 0);
  EXPECT_FALSE(TileAtPoint(200, 300).inProfile);
  EXPECT_EQ(TileAtPoint(330, 350).buffer, 0);
  EXPECT_TRUE(TileAtPoint(330, 350).inProfile);
  EXPECT_EQ(BufferAtPoint(330, 350), -1);
  EXPECT_EQ(TileAtPoint(110, 390).buffer, -1);  // frame margin, no picture
  EXPECT_EQ(TileAtPoint(600, 300).buffer, -1);  // buffer 5 is not in use

  const struct {
    int x, y, part;
  } edges[] = {{101, 399, 5}, {299, 399, 6}, {299, 201, 7}, {101, 201, 8}, {102, 300, 1},
               {200, 397, 2}, {297, 300, 3}, {200, 203, 4}, {200, 300, 0}, {104, 300, 0}};
  for (const auto& e : edges) {
    const WindowHit hit = HitTestLayoutWindow(e.x, e.y);
    EXPECT_EQ(hit.window, 0) << e.x << "," << e.y;
    EXPECT_EQ(hit.areaKind, 1) << e.x << "," << e.y;
    EXPECT_EQ(hit.part, e.part) << e.x << "," << e.y;
  }
  const WindowHit profile = WindowAtPoint(330, 350);
  EXPECT_EQ(profile.window, 0);
  EXPECT_EQ(profile.areaKind, 2);
  EXPECT_EQ(WindowAtPoint(50, 50).window, -1);

  // With the coordinate system hidden only the picture counts.
  g_scanSettings.showno_scales = 1;
  EXPECT_EQ(WindowAtPoint(110, 390).window, -1);
  EXPECT_EQ(HitTestLayoutWindow(147, 345).part, 5);
  EXPECT_EQ(WindowAtPoint(330, 350).window, -1);  // the profile area is no target either
  g_scanSettings.showno_scales = 0;
}

TEST_F(TileTest, TheProfileAreasAreSearchedBeforeThePictures)
{
  StoreBufferCount(3);
  ShowWindow(0, 100, 400, 200, 200);  // buffer 0, picture 100..300 across, 200..400 down
  ShowWindow(1, 500, 400, 200, 200);  // buffer 1, its profile area laid over buffer 0's picture
  float* w1 = Window(1);
  w1[7] = 250, w1[8] = 380, w1[9] = 40, w1[10] = 60, w1[13] = 1.0f;
  MarkBuffersOnScreen(0, 0);
  const struct {
    int x, y, buffer;
    bool inProfile;
  } cases[] = {{270, 350, 1, true}, {150, 350, 0, false}, {600, 300, 1, false}};
  for (const auto& c : cases) {
    const TileHit hit = TileAtPoint(c.x, c.y);
    EXPECT_EQ(hit.buffer, c.buffer) << c.x << "," << c.y;
    EXPECT_EQ(hit.inProfile, c.inProfile) << c.x << "," << c.y;
  }
}

TEST_F(TileTest, BufferWithoutSamplesShowsColourZeroInsideItsOutline)
{
  ShowWindow(0, 100, 400, 200, 200);
  MarkBuffersOnScreen(0, 0);
  Buffer(0).length_x = Buffer(0).length_y = 10.0f;
  StoreValidCount(Buffer(0), 0);
  QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter dc(&image);
    const TileFonts& fonts = DisplayTileFonts();
    DrawTile(dc, fonts.label, fonts.caption, nullptr, 0, 0, 0);
  }
  for (auto [x, y] : {std::pair{100, 400}, {300, 400}, {300, 200}, {100, 200}, {200, 400}, {100, 300}})
    EXPECT_EQ(At(image, x, y), kFrame) << x << "," << y;
  for (auto [x, y] : {std::pair{101, 399}, {200, 300}, {299, 201}})
    EXPECT_EQ(At(image, x, y), kBackground) << x << "," << y;

  // A frame that is not shown draws nothing.
  Window(0)[0] = 0.0f;
  image.fill(Qt::white);
  {
    QPainter dc(&image);
    const TileFonts& fonts = DisplayTileFonts();
    DrawTile(dc, fonts.label, fonts.caption, nullptr, 0, 0, 0);
  }
  EXPECT_EQ(At(image, 200, 300), qRgb(255, 255, 255));
}

// The rows of the tile's picture whose centre pixel differs from the background.
std::pair<int, int> DrawnRows(const QImage& image, int x, int top, int bottom)
{
  int first = -1, last = -1;
  for (int y = top + 1; y < bottom; ++y) {
    if (At(image, x, y) == kBackground) continue;
    if (first < 0) first = y;
    last = y;
  }
  return {first, last};
}

// Buffer 0 alone, scanning into a 200 x 200 tile at (100, 400), with the work blocks of the display.
void SetUpScanningBuffer(BufferRecord& r)
{
  ASSERT_TRUE(AllocateDisplayPixels());
  ASSERT_TRUE(AllocateDisplayBitmapInfo());
  ASSERT_TRUE(CreateScreenBitmap());
  StoreBufferCount(1);
  ASSERT_EQ(AllocateBufferMemory(), 1);
  ShowWindow(0, 100, 400, 200, 200);
  MarkBuffersOnScreen(0, 0);
  r.length_x = r.length_y = 10.0f;
  r.controller_enabled = 1;
  r.frame_complete = 0;
  for (int i = 0; i < r.samples_x * r.samples_y; ++i) r.samples[i] = static_cast<uint16_t>(i * 7);
}

TEST_F(TileTest, LiveLinesAppearFromTheTopDownwardAndFromTheBottomUpward)
{
  BufferRecord& r = Buffer(0);
  ASSERT_NO_FATAL_FAILURE(SetUpScanningBuffer(r));
  const int quarter = r.samples_x * r.samples_y / 4;

  for (int direction : {1, 0}) {
    SCOPED_TRACE(direction == 1 ? "downward" : "upward");
    r.scan_dir = direction;
    StoreValidCount(r, 0);
    r.drawn_count = 0;       // as the scan start sets them
    RedrawBufferTile(0, 0);  // the empty tile
    StoreValidCount(r, quarter);
    DrawAcquiredLines();
    EXPECT_EQ(r.drawn_count, quarter);
    const auto [first, last] = DrawnRows(g_screenBitmap.image, 200, 200, 400);
    ASSERT_GE(first, 0);
    // A quarter of the 199 picture rows, at the end the scan starts from.
    EXPECT_NEAR(last - first + 1, 50, 2);
    if (direction == 1) {
      EXPECT_EQ(first, 201);
    } else
      EXPECT_EQ(last, 398);  // the picture's last row, above the outline's gap row

    // Nothing new: nothing is drawn again.
    const QImage before = g_screenBitmap.image.copy();
    DrawAcquiredLines();
    EXPECT_EQ(g_screenBitmap.image, before);
  }
}

TEST_F(TileTest, LiveLinesDrawnOnTheWorkerWhileTheWindowShowsThePicture)
{
  BufferRecord& r = Buffer(0);
  ASSERT_NO_FATAL_FAILURE(SetUpScanningBuffer(r));
  RedrawBufferTile(0, 0);  // the empty tile
  std::atomic<int> requests{0};
  g_screenBitmap.changed = [&](const QRegion&) { ++requests; };
  const int total = r.samples_x * r.samples_y;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int k = 1; k <= 8; ++k) {
      StoreValidCount(r, total * k / 8);
      DrawAcquiredLines();
    }
    done = true;
  });
  // The window's paint copies the picture meanwhile, under the picture's lock (the sanitizer
  // build with threads checks that the two never meet).
  QImage shown;
  while (!done) {
    std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
    shown = g_screenBitmap.image.copy(100, 200, 201, 201);
  }
  worker.join();
  g_screenBitmap.changed = nullptr;
  EXPECT_EQ(requests.load(), 8);
  EXPECT_EQ(std::atomic_ref<int32_t>(r.drawn_count).load(), total);
  EXPECT_EQ(DrawnRows(g_screenBitmap.image, 200, 200, 400), std::make_pair(201, 398));
}

// What the live profile asks of the image window (the profile view of a tile, by row) and of the
// Cross Section Analysis window, which holds a profile (the line it takes, by row).
struct LiveProfileTiles : DisplayServicesStandIn {
  void DrawLineProfileView(QPainter&, int buffer, int row) override { drawn.emplace_back(buffer, row); }
  std::vector<std::pair<int, int>> drawn;
};
struct LiveProfileWindow : AnalysisServicesStandIn {
  bool CrossSectionWindowHasProfile() override { return true; }
  void TakeHorizontalCrossSection(int buffer, int row) override { taken.emplace_back(buffer, row); }
  std::vector<std::pair<int, int>> taken;
};

// With "Realtime" on, each pass over newly arrived lines shows the newest one as the tile's
// profile and, while at least two lines and not yet the last two have come, the Cross Section
// Analysis window takes it too; with "Realtime" off nothing is asked.
TEST_F(TileTest, TheRealtimeProfileFollowsTheNewestLineAsLinesArrive)
{
  BufferRecord& r = Buffer(0);
  ASSERT_NO_FATAL_FAILURE(SetUpScanningBuffer(r));
  LiveProfileTiles tiles;
  LiveProfileWindow window;
  RegisterDisplayServices(&tiles);
  RegisterAnalysisServices(&window);
  const int rows = r.samples_y;
  ASSERT_GT(rows, 20);
  OnToolClick(27, nullptr);
  ASSERT_EQ(g_liveProfile, 1);
  using Row = std::pair<int, int>;
  const struct {
    int scanDir, lines;  // lines valid after the arrival (from none)
    std::vector<Row> drawn, taken;
  } cases[] = {
      {0, 10, {{0, 9}}, {{0, 9}}},                  // upward: the newest is row valid - 1
      {1, 10, {{0, rows - 10}}, {{0, rows - 10}}},  // downward: row rows - valid
      {0, 1, {{0, 0}}, {}},                         // one line: too few for the window
      {0, rows - 3, {{0, rows - 4}}, {{0, rows - 4}}},
      {0, rows - 2, {{0, rows - 3}}, {}},  // the last two lines: the window keeps its line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scanDir << " " << c.lines);
    r.scan_dir = c.scanDir;
    StoreValidCount(r, 0);
    r.drawn_count = 0;
    tiles.drawn.clear();
    window.taken.clear();
    StoreValidCount(r, c.lines * r.samples_x);
    DrawAcquiredLines();
    EXPECT_EQ(tiles.drawn, c.drawn);
    EXPECT_EQ(window.taken, c.taken);
    // No new line: nothing asked again.
    DrawAcquiredLines();
    EXPECT_EQ(tiles.drawn, c.drawn);
  }
  OnToolClick(27, nullptr);
  ASSERT_EQ(g_liveProfile, 0);
  tiles.drawn.clear();
  window.taken.clear();
  StoreValidCount(r, 0);
  r.drawn_count = 0;
  StoreValidCount(r, 10 * r.samples_x);
  DrawAcquiredLines();
  EXPECT_TRUE(tiles.drawn.empty());
  EXPECT_TRUE(window.taken.empty());
  RegisterDisplayServices(nullptr);
  RegisterAnalysisServices(nullptr);
}

TEST_F(TileTest, NameLinesNumberTheBuffersOfAGroup)
{
  for (int i = 0; i < 4; ++i) {
    CopyText(Buffer(i).buffername, "img");
    Buffer(i).Group_id = i < 3 ? 7 : 8;
  }
  Buffer(0).image_id_ole = 45351.57326388889;  // 29 February 2024, 13:45:30
  const struct {
    int buffer;
    bool id;
    const char* line;
  } cases[] = {{0, false, "img # 1"},
               {1, false, "img # 2"},
               {2, false, "img # 3"},
               {3, false, "img"},
               {0, true, "img # 1, ID: 02291345302024"},
               {3, true, "img, ID: "}};
  for (const auto& c : cases) EXPECT_EQ(TileNameLine(c.buffer, c.id), c.line) << c.buffer;
  EXPECT_EQ(MakeImageId(0.0), "");
}

TEST_F(TileTest, CaptionAndScanTitleTexts)
{
  BufferRecord& r = Buffer(0);
  r.source_mode = kScriptDataType;
  CopyText(r.ExSourceLabel, "Friction");
  const struct {
    int32_t drawmode;
    uint8_t fft;
    const char* text;
  } captions[] = {{0, 0, "Friction"},
                  {3, 0, "Friction derivative"},
                  {4, 0, "Friction flattened"},
                  {5, 0, "Friction logarithmic"},
                  {6, 0, "Friction equalized tilted"},
                  {7, 0, "Friction tilted"},
                  {0, 1, "FFT"}};
  for (const auto& c : captions) {
    r.drawmode = c.drawmode;
    r.fft_flag = c.fft;
    EXPECT_EQ(TileCaptionText(0), c.text);
  }

  g_corvan2Electronics = 0;
  const struct {
    char mode;
    float bias;
    const char* line;
  } titles[] = {
      {'S', 1.2f, "Bias= 1.20V"}, {'S', 0.004f, "Bias= 0.00V"}, {'S', -123.456f, "Bias=-123.4V"}, {'A', 1.2f, ""}};
  for (const auto& t : titles) {
    r.op_mode = t.mode;
    r.tip_bias = t.bias;
    EXPECT_EQ(ScanTitleBiasLine(0), t.line) << t.bias;
  }
  g_corvan2Electronics = 1;
  r.BiasAppliedTo = 1;
  EXPECT_EQ(ScanTitleBiasLine(0), "Probe@ 1.20V");
  g_corvan2Electronics = 0;

  r.controller_enabled = 1;
  StoreScanning(1);
  EXPECT_EQ(ScanTitleStateText(0), "Scanning");
  r.controller_enabled = 0;
  EXPECT_EQ(ScanTitleStateText(0), "Scanned ");
  StoreScanning(0);
}

TEST_F(TileTest, ColourBarOnlyUnderPicturesTallerThan160Pixels)
{
  const struct {
    float height;
    bool bar;
  } cases[] = {{160, false}, {161, true}};
  for (const auto& c : cases) {
    ShowWindow(0, 100, 500, 300, c.height, 0, -54, 0, 0);  // picture bottom at 446, margin 54 deep
    MarkBuffersOnScreen(0, 0);
    Buffer(0).square_scan = 1;
    QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter dc(&image);
      DrawTileColorBar(dc, DisplayTileFonts().label, 0, 100, 446, 400, 446 - static_cast<int>(c.height));
    }
    // The bar runs from a third (18) to ten seventeenths (31) of the margin below the picture.
    EXPECT_EQ(At(image, 100, 464) == kFrame, c.bar) << c.height;
    EXPECT_EQ(At(image, 180, 470) != qRgb(255, 255, 255), c.bar) << c.height;
  }
}

TEST_F(TileTest, HiddenCoordinateSystemLeavesOnlyThePicture)
{
  ShowWindow(0, 100, 400, 200, 200, 46, -54, -74, -74);
  MarkBuffersOnScreen(0, 0);
  Buffer(0).length_x = Buffer(0).length_y = 10.0f;
  g_scanSettings.showno_scales = 1;
  g_scanSettings.show_imageid = 0;
  QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter dc(&image);
    const TileFonts& fonts = DisplayTileFonts();
    DrawTile(dc, fonts.label, fonts.caption, nullptr, 0, 0, 0);
    DrawSelectionCheckmark(dc, 0);
  }
  // Margins in the button-face colour, no outline on the picture's edge, no check mark.
  for (int y = 200; y < 400; ++y)
    for (int x = 100; x < 300; ++x) {
      if (x == 272 || y == 346) continue;  // the outline's place keeps what was drawn before
      const bool picture = x >= 146 && x < 272 && y >= 220 && y < 346;
      ASSERT_EQ(At(image, x, y), picture ? kBackground : (g_dialogColor | 0xFF000000u)) << x << "," << y;
    }
  g_scanSettings.showno_scales = 0;
}

TEST_F(TileTest, HoldBoxesLeaveOutTheLateralAxes)
{
  const struct {
    int32_t holdSlow, holdXAndY;
    bool horizontal, vertical;
  } cases[] = {{0, 0, true, true}, {1, 0, true, false}, {0, 1, false, false}};
  Buffer(0).length_x = Buffer(0).length_y = 10.0f;
  for (const auto& c : cases) {
    g_scanSettings.hold_slow = c.holdSlow;
    g_holdXY = c.holdXAndY;
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter dc(&image);
      DrawTileAxes(dc, DisplayTileFonts().label, 0, 100, 300, 300, 100);
    }
    EXPECT_EQ(At(image, 200, 300) == kFrame, c.horizontal) << c.holdSlow << c.holdXAndY;
    EXPECT_EQ(At(image, 100, 200) == kFrame, c.vertical) << c.holdSlow << c.holdXAndY;
  }
  g_scanSettings.hold_slow = 0;
  g_holdXY = 0;
}

TEST(RecentFiles, NewestFirstWithoutDuplicates)
{
  const struct {
    const char* start[4];
    const char* added;
    const char* result[4];
  } cases[] = {
      {{"a", "b", "c", "d"}, "b", {"b", "a", "c", "d"}},  // the second moves up
      {{"a", "b", "c", "d"}, "e", {"e", "a", "b", "c"}},  // the fourth drops out
      {{"a", "b", "c", "d"}, "a", {"a", "b", "c", "d"}},  // already first
      {{"a", "b", "c", "d"}, "d", {"d", "a", "b", "c"}}, {{"a", "", "", ""}, "b", {"b", "a", "", ""}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < kRecentFileCount; ++i) g_recentFileMenu[i] = QString::fromLatin1(c.start[i]);
    AddRecentFile(c.added);
    for (int i = 0; i < kRecentFileCount; ++i)
      EXPECT_EQ(g_recentFileMenu[i], QString::fromLatin1(c.result[i])) << c.added << i;
  }
  ResetShellState();
}

}  // namespace
