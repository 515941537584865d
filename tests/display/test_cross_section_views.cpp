#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "../data/buffer_test_support.h"
#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/cross_section_views.h"
#include "display/marker_lines.h"
#include "display/sample_values.h"
#include "display/tile_drawing.h"
#include "rendering_test_support.h"
#include "text_recording_device.h"
#include "tile_layout_support.h"

using namespace quorra;

namespace {

// Buffer 0: 16 x 16 samples in a 256 x 256 picture at the window's corner, with a profile area
// below it; buffer 1: 8 columns x 4 rows in a 128 x 64 picture at x 300, without one.
class CrossSectionTest : public test::BufferTest {
 protected:
  void SetUp() override
  {
    test::EnsureGuiApp();
    BufferTest::SetUp();
    ResetMarkerLines();
    ForgetCrossSections(-1);
    for (int i = 0; i < 256; ++i)
      g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)};
    ASSERT_TRUE(CreateScreenBitmap());
    ASSERT_TRUE(AllocateMarkerPixels());
    ResetWindowLayout();
    std::memset(&g_windowCompositions, 0, sizeof g_windowCompositions);
    for (int w = 0; w < kWindowsPerComposition; ++w) test::Window(w)[6] = -1.0f;
    test::ShowWindow(0, 0, 256, 256, 256);
    test::ShowWindow(1, 300, 256, 128, 64);
    float* w0 = test::Window(0);
    w0[7] = 0, w0[8] = 500, w0[9] = 256, w0[10] = 200, w0[13] = 1.0f;
    for (int b = 0; b < MaxBuffers; ++b) Buffer(b).Group_id = b;
    Buffer(0).samples_x = Buffer(0).samples_y = 16;
    Buffer(1).samples_x = 8;
    Buffer(1).samples_y = 4;
    StoreBufferCount(2);
    ASSERT_EQ(AllocateBufferMemory(), 1);
    for (int b = 0; b < 2; ++b) {
      BufferRecord& r = Buffer(b);
      for (int i = 0; i < r.samples_x * r.samples_y; ++i) r.samples[i] = static_cast<uint16_t>(1000 + 37 * (i % 7));
      r.length_x = r.length_y = 100.0f;
      r.co_window_lo = -1.0f;
      r.co_window_hi = 1.0f;
    }
    MarkBuffersOnScreen(0, 0);
    test::FillDistinctPixels(g_screenBitmap.image);
    original_ = g_screenBitmap.image.copy();
  }
  void TearDown() override
  {
    ResetMarkerLines();
    ForgetCrossSections(-1);
    FreeScreenBitmap();
    FreeWorkBlocks();
    BufferTest::TearDown();
  }
  static int Pick(int kind, int x, int y, int x2, int y2, bool all)
  {
    int hit = 0;
    PaintScreenBitmap([&](QPainter& dc) { hit = PickCrossSectionAtPoint(dc, kind, x, y, x2, y2, all); });
    return hit;
  }
  static std::vector<int> Stored(int b)
  {
    const TileCrossSection& c = g_tileCrossSections[b];
    return {c.kind, c.x0, c.y0, c.x1, c.y1};
  }
  static QRgb At(int x, int y) { return g_screenBitmap.image.pixel(x, y) | 0xFF000000u; }
  static QRgb Green() { return ColorTableRgb(254) | 0xFF000000u; }
  QImage original_;
};

