/*
 * Plays the bridge driver for the simulated instrument inside the process. The backend owns the
 * instrument, the EEPROM strings, the user area and the link settings; a device handle holds only
 * references to them, so their contents outlast a handle and the backend must outlive it. Bytes
 * written go straight into the instrument, whose answers collect in its output queue until a read
 * takes them. Time moves on only when a call passes the clock's time to the instrument, so timed
 * bytes appear during a write, read or queue query.
 */
#include "device/sim/sim_backend.h"

#include <algorithm>
#include <utility>

#include "framework/clock.h"

namespace {
constexpr std::uint32_t kSimUserAreaSize = 64;
constexpr std::uint32_t kSimDeviceId = 0x04036001;  // vendor 0403, product 6001
}  // namespace

// The handle Open() gives out. Its lifetime is the open state: the constructor marks the backend
// open and the destructor frees it for the next handle.
class CSimDevice : public IBridgeDevice {
public:
    explicit CSimDevice(CSimBackend& backend)
        : m_backend(backend), m_sim(backend.m_instrument), m_settings(backend.m_settings) {
        m_backend.m_open = true;
    }
    ~CSimDevice() override { m_backend.m_open = false; }
    CSimDevice(const CSimDevice&) = delete;
    CSimDevice& operator=(const CSimDevice&) = delete;

    // Transfer sizes, like the other line settings below, are only recorded for LinkSettings(); in
    // this class just the read time-out changes how a call behaves.
    FT_STATUS SetUSBParameters(std::uint32_t inSize, std::uint32_t outSize) override {
        return IfPresent([&] {
            m_settings.inTransferSize = inSize;
            m_settings.outTransferSize = outSize;
        });
    }
    FT_STATUS SetLatencyTimer(std::uint8_t milliseconds) override {
        return IfPresent([&] { m_settings.latencyMs = milliseconds; });
    }
    FT_STATUS SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                     std::uint8_t parity) override {
        return IfPresent([&] {
            m_settings.wordLength = wordLength;
            m_settings.stopBits = stopBits;
            m_settings.parity = parity;
        });
    }
    FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        return IfPresent([&] {
            m_settings.readTimeoutMs = readMs;
            m_settings.writeTimeoutMs = writeMs;
        });
    }
    // Only the mode is kept; the last two arguments are ignored.
    FT_STATUS SetFlowControl(std::uint16_t mode, std::uint8_t, std::uint8_t) override {
        return IfPresent([&] { m_settings.flowControl = mode; });
    }
    FT_STATUS SetBaudRate(std::uint32_t baudRate) override {
        return IfPresent([&] { m_settings.baudRate = baudRate; });
    }
    FT_STATUS Purge(std::uint32_t mask) override {
        return IfPresent([&] {
            // Counts each purge while the bridge is present, whatever the mask. There is no
            // transmit side to clear, since Write() hands its bytes over at once.
            ++m_settings.purges;
            if (mask & FT_PURGE_RX) {
                m_sim.DiscardPending();
            }
        });
    }

    // Gives the instrument one byte at a time, each with the current time. The byte that makes the
    // instrument vanish still counts as written: if it vanishes after 3 bytes, a write of 5
    // reports 3 and fails, while a write of exactly 3 succeeds and the next call fails.
    FT_STATUS Write(const std::uint8_t* data, std::uint32_t count,
                    std::uint32_t* written) override {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (m_sim.Vanished()) {
                *written = i;
                return Gone();
            }
            m_sim.Receive(data[i], AfxClock().NowMs());
        }
        *written = count;
        return FT_OK;
    }

    // Returns FT_OK on a time-out too, with fewer bytes in received, so the caller must compare
    // the counts. A count of 0 returns without sleeping.
    FT_STATUS Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received) override {
        IClock& clock = AfxClock();
        std::uint64_t now = clock.NowMs();
        const std::uint64_t deadline = now + m_settings.readTimeoutMs;
        std::uint32_t got = 0;
        for (;;) {
            // Checked on every round, because the bridge can be unplugged by a clock alarm during
            // the sleep below; bytes already taken are still reported.
            if (m_sim.Vanished()) {
                *received = got;
                return Gone();
            }
            // Must come before Take(), so that bytes due by now are in the queue. It also runs
            // once when the time-out is 0, which makes such a read a plain poll.
            m_sim.Advance(now);
            got += static_cast<std::uint32_t>(m_sim.Take(buffer + got, count - got));
            if (got == count || now >= deadline) {
                *received = got;
                return FT_OK;
            }
            // Nothing else can arrive before the end byte, a late read-out
            // tail or the deadline.
            std::uint64_t wake = deadline;
            if (const auto due = m_sim.NextDueMs(); due && *due < wake) {
                // At least 1 ms ahead, so that the loop always moves on. With now 100, deadline
                // 2100 and a byte due at 350, it sleeps 250 ms, then looks again.
                wake = std::max(*due, now + 1);
            }
            clock.SleepMs(static_cast<unsigned>(wake - now));
            now = clock.NowMs();
        }
    }

    FT_STATUS QueueStatus(std::uint32_t* queued) override {
        if (m_sim.Vanished()) {
            return Gone();
        }
        IClock& clock = AfxClock();
        m_sim.Advance(clock.NowMs());
        if (m_sim.Pending() == 0) {
            clock.SleepMs(1);
            // The sleep may have reached the time of the end byte or the tail, so the instrument
            // is advanced again before counting.
            m_sim.Advance(clock.NowMs());
        }
        *queued = static_cast<std::uint32_t>(m_sim.Pending());
        return FT_OK;
    }

    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override {
        return IfPresent([&] { m_backend.m_eeprom.CopyTo(data); });
    }
    FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA& data) override {
        return IfPresent([&] { m_backend.m_eeprom.TakeFrom(data); });
    }
    FT_STATUS CyclePort() override {
        // Nothing to restart; the call only reports whether the bridge is present.
        return IfPresent([] {});
    }
    FT_STATUS UserAreaSize(std::uint32_t* size) override {
        return IfPresent([&] { *size = static_cast<std::uint32_t>(m_backend.m_userArea.size()); });
    }
    FT_STATUS WriteUserArea(const std::uint8_t* data, std::uint32_t length) override {
        // Tested before presence, so a length that is too large gives FT_INVALID_PARAMETER even
        // when the bridge has gone. A shorter write leaves the rest of the area as it was.
        if (length > m_backend.m_userArea.size()) {
            return FT_INVALID_PARAMETER;
        }
        return IfPresent([&] { std::copy_n(data, length, m_backend.m_userArea.begin()); });
    }
    FT_STATUS ReadUserArea(std::uint8_t* buffer, std::uint32_t length,
                           std::uint32_t* bytesRead) override {
        if (length > m_backend.m_userArea.size()) {
            return FT_INVALID_PARAMETER;
        }
        return IfPresent([&] {
            std::copy_n(m_backend.m_userArea.begin(), length, buffer);
            *bytesRead = length;
        });
    }

