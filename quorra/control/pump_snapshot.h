#pragma once
// What a pass of the reply pump reads of the state the UI thread owns (the current buffer, its
// group and enables, view-only, the buffer options that filter scan lines), as one copy. The UI
// thread publishes it after it changes the current buffer or the enables, on every heartbeat and
// before the worker starts; a pass takes it once at its start and reads nothing else of the UI's.
#include <cstdint>

#include "data/buffer_banks.h"

namespace quorra {

// What filtering a scan line needs of the buffer it belongs to.
struct PumpLineOptions {
  uint8_t rtSmooth = 0;
  uint8_t rtMedian = 0;
  int32_t sourceMode = 0;
  float modulation = 0.0f;  // modulation + modulationHigh
  int64_t sampleCount = 0;  // rows x columns, the frame-filled test
};

struct PumpSnapshot {
  int32_t currentBuffer = 0;
  // Bit b: buffer b lies in the current buffer's group and is enabled on the controller.
  uint32_t enabledGroup = 0;
  int32_t viewOnly = 0;
  // Of the current buffer.
  bool acAfm = false;       // AFM in AC mode
  int32_t inputGain = 0;    // Prog_inp_gain
  float conversion = 0.0f;  // calibration value 9
  bool tilted = false;      // tilt_angle_zx or tilt_angle_zy not 0
  PumpLineOptions buffers[MaxBuffers];
};

// UI thread.
void PublishPumpSnapshot();
// Any thread: the last published copy.
PumpSnapshot ReadPumpSnapshot();

// Calls fn(b) for every buffer of the snapshot's enabled-group mask, in increasing order.
template <typename Fn>
void ForEachBufferOf(uint32_t mask, Fn fn)
{
  for (int b = 0; b < MaxBuffers; ++b)
    if (mask & (1u << b)) fn(b);
}

}  // namespace quorra
