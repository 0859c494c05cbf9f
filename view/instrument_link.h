#pragma once
// How the run and the offset calibration reach the instrument: bridge 0 at
// 1,500,000 baud, and the message when that fails. The bridge behind index 0
// is the one the device selection installed.

#include "device/usbport.h"

inline constexpr const char* kMsgCantConnect = "Can't connect to device";

// True when the link is open.
inline bool OpenInstrumentLink(CUsbPort& port) {
    return port.OpenByIndex(0, 1500000, 8) == 0;
}
