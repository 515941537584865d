// Images computed from grid spectra: values of each kind from hand-made curves, the scale, factor
// and prefix from the value range, and the guards (short target, zero calibration, logarithm of a
// non-positive current, curves outside the array, unreachable cursors).
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/header_values.h"
#include "display/sample_values.h"
#include "platform/message_service.h"
#include "spectroscopy/grid_maps.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::test {
namespace {

struct P {
  float x, y;
  int falling;
};

class GridMapTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    InitBufferRecords();
    g_bufferCount = 2;
    g_currentBuffer = 1;
    // Buffer 0 holds the grid (4 x 2 pixels, step 2: two curves side by side), buffer 1 the map.
    Describe(0, 9, 4, 2);
    Describe(1, 1, 4, 2);
    target.assign(16, 0xABCD);  // room behind the 8 samples shows any write past the buffer
    BufferAt(1).samples = target.data();
    float* cal = BufferAt(0).calibration.values;
    cal[kCalZSens] = 10.0f;
    cal[kCalScanPercent] = 100.0f;
    cal[kCalMaxZVolt] = 10.0f;  // Z range 0.02 * 100 * 10 = 20, half of it in nm 10 * 20 * 0.05 = 10
    cal[kCalConversion] = 10.0f;
    page = std::make_unique<SpectroscopyPage>();
    previousPage = g_spectroscopyPages[0];
    g_spectroscopyPages[0] = page.get();
    g_spsDataArray.gridSize = 2;
    std::strcpy(g_spsDataArray.xUnit, "V");
    g_spsMapKind = 0;
    InstallMessageService(&messages);
  }
  void TearDown() override
  {
    BufferAt(1).samples = nullptr;
    g_spsDataArray.points = nullptr;
    g_spsDataArray.recordCount = 0;
    g_spsDataArray.gridSize = 0;
    g_gridSpectroscopy.points = 0;
    g_spectroscopyPages[0] = previousPage;
    InstallMessageService(nullptr);
  }

  static void Describe(int b, int type, int columns, int rows)
  {
    BufferRecord& r = BufferAt(b);
    r.source_mode = type;
    r.samples_x = columns;
    r.samples_y = rows;
  }

  // The grid's curves, each of the same number of points.
  void SetCurves(const std::vector<std::vector<P>>& curves)
  {
    grid.clear();
    for (const auto& curve : curves)
      for (const P& p : curve) grid.push_back({p.x, p.y, p.x, uint8_t(p.falling), {}, 1});
    g_spsDataArray.points = grid.data();
    g_spsDataArray.recordCount = static_cast<int32_t>(grid.size());
    g_gridSpectroscopy.points = static_cast<int32_t>(curves.front().size());
  }

  // The live page's buffer A holds the first curve's x values; the cursors sit on two of them.
  void SetCursors(int a, int b)
  {
    for (size_t i = 0; i < 5; ++i) {
      page->buffers[0].points[i].x = -1.0f + 0.5f * float(i);
      page->buffers[0].points[i].valid = 1;
    }
    page->cursors[0] = a;
    page->cursors[1] = b;
  }

  float ValueAt(int index)
  {
    float v = 0;
    RawToValue(BufferAt(1), kScriptDataType, target[size_t(index)], v, 0);
    return v;
  }

  std::vector<std::string> Texts()
  {
    std::vector<std::string> texts;
    for (const auto& box : messages.Boxes()) texts.push_back(box.text);
    return texts;
  }

  std::vector<uint16_t> target;
  std::vector<SpectroscopyPoint> grid;
  std::unique_ptr<SpectroscopyPage> page;
  SpectroscopyPage* previousPage = nullptr;
  TestMessageService messages;
};

// Two tunnelling spectra over -1 .. 1 V; the second with other currents.
const std::vector<std::vector<P>> kSpectra = {
    {{-1, -2, 0}, {-0.5f, -0.5f, 0}, {0, 0.1f, 0}, {0.5f, 1, 0}, {1, 2.718281828f, 0}},
    {{-1, -1, 0}, {-0.5f, -0.25f, 0}, {0, 1, 0}, {0.5f, 2, 0}, {1, 7.389056f, 0}},
};

