// The FTDI backend's own logic over a fake bus of bridges: listing, choosing
// a bridge by serial number, the serial number's fallback to the EEPROM, the
// reasons an open fails, the reads over both kinds of chip, and what a lost
// bridge says.

#include "device/ftdi_backend.h"

#include <libusb.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/instrument_link.h"
#include "device/attached_devices.h"
#include "device/bridge_registry.h"
#include "device/bridge_selection.h"
#include "device/sequence_exchange.h"
#include "device/usbport.h"
#include "framework/clock.h"
#include "tests/support/fake_ftdi.h"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

constexpr int kBaud = 1500000;

class FtdiBackendTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the clock outlives the
    // ScopedClock built on it, and the bus outlives the override that puts its backend in use.
    // Keep each pair in this order.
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
    // The usbfs driver means that a user program holds the device, so it is reported as opened.
    // The kernel's serial driver on bridge 0 leaves the flags at 0.
    EXPECT_EQ(info.flags, FT_FLAGS_OPENED);
    ASSERT_EQ(bus.Backend().GetDeviceInfo(0, info), FT_OK);
    EXPECT_EQ(info.kernelDriver, "ftdi_sio");
    EXPECT_EQ(info.flags, 0u);

    // Added after the count of 2 was checked, so the listing must enumerate again to find it. Its
    // empty serial number and unset driver bring out both "no ..." wordings.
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
    // Both references are used after the second Add, so the bus must keep its bridges at fixed
    // addresses while it grows.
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
    // The failed search must not open a bridge to look at it: the total stays at the one open made
    // above.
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
        // One bridge serves all cases and takes the next libusb error here. The port is new each
        // time, so its open flag cannot be left over from an earlier case.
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
    // Index 1 lies past the single bridge at index 0. The code is the same as for an empty bus, so
    // only the detail text tells the two apart.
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
        // Counted after two ReadSerialNumber calls: 1 means the second call used the kept
        // contents, 2 means a failed read was tried again, and 0 means the EEPROM was not
        // consulted.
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
        // The EEPROM holds the same text as the descriptor of the first case, so the number of
        // EEPROM reads, not the string, shows which source was used.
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

// The reads, over a chip that answers an idle read with its status bytes
// after its latency time (a real one) and over one that answers nothing
// until it has data (QEMU's emulated chip).
class FtdiReadTest : public FtdiBackendTest, public ::testing::WithParamInterface<FakeChip> {
protected:
    void SetUp() override {
        bridge.chip = GetParam();
        ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
        bridge.echo = false;
    }
    // FT_Read on the port's handle: how many bytes came.
    std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count) {
        std::uint32_t received = 0;
        EXPECT_EQ(FT_Read(port.m_hDevice, buffer, count, &received), FT_OK);
        return received;
    }

    FakeBridge& bridge = bus.Add("FT1", "FT232R USB UART");
    CUsbPort port;
};

std::vector<std::uint8_t> Counting(int from, int count) {
    std::vector<std::uint8_t> bytes;
    for (int i = from; i < from + count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
    }
    return bytes;
}

// The end of a train: one byte a few milliseconds after the start, found by
// polling the queue as a sequence does, then read.
TEST_P(FtdiReadTest, AByteThatComesLaterIsFoundAndRead) {
    const std::uint64_t start = clock.NowMs();
    bridge.SendAt(start + 5, {0xEE});
    while (port.GetQueueStatus() == 0) {
        ASSERT_LT(clock.NowMs() - start, 100u);
    }
    EXPECT_EQ(port.ReadByte(), 0xEE);
    EXPECT_FALSE(port.ReadFailed());
    EXPECT_LE(clock.NowMs() - start, 8u);
    EXPECT_EQ(port.GetQueueStatus(), 0);
}

// A read-out that arrives in pieces, a piece filling a packet exactly, with
// the chip idle between them: every byte, in order, and no status byte.
TEST_P(FtdiReadTest, AReadOutInPiecesKeepsEveryByte) {
    const std::uint64_t start = clock.NowMs();
    bridge.SendAt(start + 1, Counting(0, 100));
    bridge.SendAt(start + 4, Counting(100, 62));
    bridge.SendAt(start + 30, Counting(162, 343));
    std::vector<std::uint8_t> readout(505);
    EXPECT_EQ(Read(readout.data(), 505), 505u);
    EXPECT_EQ(readout, Counting(0, 505));
    EXPECT_LE(clock.NowMs() - start, 32u);
}

// A read that times out keeps what came, a full packet that QEMU's chip
// follows with silence included; the bytes after it go to the next read.
TEST_P(FtdiReadTest, AReadThatTimesOutKeepsWhatCame) {
    const std::uint64_t start = clock.NowMs();
    bridge.SendAt(start + 3, Counting(0, 62));
    std::vector<std::uint8_t> buffer(100);
    EXPECT_EQ(Read(buffer.data(), 100), 62u);
    EXPECT_GE(clock.NowMs() - start, 2000u);
    buffer.resize(62);
    EXPECT_EQ(buffer, Counting(0, 62));

    bridge.SendAt(clock.NowMs() + 1, Counting(62, 38));
    buffer.assign(38, 0);
    EXPECT_EQ(Read(buffer.data(), 38), 38u);
    EXPECT_EQ(buffer, Counting(62, 38));
}

