#include "device/ftdi_backend.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "framework/clock.h"

namespace {

constexpr std::uint16_t kFtdiVendorId = 0x0403;
constexpr std::uint16_t kEnglishUs = 0x0409;
constexpr int kStringDescriptorSize = 255;
constexpr std::size_t kReceiveBufferSize = 16384;

const char* const kUdevRuleAdvice =
    "install contrib/70-wqd-ftdi.rules into /etc/udev/rules.d, run "
    "'udevadm control --reload' as root and plug the bridge in again";

std::string UsbNodePath(std::uint8_t bus, std::uint8_t address) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", bus, address);
    return path;
}

// Text of a USB string descriptor (UTF-16LE), characters outside ASCII as '?'.
std::string DescriptorText(const unsigned char* data, int length) {
    std::string text;
    if (length < 2 || data[1] != LIBUSB_DT_STRING) {
        return text;
    }
    const int end = std::min<int>(length, data[0]);
    for (int i = 2; i + 1 < end; i += 2) {
        const unsigned code = data[i] | data[i + 1] << 8;
        text.push_back(code < 0x80 ? static_cast<char>(code) : '?');
    }
    return text;
}

// A USB string of an open device; status < 0 on failure.
std::string ReadUsbString(libusb_device_handle* handle, std::uint8_t index, std::uint16_t langId,
                          int& status) {
    status = 0;
    if (index == 0) {
        return {};
    }
    unsigned char data[kStringDescriptorSize];
    status = libusb_get_string_descriptor(handle, index, langId, data, sizeof data);
    return status < 0 ? std::string() : DescriptorText(data, status);
}

// The first language the device offers its strings in.
std::uint16_t FirstLanguage(libusb_device_handle* handle) {
    unsigned char data[8];
    const int n = libusb_get_string_descriptor(handle, 0, 0, data, sizeof data);
    return n >= 4 ? static_cast<std::uint16_t>(data[2] | data[3] << 8) : kEnglishUs;
}

class CFtdiDevice : public IBridgeDevice {
public:
    explicit CFtdiDevice(ftdi_context* ftdi) : m_ftdi(ftdi) {}
    ~CFtdiDevice() override {
        // Closing releases the interface, which gives the kernel's driver back.
        ftdi_usb_close(m_ftdi);
        ftdi_free(m_ftdi);
    }
    CFtdiDevice(const CFtdiDevice&) = delete;
    CFtdiDevice& operator=(const CFtdiDevice&) = delete;

    // Reads the string indexes and the strings that do not change while open.
    void ReadFixedStrings() {
        libusb_device_descriptor descriptor{};
        libusb_get_device_descriptor(libusb_get_device(m_ftdi->usb_dev), &descriptor);
        m_serialIndex = descriptor.iSerialNumber;
        m_langId = FirstLanguage(m_ftdi->usb_dev);
        int status = 0;
        m_eeprom.manufacturer =
            ReadUsbString(m_ftdi->usb_dev, descriptor.iManufacturer, m_langId, status);
        m_eeprom.description =
            ReadUsbString(m_ftdi->usb_dev, descriptor.iProduct, m_langId, status);
    }

    FT_STATUS SetUSBParameters(std::uint32_t inSize, std::uint32_t outSize) override {
        return Check(ftdi_read_data_set_chunksize(m_ftdi, inSize) |
                         ftdi_write_data_set_chunksize(m_ftdi, outSize),
                     FT_INVALID_PARAMETER);
    }

    FT_STATUS SetLatencyTimer(std::uint8_t milliseconds) override {
        return Check(ftdi_set_latency_timer(m_ftdi, milliseconds), FT_INVALID_PARAMETER);
    }

