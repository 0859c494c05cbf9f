#pragma once
// Choosing the bridge behind CUsbPort. The program takes the choice from the
// environment variable WQD_DEVICE or the user's profile, wqdtool from its
// option --device:
//   "ftdi" or empty   the first FTDI bridge found, through libftdi
//   "ftdi:SERIAL"     the FTDI bridge with that serial number
//   "tty:PATH"        a serial tty: the kernel's driver for the bridge
//                     (/dev/ttyUSB0) or a pseudo-terminal (wqdtool simulate)
//   "sim"             the simulated instrument, inside the process

#include <memory>
#include <string>

class IBridgeBackend;

// Environment variable that names the device.
inline constexpr const char* kDeviceEnvironmentVariable = "WQD_DEVICE";

// What a device value names.
struct DeviceChoice {
    enum class Kind { Ftdi, Tty, Sim };
    Kind kind = Kind::Ftdi;
    // Ftdi: the serial number, empty for the first bridge; Tty: the path.
    std::string argument;
};

// Parses a device value. A bad value sets error to a message for the user
// and gives the default choice.
DeviceChoice ParseDeviceChoice(const std::string& device, std::string& error);
// The device value of a choice: "ftdi", "ftdi:SERIAL", "tty:PATH", "sim".
std::string DeviceValue(const DeviceChoice& choice);
// The choice in words, for the status bar: "FTDI bridge A800c6Jg",
// "first FTDI bridge", "serial tty /dev/ttyUSB0", "simulated instrument".
std::string DescribeDeviceChoice(const DeviceChoice& choice);

// Makes the backend a device value names; on a bad value returns null and sets
// error to a message for the user.
std::unique_ptr<IBridgeBackend> MakeBridgeBackend(const std::string& device, std::string& error);

// Parses the device value and installs its backend for every later FT_* call.
// Returns an empty string, or the message for a bad value or for a bridge
// that is open at the moment (nothing installed then).
std::string SelectBridge(const std::string& device);

// The value of WQD_DEVICE; empty when it is unset.
std::string DeviceFromEnvironment();

// SelectBridge with the value of WQD_DEVICE (unset means "ftdi").
std::string SelectBridgeFromEnvironment();

// The choice in force (the last one SelectBridge took; the first FTDI bridge
// before any). A run takes it into its plan on the user-interface thread.
DeviceChoice SelectedDevice();
