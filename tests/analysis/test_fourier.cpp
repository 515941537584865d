// Our own Fourier transform against FFTW and a direct sum, the round trip of a buffer, the mask
// the filter shapes define, ".FFT" files, and the rule that a back transform uses only the
// buffer's own spectrum.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include <fftw3.h>
#include <gtest/gtest.h>

#include "analysis/fourier_filter.h"
#include "analysis/fourier_transform.h"
#include "analysis_test_support.h"

namespace quorra {
namespace {

using test::AnalysisBuffers;

std::vector<uint16_t> NoisyLattice(uint32_t seed)
{
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-3000, 3000);
  std::vector<uint16_t> s(kFftPoints);
  for (int y = 0; y < kFftSize; ++y)
    for (int x = 0; x < kFftSize; ++x)
      s[size_t(y * kFftSize + x)] = uint16_t(30000 + 8000 * std::sin(x * 0.3) * std::cos(y * 0.2) + noise(random));
  return s;
}

TEST(FourierTransform, OneLineMatchesTheDirectSum)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1, 1);
  std::vector<float> re(256), im(256);
  for (int i = 0; i < 256; ++i) {
    re[size_t(i)] = value(random);
    im[size_t(i)] = value(random);
  }
  std::vector<std::complex<double>> expected(256);
  for (int k = 0; k < 256; ++k)
    for (int j = 0; j < 256; ++j)
      expected[size_t(k)] +=
          std::complex<double>(re[size_t(j)], im[size_t(j)]) * std::polar(1.0, -2 * M_PI * double(j) * k / 256);
  SplitRadixFFT(256, re.data(), im.data());
  double worst = 0;
  for (int k = 0; k < 256; ++k)
    worst = std::max(worst, std::abs(std::complex<double>(re[size_t(k)], im[size_t(k)]) - expected[size_t(k)]));
  EXPECT_LT(worst, 1e-4);
}

