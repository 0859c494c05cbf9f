#pragma once
// The USB strings of the bridge behind a serial tty, from sysfs, standing in
// for the bridge's EEPROM when it is reached through the kernel's driver; and
// the serial ttys that have a USB device behind them.

#include <optional>
#include <string>
#include <vector>

#include "device/bridge_backend.h"

// Names the serial number of a tty with no USB device behind it (a
// pseudo-terminal); unset means an empty serial number.
inline constexpr const char* kTtySerialEnvironmentVariable = "WQD_TTY_SERIAL";

// Manufacturer, product (as description) and serial number of the USB device
// behind ttyPath (symbolic links followed), found under sysRoot/class/tty/NAME;
// a device without a serial number gives an empty one. nullopt when the tty has
// no USB device behind it.
std::optional<BridgeEepromStrings> ReadTtyUsbStrings(const std::string& ttyPath,
                                                     const std::string& sysRoot = "/sys");

// The strings for a tty: its USB device's, else the serial number from
// WQD_TTY_SERIAL and the tty's path as description.
BridgeEepromStrings TtyEepromStrings(const std::string& ttyPath);

// A serial tty with a USB device behind it (the kernel's driver for a bridge).
struct UsbSerialTty {
    std::string path;  // devRoot/NAME, for example /dev/ttyUSB0
    BridgeEepromStrings usb;
};

// The ttys under sysRoot/class/tty that have a USB device behind them, by name.
std::vector<UsbSerialTty> ListUsbSerialTtys(const std::string& sysRoot = "/sys",
                                            const std::string& devRoot = "/dev");
