#pragma once
// What the cross-section plots are drawn from: the samples along a line (walked as the plot walks
// it, every read kept inside the image), their values by the buffer's rendering, the power
// spectrum of one row or column, and the bars of a data distribution.
#include <array>
#include <cstdint>
#include <vector>

#include "analysis/sample_grid.h"

namespace quorra {

struct BufferRecord;

struct ProfileSample {
  int32_t column = 0, row = 0;
};
// The n = |dx| + |dy| points (at most 65,535) of the walk from (x1, y1) towards (x2, y2): the
// error e = |dy| - |dx| moves the row by the sign of dy while e > 0 (then e -= |dx| / 2), else the
// column (e += |dy| / 2). A walk that leaves the image keeps its last position inside.
std::vector<ProfileSample> WalkProfileLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t columns,
                                           int32_t rows);

// Rows of a buffer flattened line by line (rendering mode 4) for a profile: each needed row fitted
// by a polynomial of degree fitOrder + 1 in the column and stored as residual + 32768. The block
// holds the whole image, whatever its size; rows not needed stay 0.
std::vector<uint16_t> FlattenRowsForProfile(const SampleGrid& grid, int fitOrder, int onlyRow);

// The plotted value of each walk point by the record's rendering mode, relative to the display
// window's low code `low`: 4 the flattened rows, 5 logarithmic, 3 derivative along x, 7 the tilted
// surface of the fit tables, any other the raw sample. The tilted surface takes all (order + 2)^2
// terms as the picture does with `allTiltTerms` (the tiles' profiles), else one term less (the
// Cross Section Analysis window).
std::vector<int32_t> ProfileValues(const BufferRecord& record, const std::vector<ProfileSample>& walk, int32_t low,
                                   int kind, bool allTiltTerms = false);

// `count` values brought to n points as 32-bit floats: longer lines averaged bin by bin (the value
// that moves the running position on still counts for the old bin), shorter ones stretched with
// each value at i n / count and the points between filled by linear interpolation. With `integers`
// every average is truncated to a whole value, and each point between two placed values is the
// earlier value plus the truncated share of the difference.
std::vector<float> ResampleLineAverage(const std::vector<float>& line, int n, bool integers = false);
std::vector<float> ResampleLineInterpolate(const std::vector<float>& line, int n, bool integers = false);

// p(k) = 100 ln(re^2 + im^2) + 16384 (0 where the power is 0) of a row or column brought to 256
// values (256 as they are, others resampled into whole values); zero frequency at 128. The
// cross-section window divides every line by 256 before the transform; the picture's own spectrum
// view divides only resampled lines and takes a line of exactly 256 values as it is.
enum class SpectrumScaling { EveryLine, ResampledOnly };
std::array<double, 256> LinePowerSpectrum(const std::vector<double>& line, SpectrumScaling scaling);

// Bars of the histogram bins low .. high: with more bins than the plot is wide (and "show all
// channels" off) every g = 4 (bins / width) + 1 bins make one bar, summed, and the last bar holds
// the bins left over, so that every bin is counted once.
struct DistributionBar {
  int32_t bin = 0;  // the bin that closes the bar, counted from low
  uint64_t count = 0;
};
std::vector<DistributionBar> DistributionBars(const std::vector<uint32_t>& histogram, int32_t low, int32_t high,
                                              int32_t width, bool showAllChannels);

}  // namespace quorra
