/*
 * Applies the shared services macro to the scripting subsystem's service list.
 */
#include "scripting/services.h"

namespace quorra {

QUORRA_DEFINE_SERVICES(ScriptingServices, QUORRA_SCRIPTING_SERVICES, scripting)

}  // namespace quorra
