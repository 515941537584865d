/*
 * Table-driven checks of the arithmetic behind the display: number texts, slider positions, hits
 * on frames, zoom frames and tip paths, each called directly with its inputs and expected results.
 * The fixture tests that follow also need shared state: buffer records, shown windows, the
 * published meter state and the colour table. There a window point is first matched to a buffer's
 * picture and then converted to that buffer's units. Tip moves start at the published position and
 * are read back from the controller's call log.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../data/buffer_test_support.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/window_layout.h"
#include "display/slider_scale.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "platform/number_text.h"
#include "rendering_test_support.h"
#include "tile_layout_support.h"

using namespace quorra;

namespace {

TEST(NumberTexts, ValueFieldsAndNiceValuesByMagnitude)
{
  // The field text loses decimals as the magnitude grows: 12 has four, 150 three, 1234.5 two and
  // 20000 one, while 123456 turns to an exponent. The nice text drops the decimals of whole
  // values, so 12 stays "12" but 12.5 becomes "12.50".
  const struct {
    float value;
    const char* field;  // FormatValueText
    const char* nice;   // FormatNiceValue
  } cases[] = {
      {123456.0f, "1e+05", "1e+05"},  {-300000.0f, "-3e+05", "-3e+05"}, {20000.0f, "20000.0", " 20000"},
      {1234.5f, "1234.50", "1234.5"}, {150.0f, "150.000", "150"},       {-150.0f, "-150.000", "-150"},
      {12.0f, "12.0000", "12"},       {12.5f, "12.5000", "12.50"},      {0.5f, "0.5000", "0.500"},
      {0.25f, "0.2500", "0.250"},     {0.005f, "0.0050", "0.005"},      {0.0005f, "0.0005", "0.0005"},
      {5.0f, "5.0000", "5"},
  };
  for (const auto& c : cases) {
    char text[kNumberTextSize];
    float v = c.value;
    FormatValueText(&v, text);
    EXPECT_STREQ(text, c.field) << c.value;
    // The formatters take the value by address and can change it, so a value large enough to show
    // must come back untouched.
    EXPECT_EQ(v, c.value);
    v = c.value;
    FormatNiceValue(&v, text);
    EXPECT_STREQ(text, c.nice) << c.value;
  }
  // Below 0.0001 both give "0.0" and zero the value itself.
  for (auto format : {&FormatValueText, &FormatNiceValue}) {
    char text[kNumberTextSize];
    // The magnitude decides, not the sign: a plain "less than 0.0001" test would also zero -150.
    float v = -0.00005f;
    format(&v, text);
    EXPECT_STREQ(text, "0.0");
    EXPECT_EQ(v, 0.0f);
  }
}

TEST(NumberTexts, FixedColoursLettersAndSmallValues)
{
  EXPECT_EQ(FixedIndexRgb(243), qRgb(0, 0, 0));
  EXPECT_EQ(FixedIndexRgb(246), qRgb(255, 200, 80));
  EXPECT_EQ(FixedIndexRgb(254), qRgb(0, 150, 0));
  // 242 and 256 share one grey, unlike the entries checked above.
  EXPECT_EQ(FixedIndexRgb(242), qRgb(96, 96, 96));
  EXPECT_EQ(FixedIndexRgb(256), qRgb(96, 96, 96));
  EXPECT_EQ(ToUpperLetter('Q'), 'Q');
  EXPECT_EQ(ToUpperLetter('q'), 'Q');
  // A character that is no letter becomes 'A' instead of passing through.
  EXPECT_EQ(ToUpperLetter('7'), 'A');
  char letter = 0;
  // Indices count from 0, so 25 is the last letter; it is both returned and stored.
  EXPECT_EQ(IndexToLetter(25, &letter), 'Z');
  EXPECT_EQ(letter, 'Z');
  float v = -0.009f;
  ZeroIfBelow(&v, 0.01f);
  EXPECT_EQ(v, 0.0f);
  // The limit itself survives; only a smaller magnitude is zeroed.
  v = 0.01f;
  ZeroIfBelow(&v, 0.01f);
  EXPECT_EQ(v, 0.01f);
}

TEST(SliderScales, PositionsAreTruncatedAndTextsFollowTheScale)
{
  // Modes 0 and -1 are linear: 90 on -180..180 gives 270 x 1000 / 360 = 750. In modes 5 and 3 the
  // limits are powers of ten: 0.1 on -4..1 gives -1 x 200 + 800 = 600, and zero or negative
  // values, having no logarithm, read "OFF" at 0. Above a linear range the position is held at
  // 1000, but below it the negative position is kept.
  const struct {
    float minimum, maximum, value;
    int mode, format;
    int32_t position;
    const char* text;
  } cases[] = {
      {-180, 180, 0.0f, 0, 0, 500, "0.000"},
      {-180, 180, 90.0f, -1, 0, 750, "90.0"},
      {-180, 180, 1.5f, 0, 0, 504, "1.50"},  // 181.5 x 1000 / 360 = 504.17
      {-180, 180, 200.0f, 0, 0, 1000, ">>>>"},
      {-180, 180, -200.0f, 0, 0, -55, "?"},  // -20 x 2.78 = -55.6, cut toward zero
      {0, 100, 33.3f, 0, 0, 332, "33.3"},    // 33.3f is a little below 33.3: 332.99... cut to 332
      {0, 100, 0.05f, 0, 1, 0, "0.0"},
      {0, 100, 50.0f, 0, 1, 500, "50.00"},  // the general number format
      {0, 100, 50.0f, 0, 7, 500, "50.00"},
      {-4, 1, 0.1f, 5, 0, 600, "0.100"},  // k 200, offset 800
      {-4, 1, 0.0f, 5, 0, 0, "OFF"},
      {-4, 1, -3.0f, 5, 0, 0, "OFF"},
      {-4, 1, 11.0f, 5, 0, 1008, "11.00"},  // log10 11 x 200 + 800 = 1008.3: within the slack of 10
      {-4, 1, 12.0f, 5, 0, 1000, ">>>>"},   // 1015.8: past it
      {-4, 1, 1000.0f, 5, 0, 1000, ">>>>"},
      // k = 1000 / 3 = 333 in integers, offset 999; 0.01f lies a little below 0.01, so
      // -2.00000001 x 333 + 999 = 332.99999 is cut to 332.
      {-3, 0, 0.01f, 3, 0, 332, "0.0100"},
  };
  for (const auto& c : cases) {
    const SliderReading r = SliderScaleReading(c.minimum, c.maximum, c.value, c.mode, c.format);
    EXPECT_EQ(r.position, c.position) << c.value << " on " << c.minimum << ".." << c.maximum;
    EXPECT_EQ(r.text, c.text) << c.value << " on " << c.minimum << ".." << c.maximum;
  }
}

TEST(FrameHits, CornersEdgesInsideAndTheZoomFramesOutside)
{
  const ToolFrame frame{100, 100, 200, 150};
  // Kinds 1 to 4 are the left, top, right and bottom edges, 5 to 8 the bottom-right, top-left,
  // bottom-left and top-right corners, 0 the inside and -1 a miss. One pixel off an edge still
  // hits (x = 201), two do not (x = 98). The zoom variant differs only far outside: 8 pixels below
  // the frame is still -1, 9 pixels gives 99.
  const struct {
    int x, y, kind, zoomKind;
  } cases[] = {
      {201, 151, 5, 5},   {99, 99, 6, 6},     {101, 151, 7, 7},   {199, 99, 8, 8},    {150, 101, 2, 2},
      {150, 125, 0, 0},   {300, 300, -1, 99}, {100, 125, 1, 1},   {201, 125, 3, 3},   {150, 149, 4, 4},
      {98, 125, -1, -1},  {150, 97, -1, -1},  {100, 152, -1, -1}, {205, 125, -1, -1}, {209, 125, -1, 99},
      {150, 158, -1, -1}, {150, 159, -1, 99},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FrameHitKind(frame, c.x, c.y), c.kind) << c.x << "," << c.y;
    EXPECT_EQ(ZoomFrameHitKind(frame, c.x, c.y), c.zoomKind) << c.x << "," << c.y;
  }
}

TEST(ZoomFrames, FromTheAnchorAsCentreOrCorner)
{
  auto same = [](const ToolFrame& f, const ToolFrame& g) {
    return f.left == g.left && f.top == g.top && f.right == g.right && f.bottom == g.bottom;
  };
  // The anchor is (100, 100). Tool 6 mirrors the pointer through it: 90, 80 gives the opposite
  // corner 110, 120, left unordered. Its square form takes the distance as half the side: offsets
  // 3 and 4 give 5, so 95 to 105. Tool 7's square form uses the larger offset as the side, 12 for
  // (103, 112). Tool 5 ignores the square flag.
  const struct {
    int tool;
    bool square;
    int px, py;
    ToolFrame expected;
  } cases[] = {
      {6, false, 90, 80, {90, 80, 110, 120}},  {6, false, 110, 120, {110, 120, 90, 80}},
      {6, true, 103, 104, {95, 95, 105, 105}}, {6, true, 101, 101, {99, 99, 101, 101}},  // r = 1.41 cut to 1
      {7, true, 90, 97, {100, 100, 90, 90}},   {7, true, 103, 112, {100, 100, 112, 112}},
      {7, false, 90, 97, {90, 97, 100, 100}},  {5, true, 90, 97, {90, 97, 100, 100}},
  };
  for (const auto& c : cases) {
    const ToolFrame f = ZoomFrameFromAnchor(c.tool, c.square, c.px, c.py, 100, 100);
    EXPECT_TRUE(same(f, c.expected)) << c.tool << " " << c.square << " " << c.px << "," << c.py << ": " << f.left << ","
                                     << f.top << "," << f.right << "," << f.bottom;
  }
  // The drag above-left of the centre and its mirror below-right give one frame.
  EXPECT_TRUE(same(NormalizedFrame(ZoomFrameFromAnchor(6, false, 90, 80, 100, 100)),
                   NormalizedFrame(ZoomFrameFromAnchor(6, false, 110, 120, 100, 100))));
}

TEST(TipWalks, UnitStepsThatEndOnTheTarget)
{
  const struct {
    int x0, y0, x, y;
  } cases[] = {{0, 0, 1, 3}, {0, 0, 3, 1}, {5, 5, -2, 9}, {10, 0, 0, 0}, {0, 0, 4, 4}, {3, 3, 3, -6}, {0, 0, 7, 2}};
  for (const auto& c : cases) {
    const std::vector<TilePoint> steps = TipWalk(c.x0, c.y0, c.x, c.y);
    // The start is not part of the walk, so the length is the sum of both axis distances: (5, 5)
    // to (-2, 9) takes 7 + 4 = 11 steps.
    ASSERT_EQ(steps.size(), static_cast<size_t>(std::abs(c.x - c.x0) + std::abs(c.y - c.y0)));
    TilePoint previous{c.x0, c.y0};
    for (const TilePoint& p : steps) {
      // A sum of exactly 1 rules out both diagonal steps and standing still.
      EXPECT_EQ(std::abs(p.x - previous.x) + std::abs(p.y - previous.y), 1);
      // Never past the target on either axis.
      EXPECT_LE(std::abs(p.x - c.x0), std::abs(c.x - c.x0));
      EXPECT_LE(std::abs(p.y - c.y0), std::abs(c.y - c.y0));
      previous = p;
    }
    EXPECT_EQ(previous.x, c.x);
    EXPECT_EQ(previous.y, c.y);
  }
  EXPECT_TRUE(TipWalk(4, 4, 4, 4).empty());
}

class ToolGeometryTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureGuiApp();
    BufferTest::SetUp();
    // Hit tests search the shown windows, so each test must begin with none and show its own.
    test::HideAllWindows();
    // The published state outlives a test and is where tip moves start, so it is reset here and
    // again in TearDown.
    PublishMeterState(MeterState{});
  }
  void TearDown() override
  {
    PublishMeterState(MeterState{});
    BufferTest::TearDown();
  }
  // Buffer 0: 512 x 512 samples over 100 nm from (10 nm, 20 nm).
  BufferRecord& ZoomBuffer()
  {
    BufferRecord& r = Buffer(0);
    // Starts are stored in tenths of a nanometre but lengths in whole ones: 100 here means 10 nm,
    // while length 100 means 100 nm.
    r.start_x = 100.0f;
    r.start_y = 200.0f;
    r.length_x = r.length_y = 100.0f;
    r.samples_x = r.samples_y = 512;
    r.square_scan = 1;
    return r;
  }
};

TEST_F(ToolGeometryTest, PointsInAPictureByTool)
{
  const BufferRecord& r = ZoomBuffer();
  TileRect picture;
  // One pixel is 100 / 256 = 0.390625 nm or two samples. Rows count upward from the bottom, so
  // window y 200 is 56 pixels up: 21.875 nm, plus the start of 20 gives 41.875.
  picture.x = 0, picture.bottom = 256, picture.width = 256, picture.height = 256;
  picture.right = 256, picture.top = 0;
  // Tools 6 and 7 give the ordered corners in nm. Tools 5 and 46 keep the 100 nm size and place it
  // by the second point, as centre or as lower-left corner. Tools 52 and 108 give nm without the
  // start, then samples: x 300 would be sample 600 and is held to 511. Tool 300 stays in picture
  // pixels, held to 255; tool 301 gives a centre and a radius, here 150.3 held to 127. An unknown
  // tool yields zeros and buffer -1.
  const struct {
    int tool, x1, y1, x2, y2;
    float a, b, c, d;
    int buffer;
  } cases[] = {
      {6, 200, 100, 100, 200, 49.0625f, 41.875f, 88.125f, 80.9375f, 0},
      {7, 100, 200, 200, 100, 49.0625f, 41.875f, 88.125f, 80.9375f, 0},
      {5, 0, 0, 128, 128, 10.0f, 20.0f, 110.0f, 120.0f, 0},  // the centre of the picture
      {46, 0, 0, 64, 192, 35.0f, 45.0f, 135.0f, 145.0f, 0},
      {52, 64, 192, 0, 0, 25.0f, 25.0f, 128.0f, 128.0f, 0},
      {108, 300, -10, 0, 0, 117.1875f, 103.90625f, 511.0f, 511.0f, 0},  // samples held to the last
      {77, 10, 250, 0, 0, 1.0f, 12.0f, 21.0f, 511.0f, 0},               // ordered after the limits
      {300, 128, 128, 256, 0, 128.0f, 128.0f, 255.0f, 255.0f, 0},
      {301, 64, 64, 200, 0, 64.0f, 192.0f, 127.0f, 0.0f, 0},
      {999, 64, 64, 200, 0, 0.0f, 0.0f, 0.0f, 0.0f, -1},
  };
  TileRect empty = picture;
  empty.width = 0;
  // A picture without width has no scale, so even a known tool reports no buffer.
  EXPECT_EQ(MapPointsInPicture(6, empty, r, 0, 0, 10, 10).buffer, -1);
  for (const auto& c : cases) {
    const MappedPoints m = MapPointsInPicture(c.tool, picture, r, c.x1, c.y1, c.x2, c.y2);
    EXPECT_FLOAT_EQ(m.a, c.a) << "tool " << c.tool;
    EXPECT_FLOAT_EQ(m.b, c.b) << "tool " << c.tool;
    EXPECT_FLOAT_EQ(m.c, c.c) << "tool " << c.tool;
    EXPECT_FLOAT_EQ(m.d, c.d) << "tool " << c.tool;
    EXPECT_EQ(m.buffer, c.buffer) << "tool " << c.tool;
  }
}

TEST_F(ToolGeometryTest, WindowPointsFindTheirBufferFirstCornerOrNone)
{
  StoreBufferCount(2);
  test::ShowWindow(0, 0, 256, 256, 256);
  test::ShowWindow(1, 400, 256, 256, 256, 20, -20, -40, -40);  // a frame margin of 20 pixels
  MarkBuffersOnScreen(0, 0);
  ZoomBuffer();
  Buffer(1) = Buffer(0);
  // The copied record still carries buffer 0's identity and samples pointer; all three fields are
  // replaced so that the two records stay distinct.
  Buffer(1).buffer_index = 1;
  Buffer(1).tile_index = 1;
  Buffer(1).samples = nullptr;
  // The expected nanometres below hold only for a 256-pixel picture at the window's origin.
  ASSERT_EQ(GetPictureArea(0).x, 0);
  ASSERT_EQ(GetPictureArea(0).bottom, 256);
  ASSERT_EQ(GetPictureArea(0).width, 256);

  float a = -1, b = -1, c = -1, d = -1;
  // -2 is neither a buffer nor the "none" result -1, so an output left unwritten would show.
  int buffer = -2;
  MapWindowPointsToBuffer(6, 200, 100, 100, 200, &a, &b, &c, &d, &buffer);
  EXPECT_EQ(buffer, 0);
  EXPECT_FLOAT_EQ(a, 49.0625f);
  EXPECT_FLOAT_EQ(d, 80.9375f);

  // Only the last of the four corners lies in buffer 1's picture.
  MapWindowPointsToBuffer(201, 300, 10, 500, 200, &a, &b, &c, &d, &buffer);
  // Buffer 1's picture spans x 420 to 636 and y 20 to 236: (500, 10) falls on the margin, (500,
  // 200) inside.
  EXPECT_EQ(buffer, 1);
  // The same points for another tool test the first point only.
  MapWindowPointsToBuffer(200, 300, 10, 500, 200, &a, &b, &c, &d, &buffer);
  EXPECT_EQ(buffer, -1);
  // A miss clears the coordinates too, so values from an earlier hit cannot be mistaken for new
  // ones.
  EXPECT_EQ(a, 0.0f);
  // A point on buffer 1's frame margin, outside its picture.
  MapWindowPointsToBuffer(6, 405, 200, 500, 200, &a, &b, &c, &d, &buffer);
  EXPECT_EQ(buffer, -1);
  EXPECT_EQ(b, 0.0f);
  // Tool 77 takes buffer 0 without looking.
  MapWindowPointsToBuffer(77, 600, 600, 600, 600, &a, &b, &c, &d, &buffer);
  EXPECT_EQ(buffer, 0);
}

TEST_F(ToolGeometryTest, SteppingTipMovesWalkFromTheReportedPosition)
{
  MeterState meters{};
  meters.tipX = 0;
  meters.tipY = 0;
  PublishMeterState(meters);
  // With 2 as the last argument the move is sent as unit steps, the start left out: 1 + 3 = 4
  // calls.
  MoveTipTo(1, 3, 2);
  EXPECT_EQ(controller_.calls, (std::vector<std::string>{"PositionTip 0 1 2", "PositionTip 1 1 2", "PositionTip 1 2 2",
                                                         "PositionTip 1 3 2"}));
  controller_.calls.clear();
  meters.tipX = 7;
  meters.tipY = 9;
  PublishMeterState(meters);
  MoveTipTo(7, 9, 2);  // already there
  EXPECT_TRUE(controller_.calls.empty());
  // With 1 the tip is sent there in a single call, although the target is 33 + 41 = 74 unit steps
  // away.
  MoveTipTo(40, 50, 1);
  EXPECT_EQ(controller_.calls, (std::vector<std::string>{"PositionTip 40 50 1"}));
}

TEST_F(ToolGeometryTest, ColourIndexOfTheFirstMatchingEntry)
{
  // Entries 1 to 255 are equal and entry 0 differs, so the result 1 proves that the lowest match
  // wins.
  for (int i = 0; i < 256; ++i) g_colorTable[i] = {1, 2, 3};
  g_colorTable[0] = {9, 9, 9};
  EXPECT_EQ(FindColorIndex(qRgb(1, 2, 3)), 1);
  g_colorTable[200] = {7, 8, 9};
  EXPECT_EQ(FindColorIndex(qRgb(7, 8, 9)), 200);
  // One channel off by one is no match: the search is exact and does not fall back to the nearest
  // colour.
  EXPECT_EQ(FindColorIndex(qRgb(7, 8, 10)), -1);
}

}  // namespace
