#pragma once
// A fake USB bus of FTDI bridges behind the real FTDI backend: the backend's
// own logic (listing, choosing by serial number, the serial number's EEPROM
// fallback, the reasons an open fails, the reads, what a lost bridge says)
// runs unchanged over bridges whose answers the test sets. A bridge echoes
// what it is sent (TX wired to RX) unless told to stay silent.
//
// Reads are USB bulk transfers of whole packets, each beginning with the
// chip's two status bytes, in time on AfxClock(). A chip sends a packet as
// soon as it holds a packet's worth of data; with less, how it behaves is
// the bridge's FakeChip:
// - StatusWhenIdle, as a real chip does: it sends what it holds, or its
//   status bytes alone when it holds nothing, once its latency timer has run
//   since the last packet;
// - NakWhenIdle, as QEMU's emulated chip does: it sends what it holds at
//   once, and when it holds nothing it answers nothing until data comes; the
//   transfer times out (LIBUSB_ERROR_TIMEOUT) with what it moved.
// A packet shorter than the packet size, or a full transfer, completes it.
// With a simulated instrument behind it, the bridge carries the instrument's
// bytes instead of echoing.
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
#include "device/sim/sim_instrument.h"

enum class FakeChip { StatusWhenIdle, NakWhenIdle };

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
    // The echo of a byte comes this much later.
    unsigned echoDelayMs = 0;
    // Not owned; when set, the bridge's far side.
    CSimInstrument* instrument = nullptr;
    FakeChip chip = FakeChip::StatusWhenIdle;
    int packetSize = 64;
    // The status bytes that begin every packet.
    std::uint8_t modemStatus = 0x01;
    std::uint8_t lineStatus = 0x60;
    // From failureAtMs on, every transfer fails with this libusb error code
    // (LIBUSB_ERROR_NO_DEVICE: unplugged); 0 for none.
    int failure = 0;
    std::uint64_t failureAtMs = 0;

    // Bytes for the host: waiting in the chip, and coming later.
    std::deque<std::uint8_t> toSend;
    void SendAt(std::uint64_t atMs, const std::vector<std::uint8_t>& bytes);
    // Moves the bytes due at nowMs into toSend; when the next come, if any.
    std::uint64_t Deliver(std::uint64_t nowMs);

    // Seen by the bridge.
    int opens = 0;
    int eepromReads = 0;
    bool isOpen = false;
    std::vector<std::uint8_t> received;
    // The size of every read transfer asked for.
    std::vector<int> transferSizes;
    unsigned latencyMs = 16;

private:
    struct Later {
        std::uint64_t atMs;
        std::uint8_t value;
    };
    std::deque<Later> m_later;  // in the order they come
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
