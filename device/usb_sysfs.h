#pragma once
// USB devices as the kernel describes them under sysfs: their strings and the
// drivers bound to their interfaces, readable by every user without opening
// or claiming the device.

#include <cstdint>
#include <string>

#include "device/bridge_backend.h"

// Manufacturer, product (as description) and serial number of the USB device
// whose sysfs folder is deviceFolder; a string the device lacks is empty.
BridgeEepromStrings ReadUsbDeviceStrings(const std::string& deviceFolder);

// The sysfs folder of the USB device at bus and address, found under
// sysRoot/bus/usb/devices; empty when there is none.
std::string FindUsbDeviceFolder(std::uint8_t bus, std::uint8_t address,
                                const std::string& sysRoot = "/sys");

// The driver bound to the device's first interface that has one: the
// kernel's own (for a bridge "ftdi_sio"), "usbfs" while a program has claimed
// it, or empty when none is bound.
std::string UsbInterfaceDriver(const std::string& deviceFolder);
