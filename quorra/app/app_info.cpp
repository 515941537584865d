/*
 * Maps the interface type to a string literal, so the caller never frees the result.
 */
#include "app/app_info.h"

namespace quorra {

const char* InterfaceTitleSuffix(int interfaceType)
{
  switch (interfaceType) {
    case 1:
      return "  FIREWIRE";
    case 2:
      return "  PCLINK";
    case 4:
      return "  SIMULATION";
    default:
      return "  USB";
  }
}

}  // namespace quorra