TEST_F(CrossSectionTest, ARowPickedOnAllWindowsIsStoredAtTheSamePlaceOfEachPicture)
{
  // y 192 is row 4 of 16 (a quarter up); on the 4-row buffer that is row 1.
  ASSERT_EQ(Pick(0, 100, 192, 100, 192, true), 1);
  EXPECT_EQ(Stored(0), (std::vector<int>{0, 0, 4, 15, 4}));
  EXPECT_EQ(Stored(1), (std::vector<int>{0, 0, 1, 7, 1}));
  EXPECT_EQ(At(100, 192), Green());
  EXPECT_EQ(At(350, 240), Green());  // row 1 of 4 in a 64-pixel picture ending at 256

  // The window with a profile area shows the profile there; the other shows only its line.
  bool profileDrawn = false;
  for (int y = 300; y < 500 && !profileDrawn; ++y)
    for (int x = 0; x < 256 && !profileDrawn; ++x) profileDrawn = At(x, y) == (ColorTableRgb(1) | 0xFF000000u);
  EXPECT_TRUE(profileDrawn);
  for (int y = 260; y < 500; y += 7)
    for (int x = 300; x < 428; x += 5) ASSERT_EQ(At(x, y), original_.pixel(x, y) | 0xFF000000u);

  // The cursors leave the pictures as they were.
  EraseCrossSectionMarkers(g_screenBitmap.image);
  for (int y = 0; y <= 256; ++y)
    for (int x = 0; x < 430; ++x) ASSERT_EQ(At(x, y), original_.pixel(x, y) | 0xFF000000u) << x << "," << y;
  EXPECT_EQ(Stored(0)[0], -1);
  EXPECT_EQ(Stored(1)[0], -1);
}

TEST_F(CrossSectionTest, FreeLinesAndColumnsNeedBothEndsOnThePicture)
{
  EXPECT_EQ(Pick(2, 16, 240, 240, 16, false), 1);
  EXPECT_EQ(Stored(0), (std::vector<int>{2, 1, 1, 15, 15}));
  EXPECT_EQ(Stored(1)[0], -1);  // only the picked buffer
  EXPECT_EQ(Pick(2, 16, 240, 280, 16, false), 0);
  // A profile area over the picture (as layouts without profiles leave it) is no profile area:
  // the picture stays clickable and undrawn over.
  float* w1 = test::Window(1);
  w1[7] = 300, w1[8] = 250, w1[9] = 100, w1[10] = 50, w1[13] = 1.0f;
  EXPECT_EQ(Pick(1, 320, 250, 0, 0, false), 1);  // column 1 of 8, bottom to top
  EXPECT_EQ(Stored(1), (std::vector<int>{1, 1, 0, 1, 3}));
  EXPECT_EQ(At(380, 230), original_.pixel(380, 230) | 0xFF000000u);
  EXPECT_EQ(Pick(0, 280, 100, 0, 0, false), 0);  // between the pictures
  g_scanSettings.showno_scales = 1;
  EXPECT_EQ(Pick(0, 100, 100, 0, 0, false), 0);
}

TEST_F(CrossSectionTest, SpectraCheckRowsAgainstRowsAndColumnsAgainstColumns)
{
  // Buffer 1 has 8 columns and 4 rows: row 3 and column 7 are the last ones.
  const struct {
    int kind, column, row;
    bool cursor;
  } cases[] = {{3, 0, 3, true}, {3, 0, 4, false}, {3, 0, 0, false}, {5, 7, 0, true}, {5, 8, 0, false}};
  for (const auto& c : cases) {
    ResetMarkerLines();
    PaintScreenBitmap([&](QPainter& dc) { DrawSpectrumProfileView(dc, c.kind, 1, c.column, c.row); });
    EXPECT_EQ(g_lineCursorList[1] != nullptr, c.cursor) << c.kind << " " << c.column << " " << c.row;
    if (g_lineCursorList[1]) RestoreMarkerLine(g_screenBitmap.image, g_lineCursorList[1]);
  }
  // Buffer 0 has a profile area: the spectrum of its last row is drawn there.
  PaintScreenBitmap([&](QPainter& dc) { DrawSpectrumProfileView(dc, 3, 0, 0, 15); });
  EXPECT_EQ(At(100, 256 - 256 * 15 / 16), Green());

  // With a profile area beside buffer 1's picture: its last row's spectrum is plotted; row 4, past
  // the last row though not past the 8 columns, gets the frame with its title and no curve.
  float* w1 = test::Window(1);
  w1[7] = 450, w1[8] = 256, w1[9] = 300, w1[10] = 150, w1[13] = 1.0f;
  for (const int row : {3, 4}) {
    test::TextRecordingDevice device(800, 600);
    QPainter dc(&device);
    DrawSpectrumProfileView(dc, 3, 1, 0, row);
    dc.end();
    EXPECT_TRUE(device.Texts().join('|').contains("Horizontal Powerspectrum at y=")) << row;
    EXPECT_EQ(device.Polylines().size(), row == 3 ? 1 : 0) << row;
  }
}

