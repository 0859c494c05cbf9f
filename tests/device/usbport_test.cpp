// CUsbPort against the simulated instrument, in virtual time.

#include "device/usbport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/bridge_selection.h"
#include "device/ftdi_backend.h"
#include "device/sim/sim_backend.h"
#include "framework/clock.h"
#include "tests/device/sequence_bytes.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Drives CUsbPort through whichever bridge backend is selected, in nearly every test a simulated
// instrument on a virtual clock, so that a time-out of two seconds costs no real waiting. The
// fixture puts clock and backend in place before a test opens a port, and the fixtures derived
// from it change only the SimConfig. Bytes written through the port reach the instrument, which
// queues its echo. The tests then compare the return codes, the queue count, the read-failure flag
// and the virtual time that passed. Failures show as return values by default and as a thrown
// LinkError once exceptions are enabled.
constexpr int kBaud = 1500000;

// The LinkError a call raises, or 0.
template <typename Call>
int LinkErrorOf(Call&& call) {
    // Catches LinkError alone; an exception of another type leaves the helper and fails the test.
    try {
        call();
    } catch (LinkError e) {
        return e;
    }
    return 0;
}

// The order of the members matters: they are built from top to bottom and destroyed in reverse, so
// each scoped object goes before the clock or backend it refers to. Ports are locals of the test
// body and are gone before the fixture is.
class UsbPortTest : public ::testing::Test {
protected:
    // The two clock members are declared first, so the virtual clock is already in use when the
    // simulation is built, although the initializer list does not mention them.
    explicit UsbPortTest(SimConfig config = {}) : m_sim(std::move(config)), m_useSim(m_sim) {}

    std::uint64_t Now() { return m_clock.NowMs(); }
    CSimInstrument& Instrument() { return m_sim.Instrument(); }

    VirtualClock m_clock;
    ScopedClock m_useClock{m_clock};
    CSimBackend m_sim;
    ScopedBridgeBackend m_useSim;
};

// The bridge still opens with this setting, but no answer comes, so a read runs into its time-out.
SimConfig Silent() {
    SimConfig config;
    config.silent = true;
    return config;
}

class SilentPortTest : public UsbPortTest {
protected:
    SilentPortTest() : UsbPortTest(Silent()) {}
};

SimConfig VanishAfter(long bytes) {
    SimConfig config;
    config.vanishAfter = bytes;
    return config;
}

class VanishingPortTest : public UsbPortTest {
protected:
    // Three bytes leave room for the two of "@T" to be echoed; the next one written is the last
    // before the bridge is gone.
    VanishingPortTest() : UsbPortTest(VanishAfter(3)) {}
};

// Compares what reached the simulated bridge, not what the port remembers: the 8 passed to
// OpenByIndex has to arrive as the word length, and the transfer sizes, latency and time-outs are
// the port's own choice.
TEST_F(UsbPortTest, OpenByIndexConfiguresTheBridge) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    EXPECT_EQ(port.m_bOpen, 1);
    const SimLinkSettings& s = m_sim.LinkSettings();
    EXPECT_EQ(s.baudRate, 1500000u);
    EXPECT_EQ(s.inTransferSize, 16384u);
    EXPECT_EQ(s.outTransferSize, 16384u);
    EXPECT_EQ(s.latencyMs, 1);
    EXPECT_EQ(s.wordLength, 8);
    EXPECT_EQ(s.stopBits, 0);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.flowControl, 0);
    EXPECT_EQ(s.readTimeoutMs, 2000u);
    EXPECT_EQ(s.writeTimeoutMs, 2000u);
    EXPECT_EQ(s.purges, 1);
    EXPECT_EQ(Now(), 300u);  // the settling wait, in virtual time
}

// The code tells the two failures apart: 1 when there is no bridge at the index, 2 when there is
// one that cannot be opened. The simulation offers index 0 only, so 1 and -1 both miss it.
TEST_F(UsbPortTest, OpenByIndexFailureCodes) {
    CUsbPort missing;
    EXPECT_EQ(missing.OpenByIndex(1, kBaud, 8), 1);
    EXPECT_EQ(missing.OpenByIndex(-1, kBaud, 8), 1);
    EXPECT_EQ(missing.m_bOpen, 0);

    CUsbPort first;
    ASSERT_EQ(first.OpenByIndex(0, kBaud, 8), 0);
    CUsbPort second;  // the bridge is busy
    EXPECT_EQ(second.OpenByIndex(0, kBaud, 8), 2);
    EXPECT_EQ(second.m_bOpen, 0);
    EXPECT_THAT(LastBridgeErrorDetail(), HasSubstr("already open"));

    first.Close();
    EXPECT_EQ(second.OpenByIndex(0, kBaud, 8), 0);
    // A successful open also clears the detail text that the failed one left.
    EXPECT_EQ(LastBridgeErrorDetail(), "");
}

