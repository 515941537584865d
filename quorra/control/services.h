#pragma once
// What the other subsystems ask of instrument control's windows: the Buffer Assignment window, the Scan
// and Approach Control and Servo Control sheets and their pages, the signal monitor, the AC Mode
// Controls and auxiliary input/output windows. The windows register the implementation at start-up.
// Until a window serves a member, the accessor's recording stand-in takes the call
// (platform/service_stand_in.h).
#include "platform/service_stand_in.h"

namespace quorra {

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_CONTROL_SERVICES(M) \
    /* Shows or hides the Scan page's START and continue buttons for the buffer by state. */ \
    M(void, UpdateStartButtons, (int buffer), , ScanPage)

QUORRA_DECLARE_SERVICES(ControlServices, QUORRA_CONTROL_SERVICES, control)

}  // namespace quorra
