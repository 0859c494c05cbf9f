#pragma once
// The byte link to the instrument over its USB-serial bridge. One owner (the
// command that talks to the instrument) opens it, exchanges bytes in lock-step
// (a byte written, then the one byte that answers it read back) and closes it
// before returning.
//
// Silent mode (the default): short writes pass unnoticed, a byte that does not
// arrive within the 2000 ms read time-out, or a failed read, reads as 255, and
// a closed link sends nothing and reads 255. ReadFailed() tells the caller
// that a read since the open did not deliver all its bytes, so that a
// protocol can stop at the first missing byte instead of waiting out the
// time-out once per expected byte.
//
// Throwing mode (EnableExceptions): short transfers and the use of a closed
// link throw a LinkError.
//
// At the log level "debug" the port logs opening, closing and the serial
// number it read; at "wire" the bridge API logs every byte (device/bridge.h).

#include <cstdint>
#include <stop_token>
#include <string>

#include "device/bridge.h"

// How long an open waits once the bridge is configured, before it empties
// its queues and the link is used.
inline constexpr int kLinkSettleMs = 300;

// Raised in throwing mode, as a plain integer code.
enum LinkError : int {
    kLinkWriteError = 1,  // fewer bytes written than asked
    kLinkReadError = 2,   // fewer bytes read than asked
    kLinkNotOpen = 3,     // the link is not open
};

class CUsbPort {
public:
    CUsbPort();
    ~CUsbPort();
    CUsbPort(const CUsbPort&) = delete;
    CUsbPort& operator=(const CUsbPort&) = delete;

    // Opens the bridge with that device index and configures it: 0 = open;
    // 1 = no device with that index; 2 = the device exists but cannot be
    // opened (LastBridgeErrorDetail() says why). The third argument is not
    // used. An open link is closed first.
    int OpenByIndex(int deviceIndex, int baudRate, int unused);
    // Opens the bridge with that serial number: 0 = open, 1 = failed.
    int OpenBySerialNumber(const std::string& serialNumber, int baudRate, int unused);
    // Closes an open link; harmless on a closed one.
    void Close();

    // Writes one byte; then, when readBack is given, reads one byte into it.
    void WriteByte(unsigned char value, unsigned char* readBack);
    // One byte read within the read time-out; 255 when none came.
    int ReadByte();
    // Writes each character of text, each followed by reading one byte: into
    // readBack[i] when a buffer is given, else into a scratch byte.
    void WriteString(const char* text, char* readBack);
    // With readBack: WriteByte per byte; without: one write of the whole block.
    void WriteBlock(const unsigned char* data, int length, unsigned char* readBack);
    // One read of length bytes; returns its FT_STATUS (0 on a closed link).
    int ReadBlock(unsigned char* buffer, int length);
    // Reads bytes until terminator was stored or maxLength bytes were read and
    // terminates them with a zero (buffer holds maxLength + 1). Returns 0, or
    // -1 on a closed link (buffer then holds an empty string).
    int ReadLine(char* buffer, char terminator, int maxLength);
    // Bytes in the receive queue, or -1 when the query fails. Works on the
    // handle whether or not the link is open.
    int GetQueueStatus();
    // Discards what waits in both directions; returns 0.
    int Purge();
    void SetTimeouts(int readMs, int writeMs);
    // Sleeps on AfxClock(); a stop request ends the sleep early.
    void Wait(int milliseconds);

    // Lets a stop request cut the link's waits short, so that a run can stop
    // within a fraction of a second whatever the instrument does: a read that
    // still waits for its bytes gives up as a time-out would (ReadFailed()),
    // and the settle time of an open ends. Reads then wait in slices of
    // kStopSliceMs and look at the token between them; bytes that arrive go
    // on being read as before. Set it before the open to cover the open too.
    void SetStopToken(std::stop_token token);
    bool StopRequested() const { return m_stop.stop_requested(); }
    static constexpr std::uint32_t kStopSliceMs = 20;

    // True once a read since the open did not deliver all its bytes (time-out,
    // failed read or closed link).
    bool ReadFailed() const { return m_bReadFailed != 0; }
    // True once the bridge itself failed a call since the open: it was
    // unplugged or a transfer failed (LastLinkFailure() says which), as
    // opposed to a byte that did not come in time.
    bool LinkFailed() const { return m_bLinkFailed != 0; }
    void ClearReadFailure() {
        m_bReadFailed = 0;
        m_bLinkFailed = 0;
    }

    // EEPROM strings: 0 = read (the string is replaced), 1 = failed (untouched).
    int ReadSerialNumber(std::string& serialNumber);
    int ReadDescription(std::string& description);
    int ReadManufacturer(std::string& manufacturer, std::string& manufacturerId);
    // Programs EEPROM strings and cycles the port: 0 = done, 1 = failed.
    int ProgramDescription(const std::string& description);
    int ProgramSerialNumber(const std::string& serialNumber);
    int ProgramManufacturer(const std::string& manufacturer, const std::string& manufacturerId);
    // EEPROM user area: the size, or -1; 0, or -1.
    int GetUserAreaSize();
    int WriteUserArea(const unsigned char* data, int length);
    int ReadUserArea(unsigned char* buffer, int length);

    void EnableExceptions() { m_bThrowErrors = 1; }
    void DisableExceptions() { m_bThrowErrors = 0; }
    // 0 "Timeout", 1 "Write error", 2 "Read error", any other "Not specified".
    static std::string ErrorText(int code);

    // Kept for callers of an older interface: they do nothing and return 0.
    int NoOperation1(int) { return 0; }
    int NoOperation2(int) { return 0; }

    int m_nLastStatus = 0;          // FT_STATUS of the last EEPROM or user-area call
    FT_HANDLE m_hDevice = nullptr;  // null while closed
    int m_bOpen = 0;
    int m_bThrowErrors = 0;
    int m_bReadFailed = 0;
    int m_bLinkFailed = 0;

private:
    void Configure(int baudRate);
    // The bridge's time-outs: the read time-out, or one slice of it while a
    // stop token is set.
    void ApplyTimeouts();

    // At the log level "debug": what was not opened, and why.
    static void LogOpenFailure(const std::string& what);
    // True when open; on a closed link raises kLinkNotOpen in throwing mode.
    bool RequireOpen() const;
    // Reads count bytes and notes a shortfall.
    std::uint32_t ReadInto(unsigned char* buffer, std::uint32_t count, FT_STATUS* status);
    // Writes count bytes; notes a failure of the bridge. How many went out.
    std::uint32_t WriteOut(const unsigned char* data, std::uint32_t count);
    // Notes a call that the bridge failed.
    void NoteStatus(FT_STATUS status) { m_bLinkFailed |= status != FT_OK; }
    void WriteEach(const unsigned char* data, std::size_t length, unsigned char* readBack);

    // FT_EE_Read into a record whose strings are the given buffers.
    struct EepromBuffers;
    int ReadEeprom(EepromBuffers& buffers);
    template <typename Change>
    int ProgramEeprom(Change&& change);

    std::stop_token m_stop;
    std::uint32_t m_nReadTimeoutMs;
    std::uint32_t m_nWriteTimeoutMs;
};
