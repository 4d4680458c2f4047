#pragma once

#include "player/registry.h"

// Fills registry with every extension's entries, and the loader's hooks. The program's
// own registry (playerRegistry, registry.h) is this one, filled on first use; filling it
// also hands the loader's time clock to the transport.
void registerExtensions(PlayerRegistry& registry);
