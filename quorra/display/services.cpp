/*
 * Builds the display service definitions from the list in the header.
 */
#include "display/services.h"

namespace quorra {

QUORRA_DEFINE_SERVICES(DisplayServices, QUORRA_DISPLAY_SERVICES, display)

}  // namespace quorra
