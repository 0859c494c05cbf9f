#pragma once
// Why the last enumeration or open of a bridge failed, in words for the user
// (for example that the USB device may not be opened and the udev rule is
// missing). The FT_* calls that enumerate or open clear it; the backends set
// it where they know the cause.

#include <string>

// Empty when the last enumeration or open succeeded or gave no reason.
std::string LastBridgeErrorDetail();

void SetBridgeErrorDetail(std::string detail);
void ClearBridgeErrorDetail();
