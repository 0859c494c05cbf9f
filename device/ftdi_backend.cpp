/*
 * Finds FTDI bridges through an IFtdiLibrary and lets a caller configure, read, write and
 * reprogram one, turning library results into FT_STATUS codes and messages for the user.
 * CFtdiBackend keeps the last bus listing; opening by index or by serial number ends in OpenFound,
 * which hands the opened context to a new CFtdiDevice. From then on the device works without the
 * backend, since it owns the context and a copy of the listed strings. Received bytes pass through
 * one buffer that QueueStatus fills and Read empties first.
 */
#include "device/ftdi_backend.h"

#include <libusb.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "device/receive_buffer.h"
#include "framework/clock.h"
#include "framework/log.h"

namespace {

constexpr std::size_t kReceiveBufferSize = 16384;

const char* const kUdevRuleAdvice =
    "Install the udev rule 70-wqd-ftdi.rules (the WQD package does; by hand, copy "
    "contrib/70-wqd-ftdi.rules into /etc/udev/rules.d/ and run 'sudo udevadm control "
    "--reload'), then plug the bridge in again.";

// The longest path, /dev/bus/usb/255/255, has 20 characters and a terminator, so the buffer holds
// any 8-bit bus and address.
std::string UsbNodePath(const FtdiBusDevice& bridge) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", bridge.bus, bridge.address);
    return path;
}

// "FTDI USB bridge A800c6Jg (/dev/bus/usb/001/004)"
std::string BridgeName(const FtdiBusDevice& bridge) {
    std::string name = "FTDI USB bridge ";
    if (!bridge.strings.serialNumber.empty()) {
        name += bridge.strings.serialNumber + " ";
    }
    return name + "(" + UsbNodePath(bridge) + ")";
}

// Expects a libusb error code, not a raw libftdi result. The library's own text is used only in
// the default branch, where the code alone does not tell the user the cause.
std::string OpenFailureDetail(const FtdiBusDevice& bridge, int status, const std::string& error) {
    switch (status) {
        case LIBUSB_ERROR_ACCESS:
            return "Permission denied opening the " + BridgeName(bridge) + ". " + kUdevRuleAdvice;
        case LIBUSB_ERROR_BUSY:
            return "The " + BridgeName(bridge) + " is busy: another program is using it.";
        case LIBUSB_ERROR_NO_DEVICE:
            return "The " + BridgeName(bridge) + " is gone (unplugged).";
        default:
            return "Cannot open the " + BridgeName(bridge) + ": " + error + ".";
    }
}

// One open bridge. Destroying it destroys the context, which closes the bridge.
class CFtdiDevice : public IBridgeDevice {
public:
    CFtdiDevice(std::unique_ptr<IFtdiContext> ftdi, BridgeEepromStrings listed)
        : m_ftdi(std::move(ftdi)), m_listed(std::move(listed)), m_received(kReceiveBufferSize) {}

    FT_STATUS SetUSBParameters(std::uint32_t inSize, std::uint32_t outSize) override {
        return Check(m_ftdi->SetChunkSizes(inSize, outSize), FT_INVALID_PARAMETER);
    }

    FT_STATUS SetLatencyTimer(std::uint8_t milliseconds) override {
        return Check(m_ftdi->SetLatencyTimer(milliseconds), FT_INVALID_PARAMETER);
    }

