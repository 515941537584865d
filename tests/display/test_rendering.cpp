// Rendering of buffer samples into colour indexes, the stretch of a band into its tile and the
// automatic contrast, against hand-computed indexes on small buffers.
#include <cmath>
#include <string>

#include <QImage>
#include <QPainter>

#include "data/buffer_record.h"
#include "data/color_table.h"
#include "data/window_layout.h"
#include "display/line_fit_matrix.h"
#include "rendering_test_support.h"

namespace quorra::test {
namespace {

using Pixels = std::vector<uint8_t>;

struct ModeCase {
  const char* name;
  int32_t mode;
  int32_t order;
  int columns;
  std::vector<uint16_t> samples;
  float low, high;  // display window in counts
  Pixels expected;
};

TEST_F(RenderingTest, ModesGiveHandComputedIndexes)
{
  const ModeCase cases[] = {
      // Window of 242 counts from 1000: index = counts - 1000, clamped to 2 .. 242.
      {"raw",
       kDrawRaw,
       0,
       4,
       {1000, 1010, 1100, 1300, 1005, 1050, 1200, 1241, 0, 1, 1002, 65535},
       1000,
       1242,
       {2, 10, 100, 242, 5, 50, 200, 241, 2, 2, 2, 242}},
      // s(x-1) - s(x) + 32768 into pixel x-1; the last column repeats the one before it.
      {"derivative",
       kDrawDerivative,
       0,
       4,
       {1000, 990, 1000, 900, 5, 5, 5, 5},
       32668,
       32910,
       {110, 90, 200, 200, 100, 100, 100, 100}},
      // trunc(1000 ln s), 0 for s = 0; window of 1210 gives 0.2 colours per count.
      {"logarithmic", kDrawLogarithmic, 0, 4, {0, 1, 2, 3}, 0, 1210, {2, 2, 138, 219}},
      // Straight line per row: s = 100 + 10x is flat; 0, 10, 0, 10 has slope 2, intercept 2.
      {"line fit",
       kDrawLineFlatten,
       0,
       4,
       {100, 110, 120, 130, 0, 10, 0, 10},
       32668,
       32910,
       {100, 100, 100, 100, 98, 106, 94, 102}},
      // A quadratic row is flat under the degree-2 fit (10 counts per colour).
      {"line fit order 1",
       kDrawLineFlatten,
       1,
       5,
       {1000, 1030, 1120, 1270, 1480},
       31563,
       33983,
       {120, 120, 120, 120, 120}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    BufferRecord& r = Buffer(0, c.columns, c.samples, c.low, c.high);
    r.drawmode = c.mode;
    r.linefit_order = c.order;
    ASSERT_EQ(RenderBufferToDib(g_displayPixels, &r, 0, 0, 0, r.samples_y), 1);
    EXPECT_EQ(Picture(r), c.expected);
    EXPECT_EQ(g_pictureChanged, 1);
  }
}

// 64-bit FNV-1a over a block of bytes: a short fingerprint of a whole picture or histogram.
uint64_t Fingerprint(const void* data, size_t bytes)
{
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

struct KeptPictureCase {
  const char* name;
  int32_t mode, order, equalize;
  int first, last, scanDir;  // the band rendered; last 0 = the whole picture
  float low, high;
  uint64_t everyCode, surface;  // fingerprints of picture and histogram together
};

// Every rendering mode on two large buffers, one holding each of the 65536 codes once and one a
// smooth tilted surface, with the pixels and rendered values these settings have always given:
// faster rendering must leave every pixel and every histogram count as it was.
TEST_F(RenderingTest, EveryModeKeepsItsPixelsAndHistogram)
{
  std::vector<uint16_t> everyCode(256 * 256), surface(256 * 192);
  for (size_t i = 0; i < everyCode.size(); ++i)
    everyCode[i] = static_cast<uint16_t>(i * 40503u + 12345u);  // odd factor: each code once
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x)
      surface[y * 256 + x] = static_cast<uint16_t>(30000 + 6000 * std::sin(x * 0.07) * std::cos(y * 0.05) + 40 * x -
                                                   25 * y + (x * 7 + y * 13) % 17);
  const KeptPictureCase cases[] = {
      {"raw", kDrawRaw, 0, 0, 0, 0, 0, 1000, 64000, 0x18f1a8fad91d378eull, 0xb1dbe8a07cacf3d6ull},
      {"raw equalised", kDrawRaw, 0, 1, 0, 0, 0, 1000, 64000, 0xaacc76468041d9b5ull, 0xacc1a935b83406b2ull},
      {"derivative", kDrawDerivative, 0, 0, 0, 0, 0, 20000, 45000, 0x1d713a50c6fb1f0dull, 0xebba3ca093e59f33ull},
      {"line flatten order 0", kDrawLineFlatten, 0, 0, 0, 0, 0, 26000, 39000, 0xadf20e95a0a18bdcull,
       0x9f4d642fa8a9d3a1ull},
      {"line flatten order 1", kDrawLineFlatten, 1, 0, 0, 0, 0, 26000, 39000, 0xc3e65d45c3e17661ull,
       0x9cda38aafc4bfc89ull},
      {"line flatten order 2", kDrawLineFlatten, 2, 0, 0, 0, 0, 26000, 39000, 0xbea25e6a61c33cd9ull,
       0x951a6e4018b770acull},
      {"line flatten order 3", kDrawLineFlatten, 3, 0, 0, 0, 0, 26000, 39000, 0xf3c132c060446a2eull,
       0xe1703b72727501bdull},
      {"logarithmic", kDrawLogarithmic, 0, 0, 0, 0, 0, 5000, 11100, 0xc9aef410d9d5d4eeull, 0x6e80c018f088f362ull},
      {"logarithmic narrow window", kDrawLogarithmic, 0, 0, 0, 0, 0, 10200, 10400, 0x4def3af9f13db8b6ull,
       0xb255ac3438b5a637ull},
      {"logarithmic equalised", kDrawLogarithmic, 0, 1, 0, 0, 0, 5000, 11100, 0xce9a133fdee7b0bfull,
       0x45d409a98dfb174ull},
      {"logarithmic band upward", kDrawLogarithmic, 0, 0, 100, 108, 0, 5000, 11100, 0x93bdfabc62e69aaull,
       0xe60e3723324b2129ull},
      {"logarithmic band downward", kDrawLogarithmic, 0, 0, 100, 108, 1, 5000, 11100, 0xf69273b90689d82ull,
       0x802dc43e8b98fcbbull},
      {"equalized tilted", kDrawEqualizedTilted, 0, 0, 0, 0, 0, 1000, 64000, 0x89200c499fb26f5eull,
       0xde97d6a0985da764ull},
      {"tilted surface order 0", kDrawTiltedSurface, 0, 0, 0, 0, 0, 40000, 70000, 0xbaba9815d89891f8ull,
       0xca0578786905179dull},
      {"tilted surface order 1", kDrawTiltedSurface, 1, 0, 0, 0, 0, 40000, 70000, 0xa71b4b49bf24a367ull,
       0x75a8ef8bfab40192ull},
      {"tilted surface order 2", kDrawTiltedSurface, 2, 0, 0, 0, 0, 40000, 70000, 0xdbc48e0655ac2ae4ull,
       0x8642f7d86f8db65dull},
      {"tilted surface order 3", kDrawTiltedSurface, 3, 0, 0, 0, 0, 40000, 70000, 0xa31e69faebf78768ull,
       0x67da55248ebc7825ull},
  };
  for (const KeptPictureCase& c : cases) {
    for (const bool codes : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (codes ? ", every code" : ", surface"));
      std::memset(g_displayPixels, 0, kDisplayPixelsSize);
      BufferRecord& r = Buffer(0, 256, codes ? everyCode : surface, c.low, c.high);
      r.drawmode = c.mode;
      r.linefit_order = c.order;
      r.hist_equal = c.equalize;
      r.scan_dir = c.scanDir;
      r.DisplayTiltX = -3.5f;
      r.DisplayTiltY = 12.25f;
      // Tilted-surface terms x^i y^j of the order's grid, with coefficients that bend the
      // surface by a few thousand counts across the picture.
      const int side = c.order + 2;
      for (int k = 0; k < 25; ++k) {
        r.fit_terms_a[k] = static_cast<float>(k % side);
        // The row of term k.
        // NOLINTNEXTLINE(bugprone-integer-division)
        r.fit_terms_b[k] = static_cast<float>(k / side);
        r.fit_coefficients[k] =
            k < 3 ? 0.0f : static_cast<float>((k % 2 ? -1.0 : 1.0) * 300.0 / std::pow(256.0, k % side + k / side));
      }
      const int last = c.last ? c.last : r.samples_y;
      ASSERT_EQ(RenderBufferToDib(g_displayPixels, &r, 1, 1, c.first, last), 1);
      const std::vector<uint8_t> picture = Picture(r);
      const uint64_t print =
          Fingerprint(picture.data(), picture.size()) ^ Fingerprint(g_lineAccumulator, sizeof g_lineAccumulator) * 31;
      EXPECT_EQ(print, codes ? c.everyCode : c.surface) << std::hex << "0x" << print << "ull";
    }
  }
}

TEST_F(RenderingTest, TiltedSurfaceUsesDisplayTiltsAndRowIndex)
{
  for (int dir : {0, 1}) {
    SCOPED_TRACE(dir);
    BufferRecord& r = Buffer(0, 4, std::vector<uint16_t>(8, 1000), 33600, 33842);
    r.drawmode = kDrawTiltedSurface;
    r.scan_dir = dir;
    const float xExp[4] = {0, 0, 1, 1}, yExp[4] = {0, 1, 0, 1};
    for (int k = 0; k < 4; ++k) {
      r.fit_terms_a[k] = xExp[k];
      r.fit_terms_b[k] = yExp[k];
      r.fit_coefficients[k] = 0.0f;
    }
    r.DisplayTiltX = -5.0f;    // term 2 (x) gets 5
    r.DisplayTiltY = -100.0f;  // term 1 (y) gets 100
    ASSERT_EQ(RenderBufferToDib(g_displayPixels, &r, 0, 0, 0, 2), 1);
    // 32768 - (100 y + 5 x - 1000) - 33600
    EXPECT_EQ(Picture(r), (Pixels{168, 163, 158, 153, 68, 63, 58, 53}));
  }
}

TEST_F(RenderingTest, EqualWindowCodesGiveAStepPicture)
{
  BufferRecord& r = Buffer(0, 4, {1099, 1100, 1101, 5000}, 1100, 1100);
  EXPECT_EQ(DisplayScale(r), 242.0f);
  RenderBufferToDib(g_displayPixels, &r, 0, 0, 0, 1);
  EXPECT_EQ(Picture(r), (Pixels{2, 2, 242, 242}));
}

TEST_F(RenderingTest, EqualisationSpreadsTheWholePicture)
{
  BufferRecord& r = Buffer(0, 2, {1000, 1000, 1100, 1300}, 1000, 1242);
  r.hist_equal = 1;
  RenderBufferToDib(g_displayPixels, &r, 0, 0, 0, 2);
  // Indexes 2, 2, 100, 242: running sums 2, 3, 4 of 4 pixels times 240.
  EXPECT_EQ(Picture(r), (Pixels{120, 120, 180, 240}));
}

TEST_F(RenderingTest, BandsOfUpwardAndDownwardScansFillTheirRows)
{
  struct Band {
    int32_t scanDir;
    int first, last;
    Pixels expected;  // rows 0 .. 3, 99 = not rendered
  };
  const Band bands[] = {
      {0, 1, 3, {99, 99, 20, 20, 30, 30, 99, 99}},
      // A downward scan fills the buffer from its end: its first line is the last row.
      {1, 0, 1, {99, 99, 99, 99, 99, 99, 40, 40}},
      {1, 1, 3, {99, 99, 20, 20, 30, 30, 99, 99}},
  };
  for (const Band& b : bands) {
    BufferRecord& r = Buffer(1, 2, {1010, 1010, 1020, 1020, 1030, 1030, 1040, 1040}, 1000, 1242);
    r.scan_dir = b.scanDir;
    std::memset(g_displayPixels + GetPictureOffset(r), 99, 8);
    EXPECT_EQ(RenderBufferToDib(g_displayPixels, &r, 0, 0, b.first, b.last), 1);
    EXPECT_EQ(Picture(r), b.expected) << b.scanDir << " " << b.first;
  }
  BufferRecord& r = Buffer(1, 2, std::vector<uint16_t>(8, 1000), 1000, 1242);
  EXPECT_EQ(GetPictureOffset(r), 8);
  EXPECT_EQ(RenderBufferToDib(g_displayPixels, &r, 0, 0, 2, 2), 0);
  EXPECT_EQ(RenderBufferToDib(g_displayPixels, nullptr, 0, 0, 0, 4), 0);
}

TEST_F(RenderingTest, PicturesOfDifferentSizesStayInsideTheBlock)
{
  // Buffer 3 of 1024 x 1024 would start at 3 x 1,048,576, past the 2 MB block.
  Buffer(0, 64, std::vector<uint16_t>(64 * 64, 1000), 1000, 1242);
  Buffer(1, 64, std::vector<uint16_t>(64 * 64, 1000), 1000, 1242);
  Buffer(2, 64, std::vector<uint16_t>(64 * 64, 1000), 1000, 1242);
  BufferRecord& big = Buffer(3, 1024, std::vector<uint16_t>(1024 * 1024, 1100), 1000, 1242);
  EXPECT_EQ(GetPictureOffset(big), 3 * 64 * 64);
  ASSERT_EQ(RenderBufferToDib(g_displayPixels, &big, 0, 0, 0, 1024), 1);
  EXPECT_EQ(g_displayPixels[GetPictureOffset(big) + 1024 * 1024 - 1], 100);
}

TEST_F(RenderingTest, HistogramCountsRenderedValuesOfValidLines)
{
  BufferRecord& r = Buffer(2, 2, {1000, 1000, 1010, 1000, 7, 7}, 1000, 1242);
  r.drawmode = kDrawDerivative;
  r.valid_count = 4;  // two lines acquired
  g_lineAccumulator[5] = 9;
  BuildRenderedHistogram(r);
  EXPECT_EQ(g_lineAccumulator[5], 0);
  EXPECT_EQ(g_lineAccumulator[32768], 1);
  EXPECT_EQ(g_lineAccumulator[32778], 1);
  int64_t counted = 0;
  for (int32_t count : g_lineAccumulator) counted += count;
  EXPECT_EQ(counted, 2);  // the third line is not acquired yet
  EXPECT_EQ(g_histogramCurrent[2], 1);

  // Rendering with the accumulate flag counts into the histogram and takes over its ownership.
  BufferRecord& other = Buffer(4, 2, {1000, 1001}, 1000, 1242);
  RenderBufferToDib(g_displayPixels, &other, 1, 1, 0, 1);
  EXPECT_EQ(g_lineAccumulator[32768], 0);
  EXPECT_EQ(g_lineAccumulator[1000], 1);
  EXPECT_EQ(g_lineAccumulator[1001], 1);
  EXPECT_EQ(g_histogramCurrent[2], 0);
  EXPECT_EQ(g_histogramCurrent[4], 1);
}

struct ContrastCase {
  const char* name;
  std::vector<uint16_t> samples;  // 8 columns
  float expectedLow, expectedHigh, expectedPeak;
};

TEST_F(RenderingTest, AutomaticContrastFromTheHistogram)
{
  std::vector<uint16_t> spread;
  for (auto [code, count] : {std::pair{1000, 20}, {800, 6}, {1500, 6}, {500, 4}, {2000, 4}})
    spread.insert(spread.end(), count, static_cast<uint16_t>(code));
  const ContrastCase cases[] = {
      // Threshold 25 % of the peak's 20 counts: 500 and 2000 (4 each) stay outside.
      {"spread", spread, 800.0f, 1500.0f, 1000.0f},
      // A flat buffer gets the minimum width of 0.005 below its value ...
      {"flat", std::vector<uint16_t>(40, 1000), 1000.0f - 0.005f, 1000.0f, 1000.0f},
      // ... unless that crosses the display-range low limit (0 counts).
      {"flat at the limit", std::vector<uint16_t>(40, 0), 0.0f, 0.005f, 0.0f},
  };
  for (const ContrastCase& c : cases) {
    SCOPED_TRACE(c.name);
    BufferRecord& r = Buffer(0, 8, c.samples, 0, 65535);
    ASSERT_EQ(AutoAdjustDisplayWindow(r), 1);
    EXPECT_FLOAT_EQ(r.co_window_lo, c.expectedLow);
    EXPECT_FLOAT_EQ(r.co_window_hi, c.expectedHigh);
    EXPECT_FLOAT_EQ(r.display_offset, c.expectedPeak);
    EXPECT_FLOAT_EQ(r.display_span, c.expectedHigh - c.expectedLow);
  }
}

TEST_F(RenderingTest, AutomaticContrastOfHeightDataInItsDisplayUnit)
{
  for (auto [reduced, expected] : {std::pair{0, 4.0f}, {1, 0.25f}}) {
    // Full scale 2 x 10 A/V x 4 V = 80 A; code 32768 is 40 A, shown in nm (factor 10).
    BufferRecord& r = Buffer(0, 8, std::vector<uint16_t>(40, 32768), 0, 1);
    r.source_mode = 1;
    r.calibration.values[kCalZSens] = 10.0f;
    r.servo_range = 4.0f;
    r.z_unit_factor = 10.0f;
    r.z_full_min = -100.0f;
    r.low_Ve_range = static_cast<uint8_t>(reduced);
    ASSERT_EQ(AutoAdjustDisplayWindow(r), 1);
    EXPECT_FLOAT_EQ(r.co_window_hi, expected);
    EXPECT_FLOAT_EQ(g_heightDivisor, reduced ? 0.0625f : 1.0f);
  }
  g_heightDivisor = 1.0f;
}

TEST_F(RenderingTest, AutomaticContrastRefusesShortOrForeignBuffers)
{
  BufferRecord& r = Buffer(0, 8, std::vector<uint16_t>(40, 1000), 10, 20);
  r.valid_count = 4 * 8 + 7;  // four whole lines
  EXPECT_EQ(AutoAdjustDisplayWindow(r), 0);
  r.valid_count = 40;
  r.buffer_index = 30;
  EXPECT_EQ(AutoAdjustDisplayWindow(r), 0);
  EXPECT_EQ(r.co_window_lo, 10.0f);
  EXPECT_EQ(r.co_window_hi, 20.0f);
}

TEST_F(RenderingTest, LineFitMatrixSolvesAStraightLine)
{
  BufferRecord& r = Buffer(5, 256, std::vector<uint16_t>(256, 0), 0, 1);
  r.linefit_order = 0;
  ASSERT_EQ(PrepareFitMatrix(&r, 0, 256), 0);
  EXPECT_EQ(r.fit_line_cache, 0);
  // Moments of s(x) = 3 + 2x over 0 .. 255: sum s and sum x s.
  double s0 = 0, s1 = 0;
  for (int x = 0; x < 256; ++x) {
    s0 += 3 + 2 * x;
    s1 += static_cast<double>(x) * (3 + 2 * x);
  }
  float b[2] = {static_cast<float>(s0), static_cast<float>(s1)};
  EXPECT_EQ(SolveFitMatrix(5, 1, b), 0);
  EXPECT_NEAR(b[0], 3.0f, 1e-3);
  EXPECT_NEAR(b[1], 2.0f, 1e-5);

  BufferRecord& single = Buffer(6, 1, {5}, 0, 1);
  EXPECT_EQ(PrepareFitMatrix(&single, 0, 1), -1);
  EXPECT_EQ(single.fit_line_cache, -1);
  EXPECT_EQ(PrepareFitMatrix(nullptr, 0, 1), -1);
}

TEST_F(RenderingTest, BlitDrawsTheBandWhereTheScanPutIt)
{
  // Tile of buffer 0: composition 0, window 0 at x 10, bottom y 110, 101 x 101 pixels with the
  // frame; the picture inside is 100 x 100, rows at y 10 .. 109 (bottom row first).
  g_windowCompositions = WindowComposition{};
  float* w = g_windowCompositions.windows[0];
  w[0] = 1.0f;
  w[2] = 10.0f;
  w[3] = 111.0f;
  w[4] = 101.0f;
  w[5] = 102.0f;
  std::vector<uint16_t> samples;
  for (int row = 0; row < 4; ++row) samples.insert(samples.end(), 4, static_cast<uint16_t>(1010 + 10 * row));
  g_scanSettings.comp_entry = 0;
  ColorTableEntry saved[256];
  std::copy(std::begin(g_colorTable), std::end(g_colorTable), saved);
  for (int i = 0; i < 256; ++i) g_colorTable[i] = {static_cast<uint8_t>(i), 0, 0};
  struct Case {
    int32_t scanDir;
    int first, last;
    int lowRow, highRow;  // screen rows that get the band
  };
  // s = 100 / 4 = 25 pixels per line.
  for (const Case& c : {Case{0, 0, 4, 10, 109}, Case{0, 0, 1, 85, 109}, Case{1, 0, 1, 10, 34}}) {
    SCOPED_TRACE(c.scanDir * 10 + c.last);
    BufferRecord& r = Buffer(0, 4, samples, 1000, 1242);
    r.tile_index = 0;
    r.scan_dir = c.scanDir;
    QImage target(200, 200, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
      QPainter dc(&target);
      EXPECT_EQ(BlitBufferImage(dc, nullptr, 0, 0, 0, c.first, c.last, 0), 1);
    }
    for (int y = 0; y < 200; ++y) {
      const bool inside = y >= c.lowRow && y <= c.highRow;
      EXPECT_EQ(target.pixel(50, y) != qRgb(255, 255, 255), inside) << "row " << y;
    }
    // The lowest row on screen is the band's first line.
    const int firstLineIndex = c.scanDir == 1 ? 40 : 10;
    EXPECT_EQ(qRed(target.pixel(50, c.highRow)), firstLineIndex);
    EXPECT_EQ(target.pixel(10, 60), qRgb(255, 255, 255));  // the frame column stays
  }

  // A copy at zoom 2 lies at the origin, the first row at the bottom.
  Buffer(0, 2, {1010, 1020, 1030, 1040}, 1000, 1242);
  QImage copy(6, 6, QImage::Format_RGB32);
  copy.fill(Qt::white);
  {
    QPainter dc(&copy);
    EXPECT_EQ(BlitBufferImageScaled(dc, nullptr, 0, 2), 1);
  }
  EXPECT_EQ(qRed(copy.pixel(0, 3)), 10);
  EXPECT_EQ(qRed(copy.pixel(3, 2)), 20);
  EXPECT_EQ(qRed(copy.pixel(0, 0)), 30);
  EXPECT_EQ(qRed(copy.pixel(3, 1)), 40);
  EXPECT_EQ(copy.pixel(4, 0), qRgb(255, 255, 255));
  EXPECT_EQ(copy.pixel(0, 4), qRgb(255, 255, 255));
  std::copy(std::begin(saved), std::end(saved), g_colorTable);
}

}  // namespace
}  // namespace quorra::test
