#pragma once
// Index of the live buffer that carries grid spectroscopy, -1 when none.
#include <cstdint>

namespace quorra {

extern int32_t g_spsGridBuffer;

}  // namespace quorra
