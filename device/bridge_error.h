#pragma once
// What went wrong with a bridge, in words for the user.
//
// The bridge error detail says why the last enumeration or open failed (for
// example that the USB device may not be opened and the udev rule is
// missing). The FT_* calls that enumerate or open clear it; the backends set
// it where they know the cause.
//
// The link failure says why an open bridge stopped working: it was unplugged
// (no such device, a hang-up) or a transfer failed with an I/O error, named.
// The backends note it where they see the failure; the FT_* calls that open
// clear it, so that it always belongs to the link opened last.

#include <string>

// Empty when the last enumeration or open succeeded or gave no reason.
std::string LastBridgeErrorDetail();

void SetBridgeErrorDetail(std::string detail);
void ClearBridgeErrorDetail();

// Empty when no open link has failed since the last open.
std::string LastLinkFailure();
void ClearLinkFailure();
// For a link that failed: LastLinkFailure(), or "The bridge stopped working."
// when no backend said how.
std::string LinkFailureText();

// Notes that the open bridge went away: "The bridge A800c6Jg was unplugged.",
// or without a serial number "The bridge NAME is gone." (name says where it
// was: "at /dev/bus/usb/001/004").
void NoteBridgeGone(const std::string& serialNumber, const std::string& name);
// Notes a failed transfer: "I/O error on the bridge A800c6Jg (read:
// Input/output error)."; the bridge is named by name when it has no serial
// number.
void NoteBridgeIoError(const std::string& serialNumber, const std::string& name,
                       const std::string& what);
// The first failure since the open is kept, as the others follow from it,
// except that a bridge found gone replaces an I/O error: a removal often
// shows first as a failed transfer.
