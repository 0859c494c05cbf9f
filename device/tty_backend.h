#pragma once
// The bridge backend over a serial tty ("tty:PATH"): the kernel's driver for
// the bridge (/dev/ttyUSB0) or a pseudo-terminal such as the one `wqdtool
// simulate` serves. Device index 0 is the tty; there are no others. The tty
// is opened for this program alone (TIOCEXCL): another program's open fails,
// and a tty another program holds that way is busy. It runs raw (no echo, no
// translation of any byte). A read sleeps in poll() until its bytes are there
// or the read time-out has passed, the receive queue count comes from the
// driver (a query that follows one that found nothing waits up to 1 ms for a
// byte), and the EEPROM strings from the USB device behind the tty
// (device/tty_usb_strings.h).

#include <string>

#include "device/bridge_backend.h"

class CTtyBackend : public IBridgeBackend {
public:
    explicit CTtyBackend(std::string path);

    const std::string& Path() const { return m_path; }

    FT_STATUS CreateDeviceInfoList(std::uint32_t* count) override;
    FT_STATUS GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) override;
    FT_STATUS Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) override;
    FT_STATUS OpenBySerialNumber(const std::string& serialNumber,
                                 std::unique_ptr<IBridgeDevice>& device) override;

private:
    bool Exists() const;

    std::string m_path;
};
