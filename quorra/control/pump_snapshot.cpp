/*
 * Copies the buffer state that the reply pump needs into one mutex-guarded snapshot.
 * PublishPumpSnapshot fills a local copy from the buffer table and swaps it in whole, and
 * ReadPumpSnapshot hands out a copy, so a reader never sees half of one update and half of
 * another.
 */
#include "control/pump_snapshot.h"

#include <algorithm>
#include <mutex>

#include "data/view_only_state.h"

namespace quorra {

namespace {
std::mutex g_snapshotMutex;
PumpSnapshot g_snapshot;
}  // namespace

void PublishPumpSnapshot()
{
  PumpSnapshot s;
  const int current = g_currentBuffer;
  // With no valid current buffer the defaults stay: the enabled mask is 0, so no buffer is visited
  // through it.
  if (current >= 0 && current < MaxBuffers) {
    const BufferRecord& cur = *g_bufferTable[current];
    s.currentBuffer = current;
    int first = 0;
    FindGroupFirstBuffer(current, first);
    const int last = std::min(first + GetGroupSize(current), MaxBuffers);
    // For a group of buffers 4 and 5 with only 5 enabled the mask is 1 << 5 = 32.
    for (int b = first; b < last; ++b)
      if (g_bufferTable[b]->controller_enabled) s.enabledGroup |= 1u << b;
    s.acAfm = cur.op_mode == 'A' && cur.sub_mode == 'M';
    s.inputGain = cur.Prog_inp_gain;
    s.conversion = cur.calibration.values[kCalConversion];
    s.tilted = cur.tilt_angle_zx != 0.0f || cur.tilt_angle_zy != 0.0f;
  }
  s.viewOnly = g_viewOnly;
  for (int b = 0; b < MaxBuffers; ++b) {
    const BufferRecord& r = *g_bufferTable[b];
    PumpLineOptions& o = s.buffers[b];
    o.rtSmooth = r.rt_smooth;
    o.rtMedian = r.rt_median;
    o.sourceMode = r.source_mode;
    o.modulation = r.modulation + r.modulationHigh;
    // Widened before multiplying, so large scans do not overflow 32 bits.
    o.sampleCount = static_cast<int64_t>(r.samples_x) * r.samples_y;
  }
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  g_snapshot = s;
}

PumpSnapshot ReadPumpSnapshot()
{
  std::lock_guard<std::mutex> lock(g_snapshotMutex);
  return g_snapshot;
}

}  // namespace quorra
