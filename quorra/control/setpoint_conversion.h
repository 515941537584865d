#pragma once
#include <cstdint>

namespace quorra {

struct BufferRecord;

// A set-point in the buffer's unit as the controller's count and its logarithm. Returns 1 when
// the count was held at 32767, else 0; the count is never below 0, as the converted set-point is
// taken as at least 0.0001.
int ConvertSetpointToDac(const BufferRecord& record, int32_t& count, float& logarithm, float setpoint);

}  // namespace quorra
