// The FT_* calls: each checks its handle and hands the work to the backend or
// to the open device behind the handle.

#include "device/bridge.h"

#include <algorithm>
#include <memory>

#include "device/bridge_backend.h"
#include "device/bridge_error.h"
#include "device/bridge_registry.h"
#include "framework/log.h"

namespace {

// Runs call on the device behind handle, or answers FT_INVALID_HANDLE without running it. Only
// null is recognised as invalid; a handle already closed is not.
template <typename Call>
FT_STATUS OnDevice(FT_HANDLE handle, Call&& call) {
    return handle ? call(*handle) : FT_INVALID_HANDLE;
}

// Ends both ways of opening. On FT_OK the device leaves its unique_ptr and belongs to the caller
// until FT_Close; on a failure the handle is null and whatever the backend left in device is freed
// by the caller's unique_ptr.
FT_STATUS StoreOpened(FT_STATUS status, std::unique_ptr<IBridgeDevice>& device, FT_HANDLE* handle) {
    *handle = status == FT_OK ? device.release() : nullptr;
    // Only a handle really given out is counted, which balances the one count taken off in
    // FT_Close. InstallBridgeBackend refuses a new backend while the count is above zero.
    if (*handle) {
        CountBridgeHandleOpened();
    }
    // A backend that reports FT_OK without a device becomes FT_OTHER_ERROR, so FT_OK from an open
    // call guarantees a handle that is not null.
    return status == FT_OK && !*handle ? FT_OTHER_ERROR : status;
}

}  // namespace

void CopyBridgeString(char* buffer, int capacity, std::string_view text) {
    if (!buffer || capacity <= 0) {
        return;
    }
    // One char is kept back for the terminator: with a capacity of 16, a text of 20 chars is cut
    // to 15 and the zero goes to buffer[15].
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = '\0';
}

// The record carries no buffer sizes, so each buffer must have the full capacity of its kFt
// constant, even for a short string.
void BridgeEepromStrings::CopyTo(FT_PROGRAM_DATA& data) const {
    CopyBridgeString(data.Manufacturer, kFtManufacturerSize, manufacturer);
    CopyBridgeString(data.ManufacturerId, kFtManufacturerIdSize, manufacturerId);
    CopyBridgeString(data.Description, kFtDescriptionSize, description);
    CopyBridgeString(data.SerialNumber, kFtSerialNumberSize, serialNumber);
}

// Reads each string up to its terminating zero. An empty string replaces the field, unlike a null
// pointer.
void BridgeEepromStrings::TakeFrom(const FT_PROGRAM_DATA& data) {
    if (data.Manufacturer) {
        manufacturer = data.Manufacturer;
    }
    if (data.ManufacturerId) {
        manufacturerId = data.ManufacturerId;
    }
    if (data.Description) {
        description = data.Description;
    }
    if (data.SerialNumber) {
        serialNumber = data.SerialNumber;
    }
}

// The defaults of the optional operations: a backend that does not override them answers
// FT_NOT_SUPPORTED, and output arguments stay untouched.
FT_STATUS IBridgeDevice::ProgramEeprom(const FT_PROGRAM_DATA&) {
    return FT_NOT_SUPPORTED;
}
FT_STATUS IBridgeDevice::CyclePort() {
    return FT_NOT_SUPPORTED;
}
FT_STATUS IBridgeDevice::UserAreaSize(std::uint32_t*) {
    return FT_NOT_SUPPORTED;
}
FT_STATUS IBridgeDevice::WriteUserArea(const std::uint8_t*, std::uint32_t) {
    return FT_NOT_SUPPORTED;
}
FT_STATUS IBridgeDevice::ReadUserArea(std::uint8_t*, std::uint32_t, std::uint32_t*) {
    return FT_NOT_SUPPORTED;
}

FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* numDevices) {
    ClearBridgeErrorDetail();
    std::uint32_t count = 0;
    // The shared_ptr returned here lives until the call ends, so a backend replaced meanwhile is
    // not deleted under it. The local count lets the caller pass null and still gives the backend
    // a valid pointer.
    const FT_STATUS status = ActiveBridgeBackend()->CreateDeviceInfoList(&count);
    if (numDevices) {
        *numDevices = count;
    }
    return status;
}

