#pragma once
// A fake USB bus of FTDI bridges behind the real FTDI backend: the backend's
// own logic (listing, choosing by serial number, the serial number's EEPROM
// fallback, the reasons an open fails, the receive buffer) runs unchanged
// over bridges whose answers the test sets. A bridge echoes what it is sent
// (TX wired to RX) unless told to stay silent. A read that finds nothing
// waits 1 ms on AfxClock(), like the bridge's latency timer.
//
//   FakeFtdiBus bus;
//   FakeBridge& first = bus.Add("FT1", "FT232R USB UART");
//   first.openResult = LIBUSB_ERROR_ACCESS;
//   ScopedBridgeBackend useBus(bus.Backend());

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "device/ftdi_backend.h"
#include "device/ftdi_library.h"

struct FakeBridge {
    FtdiBusDevice device;
    // What Open answers: 0 or a libusb error code.
    int openResult = 0;
    // What ReadSerialDescriptor answers; the serial served when it succeeds.
    int descriptorStatus = 0;
    std::string descriptorSerial;
    // What ReadEepromStrings answers; the strings served when it succeeds.
    int eepromStatus = 0;
    BridgeEepromStrings eeprom;
    bool echo = true;
    // When not 0, every corruptEvery-th byte echoed comes back with its bits flipped.
    int corruptEvery = 0;

    // Seen by the bridge.
    int opens = 0;
    int eepromReads = 0;
    bool isOpen = false;
    std::vector<std::uint8_t> received;
    std::deque<std::uint8_t> toSend;
};

class FakeFtdiBus {
public:
    FakeFtdiBus();
    ~FakeFtdiBus();
    FakeFtdiBus(const FakeFtdiBus&) = delete;
    FakeFtdiBus& operator=(const FakeFtdiBus&) = delete;

    // A bridge at the next address whose descriptors give serialNumber.
    FakeBridge& Add(const std::string& serialNumber, const std::string& description);
    FakeBridge& Bridge(std::size_t index) { return *m_bridges.at(index); }

    // The FTDI backend over this bus.
    CFtdiBackend& Backend() { return *m_backend; }

private:
    class Library;
    class Context;

    std::vector<std::unique_ptr<FakeBridge>> m_bridges;
    std::unique_ptr<CFtdiBackend> m_backend;
};
