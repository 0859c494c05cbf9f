// `wqdtool simulate` as a separate process, reached through the tty backend
// with real byte I/O.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/bridge_backend.h"
#include "device/sim/sim_instrument.h"
#include "device/tty_backend.h"
#include "device/tty_usb_strings.h"
#include "device/usbport.h"
#include "tests/device/sequence_bytes.h"

extern char** environ;

namespace {

using ::testing::HasSubstr;

// Everything a file descriptor gives until end of file or a second of silence.
std::string ReadAvailable(int fd) {
    std::string text;
    char buffer[256];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 1000) == 1) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

class SimulatorProcess {
public:
    explicit SimulatorProcess(std::vector<std::string> options) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> args = {WQDTOOL_PATH, "simulate"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, WQDTOOL_PATH, &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }

    ~SimulatorProcess() {
        if (m_pid > 0) {
            Stop();
        }
        ::close(m_out);
        ::close(m_err);
    }

    // The first line the simulator prints: the terminal's path.
    std::string SlavePath() {
        std::string line;
        char c = 0;
        pollfd p{m_out, POLLIN, 0};
        while (::poll(&p, 1, 5000) == 1 && ::read(m_out, &c, 1) == 1 && c != '\n') {
            line.push_back(c);
        }
        return line;
    }

    // Stops the simulator with SIGTERM; its exit status, or -1.
    int Stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
        }
        return Wait();
    }

    // Waits for the simulator to end by itself; its exit status, or -1.
    int Wait() {
        if (m_pid <= 0) {
            return -1;
        }
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Errors() { return ReadAvailable(m_err); }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

// Opens a port on the simulator's terminal.
class SimulateCommandTest : public ::testing::Test {
protected:
    void Connect(SimulatorProcess& simulator) {
        const std::string path = simulator.SlavePath();
        ASSERT_THAT(path, HasSubstr("/dev/pts/"));
        m_tty = std::make_unique<CTtyBackend>(path);
        m_useTty = std::make_unique<ScopedBridgeBackend>(*m_tty);
        ASSERT_EQ(m_port.OpenByIndex(0, 1500000, 8), 0);
    }

    void TearDown() override { m_port.Close(); }

    std::unique_ptr<CTtyBackend> m_tty;
    std::unique_ptr<ScopedBridgeBackend> m_useTty;
    CUsbPort m_port;
};

TEST_F(SimulateCommandTest, RunsAWholeSequenceOverThePseudoTerminal) {
    ::setenv(kTtySerialEnvironmentVariable, "A800c6Jg", 1);
    SimulatorProcess simulator({"--strict", "--seed", "3"});
    Connect(simulator);

    std::string serial;
    EXPECT_EQ(m_port.ReadSerialNumber(serial), 0);
    EXPECT_EQ(serial, "A800c6Jg");
    TestSequence sequence;  // about 4 ms of pulse train
    for (std::uint8_t b : ProgramBytes(sequence)) {
        m_port.WriteByte(b, nullptr);
        ASSERT_EQ(m_port.ReadByte(), b);
    }
    int queued = 0;
    for (int polls = 0; polls < 5000 && (queued = m_port.GetQueueStatus()) == 0; ++polls) {
    }
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(m_port.ReadByte(), kSimEndByte);
    m_port.WriteString("@r", nullptr);
    m_port.WriteByte(kSimReadoutKey, nullptr);
    unsigned char readout[3 + 2 * kSimReadoutWords];
    EXPECT_EQ(m_port.ReadBlock(readout, sizeof readout), FT_OK);
    EXPECT_FALSE(m_port.ReadFailed());
    EXPECT_EQ(readout[2], kSimReadoutWords);

    m_port.Close();
    EXPECT_EQ(simulator.Stop(), 0);
    EXPECT_EQ(simulator.Errors(), "");
    ::unsetenv(kTtySerialEnvironmentVariable);
}

TEST_F(SimulateCommandTest, StrictViolationIsReportedAndFailsTheRun) {
    SimulatorProcess simulator({"--strict"});
    Connect(simulator);
    m_port.WriteByte('x', nullptr);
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
    EXPECT_EQ(simulator.Wait(), 0);
    EXPECT_THAT(simulator.Errors(), HasSubstr("vanished after 2 bytes"));
}

TEST(SimulateCommandUsageTest, BadOptionsAreUsageErrors) {
    for (const char* bad : {"--drop-every", "--seed", "--bogus"}) {
        SimulatorProcess simulator({bad, bad == std::string("--bogus") ? "1" : "x"});
        EXPECT_EQ(simulator.Wait(), 2) << bad;
        EXPECT_THAT(simulator.Errors(), HasSubstr("usage: wqdtool simulate")) << bad;
    }
}

}  // namespace
