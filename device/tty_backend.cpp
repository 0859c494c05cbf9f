#include "device/tty_backend.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "device/receive_buffer.h"
#include "device/tty_usb_strings.h"
#include "framework/clock.h"
#include "framework/log.h"

namespace {

struct BaudSpeed {
    std::uint32_t rate;
    speed_t speed;
};

constexpr BaudSpeed kBaudSpeeds[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {2400, B2400},
    {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},
    {500000, B500000},   {576000, B576000},   {921600, B921600},   {1000000, B1000000},
    {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The tty's size of the receive buffer: what one read() takes at most.
constexpr std::size_t kReceiveBufferSize = 4096;

std::string BusyDetail(const std::string& path) {
    return path + " is busy: another program has it open for itself.";
}

std::string OpenFailureDetail(const std::string& path, int error) {
    if (error == EACCES || error == EPERM) {
        return "Permission denied opening " + path +
               ". Add your user to the group that owns it (usually dialout) and log in again.";
    }
    if (error == EBUSY) {
        return BusyDetail(path);
    }
    return "Cannot open " + path + ": " + std::strerror(error) + ".";
}

int Remaining(std::uint64_t now, std::uint64_t deadline) {
    return deadline > now ? static_cast<int>(deadline - now) : 0;
}

class CTtyDevice : public IBridgeDevice {
public:
    CTtyDevice(int fd, std::string path, BridgeEepromStrings eeprom)
        : m_fd(fd),
          m_path(std::move(path)),
          m_received(kReceiveBufferSize),
          m_eeprom(std::move(eeprom)) {}
    // Gives up the exclusive use first: whoever else holds the tty open (the
    // simulator's server does) would keep it exclusive after this close.
    ~CTtyDevice() override {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    CTtyDevice(const CTtyDevice&) = delete;
    CTtyDevice& operator=(const CTtyDevice&) = delete;

    // Raw 8N1 at the current speed, reads returning as soon as a byte is there.
    FT_STATUS MakeRaw() {
        return Change([](termios& t) {
            cfmakeraw(&t);
            t.c_cflag |= CLOCAL | CREAD;
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            return true;
        });
    }

    // The kernel's driver chooses its own USB transfer sizes.
    FT_STATUS SetUSBParameters(std::uint32_t, std::uint32_t) override { return FT_OK; }

    // Drivers of USB bridges take the low-latency flag as a 1 ms latency timer.
    FT_STATUS SetLatencyTimer(std::uint8_t milliseconds) override {
        serial_struct serial{};
        if (::ioctl(m_fd, TIOCGSERIAL, &serial) != 0) {
            return FT_NOT_SUPPORTED;
        }
        if (milliseconds <= 1) {
            serial.flags |= ASYNC_LOW_LATENCY;
        } else {
            serial.flags &= ~ASYNC_LOW_LATENCY;
        }
        return ::ioctl(m_fd, TIOCSSERIAL, &serial) == 0 ? FT_OK : FT_NOT_SUPPORTED;
    }

    FT_STATUS SetDataCharacteristics(std::uint8_t wordLength, std::uint8_t stopBits,
                                     std::uint8_t parity) override {
        return Change([&](termios& t) {
            t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
            t.c_cflag |= wordLength == FT_BITS_7 ? CS7 : CS8;
            if (stopBits == FT_STOP_BITS_2) {
                t.c_cflag |= CSTOPB;
            }
            switch (parity) {
                case FT_PARITY_NONE:
                    return true;
                case FT_PARITY_ODD:
                    t.c_cflag |= PARENB | PARODD;
                    return true;
                case FT_PARITY_EVEN:
                    t.c_cflag |= PARENB;
                    return true;
                case FT_PARITY_MARK:
                    t.c_cflag |= PARENB | PARODD | CMSPAR;
                    return true;
                case FT_PARITY_SPACE:
                    t.c_cflag |= PARENB | CMSPAR;
                    return true;
                default:
                    return false;
            }
        });
    }

    FT_STATUS SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        m_readTimeoutMs = readMs;
        m_writeTimeoutMs = writeMs;
        return FT_OK;
    }

    FT_STATUS SetFlowControl(std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff) override {
        if (mode == FT_FLOW_DTR_DSR) {
            return FT_NOT_SUPPORTED;
        }
        return Change([&](termios& t) {
            t.c_cflag &= ~CRTSCTS;
            t.c_iflag &= ~(IXON | IXOFF);
            if (mode == FT_FLOW_RTS_CTS) {
                t.c_cflag |= CRTSCTS;
            } else if (mode == FT_FLOW_XON_XOFF) {
                t.c_iflag |= IXON | IXOFF;
                t.c_cc[VSTART] = xon;
                t.c_cc[VSTOP] = xoff;
            }
            return true;
        });
    }

    FT_STATUS SetBaudRate(std::uint32_t baudRate) override {
        for (const BaudSpeed& b : kBaudSpeeds) {
            if (b.rate == baudRate) {
                return Change([&](termios& t) {
                    return cfsetispeed(&t, b.speed) == 0 && cfsetospeed(&t, b.speed) == 0;
                });
            }
        }
        return FT_INVALID_BAUD_RATE;
    }

    FT_STATUS Purge(std::uint32_t mask) override {
        const bool rx = mask & FT_PURGE_RX;
        const bool tx = mask & FT_PURGE_TX;
        if (!rx && !tx) {
            return FT_OK;
        }
        if (rx) {
            m_received.Clear();
        }
        const int queue = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
        return ::tcflush(m_fd, queue) == 0 ? FT_OK : Failed("tcflush");
    }

    FT_STATUS Write(const std::uint8_t* data, std::uint32_t count,
                    std::uint32_t* written) override {
        std::uint32_t done = 0;
        std::uint64_t deadline = 0;
        while (done < count) {
            const ssize_t n = ::write(m_fd, data + done, count - done);
            if (n > 0) {
                done += static_cast<std::uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN) {
                *written = done;
                return Failed("write");
            }
            // The output buffer is full: wait for room until the write time-out.
            const std::uint64_t now = AfxClock().NowMs();
            if (deadline == 0) {
                deadline = now + m_writeTimeoutMs;
            }
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, Remaining(now, deadline)) == 0) {
                break;
            }
        }
        *written = done;
        return FT_OK;
    }

    FT_STATUS Read(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received) override {
        m_lastQueryFoundNothing = false;
        std::uint32_t got = m_received.Take(buffer, count);
        if (got == count) {
            *received = got;
            return FT_OK;
        }
        const std::uint64_t deadline = AfxClock().NowMs() + m_readTimeoutMs;
        int wait = static_cast<int>(m_readTimeoutMs);
        while (got < count) {
            // Sleeps in poll() until bytes are there. Asking again and again
            // instead would take a processor from the other side and from
            // the kernel's worker that passes bytes through a
            // pseudo-terminal, which on a machine of two cores delays every
            // answer more than the wake-up costs.
            pollfd p{m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, wait);
            if (ready == 0) {
                break;  // the whole remaining time passed without a byte
            }
            if (ready < 0 && errno != EINTR) {
                *received = got;
                return Failed("poll");
            }
            if (ready > 0 && ReadArrived() == Arrival::failed) {
                *received = got;
                return FT_IO_ERROR;
            }
            got += m_received.Take(buffer + got, count - got);
            if (got < count) {
                wait = Remaining(AfxClock().NowMs(), deadline);
            }
        }
        *received = got;
        return FT_OK;
    }

    FT_STATUS QueueStatus(std::uint32_t* queued) override {
        int n = 0;
        if (::ioctl(m_fd, FIONREAD, &n) != 0) {
            return Failed("FIONREAD");
        }
        // A host that polls in a loop (for the end of a pulse train) finds
        // nothing again and again: from the second query on, wait up to
        // 1 ms for a byte, like a USB round trip, rather than spinning. A
        // single query after reading (are answers left over?) is answered
        // at once. A hang-up shows here.
        if (n == 0 && m_received.Empty() && m_lastQueryFoundNothing) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0) {
                if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                    return Failed("poll", kHungUp);
                }
                if (::ioctl(m_fd, FIONREAD, &n) != 0) {
                    return Failed("FIONREAD");
                }
            }
        }
        *queued = static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(m_received.Size());
        m_lastQueryFoundNothing = *queued == 0;
        return FT_OK;
    }

    FT_STATUS ReadEeprom(FT_PROGRAM_DATA& data) override {
        m_eeprom.CopyTo(data);
        return FT_OK;
    }

