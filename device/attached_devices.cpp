/*
 * Lists the bridges a backend finds, words them and serial ttys as one line each through the
 * shared SerialText, and checks that a typed path leads to a character device.
 */
#include "device/attached_devices.h"

#include <sys/stat.h>

namespace {

std::string SerialText(const std::string& serialNumber) {
    return serialNumber.empty() ? "no serial number" : "serial " + serialNumber;
}

std::string HolderText(const BridgeDeviceInfo& info) {
    // Tested before the general case: usbfs is a non-empty driver name too and would otherwise
    // read as an attached kernel driver.
    if (info.kernelDriver == "usbfs") {
        return "claimed by a program";
    }
    if (!info.kernelDriver.empty()) {
        return "kernel driver attached (" + info.kernelDriver + ")";
    }
    return "no kernel driver";
}

}  // namespace

std::vector<AttachedBridge> ListAttachedBridges(IBridgeBackend& backend) {
    std::vector<AttachedBridge> bridges;
    std::uint32_t count = 0;
    if (backend.CreateDeviceInfoList(&count) != FT_OK) {
        return bridges;
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        AttachedBridge bridge;
        bridge.index = index;
        // A bridge whose details cannot be read is left out, and the others keep the backend's
        // index: when 1 of 0 to 2 fails, the list holds 0 and 2.
        if (backend.GetDeviceInfo(index, bridge.info) == FT_OK) {
            bridges.push_back(std::move(bridge));
        }
    }
    return bridges;
}

std::string DescribeAttachedBridge(const AttachedBridge& bridge) {
    return "FTDI bridge " + std::to_string(bridge.index) + ": " +
           SerialText(bridge.info.serialNumber) + ", \"" + bridge.info.description + "\", " +
           HolderText(bridge.info);
}

std::string SerialDevicePathProblem(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a tty is judged by its target.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return path + " does not exist.";
    }
    if (!S_ISCHR(st.st_mode)) {
        return path + " is not a serial device (not a character device).";
    }
    return "";
}

std::string DescribeUsbSerialTty(const UsbSerialTty& tty) {
    return "serial tty " + tty.path + ": " + SerialText(tty.usb.serialNumber) + ", \"" +
           tty.usb.description + "\"";
}
