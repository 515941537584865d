// The simulated controller's transport (connection kind 4).
#pragma once

#include <memory>

#include "transport.h"

// Creates the transport of the simulated controller, which starts the simulated firmware; nullptr
// when it cannot be created.
std::unique_ptr<CTransport> CreateDemoTransport();
