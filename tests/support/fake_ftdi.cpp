/*
 * Simulates USB serial bridges in memory behind the library interfaces that CFtdiBackend uses,
 * with all timing taken from AfxClock. The bus owns the bridges, and an opened context works
 * directly on its bridge's state, which a test can therefore set or inspect while the connection
 * is open. Written bytes go to an attached instrument or return as delayed echoes; replies become
 * due in Deliver, queue in toSend and leave as packets through ReadTransfer. Contexts and the
 * library hold plain references, so they must not outlive the bridges and the bus.
 */
#include "tests/support/fake_ftdi.h"

#include <libusb.h>

#include <algorithm>
#include <cstdint>

#include "framework/clock.h"

namespace {

// Later than any clock time, so it drops out when ReadTransfer takes the minimum of its wake
// times.
constexpr std::uint64_t kNever = UINT64_MAX;
constexpr int kStatusBytes = 2;

}  // namespace

// Keeps m_later sorted by due time. upper_bound places new bytes behind those due at the same
// millisecond, and continuing from the inserted position keeps the bytes of one call in order.
void FakeBridge::SendAt(std::uint64_t atMs, const std::vector<std::uint8_t>& bytes) {
    auto at =
        std::upper_bound(m_later.begin(), m_later.end(), atMs,
                         [](std::uint64_t ms, const Later& later) { return ms < later.atMs; });
    for (std::uint8_t byte : bytes) {
        at = m_later.insert(at, Later{atMs, byte}) + 1;
    }
}

// Moves what is due by nowMs into toSend and returns when the next byte is due, or kNever. With an
// instrument attached, m_later is not consulted.
std::uint64_t FakeBridge::Deliver(std::uint64_t nowMs) {
    if (instrument) {
        instrument->Advance(nowMs);
        std::uint8_t byte = 0;
        while (instrument->Take(&byte, 1) == 1) {
            toSend.push_back(byte);
        }
        return instrument->NextDueMs().value_or(kNever);
    }
    while (!m_later.empty() && m_later.front().atMs <= nowMs) {
        toSend.push_back(m_later.front().value);
        m_later.pop_front();
    }
    return m_later.empty() ? kNever : m_later.front().atMs;
}

class FakeFtdiBus::Context : public IFtdiContext {
public:
    explicit Context(FakeBridge& bridge) : m_bridge(bridge) { m_bridge.isOpen = true; }
    ~Context() override { m_bridge.isOpen = false; }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    int SetChunkSizes(std::uint32_t, std::uint32_t) override { return 0; }
    int SetLatencyTimer(std::uint8_t milliseconds) override {
        m_bridge.latencyMs = milliseconds;
        return 0;
    }
    int SetLineProperty(std::uint8_t, std::uint8_t, std::uint8_t) override { return 0; }
    void SetUsbTimeouts(int, int) override {}
    int SetFlowControl(std::uint16_t, std::uint8_t, std::uint8_t) override { return 0; }
    int SetBaudRate(int) override { return 0; }
    int PurgeReceive() override {
        // Bytes already due must reach toSend before it is cleared, or they would turn up in the
        // next read; bytes due later survive the purge.
        m_bridge.Deliver(AfxClock().NowMs());
        m_bridge.toSend.clear();
        return 0;
    }
    int PurgeTransmit() override { return 0; }

    int Write(const std::uint8_t* data, int count) override {
        const std::uint64_t now = AfxClock().NowMs();
        if (Failing(now)) {
            return m_bridge.failure;
        }
        for (int i = 0; i < count; ++i) {
            m_bridge.received.push_back(data[i]);
            if (m_bridge.instrument) {
                m_bridge.instrument->Receive(data[i], now);
                continue;
            }
            // Counts over all bytes received by the bridge, not per call: with corruptEvery 3, the
            // 3rd, 6th and 9th echoes come back inverted, 0x0F as 0xF0.
            const bool corrupt =
                m_bridge.corruptEvery > 0 && m_bridge.received.size() % m_bridge.corruptEvery == 0;
            if (m_bridge.echo) {
                m_bridge.SendAt(now + m_bridge.echoDelayMs,
                                {corrupt ? static_cast<std::uint8_t>(~data[i]) : data[i]});
            }
        }
        return count;
    }

    int PacketSize() override { return m_bridge.packetSize; }

