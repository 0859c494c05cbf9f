#include "device/tty_usb_strings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A USB device's folder has its vendor id; interfaces and ttys below it do not.
constexpr int kMaxLevelsUp = 8;

std::string ReadLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::optional<BridgeEepromStrings> ReadTtyUsbStrings(const std::string& ttyPath,
                                                     const std::string& sysRoot) {
    std::error_code error;
    const fs::path device = fs::canonical(ttyPath, error);
    if (error) {
        return std::nullopt;
    }
    fs::path dir =
        fs::canonical(fs::path(sysRoot) / "class" / "tty" / device.filename() / "device", error);
    if (error) {
        return std::nullopt;
    }
    for (int level = 0; level < kMaxLevelsUp && dir.has_relative_path(); ++level) {
        if (fs::exists(dir / "idVendor", error)) {
            BridgeEepromStrings strings;
            strings.manufacturer = ReadLine(dir / "manufacturer");
            strings.description = ReadLine(dir / "product");
            strings.serialNumber = ReadLine(dir / "serial");
            return strings;
        }
        dir = dir.parent_path();
    }
    return std::nullopt;
}

BridgeEepromStrings TtyEepromStrings(const std::string& ttyPath) {
    if (auto usb = ReadTtyUsbStrings(ttyPath)) {
        return *usb;
    }
    BridgeEepromStrings strings;
    strings.description = ttyPath;
    if (const char* serial = std::getenv(kTtySerialEnvironmentVariable)) {
        strings.serialNumber = serial;
    }
    return strings;
}
