#pragma once
// The live buffers of the scan tests: a 1000 nm x 1000 nm scanner range in nm units, a 100 nm
// area whose lower-left corner lies at `start` Angstrom, 256 points per line, topography, no
// hysteresis, no rotation, not square; the live settings at their defaults with 16 buffers in use.
#include <cstring>

#include "data/buffer_banks.h"
#include "data/scan_settings.h"

namespace quorra::testing {

inline void PrepareScanBuffers(float start)
{
  g_scanSettings = ScanSettings{};
  StoreBufferCount(16);
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferRecord& r = BufferAt(b);
    r.range_x = r.range_y = 10000.0f;
    r.x_unit_factor = r.y_unit_factor = 1.0f;
    std::strcpy(r.x_unit, "nm");
    std::strcpy(r.y_unit, "nm");
    r.start_x = r.start_y = start;
    r.length_x = r.length_y = 100.0f;
    r.samples_x = 256;
    r.source_mode = 1;
    r.fft_flag = 0;
    r.square_scan = 0;
    r.scan_rot = 0.0f;
    r.collect_mode = r.next_collect_mode = 0;
    r.calibration.values[kCalHysteresisX] = r.calibration.values[kCalHysteresisY] = 0.0f;
  }
}

}  // namespace quorra::testing
