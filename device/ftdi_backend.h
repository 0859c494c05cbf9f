#pragma once
// The bridge backend over libftdi ("ftdi", the default): every USB device of
// FTDI's vendor id 0403, in the order the USB library lists them. Opening
// detaches the kernel's serial driver from the bridge and closing gives it
// back. A read asks the bridge for no more than it waits for (whole USB
// packets, their status bytes taken off); what a packet brought beyond that
// waits in a receive buffer, which also gives the receive queue count (or,
// when empty, one packet asked for). A transfer that times out means that
// nothing more came: the bytes it moved are kept, whether the chip answers
// an idle read with its status bytes or not at all.
//
// A bridge that was unplugged, or a transfer that failed, fails the call and
// says so in LastLinkFailure().
//
// The EEPROM's serial number is read as the USB serial number string (the
// bridge serves its EEPROM string there), one control transfer; when the
// device has no serial string or it cannot be read, from the EEPROM itself,
// read once while open. Manufacturer and description are those found when
// the bridges were listed.
//
// Why enumerating or opening failed goes to LastBridgeErrorDetail(): no
// bridge, no permission (with the udev rule that grants it), busy, gone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/bridge_backend.h"
#include "device/ftdi_library.h"

class CFtdiBackend : public IBridgeBackend {
public:
    // Over the real USB bus.
    CFtdiBackend();
    explicit CFtdiBackend(std::unique_ptr<IFtdiLibrary> library);
    ~CFtdiBackend() override;

    FT_STATUS CreateDeviceInfoList(std::uint32_t* count) override;
    FT_STATUS GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) override;
    FT_STATUS Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) override;
    FT_STATUS OpenBySerialNumber(const std::string& serialNumber,
                                 std::unique_ptr<IBridgeDevice>& device) override;

private:
    void Enumerate();
    FT_STATUS OpenFound(const FtdiBusDevice& found, std::unique_ptr<IBridgeDevice>& device);

    std::unique_ptr<IFtdiLibrary> m_library;
    std::vector<FtdiBusDevice> m_found;
    bool m_listed = false;
};
