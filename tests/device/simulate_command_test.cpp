// `wqdtool simulate` as a separate process, reached through the tty backend
// with real byte I/O.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/sim/sim_instrument.h"
#include "device/tty_backend.h"
#include "device/tty_usb_strings.h"
#include "device/usbport.h"
#include "tests/device/sequence_bytes.h"
#include "tests/support/simulator_process.h"

namespace {

using ::testing::HasSubstr;

// Opens a port on the simulator's terminal.
class SimulateCommandTest : public ::testing::Test {
protected:
    // The order counts: OpenByIndex goes to the active backend, so the tty backend must be
    // installed before the port opens. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void Connect(SimulatorProcess& simulator) {
        const std::string path = simulator.Path();
        ASSERT_THAT(path, HasSubstr("/dev/pts/"));
        m_tty = std::make_unique<CTtyBackend>(path);
        m_useTty = std::make_unique<ScopedBridgeBackend>(*m_tty);
        ASSERT_EQ(m_port.OpenByIndex(0, 1500000, 8), 0);
    }

    // Some tests close the port themselves, so this may be a second Close on the same port.
    void TearDown() override { m_port.Close(); }

    // Members are destroyed in reverse order: the port first, then the scope, then the backend
    // that the scope refers to. Keep this order.
    std::unique_ptr<CTtyBackend> m_tty;
    std::unique_ptr<ScopedBridgeBackend> m_useTty;
    CUsbPort m_port;
};

TEST_F(SimulateCommandTest, RunsAWholeSequenceOverThePseudoTerminal) {
    ::setenv(kTtySerialEnvironmentVariable, "A800c6Jg", 1);
    SimulatorProcess simulator({"--strict", "--seed", "3"});
    Connect(simulator);

    std::string serial;
    // A pseudo-terminal has no USB device to ask, so the number comes from the variable set in
    // this process before the port was opened.
    EXPECT_EQ(m_port.ReadSerialNumber(serial), 0);
    EXPECT_EQ(serial, "A800c6Jg");
    TestSequence sequence;  // about 4 ms of pulse train
    // Lock step: each byte must come back as its own echo before the next one is sent.
    for (std::uint8_t b : ProgramBytes(sequence)) {
        m_port.WriteByte(b, nullptr);
        ASSERT_EQ(m_port.ReadByte(), b);
    }
    int queued = 0;
    // The assignment in the condition keeps the last answer. The loop ends on a waiting byte, on
    // -1 for a failed link or after 5000 polls with 0, and the check below accepts only the single
    // end byte.
    for (int polls = 0; polls < 5000 && (queued = m_port.GetQueueStatus()) == 0; ++polls) {
    }
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(m_port.ReadByte(), kSimEndByte);
    m_port.WriteString("@r", nullptr);
    m_port.WriteByte(kReadoutKey, nullptr);
    // The echoes of the command are not read one by one here, so the block begins with three bytes
    // ahead of the words, which take two bytes each.
    unsigned char readout[3 + 2 * kReadoutWords];
    EXPECT_EQ(m_port.ReadBlock(readout, sizeof readout), FT_OK);
    EXPECT_FALSE(m_port.ReadFailed());
    EXPECT_EQ(readout[2], kReadoutWords);

    m_port.Close();
    // In strict mode exit status 0 with no error text means the whole exchange kept to the
    // protocol; a violation gives 1.
    EXPECT_EQ(simulator.Stop(), 0);
    EXPECT_EQ(simulator.Errors(), "");
    ::unsetenv(kTtySerialEnvironmentVariable);
}

TEST_F(SimulateCommandTest, StrictViolationIsReportedAndFailsTheRun) {
    SimulatorProcess simulator({"--strict"});
    Connect(simulator);
    m_port.WriteByte('x', nullptr);
    // No answer will come, so a short time-out saves waiting out the default one. The 255 below is
    // what ReadByte returns on failure.
    m_port.SetTimeouts(100, 100);
    EXPECT_EQ(m_port.ReadByte(), 255);  // no answer after the violation
    m_port.Close();
    EXPECT_EQ(simulator.Stop(), 1);
    EXPECT_THAT(simulator.Errors(), HasSubstr("protocol error: byte 1 (0x78 ('x')): expected '@'"));
}

TEST_F(SimulateCommandTest, VanishingSimulatorHangsUpTheTerminal) {
    SimulatorProcess simulator({"--vanish-after", "2"});
    Connect(simulator);
    m_port.WriteString("@T", nullptr);
    EXPECT_EQ(m_port.ReadByte(), 255);
    EXPECT_TRUE(m_port.ReadFailed());
    // The simulator ends by itself once both bytes of "@T" have arrived, so the test waits for it
    // instead of stopping it. Vanishing on request counts as success.
    EXPECT_EQ(simulator.Wait(), 0);
    EXPECT_THAT(simulator.Errors(), HasSubstr("vanished after 2 bytes"));
}

// A killed host cannot give up the terminal's exclusive use itself: the
// simulator gives it up once the host has gone, so the next host connects.
// While the host lives, nobody else may.
TEST_F(SimulateCommandTest, NextHostConnectsAfterAHostWasKilled) {
    SimulatorProcess simulator({});
    const std::string path = simulator.Path();
    ASSERT_THAT(path, HasSubstr("/dev/pts/"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The first host has to be a process of its own, so that SIGKILL can end it without its
    // destructors or Close running.
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        CTtyBackend tty(path);
        ScopedBridgeBackend useTty(tty);
        CUsbPort port;
        // The child reports through the pipe, since a failed check in it would not reach the
        // parent's test result.
        const char opened = port.OpenByIndex(0, 1500000, 8) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &opened, 1);
        ::pause();
        ::_exit(0);
    }
    char opened = 0;
    // This read blocks until the child has tried its open, so the parent's attempt below cannot
    // get in first.
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(opened, 'y');

    m_tty = std::make_unique<CTtyBackend>(path);
    m_useTty = std::make_unique<ScopedBridgeBackend>(*m_tty);
    EXPECT_NE(m_port.OpenByIndex(0, 1500000, 8), 0);
    EXPECT_THAT(LastBridgeErrorDetail(), HasSubstr("is busy"));

    ::kill(host, SIGKILL);
    // kill only sends the signal. Once the child is reaped its descriptors are closed, which
    // leaves just the simulator's own delay to wait for.
    ASSERT_EQ(::waitpid(host, nullptr, 0), host);
    // The simulator hears of the host's end a moment later.
    int result = 1;
    // At most 100 tries 20 ms apart, about two seconds.
    for (int tries = 0; tries < 100 && (result = m_port.OpenByIndex(0, 1500000, 8)) != 0; ++tries) {
        ::usleep(20000);
    }
    ASSERT_EQ(result, 0) << LastBridgeErrorDetail();
    m_port.WriteByte('@', nullptr);
    EXPECT_EQ(m_port.ReadByte(), '@');
}

TEST(SimulateCommandUsageTest, BadOptionsAreUsageErrors) {
    for (const char* bad : {"--drop-every", "--seed", "--bogus", "--late-tail"}) {
        // The known options get "x" where a number belongs, while the unknown one gets a plausible
        // "1", so that its name alone is at fault.
        SimulatorProcess simulator({bad, bad == std::string("--bogus") ? "1" : "x"});
        EXPECT_EQ(simulator.Wait(), 2) << bad;
        EXPECT_THAT(simulator.Errors(), HasSubstr("usage: wqdtool simulate")) << bad;
    }
}

}  // namespace
