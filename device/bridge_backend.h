#pragma once
// What a bridge backend implements: enumeration and opening (IBridgeBackend)
// and the operations on one open bridge (IBridgeDevice). The FT_* calls of
// device/bridge.h dispatch to the backend in force (device/bridge_registry.h).
// A backend that knows why it cannot enumerate or open a bridge says so with
// SetBridgeErrorDetail.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "device/bridge.h"
#include "device/bridge_error.h"

struct BridgeDeviceInfo {
    std::uint32_t flags = 0;  // FT_FLAGS_OPENED: a program has claimed it
    std::uint32_t type = 0;
    std::uint32_t id = 0;     // vendor id << 16 | product id
    std::uint32_t locId = 0;  // where the bridge is attached
    std::string serialNumber;
    std::string description;
    // The kernel driver bound to the bridge ("ftdi_sio" while it serves the
    // bridge as a tty, "usbfs" while a program has claimed it), empty when none
    // or unknown.
    std::string kernelDriver;
};

// The strings of the bridge's EEPROM.
struct BridgeEepromStrings {
    std::string manufacturer;
    std::string manufacturerId;
    std::string description;
    std::string serialNumber;

    // Copies every string into the record's buffers (null pointers are skipped).
    void CopyTo(FT_PROGRAM_DATA& data) const;
    // Takes every string the record points to (null pointers leave the field).
    void TakeFrom(const FT_PROGRAM_DATA& data);
};

// Copies text into a buffer of capacity chars, cut to fit, always terminated.
// Does nothing when buffer is null or capacity is not positive.
void CopyBridgeString(char* buffer, int capacity, std::string_view text);

class IBridgeDevice {
public:
    virtual ~IBridgeDevice() = default;

    virtual FT_STATUS SetUSBParameters(std::uint32_t inSize, std::uint32_t outSize) = 0;
    virtual FT_STATUS SetLatencyTimer(std::uint8_t milliseconds) = 0;
    virtual FT_STATUS SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                             std::uint8_t parity) = 0;
    virtual FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual FT_STATUS SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) = 0;
    virtual FT_STATUS SetBaudRate(std::uint32_t baudRate) = 0;
    virtual FT_STATUS Purge(std::uint32_t mask) = 0;
    virtual FT_STATUS Write(const std::uint8_t* data, std::uint32_t count,
                            std::uint32_t* written) = 0;
    // Waits for count bytes until the read time-out has passed on AfxClock().
    virtual FT_STATUS Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received) = 0;
    virtual FT_STATUS QueueStatus(std::uint32_t* queued) = 0;
    virtual FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) = 0;

    // EEPROM programming, port cycling and the user area are optional.
    virtual FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA& data);
    virtual FT_STATUS CyclePort();
    virtual FT_STATUS UserAreaSize(std::uint32_t* size);
    virtual FT_STATUS WriteUserArea(const std::uint8_t* data, std::uint32_t length);
    virtual FT_STATUS ReadUserArea(std::uint8_t* buffer, std::uint32_t length,
                                   std::uint32_t* bytesRead);
};

class IBridgeBackend {
public:
    virtual ~IBridgeBackend() = default;

    // Looks for bridges and remembers them for the calls below.
    virtual FT_STATUS CreateDeviceInfoList(std::uint32_t* count) = 0;
    virtual FT_STATUS GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) = 0;
    virtual FT_STATUS Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) = 0;
    virtual FT_STATUS OpenBySerialNumber(const std::string& serialNumber,
                                         std::unique_ptr<IBridgeDevice>& device) = 0;
};
