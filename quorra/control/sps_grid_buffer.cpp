#include "control/sps_grid_buffer.h"

namespace quorra {

int32_t g_spsGridBuffer = -1;

}  // namespace quorra