// The profile under the picture of buffer 0 as the mouse tool picks it, recorded: its labels and
// its curve.
struct RecordedProfile {
  QStringList texts;
  QPolygon curve;
  QList<QRectF> places;  // of the texts
};
RecordedProfile PickRecorded(int kind, int x, int y, int x2, int y2)
{
  test::TextRecordingDevice device(800, 600);
  QPainter dc(&device);
  EXPECT_EQ(PickCrossSectionAtPoint(dc, kind, x, y, x2, y2, false), 1);
  dc.end();
  return {device.Texts(), device.Polylines().isEmpty() ? QPolygon() : device.Polylines().back(), device.TextPlaces()};
}

// The value at each end of a profile's horizontal axis, read from where its labels stand: the
// labels on the lowest base line are the axis's, each centred on its tick; "0" and the largest
// label right of it give the pixels per unit, and the axis runs from `start` to `end`.
std::pair<double, double> HorizontalAxisEnds(const RecordedProfile& drawn, int start, int end)
{
  double baseLine = -1.0;
  for (int i = 0; i < drawn.texts.size(); ++i)
    if (!drawn.texts[i].isEmpty() && drawn.texts[i][0].isDigit()) baseLine = std::max(baseLine, drawn.places[i].y());
  double zero = -1.0, far = -1.0, farValue = 0.0;
  for (int i = 0; i < drawn.texts.size(); ++i) {
    const QRectF& at = drawn.places[i];
    if (at.y() != baseLine) continue;
    const double tick = at.x() + at.width() / 2.0;
    bool number = false;
    const double value = drawn.texts[i].toDouble(&number);
    if (!number) continue;
    if (value == 0.0)
      zero = tick;
    else if (zero >= 0.0 && tick > zero && value > farValue)
      far = tick, farValue = value;
  }
  EXPECT_GE(zero, 0.0);
  EXPECT_GT(farValue, 0.0);
  if (zero < 0.0 || farValue <= 0.0) return {0.0, 0.0};
  const double perUnit = (far - zero) / farValue;
  return {(start - zero) / perUnit, (end - zero) / perUnit};
}

TEST_F(CrossSectionTest, ProfilesFollowTheMarkerPathAndPlotRawHeightsInDerivativeMode)
{
  BufferRecord& r = Buffer(0);
  r.source_mode = 11;  // counts: a code is its own value
  for (int row = 0; row < 16; ++row)
    for (int c = 0; c < 16; ++c) r.samples[row * 16 + c] = static_cast<uint16_t>(1000 + 100 * c + 10 * row);
  r.co_window_lo = 1000.0f;
  r.co_window_hi = 2500.0f;
  for (int mode : {0, 3}) {
    r.drawmode = mode;
    // Row 0: 16 points from column 0 to 15 (the end column included), values 100 c above the
    // window's low end, so y falls evenly from the bottom to the top of the plot.
    const QPolygon row = PickRecorded(0, 100, 250, 100, 250).curve;
    EXPECT_EQ(Stored(0), (std::vector<int>{0, 0, 0, 15, 0}));
    ASSERT_EQ(row.size(), 16) << mode;
    const int left = row[0].x(), right = row[15].x(), bottom = row[0].y(), top = row[15].y();
    ASSERT_GT(bottom - top, 30);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(row[i].x(), left + i * (right - left) / 15) << mode << " " << i;
      EXPECT_EQ(row[i].y(), static_cast<int>(bottom - 100.0 * i * (bottom - top) / 1500)) << mode << " " << i;
    }
    // (0, 0) to (3, 2): the marker path (0,0) (1,0) (1,1) (2,1) (2,2) (3,2), values 0, 100, 110,
    // 210, 220, 320 above the low end.
    const QPolygon free = PickRecorded(2, 8, 250, 56, 216).curve;
    ASSERT_EQ(Stored(0), (std::vector<int>{2, 0, 0, 3, 2}));
    const int expected[6] = {0, 100, 110, 210, 220, 320};
    ASSERT_EQ(free.size(), 6) << mode;
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(free[i].x(), left + i * (right - left) / 5) << mode << " " << i;
      EXPECT_EQ(free[i].y(), static_cast<int>(bottom - expected[i] * static_cast<double>(bottom - top) / 1500))
          << mode << " " << i;
    }
  }
}

