#pragma once
// The libftdi and libusb calls behind the FTDI backend, as an interface: the
// real one (MakeLibftdiLibrary) talks to the USB bus; tests put a fake bridge
// behind the backend's own logic (listing, choosing by serial number, the
// serial number's fallback to the EEPROM, the reasons an open fails, the
// reads in USB packets and what a lost bridge says).
//
// Results are those of the libraries: 0 or more for success, a negative
// libftdi result or libusb error code (LIBUSB_ERROR_*) for failure.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/bridge_backend.h"

// Where an FTDI bridge sits on the bus, and what it tells without being opened.
struct FtdiBusDevice {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    BridgeEepromStrings strings;  // as the device's string descriptors give them
    // The driver bound to its interface: "ftdi_sio" (the kernel's serial
    // driver), "usbfs" (claimed by a program) or empty.
    std::string kernelDriver;
};

// One opened and claimed bridge (a libftdi context). Bytes move in USB bulk
// transfers of the context's own, so that every libusb result, the number of
// bytes a transfer moved before it timed out included, reaches the backend.
class IFtdiContext {
public:
    virtual ~IFtdiContext() = default;

    // The largest transfer in each direction.
    virtual int SetChunkSizes(std::uint32_t inSize, std::uint32_t outSize) = 0;
    virtual int SetLatencyTimer(std::uint8_t milliseconds) = 0;
    // FT_BITS_*, FT_STOP_BITS_*, FT_PARITY_* values.
    virtual int SetLineProperty(std::uint8_t wordLength, std::uint8_t stopBits,
                                std::uint8_t parity) = 0;
    virtual void SetUsbTimeouts(int readMs, int writeMs) = 0;
    // FT_FLOW_* values.
    virtual int SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) = 0;
    virtual int SetBaudRate(int baudRate) = 0;
    virtual int PurgeReceive() = 0;
    virtual int PurgeTransmit() = 0;
    // Bytes written (fewer when the write time-out passed), or a libusb error
    // code.
    virtual int Write(const std::uint8_t* data, int count) = 0;
    // The largest packet of the endpoint the bridge sends on: 64 bytes at
    // full speed, 512 at high speed.
    virtual int PacketSize() = 0;
    // One bulk transfer from the bridge into buffer, of at most size bytes (a
    // whole number of packets), waiting at most timeoutMs (1 or more) for it
    // to complete. Each packet begins with the chip's two status bytes. A
    // transfer completes with a packet shorter than PacketSize(), or when
    // size bytes came. 0 or a libusb error code (LIBUSB_ERROR_TIMEOUT when
    // the time ran out, LIBUSB_ERROR_NO_DEVICE once the bridge is gone);
    // transferred says what came in either case.
    virtual int ReadTransfer(std::uint8_t* buffer, int size, int timeoutMs, int& transferred) = 0;

    // The serial number string descriptor as the device serves it now; a
    // libusb error code when it cannot be read (LIBUSB_ERROR_NO_DEVICE once the
    // bridge is gone), and an empty string when the device has none.
    virtual int ReadSerialDescriptor(std::string& serialNumber) = 0;
    // The EEPROM read and decoded: its manufacturer, description and serial
    // number strings.
    virtual int ReadEepromStrings(BridgeEepromStrings& strings) = 0;
    // Rewrites the EEPROM with these strings (manufacturer id not kept).
    virtual int ProgramEepromStrings(const BridgeEepromStrings& strings) = 0;
    // Makes the bridge enumerate again.
    virtual int ResetDevice() = 0;

    // Why the last libftdi call failed.
    virtual std::string ErrorText() = 0;
};

class IFtdiLibrary {
public:
    virtual ~IFtdiLibrary() = default;

    // The FTDI bridges on the bus, in the USB library's order; a libusb error
    // code when the bus cannot be listed.
    virtual int ListBridges(std::vector<FtdiBusDevice>& bridges) = 0;
    // Opens and claims the bridge, detaching the kernel's serial driver until
    // the context is destroyed. 0, or a libusb error code:
    // LIBUSB_ERROR_ACCESS (no permission), LIBUSB_ERROR_BUSY (another program
    // claimed it), LIBUSB_ERROR_NO_DEVICE (gone), others with error's text.
    virtual int Open(const FtdiBusDevice& bridge, std::unique_ptr<IFtdiContext>& context,
                     std::string& error) = 0;
};

// The library over the real USB bus.
std::unique_ptr<IFtdiLibrary> MakeLibftdiLibrary();
