#pragma once
// What the other subsystems ask of the spectroscopy viewers: the live point-spectroscopy (slot 0) and
// electrochemistry (slot 1) pages with their frames and signal-versus-time recorders. The viewers
// register the implementation at start-up.
// Until a window serves a member, the accessor's recording stand-in takes the call
// (platform/service_stand_in.h).
#include "platform/service_stand_in.h"

namespace quorra {

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_SPECTROSCOPY_SERVICES(M) \
    /* 1 while the sweep of the page in the slot runs. */ \
    M(int, IsSweeping, (int slot), 0, PointSpectroscopyPage)

QUORRA_DECLARE_SERVICES(SpectroscopyServices, QUORRA_SPECTROSCOPY_SERVICES, spectroscopy)

}  // namespace quorra