TEST_F(CrossSectionTest, ProfileAxesOfFourierAndDerivativeHeightPictures)
{
  BufferRecord& r = Buffer(0);
  const struct {
    const char* what;
    int source, drawmode, fft;
    float low, high;
    std::vector<const char*> present, absent;
  } cases[] = {
      // A Fourier picture's row: -F .. +F with F = 256 x 10 Hz, the values in percent.
      {"fft", 1, 0, 1, 0.0f, 100.0f, {"Hz", "%"}, {"nm"}},
      // Derivative heights of +-2000 A: the length unit nm, the ends +-200.
      {"derivative", 1, 3, 0, -2000.0f, 2000.0f, {"nm", "200"}, {"Hz", "2000"}},
  };
  for (const auto& c : cases) {
    r.source_mode = c.source;
    r.drawmode = c.drawmode;
    r.fft_flag = static_cast<uint8_t>(c.fft);
    r.line_freq = 10.0f;
    r.calibration.values[kCalZSens] = 10.0f;
    r.servo_range = 200.0f;
    r.z_unit_factor = 1.0f;
    r.co_window_lo = c.low;
    r.co_window_hi = c.high;
    const RecordedProfile drawn = PickRecorded(0, 100, 192, 100, 192);
    const QStringList& texts = drawn.texts;
    const std::string all = texts.join('|').toStdString();
    for (const char* t : c.present)
      EXPECT_TRUE(texts.contains(QLatin1String(t))) << c.what << ": " << t << " in " << all;
    for (const char* t : c.absent)
      EXPECT_FALSE(texts.contains(QLatin1String(t))) << c.what << ": " << t << " in " << all;
  }

  // The Fourier picture's frequency axis over a profile area 780 pixels wide: its plot runs from
  // 44 pixels right of the area's left to 10 pixels left of its right (x 44 to 770), from
  // -256 x 10 Hz to +256 x 10 Hz. The labels are centred to a pixel.
  r.source_mode = 1;
  r.drawmode = 0;
  r.fft_flag = 1;
  r.line_freq = 10.0f;
  r.co_window_lo = 0.0f;
  r.co_window_hi = 100.0f;
  test::Window(0)[9] = 780.0f;
  const auto [low, high] = HorizontalAxisEnds(PickRecorded(0, 100, 192, 100, 192), 44, 770);
  EXPECT_NEAR(low, -2560.0, 25.0);
  EXPECT_NEAR(high, 2560.0, 25.0);
}

