/*
 * Keeps one hook table for all callers, built on first use.
 */
#include "control/control_hooks.h"

namespace quorra {

ControlWindowHooks& ControlHooks() {
  static ControlWindowHooks hooks;
  return hooks;
}

}  // namespace quorra
