#pragma once
// How the run and the offset calibration reach the instrument: the bridge a
// device choice names (index 0 of the backend in force, or the FTDI bridge
// with the chosen serial number) at 1,500,000 baud, and the message when that
// fails.

#include <string>

#include "device/bridge_selection.h"
#include "device/usbport.h"

inline constexpr const char* kMsgCantConnect = "Can't connect to device";

// True when the link is open. The choice is passed in, made where the run was
// planned, so that the thread that opens the link reads nothing global.
inline bool OpenInstrumentLink(CUsbPort& port, const DeviceChoice& choice) {
    constexpr int kBaudRate = 1500000;
    if (choice.kind == DeviceChoice::Kind::Ftdi && !choice.argument.empty()) {
        return port.OpenBySerialNumber(choice.argument, kBaudRate, 8) == 0;
    }
    return port.OpenByIndex(0, kBaudRate, 8) == 0;
}

// "Can't connect to device", and on a second line why, when the device layer
// knows (no bridge, no permission, busy, no such tty).
inline std::string CantConnectText() {
    const std::string cause = LastBridgeErrorDetail();
    return cause.empty() ? std::string(kMsgCantConnect) : kMsgCantConnect + ("\n" + cause);
}
