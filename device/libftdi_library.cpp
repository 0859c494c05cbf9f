// The FTDI library over the real USB bus: libusb lists the bridges, sysfs
// tells their strings and drivers without opening them, libftdi opens and
// drives one.

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <memory>

#include "device/ftdi_library.h"
#include "device/usb_sysfs.h"

namespace {

constexpr std::uint16_t kFtdiVendorId = 0x0403;
// Enough for any string: a descriptor has at most 255 bytes, 2 of them header, which leaves 126
// UTF-16 units and room for a terminator.
constexpr int kStringSize = 128;

// A USB string of an open device, ASCII only; empty when it has none or it
// cannot be read (status < 0).
std::string ReadUsbString(libusb_device_handle* handle, std::uint8_t index, int& status) {
    // Index 0 is how a USB descriptor says that there is no such string. It gives status 0, so
    // callers can tell a missing string from a failed read, which also returns an empty one. On
    // success status is the length in characters.
    status = 0;
    if (index == 0) {
        return {};
    }
    unsigned char text[kStringSize];
    status = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
    return status < 0
               ? std::string()
               : std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(status));
}

// The strings of a bridge without sysfs: opened briefly through libusb, when
// the user may.
void ReadStringsThroughLibusb(libusb_device* device, const libusb_device_descriptor& descriptor,
                              BridgeEepromStrings& strings) {
    libusb_device_handle* handle = nullptr;
    // A bridge that may not be opened is still listed, only with empty strings.
    if (libusb_open(device, &handle) != 0) {
        return;
    }
    // Needed by ReadUsbString but not looked at: a string that fails stays empty and the next one
    // is still tried.
    int status = 0;
    strings.manufacturer = ReadUsbString(handle, descriptor.iManufacturer, status);
    strings.description = ReadUsbString(handle, descriptor.iProduct, status);
    strings.serialNumber = ReadUsbString(handle, descriptor.iSerialNumber, status);
    libusb_close(handle);
}

class CLibftdiContext : public IFtdiContext {
public:
    explicit CLibftdiContext(ftdi_context* ftdi) : m_ftdi(ftdi) {}
    ~CLibftdiContext() override {
        // Closing releases the interface, which gives the kernel's driver back.
        ftdi_usb_close(m_ftdi);
        // Has to come last, because ftdi_usb_close still works on the context.
        ftdi_free(m_ftdi);
    }
    // A copy would close and free the same context a second time.
    CLibftdiContext(const CLibftdiContext&) = delete;
    CLibftdiContext& operator=(const CLibftdiContext&) = delete;

    // The backend sizes every read itself; writes go out in chunks of outSize.
    int SetChunkSizes(std::uint32_t, std::uint32_t outSize) override {
        m_writeChunk = outSize > 0 ? static_cast<int>(outSize) : kDefaultWriteChunk;
        return 0;
    }
    int SetLatencyTimer(std::uint8_t milliseconds) override {
        return ftdi_set_latency_timer(m_ftdi, milliseconds);
    }
    int SetLineProperty(std::uint8_t wordLength, std::uint8_t stopBits,
                        std::uint8_t parity) override {
        return ftdi_set_line_property(m_ftdi, wordLength == FT_BITS_7 ? BITS_7 : BITS_8,
                                      stopBits == FT_STOP_BITS_2 ? STOP_BIT_2 : STOP_BIT_1,
                                      static_cast<ftdi_parity_type>(parity));
    }
    void SetUsbTimeouts(int readMs, int writeMs) override {
        m_ftdi->usb_read_timeout = readMs;
        m_ftdi->usb_write_timeout = writeMs;
    }
    int SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override {
        switch (mode) {
            case FT_FLOW_RTS_CTS:
                return ftdi_setflowctrl(m_ftdi, SIO_RTS_CTS_HS);
            case FT_FLOW_DTR_DSR:
                return ftdi_setflowctrl(m_ftdi, SIO_DTR_DSR_HS);
            case FT_FLOW_XON_XOFF:
                return ftdi_setflowctrl_xonxoff(m_ftdi, xon, xoff);
            default:
                return ftdi_setflowctrl(m_ftdi, SIO_DISABLE_FLOW_CTRL);
        }
    }
    int SetBaudRate(int baudRate) override { return ftdi_set_baudrate(m_ftdi, baudRate); }
    int PurgeReceive() override { return ftdi_tciflush(m_ftdi); }
    int PurgeTransmit() override { return ftdi_tcoflush(m_ftdi); }
    // Bulk transfers of libusb's own rather than libftdi's, which give up the
    // count on a failure: a write that timed out tells what went out.
    int Write(const std::uint8_t* data, int count) override {
        int written = 0;
        while (written < count) {
            const int chunk = std::min(count - written, m_writeChunk);
            int moved = 0;
            const int status =
                libusb_bulk_transfer(m_ftdi->usb_dev, static_cast<unsigned char>(m_ftdi->in_ep),
                                     const_cast<std::uint8_t*>(data + written), chunk, &moved,
                                     m_ftdi->usb_write_timeout);
            written += moved;
            if (status == LIBUSB_ERROR_TIMEOUT) {
                break;
            }
            if (status < 0) {
                return status;
            }
        }
        return written;
    }
    int PacketSize() override {
        return m_ftdi->max_packet_size > 0 ? static_cast<int>(m_ftdi->max_packet_size)
                                           : kFullSpeedPacketSize;
    }
    // libftdi's reading goes on until a transfer brings no data, which a
    // chip that stays silent while idle (rather than sending its status
    // bytes) never gives: the transfer times out, and libftdi drops what it
    // had read. One transfer of libusb reports every byte it moved.
    int ReadTransfer(std::uint8_t* buffer, int size, int timeoutMs, int& transferred) override {
        transferred = 0;
        return libusb_bulk_transfer(m_ftdi->usb_dev, static_cast<unsigned char>(m_ftdi->out_ep),
                                    buffer, size, &transferred,
                                    static_cast<unsigned>(std::max(timeoutMs, 1)));
    }

