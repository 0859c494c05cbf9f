#include "device/bridge_registry.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "device/bridge_backend.h"
#include "device/ftdi_backend.h"

namespace {

// The backend is chosen on the user-interface thread and used on the run's;
// the lock keeps a choice from being seen half made, and each use holds the
// backend it took, so that a choice made meanwhile cannot delete it under
// the call.
std::mutex g_backendMutex;
std::shared_ptr<IBridgeBackend> g_installed;
IBridgeBackend* g_scoped = nullptr;

std::atomic<int> g_openHandles{0};

}  // namespace

std::shared_ptr<IBridgeBackend> ActiveBridgeBackend() {
    const std::lock_guard lock(g_backendMutex);
    if (g_scoped) {
        // Not owned: the scope that installed it outlives its use.
        return std::shared_ptr<IBridgeBackend>(std::shared_ptr<void>(), g_scoped);
    }
    if (!g_installed) {
        g_installed = std::make_shared<CFtdiBackend>();
    }
    return g_installed;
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

void CountBridgeHandleOpened() {
    ++g_openHandles;
}

void CountBridgeHandleClosed() {
    --g_openHandles;
}