    FT_STATUS SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                     std::uint8_t parity) override {
        if (parity > FT_PARITY_SPACE) {
            return FT_INVALID_PARAMETER;
        }
        return Check(ftdi_set_line_property(m_ftdi, wordLength == FT_BITS_7 ? BITS_7 : BITS_8,
                                            stopBits == FT_STOP_BITS_2 ? STOP_BIT_2 : STOP_BIT_1,
                                            static_cast<ftdi_parity_type>(parity)),
                     FT_IO_ERROR);
    }

    FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        m_readTimeoutMs = readMs;
        m_ftdi->usb_read_timeout = static_cast<int>(readMs);
        m_ftdi->usb_write_timeout = static_cast<int>(writeMs);
        return FT_OK;
    }

    FT_STATUS SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override {
        switch (mode) {
            case FT_FLOW_NONE:
                return Check(ftdi_setflowctrl(m_ftdi, SIO_DISABLE_FLOW_CTRL), FT_IO_ERROR);
            case FT_FLOW_RTS_CTS:
                return Check(ftdi_setflowctrl(m_ftdi, SIO_RTS_CTS_HS), FT_IO_ERROR);
            case FT_FLOW_DTR_DSR:
                return Check(ftdi_setflowctrl(m_ftdi, SIO_DTR_DSR_HS), FT_IO_ERROR);
            case FT_FLOW_XON_XOFF:
                return Check(ftdi_setflowctrl_xonxoff(m_ftdi, xon, xoff), FT_IO_ERROR);
            default:
                return FT_INVALID_PARAMETER;
        }
    }

    FT_STATUS SetBaudRate(std::uint32_t baudRate) override {
        return Check(ftdi_set_baudrate(m_ftdi, static_cast<int>(baudRate)), FT_INVALID_BAUD_RATE);
    }

    FT_STATUS Purge(std::uint32_t mask) override {
        int result = 0;
        if (mask & FT_PURGE_RX) {
            m_begin = m_end = 0;
            result |= ftdi_tciflush(m_ftdi);
        }
        if (mask & FT_PURGE_TX) {
            result |= ftdi_tcoflush(m_ftdi);
        }
        return Check(result, FT_IO_ERROR);
    }

    FT_STATUS Write(const std::uint8_t* data, std::uint32_t count,
                    std::uint32_t* written) override {
        const int n = ftdi_write_data(m_ftdi, data, static_cast<int>(count));
        *written = n > 0 ? static_cast<std::uint32_t>(n) : 0;
        return Check(n, FT_IO_ERROR);
    }

    // libftdi's read returns with nothing as soon as the latency timer expires,
    // so the read time-out is kept here, against the clock.
    FT_STATUS Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received) override {
        std::uint32_t got = TakeBuffered(buffer, count);
        const std::uint64_t deadline = AfxClock().NowMs() + m_readTimeoutMs;
        while (got < count) {
            const int n = ftdi_read_data(m_ftdi, buffer + got, static_cast<int>(count - got));
            if (n < 0) {
                *received = got;
                return Check(n, FT_IO_ERROR);
            }
            got += static_cast<std::uint32_t>(n);
            if (got < count && AfxClock().NowMs() >= deadline) {
                break;
            }
        }
        *received = got;
        return FT_OK;
    }

    FT_STATUS QueueStatus(std::uint32_t* queued) override {
        if (m_begin == m_end) {
            const int n = ftdi_read_data(m_ftdi, m_buffer, static_cast<int>(kReceiveBufferSize));
            if (n < 0) {
                return Check(n, FT_IO_ERROR);
            }
            m_begin = 0;
            m_end = static_cast<std::size_t>(n);
        }
        *queued = static_cast<std::uint32_t>(m_end - m_begin);
        return FT_OK;
    }

    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override {
        int status = 0;
        m_eeprom.serialNumber = ReadUsbString(m_ftdi->usb_dev, m_serialIndex, m_langId, status);
        if (status < 0) {
            return status == LIBUSB_ERROR_NO_DEVICE ? FT_IO_ERROR : FT_EEPROM_READ_FAILED;
        }
        m_eeprom.CopyTo(data);
        return FT_OK;
    }

    // Rewrites manufacturer, description and serial number in the EEPROM image
    // and writes it back; the manufacturer id has no place in libftdi's image.
    FT_STATUS ProgramEeprom(const FT_PROGRAM_DATA& data) override {
        if (ftdi_read_eeprom(m_ftdi) < 0 || ftdi_eeprom_decode(m_ftdi, 0) < 0) {
            return FT_EEPROM_READ_FAILED;
        }
        BridgeEepromStrings strings = m_eeprom;
        strings.TakeFrom(data);
        if (ftdi_eeprom_set_strings(m_ftdi, strings.manufacturer.c_str(),
                                    strings.description.c_str(),
                                    strings.serialNumber.c_str()) < 0 ||
            ftdi_eeprom_build(m_ftdi) < 0 || ftdi_write_eeprom(m_ftdi) < 0) {
            return FT_EEPROM_WRITE_FAILED;
        }
        return FT_OK;
    }

    FT_STATUS CyclePort() override {
        const int result = libusb_reset_device(m_ftdi->usb_dev);
        return result == 0 || result == LIBUSB_ERROR_NOT_FOUND ? FT_OK : FT_IO_ERROR;
    }