    FT_STATUS SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                     std::uint8_t parity) override {
        // The real context casts parity to libftdi's enum without a check, so a value out of range
        // has to stop here.
        if (parity > FT_PARITY_SPACE) {
            return FT_INVALID_PARAMETER;
        }
        return Check(m_ftdi->SetLineProperty(wordLength, stopBits, parity), FT_IO_ERROR);
    }

    FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        // Read uses this value as the limit for a whole call, while the context applies the same
        // value to a single USB transfer.
        m_readTimeoutMs = readMs;
        m_ftdi->SetUsbTimeouts(static_cast<int>(readMs), static_cast<int>(writeMs));
        return FT_OK;
    }

    FT_STATUS SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override {
        // The real context treats a mode it does not know as no flow control, so without this
        // check a wrong mode would silently turn flow control off.
        if (mode != FT_FLOW_NONE && mode != FT_FLOW_RTS_CTS && mode != FT_FLOW_DTR_DSR &&
            mode != FT_FLOW_XON_XOFF) {
            return FT_INVALID_PARAMETER;
        }
        return Check(m_ftdi->SetFlowControl(mode, xon, xoff), FT_IO_ERROR);
    }

    FT_STATUS SetBaudRate(std::uint32_t baudRate) override {
        return Check(m_ftdi->SetBaudRate(static_cast<int>(baudRate)), FT_INVALID_BAUD_RATE);
    }

    // Received bytes can wait in two places, so a receive purge empties m_received as well as the
    // bridge; otherwise the next Read would still return old bytes. Results are joined with |,
    // which keeps the sign bit: 0 | -1 is -1, so one failure is enough to fail the call. A mask
    // with neither bit set does nothing and succeeds.
    FT_STATUS Purge(std::uint32_t mask) override {
        int result = 0;
        if (mask & FT_PURGE_RX) {
            m_received.Clear();
            result |= m_ftdi->PurgeReceive();
        }
        if (mask & FT_PURGE_TX) {
            result |= m_ftdi->PurgeTransmit();
        }
        return Check(result, FT_IO_ERROR);
    }

    FT_STATUS Write(const std::uint8_t* data, std::uint32_t count,
                    std::uint32_t* written) override {
        // A short write is still FT_OK, so the caller has to compare written with count. On
        // failure written is 0.
        const int n = m_ftdi->Write(data, static_cast<int>(count));
        *written = n > 0 ? static_cast<std::uint32_t>(n) : 0;
        return Check(n, FT_IO_ERROR);
    }

    // A USB read returns with nothing as soon as the latency timer expires,
    // so the read time-out is kept here, against the clock.
    FT_STATUS Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received) override {
        // Bytes that QueueStatus buffered arrived before anything still in the bridge, so they go
        // out first to keep the order.
        std::uint32_t got = m_received.Take(buffer, count);
        const std::uint64_t deadline = AfxClock().NowMs() + m_readTimeoutMs;
        while (got < count) {
            const int n = m_ftdi->Read(buffer + got, static_cast<int>(count - got));
            if (n < 0) {
                *received = got;
                // The bytes counted in received are already in the caller's buffer and cannot be
                // read again, so they are reported along with the failure.
                return Check(n, FT_IO_ERROR);
            }
            got += static_cast<std::uint32_t>(n);
            // The clock is checked after a transfer, so a time-out of 0 still makes one attempt.
            // Running out of time is not an error: with 10 bytes wanted, 4 buffered and nothing
            // more arriving, the call returns FT_OK with received set to 4.
            if (got < count && AfxClock().NowMs() >= deadline) {
                break;
            }
        }
        *received = got;
        return FT_OK;
    }

    // Asks the bridge for data only when the buffer is empty, so the count covers bytes already
    // fetched, and more may be waiting in the bridge. A count above 0 can be read without another
    // USB transfer.
    FT_STATUS QueueStatus(std::uint32_t* queued) override {
        if (m_received.Empty()) {
            const long n = m_received.Refill([this](std::uint8_t* data, std::size_t capacity) {
                return m_ftdi->Read(data, static_cast<int>(capacity));
            });
            if (n < 0) {
                return Check(static_cast<int>(n), FT_IO_ERROR);
            }
        }
        *queued = static_cast<std::uint32_t>(m_received.Size());
        return FT_OK;
    }

    // Only the serial number is read afresh; the other strings come from the listing made before
    // the bridge was opened.
    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override {
        BridgeEepromStrings strings = m_listed;
        std::string serialNumber;
        const int status = m_ftdi->ReadSerialDescriptor(serialNumber);
        // With the bridge gone the EEPROM could not be read either, so the fallback is skipped.
        if (status == LIBUSB_ERROR_NO_DEVICE) {
            return FT_IO_ERROR;
        }
        if (status < 0 || serialNumber.empty()) {
            // No serial string, or none that can be read: the EEPROM holds it.
            if (status < 0) {
                LogError(std::string("libusb: reading the serial number string: ") +
                         libusb_strerror(status));
            }
            // Both sources have to fail before the call does. A device that has no serial string
            // (status 0) and an unreadable EEPROM gives FT_OK with an empty serial number.
            if (!ReadEepromSerialNumber(serialNumber) && status < 0) {
                return FT_EEPROM_READ_FAILED;
            }
        }
        strings.serialNumber = serialNumber;
        strings.CopyTo(data);
        return FT_OK;
    }

    // Rewrites manufacturer, description and serial number in the EEPROM.
    FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA& data) override {
        BridgeEepromStrings strings;
        // The current strings are loaded before TakeFrom applies the caller's data to them, so
        // nothing is written when the EEPROM cannot be read.
        if (m_ftdi->ReadEepromStrings(strings) < 0) {
            return FT_EEPROM_READ_FAILED;
        }
        strings.TakeFrom(data);
        // Dropped before the write, so that even after a failed write the next fallback reads the
        // EEPROM again instead of returning the old number.
        m_eepromSerialNumber.reset();
        return m_ftdi->ProgramEepromStrings(strings) < 0 ? FT_EEPROM_WRITE_FAILED : FT_OK;
    }

    FT_STATUS CyclePort() override { return m_ftdi->ResetDevice() < 0 ? FT_IO_ERROR : FT_OK; }

