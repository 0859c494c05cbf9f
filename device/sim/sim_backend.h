#pragma once
// The bridge backend of the simulated instrument inside the process ("sim").
// One bridge at device index 0 with the instrument behind it; one handle at a
// time. All waiting goes through AfxClock(), so under a VirtualClock a test
// runs whole sequences without waiting:
// - a read waits until its bytes are there or its time-out has passed, by
//   sleeping on the clock up to the next thing that can happen (the end byte
//   or the deadline); a read that times out costs exactly the time-out;
// - a queue query that finds nothing waiting sleeps 1 ms first, like a USB
//   round trip, so that a host polling in a loop sees time pass;
// - once the instrument has vanished, every call fails with FT_IO_ERROR and
//   enumeration finds no bridge. Plugged in again (Plug), the bridge is found
//   and opened as a new one; a handle opened before stays dead.
//
// Usage in a test:
//   VirtualClock clock;  ScopedClock useClock(clock);
//   CSimBackend sim(SimConfig{.strict = true});
//   ScopedBridgeBackend useSim(sim);
//   ... CUsbPort port; port.OpenByIndex(0, 1500000, 8); ...
//   sim.Instrument().Sequence(), .Received(), .Sent(), .ProtocolError()

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/bridge_backend.h"
#include "device/sim/sim_instrument.h"

// How the host configured the simulated bridge; the last value of each call.
struct SimLinkSettings {
    std::uint32_t baudRate = 0;
    std::uint32_t inTransferSize = 0;
    std::uint32_t outTransferSize = 0;
    int latencyMs = -1;
    int wordLength = -1;
    int stopBits = -1;
    int parity = -1;
    int flowControl = -1;
    std::uint32_t readTimeoutMs = 2000;
    std::uint32_t writeTimeoutMs = 2000;
    int purges = 0;  // FT_Purge calls
};

class CSimBackend : public IBridgeBackend {
public:
    explicit CSimBackend(SimConfig config = {});
    ~CSimBackend() override;

    CSimInstrument& Instrument() { return m_instrument; }
    const CSimInstrument& Instrument() const { return m_instrument; }
    // The bridge's EEPROM strings; the serial number comes from the config.
    BridgeEepromStrings& Eeprom() { return m_eeprom; }
    std::vector<std::uint8_t>& UserArea() { return m_userArea; }
    const SimLinkSettings& LinkSettings() const { return m_settings; }
    bool IsOpen() const { return m_open; }

    // The bridge pulled out now, and plugged in again (the instrument idle).
    // From the thread that uses the bridge, such as a clock's alarm there.
    void Unplug() { m_instrument.Unplug(); }
    void Plug();

    FT_STATUS CreateDeviceInfoList(std::uint32_t* count) override;
    FT_STATUS GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) override;
    FT_STATUS Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) override;
    FT_STATUS OpenBySerialNumber(const std::string& serialNumber,
                                 std::unique_ptr<IBridgeDevice>& device) override;

private:
    friend class CSimDevice;
    FT_STATUS OpenDevice(std::unique_ptr<IBridgeDevice>& device);

    CSimInstrument m_instrument;
    BridgeEepromStrings m_eeprom;
    std::vector<std::uint8_t> m_userArea;
    SimLinkSettings m_settings;
    bool m_open = false;
    // How many times the bridge was plugged in again: a handle opened before
    // the last time is dead.
    int m_plugs = 0;
};
