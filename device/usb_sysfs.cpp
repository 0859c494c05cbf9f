/*
 * Reads what sysfs publishes about USB devices, one small text file or link at a time. A device
 * can be looked up by bus and address, and the folder found that way serves as input for reading
 * its strings or its bound driver. Nothing is cached, so each call sees the present state.
 */
#include "device/usb_sysfs.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened leaves the line empty, so a missing attribute needs no check by the
// caller.
std::string ReadLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

BridgeEepromStrings ReadUsbDeviceStrings(const std::string& deviceFolder) {
    const fs::path dir(deviceFolder);
    BridgeEepromStrings strings;
    strings.manufacturer = ReadLine(dir / "manufacturer");
    strings.description = ReadLine(dir / "product");
    strings.serialNumber = ReadLine(dir / "serial");
    return strings;
}

std::string FindUsbDeviceFolder(std::uint8_t bus, std::uint8_t address,
                                const std::string& sysRoot) {
    std::error_code error;
    const std::string busText = std::to_string(bus);
    const std::string addressText = std::to_string(address);
    for (fs::directory_iterator it(fs::path(sysRoot) / "bus/usb/devices", error), end;
         !error && it != end; it.increment(error)) {
        const fs::path dir = it->path();
        // Compared as text, so a folder without these files reads as empty and cannot match a
        // number.
        if (ReadLine(dir / "busnum") == busText && ReadLine(dir / "devnum") == addressText) {
            return dir.string();
        }
    }
    return {};
}

std::string UsbInterfaceDriver(const std::string& deviceFolder) {
    // Interfaces are the sub-folders named "<device>:<configuration>.<interface>".
    std::error_code error;
    const fs::path dir(deviceFolder);
    const std::string prefix = dir.filename().string() + ":";
    std::map<std::string, std::string> drivers;  // by interface, in order
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code unbound;
        const fs::path bound = fs::read_symlink(it->path() / "driver", unbound);
        // For device 1-2 the prefix "1-2:" accepts interface 1-2:1.0 but not 1-2.1, a device
        // plugged in below it.
        if (name.starts_with(prefix) && !unbound) {
            drivers[name] = bound.filename().string();
        }
    }
    return drivers.empty() ? std::string() : drivers.begin()->second;
}