private:
    // The serial number from the EEPROM, read once while open; false when the
    // EEPROM cannot be read.
    bool ReadEepromSerialNumber(std::string& serialNumber) {
        if (!m_eepromSerialNumber) {
            BridgeEepromStrings eeprom;
            if (m_ftdi->ReadEepromStrings(eeprom) < 0) {
                LogError("libftdi: reading the EEPROM: " + m_ftdi->ErrorText());
                return false;
            }
            m_eepromSerialNumber = eeprom.serialNumber;
            LogDebug("FTDI bridge: serial number \"" + eeprom.serialNumber + "\" from the EEPROM");
        }
        serialNumber = *m_eepromSerialNumber;
        return true;
    }

    // Maps a libftdi result to FT_STATUS; zero and positive results, such as byte counts, are
    // success. ErrorText describes the last libftdi call, so Check has to run before another one
    // is made.
    FT_STATUS Check(int result, FT_STATUS failure) {
        if (result >= 0) {
            return FT_OK;
        }
        const std::string error = m_ftdi->ErrorText();
        LogError("libftdi: " + error);
        SetBridgeErrorDetail("FTDI bridge: " + error);
        return failure;
    }

    std::unique_ptr<IFtdiContext> m_ftdi;
    BridgeEepromStrings m_listed;
    // Unset means not read yet, which differs from an empty string: an EEPROM without a serial
    // number is also remembered and not read again.
    std::optional<std::string> m_eepromSerialNumber;
    // In force for Read until SetTimeouts is called.
    std::uint32_t m_readTimeoutMs = 2000;
    CReceiveBuffer m_received;
};

}  // namespace

CFtdiBackend::CFtdiBackend() : CFtdiBackend(MakeLibftdiLibrary()) {}

CFtdiBackend::CFtdiBackend(std::unique_ptr<IFtdiLibrary> library) : m_library(std::move(library)) {}

CFtdiBackend::~CFtdiBackend() = default;

