#include "control/sps_grid_data.h"

namespace quorra {

SpsGridData g_spsDataArray;

}  // namespace quorra