TEST(UsbPortFtdiTest, NoBridgeAttachedGivesOne) {
    CFtdiBackend ftdi;
    ScopedBridgeBackend useFtdi(ftdi);
    // Starts at 0, so a driver call that fails without setting it counts as no bridge and the test
    // goes on.
    std::uint32_t count = 0;
    FT_CreateDeviceInfoList(&count);
    if (count > 0) {
        GTEST_SKIP() << "an FTDI bridge is attached to this machine";
    }
    CUsbPort port;
    EXPECT_EQ(port.OpenByIndex(0, kBaud, 8), 1);
    EXPECT_EQ(port.m_bOpen, 0);
    EXPECT_FALSE(LastBridgeErrorDetail().empty());
}

TEST_F(UsbPortTest, CloseTwiceIsHarmlessAndForgetsTheHandle) {
    {
        // The inner scope makes the destructor run on a port that was closed twice before the
        // bridge is opened again.
        CUsbPort port;
        ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
        port.Close();
        port.Close();
        EXPECT_EQ(port.m_bOpen, 0);
        EXPECT_EQ(port.m_hDevice, nullptr);
        // Without a handle and without exceptions, the queue count reports -1 and a read gives
        // 255.
        EXPECT_EQ(port.GetQueueStatus(), -1);
        EXPECT_EQ(port.ReadByte(), 255);
    }  // destruction after Close
    EXPECT_FALSE(m_sim.IsOpen());
    // Had the first port kept its handle, this open would give 2, as for a busy bridge.
    CUsbPort again;
    EXPECT_EQ(again.OpenByIndex(0, kBaud, 8), 0);
}

// Unplugged, the bridge fails every call and is not found; plugged in again
// it is found and opened as a new one, while a handle from before stays dead.
TEST_F(UsbPortTest, ABridgePluggedInAgainIsANewOne) {
    CUsbPort before;
    ASSERT_EQ(before.OpenByIndex(0, kBaud, 8), 0);
    m_sim.Unplug();
    EXPECT_EQ(before.GetQueueStatus(), -1);
    CUsbPort after;
    EXPECT_EQ(after.OpenByIndex(0, kBaud, 8), 1);
    m_sim.Plug();
    EXPECT_EQ(before.GetQueueStatus(), -1);
    ASSERT_EQ(after.OpenBySerialNumber(kRevision1SerialNumber, kBaud, 8), 0);
    // Closing the dead handle must not release the bridge that the other port now holds; the
    // exchange below would fail if it did.
    before.Close();
    after.WriteString("@T", nullptr);
    EXPECT_FALSE(after.ReadFailed());
    EXPECT_TRUE(m_sim.IsOpen());
}

TEST_F(UsbPortTest, ReopeningClosesTheEarlierHandle) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    // The same port may open twice in a row. If it did not let go of its first handle, the bridge
    // would be busy and the result 2.
    EXPECT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    port.Close();
    EXPECT_FALSE(m_sim.IsOpen());
}

// 255 is also a legal data byte, so the value alone does not show a failure; a caller has to ask
// ReadFailed.
TEST_F(SilentPortTest, ReadByteTimesOutAfter2000MsAndReportsIt) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    EXPECT_FALSE(port.ReadFailed());
    // Taken after the open, whose settling wait of 300 ms would otherwise count towards the
    // time-out.
    const std::uint64_t start = Now();
    EXPECT_EQ(port.ReadByte(), 255);
    EXPECT_EQ(Now() - start, 2000u);
    EXPECT_TRUE(port.ReadFailed());
    port.ClearReadFailure();
    EXPECT_FALSE(port.ReadFailed());
}

