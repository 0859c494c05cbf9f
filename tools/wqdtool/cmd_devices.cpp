// wqdtool devices: the FTDI bridges on the USB bus and the serial ttys with a
// USB device behind them, one a line, for choosing the instrument with
// --device ftdi:SERIAL or tty:PATH.

#include <cstdio>

#include "device/attached_devices.h"
#include "device/bridge_selection.h"
#include "device/ftdi_backend.h"
#include "device/tty_usb_strings.h"
#include "tools/wqdtool/command.h"

namespace {

int Run(const std::vector<std::string>& args);

const wqdtool::Command kDevices{
    "devices", "devices",
    "list the FTDI bridges (index, serial number, description, whether a kernel driver\n"
    "      holds it) and the serial ttys with their USB serial numbers",
    Run};
const wqdtool::CommandRegistration registration(kDevices);

int Run(const std::vector<std::string>& args) {
    if (!args.empty()) {
        return wqdtool::UsageError(kDevices);
    }
    CFtdiBackend ftdi;
    const auto bridges = ListAttachedBridges(ftdi);
    for (const AttachedBridge& bridge : bridges) {
        std::printf("%s\n", DescribeAttachedBridge(bridge).c_str());
    }
    if (bridges.empty()) {
        std::printf("no FTDI bridge found\n");
        if (const std::string detail = LastBridgeErrorDetail(); !detail.empty()) {
            std::fprintf(stderr, "%s\n", detail.c_str());
        }
    }
    const auto ttys = ListUsbSerialTtys();
    for (const UsbSerialTty& tty : ttys) {
        std::printf("%s\n", DescribeUsbSerialTty(tty).c_str());
    }
    if (ttys.empty()) {
        std::printf("no serial tty with a USB device found\n");
    }
    return wqdtool::kExitOk;
}

}  // namespace