private:
    enum class Arrival { bytes, none, failed };

    // Reads whatever has arrived into the receive buffer, so that bytes that
    // came together (a read-out) are handed out without a system call each.
    Arrival ReadArrived() {
        const long n = m_received.Refill([this](std::uint8_t* data, std::size_t capacity) {
            return static_cast<long>(::read(m_fd, data, capacity));
        });
        if (n > 0) {
            return Arrival::bytes;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return Arrival::none;
        }
        Failed("read", n == 0 ? kHungUp : errno);
        return Arrival::failed;
    }

    // Applies a change to the terminal settings; the change returns false for
    // a value the terminal cannot take.
    template <typename Edit>
    FT_STATUS Change(Edit&& edit) {
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0) {
            return Failed("tcgetattr");
        }
        if (!edit(t)) {
            return FT_INVALID_PARAMETER;
        }
        return ::tcsetattr(m_fd, TCSANOW, &t) == 0 ? FT_OK : Failed("tcsetattr");
    }

    // A failed call's error when the terminal hung up (a read found its end).
    static constexpr int kHungUp = 0;

    // Logs a failed system call and says what happened: the tty hung up or
    // its device is gone (the bridge was unplugged, the simulator ended), or
    // an I/O error, named.
    FT_STATUS Failed(const char* call, int error = errno) {
        const std::string what =
            std::string(call) + ": " + (error == kHungUp ? "hung up" : std::strerror(error));
        LogError(m_path + ": " + what);
        if (error == kHungUp || error == ENODEV || error == ENXIO || HungUp()) {
            NoteBridgeGone(m_eeprom.serialNumber, m_path);
        } else {
            NoteBridgeIoError(m_eeprom.serialNumber, m_path, what);
        }
        return FT_IO_ERROR;
    }

    // True when the terminal has hung up: its device went away, or the other
    // side of a pseudo-terminal closed.
    bool HungUp() const {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP);
    }

    int m_fd;
    std::string m_path;
    // Bytes read from the terminal and not yet handed out.
    CReceiveBuffer m_received;
    BridgeEepromStrings m_eeprom;
    std::uint32_t m_readTimeoutMs = 2000;
    std::uint32_t m_writeTimeoutMs = 2000;
    // The last queue query found nothing, and nothing was read since.
    bool m_lastQueryFoundNothing = false;
};

}  // namespace

