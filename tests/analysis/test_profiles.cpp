// The data behind the cross-section plots: the walk along a line stays inside the image, values
// follow the buffer's rendering, a row's power spectrum, and the bars of a distribution.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../allocation_failure_support.h"
#include "analysis/profiles.h"
#include "analysis_test_support.h"
#include "platform/message_service.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;

TEST(Profiles, WalksAlongLinesInsideTheImage)
{
  struct Case {
    const char* name;
    int32_t x1, y1, x2, y2, columns, rows;
    std::vector<std::pair<int, int>> points;
  } const cases[] = {
      // A horizontal profile ends one past the last column and covers every column once.
      {"horizontal", 0, 2, 5, 2, 5, 4, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      // |dx| / 2 = 0: the walk only ever steps in rows and stays in its starting column.
      {"steep, dx 1", 3, 0, 4, 4, 5, 5, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      // e starts at 0: column, row, column, ...; the eighth point (4, 3) lies one past the
      // image and is read at its edge.
      {"diagonal", 0, 0, 4, 4, 4, 4, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {3, 3}}},
      {"backwards", 3, 1, 1, 1, 4, 4, {{3, 1}, {2, 1}}},
      {"two points or fewer still walk", 0, 0, 1, 0, 4, 4, {{0, 0}}},
  };
  for (const Case& c : cases) {
    const std::vector<ProfileSample> walk = WalkProfileLine(c.x1, c.y1, c.x2, c.y2, c.columns, c.rows);
    std::vector<std::pair<int, int>> points;
    for (const ProfileSample& p : walk) points.push_back({p.column, p.row});
    EXPECT_EQ(points, c.points) << c.name;
  }
  EXPECT_EQ(WalkProfileLine(0, 0, 70000, 0, 100, 1).size(), 65535u) << "at most 65,535 points";
}

TEST_F(AnalysisBuffers, ProfileValuesFollowTheRendering)
{
  BufferRecord& r = Fill(0, 3, 2, {10, 30, 70, 1000, 0, 5});
  const std::vector<ProfileSample> row0 = {{0, 0}, {1, 0}, {2, 0}};
  const std::vector<ProfileSample> row1 = {{0, 1}, {1, 1}};
  struct Case {
    const char* name;
    int drawmode;
    const std::vector<ProfileSample>& walk;
    int32_t low;
    std::vector<int32_t> values;
  } const cases[] = {
      {"raw", 0, row0, 5, {5, 25, 65}},
      // s(c) - s(c + 1) + 32768, the last column s(c - 1) - s(c).
      {"derivative", 3, row0, 0, {32748, 32728, 32728}},
      // 1000 ln 1000 = 6907.76; ln 0 is taken as 0.
      {"logarithmic", 5, row1, 7, {6900, -7}},
  };
  for (const Case& c : cases) {
    r.drawmode = c.drawmode;
    EXPECT_EQ(ProfileValues(r, c.walk, c.low, 1), c.values) << c.name;
  }
}

// A line-flattened profile of an image whose work block cannot be had (larger than any address
// space) warns "NO SPACE FOR PREPMAP" and gives no values to draw.
TEST_F(AnalysisBuffers, FlattenedProfileWithoutItsWorkBlockWarnsAndGivesNothing)
{
  if (test::kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator ends the process instead of throwing";
  TestMessageService boxes;
  ScopedMessageService scope{boxes};
  BufferRecord& r = Fill(0, 3, 2, {10, 30, 70, 1000, 0, 5});
  r.drawmode = 4;
  r.samples_x = r.samples_y = 2147483647;  // only the first row's first sample is walked
  EXPECT_TRUE(ProfileValues(r, {{0, 0}}, 0, 0).empty());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "NO SPACE FOR PREPMAP");
}

TEST(Profiles, LineFlattenBlockCoversAnyImageSize)
{
  // More than 1,048,576 samples: the block is sized from the image, and the requested last row
  // (a straight line) comes out flat at 32768.
  const int32_t columns = 1030, rows = 1030;
  std::vector<uint16_t> s(size_t(columns) * rows, 0);
  for (int32_t x = 0; x < columns; ++x) s[size_t(rows - 1) * columns + x] = uint16_t(100 + 7 * x);
  const SampleGrid grid{s.data(), columns, rows};
  const std::vector<uint16_t> block = FlattenRowsForProfile(grid, 0, rows - 1);
  ASSERT_EQ(block.size(), s.size());
  for (int32_t x = 0; x < columns; ++x) EXPECT_NEAR(block[size_t(rows - 1) * columns + x], 32768, 1) << x;
  EXPECT_EQ(block[0], 0) << "rows not asked for stay empty";
}

// Every line is brought to 256 values and each is divided by 256 before the transform, so a line
// whose level is A and which carries a cosine of amplitude B at 8 periods per 256 values gives
// re = A at zero frequency (index 128) and B / 2 at 128 +- 8: p = 100 ln(A^2) + 16384 and
// 100 ln(B^2 / 4) + 16384, whatever the line's length.
TEST(Profiles, RowPowerSpectrumPeaksAtTheWaveAndAveragesLongRows)
{
  auto wave = [](int n, int repeat) {
    std::vector<double> line(size_t(n) * size_t(repeat));
    for (int i = 0; i < n; ++i)
      for (int r = 0; r < repeat; ++r)
        line[size_t(i * repeat + r)] = std::trunc(30000 + 5000 * std::cos(2 * M_PI * 8 * i / n));
    return line;
  };
  const double level = 100.0 * std::log(30000.0 * 30000.0) + 16384.0;
  const double peak = 100.0 * std::log(2500.0 * 2500.0) + 16384.0;
  const struct {
    const char* what;
    std::vector<double> line;
  } waves[] = {{"256 as they are", wave(256, 1)}, {"512 averaged in pairs", wave(256, 2)}};
  for (const auto& c : waves) {
    const std::array<double, 256> p = LinePowerSpectrum(c.line, SpectrumScaling::EveryLine);
    // The truncated codes move the wave's power by less than 0.05 on this scale.
    EXPECT_NEAR(p[128], level, 0.05) << c.what;
    EXPECT_NEAR(p[120], peak, 0.05) << c.what;
    EXPECT_NEAR(p[136], peak, 0.05) << c.what;
  }
  // The picture's spectrum view takes a line of exactly 256 values undivided: re = 256 A and
  // 128 B, each power 256^2 times larger, so p rises by 100 ln 65536; a resampled line is still
  // divided.
  const double undivided = 100.0 * std::log(65536.0);
  const struct {
    const char* what;
    std::vector<double> line;
    double shift;
  } view[] = {{"256 undivided", wave(256, 1), undivided}, {"512 divided", wave(256, 2), 0.0}};
  for (const auto& c : view) {
    const std::array<double, 256> p = LinePowerSpectrum(c.line, SpectrumScaling::ResampledOnly);
    EXPECT_NEAR(p[128], level + c.shift, 0.05) << c.what;
    EXPECT_NEAR(p[120], peak + c.shift, 0.05) << c.what;
  }
  // Pair averages of 30000 and 30001 are 30000.5, truncated to whole values: re(128) = 30000.
  std::vector<double> alternating(512);
  for (int i = 0; i < 512; ++i) alternating[size_t(i)] = 30000 + i % 2;
  // 100 values of 1234 stretched to 256 keep the level 1234.
  const struct {
    const char* what;
    std::vector<double> line;
    double level;
  } flat[] = {{"averages truncated", alternating, 30000.0}, {"stretched", std::vector<double>(100, 1234.0), 1234.0}};
  for (const auto& c : flat) {
    const std::array<double, 256> p = LinePowerSpectrum(c.line, SpectrumScaling::EveryLine);
    EXPECT_NEAR(p[128], 100.0 * std::log(c.level * c.level) + 16384.0, 1e-4) << c.what;
    for (int k = 0; k < 256; ++k) {
      if (k != 128) {
        EXPECT_EQ(p[size_t(k)], 0.0) << c.what << " " << k;
      }
    }
  }
}

// Both spectrum views, the picture's and the Cross Section Analysis window's, resample into whole
// values and divide a resampled line by 256. Averaged: 512 values in pairs 2, 3 give bins of 2 (not
// 2.5), a flat line whose only power is at zero frequency: re = 256 x 2 / 256 = 2. Stretched: the
// ramp 0 .. 127 placed at 0, 2, .., 254 with the points between truncated to the earlier value and
// point 255 keeping 127: the sum is 2 x 8128 = 16256, re(0) = 16256 / 256 = 63.5 (with the points
// between kept as fractions, 16320 / 256 = 63.75).
TEST(Profiles, BothSpectrumViewsResampleIntoWholeValues)
{
  std::vector<double> pairs(512);
  for (int i = 0; i < 512; ++i) pairs[size_t(i)] = 2 + i % 2;
  std::vector<double> ramp(128);
  for (int i = 0; i < 128; ++i) ramp[size_t(i)] = i;
  for (SpectrumScaling scaling : {SpectrumScaling::ResampledOnly, SpectrumScaling::EveryLine}) {
    SCOPED_TRACE(scaling == SpectrumScaling::EveryLine ? "cross-section window" : "picture");
    const std::array<double, 256> averaged = LinePowerSpectrum(pairs, scaling);
    EXPECT_NEAR(averaged[128], 100.0 * std::log(4.0) + 16384.0, 1e-4);
    for (int k = 0; k < 256; ++k)
      if (k != 128) {
        EXPECT_EQ(averaged[size_t(k)], 0.0) << k;
      }
    const std::array<double, 256> stretched = LinePowerSpectrum(ramp, scaling);
    EXPECT_NEAR(stretched[128], 100.0 * std::log(63.5 * 63.5) + 16384.0, 1e-3);
  }
  // The whole points themselves: each point between two placed values is the interpolated value
  // truncated toward zero.
  const struct {
    std::vector<float> line;
    int n;
    std::vector<float> expected;
  } stretches[] = {
      // 7 at 0, 0 at 2: point 1 is 7 - 3.5 = 3.5, truncated 3.
      {{7, 0}, 4, {7, 3, 0, 0}},
      // -7 at 0, 0 at 2: point 1 is -3.5, truncated toward zero -3.
      {{-7, 0}, 4, {-7, -3, 0, 0}},
      // 10 at 0, 0 at 3 (1 x 7 / 2, truncated): points 10 - 3.33 = 6.67 and 10 - 6.67 = 3.33, truncated 6 and 3;
      // past the last placed value it stays.
      {{10, 0}, 7, {10, 6, 3, 0, 0, 0, 0}},
  };
  for (const auto& c : stretches)
    EXPECT_EQ(ResampleLineInterpolate(c.line, c.n, true), c.expected) << c.line[0] << " to " << c.n;
  EXPECT_EQ(ResampleLineAverage({1, 2, 4, 5}, 2, true), (std::vector<float>{1, 4}));
}

TEST(Profiles, LinesAreAveragedOrStretchedToTheirPoints)
{
  const struct {
    const char* what;
    std::vector<float> line;
    int n;
    bool stretch;
    std::vector<float> expected;
  } cases[] = {
      // Positions after each value 0.67, 1.33, 2, 2.67, 3.33, 4: bins of 2, 1, 2 and 1 values.
      {"six to four", {10, 20, 30, 40, 50, 60}, 4, false, {15, 30, 45, 60}},
      {"float averages", {1, 2, 4, 4}, 2, false, {1.5f, 4}},
      {"three values to one", {3, 4, 6}, 1, false, {13.0f / 3.0f}},
      // Values at 0, 2 and 4, the points between interpolated, the last one keeps the last value.
      {"three to six", {0, 10, 20}, 6, true, {0, 5, 10, 15, 20, 20}},
      {"halves kept", {0, 7}, 4, true, {0, 3.5f, 7, 7}},
      {"negative halves kept", {0, -7}, 4, true, {0, -3.5f, -7, -7}},
      {"three to seven", {0, 30, 60}, 7, true, {0, 15, 30, 45, 60, 60, 60}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.stretch ? ResampleLineInterpolate(c.line, c.n) : ResampleLineAverage(c.line, c.n), c.expected)
        << c.what;
}

TEST(Profiles, DistributionBarsGroupBinsWiderThanThePlot)
{
  std::vector<uint32_t> histogram(65536, 0);
  for (int i = 100; i < 110; ++i) histogram[size_t(i)] = uint32_t(i - 99);  // 1 .. 10
  // 10 bins on 4 pixels: groups of 4 * (10 / 4) + 1 = 9; a bar closes after bins 0 .. 8 and the
  // last one holds bin 9, so every count is drawn.
  const std::vector<DistributionBar> grouped = DistributionBars(histogram, 109, 100, 4, false);
  ASSERT_EQ(grouped.size(), 2u);
  EXPECT_EQ(grouped[0].bin, 8);
  EXPECT_EQ(grouped[0].count, 45u);  // 1 + .. + 9
  EXPECT_EQ(grouped[1].bin, 9);
  EXPECT_EQ(grouped[1].count, 10u);
  EXPECT_EQ(DistributionBars(histogram, 100, 109, 4, true).size(), 10u) << "show all channels";
  EXPECT_EQ(DistributionBars(histogram, 65535, 65535, 100, false).size(), 3u) << "equal codes widen to 3 bins";
}

}  // namespace
}  // namespace quorra