    int ReadSerialDescriptor(std::string& serialNumber) override {
        libusb_device_descriptor descriptor{};
        // libusb answers this from its cached copy, so an unplugged bridge shows up in the string
        // read below, which does go to the device.
        const int status =
            libusb_get_device_descriptor(libusb_get_device(m_ftdi->usb_dev), &descriptor);
        if (status < 0) {
            return status;
        }
        int read = 0;
        serialNumber = ReadUsbString(m_ftdi->usb_dev, descriptor.iSerialNumber, read);
        // Negative for a failed read, 0 for a device without a serial string, otherwise the length
        // of the string.
        return read;
    }

    int ReadEepromStrings(BridgeEepromStrings& strings) override {
        // Each step runs only if the one before succeeded, and the first failure is the result.
        // The order is fixed: decode works on the image just read, and the strings come from the
        // decoded data. The caller's strings change only when all three steps succeed.
        int status = ftdi_read_eeprom(m_ftdi);
        if (status >= 0) {
            status = ftdi_eeprom_decode(m_ftdi, 0);
        }
        char manufacturer[kStringSize] = {};
        char description[kStringSize] = {};
        char serialNumber[kStringSize] = {};
        if (status >= 0) {
            status = ftdi_eeprom_get_strings(m_ftdi, manufacturer, kStringSize, description,
                                             kStringSize, serialNumber, kStringSize);
        }
        if (status >= 0) {
            strings.manufacturer = manufacturer;
            strings.description = description;
            strings.serialNumber = serialNumber;
        }
        return status;
    }

    int ProgramEepromStrings(const BridgeEepromStrings& strings) override {
        // Reads and decodes the present contents first, so that the new image is built from the
        // bridge's own settings with only the strings replaced. Nothing is written unless all the
        // steps before it succeed.
        int status = ftdi_read_eeprom(m_ftdi);
        if (status >= 0) {
            status = ftdi_eeprom_decode(m_ftdi, 0);
        }
        if (status >= 0) {
            status =
                ftdi_eeprom_set_strings(m_ftdi, strings.manufacturer.c_str(),
                                        strings.description.c_str(), strings.serialNumber.c_str());
        }
        if (status >= 0) {
            // Turns the settings back into the raw image, checksum included, which
            // ftdi_write_eeprom then sends. Success may be a positive number, so the test below is
            // for a negative result and not for nonzero.
            status = ftdi_eeprom_build(m_ftdi);
        }
        return status < 0 ? status : ftdi_write_eeprom(m_ftdi);
    }

    int ResetDevice() override {
        // After LIBUSB_ERROR_NOT_FOUND the handle is no longer valid, although this method reports
        // success; the bridge has to be closed and opened again before further use.
        const int result = libusb_reset_device(m_ftdi->usb_dev);
        // A bridge that enumerates again under a new address is not found.
        return result == LIBUSB_ERROR_NOT_FOUND ? 0 : result;
    }

    std::string ErrorText() override { return ftdi_get_error_string(m_ftdi); }

private:
    static constexpr int kDefaultWriteChunk = 4096;
    static constexpr int kFullSpeedPacketSize = 64;

    ftdi_context* m_ftdi;
    int m_writeChunk = kDefaultWriteChunk;
};

// libftdi's results of ftdi_usb_open_dev, in libusb's terms.
int OpenFailure(int result) {
    switch (result) {
        case -3:  // the configuration could not be set
        case -5:  // the interface could not be claimed
            return LIBUSB_ERROR_BUSY;
        case -8:
            return LIBUSB_ERROR_ACCESS;
        // The exact reason survives only in the error text, which the backend adds to its message
        // for codes such as this one.
        default:
            return LIBUSB_ERROR_OTHER;
    }
}

