/*
 * Moves bytes to and from the instrument through the bridge API, and reads or programs the
 * bridge's EEPROM. Both opens close an earlier link first and end in Configure, which sets up the
 * line, lets it settle, empties the queues and only then marks the link open. Byte traffic funnels
 * into ReadInto and WriteOut, which note missing bytes and failed bridge calls in flags that stay
 * set until the next successful open or ClearReadFailure(). Their callers check for an open link
 * and, in throwing mode, turn shortfalls into exceptions. EEPROM calls bypass all this: they
 * report by return value and m_nLastStatus.
 */
#include "device/usbport.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/clock.h"
#include "framework/log.h"

namespace {
constexpr std::uint32_t kTransferSize = 16384;
// The bridge holds a partly filled packet back for this long before sending it to the host. In a
// lock-step exchange nearly each reply is a single byte, so this delay is paid per byte written.
constexpr std::uint8_t kLatencyMs = 1;
constexpr std::uint32_t kTimeoutMs = 2000;
}  // namespace

// An EEPROM record whose strings point to buffers of the sizes the bridge
// API expects.
struct CUsbPort::EepromBuffers {
    char manufacturer[kFtManufacturerSize] = {};
    char manufacturerId[kFtManufacturerIdSize] = {};
    char description[kFtDescriptionSize] = {};
    char serialNumber[kFtSerialNumberSize] = {};
    // The constructor sets only the signatures, the version and the string pointers; FT_EE_Read
    // supplies the rest, so use the record only after ReadEeprom returned 0.
    FT_PROGRAM_DATA data;

    EepromBuffers() {
        data.Signature1 = 0x00000000;
        data.Signature2 = 0xFFFFFFFF;
        data.Version = 2;
        data.Manufacturer = manufacturer;
        data.ManufacturerId = manufacturerId;
        data.Description = description;
        data.SerialNumber = serialNumber;
    }
    // data holds pointers into this object's own arrays, so a copy would still point into the
    // original.
    EepromBuffers(const EepromBuffers&) = delete;
    EepromBuffers& operator=(const EepromBuffers&) = delete;
};

CUsbPort::CUsbPort() : m_nReadTimeoutMs(kTimeoutMs), m_nWriteTimeoutMs(kTimeoutMs) {}

CUsbPort::~CUsbPort() {
    Close();
}