TEST_F(UsbPortTest, WriteStringWritesAndReadsOneBytePerCharacter) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    port.WriteString("@T", nullptr);
    EXPECT_THAT(Instrument().Received(), ElementsAreArray({'@', 'T'}));
    EXPECT_EQ(port.GetQueueStatus(), 0);  // both answers were read

    // Exactly two characters with no terminator, hence the explicit length when the string is
    // built below.
    char readBack[2] = {};
    port.WriteString("@g", readBack);
    EXPECT_EQ(std::string(readBack, 2), "@g");
    EXPECT_FALSE(port.ReadFailed());
}

// Unlike WriteString, which consumes its echoes even with a null place, WriteByte leaves the echo
// in the queue. The caller must read it, or the next read gets the old byte.
TEST_F(UsbPortTest, WriteByteWithoutReadBackPlaceReadsNothing) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    port.WriteByte('@', nullptr);
    EXPECT_EQ(Instrument().Received().size(), 1u);
    EXPECT_EQ(port.GetQueueStatus(), 1);
    EXPECT_EQ(port.ReadByte(), '@');
}

TEST_F(UsbPortTest, ReadSerialNumberAndItsFailureLeavesTheStringAlone) {
    CUsbPort port;
    std::string serial = "unchanged";
    EXPECT_EQ(port.ReadSerialNumber(serial), 1);  // not open
    EXPECT_EQ(serial, "unchanged");
    // The driver status is kept beside the plain 0 or 1 result, and the later success has to set
    // it back to FT_OK.
    EXPECT_NE(port.m_nLastStatus, FT_OK);

    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    EXPECT_EQ(port.ReadSerialNumber(serial), 0);
    EXPECT_EQ(serial, "A800c6Jg");
    EXPECT_EQ(port.m_nLastStatus, FT_OK);
}

TEST_F(UsbPortTest, EepromProgrammingAndUserArea) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    EXPECT_EQ(port.ProgramSerialNumber("B1"), 0);
    EXPECT_EQ(port.ProgramDescription("Probe"), 0);
    EXPECT_EQ(port.ProgramManufacturer("Maker", "MK"), 0);
    std::string serial, description, manufacturer, id;
    EXPECT_EQ(port.ReadSerialNumber(serial), 0);
    EXPECT_EQ(port.ReadDescription(description), 0);
    EXPECT_EQ(port.ReadManufacturer(manufacturer, id), 0);
    // Joining the four strings checks them together: "B1", "Probe", "Maker" and "MK".
    EXPECT_EQ(serial + description + manufacturer + id, "B1ProbeMakerMK");

    const int size = port.GetUserAreaSize();
    ASSERT_GT(size, 3);
    const unsigned char data[3] = {1, 2, 3};
    EXPECT_EQ(port.WriteUserArea(data, 3), 0);
    unsigned char back[3] = {};
    EXPECT_EQ(port.ReadUserArea(back, 3), 0);
    EXPECT_THAT(back, ElementsAreArray(data));
    // The array holds just three bytes, so this length has to be refused before anything is copied
    // from it.
    EXPECT_EQ(port.WriteUserArea(data, size + 1), -1);
}

TEST_F(UsbPortTest, ThrowingModeRaisesTheLinkErrorCodes) {
    CUsbPort port;
    port.EnableExceptions();
    // The mode is independent of the connection: it is switched on before any open and applies to
    // the closed port.
    EXPECT_EQ(LinkErrorOf([&] { port.WriteByte(1, nullptr); }), kLinkNotOpen);
    EXPECT_EQ(LinkErrorOf([&] { port.ReadByte(); }), kLinkNotOpen);
    EXPECT_EQ(LinkErrorOf([&] { port.WriteString("@T", nullptr); }), kLinkNotOpen);
    port.DisableExceptions();
    EXPECT_EQ(LinkErrorOf([&] { port.ReadByte(); }), 0);
    EXPECT_EQ(CUsbPort::ErrorText(0), "Timeout");
    EXPECT_EQ(CUsbPort::ErrorText(1), "Write error");
    EXPECT_EQ(CUsbPort::ErrorText(2), "Read error");
    EXPECT_EQ(CUsbPort::ErrorText(3), "Not specified");
}

TEST_F(SilentPortTest, ThrowingModeRaisesReadErrorOnTimeout) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    port.EnableExceptions();
    EXPECT_EQ(LinkErrorOf([&] { port.ReadByte(); }), kLinkReadError);
    unsigned char back = 0;
    // With a read-back place WriteByte also waits for the echo, so a write that went out still
    // ends in a read error.
    EXPECT_EQ(LinkErrorOf([&] { port.WriteByte(1, &back); }), kLinkReadError);
}

