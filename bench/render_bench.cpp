// Renders a 512 x 512 buffer in each rendering mode and stretches the picture into a 1024 x 1024
// tile, beside a plain memcpy of the tile's pixels in the same run. Rounds alternate between the
// modes and the copy, and medians are compared, so that load on the machine touches all alike.
// Also times the live-scan path: one new band of 8 lines rendered and stretched into its place.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "display/rendering.h"

using namespace quorra;

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kSide = 512;
constexpr int kTile = 1024;

double g_renderPart = 0.0;  // of the last RenderAndStretch

// Renders lines [first, last) and stretches them into their band of the tile.
double RenderAndStretch(QImage& tile, BufferRecord& r, int first, int last)
{
  const auto t0 = Clock::now();
  RenderBufferToDib(g_displayPixels, &r, 0, 0, first, last);
  g_renderPart = Milliseconds(Clock::now() - t0);
  FillBitmapHeader(g_displayBitmapInfo, kSide, last - first);
  QPainter dc(&tile);
  const int top = kTile - last * kTile / kSide, bottom = kTile - first * kTile / kSide;
  StretchPicture(dc, g_displayBitmapInfo, g_displayPixels + GetPictureOffset(r) + first * kSide, kSide, last - first,
                 QRect(0, top, kTile, bottom - top));
  dc.end();
  return Milliseconds(Clock::now() - t0);
}

}  // namespace

int main(int argc, char** argv)
{
  QGuiApplication app(argc, argv);
  InitBufferRecords();
  if (!AllocateDisplayPixels() || !AllocateDisplayBitmapInfo()) {
    std::fprintf(stderr, "no display blocks\n");
    return 1;
  }
  for (int i = 2; i < 243; ++i) g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), 128};
  std::vector<uint16_t> samples(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      samples[y * kSide + x] =
          static_cast<uint16_t>(32768 + 8000 * std::sin(x * 0.05) * std::cos(y * 0.03) + 20 * x + 10 * y);
  ScanSettings settings;
  BufferRecord& r = *g_bufferTable[0];
  SetBufferDefaults(r, settings);
  r.buffer_index = 0;
  r.source_mode = 11;
  r.samples_x = r.samples_y = kSide;
  r.samples = samples.data();
  StoreValidCount(r, kSide * kSide);
  r.co_window_lo = 20000.0f;
  r.co_window_hi = 50000.0f;
  r.linefit_order = 1;
  ComputeFitSums(r);

  QImage tile(kTile, kTile, QImage::Format_RGB32);
  std::vector<uint8_t> copy(static_cast<size_t>(tile.sizeInBytes()));
  // The tilted surface of order 3 evaluates x^3 and x^4 terms.
  const struct {
    int mode;
    const char* name;
    int order;
  } modes[] = {{kDrawRaw, "raw", 1},
               {kDrawDerivative, "derivative", 1},
               {kDrawLineFlatten, "line flatten", 1},
               {kDrawLogarithmic, "logarithmic", 1},
               {kDrawEqualizedTilted, "equalized tilted", 1},
               {kDrawTiltedSurface, "tilted surface", 1},
               {kDrawTiltedSurface, "tilted surface 3", 3}};
  constexpr int kRounds = 31;
  std::vector<std::vector<double>> times(std::size(modes)), renders(std::size(modes));
  std::vector<double> band, plain;
  for (int round = 0; round < kRounds; ++round) {
    for (size_t m = 0; m < std::size(modes); ++m) {
      r.drawmode = modes[m].mode;
      r.linefit_order = modes[m].order;
      const int side = modes[m].order + 2;  // the surface terms x^i y^j of the order's grid
      for (int k = 0; k < 25; ++k) {
        r.fit_terms_a[k] = static_cast<float>(k % side);
        // The row of term k.
        // NOLINTNEXTLINE(bugprone-integer-division)
        r.fit_terms_b[k] = static_cast<float>(k / side);
        r.fit_coefficients[k] = 1.0e-6f;
      }
      r.y_mod_ampl = 1.0f;  // render afresh
      times[m].push_back(RenderAndStretch(tile, r, 0, kSide));
      renders[m].push_back(g_renderPart);
    }
    r.drawmode = kDrawRaw;
    r.linefit_order = 1;
    band.push_back(RenderAndStretch(tile, r, 200, 208));
    const auto t0 = Clock::now();
    std::memcpy(copy.data(), tile.constBits(), copy.size());
    plain.push_back(Milliseconds(Clock::now() - t0));
  }
  std::printf("512 x 512 rendered and stretched to 1024 x 1024, median of %d rounds:\n", kRounds);
  const double memcpyMs = Median(plain);
  for (size_t m = 0; m < std::size(modes); ++m)
    std::printf("  %-17s %7.3f ms (render %7.3f ms), %5.2f x the memcpy\n", modes[m].name, Median(times[m]),
                Median(renders[m]), Median(times[m]) / memcpyMs);
  std::printf("  live band of 8 lines %7.3f ms\n", Median(band));
  std::printf("  memcpy of the tile (%zu bytes) %7.3f ms\n", copy.size(), memcpyMs);
  r.samples = nullptr;
  return copy[12345] == 0xAB ? 2 : 0;  // keeps the copy from being optimised away
}
