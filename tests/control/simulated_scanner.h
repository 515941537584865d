#pragma once
// The record of a buffer that scans on the simulated controller in the tests and benchmarks: STM,
// a scanner of 50 nm/V on 210 V outputs and a 100 nm area in its middle, not yet enabled on the
// controller.
#include "data/buffer_record.h"

namespace quorra {

inline void PrepareSimulatedScanRecord(BufferRecord& r, int group, int samples)
{
  r.Group_id = group;
  r.controller_enabled = 0;
  r.samples_x = r.samples_y = samples;
  r.op_mode = 'S';
  r.next_collect_mode = 1;
  float* c = r.calibration.values;
  c[kCalXSens0] = c[kCalYSens0] = 50.0f;
  c[kCalMaxXVolt] = c[kCalMaxYVolt] = c[kCalMaxZVolt] = 210.0f;
  c[kCalServoSense] = 1.0f;
  c[kCalMaxBias] = 10.0f;
  r.start_x = r.start_y = 10000.0f;
  r.length_x = r.length_y = 100.0f;
  r.scan_rot = 0.0f;
}

}  // namespace quorra
