/*
 * Expands the service list into the definitions of the control accessor.
 */
#include "control/services.h"

namespace quorra {

QUORRA_DEFINE_SERVICES(ControlServices, QUORRA_CONTROL_SERVICES, control)

}  // namespace quorra
