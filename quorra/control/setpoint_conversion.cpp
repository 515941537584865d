#include "control/setpoint_conversion.h"

#include <cmath>

#include "control/controller_state.h"
#include "data/buffer_record.h"

namespace quorra {

int ConvertSetpointToDac(const BufferRecord& record, int32_t& count, float& logarithm, float setpoint)
{
  const float scale = std::fabs(record.calibration.values[kCalConversion] / InputStageGain(record.Prog_inp_gain));
  // A conversion coefficient of 0 would make the count infinite: treat it as no set-point.
  float v = scale > 0.0f && std::isfinite(scale) ? setpoint / scale : 0.0f;
  if (v == 0.0f || std::isnan(v)) v = 0.0001f;  // a NaN would make the count undefined
  v *= 3276.7f;
  // A negative set-point (the approach's stop value of a force buffer can be one) still goes out
  // as its own negative count; its logarithm has no number, so it is sent as that of a zero one.
  logarithm = std::log10(v > 0.0f ? v : 0.0001f * 3276.7f);
  if (v >= 32767.0f) {
    count = 32767;
    return 1;
  }
  if (v < -32768.0f) {
    count = -32768;
    return -1;
  }
  count = static_cast<int32_t>(v);
  return 0;
}

}  // namespace quorra
