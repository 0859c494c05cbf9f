// CUsbPort over a real pseudo-terminal through the tty backend; the test
// plays the instrument on the master side. Real time, short time-outs.

#include "device/tty_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/bridge_registry.h"
#include "device/bridge_selection.h"
#include "device/tty_usb_strings.h"
#include "device/usb_sysfs.h"
#include "device/usbport.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 1500000;

// The cast cuts off fractions, so 50.9 ms counts as 50. A result of at least 50 therefore proves
// that 50 ms really passed.
long MsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class TtyBackendTest : public ::testing::Test {
protected:
    // The terminal's path can be opened only after grantpt and unlockpt. O_NOCTTY keeps the
    // terminal from becoming the test's controlling terminal. The hang-up test calls this a second
    // time to get a fresh terminal.
    void SetUp() override {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(::grantpt(m_master), 0);
        ASSERT_EQ(::unlockpt(m_master), 0);
        m_tty = std::make_unique<CTtyBackend>(::ptsname(m_master));
        m_useTty = std::make_unique<ScopedBridgeBackend>(*m_tty);
    }
    void TearDown() override { CloseMaster(); }

    void CloseMaster() {
        if (m_master >= 0) {
            ::close(m_master);
            // The -1 makes a second call harmless: TearDown runs after tests that have already
            // closed the master, and by then the old number could belong to another file.
            m_master = -1;
        }
    }

    // The next byte the host wrote, or -1 within a second.
    int InstrumentReceives() {
        pollfd p{m_master, POLLIN, 0};
        unsigned char byte = 0;
        // After a hang-up poll may also return 1, and then the read fails and gives -1. The byte
        // is unsigned, so a received 0xFF returns 255 and cannot be taken for that -1.
        if (::poll(&p, 1, 1000) != 1 || ::read(m_master, &byte, 1) != 1) {
            return -1;
        }
        return byte;
    }

    void InstrumentSends(const void* data, std::size_t length) {
        ASSERT_EQ(::write(m_master, data, length), static_cast<ssize_t>(length));
    }

    int m_master = -1;
    // The scope refers to the backend, so it is declared after it and destroyed before it.
    std::unique_ptr<CTtyBackend> m_tty;
    std::unique_ptr<ScopedBridgeBackend> m_useTty;
};

TEST_F(TtyBackendTest, LockStepBytesPassUntranslated) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    // A terminal left in its usual mode would change or act on many of these: 0x0D and 0x0A are
    // line ends, 0x03, 0x04 and 0x1A are Ctrl-C, Ctrl-D and Ctrl-Z, 0x11 and 0x13 are flow
    // control, 0x7F erases. Each one has to pass in both directions.
    for (unsigned char b : {0x0D, 0x0A, 0x03, 0x04, 0x11, 0x13, 0x1A, 0x7F, 0xFF, 0x00, 0x40}) {
        port.WriteByte(b, nullptr);
        ASSERT_EQ(InstrumentReceives(), b);
        InstrumentSends(&b, 1);
        ASSERT_EQ(port.ReadByte(), b);
    }
    // 0xFF equals the value ReadByte gives on failure, so only this flag shows that it was really
    // received.
    EXPECT_FALSE(port.ReadFailed());
}

TEST_F(TtyBackendTest, ReadTimesOutWithTheConfiguredTimeout) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    port.SetTimeouts(50, 50);
    const auto start = Clock::now();
    EXPECT_EQ(port.ReadByte(), 255);
    const long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 50);
    EXPECT_LT(elapsed, 1900);  // the 50 ms, not the default 2000 ms
    EXPECT_TRUE(port.ReadFailed());
}

TEST_F(TtyBackendTest, QueueCountsWaitingBytes) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    EXPECT_EQ(port.GetQueueStatus(), 0);
    const unsigned char bytes[3] = {1, 2, 3};
    InstrumentSends(bytes, 3);
    const auto start = Clock::now();
    int queued = 0;
    // The three bytes need not show up at once, so the count is polled for up to a second.
    // Counting must not consume them: the block read below still gets all three.
    while ((queued = port.GetQueueStatus()) < 3 && MsSince(start) < 1000) {
    }
    EXPECT_EQ(queued, 3);
    unsigned char back[3] = {};
    EXPECT_EQ(port.ReadBlock(back, 3), FT_OK);
    EXPECT_EQ(back[2], 3);
    EXPECT_EQ(port.GetQueueStatus(), 0);
}

