#include "data/ac_mode_values.h"

namespace quorra {

AcModeValues g_acModeValues = {};

}  // namespace quorra