FT_STATUS FT_GetDeviceInfoDetail(std::uint32_t index, std::uint32_t* flags, std::uint32_t* type,
                                 std::uint32_t* id, std::uint32_t* locId, char* serialNumber,
                                 char* description, FT_HANDLE* handle) {
    // The backend fills a local record first, so on a failure none of the caller's outputs has
    // been written.
    BridgeDeviceInfo info;
    const FT_STATUS status = ActiveBridgeBackend()->GetDeviceInfo(index, info);
    if (status != FT_OK) {
        return status;
    }
    if (flags) {
        *flags = info.flags;
    }
    if (type) {
        *type = info.type;
    }
    if (id) {
        *id = info.id;
    }
    if (locId) {
        *locId = info.locId;
    }
    CopyBridgeString(serialNumber, kFtSerialNumberSize, info.serialNumber);
    CopyBridgeString(description, kFtDescriptionSize, info.description);
    if (handle) {
        *handle = nullptr;
    }
    return FT_OK;
}

// Opens by position in the list. A refused argument returns before the error texts are cleared, so
// those of the previous attempt remain.
FT_STATUS FT_Open(int index, FT_HANDLE* handle) {
    if (!handle) {
        return FT_INVALID_PARAMETER;
    }
    *handle = nullptr;
    // Must come before the cast below, which would turn -1 into 4294967295.
    if (index < 0) {
        return FT_DEVICE_NOT_FOUND;
    }
    ClearBridgeErrorDetail();
    // The link failure belongs to the link opened last, so it is dropped before the backend can
    // note a new one.
    ClearLinkFailure();
    std::unique_ptr<IBridgeDevice> device;
    const FT_STATUS status = ActiveBridgeBackend()->Open(static_cast<std::uint32_t>(index), device);
    return StoreOpened(status, device, handle);
}

FT_STATUS FT_OpenEx(const char* arg, std::uint32_t flags, FT_HANDLE* handle) {
    if (!handle) {
        return FT_INVALID_PARAMETER;
    }
    *handle = nullptr;
    // The flags are compared as a whole, so FT_OPEN_BY_SERIAL_NUMBER combined with any other bit
    // is refused as well.
    if (!arg || flags != FT_OPEN_BY_SERIAL_NUMBER) {
        return FT_INVALID_PARAMETER;
    }
    ClearBridgeErrorDetail();
    ClearLinkFailure();
    std::unique_ptr<IBridgeDevice> device;
    const FT_STATUS status = ActiveBridgeBackend()->OpenBySerialNumber(arg, device);
    return StoreOpened(status, device, handle);
}

FT_STATUS FT_Close(FT_HANDLE handle) {
    if (!handle) {
        return FT_INVALID_HANDLE;
    }
    // The handle is the device itself, deleted through its virtual destructor. The count drops
    // only afterwards, so the backend cannot be replaced while the device is still being
    // destroyed.
    delete handle;
    CountBridgeHandleClosed();
    return FT_OK;
}

FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, std::uint32_t inTransferSize,
                              std::uint32_t outTransferSize) {
    return OnDevice(handle, [&](IBridgeDevice& d) {
        return d.SetUSBParameters(inTransferSize, outTransferSize);
    });
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, std::uint8_t milliseconds) {
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.SetLatencyTimer(milliseconds); });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, std::uint8_t wordLength,
                                    std::uint8_t stopBits, std::uint8_t parity) {
    return OnDevice(handle, [&](IBridgeDevice& d) {
        return d.SetDataCharacteristics(wordLength, stopBits, parity);
    });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, std::uint32_t readTimeoutMs,
                         std::uint32_t writeTimeoutMs) {
    return OnDevice(handle,
                    [&](IBridgeDevice& d) { return d.SetTimeouts(readTimeoutMs, writeTimeoutMs); });
}