// The other side goes (the bridge unplugged, the simulator ended): the read
// fails at once and says so, by the serial number or else by the path.
TEST_F(TtyBackendTest, HangUpFailsReadsAtOnceAndSaysTheBridgeWentAway) {
    for (const char* serial : {"A800c6Jg", ""}) {
        SCOPED_TRACE(serial);
        if (*serial) {
            ::setenv(kTtySerialEnvironmentVariable, serial, 1);
        } else {
            ::unsetenv(kTtySerialEnvironmentVariable);
            // End the old scope before SetUp replaces the backend it refers to. Assigning over it
            // would build the new scope first and end the old one afterwards, out of nesting
            // order.
            m_useTty.reset();
            SetUp();  // a new terminal
        }
        CUsbPort port;
        ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
        // Closing the master hangs up the terminal that the port holds open.
        CloseMaster();
        const auto start = Clock::now();
        EXPECT_EQ(port.ReadByte(), 255);
        EXPECT_LT(MsSince(start), 1000);
        EXPECT_TRUE(port.ReadFailed());
        EXPECT_TRUE(port.LinkFailed());
        // -1 tells a dead link from an empty queue, which gives 0.
        EXPECT_EQ(port.GetQueueStatus(), -1);
        EXPECT_EQ(LastLinkFailure(), *serial ? "The bridge A800c6Jg was unplugged."
                                             : "The bridge " + m_tty->Path() + " is gone.");
    }
}

TEST_F(TtyBackendTest, SerialNumberComesFromTheEnvironmentForAPseudoTerminal) {
    ::unsetenv(kTtySerialEnvironmentVariable);
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    // The starting "x" shows that the call really stores an empty string: having no number is a
    // success with an empty result, not a failure.
    std::string serial = "x";
    EXPECT_EQ(port.ReadSerialNumber(serial), 0);
    EXPECT_EQ(serial, "");

    ::setenv(kTtySerialEnvironmentVariable, "A800c6Jg", 1);
    // The changed variable is looked at after a new open, as a host would meet it.
    port.Close();
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    EXPECT_EQ(port.ReadSerialNumber(serial), 0);
    EXPECT_EQ(serial, "A800c6Jg");
    ::unsetenv(kTtySerialEnvironmentVariable);
}

TEST_F(TtyBackendTest, TerminalIsOpenedForThisProgramAlone) {
    CUsbPort first;
    ASSERT_EQ(first.OpenByIndex(0, kBaud, 8), 0);
    // Another program's open fails; one with the privilege to pass anyway
    // finds the terminal exclusive.
    const int other = ::open(m_tty->Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (other < 0) {
        EXPECT_EQ(errno, EBUSY);
    } else {
        int exclusive = 0;
        EXPECT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        ::close(other);
    }
    CUsbPort second;
    // This must fail even with the privilege to pass the kernel's exclusive mark, so EBUSY from
    // open cannot be the only test for a busy terminal. Code 2 means the device is there but does
    // not open.
    EXPECT_EQ(second.OpenByIndex(0, kBaud, 8), 2);
    EXPECT_EQ(LastBridgeErrorDetail(),
              m_tty->Path() + " is busy: another program has it open for itself.");

    // Closing gives the terminal up, although the instrument's side stays open.
    first.Close();
    // The exclusive mark belongs to the terminal, not to the descriptor, and the terminal lives on
    // while the master is open. Close must therefore clear the mark itself.
    EXPECT_EQ(second.OpenByIndex(0, kBaud, 8), 0);
}

TEST(TtyBackendOpenTest, OnlyIndexZeroOfAnExistingTerminalOpens) {
    struct Case {
        const char* path;
        int index;
        int result;
        const char* detail;
    };
    // Result 1 means that the index or path leads to no device, 2 that something is there but
    // cannot be used. /dev/null shows both: index 1 is refused with 1 before its type matters,
    // index 0 gets as far as the terminal check.
    for (const Case& c : {Case{"/dev/null", 1, 1, "index 0 only"},
                          Case{"/nonexistent/ttyUSB9", 0, 1, "does not exist"},
                          Case{"/dev/null", 0, 2, "not a serial terminal"}}) {
        CTtyBackend tty(c.path);
        ScopedBridgeBackend useTty(tty);
        CUsbPort port;
        EXPECT_EQ(port.OpenByIndex(c.index, kBaud, 8), c.result) << c.path;
        EXPECT_THAT(LastBridgeErrorDetail(), HasSubstr(c.detail)) << c.path;
    }
}

// A sysfs tree in miniature: the tty's device link leads into a USB device.
class TtyUsbStringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The USB device is 1-1 and its interface 1-1:1.0 lies inside it. The tty's device link
        // ends one level deeper still, so a lookup has to climb from there to the folder with
        // idVendor.
        m_usb = m_root / "sys/devices/pci0/usb1/1-1";
        fs::create_directories(m_usb / "1-1:1.0/ttyUSB7");
        fs::create_directories(m_root / "sys/class/tty/ttyUSB7");
        fs::create_directory_symlink(m_usb / "1-1:1.0/ttyUSB7",
                                     m_root / "sys/class/tty/ttyUSB7/device");
        fs::create_directories(m_root / "dev/serial/by-id");
        Write(m_root / "dev/ttyUSB7", "");
        // A relative target counts from the link's own folder: up from by-id to serial, then to
        // dev, giving dev/ttyUSB7.
        fs::create_symlink("../../ttyUSB7", m_root / "dev/serial/by-id/bridge");
        // Files in sysfs end with a newline, which must not appear in the strings read from them.
        Write(m_usb / "idVendor", "0403\n");
        Write(m_usb / "manufacturer", "FTDI\n");
        Write(m_usb / "product", "FT232R USB UART\n");
    }
    static void Write(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
    }

    TempDir m_folder;
    // This refers into m_folder, so m_folder has to be declared first.
    const fs::path& m_root = m_folder.Path();
    fs::path m_usb;
};

