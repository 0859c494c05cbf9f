// The FTDI backend's own logic over a fake bus of bridges: listing, choosing
// a bridge by serial number, the serial number's fallback to the EEPROM, the
// reasons an open fails, and lock-step bytes through its receive buffer.

#include "device/ftdi_backend.h"

#include <libusb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "acquisition/instrument_link.h"
#include "device/attached_devices.h"
#include "device/bridge_registry.h"
#include "device/bridge_selection.h"
#include "device/usbport.h"
#include "framework/clock.h"
#include "tests/support/fake_ftdi.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

constexpr int kBaud = 1500000;

class FtdiBackendTest : public ::testing::Test {
protected:
    VirtualClock clock;
    ScopedClock useClock{clock};
    FakeFtdiBus bus;
    ScopedBridgeBackend useBus{bus.Backend()};
};

TEST_F(FtdiBackendTest, ListsEveryBridgeWithItsDriver) {
    bus.Add("FT1", "FT232R USB UART").device.kernelDriver = "ftdi_sio";
    bus.Add("A800c6Jg", "WQD instrument").device.kernelDriver = "usbfs";
    std::uint32_t count = 0;
    ASSERT_EQ(FT_CreateDeviceInfoList(&count), FT_OK);
    ASSERT_EQ(count, 2u);

    BridgeDeviceInfo info;
    ASSERT_EQ(bus.Backend().GetDeviceInfo(1, info), FT_OK);
    EXPECT_EQ(info.serialNumber, "A800c6Jg");
    EXPECT_EQ(info.description, "WQD instrument");
    EXPECT_EQ(info.id, 0x04036001u);
    EXPECT_EQ(info.kernelDriver, "usbfs");
    EXPECT_EQ(info.flags, FT_FLAGS_OPENED);
    ASSERT_EQ(bus.Backend().GetDeviceInfo(0, info), FT_OK);
    EXPECT_EQ(info.kernelDriver, "ftdi_sio");
    EXPECT_EQ(info.flags, 0u);

    bus.Add("", "USB <-> Serial");
    const auto listed = ListAttachedBridges(bus.Backend());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(DescribeAttachedBridge(listed[0]),
              "FTDI bridge 0: serial FT1, \"FT232R USB UART\", kernel driver attached (ftdi_sio)");
    EXPECT_EQ(DescribeAttachedBridge(listed[1]),
              "FTDI bridge 1: serial A800c6Jg, \"WQD instrument\", claimed by a program");
    EXPECT_EQ(DescribeAttachedBridge(listed[2]),
              "FTDI bridge 2: no serial number, \"USB <-> Serial\", no kernel driver");
}

TEST_F(FtdiBackendTest, OpenBySerialNumberOpensThatBridgeOnly) {
    FakeBridge& first = bus.Add("FT1", "FT232R USB UART");
    FakeBridge& second = bus.Add("A800c6Jg", "WQD instrument");
    CUsbPort port;
    ASSERT_EQ(port.OpenBySerialNumber("A800c6Jg", kBaud, 8), 0);
    EXPECT_TRUE(second.isOpen);
    EXPECT_EQ(first.opens, 0) << "the other bridge keeps its kernel driver";
    port.Close();
    EXPECT_FALSE(second.isOpen);

    EXPECT_EQ(port.OpenBySerialNumber("FT9", kBaud, 8), 1);
    EXPECT_EQ(LastBridgeErrorDetail(),
              "No FTDI USB bridge with the serial number FT9 is attached (attached: FT1, "
              "A800c6Jg).");
    EXPECT_EQ(first.opens + second.opens, 1);
}

TEST_F(FtdiBackendTest, ChosenSerialNumberDecidesWhichBridgeTheInstrumentLinkOpens) {
    bus.Add("FT1", "FT232R USB UART");
    FakeBridge& chosen = bus.Add("A800c6Jg", "WQD instrument");
    ASSERT_EQ(SelectBridge("ftdi:A800c6Jg"), "");
    CUsbPort port;
    ASSERT_TRUE(OpenInstrumentLink(port, SelectedDevice()));
    EXPECT_TRUE(chosen.isOpen);
    port.Close();

    ASSERT_EQ(SelectBridge("ftdi"), "");
    ASSERT_TRUE(OpenInstrumentLink(port, SelectedDevice()));
    EXPECT_FALSE(chosen.isOpen) << "without a serial number, the first bridge";
}