    // Fills the buffer packet by packet until a short packet, or too little room for another full
    // one, ends the transfer. With 64-byte packets and a 128-byte buffer, 70 held bytes leave as
    // 62 and then 8, giving 74 bytes with the status bytes. On timeout or failure, transferred
    // still counts the packets already copied.
    int ReadTransfer(std::uint8_t* buffer, int size, int timeoutMs, int& transferred) override {
        m_bridge.transferSizes.push_back(size);
        transferred = 0;
        IClock& clock = AfxClock();
        const std::uint64_t deadline = clock.NowMs() + static_cast<std::uint64_t>(timeoutMs);
        const int payload = m_bridge.packetSize - kStatusBytes;
        for (;;) {
            const std::uint64_t now = clock.NowMs();
            if (Failing(now)) {
                return m_bridge.failure;
            }
            const std::uint64_t nextArrival = m_bridge.Deliver(now);
            const int held = static_cast<int>(m_bridge.toSend.size());
            // True on a new context's first read, as m_latencyEndsMs starts at 0: unless the chip
            // is NakWhenIdle, an idle bridge then answers at once with a packet of status bytes
            // alone.
            const bool latencyOver = now >= m_latencyEndsMs;
            const bool sends =
                m_bridge.chip == FakeChip::NakWhenIdle ? held > 0 : held >= payload || latencyOver;
            if (sends) {
                const int n = std::min({held, payload, size - transferred - kStatusBytes});
                std::uint8_t* packet = buffer + transferred;
                packet[0] = m_bridge.modemStatus;
                packet[1] = m_bridge.lineStatus;
                std::copy_n(m_bridge.toSend.begin(), n, packet + kStatusBytes);
                m_bridge.toSend.erase(m_bridge.toSend.begin(), m_bridge.toSend.begin() + n);
                transferred += kStatusBytes + n;
                m_latencyEndsMs = now + m_bridge.latencyMs;
                if (n < payload || transferred + m_bridge.packetSize > size) {
                    return 0;
                }
                continue;
            }
            // Checked after sending, so bytes due exactly at the deadline are still delivered.
            if (now >= deadline) {
                return LIBUSB_ERROR_TIMEOUT;
            }
            std::uint64_t wake = std::min(deadline, nextArrival);
            if (m_bridge.chip == FakeChip::StatusWhenIdle) {
                wake = std::min(wake, m_latencyEndsMs);
            }
            if (m_bridge.failure != 0) {
                wake = std::min(wake, std::max(m_bridge.failureAtMs, now));
            }
            // Sleeps at least 1 ms, so the loop advances time even when the wake time is not after
            // now.
            clock.SleepMs(static_cast<unsigned>(std::max<std::uint64_t>(wake, now + 1) - now));
        }
    }

    int ReadSerialDescriptor(std::string& serialNumber) override {
        // A negative status leaves the caller's string untouched.
        if (m_bridge.descriptorStatus >= 0) {
            serialNumber = m_bridge.descriptorSerial;
        }
        return m_bridge.descriptorStatus;
    }

    int ReadEepromStrings(BridgeEepromStrings& strings) override {
        ++m_bridge.eepromReads;
        if (m_bridge.eepromStatus >= 0) {
            strings = m_bridge.eeprom;
        }
        return m_bridge.eepromStatus;
    }

    int ProgramEepromStrings(const BridgeEepromStrings& strings) override {
        // Changes only the stored EEPROM strings; the listed device strings and the descriptor's
        // serial number keep their values.
        m_bridge.eeprom = strings;
        return 0;
    }

    int ResetDevice() override { return 0; }
    std::string ErrorText() override { return "fake bridge failure"; }

private:
    bool Failing(std::uint64_t nowMs) const {
        return m_bridge.failure != 0 && nowMs >= m_bridge.failureAtMs;
    }

    FakeBridge& m_bridge;
    // When the latency timer that the last packet started runs out.
    std::uint64_t m_latencyEndsMs = 0;
};

class FakeFtdiBus::Library : public IFtdiLibrary {
public:
    explicit Library(FakeFtdiBus& bus) : m_bus(bus) {}

    int ListBridges(std::vector<FtdiBusDevice>& bridges) override {
        bridges.clear();
        for (const auto& bridge : m_bus.m_bridges) {
            bridges.push_back(bridge->device);
        }
        return 0;
    }

    int Open(const FtdiBusDevice& device, std::unique_ptr<IFtdiContext>& context,
             std::string& error) override {
        for (const auto& bridge : m_bus.m_bridges) {
            if (bridge->device.bus != device.bus || bridge->device.address != device.address) {
                continue;
            }
            // Counts attempts, including those that openResult makes fail.
            ++bridge->opens;
            if (bridge->openResult != 0) {
                error = libusb_strerror(bridge->openResult);
                return bridge->openResult;
            }
            context = std::make_unique<Context>(*bridge);
            return 0;
        }
        return LIBUSB_ERROR_NO_DEVICE;
    }

private:
    FakeFtdiBus& m_bus;
};

FakeFtdiBus::FakeFtdiBus()
    : m_backend(std::make_unique<CFtdiBackend>(std::make_unique<Library>(*this))) {}

FakeFtdiBus::~FakeFtdiBus() = default;

FakeBridge& FakeFtdiBus::Add(const std::string& serialNumber, const std::string& description) {
    auto bridge = std::make_unique<FakeBridge>();
    bridge->device.bus = 1;
    // Addresses start at 2 and follow the order of adding, so Open can tell bridges on the same
    // bus apart.
    bridge->device.address = static_cast<std::uint8_t>(m_bridges.size() + 2);
    bridge->device.vendorId = 0x0403;
    bridge->device.productId = 0x6001;
    bridge->device.strings.manufacturer = "FTDI";
    bridge->device.strings.description = description;
    bridge->device.strings.serialNumber = serialNumber;
    bridge->descriptorSerial = serialNumber;
    bridge->eeprom = bridge->device.strings;
    m_bridges.push_back(std::move(bridge));
    // The bridge is held by pointer, so this reference stays valid when further bridges are added.
    return *m_bridges.back();
}
