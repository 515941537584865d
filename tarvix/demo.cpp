#include "demo.h"

// The simulated controller is not part of the library yet: Open of kind 4 fails as when no device
// is present.
std::unique_ptr<CTransport> CreateDemoTransport() {
  return nullptr;
}
