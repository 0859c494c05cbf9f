#include "device/bridge_selection.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "device/bridge_backend.h"
#include "device/ftdi_backend.h"
#include "device/sim/sim_backend.h"
#include "device/tty_backend.h"

namespace {

constexpr std::string_view kFtdi = "ftdi";
constexpr std::string_view kFtdiPrefix = "ftdi:";
constexpr std::string_view kTtyPrefix = "tty:";
constexpr std::string_view kSim = "sim";

// The backend in force and the choice it was made for. A run's worker thread
// reaches the backend when it opens its link: the mutex keeps the lazily made
// default from being made twice, or while a choice is being changed.
std::mutex g_selectionMutex;
std::unique_ptr<IBridgeBackend> g_selected;
DeviceChoice g_selectedChoice;
IBridgeBackend* g_scoped = nullptr;

// The detail is set where a link is opened, which may be another thread
// than the one that tells the user.
std::mutex g_errorDetailMutex;
std::string g_errorDetail;

}  // namespace

DeviceChoice ParseDeviceChoice(const std::string& device, std::string& error) {
    error.clear();
    if (device.empty() || device == kFtdi) {
        return {};
    }
    if (device == kSim) {
        return {DeviceChoice::Kind::Sim, {}};
    }
    if (device.starts_with(kFtdiPrefix)) {
        std::string serial = device.substr(kFtdiPrefix.size());
        if (!serial.empty()) {
            return {DeviceChoice::Kind::Ftdi, std::move(serial)};
        }
        error = "device \"ftdi:\" needs the serial number of a bridge, for example ftdi:A800c6Jg";
        return {};
    }
    if (device.starts_with(kTtyPrefix)) {
        std::string path = device.substr(kTtyPrefix.size());
        if (!path.empty()) {
            return {DeviceChoice::Kind::Tty, std::move(path)};
        }
        error = "device \"tty:\" needs the path of a serial tty, for example tty:/dev/ttyUSB0";
        return {};
    }
    error = "unknown device \"" + device + "\"; use ftdi, ftdi:SERIAL, tty:PATH or sim";
    return {};
}

std::string DeviceValue(const DeviceChoice& choice) {
    switch (choice.kind) {
        case DeviceChoice::Kind::Sim:
            return std::string(kSim);
        case DeviceChoice::Kind::Tty:
            return std::string(kTtyPrefix) + choice.argument;
        case DeviceChoice::Kind::Ftdi:
            break;
    }
    return choice.argument.empty() ? std::string(kFtdi)
                                   : std::string(kFtdiPrefix) + choice.argument;
}

std::string DescribeDeviceChoice(const DeviceChoice& choice) {
    switch (choice.kind) {
        case DeviceChoice::Kind::Sim:
            return "simulated instrument";
        case DeviceChoice::Kind::Tty:
            return "serial tty " + choice.argument;
        case DeviceChoice::Kind::Ftdi:
            break;
    }
    return choice.argument.empty() ? "first FTDI bridge" : "FTDI bridge " + choice.argument;
}

std::unique_ptr<IBridgeBackend> MakeBridgeBackend(const std::string& device, std::string& error) {
    const DeviceChoice choice = ParseDeviceChoice(device, error);
    if (!error.empty()) {
        return nullptr;
    }
    switch (choice.kind) {
        case DeviceChoice::Kind::Sim:
            return std::make_unique<CSimBackend>();
        case DeviceChoice::Kind::Tty:
            return std::make_unique<CTtyBackend>(choice.argument);
        case DeviceChoice::Kind::Ftdi:
            break;
    }
    return std::make_unique<CFtdiBackend>();
}

std::string SelectBridge(const std::string& device) {
    std::string error;
    auto backend = MakeBridgeBackend(device, error);
    if (!backend) {
        return error;
    }
    if (OpenBridgeHandles() > 0) {
        return "the instrument cannot be changed while it is in use";
    }
    DeviceChoice choice = ParseDeviceChoice(device, error);
    const std::lock_guard lock(g_selectionMutex);
    g_selected = std::move(backend);
    g_selectedChoice = std::move(choice);
    return error;
}

std::string DeviceFromEnvironment() {
    const char* device = std::getenv(kDeviceEnvironmentVariable);
    return device ? device : "";
}

std::string SelectBridgeFromEnvironment() {
    std::string error = SelectBridge(DeviceFromEnvironment());
    return error.empty() ? error : std::string(kDeviceEnvironmentVariable) + ": " + error;
}

DeviceChoice SelectedDevice() {
    const std::lock_guard lock(g_selectionMutex);
    return g_selectedChoice;
}

IBridgeBackend& ActiveBridgeBackend() {
    const std::lock_guard lock(g_selectionMutex);
    if (g_scoped) {
        return *g_scoped;
    }
    if (!g_selected) {
        g_selected = std::make_unique<CFtdiBackend>();
    }
    return *g_selected;
}

ScopedBridgeBackend::ScopedBridgeBackend(IBridgeBackend& backend) {
    const std::lock_guard lock(g_selectionMutex);
    m_previous = g_scoped;
    g_scoped = &backend;
}

ScopedBridgeBackend::~ScopedBridgeBackend() {
    const std::lock_guard lock(g_selectionMutex);
    g_scoped = m_previous;
}

std::string LastBridgeErrorDetail() {
    const std::lock_guard lock(g_errorDetailMutex);
    return g_errorDetail;
}

void SetBridgeErrorDetail(std::string detail) {
    const std::lock_guard lock(g_errorDetailMutex);
    g_errorDetail = std::move(detail);
}

void ClearBridgeErrorDetail() {
    SetBridgeErrorDetail({});
}
