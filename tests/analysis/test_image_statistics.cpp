// Image statistics against values worked out by hand, on the whole image and on rectangles
// reaching past it.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/image_statistics.h"

namespace quorra {
namespace {

TEST(ImageStatistics, TwoByTwoOfZerosAndTwos)
{
  // Both zeros and both twos lie exactly 1 code from the mean of 1, so with the factor k every
  // deviation is k and each expected value below can be worked out by hand.
  std::vector<uint16_t> s = {0, 0, 2, 2};
  const SampleGrid grid{s.data(), 2, 2};
  for (double k : {1.0, 0.25, 3.5}) {
    const ImageStatistics st = ComputeImageStatistics(grid, 0, 0, 0, 1, 1, [k](int32_t c) { return k * c; });
    EXPECT_EQ(st.count, 4);
    EXPECT_DOUBLE_EQ(st.mean, k);
    EXPECT_DOUBLE_EQ(st.meanAbsoluteDeviation, k);
    // The squared deviations sum to 4k²: dividing by N - 1 = 3 gives 2k / sqrt(3), while
    // rmsAboutMean divides by N = 4 and gives k.
    EXPECT_NEAR(st.standardDeviation, 2 * k / std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(st.rms, k * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(st.rmsAboutMean, k, 1e-12);
    // The extremes are codes and do not pass through the conversion, so they stay 0 and 2 for
    // every k.
    EXPECT_EQ(st.minCode, 0);
    EXPECT_EQ(st.maxCode, 2);
  }
}

TEST(ImageStatistics, RectanglesOffsetsAndSingleSamples)
{
  // 3 x 2: 10 20 30 / 40 50 60.
  std::vector<uint16_t> s = {10, 20, 30, 40, 50, 60};
  const SampleGrid grid{s.data(), 3, 2};
  auto identity = [](int32_t c) { return double(c); };
  // Both corners are inclusive and are clipped to the image: (1, -7) to (900, 900) becomes columns
  // 1..2 of rows 0..1, which is 20, 30, 50, 60 with mean 40. The offset is subtracted before
  // conversion, so 45 turns the mean 35 into -10.
  struct Case {
    const char* name;
    int32_t offset, x0, y0, x1, y1;
    int64_t count;
    double mean;
    int32_t minCode, maxCode;
  } const cases[] = {
      {"whole", 0, 0, 0, 2, 1, 6, 35, 10, 60},
      {"offset below zero", 45, 0, 0, 2, 1, 6, -10, -35, 15},
      {"right column", 0, 2, 0, 2, 1, 2, 45, 30, 60},
      {"corners past the image", 0, 1, -7, 900, 900, 4, 40, 20, 60},
      {"single sample", 0, 1, 1, 1, 1, 1, 50, 50, 50},
      // Empty: the values stay 0 and the extremes are the first sample minus the offset.
      {"empty", 5, 2, 1, 1, 0, 0, 0, 5, 5},
  };
  for (const Case& c : cases) {
    const ImageStatistics st = ComputeImageStatistics(grid, c.offset, c.x0, c.y0, c.x1, c.y1, identity);
    EXPECT_EQ(st.count, c.count) << c.name;
    EXPECT_DOUBLE_EQ(st.mean, c.mean) << c.name;
    EXPECT_EQ(st.minCode, c.minCode) << c.name;
    EXPECT_EQ(st.maxCode, c.maxCode) << c.name;
    EXPECT_FALSE(std::isnan(st.standardDeviation)) << c.name;
    if (c.count <= 1) {
      EXPECT_EQ(st.standardDeviation, 0.0) << c.name << ": never a division by N - 1 = 0";
    }
  }
}

}  // namespace
}  // namespace quorra
