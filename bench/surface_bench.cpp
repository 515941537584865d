// The 3-D view of a 256 x 256 and a 512 x 512 buffer rendered into an 800 x 800 tile, in full
// quality (grid steps 1 and 2) and in the preview used while a slider is dragged (step 4), with the
// frame copied into the window's picture and axes, title and inset drawn over it. Prints the median
// time and frames per second of each; rotation changes every frame as it does while dragging.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/surface_render.h"
#include "display/surface_tile.h"

using namespace quorra;

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
  QGuiApplication app(argc, argv);
  InitBufferRecords();
  if (!AllocateFrameBuffer()) {
    std::fprintf(stderr, "no frame buffer\n");
    return 1;
  }
  for (int i = 2; i < 243; ++i) g_colorTable[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), 128};
  // Window 0 of composition 0: an 800 x 800 frame at (10, 810).
  g_scanSettings.comp_entry = 0;
  float* w = g_windowCompositions.windows[0];
  w[0] = 1.0f;
  w[2] = 10.0f, w[3] = 810.0f, w[4] = 800.0f, w[5] = 800.0f;
  QImage window(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
  constexpr int kRounds = 41;
  std::printf("3-D view into an 800 x 800 tile, median of %d frames:\n", kRounds);
  for (int side : {256, 512}) {
    std::vector<uint16_t> samples(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        samples[y * side + x] =
            static_cast<uint16_t>(32768 + 6000 * std::sin(x * 12.0 / side) * std::cos(y * 9.0 / side));
    ScanSettings settings;
    BufferRecord& r = *g_bufferTable[0];
    SetBufferDefaults(r, settings);
    r.buffer_index = 0;
    r.tile_index = 0;
    r.source_mode = 11;
    r.samples_x = r.samples_y = side;
    r.samples = samples.data();
    StoreValidCount(r, side * side);
    r.co_window_lo = 20000.0f;
    r.co_window_hi = 45000.0f;
    r.z_unit_factor = 1.0f;
    r.view3d_draw_mode = 2;
    const struct {
      const char* name;
      int quality, resolution;
    } kinds[] = {{"preview (step 4)", 0, 2}, {"full, Medium (step 2)", 1, 2}, {"full, High (step 1)", 1, 1}};
    for (const auto& kind : kinds) {
      r.view3d_resolution = kind.resolution;
      std::vector<double> times;
      for (int round = 0; round < kRounds; ++round) {
        r.view3d_xyzrot[2] = static_cast<float>(round * 7 % 360 - 180);
        const auto t0 = Clock::now();
        QPainter dc(&window);
        Render3DTile(dc, 0, kind.quality, false);
        dc.end();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      }
      const double ms = Median(times);
      std::printf("  %d x %d %-22s %8.2f ms  %7.1f frames/s\n", side, side, kind.name, ms, 1000.0 / ms);
    }
    r.samples = nullptr;
  }
  return window.pixel(400, 400) == 0x12345678 ? 2 : 0;  // keeps the picture in use
}