FT_STATUS FT_SetFlowControl(FT_HANDLE handle, std::uint16_t flowControl, std::uint8_t xon,
                            std::uint8_t xoff) {
    return OnDevice(handle,
                    [&](IBridgeDevice& d) { return d.SetFlowControl(flowControl, xon, xoff); });
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, std::uint32_t baudRate) {
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.SetBaudRate(baudRate); });
}

FT_STATUS FT_Purge(FT_HANDLE handle, std::uint32_t mask) {
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.Purge(mask); });
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t count,
                   std::uint32_t* written) {
    // Counts into a local, so the device gets a valid pointer even when written is null, and a
    // call that never reaches the device reports 0 bytes.
    std::uint32_t moved = 0;
    const FT_STATUS status = OnDevice(handle, [&](IBridgeDevice& d) {
        // A null buffer is accepted only with a count of 0. The handle is checked first, so a null
        // handle with a null buffer gives FT_INVALID_HANDLE.
        return buffer || count == 0
                   ? d.Write(static_cast<const std::uint8_t*>(buffer), count, &moved)
                   : FT_INVALID_PARAMETER;
    });
    // Logged whatever the status, with the moved and the requested count: a write of 10 bytes that
    // stops after 4 passes 4 and 10.
    if (buffer) {
        LogWire("tx", static_cast<const std::uint8_t*>(buffer), moved, count);
    }
    if (written) {
        *written = moved;
    }
    return status;
}

FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, std::uint32_t count, std::uint32_t* received) {
    std::uint32_t moved = 0;
    const FT_STATUS status = OnDevice(handle, [&](IBridgeDevice& d) {
        return buffer || count == 0 ? d.Read(static_cast<std::uint8_t*>(buffer), count, &moved)
                                    : FT_INVALID_PARAMETER;
    });
    // Logging has to follow the read, since only then does the buffer hold the moved bytes. A
    // time-out with 3 of 8 bytes is FT_OK and passes 3 and 8.
    if (buffer) {
        LogWire("rx", static_cast<const std::uint8_t*>(buffer), moved, count);
    }
    if (received) {
        *received = moved;
    }
    return status;
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, std::uint32_t* queued) {
    if (!queued) {
        return FT_INVALID_PARAMETER;
    }
    *queued = 0;
    // The count was zeroed before the handle check, so a null handle leaves 0 there, not an old
    // value.
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.QueueStatus(queued); });
}

FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
    if (!data) {
        return FT_INVALID_PARAMETER;
    }
    // The caller points the record's strings at its own buffers before the call.
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.ReadEeprom(*data); });
}

FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
    if (!data) {
        return FT_INVALID_PARAMETER;
    }
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.ProgramEeprom(*data); });
}

FT_STATUS FT_CyclePort(FT_HANDLE handle) {
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.CyclePort(); });
}

FT_STATUS FT_EE_UASize(FT_HANDLE handle, std::uint32_t* size) {
    if (!size) {
        return FT_INVALID_PARAMETER;
    }
    // Unlike FT_GetQueueStatus, this does not zero the output first: after a null handle or
    // FT_NOT_SUPPORTED from the default, *size keeps its old value.
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.UserAreaSize(size); });
}

FT_STATUS FT_EE_UAWrite(FT_HANDLE handle, const unsigned char* data, std::uint32_t length) {
    // Checked before the handle, so null data with a length above 0 gives FT_INVALID_PARAMETER
    // even when the handle is null too.
    if (!data && length > 0) {
        return FT_INVALID_PARAMETER;
    }
    return OnDevice(handle, [&](IBridgeDevice& d) { return d.WriteUserArea(data, length); });
}

FT_STATUS FT_EE_UARead(FT_HANDLE handle, unsigned char* buffer, std::uint32_t length,
                       std::uint32_t* bytesRead) {
    std::uint32_t moved = 0;
    const FT_STATUS status = OnDevice(handle, [&](IBridgeDevice& d) {
        return buffer || length == 0 ? d.ReadUserArea(buffer, length, &moved)
                                     : FT_INVALID_PARAMETER;
    });
    // Set on failure as well: a device without a user area reports 0 bytes with FT_NOT_SUPPORTED.
    if (bytesRead) {
        *bytesRead = moved;
    }
    return status;
}
