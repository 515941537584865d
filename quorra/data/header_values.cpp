#include "data/header_values.h"

namespace quorra {

SpsGridInfo g_gridSpectroscopy;
float g_atomTrackHeader[3] = {0.0f, 0.0f, 0.0f};
float g_esdRamp[4] = {0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace quorra