TEST_F(CrossSectionTest, TheDistributionAxisReadsTheDisplayWindowsCodesByTheDataType)
{
  BufferRecord& r = Buffer(0);
  r.calibration.values[kCalZSens] = 10.0f;  // heights: 2 x 10 x 200 = 4000 A over the codes
  r.servo_range = 200.0f;
  r.z_unit_factor = 1.0f;
  r.calibration.values[kCalConversion] = 1.0f;
  const struct {
    const char* what;
    int source, fft;
    float low, high;  // the display window, whose codes are 16384 and 49152 in each case
    std::vector<QString> present, absent;
  } cases[] = {
      // Heights in plain Angstrom: 1000 to 3000.
      {"height",
       1,
       0,
       1000.0f,
       3000.0f,
       {QStringLiteral("2000"), QString(QChar(0xC5))},
       {QStringLiteral("nm"), QStringLiteral("200")}},
      // A voltage: code / 3276.8, so 5 to 15 V for the window -5 .. 5 V.
      {"voltage",
       5,
       0,
       -5.0f,
       5.0f,
       {QStringLiteral("10"), QStringLiteral("V")},
       {QStringLiteral("-4"), QStringLiteral("-2")}},
      // A current derivative: code x 20 / 65536, so 5 to 15 for the window -5 .. 5.
      {"current derivative", 3, 0, -5.0f, 5.0f, {QStringLiteral("10")}, {QStringLiteral("-4"), QStringLiteral("-2")}},
      // A spectrum: (code - 32768) x 100 / 65536, so -25 to 25 % for the window 25 .. 75 %.
      {"spectrum",
       1,
       1,
       25.0f,
       75.0f,
       {QStringLiteral("0"), QStringLiteral("%")},
       {QStringLiteral("50"), QStringLiteral("70")}},
  };
  for (const auto& c : cases) {
    r.source_mode = c.source;
    r.fft_flag = static_cast<uint8_t>(c.fft);
    r.co_window_lo = c.low;
    r.co_window_hi = c.high;
    ASSERT_EQ(DisplayLowRaw(r), 16384) << c.what;
    ASSERT_EQ(DisplayHighRaw(r), 49152) << c.what;
    const RecordedProfile drawn = PickRecorded(4, 100, 192, 0, 0);
    EXPECT_EQ(Stored(0)[0], 4);
    const std::string all = drawn.texts.join('|').toStdString();
    EXPECT_TRUE(drawn.texts.contains(QStringLiteral("Data Distribution"))) << c.what << ": " << all;
    for (const QString& t : c.present)
      EXPECT_TRUE(drawn.texts.contains(t)) << c.what << ": " << t.toStdString() << " in " << all;
    for (const QString& t : c.absent)
      EXPECT_FALSE(drawn.texts.contains(t)) << c.what << ": " << t.toStdString() << " in " << all;
  }
}

TEST_F(CrossSectionTest, ATiltedPicturesProfileSubtractsEveryTermTheRenderingDoes)
{
  BufferRecord& r = Buffer(0);
  r.source_mode = 11;  // counts: a code is its own value
  r.drawmode = 7;
  r.linefit_order = 0;  // (0 + 2)^2 = 4 terms
  for (int i = 0; i < 256; ++i) r.samples[i] = 1000;
  for (int k = 0; k < 25; ++k) r.fit_terms_a[k] = r.fit_terms_b[k] = r.fit_coefficients[k] = 0.0f;
  r.fit_terms_a[3] = 1.0f;  // the fourth term: 100 x column
  r.fit_coefficients[3] = 100.0f;
  r.DisplayTiltX = r.DisplayTiltY = 0.0f;
  // v = 1000 - 100 c + 32768 - low: from 1600 at column 0 down to 100 at column 15.
  r.co_window_lo = 32168.0f;
  r.co_window_hi = 33968.0f;
  const QPolygon row = PickRecorded(0, 100, 250, 100, 250).curve;
  ASSERT_EQ(row.size(), 16);
  const int first = row[0].y(), last = row[15].y();
  ASSERT_GT(last - first, 30) << "the profile falls by 1500 of the window's 1800 codes";
  // Evenly: 100 codes a column, 1/15 of the fall each.
  for (int i = 1; i < 15; ++i) EXPECT_NEAR(row[i].y(), first + i * (last - first) / 15.0, 1.0) << i;
}

TEST_F(CrossSectionTest, TheProfilesLengthAxisReadsInAngstrom)
{
  // Row 0 from column 0 to 15 of 16 over 100 nm: 937.5 A along the axis, its unit A; the title
  // keeps the row's place in nm.
  BufferRecord& r = Buffer(0);
  r.source_mode = 11;
  r.co_window_lo = 0.0f;
  r.co_window_hi = 3.0f;
  const QStringList texts = PickRecorded(0, 100, 250, 100, 250).texts;
  const std::string all = texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QString(QChar(0xC5)))) << all;
  EXPECT_FALSE(texts.contains(QStringLiteral("nm"))) << all;
  EXPECT_TRUE(texts.contains(QStringLiteral("Horizontal Cross Section at y=0.0nm"))) << all;
}

}  // namespace