// Each failure to open gives code 2 and says why; no bridge gives code 1.
TEST_F(FtdiBackendTest, FailedOpenSaysWhy) {
    struct Case {
        int openResult;
        std::vector<const char*> detail;
    };
    const Case cases[] = {
        {LIBUSB_ERROR_ACCESS,
         {"Permission denied opening the FTDI USB bridge FT1 (/dev/bus/usb/001/002).",
          "udev rule 70-wqd-ftdi.rules", "/etc/udev/rules.d/", "udevadm control --reload",
          "plug the bridge in again"}},
        {LIBUSB_ERROR_BUSY, {"FTDI USB bridge FT1", "is busy: another program is using it."}},
        {LIBUSB_ERROR_NO_DEVICE, {"is gone (unplugged)."}},
        {LIBUSB_ERROR_IO, {"Cannot open the FTDI USB bridge FT1", "Input/Output Error"}},
    };
    FakeBridge& bridge = bus.Add("FT1", "FT232R USB UART");
    for (const Case& c : cases) {
        bridge.openResult = c.openResult;
        CUsbPort port;
        EXPECT_EQ(port.OpenByIndex(0, kBaud, 8), 2) << c.openResult;
        EXPECT_EQ(port.m_bOpen, 0);
        for (const char* part : c.detail) {
            EXPECT_THAT(LastBridgeErrorDetail(), HasSubstr(part)) << c.openResult;
        }
    }
}

TEST_F(FtdiBackendTest, NoBridgeGivesOneAndSaysSo) {
    CUsbPort port;
    EXPECT_EQ(port.OpenByIndex(0, kBaud, 8), 1);
    EXPECT_EQ(LastBridgeErrorDetail(), "No FTDI USB bridge is attached.");
    bus.Add("FT1", "FT232R USB UART");
    EXPECT_EQ(port.OpenByIndex(1, kBaud, 8), 1);
    EXPECT_EQ(LastBridgeErrorDetail(), "Only 1 FTDI USB bridge(s) attached.");
}

// The serial number comes from the string descriptor; when the device has
// none or it cannot be read, from the EEPROM.
TEST_F(FtdiBackendTest, SerialNumberFallsBackToTheEeprom) {
    struct Case {
        const char* what;
        int descriptorStatus;
        const char* descriptorSerial;
        int eepromStatus;
        int result;
        std::optional<std::string> serial;  // nullopt: the caller's string stays
        int eepromReads;
    };
    const Case cases[] = {
        {"descriptor", 0, "A800c6Jg", 0, 0, "A800c6Jg", 0},
        {"no descriptor", 0, "", 0, 0, "A800c6Jg", 1},
        {"descriptor unreadable", LIBUSB_ERROR_PIPE, "", 0, 0, "A800c6Jg", 1},
        {"no descriptor, no EEPROM", 0, "", -1, 0, "", 2},
        {"neither readable", LIBUSB_ERROR_PIPE, "", -1, 1, std::nullopt, 2},
        {"bridge gone", LIBUSB_ERROR_NO_DEVICE, "", 0, 1, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        FakeFtdiBus caseBus;
        ScopedBridgeBackend useCaseBus(caseBus.Backend());
        FakeBridge& bridge = caseBus.Add("", "FT232R USB UART");
        bridge.descriptorStatus = c.descriptorStatus;
        bridge.descriptorSerial = c.descriptorSerial;
        bridge.eepromStatus = c.eepromStatus;
        bridge.eeprom.serialNumber = "A800c6Jg";

        CUsbPort port;
        ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0) << c.what;
        std::string serial = "kept";
        EXPECT_EQ(port.ReadSerialNumber(serial), c.result) << c.what;
        EXPECT_EQ(serial, c.serial.value_or("kept")) << c.what;
        // Every sequence asks again; an EEPROM that was read is kept while open.
        port.ReadSerialNumber(serial);
        EXPECT_EQ(bridge.eepromReads, c.eepromReads) << c.what;
    }
}

TEST_F(FtdiBackendTest, LockStepBytesAndAReadOutArrivingTogether) {
    FakeBridge& bridge = bus.Add("FT1", "FT232R USB UART");
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    port.WriteString("@T", nullptr);
    EXPECT_EQ(port.ReadFailed(), false);
    port.WriteByte(0x02, nullptr);
    EXPECT_EQ(port.ReadByte(), 0x02);

    // 503 bytes come in one transfer: the queue counts them all, and they are
    // handed out in order.
    bridge.echo = false;
    for (int i = 0; i < 503; ++i) {
        bridge.toSend.push_back(static_cast<std::uint8_t>(i));
    }
    EXPECT_EQ(port.GetQueueStatus(), 503);
    EXPECT_TRUE(bridge.toSend.empty());
    unsigned char readout[503] = {};
    EXPECT_EQ(port.ReadBlock(readout, 503), FT_OK);
    EXPECT_EQ(readout[0], 0);
    EXPECT_EQ(readout[502], 502 % 256);
    EXPECT_EQ(port.GetQueueStatus(), 0);

    // Nothing more comes: the read waits out its time-out and reads 255.
    const std::uint64_t before = clock.NowMs();
    EXPECT_EQ(port.ReadByte(), 255);
    EXPECT_GE(clock.NowMs() - before, 2000u);
    EXPECT_TRUE(port.ReadFailed());
    EXPECT_EQ(bridge.received, (std::vector<std::uint8_t>{'@', 'T', 0x02}));
}

}  // namespace
