#pragma once
// Small live buffers with samples owned by the test, a clean display pixel block and colour
// table, for the rendering and sample-value tests.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "app/work_blocks.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "display/rendering.h"

namespace quorra::test {

// Text and picture drawing needs a GUI application object; one is made for the whole run.
inline void EnsureGuiApp()
{
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "display_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

class RenderingTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    InitBufferRecords();
    if (!g_displayPixels) {
      ASSERT_TRUE(AllocateDisplayPixels());
    }
    std::memset(g_displayPixels, 0, kDisplayPixelsSize);
    std::memset(g_lineAccumulator, 0, sizeof g_lineAccumulator);
    g_heightDivisor = 1.0f;
    g_pictureChanged = 0;
  }
  void TearDown() override
  {
    for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->samples = nullptr;
  }

  // Buffer `index` with rows of `columns` samples of counts (data type 11, value = code), every
  // line valid, and the display window [low, high] in counts.
  BufferRecord& Buffer(int index, int columns, const std::vector<uint16_t>& samples, float low, float high)
  {
    samples_[index] = samples;
    BufferRecord& r = *g_bufferTable[index];
    ScanSettings settings;
    SetBufferDefaults(r, settings);
    r.buffer_index = static_cast<int16_t>(index);
    r.source_mode = 11;
    r.samples_x = columns;
    r.samples_y = static_cast<int32_t>(samples.size()) / columns;
    r.samples = samples_[index].data();
    r.valid_count = static_cast<int32_t>(samples.size());
    r.co_window_lo = low;
    r.co_window_hi = high;
    r.z_full_min = 0.0f;
    ComputeFitSums(r);
    return r;
  }

  std::vector<uint8_t> Picture(const BufferRecord& r) const
  {
    const uint8_t* p = g_displayPixels + GetPictureOffset(r);
    return std::vector<uint8_t>(p, p + r.samples_x * r.samples_y);
  }

  std::vector<uint16_t> samples_[MaxBuffers];
};

// Every pixel differs from its neighbours, so that a pixel put back wrongly is seen.
inline void FillDistinctPixels(QImage& image)
{
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 251, y % 241, (x + y) % 13));
}

}  // namespace quorra::test