CTtyBackend::CTtyBackend(std::string path) : m_path(std::move(path)) {}

bool CTtyBackend::Exists() const {
    struct stat st {};
    return ::stat(m_path.c_str(), &st) == 0;
}

FT_STATUS CTtyBackend::CreateDeviceInfoList(std::uint32_t* count) {
    *count = Exists() ? 1 : 0;
    return FT_OK;
}

FT_STATUS CTtyBackend::GetDeviceInfo(std::uint32_t index, BridgeDeviceInfo& info) {
    if (index != 0) {
        SetBridgeErrorDetail("A tty is device index 0 only.");
        return FT_DEVICE_NOT_FOUND;
    }
    if (!Exists()) {
        SetBridgeErrorDetail(m_path + " does not exist.");
        return FT_DEVICE_NOT_FOUND;
    }
    const BridgeEepromStrings strings = TtyEepromStrings(m_path);
    info.serialNumber = strings.serialNumber;
    info.description = strings.description;
    return FT_OK;
}

FT_STATUS CTtyBackend::Open(std::uint32_t index, std::unique_ptr<IBridgeDevice>& device) {
    if (index != 0 || !Exists()) {
        return FT_DEVICE_NOT_FOUND;
    }
    const int fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        LogError(m_path + ": open: " + std::strerror(error));
        SetBridgeErrorDetail(OpenFailureDetail(m_path, error));
        return FT_DEVICE_NOT_OPENED;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        SetBridgeErrorDetail(m_path + " is not a serial terminal.");
        return FT_DEVICE_NOT_OPENED;
    }
    // Nobody else may open the tty while it is ours (TIOCEXCL). The kernel
    // lets a privileged program through all the same, so a tty that another
    // program holds exclusively counts as busy here too.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        ::close(fd);
        SetBridgeErrorDetail(BusyDetail(m_path));
        return FT_DEVICE_NOT_OPENED;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        LogError(m_path + ": TIOCEXCL: " + std::strerror(error));
        SetBridgeErrorDetail("Cannot open " + m_path +
                             " for this program alone: " + std::strerror(error) + ".");
        return FT_DEVICE_NOT_OPENED;
    }
    auto tty = std::make_unique<CTtyDevice>(fd, m_path, TtyEepromStrings(m_path));
    if (tty->MakeRaw() != FT_OK) {
        SetBridgeErrorDetail("Cannot configure " + m_path + " as a raw serial line.");
        return FT_DEVICE_NOT_OPENED;
    }
    device = std::move(tty);
    return FT_OK;
}

FT_STATUS CTtyBackend::OpenBySerialNumber(const std::string& serialNumber,
                                          std::unique_ptr<IBridgeDevice>& device) {
    if (!Exists() || TtyEepromStrings(m_path).serialNumber != serialNumber) {
        return FT_DEVICE_NOT_FOUND;
    }
    return Open(0, device);
}