TEST(FourierTransform, ImageTransformMatchesFftwWithZeroFrequencyAtTheCentre)
{
  const std::vector<uint16_t> codes = NoisyLattice(1);
  Spectrum ours;
  ForwardImage(codes.data(), ours);

  fftw_complex* data = fftw_alloc_complex(kFftPoints);
  for (int i = 0; i < kFftPoints; ++i) {
    data[i][0] = codes[size_t(i)] / 65536.0;
    data[i][1] = 0;
  }
  fftw_plan plan = fftw_plan_dft_2d(kFftSize, kFftSize, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_execute(plan);
  double largest = 0, worst = 0;
  for (int y = 0; y < kFftSize; ++y)
    for (int x = 0; x < kFftSize; ++x) {
      const int shifted = ((y + 128) % 256) * 256 + (x + 128) % 256;
      const std::complex<double> f(data[y * 256 + x][0], data[y * 256 + x][1]);
      const std::complex<double> o(ours.re[size_t(shifted)], ours.im[size_t(shifted)]);
      largest = std::max(largest, std::abs(f));
      worst = std::max(worst, std::abs(f - o));
    }
  fftw_destroy_plan(plan);
  fftw_free(data);
  EXPECT_LT(worst / largest, 1e-5);
  // The mean level sits at (128, 128): 65,536 points times the mean of code / 65536.
  EXPECT_NEAR(ours.re[128 * 256 + 128], largest, largest * 1e-6);
}

TEST_F(AnalysisBuffers, ForwardThenBackReturnsEveryCodeWithinOne)
{
  FFTFilterSlots slots;
  ClearFFTFilterSlots(slots);
  const std::vector<uint16_t> original = NoisyLattice(2);
  BufferRecord& r = Fill(0, 256, 256, original);
  ASSERT_EQ(TransformBuffer(0, +1, slots), 0);
  EXPECT_EQ(r.fft_flag, 1);
  EXPECT_EQ(r.drawmode, 0);
  EXPECT_NE(Samples(0), original) << "the buffer shows the power spectrum";
  // The power spectrum's brightest point is the mean level at the centre.
  EXPECT_EQ(Samples(0)[128 * 256 + 128], *std::max_element(Samples(0).begin(), Samples(0).end()));
  ASSERT_EQ(TransformBuffer(0, -1, slots), 0);
  EXPECT_EQ(r.fft_flag, 0);
  EXPECT_EQ(r.drawmode, 4);
  int worst = 0;
  for (size_t i = 0; i < original.size(); ++i) worst = std::max(worst, std::abs(int(Samples(0)[i]) - int(original[i])));
  EXPECT_LE(worst, 1);
  EXPECT_EQ(r.filter_history[0], 20);
  EXPECT_EQ(r.filter_history[1], 20);
}

TEST_F(AnalysisBuffers, BackTransformUsesOnlyTheBuffersOwnSpectrum)
{
  FFTFilterSlots slots;
  ClearFFTFilterSlots(slots);
  const std::vector<uint16_t> first = NoisyLattice(3), second(kFftPoints, 12345);
  Fill(0, 256, 256, first);
  Fill(1, 256, 256, second);
  EXPECT_EQ(TransformBuffer(0, -1, slots), -1) << "no spectrum of its own yet";
  ASSERT_EQ(TransformBuffer(0, +1, slots), 0);
  ASSERT_EQ(TransformBuffer(1, +1, slots), 0);
  ASSERT_EQ(TransformBuffer(0, -1, slots), 0);
  int worst = 0;
  for (size_t i = 0; i < first.size(); ++i) worst = std::max(worst, std::abs(int(Samples(0)[i]) - int(first[i])));
  EXPECT_LE(worst, 1) << "buffer 0 came back from its own spectrum, not buffer 1's";
  EXPECT_EQ(TransformBuffer(0, -1, slots), -1) << "the spectrum is used up by the back transform";
  Fill(2, 256, 200, second);
  EXPECT_EQ(TransformBuffer(2, +1, slots), -1) << "a non-square image is refused";
}

TEST_F(AnalysisBuffers, BandPassKeepsOnlyItsLatticeFrequencies)
{
  // A pure x wave of period 8 (frequency 32) on a mean level, plus a y wave of period 16: a
  // band-pass around the x peak and its mirror keeps the first wave and the mean only.
  std::vector<uint16_t> s(kFftPoints), expected(kFftPoints);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const double a = 6000 * std::cos(2 * M_PI * x / 8), b = 4000 * std::cos(2 * M_PI * y / 16);
      s[size_t(y * 256 + x)] = uint16_t(std::lround(30000 + a + b));
      expected[size_t(y * 256 + x)] = uint16_t(std::lround(30000 + a));
    }
  Fill(0, 256, 256, s);
  FFTFilterSlots slots;
  ClearFFTFilterSlots(slots);
  slots[0] = {0, 160, 128, 3, 0};  // x frequency +32 at column 128 + 32, row 128
  ASSERT_EQ(TransformBuffer(0, +1, slots), 0);
  ASSERT_EQ(TransformBuffer(0, -1, slots), 0);
  int worst = 0;
  for (size_t i = 0; i < s.size(); ++i) worst = std::max(worst, std::abs(int(Samples(0)[i]) - int(expected[i])));
  EXPECT_LE(worst, 2);
}

int Ones(const std::vector<uint16_t>& mask)
{
  return int(std::count(mask.begin(), mask.end(), 1));
}

TEST(FourierFilter, MasksOfShapes)
{
  FFTFilterSlots slots;
  ClearFFTFilterSlots(slots);
  EXPECT_EQ(Ones(BuildMask(slots)), kFftPoints) << "no shape keeps everything";

  // A disc of radius 1 fills two points; with its mirror and the four centre points: 8.
  slots[0] = {0, 100, 100, 1, 0};
  std::vector<uint16_t> mask = BuildMask(slots);
  EXPECT_EQ(Ones(mask), 8);
  for (auto [x, y] : {std::pair{99, 100}, {100, 100}, {155, 156}, {156, 156}, {127, 127}, {128, 128}})
    EXPECT_EQ(mask[size_t(y * 256 + x)], 1) << x << "," << y;

  // Only a reject rectangle: everything passes but it and its mirror (3 x 2 points each).
  ClearFFTFilterSlots(slots);
  slots[5] = {3, 10, 20, 13, 22};
  mask = BuildMask(slots);
  EXPECT_EQ(Ones(mask), kFftPoints - 12);
  EXPECT_EQ(mask[size_t(20 * 256 + 10)], 0);
  EXPECT_EQ(mask[size_t(235 * 256 + 245)], 0) << "mirror: columns 243..245, rows 234..235";
  EXPECT_EQ(mask[size_t(22 * 256 + 10)], 1) << "the far edge is not included";

  // A reject disc over the centre leaves the four centre points.
  slots[5] = {1, 128, 128, 20, 0};
  mask = BuildMask(slots);
  for (int y : {127, 128})
    for (int x : {127, 128}) EXPECT_EQ(mask[size_t(y * 256 + x)], 1);
  EXPECT_EQ(mask[size_t(128 * 256 + 120)], 0);

  // Shapes at the edge: their mirrors at 256 lie outside and are clipped.
  slots[5] = {0, 0, 0, 30, 0};
  slots[6] = {2, 0, 0, 3, 3};
  slots[7] = {0, 255, 3, 255, 0};
  mask = BuildMask(slots);
  EXPECT_EQ(mask[0], 1);
  EXPECT_EQ(mask[size_t(2 * 256 + 255)], 1);
}

