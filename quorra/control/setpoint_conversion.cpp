#include "control/setpoint_conversion.h"

#include <cmath>

#include "control/controller_state.h"
#include "data/buffer_record.h"

namespace quorra {

int ConvertSetpointToDac(const BufferRecord& record, int32_t& count, float& logarithm,
                         float setpoint) {
  const float scale =
      std::fabs(record.calibration.values[kCalConversion] / InputStageGain(record.Prog_inp_gain));
  // A conversion coefficient of 0 would make the count infinite: treat it as no set-point.
  float v = scale > 0.0f && std::isfinite(scale) ? setpoint / scale : 0.0f;
  // A set-point of 0 or below (or below the smallest count) would give the logarithm no number.
  if (!(v >= 0.0001f)) v = 0.0001f;
  v *= 3276.7f;
  logarithm = std::log10(v);
  if (v >= 32767.0f) {
    count = 32767;
    return 1;
  }
  count = static_cast<int32_t>(v);
  return 0;
}

}  // namespace quorra
