#include "data/servo_reading.h"

namespace quorra {

float g_servoReading = 0.0f;

}  // namespace quorra