TEST_F(VanishingPortTest, UnpluggedBridgeFailsAtOnce) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    port.WriteString("@T", nullptr);
    EXPECT_FALSE(port.ReadFailed());
    port.WriteByte(1, nullptr);  // the third byte: gone from here on
    const std::uint64_t start = Now();
    EXPECT_EQ(port.ReadByte(), 255);
    EXPECT_EQ(Now(), start);  // no time-out to wait for
    EXPECT_TRUE(port.ReadFailed());
    EXPECT_EQ(port.GetQueueStatus(), -1);
    std::string serial = "kept";
    EXPECT_EQ(port.ReadSerialNumber(serial), 1);
    EXPECT_EQ(serial, "kept");
    port.EnableExceptions();
    // The port still holds its handle, so this is a write error and not kLinkNotOpen.
    EXPECT_EQ(LinkErrorOf([&] { port.WriteByte(1, nullptr); }), kLinkWriteError);
    port.Close();
    CUsbPort again;
    // To a new port the bridge no longer exists, hence 1 and not the 2 of a busy one.
    EXPECT_EQ(again.OpenByIndex(0, kBaud, 8), 1);
}

TEST_F(UsbPortTest, ReadLineStopsAtTheTerminatorOrAMissingByte) {
    CUsbPort port;
    char line[8];
    // Even when the port is not open the buffer becomes an empty string, so the caller never sees
    // uninitialized characters. The limit of 7 leaves the eighth place for the terminating zero.
    EXPECT_EQ(port.ReadLine(line, '\n', 7), -1);
    EXPECT_STREQ(line, "");

    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    const unsigned char text[] = {'@', 'T', 0x01, '@'};
    port.WriteBlock(text, 4, nullptr);  // echoed, nothing read back
    // The terminator is kept in the line: '@', 'T' and 0x01 are taken, and the last '@' stays
    // queued for the next call.
    EXPECT_EQ(port.ReadLine(line, 0x01, 7), 0);
    EXPECT_STREQ(line, "@T\x01");
    const std::uint64_t start = Now();
    // A line cut short by a missing byte still returns 0 with what had come; only ReadFailed tells
    // it from a complete one.
    EXPECT_EQ(port.ReadLine(line, '\n', 7), 0);
    EXPECT_STREQ(line, "@");
    EXPECT_EQ(Now() - start, 2000u);  // one time-out, not one per expected byte
    EXPECT_TRUE(port.ReadFailed());
}

// A whole sequence as the host runs it: lock-step programming, the busy wait
// for the end byte on the queue count, the read-out.
TEST_F(UsbPortTest, WholeSequenceInVirtualTime) {
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, kBaud, 8), 0);
    TestSequence sequence;
    sequence.separationMinUs = 1000;
    sequence.separationMaxUs = 300000;
    // Each echo is read before the next byte goes out, so a mismatch shows at the byte that caused
    // it and the queue is empty when the sequence starts.
    for (std::uint8_t b : ProgramBytes(sequence)) {
        port.WriteByte(b, nullptr);
        EXPECT_EQ(port.ReadByte(), b);
    }
    const std::uint64_t started = Now();
    // The body is empty, so the polling itself has to move the virtual time on. A lost bridge
    // would end the loop too, with -1, and then fail the checks on the elapsed time.
    while (port.GetQueueStatus() == 0) {
    }
    const double trainMs = TrainLengthUs(sequence) / 1000;
    EXPECT_GE(Now() - started, trainMs);
    // The clock counts whole milliseconds, and the end byte is noticed only at a poll, so a little
    // more than the computed length is allowed.
    EXPECT_LE(Now() - started, trainMs + 2);
    EXPECT_EQ(port.ReadByte(), kSimEndByte);

    port.WriteString("@r", nullptr);
    port.WriteByte(0xFC, nullptr);
    // WriteString took its own echoes, but that of 0xFC is still queued and comes first: 1 echo
    // and 504 further bytes make 505. The queue has to be empty afterwards.
    unsigned char readout[505];
    EXPECT_EQ(port.ReadBlock(readout, 505), FT_OK);
    EXPECT_FALSE(port.ReadFailed());
    EXPECT_EQ(readout[0], 0xFC);
    EXPECT_EQ(port.GetQueueStatus(), 0);
    EXPECT_EQ(Instrument().ReadoutCount(), 1);
}

}  // namespace
