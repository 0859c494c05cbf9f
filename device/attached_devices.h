#pragma once
// What can be chosen as the instrument: the bridges a backend finds and the
// serial ttys with a USB device behind them, with one line of text each for
// wqdtool devices and the program's Instrument dialog.

#include <cstdint>
#include <string>
#include <vector>

#include "device/bridge_backend.h"
#include "device/tty_usb_strings.h"

struct AttachedBridge {
    std::uint32_t index = 0;
    BridgeDeviceInfo info;
};

// The bridges backend finds, by device index.
std::vector<AttachedBridge> ListAttachedBridges(IBridgeBackend& backend);

// "FTDI bridge 0: serial A800c6Jg, "FT232R USB UART", kernel driver attached
// (ftdi_sio)"; the last part says who holds the bridge.
std::string DescribeAttachedBridge(const AttachedBridge& bridge);
// "serial tty /dev/ttyUSB0: serial A800c6Jg, "FT232R USB UART""
std::string DescribeUsbSerialTty(const UsbSerialTty& tty);

// Why a typed path cannot be a serial device, in words for the user: it does
// not exist, or it is not a character device; "" when it can.
std::string SerialDevicePathProblem(const std::string& path);
