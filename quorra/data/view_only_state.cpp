#include "data/view_only_state.h"

namespace quorra {

int32_t g_viewOnly = 0;

}  // namespace quorra