// Bytes a packet brought beyond the read wait for the next one.
TEST_P(FtdiReadTest, BytesBeyondTheReadWaitInTheQueue) {
    bridge.toSend.assign(100, 0);
    std::iota(bridge.toSend.begin(), bridge.toSend.end(), std::uint8_t{0});
    EXPECT_EQ(port.ReadByte(), 0);
    EXPECT_GT(port.GetQueueStatus(), 0);
    std::vector<std::uint8_t> rest(99);
    EXPECT_EQ(Read(rest.data(), 99), 99u);
    EXPECT_EQ(rest, Counting(1, 99));
    EXPECT_EQ(port.GetQueueStatus(), 0);
}

// A read asks for the packets its bytes fill and no more; a queue query for
// one packet.
TEST_P(FtdiReadTest, AReadAsksForNoMoreThanItNeeds) {
    bridge.SendAt(clock.NowMs() + 2, Counting(0, 505));
    port.GetQueueStatus();
    port.ReadByte();
    unsigned char readout[504];
    port.ReadBlock(readout, 504);
    ASSERT_FALSE(bridge.transferSizes.empty());
    for (const int size : bridge.transferSizes) {
        EXPECT_EQ(size % 64, 0);
        EXPECT_LE(size, 9 * 64) << "504 bytes fill 9 packets of 62";
    }
    EXPECT_EQ(bridge.transferSizes.front(), 64);

    FakeFtdiBus fast;
    FakeBridge& highSpeed = fast.Add("FT2", "FT2232H");
    highSpeed.packetSize = 512;
    highSpeed.chip = GetParam();
    ScopedBridgeBackend useFast(fast.Backend());
    CUsbPort other;
    ASSERT_EQ(other.OpenByIndex(0, kBaud, 8), 0);
    other.WriteByte(0x40, nullptr);
    EXPECT_EQ(other.ReadByte(), 0x40);
    EXPECT_EQ(highSpeed.transferSizes, std::vector<int>{512});
}

// A whole sequence with the simulated instrument behind the chip: what it
// measured arrives as it sent it.
TEST_P(FtdiReadTest, ASequenceComesThroughWhole) {
    CSimInstrument instrument(SimConfig{.strict = true});
    bridge.instrument = &instrument;
    SequenceSettings settings;
    settings.actinicAmplitude = 500;
    settings.pulses = 10;
    settings.deviceRevision = instrument.Revision();
    for (int k = 0; k < 3; ++k) {
        const SequenceOutcome outcome = ExchangeSequence(port, settings);
        ASSERT_EQ(outcome.result, kSequenceOk) << "sequence " << k;
        ReadoutWords words{};
        std::copy(instrument.LastReadout().begin(), instrument.LastReadout().end(), words.begin());
        EXPECT_EQ(outcome.readout.values, ConvertReadout(words, settings).values);
    }
    EXPECT_EQ(instrument.ProtocolError(), "");
    EXPECT_EQ(instrument.ReadoutCount(), 3);
}

std::string ChipName(const ::testing::TestParamInfo<FakeChip>& chip) {
    return chip.param == FakeChip::StatusWhenIdle ? "StatusWhenIdle" : "NakWhenIdle";
}

INSTANTIATE_TEST_SUITE_P(Chips, FtdiReadTest,
                         ::testing::Values(FakeChip::StatusWhenIdle, FakeChip::NakWhenIdle),
                         ChipName);

// A bridge that goes while a read waits ends the read at once and says what
// happened, by its serial number or, without one, where it was.
TEST_F(FtdiBackendTest, ALostBridgeSaysWhatHappened) {
    struct Case {
        const char* serial;
        int failure;
        bool whileWriting;
        const char* text;
    };
    const Case cases[] = {
        {"A800c6Jg", LIBUSB_ERROR_NO_DEVICE, false, "The bridge A800c6Jg was unplugged."},
        {"", LIBUSB_ERROR_NO_DEVICE, false, "The bridge at /dev/bus/usb/001/002 is gone."},
        {"A800c6Jg", LIBUSB_ERROR_IO, false,
         "I/O error on the bridge A800c6Jg (read: Input/Output Error)."},
        {"", LIBUSB_ERROR_PIPE, true,
         "I/O error on the bridge /dev/bus/usb/001/002 (write: Pipe error)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakeFtdiBus caseBus;
        FakeBridge& bridge = caseBus.Add(c.serial, "FT232R USB UART");
        bridge.chip = FakeChip::NakWhenIdle;
        bridge.echo = false;
        ScopedBridgeBackend useCaseBus(caseBus.Backend());
        CUsbPort port;
        ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
        EXPECT_EQ(LastLinkFailure(), "");
        const std::uint64_t start = clock.NowMs();
        bridge.failure = c.failure;
        bridge.failureAtMs = c.whileWriting ? start : start + 30;
        port.WriteByte(0x40, nullptr);
        EXPECT_EQ(port.ReadByte(), 255);
        EXPECT_LE(clock.NowMs() - start, 30u);
        EXPECT_TRUE(port.LinkFailed());
        EXPECT_EQ(LastLinkFailure(), c.text);
        EXPECT_EQ(port.GetQueueStatus(), -1);

        // A new open is a new link.
        bridge.failure = 0;
        port.Close();
        ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
        EXPECT_FALSE(port.LinkFailed());
        EXPECT_EQ(LastLinkFailure(), "");
    }
}

}  // namespace
