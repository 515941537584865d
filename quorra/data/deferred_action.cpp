/*
 * Defines the single pending-action slot that the inline post functions share.
 */
#include "data/deferred_action.h"

namespace quorra {

DeferredAction g_deferredAction;
int32_t g_firstShownBuffer = 0;

}  // namespace quorra
