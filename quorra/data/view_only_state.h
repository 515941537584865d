#pragma once
// The view-only state: entered by the preference-set switch and by every command that loads
// image data from disk, left by the "Live" tool. Buffer code reads it to skip questions that
// only matter while a controller works on the buffers.
#include <cstdint>

namespace quorra {

extern int32_t g_viewOnly;

}  // namespace quorra