TEST_F(TtyUsbStringsTest, ReadsTheUsbDeviceBehindTheTty) {
    Write(m_usb / "serial", "A800c6Jg\n");
    // sys/class/tty knows the name ttyUSB7 but not "bridge", so the link has to be followed before
    // the lookup.
    const auto strings =
        ReadTtyUsbStrings((m_root / "dev/serial/by-id/bridge").string(), (m_root / "sys").string());
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->serialNumber, "A800c6Jg");
    EXPECT_EQ(strings->manufacturer, "FTDI");
    EXPECT_EQ(strings->description, "FT232R USB UART");
}

TEST_F(TtyUsbStringsTest, DeviceWithoutSerialNumberGivesAnEmptyOne) {
    const auto strings =
        ReadTtyUsbStrings((m_root / "dev/ttyUSB7").string(), (m_root / "sys").string());
    // The missing serial file empties just that field. The result as a whole is absent only when
    // no USB device is found.
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->serialNumber, "");
}

TEST_F(TtyUsbStringsTest, ListsTheTtysWithAUsbDeviceBehindThem) {
    Write(m_usb / "serial", "A800c6Jg\n");
    // A tty of the machine's own serial port, no USB behind it.
    fs::create_directories(m_root / "sys/devices/platform/serial8250/tty/ttyS0");
    fs::create_directories(m_root / "sys/class/tty/ttyS0");
    fs::create_directory_symlink(m_root / "sys/devices/platform/serial8250/tty/ttyS0",
                                 m_root / "sys/class/tty/ttyS0/device");
    // The second argument only builds the paths in the result: they begin with /dev although the
    // tree lies in a temporary folder.
    const auto ttys = ListUsbSerialTtys((m_root / "sys").string(), "/dev");
    ASSERT_EQ(ttys.size(), 1u);
    EXPECT_EQ(ttys[0].path, "/dev/ttyUSB7");
    EXPECT_EQ(ttys[0].usb.serialNumber, "A800c6Jg");
    EXPECT_EQ(ttys[0].usb.description, "FT232R USB UART");
}

TEST_F(TtyUsbStringsTest, FindsTheUsbDeviceByBusAndAddressWithItsDriver) {
    // The folder name 1-1 does not hold the address 4, so the device has to be found by the
    // contents of busnum and devnum.
    Write(m_usb / "busnum", "1\n");
    Write(m_usb / "devnum", "4\n");
    fs::create_directories(m_root / "sys/bus/usb/devices");
    fs::create_directory_symlink(m_usb, m_root / "sys/bus/usb/devices/1-1");
    fs::create_directories(m_root / "sys/bus/usb-serial/drivers/ftdi_sio");
    // The driver's name is the last part of this link's target.
    fs::create_directory_symlink(m_root / "sys/bus/usb-serial/drivers/ftdi_sio",
                                 m_usb / "1-1:1.0/driver");

    const std::string folder = FindUsbDeviceFolder(1, 4, (m_root / "sys").string());
    // The path is returned as it was found below sys/bus/usb/devices, with the link not resolved.
    ASSERT_EQ(folder, (m_root / "sys/bus/usb/devices/1-1").string());
    EXPECT_EQ(ReadUsbDeviceStrings(folder).manufacturer, "FTDI");
    EXPECT_EQ(UsbInterfaceDriver(folder), "ftdi_sio");
    EXPECT_EQ(FindUsbDeviceFolder(1, 5, (m_root / "sys").string()), "");

    // This removes the link and leaves the driver's folder, as when no driver is bound to the
    // interface.
    fs::remove(m_usb / "1-1:1.0/driver");
    EXPECT_EQ(UsbInterfaceDriver(folder), "");
}

TEST_F(TtyUsbStringsTest, TtyWithoutUsbDeviceGivesNothing) {
    // Without idVendor no folder above the tty counts as a USB device, although product and
    // manufacturer are still there.
    fs::remove(m_usb / "idVendor");
    EXPECT_FALSE(ReadTtyUsbStrings((m_root / "dev/ttyUSB7").string(), (m_root / "sys").string()));
    // The name ttyUSB7 does exist in this sysfs tree, yet a path that does not exist itself gives
    // nothing.
    EXPECT_FALSE(ReadTtyUsbStrings("/nonexistent/ttyUSB7", (m_root / "sys").string()));
}

}  // namespace
