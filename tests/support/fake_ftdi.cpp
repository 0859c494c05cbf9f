/*
 * Plays FTDI bridges in memory so that a CFtdiBackend can run without hardware. Add puts a bridge
 * on the bus, the backend lists and opens bridges through Library, and Open hands out a Context
 * that works directly on the FakeBridge. Tests steer and watch the link through that bridge's
 * fields: written bytes gather in received, bytes to be read wait in toSend, and the status fields
 * make calls fail. Library and Context hold plain references, so the bus must outlive both.
 */
#include "tests/support/fake_ftdi.h"

#include <libusb.h>

#include <algorithm>

#include "framework/clock.h"

class FakeFtdiBus::Context : public IFtdiContext {
public:
    // isOpen follows the lifetime of the context, which is why copying is ruled out: a destroyed
    // copy would mark a bridge closed that is still in use.
    explicit Context(FakeBridge& bridge) : m_bridge(bridge) { m_bridge.isOpen = true; }
    ~Context() override { m_bridge.isOpen = false; }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    int SetChunkSizes(std::uint32_t, std::uint32_t) override { return 0; }
    int SetLatencyTimer(std::uint8_t) override { return 0; }
    int SetLineProperty(std::uint8_t, std::uint8_t, std::uint8_t) override { return 0; }
    void SetUsbTimeouts(int, int) override {}
    int SetFlowControl(std::uint16_t, std::uint8_t, std::uint8_t) override { return 0; }
    int SetBaudRate(int) override { return 0; }
    int PurgeReceive() override {
        // Drops only what waits to be read; received stays for the test to inspect.
        m_bridge.toSend.clear();
        return 0;
    }
    int PurgeTransmit() override { return 0; }

    int Write(const std::uint8_t* data, int count) override {
        for (int i = 0; i < count; ++i) {
            m_bridge.received.push_back(data[i]);
            // Counts from 1 over all writes: with corruptEvery 3, bytes 3, 6 and 9 are echoed with
            // their bits inverted, while received keeps them intact. Testing for 0 first avoids a
            // division by zero.
            const bool corrupt =
                m_bridge.corruptEvery > 0 && m_bridge.received.size() % m_bridge.corruptEvery == 0;
            if (m_bridge.echo) {
                m_bridge.toSend.push_back(corrupt ? static_cast<std::uint8_t>(~data[i]) : data[i]);
            }
        }
        return count;
    }

    int Read(std::uint8_t* buffer, int count) override {
        if (m_bridge.toSend.empty()) {
            // Lets time pass on the program's clock, so a caller polling until a timeout gets
            // there; 0 means no data, not an error.
            AfxClock().SleepMs(1);
            return 0;
        }
        const int n = std::min(count, static_cast<int>(m_bridge.toSend.size()));
        std::copy_n(m_bridge.toSend.begin(), n, buffer);
        // The rest waits for the next call: with 5 bytes queued and count 3, reads give 3, then 2.
        m_bridge.toSend.erase(m_bridge.toSend.begin(), m_bridge.toSend.begin() + n);
        return n;
    }

    int ReadSerialDescriptor(std::string& serialNumber) override {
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
        // Changes the EEPROM copy only; the listed strings and the descriptor's serial number stay
        // as they were.
        m_bridge.eeprom = strings;
        return 0;
    }

    int ResetDevice() override { return 0; }
    std::string ErrorText() override { return "fake bridge failure"; }

private:
    FakeBridge& m_bridge;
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
            // Bus and address identify a bridge, so two may share a serial number.
            if (bridge->device.bus != device.bus || bridge->device.address != device.address) {
                continue;
            }
            // Counted before the result is looked at, so failed attempts are included.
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

// Library merely stores the reference here, so it does not matter that the bus is still under
// construction.
FakeFtdiBus::FakeFtdiBus()
    : m_backend(std::make_unique<CFtdiBackend>(std::make_unique<Library>(*this))) {}

FakeFtdiBus::~FakeFtdiBus() = default;

FakeBridge& FakeFtdiBus::Add(const std::string& serialNumber, const std::string& description) {
    auto bridge = std::make_unique<FakeBridge>();
    bridge->device.bus = 1;
    // Addresses run 2, 3, 4 and so on, which keeps bridges on bus 1 apart.
    bridge->device.address = static_cast<std::uint8_t>(m_bridges.size() + 2);
    bridge->device.vendorId = 0x0403;
    bridge->device.productId = 0x6001;
    bridge->device.strings.manufacturer = "FTDI";
    bridge->device.strings.description = description;
    bridge->device.strings.serialNumber = serialNumber;
    // Listing, descriptor and EEPROM each get their own copy, so a test can make them disagree.
    bridge->descriptorSerial = serialNumber;
    bridge->eeprom = bridge->device.strings;
    m_bridges.push_back(std::move(bridge));
    // The list holds pointers, so this reference stays valid when more bridges are added.
    return *m_bridges.back();
}