private:
    std::uint32_t TakeBuffered(std::uint8_t* buffer, std::uint32_t count) {
        const std::size_t n = std::min<std::size_t>(count, m_end - m_begin);
        std::copy_n(m_buffer + m_begin, n, buffer);
        m_begin += n;
        return static_cast<std::uint32_t>(n);
    }

    FT_STATUS Check(int result, FT_STATUS failure) {
        if (result >= 0) {
            return FT_OK;
        }
        SetBridgeErrorDetail(std::string("FTDI bridge: ") + ftdi_get_error_string(m_ftdi));
        return failure;
    }

    ftdi_context* m_ftdi;
    std::uint32_t m_readTimeoutMs = 2000;
    std::uint8_t m_serialIndex = 0;
    std::uint16_t m_langId = kEnglishUs;
    BridgeEepromStrings m_eeprom;
    std::uint8_t m_buffer[kReceiveBufferSize];
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// Reads what an unclaimed bridge tells: ids and, when it may be opened, its
// serial number and product string.
void DescribeFound(libusb_device* device, const libusb_device_descriptor& descriptor,
                   BridgeDeviceInfo& info) {
    info.id = static_cast<std::uint32_t>(descriptor.idVendor) << 16 | descriptor.idProduct;
    info.locId = static_cast<std::uint32_t>(libusb_get_bus_number(device)) << 8 |
                 libusb_get_device_address(device);
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device, &handle) != 0) {
        return;
    }
    const std::uint16_t langId = FirstLanguage(handle);
    int status = 0;
    info.serialNumber = ReadUsbString(handle, descriptor.iSerialNumber, langId, status);
    info.description = ReadUsbString(handle, descriptor.iProduct, langId, status);
    libusb_close(handle);
}

}  // namespace

void CFtdiBackend::Enumerate() {
    m_found.clear();
    m_listed = true;
    libusb_context* usb = nullptr;
    if (libusb_init(&usb) != 0) {
        SetBridgeErrorDetail("the USB library could not start");
        return;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(usb, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0 ||
            descriptor.idVendor != kFtdiVendorId) {
            continue;
        }
        Found found;
        found.bus = libusb_get_bus_number(list[i]);
        found.address = libusb_get_device_address(list[i]);
        DescribeFound(list[i], descriptor, found.info);
        m_found.push_back(std::move(found));
    }
    if (count >= 0) {
        libusb_free_device_list(list, 1);
    }
    libusb_exit(usb);
}

FT_STATUS CFtdiBackend::CreateDeviceInfoList(std::uint32_t* count) {
    Enumerate();
    *count = static_cast<std::uint32_t>(m_found.size());
    return FT_OK;
}

FT_STATUS CFtdiBackend::GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) {
    if (!m_listed) {
        Enumerate();
    }
    if (index >= m_found.size()) {
        SetBridgeErrorDetail(m_found.empty() ? std::string("no FTDI USB bridge is attached")
                                             : "only " + std::to_string(m_found.size()) +
                                                   " FTDI USB bridge(s) attached");
        return FT_DEVICE_NOT_FOUND;
    }
    info = m_found[index].info;
    return FT_OK;
}

FT_STATUS CFtdiBackend::Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) {
    if (!m_listed) {
        Enumerate();
    }
    if (index >= m_found.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    return OpenFound(m_found[index], device);
}

FT_STATUS CFtdiBackend::OpenBySerialNumber(const std::string& serialNumber,
                                           std::unique_ptr<IBridgeDevice>& device) {
    Enumerate();
    for (const Found& found : m_found) {
        if (found.info.serialNumber == serialNumber) {
            return OpenFound(found, device);
        }
    }
    return FT_DEVICE_NOT_FOUND;
}

FT_STATUS CFtdiBackend::OpenFound(const Found& found, std::unique_ptr<IBridgeDevice>& device) {
    ftdi_context* ftdi = ftdi_new();
    if (!ftdi) {
        SetBridgeErrorDetail("the USB library could not start");
        return FT_INSUFFICIENT_RESOURCES;
    }
    // Detach the kernel's serial driver while open and give it back on close.
    ftdi->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
    if (ftdi_usb_open_bus_addr(ftdi, found.bus, found.address) < 0) {
        const std::string node = UsbNodePath(found.bus, found.address);
        if (::access(node.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
            SetBridgeErrorDetail("permission denied opening the USB device " + node + "; " +
                                 kUdevRuleAdvice);
        } else {
            SetBridgeErrorDetail("cannot open the FTDI USB bridge " + node + ": " +
                                 ftdi_get_error_string(ftdi));
        }
        ftdi_free(ftdi);
        return FT_DEVICE_NOT_OPENED;
    }
    auto opened = std::make_unique<CFtdiDevice>(ftdi);
    opened->ReadFixedStrings();
    device = std::move(opened);
    return FT_OK;
}
