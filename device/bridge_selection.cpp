#include "device/bridge_selection.h"

#include <cstdlib>
#include <utility>

#include "device/bridge_backend.h"
#include "device/ftdi_backend.h"
#include "device/sim/sim_backend.h"
#include "device/tty_backend.h"

namespace {

constexpr std::string_view kTtyPrefix = "tty:";

std::unique_ptr<IBridgeBackend> g_selected;
IBridgeBackend* g_scoped = nullptr;
std::string g_errorDetail;

}  // namespace

std::unique_ptr<IBridgeBackend> MakeBridgeBackend(const std::string& device, std::string& error) {
    error.clear();
    if (device.empty() || device == "ftdi") {
        return std::make_unique<CFtdiBackend>();
    }
    if (device == "sim") {
        return std::make_unique<CSimBackend>();
    }
    if (device.starts_with(kTtyPrefix)) {
        const std::string path = device.substr(kTtyPrefix.size());
        if (!path.empty()) {
            return std::make_unique<CTtyBackend>(path);
        }
        error = "device \"tty:\" needs the path of a serial tty, for example tty:/dev/ttyUSB0";
        return nullptr;
    }
    error = "unknown device \"" + device + "\"; use ftdi, tty:PATH or sim";
    return nullptr;
}

std::string SelectBridge(const std::string& device) {
    std::string error;
    auto backend = MakeBridgeBackend(device, error);
    if (backend) {
        g_selected = std::move(backend);
    }
    return error;
}

std::string SelectBridgeFromEnvironment() {
    const char* device = std::getenv(kDeviceEnvironmentVariable);
    std::string error = SelectBridge(device ? device : "");
    return error.empty() ? error : std::string(kDeviceEnvironmentVariable) + ": " + error;
}

IBridgeBackend& ActiveBridgeBackend() {
    if (g_scoped) {
        return *g_scoped;
    }
    if (!g_selected) {
        g_selected = std::make_unique<CFtdiBackend>();
    }
    return *g_selected;
}

ScopedBridgeBackend::ScopedBridgeBackend(IBridgeBackend& backend) : m_previous(g_scoped) {
    g_scoped = &backend;
}

ScopedBridgeBackend::~ScopedBridgeBackend() {
    g_scoped = m_previous;
}

std::string LastBridgeErrorDetail() {
    return g_errorDetail;
}

void SetBridgeErrorDetail(std::string detail) {
    g_errorDetail = std::move(detail);
}

void ClearBridgeErrorDetail() {
    g_errorDetail.clear();
}
