/*
 * Expands the header's member list into the spectroscopy services' definitions.
 */
#include "spectroscopy/services.h"

namespace quorra {

QUORRA_DEFINE_SERVICES(SpectroscopyServices, QUORRA_SPECTROSCOPY_SERVICES, spectroscopy)

}  // namespace quorra