private:
    // What every call answers once the instrument has vanished: it went as
    // an unplugged bridge does.
    FT_STATUS Gone() {
        NoteBridgeGone(m_backend.m_eeprom.serialNumber, "of the simulated instrument");
        return FT_IO_ERROR;
    }

    // Runs an operation unless the bridge has gone.
    template <typename Operation>
    FT_STATUS IfPresent(Operation&& operation) {
        // The operation does not run at all on a vanished bridge, so settings, EEPROM and user
        // area keep their last values.
        if (m_sim.Vanished()) {
            return Gone();
        }
        operation();
        return FT_OK;
    }

    CSimBackend& m_backend;
    CSimInstrument& m_sim;
    SimLinkSettings& m_settings;
};

CSimBackend::CSimBackend(SimConfig config)
    : m_instrument(std::move(config)), m_userArea(kSimUserAreaSize, 0) {
    m_eeprom.manufacturer = "WQD";
    m_eeprom.manufacturerId = "WQ";
    m_eeprom.description = "WQD simulated instrument";
    // Read back from the instrument because config has been moved from by now.
    m_eeprom.serialNumber = m_instrument.Config().serialNumber;
}

CSimBackend::~CSimBackend() = default;

// A bridge that is already open is still counted; only opening it again is refused.
FT_STATUS CSimBackend::CreateDeviceInfoList(std::uint32_t* count) {
    *count = m_instrument.Vanished() ? 0 : 1;
    return FT_OK;
}

FT_STATUS CSimBackend::GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) {
    if (m_instrument.Vanished()) {
        SetBridgeErrorDetail("The simulated instrument is gone.");
        return FT_DEVICE_NOT_FOUND;
    }
    if (index != 0) {
        SetBridgeErrorDetail("The simulated instrument is device index 0 only.");
        return FT_DEVICE_NOT_FOUND;
    }
    info.id = kSimDeviceId;
    info.serialNumber = m_eeprom.serialNumber;
    info.description = m_eeprom.description;
    return FT_OK;
}

FT_STATUS CSimBackend::Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) {
    if (index != 0 || m_instrument.Vanished()) {
        return FT_DEVICE_NOT_FOUND;
    }
    return OpenDevice(device);
}

FT_STATUS CSimBackend::OpenBySerialNumber(const std::string& serialNumber,
                                          std::unique_ptr<IBridgeDevice>& device) {
    // Compares with the EEPROM string, not the config, so a serial number changed through Eeprom()
    // applies to the next open.
    if (serialNumber != m_eeprom.serialNumber || m_instrument.Vanished()) {
        return FT_DEVICE_NOT_FOUND;
    }
    return OpenDevice(device);
}

FT_STATUS CSimBackend::OpenDevice(std::unique_ptr<IBridgeDevice>& device) {
    // Refuses a second handle, since two would share one output queue and the first one destroyed
    // would clear m_open under the other.
    if (m_open) {
        SetBridgeErrorDetail("The simulated instrument is busy: it is already open.");
        return FT_DEVICE_NOT_OPENED;
    }
    device = std::make_unique<CSimDevice>(*this);
    return FT_OK;
}