// Keeps no state: each call starts its own libusb context, so listing and opening do not depend on
// each other's libusb objects.
class CLibftdiLibrary : public IFtdiLibrary {
public:
    int ListBridges(std::vector<FtdiBusDevice>& bridges) override {
        // Cleared before anything can fail, so a failed listing leaves an empty vector and not the
        // previous bridges.
        bridges.clear();
        libusb_context* usb = nullptr;
        int status = libusb_init(&usb);
        if (status != 0) {
            return status;
        }
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(usb, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            // A device whose descriptor cannot be read is passed over and does not fail the whole
            // listing.
            if (libusb_get_device_descriptor(list[i], &descriptor) != 0 ||
                descriptor.idVendor != kFtdiVendorId) {
                continue;
            }
            FtdiBusDevice bridge;
            bridge.bus = libusb_get_bus_number(list[i]);
            bridge.address = libusb_get_device_address(list[i]);
            bridge.vendorId = descriptor.idVendor;
            bridge.productId = descriptor.idProduct;
            // sysfs needs no permission on the device and works while another program holds the
            // bridge, so opening it is only the second choice. On that path kernelDriver stays
            // empty.
            if (const std::string folder = FindUsbDeviceFolder(bridge.bus, bridge.address);
                !folder.empty()) {
                bridge.strings = ReadUsbDeviceStrings(folder);
                bridge.kernelDriver = UsbInterfaceDriver(folder);
            } else {
                ReadStringsThroughLibusb(list[i], descriptor, bridge.strings);
            }
            bridges.push_back(std::move(bridge));
        }
        // A negative count is itself the libusb error code. The loop did not run then, and there
        // is no list to free.
        status = count < 0 ? static_cast<int>(count) : 0;
        if (count >= 0) {
            libusb_free_device_list(list, 1);
        }
        // Comes after the list is freed, since the devices belong to this context. The results
        // hold plain values and no libusb pointers, so they stay usable.
        libusb_exit(usb);
        return status;
    }

    int Open(const FtdiBusDevice& bridge, std::unique_ptr<IFtdiContext>& context,
             std::string& error) override {
        ftdi_context* ftdi = ftdi_new();
        if (!ftdi) {
            error = "the USB library could not start";
            return LIBUSB_ERROR_NO_MEM;
        }
        libusb_device** list = nullptr;
        // The bridge is looked up again by bus and address, because the device pointer has to come
        // from the context that opens it. A bridge plugged in again gets a new address, so an old
        // listing entry normally ends in LIBUSB_ERROR_NO_DEVICE.
        const ssize_t count = libusb_get_device_list(ftdi->usb_ctx, &list);
        libusb_device* device = nullptr;
        for (ssize_t i = 0; i < count && !device; ++i) {
            if (libusb_get_bus_number(list[i]) == bridge.bus &&
                libusb_get_device_address(list[i]) == bridge.address) {
                device = list[i];
            }
        }
        const int status = device ? OpenDevice(ftdi, device, error) : LIBUSB_ERROR_NO_DEVICE;
        if (count >= 0) {
            // Freed only after OpenDevice, which needs the pointer; an open handle keeps its own
            // reference to the device.
            libusb_free_device_list(list, 1);
        }
        if (status != 0) {
            // Only a failed ftdi_usb_open_dev leaves its own text. A missing device or a refused
            // probe gets libusb's words for the code.
            if (error.empty()) {
                error = libusb_strerror(status);
            }
            ftdi_free(ftdi);
            return status;
        }
        // From here the CLibftdiContext owns ftdi; on the failure path above it is freed by hand.
        context = std::make_unique<CLibftdiContext>(ftdi);
        return 0;
    }

private:
    static int OpenDevice(ftdi_context* ftdi, libusb_device* device, std::string& error) {
        // libftdi folds every reason for a refused open into one code: ask
        // libusb first, which tells a missing permission apart.
        libusb_device_handle* probe = nullptr;
        if (const int status = libusb_open(device, &probe); status != 0) {
            return status;
        }
        // Closed before libftdi opens the device with a handle of its own.
        libusb_close(probe);
        // Detach the kernel's serial driver while open and give it back on close.
        ftdi->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        // The detach mode has to be set before this call, which is where libftdi detaches the
        // driver and claims the interface.
        if (const int result = ftdi_usb_open_dev(ftdi, device); result < 0) {
            error = ftdi_get_error_string(ftdi);
            return OpenFailure(result);
        }
        return 0;
    }
};

}  // namespace

// Does not touch USB yet; libusb starts with the first listing or open.
std::unique_ptr<IFtdiLibrary> MakeLibftdiLibrary() {
    return std::make_unique<CLibftdiLibrary>();
}
