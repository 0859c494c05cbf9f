#include "device/bridge_registry.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "device/bridge_backend.h"
#include "device/ftdi_backend.h"

namespace {

// The backend is chosen on the user-interface thread and used on the run's;
// the lock keeps a choice from being seen half made.
std::mutex g_backendMutex;
std::unique_ptr<IBridgeBackend> g_installed;
IBridgeBackend* g_scoped = nullptr;

std::atomic<int> g_openHandles{0};

}  // namespace

IBridgeBackend& ActiveBridgeBackend() {
    const std::lock_guard lock(g_backendMutex);
    if (g_scoped) {
        return *g_scoped;
    }
    if (!g_installed) {
        g_installed = std::make_unique<CFtdiBackend>();
    }
    return *g_installed;
}

bool InstallBridgeBackend(std::unique_ptr<IBridgeBackend> backend) {
    const std::lock_guard lock(g_backendMutex);
    if (g_openHandles > 0) {
        return false;
    }
    g_installed = std::move(backend);
    return true;
}

ScopedBridgeBackend::ScopedBridgeBackend(IBridgeBackend& backend) {
    const std::lock_guard lock(g_backendMutex);
    m_previous = std::exchange(g_scoped, &backend);
}

ScopedBridgeBackend::~ScopedBridgeBackend() {
    const std::lock_guard lock(g_backendMutex);
    g_scoped = m_previous;
}

int OpenBridgeHandles() {
    return g_openHandles;
}

void CountBridgeHandleOpened() {
    ++g_openHandles;
}

void CountBridgeHandleClosed() {
    --g_openHandles;
}
