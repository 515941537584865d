/*
 * Expands the header's member list into the definitions of DataServices.
 */
#include "data/services.h"

namespace quorra {

QUORRA_DEFINE_SERVICES(DataServices, QUORRA_DATA_SERVICES, data)

}  // namespace quorra