// Expects m_hDevice to be freshly opened. The time-outs go back to 2000 ms on each open, so values
// given to SetTimeouts before an open do not survive it; a stop token set earlier does, through
// ApplyTimeouts.
void CUsbPort::Configure(int baudRate) {
    FT_SetUSBParameters(m_hDevice, kTransferSize, kTransferSize);
    FT_SetLatencyTimer(m_hDevice, kLatencyMs);
    FT_SetDataCharacteristics(m_hDevice, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    m_nReadTimeoutMs = kTimeoutMs;
    m_nWriteTimeoutMs = kTimeoutMs;
    ApplyTimeouts();
    FT_SetFlowControl(m_hDevice, FT_FLOW_NONE, 0, 0);
    FT_SetBaudRate(m_hDevice, static_cast<std::uint32_t>(baudRate));
    // The purge has to follow this wait: bytes that arrive while the line settles would otherwise
    // be taken for the answer to the first command. A stop request ends the wait early, and the
    // open still completes.
    Wait(kLinkSettleMs);
    FT_Purge(m_hDevice, FT_PURGE_RX | FT_PURGE_TX);
    m_bOpen = 1;
    ClearReadFailure();
}

int CUsbPort::OpenByIndex(int deviceIndex, int baudRate, int) {
    // Closing first keeps an earlier handle from holding the bridge forever.
    Close();
    std::uint32_t numDevs = 0;
    // Builds the list that FT_GetDeviceInfoDetail looks the index up in, so it has to run first.
    FT_CreateDeviceInfoList(&numDevs);
    std::uint32_t flags = 0;
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t locId = 0;
    char serialNumber[kFtSerialNumberSize] = {};
    char description[kFtDescriptionSize] = {};
    FT_HANDLE handle = nullptr;
    const std::string what = "device index " + std::to_string(deviceIndex);
    // The sign test comes first because the index is cast to unsigned: -1 would become 4294967295.
    if (deviceIndex < 0 ||
        FT_GetDeviceInfoDetail(static_cast<std::uint32_t>(deviceIndex), &flags, &type, &id, &locId,
                               serialNumber, description, &handle) != FT_OK) {
        LogOpenFailure(what);
        return 1;
    }
    if (FT_Open(deviceIndex, &m_hDevice) != FT_OK) {
        LogOpenFailure(what);
        return 2;
    }
    Configure(baudRate);
    LogDebug("link: " + what + " (" + serialNumber + ", " + description + ") open at " +
             std::to_string(baudRate) + " baud");
    return 0;
}

int CUsbPort::OpenBySerialNumber(const std::string& serialNumber, int baudRate, int) {
    Close();
    const std::string what = "serial number " + serialNumber;
    if (FT_OpenEx(serialNumber.c_str(), FT_OPEN_BY_SERIAL_NUMBER, &m_hDevice) != FT_OK) {
        LogOpenFailure(what);
        return 1;
    }
    Configure(baudRate);
    LogDebug("link: " + what + " open at " + std::to_string(baudRate) + " baud");
    return 0;
}

void CUsbPort::LogOpenFailure(const std::string& what) {
    LogDebug("link: " + what + " not opened: " + LastBridgeErrorDetail());
}

// Leaves the failure flags, the time-outs and the stop token alone, so ReadFailed() and
// LinkFailed() can still be asked after closing. m_bOpen guards against closing a handle twice,
// which lets the destructor and both opens call this unconditionally.
void CUsbPort::Close() {
    if (m_bOpen) {
        LogDebug("link: closed");
        FT_Close(m_hDevice);
        m_hDevice = nullptr;
        m_bOpen = 0;
    }
}

bool CUsbPort::RequireOpen() const {
    if (!m_bOpen && m_bThrowErrors) {
        // What is thrown has the enum type LinkError, so a handler for int does not catch it.
        throw kLinkNotOpen;
    }
    return m_bOpen != 0;
}

// With a stop token, one FT_Read blocks for at most a slice: a 2000 ms time-out is handed to the
// bridge as 20 ms, and a 10 ms one stays 10 ms. ReadInto makes up the rest by repeating the read.
// Call this after any change to the time-outs or the token, or the two disagree.
void CUsbPort::ApplyTimeouts() {
    const std::uint32_t readMs =
        m_stop.stop_possible() ? std::min(m_nReadTimeoutMs, kStopSliceMs) : m_nReadTimeoutMs;
    FT_SetTimeouts(m_hDevice, readMs, m_nWriteTimeoutMs);
}

void CUsbPort::SetStopToken(std::stop_token token) {
    m_stop = std::move(token);
    // On a closed link there is no handle to set; Configure applies the token at the next open.
    if (m_bOpen) {
        ApplyTimeouts();
    }
}

std::uint32_t CUsbPort::ReadInto(unsigned char* buffer, std::uint32_t count, FT_STATUS* status) {
    std::uint32_t received = 0;
    FT_STATUS result = FT_Read(m_hDevice, buffer, count, &received);
    // Without a token the single read above has already waited the full time-out, so a shortfall
    // is final.
    if (m_stop.stop_possible() && received < count && result == FT_OK) {
        // Slices of the read time-out, until the bytes are in, the time-out
        // has passed or a stop was asked for.
        const std::uint64_t deadline =
            AfxClock().NowMs() + m_nReadTimeoutMs - std::min(m_nReadTimeoutMs, kStopSliceMs);
        // The first read used up one slice, so the deadline lies one slice short of the time-out:
        // with 2000 ms, 20 ms are spent and the loop may start further slices for 1980 ms. At a
        // time-out of 20 ms or less the deadline is already reached and no slice follows.
        while (received < count && result == FT_OK && !m_stop.stop_requested() &&
               AfxClock().NowMs() < deadline) {
            std::uint32_t more = 0;
            // Continues behind the bytes already received, so a reply arriving in pieces is
            // assembled in order.
            result = FT_Read(m_hDevice, buffer + received, count - received, &more);
            received += more;
        }
    }
    if (status) {
        *status = result;
    }
    // A time-out comes back as FT_OK with too few bytes. It therefore sets only m_bReadFailed
    // below, while a failed call also sets m_bLinkFailed; that is how callers tell a silent
    // instrument from a lost bridge.
    NoteStatus(result);
    if (received != count) {
        m_bReadFailed = 1;
    }
    return received;
}

std::uint32_t CUsbPort::WriteOut(const unsigned char* data, std::uint32_t count) {
    std::uint32_t written = 0;
    // Only a failed status is noted. A short write with FT_OK shows in the returned count alone,
    // which the callers check in throwing mode.
    NoteStatus(FT_Write(m_hDevice, data, count, &written));
    return written;
}

void CUsbPort::WriteByte(unsigned char value, unsigned char* readBack) {
    if (!RequireOpen()) {
        // A closed link counts as a failed read only if an answer was wanted; a plain write leaves
        // the flag as it was.
        m_bReadFailed |= readBack != nullptr;
        return;
    }
    const std::uint32_t written = WriteOut(&value, 1);
    if (m_bThrowErrors && written != 1) {
        throw kLinkWriteError;
    }
    if (readBack && ReadInto(readBack, 1, nullptr) != 1 && m_bThrowErrors) {
        throw kLinkReadError;
    }
}

int CUsbPort::ReadByte() {
    unsigned char byte = 0xFF;
    if (!RequireOpen()) {
        m_bReadFailed = 1;
        return byte;
    }
    if (ReadInto(&byte, 1, nullptr) != 1) {
        // Makes the result 255 whatever the failed read left behind. The instrument can also send
        // a real 255, so only ReadFailed() tells the two apart.
        byte = 0xFF;
        if (m_bThrowErrors) {
            throw kLinkReadError;
        }
    }
    return byte;
}

void CUsbPort::WriteEach(const unsigned char* data, std::size_t length, unsigned char* readBack) {
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char scratch = 0;
        // The scratch byte makes WriteByte fetch the answer even when the caller does not want it.
        // Passing null would leave the answers queued, and later reads would return them in place
        // of their own.
        WriteByte(data[i], readBack ? &readBack[i] : &scratch);
    }
}

