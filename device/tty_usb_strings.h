#pragma once
// The USB strings of the bridge behind a serial tty, from sysfs, standing in
// for the bridge's EEPROM when it is reached through the kernel's driver.

#include <optional>
#include <string>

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