TEST_F(GridMapTest, CursorKindsGiveTheirValuesNamesAndUnits)
{
  const struct {
    int kind, cursorA, cursorB;
    float left, right;  // the value of each grid cell
    const char* name;
    const char* unit;
  } cases[] = {
      // lo and hi are the points at x 0.5 and -0.5, swapped into order: indexes 1 and 3.
      {kMapAverageCurrent, 3, 1, (-0.5f + 0.1f + 1) / 3, (-0.25f + 1 + 2) / 3, "Average I 0.5--0.5V", "nA"},
      {kMapSlope, 3, 1, 1.5f, 2.25f, "SPS dI/dV 0.5--0.5V", "nA/V"},
      // ln(0.1) - ln(e) over 0 - 1, and ln(1) - ln(e^2) over 0 - 1.
      {kMapLogSlope, 2, 4, 3.3025851f, 2.0f, "SPS dlnI/dV 0.0-1.0V", " A/V"},
      {kMapBarrierHeight, 2, 4, 0.95f * 3.3025851f * 3.3025851f, 0.95f * 4.0f, "CITS 0.95*SQR() 0.0-1.0V", " A/V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetCurves(kSpectra);
    SetCursors(c.cursorA, c.cursorB);
    g_spsMapKind = c.kind;
    ComputeSpectroscopyMap();
    const BufferRecord& t = BufferAt(1);
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_STREQ(t.ExSourceLabel, c.name);
    EXPECT_STREQ(t.ExSourceZUnit, c.unit);
    EXPECT_EQ(t.source_mode, kScriptDataType);
    EXPECT_EQ(t.ExSourceMode, -1);
    EXPECT_EQ(t.ExSourceZBiP, 1);
    const float tolerance = 1.0f / t.ExSourceZFac;
    // Pixels of one grid cell (2 x 2) share its curve's value.
    for (int pixel : {0, 1, 4, 5}) EXPECT_NEAR(ValueAt(pixel), c.left, tolerance);
    for (int pixel : {2, 3, 6, 7}) EXPECT_NEAR(ValueAt(pixel), c.right, tolerance);
    EXPECT_EQ(LoadValidCount(t), 8);
  }
}

TEST_F(GridMapTest, ForceCurveKindsFromTheTurningPoint)
{
  // Approach (falling) down to x 0, then retract (rising); the second curve never turns.
  SetCurves({{{4, 0, 1}, {3, -0.2f, 1}, {2, -0.6f, 1}, {1, 0.2f, 1}, {0, 1.2f, 1}, {1, 0.5f, 0}, {2, -0.1f, 0}},
             {{0, 0.3f, 0}, {1, 0.2f, 0}, {2, 0.4f, 0}, {3, 0.6f, 0}, {4, 0.8f, 0}, {5, 1.0f, 0}, {6, 1.2f, 0}}});
  SetCursors(0, 1);
  const struct {
    int kind;
    float left, right;
    const char* name;
    const char* unit;
  } cases[] = {
      // Half the Z range (10 nm) plus the x where the direction changes; without a change 10 alone.
      {kMapTrigger, 10.0f + 0, 10.0f, "Trigger", "nm"},
      // Lowest rising deflection below the first point's: x 2 (y -0.1); the second curve's at x 1.
      {kMapAdhesionZ, 10.0f + 2, 10.0f + 1, "AdhesionZ", "nm"},
      {kMapAdhesionV, -0.1f, 0.2f, "AdhesionV", "V"},
      // Lowest falling point x 2, moved one on to x 1 (y 0.2), against the turn at x 0 (y 1.2).
      {kMapStiffness, (0.2f - 1.2f) / (1 - 0), 0.0f, "Stiffness", " V/nm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_spsMapKind = c.kind;
    ComputeSpectroscopyMap();
    const BufferRecord& t = BufferAt(1);
    EXPECT_STREQ(t.ExSourceLabel, c.name);
    EXPECT_STREQ(t.ExSourceZUnit, c.unit);
    const float tolerance = 1.0f / t.ExSourceZFac;
    EXPECT_NEAR(ValueAt(0), c.left, tolerance);
    EXPECT_NEAR(ValueAt(7), c.right, tolerance);
  }
  // 65536 codes over the whole Z range in nm (20 V-units * 10 A/V * 0.1), unsigned.
  g_spsMapKind = kMapTrigger;
  ComputeSpectroscopyMap();
  EXPECT_FLOAT_EQ(BufferAt(1).ExSourceZFac, 3276.8f);
  EXPECT_EQ(BufferAt(1).ExSourceZBiP, 0);
}

TEST_F(GridMapTest, ScanFindsFactorPrefixAndScaleFromTheSpread)
{
  const struct {
    float low, high;
    float factor;
    char prefix;
    float scale;
  } cases[] = {
      // The larger magnitude m sets 32768 / m * 0.99, then the spread's band rescales it.
      {0.0f, 0.05f, 1000.0f, 'm', 32768 / 0.05f * 0.99f * 0.001f},
      {0.0f, 5e-8f, 1e9f, 'p', 32768 / 5e-8f * 0.99f * 1e-9f},
      {0.0f, 5e-5f, 1e6f, '\xB5', 32768 / 5e-5f * 0.99f * 1e-6f},
      {0.0f, 50.0f, 1.0f, ' ', 32768 / 50.0f * 0.99f},
      {-200.0f, 100.0f, 0.001f, 'k', 32768 / 200.0f * 0.99f * 1000.0f},
      {3.0f, 3.0f, 1.0f, ' ', 1.0f},  // an even map keeps the scale 1.0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.high);
    // AdhesionV of a one-point rising curve is that point's y.
    SetCurves({{{0, c.low, 0}}, {{0, c.high, 0}}});
    MapScale scale;
    ASSERT_EQ(ComputeMapData(kMapAdhesionV, 0, 1, true, 1.0f, &scale), 0);
    EXPECT_FLOAT_EQ(scale.factor, c.factor);
    EXPECT_EQ(scale.prefix, c.prefix);
    EXPECT_NEAR(scale.scale, c.scale, c.scale * 1e-5f);
  }
}

TEST_F(GridMapTest, GuardsKeepCodesFiniteAndMemoryUntouched)
{
  // A current at or below 0 has no logarithm: such pixels are 0, never NaN.
  SetCurves(kSpectra);
  SetCursors(3, 1);
  g_spsMapKind = kMapLogSlope;
  ComputeSpectroscopyMap();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(target[size_t(i)], 32768) << i;

  // Cursors on one point: lo = hi and no slope anywhere.
  SetCursors(2, 2);
  g_spsMapKind = kMapSlope;
  ComputeSpectroscopyMap();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(target[size_t(i)], 32768) << i;

  // A target of one row takes one row of the two-row grid; nothing behind it changes.
  Describe(1, 1, 4, 1);
  target.assign(16, 0xABCD);
  SetCursors(3, 1);
  g_spsMapKind = kMapAverageCurrent;
  ComputeSpectroscopyMap();
  EXPECT_NE(target[0], 0xABCD);
  for (size_t i = 4; i < target.size(); ++i) EXPECT_EQ(target[i], 0xABCD) << i;

  // No calibration: the height scale falls back to 1.0 and the half range to 0.
  Describe(1, 1, 4, 2);
  std::memset(BufferAt(0).calibration.values, 0, sizeof BufferAt(0).calibration.values);
  SetCurves({{{1, 0, 0}, {2, 0, 1}}, {{3, 0, 0}, {4, 0, 0}}});
  g_spsMapKind = kMapTrigger;
  ComputeSpectroscopyMap();
  EXPECT_FLOAT_EQ(BufferAt(1).ExSourceZFac, 1.0f);
  EXPECT_EQ(target[0], 1);  // the turn at x 1
  EXPECT_EQ(target[2], 0);  // no turn: half the (zero) range
}

TEST_F(GridMapTest, FailuresAreReportedAndStopTheCommand)
{
  SetCurves(kSpectra);
  SetCursors(3, 1);
  g_spsMapKind = kMapAverageCurrent;

  g_spsDataArray.recordCount = 7;  // the second curve would end at point 10
  ComputeSpectroscopyMap();
  g_spsDataArray.recordCount = 10;
  page->buffers[0].points[3].x = 5.0f;  // beyond every point of the first curve
  ComputeSpectroscopyMap();
  page->buffers[0].points[3].x = 0.5f;
  g_currentBuffer = 0;
  ComputeSpectroscopyMap();
  g_currentBuffer = 1;
  BufferAt(0).source_mode = 1;
  ComputeSpectroscopyMap();
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "attempting to access SPS data out of bounds",
                         "SPS X interval out of range.\nReposition cursors in SPS diagram.",
                         "The current buffer contains the SPS data!\nPlease select another buffer.",
                         "No SPS data found",
                     }));
  BufferAt(0).source_mode = 10;
  messages.Clear();

  // An empty buffer A gets the first grid curve; a cursor kind then asks for the cursors, a
  // force kind goes on.
  std::memset(page->buffers[0].points, 0, sizeof page->buffers[0].points);
  target.assign(16, 0xABCD);
  ComputeSpectroscopyMap();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Please select cursor positions in the spectroscopy window."});
  EXPECT_FLOAT_EQ(page->buffers[0].points[4].y, 2.718281828f);
  EXPECT_EQ(target[0], 0xABCD);
  std::memset(page->buffers[0].points, 0, sizeof page->buffers[0].points);
  messages.Clear();
  g_spsMapKind = kMapAdhesionV;
  ComputeSpectroscopyMap();
  EXPECT_TRUE(messages.Boxes().empty());
  EXPECT_STREQ(BufferAt(1).ExSourceLabel, "AdhesionV");
}

TEST(GridMapTools, KindToolsChooseTheirKinds)
{
  const int tools[] = {246, 247, 248, 249, 250, 253, 254, 255, 245, 251};
  const int kinds[] = {10, 1, 2, 3, 4, 11, 12, 13, -1, -1};
  for (size_t i = 0; i < std::size(tools); ++i) EXPECT_EQ(SpsMapKindOfTool(tools[i]), kinds[i]) << tools[i];
}

}  // namespace
}  // namespace quorra::test
