/*
 * Finds the USB device behind a serial tty by resolving its sysfs link and climbing the parent
 * folders until one holds idVendor, where ReadUsbDeviceStrings() takes over. The lookup of one tty
 * and the listing share this climb. Errors from the file system count as "no USB device" rather
 * than being reported.
 */
#include "device/tty_usb_strings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "device/usb_sysfs.h"

namespace fs = std::filesystem;

namespace {

// A USB device's folder has its vendor id; interfaces and ttys below it do not.
constexpr int kMaxLevelsUp = 8;

// The strings of the USB device above a tty's sysfs device folder.
std::optional<BridgeEepromStrings> UsbStringsAbove(const fs::path& ttyDeviceLink) {
    std::error_code error;
    // The climb below cuts the path as text, so the symbolic link must first become the real
    // device path.
    fs::path dir = fs::canonical(ttyDeviceLink, error);
    if (error) {
        return std::nullopt;
    }
    for (int level = 0; level < kMaxLevelsUp && dir.has_relative_path(); ++level) {
        if (fs::exists(dir / "idVendor", error)) {
            return ReadUsbDeviceStrings(dir.string());
        }
        dir = dir.parent_path();
    }
    return std::nullopt;
}

}  // namespace

std::optional<BridgeEepromStrings> ReadTtyUsbStrings(const std::string& ttyPath,
                                                     const std::string& sysRoot) {
    std::error_code error;
    const fs::path device = fs::canonical(ttyPath, error);
    if (error) {
        return std::nullopt;
    }
    // Only the last part of the resolved path counts: a link to /dev/ttyUSB0 leads to
    // class/tty/ttyUSB0/device.
    return UsbStringsAbove(fs::path(sysRoot) / "class" / "tty" / device.filename() / "device");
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

std::vector<UsbSerialTty> ListUsbSerialTtys(const std::string& sysRoot,
                                            const std::string& devRoot) {
    std::vector<UsbSerialTty> ttys;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(sysRoot) / "class" / "tty", error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (auto usb = UsbStringsAbove(it->path() / "device")) {
            ttys.push_back({(fs::path(devRoot) / name).string(), *usb});
        }
    }
    // Folder iteration has no fixed order. The paths compare as text, so ttyUSB10 comes before
    // ttyUSB2.
    std::sort(ttys.begin(), ttys.end(),
              [](const UsbSerialTty& a, const UsbSerialTty& b) { return a.path < b.path; });
    return ttys;
}