void CUsbPort::WriteString(const char* text, char* readBack) {
    if (!text) {
        return;
    }
    if (!RequireOpen()) {
        // An empty text expects no answers, so it does not count as a failed read.
        m_bReadFailed |= text[0] != '\0';
        return;
    }
    WriteEach(reinterpret_cast<const unsigned char*>(text), std::strlen(text),
              reinterpret_cast<unsigned char*>(readBack));
}

void CUsbPort::WriteBlock(const unsigned char* data, int length, unsigned char* readBack) {
    if (!RequireOpen() || length <= 0) {
        return;
    }
    // The two branches differ on the wire: with a buffer, each byte waits for its answer before
    // the next goes out; without one, the block goes out in one call and any answers stay in the
    // receive queue.
    if (readBack) {
        WriteEach(data, static_cast<std::size_t>(length), readBack);
        return;
    }
    const std::uint32_t written = WriteOut(data, static_cast<std::uint32_t>(length));
    if (m_bThrowErrors && written != static_cast<std::uint32_t>(length)) {
        throw kLinkWriteError;
    }
}

int CUsbPort::ReadBlock(unsigned char* buffer, int length) {
    if (!RequireOpen()) {
        m_bReadFailed |= length > 0;
        return FT_OK;
    }
    if (length <= 0) {
        return FT_OK;
    }
    FT_STATUS status = FT_OK;
    const std::uint32_t count = static_cast<std::uint32_t>(length);
    if (ReadInto(buffer, count, &status) != count && m_bThrowErrors) {
        throw kLinkReadError;
    }
    // FT_OK does not mean the buffer was filled: a time-out returns it too, so check ReadFailed()
    // in silent mode.
    return static_cast<int>(status);
}

int CUsbPort::ReadLine(char* buffer, char terminator, int maxLength) {
    if (!RequireOpen()) {
        buffer[0] = '\0';
        return -1;
    }
    int stored = 0;
    while (stored < maxLength) {
        unsigned char byte = 0;
        // A byte that did not come ends the line: waiting out the time-out for
        // every byte still expected would only add 255s.
        if (ReadInto(&byte, 1, nullptr) != 1) {
            if (m_bThrowErrors) {
                throw kLinkReadError;
            }
            break;
        }
        // The terminator is stored as well. With maxLength 4 and the input "ab;" ended by ';', the
        // buffer holds "ab;" and the closing zero at index 3.
        buffer[stored++] = static_cast<char>(byte);
        if (static_cast<char>(byte) == terminator) {
            break;
        }
    }
    buffer[stored] = '\0';
    // Also returned when a missing byte cut the line short; ReadFailed() shows that.
    return 0;
}

int CUsbPort::GetQueueStatus() {
    std::uint32_t queued = 0;
    const FT_STATUS status = FT_GetQueueStatus(m_hDevice, &queued);
    // A query without a handle is not held against the bridge, so polling a closed link does not
    // set LinkFailed().
    if (m_hDevice) {
        NoteStatus(status);
    }
    return status == FT_OK ? static_cast<int>(queued) : -1;
}

int CUsbPort::Purge() {
    FT_Purge(m_hDevice, FT_PURGE_RX | FT_PURGE_TX);
    return 0;
}

void CUsbPort::SetTimeouts(int readMs, int writeMs) {
    m_nReadTimeoutMs = static_cast<std::uint32_t>(readMs);
    m_nWriteTimeoutMs = static_cast<std::uint32_t>(writeMs);
    ApplyTimeouts();
}

