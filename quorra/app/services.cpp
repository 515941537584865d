/*
 * Expands the shell's service table into the definitions behind the header's declarations.
 */
#include "app/services.h"

namespace quorra {

QUORRA_DEFINE_SERVICES(ShellServices, QUORRA_SHELL_SERVICES, shell)

}  // namespace quorra
