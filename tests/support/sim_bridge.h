#pragma once
// The simulated instrument of a configuration behind bridge 0, for as long as
// this object lives.

#include "device/bridge_registry.h"
#include "device/sim/sim_backend.h"

struct SimBridge {
    explicit SimBridge(SimConfig config) : backend(config), use(backend) {}
    CSimBackend backend;
    ScopedBridgeBackend use;
};
