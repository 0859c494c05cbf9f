#pragma once
// The bridge backend over libftdi ("ftdi", the default): every USB device of
// FTDI's vendor id 0403, in the order the USB library lists them. Opening
// detaches the kernel's serial driver from the bridge and closing gives it
// back. The receive queue count is kept in a buffer of this backend, filled
// by one USB read when it is empty. The EEPROM's serial number is read as the
// USB serial number string (the bridge serves its EEPROM string there): one
// control transfer; manufacturer and description are read once at open.

#include <cstdint>
#include <string>
#include <vector>

#include "device/bridge_backend.h"

class CFtdiBackend : public IBridgeBackend {
public:
    FT_STATUS CreateDeviceInfoList(std::uint32_t* count) override;
    FT_STATUS GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) override;
    FT_STATUS Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) override;
    FT_STATUS OpenBySerialNumber(const std::string& serialNumber,
                                 std::unique_ptr<IBridgeDevice>& device) override;

private:
    // Where a bridge sits on the bus, and what it tells without being claimed.
    struct Found {
        std::uint8_t bus = 0;
        std::uint8_t address = 0;
        BridgeDeviceInfo info;
    };

    void Enumerate();
    FT_STATUS OpenFound(const Found& found, std::unique_ptr<IBridgeDevice>& device);

    std::vector<Found> m_found;
    bool m_listed = false;
};