// Replaces the listing, so indexes from an earlier one may now name other bridges. m_listed is set
// even when listing fails, so GetDeviceInfo and Open do not list again by themselves.
void CFtdiBackend::Enumerate() {
    m_listed = true;
    if (const int status = m_library->ListBridges(m_found); status < 0) {
        LogError(std::string("libusb: listing the USB bus: ") + libusb_strerror(status));
        SetBridgeErrorDetail(std::string("The USB bus cannot be listed: ") +
                             libusb_strerror(status) + ".");
    }
    if (IsLogging(LogLevel::Debug)) {
        LogDebug("FTDI bridges found: " + std::to_string(m_found.size()));
    }
}

// A failed listing also returns FT_OK; the reason is in the bridge error detail.
FT_STATUS CFtdiBackend::CreateDeviceInfoList(std::uint32_t* count) {
    Enumerate();
    *count = static_cast<std::uint32_t>(m_found.size());
    return FT_OK;
}

FT_STATUS CFtdiBackend::GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) {
    if (!m_listed) {
        Enumerate();
    }
    if (index >= m_found.size()) {
        SetBridgeErrorDetail(m_found.empty() ? std::string("No FTDI USB bridge is attached.")
                                             : "Only " + std::to_string(m_found.size()) +
                                                   " FTDI USB bridge(s) attached.");
        return FT_DEVICE_NOT_FOUND;
    }
    const FtdiBusDevice& found = m_found[index];
    // Vendor in the high half, product in the low half: 0x0403 and 0x6001 give 0x04036001. The
    // location packs bus and address the same way, so bus 1, address 4 gives 0x0104.
    info.id = static_cast<std::uint32_t>(found.vendorId) << 16 | found.productId;
    info.locId = static_cast<std::uint32_t>(found.bus) << 8 | found.address;
    // Only usbfs means that a program holds the bridge. One bound to the kernel's serial driver
    // counts as free, because opening detaches that driver.
    info.flags = found.kernelDriver == "usbfs" ? FT_FLAGS_OPENED : 0;
    info.serialNumber = found.strings.serialNumber;
    info.description = found.strings.description;
    info.kernelDriver = found.kernelDriver;
    return FT_OK;
}

// Uses the listing as it stands, so the index means the same bridge that GetDeviceInfo described.
FT_STATUS CFtdiBackend::Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) {
    if (!m_listed) {
        Enumerate();
    }
    if (index >= m_found.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    return OpenFound(m_found[index], device);
}

FT_STATUS CFtdiBackend::OpenBySerialNumber(const std::string& serialNumber,
                                           std::unique_ptr<IBridgeDevice>& device) {
    // Lists again, so a bridge plugged in since the last listing is found. If two share a serial
    // number, the first listed is opened.
    Enumerate();
    for (const FtdiBusDevice& found : m_found) {
        if (found.strings.serialNumber == serialNumber) {
            return OpenFound(found, device);
        }
    }
    std::string attached;
    for (const FtdiBusDevice& found : m_found) {
        attached += (attached.empty() ? "" : ", ") + found.strings.serialNumber;
    }
    SetBridgeErrorDetail("No FTDI USB bridge with the serial number " + serialNumber +
                         " is attached" +
                         (m_found.empty() ? std::string(".") : " (attached: " + attached + ")."));
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS CFtdiBackend::OpenFound(const FtdiBusDevice& found,
                                  std::unique_ptr<IBridgeDevice>& device) {
    std::unique_ptr<IFtdiContext> context;
    std::string error;
    if (const int status = m_library->Open(found, context, error); status != 0) {
        LogError("libusb: opening " + UsbNodePath(found) + ": " + error);
        SetBridgeErrorDetail(OpenFailureDetail(found, status, error));
        return FT_DEVICE_NOT_OPENED;
    }
    // Reached only on success; on failure the caller's device pointer is left as it was.
    device = std::make_unique<CFtdiDevice>(std::move(context), found.strings);
    return FT_OK;
}