TEST(FourierFilter, PowerSpectrumOfZerosStaysZero)
{
  Spectrum zero;
  const std::vector<uint16_t> codes = PowerSpectrumCodes(zero, nullptr);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), kFftPoints);
}

TEST(FourierFilter, ShapeFilesRoundTripAndValidateTheirLines)
{
  FFTFilterSlots slots;
  ClearFFTFilterSlots(slots);
  slots[0] = {0, 100, 100, 1, 0};
  slots[98] = {3, 10, 20, 30, 40};
  const std::string text = WriteFFTFilterText(slots);
  const std::string head = "QUORRA 2002 V1.19 \r\n0 100 100 1 0\r\n-1 0 0 0 0\r\n-1 0 0 0 0\r\n";
  const std::string tail = "-1 0 0 0 0\r\n3 10 20 30 40\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);

  const auto path = std::filesystem::temp_directory_path() / ("quorra_fft_" + std::to_string(::getpid()) + ".FFT");
  ASSERT_TRUE(SaveFFTFilterFile(path.string(), slots));
  FFTFilterSlots loaded;
  ClearFFTFilterSlots(loaded);
  ASSERT_TRUE(LoadFFTFilterFile(path.string(), loaded));
  for (int i = 0; i < kFftSlotCount; ++i) {
    EXPECT_EQ(loaded[size_t(i)].kind, slots[size_t(i)].kind) << i;
    EXPECT_EQ(loaded[size_t(i)].c, slots[size_t(i)].c) << i;
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(LoadFFTFilterFile(path.string(), loaded));

  // Every line read is stored as written, also coordinates beyond the spectrum (the mask clips
  // them); a short file keeps the later slots; LF alone works; "%i" reads 0x and 0 prefixes.
  FFTFilterSlots kept;
  ClearFFTFilterSlots(kept);
  kept[1] = {2, 1, 2, 3, 4};
  kept[5] = {1, 5, 5, 5, 0};
  ASSERT_TRUE(
      ReadFFTFilterText("any header\n"
                        "0 10 10 5 0\n"
                        "7 1 1 1 1\n"
                        "1 300 10 5 0\n"
                        "0 10 10 256 0\n"
                        "3 -1 0x10 010 0\n",
                        kept));
  const std::vector<std::array<int32_t, 5>> read = {{0, 10, 10, 5, 0},   {7, 1, 1, 1, 1},   {1, 300, 10, 5, 0},
                                                    {0, 10, 10, 256, 0}, {3, -1, 16, 8, 0}, {1, 5, 5, 5, 0}};
  for (size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ((std::array<int32_t, 5>{kept[i].kind, kept[i].a, kept[i].b, kept[i].c, kept[i].d}), read[i]) << i;
  // Absurd numbers are bounded to 100000, so that a disc from a damaged file fills the mask in a
  // moment: here a reject disc reaching over the whole spectrum but its four centre points.
  ClearFFTFilterSlots(kept);
  ASSERT_TRUE(ReadFFTFilterText("h\n1 -2000000000 128 99999999999 0\n", kept));
  EXPECT_EQ((std::array<int32_t, 5>{kept[0].kind, kept[0].a, kept[0].b, kept[0].c, kept[0].d}),
            (std::array<int32_t, 5>{1, -100000, 128, 100000, 0}));
  kept[0] = {1, 128, 128, 100000, 0};
  const std::vector<uint16_t> mask = BuildMask(kept);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), uint16_t(1)), 4);
}

}  // namespace
}  // namespace quorra
