#pragma once
// Choosing the bridge behind CUsbPort. The program takes the choice from the
// environment variable WQD_DEVICE, wqdtool from its option --device:
//   "ftdi" or empty   the first FTDI bridge found, through libftdi
//   "tty:PATH"        a serial tty: the kernel's driver for the bridge
//                     (/dev/ttyUSB0) or a pseudo-terminal (wqdtool simulate)
//   "sim"             the simulated instrument, inside the process

#include <memory>
#include <string>

class IBridgeBackend;

// Environment variable that names the device.
inline constexpr const char* kDeviceEnvironmentVariable = "WQD_DEVICE";

// Makes the backend a device value names; on a bad value returns null and sets
// error to a message for the user.
std::unique_ptr<IBridgeBackend> MakeBridgeBackend(const std::string& device, std::string& error);

// Parses the device value and installs its backend for every later FT_* call.
// Returns an empty string, or the message for a bad value (nothing installed).
std::string SelectBridge(const std::string& device);

// SelectBridge with the value of WQD_DEVICE (unset means "ftdi").
std::string SelectBridgeFromEnvironment();

// Why the last enumeration or open failed, in words for the user (for example
// that the USB device may not be opened and the udev rule is missing); empty
// when it succeeded or gave no reason.
std::string LastBridgeErrorDetail();
