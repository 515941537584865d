#include "data/header_values.h"

namespace quorra {

SpsGridInfo g_gridSpectroscopy;
float g_atomTrackHeader[3] = {0.0f, 0.0f, 0.0f};
// Before any file is read: a ramp from 0 to 200 V over 10 s.
float g_esdRamp[4] = {0.0f, 200.0f, 10.0f, 0.0f};

}  // namespace quorra
