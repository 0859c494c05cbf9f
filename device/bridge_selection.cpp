/*
 * Turns a device value into a bridge backend and remembers which choice is in force. SelectBridge
 * parses the value, builds the backend, hands it to the registry and only then records the choice,
 * so a refused value or an open handle leaves the earlier choice standing. Errors travel as text,
 * and an empty string means success. The recorded choice is shared state guarded by a mutex.
 */
#include "device/bridge_selection.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/ftdi_backend.h"
#include "device/sim/sim_backend.h"
#include "device/tty_backend.h"

namespace {

constexpr std::string_view kFtdi = "ftdi";
constexpr std::string_view kFtdiPrefix = "ftdi:";
constexpr std::string_view kTtyPrefix = "tty:";
constexpr std::string_view kSim = "sim";

// The choice in force. A run takes it into its plan on the user-interface
// thread; the lock keeps it from being read half changed.
std::mutex g_choiceMutex;
DeviceChoice g_selectedChoice;

}  // namespace

DeviceChoice ParseDeviceChoice(const std::string& device, std::string& error) {
    // Callers tell failure by error alone, since a bad value returns the same choice as "ftdi";
    // text left from an earlier call would look like a failure.
    error.clear();
    if (device.empty() || device == kFtdi) {
        return {};
    }
    if (device == kSim) {
        return {DeviceChoice::Kind::Sim, {}};
    }
    // The bare name was matched above, so a colon promises a serial number: "ftdi:A800c6Jg" yields
    // "A800c6Jg", while "ftdi:" is refused rather than taken as the first bridge.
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
    // An empty argument must give "ftdi" without the colon, because ParseDeviceChoice rejects
    // "ftdi:".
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
        case DeviceChoice::Kind::Sim: {
            // It serves for as long as the program runs: a log of every byte
            // it saw would grow with every sequence.
            SimConfig config;
            config.keepWireLog = false;
            return std::make_unique<CSimBackend>(config);
        }
        case DeviceChoice::Kind::Tty:
            return std::make_unique<CTtyBackend>(choice.argument);
        case DeviceChoice::Kind::Ftdi:
            break;
    }
    // The serial number is not passed on: this backend lists every FTDI bridge, and the wanted
    // serial stays in the choice that SelectedDevice returns.
    return std::make_unique<CFtdiBackend>();
}

std::string SelectBridge(const std::string& device) {
    std::string error;
    auto backend = MakeBridgeBackend(device, error);
    if (!backend) {
        return error;
    }
    if (!InstallBridgeBackend(std::move(backend))) {
        return "the instrument cannot be changed while it is in use";
    }
    // The same value parsed without error above, so this leaves error empty for the final return.
    DeviceChoice choice = ParseDeviceChoice(device, error);
    const std::lock_guard lock(g_choiceMutex);
    g_selectedChoice = std::move(choice);
    return error;
}

std::string DeviceFromEnvironment() {
    const char* device = std::getenv(kDeviceEnvironmentVariable);
    // getenv gives null for an unset variable, from which a std::string must not be built.
    return device ? device : "";
}

std::string SelectBridgeFromEnvironment() {
    std::string error = SelectBridge(DeviceFromEnvironment());
    // The prefix shows where a bad value came from, as in "WQD_DEVICE: unknown device ...".
    return error.empty() ? error : std::string(kDeviceEnvironmentVariable) + ": " + error;
}

DeviceChoice SelectedDevice() {
    const std::lock_guard lock(g_choiceMutex);
    // The copy is made before the lock is released.
    return g_selectedChoice;
}