void CUsbPort::Wait(int milliseconds) {
    if (milliseconds > 0) {
        AfxClock().SleepUnlessStopped(static_cast<unsigned>(milliseconds), m_stop);
    }
}

int CUsbPort::ReadEeprom(EepromBuffers& buffers) {
    m_nLastStatus = static_cast<int>(FT_EE_Read(m_hDevice, &buffers.data));
    return m_nLastStatus == FT_OK ? 0 : 1;
}

// The string is assigned only after a successful read, so a failure leaves the caller's value as
// it was.
int CUsbPort::ReadSerialNumber(std::string& serialNumber) {
    EepromBuffers buffers;
    const bool log = IsLogging(LogLevel::Debug);
    if (ReadEeprom(buffers) != 0) {
        if (log) {
            LogDebug("link: serial number not read (status " + std::to_string(m_nLastStatus) + ")");
        }
        return 1;
    }
    serialNumber = buffers.serialNumber;
    if (log) {
        LogDebug("link: serial number \"" + serialNumber + "\"");
    }
    return 0;
}

int CUsbPort::ReadDescription(std::string& description) {
    EepromBuffers buffers;
    if (ReadEeprom(buffers) != 0) {
        return 1;
    }
    description = buffers.description;
    return 0;
}

int CUsbPort::ReadManufacturer(std::string& manufacturer, std::string& manufacturerId) {
    EepromBuffers buffers;
    if (ReadEeprom(buffers) != 0) {
        return 1;
    }
    manufacturer = buffers.manufacturer;
    manufacturerId = buffers.manufacturerId;
    return 0;
}

// Reads the whole record, lets change redirect some string pointers, and writes the whole record
// back, so the fields not changed keep their values. If the read fails, nothing is programmed.
template <typename Change>
int CUsbPort::ProgramEeprom(Change&& change) {
    EepromBuffers buffers;
    if (ReadEeprom(buffers) != 0) {
        return 1;
    }
    change(buffers.data);
    m_nLastStatus = static_cast<int>(FT_EE_Program(m_hDevice, &buffers.data));
    if (m_nLastStatus != FT_OK) {
        return 1;
    }
    // Cycling acts like unplugging and replugging the device, so that the host sees the new
    // strings. It is skipped when programming failed.
    FT_CyclePort(m_hDevice);
    return 0;
}

int CUsbPort::ProgramDescription(const std::string& description) {
    // The record needs a writable char pointer, hence the copy. It must outlive ProgramEeprom,
    // because the record refers to its characters while it is being programmed.
    std::string text = description;
    return ProgramEeprom([&](FT_PROGRAM_DATA& data) { data.Description = text.data(); });
}

int CUsbPort::ProgramSerialNumber(const std::string& serialNumber) {
    std::string text = serialNumber;
    return ProgramEeprom([&](FT_PROGRAM_DATA& data) { data.SerialNumber = text.data(); });
}

int CUsbPort::ProgramManufacturer(const std::string& manufacturer,
                                  const std::string& manufacturerId) {
    std::string name = manufacturer;
    std::string id = manufacturerId;
    return ProgramEeprom([&](FT_PROGRAM_DATA& data) {
        data.Manufacturer = name.data();
        data.ManufacturerId = id.data();
    });
}

int CUsbPort::GetUserAreaSize() {
    std::uint32_t size = 0;
    m_nLastStatus = static_cast<int>(FT_EE_UASize(m_hDevice, &size));
    return m_nLastStatus == FT_OK ? static_cast<int>(size) : -1;
}

int CUsbPort::WriteUserArea(const unsigned char* data, int length) {
    // Rejected before the cast to unsigned could turn a negative length into a huge one.
    // m_nLastStatus then still belongs to an earlier call.
    if (length < 0) {
        return -1;
    }
    m_nLastStatus =
        static_cast<int>(FT_EE_UAWrite(m_hDevice, data, static_cast<std::uint32_t>(length)));
    return m_nLastStatus == FT_OK ? 0 : -1;
}

int CUsbPort::ReadUserArea(unsigned char* buffer, int length) {
    if (length < 0) {
        return -1;
    }
    std::uint32_t bytesRead = 0;
    m_nLastStatus = static_cast<int>(
        FT_EE_UARead(m_hDevice, buffer, static_cast<std::uint32_t>(length), &bytesRead));
    return m_nLastStatus == FT_OK ? 0 : -1;
}

std::string CUsbPort::ErrorText(int code) {
    // Codes 1 and 2 match kLinkWriteError and kLinkReadError, so these cases have to change along
    // with the enum.
    switch (code) {
        case 0:
            return "Timeout";
        case 1:
            return "Write error";
        case 2:
            return "Read error";
        default:
            return "Not specified";
    }
}
