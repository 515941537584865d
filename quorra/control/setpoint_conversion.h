#pragma once
#include <cstdint>

namespace quorra {

struct BufferRecord;

// A set-point in the buffer's unit as the controller's count and its logarithm. Returns 1 when
// the count was held at 32767, -1 when held at -32768, else 0.
int ConvertSetpointToDac(const BufferRecord& record, int32_t& count, float& logarithm,
                         float setpoint);

}  // namespace quorra
