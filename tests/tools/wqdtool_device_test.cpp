// wqdtool's bench check of a line wired back to itself, run as the built
// program against a pseudo-terminal whose other side the test echoes.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "framework/headless/headless_host.h"
#include "record/document_io.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wqdtool_run.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// The far side of a pseudo-terminal: sends back every byte it gets, or,
// once told to, stops answering.
class EchoTerminal {
public:
    EchoTerminal() : m_master(::posix_openpt(O_RDWR | O_NOCTTY)) {
        ::grantpt(m_master);
        ::unlockpt(m_master);
        m_thread = std::thread([this] { Echo(); });
    }
    ~EchoTerminal() {
        m_stop = true;
        m_thread.join();
        ::close(m_master);
    }
    EchoTerminal(const EchoTerminal&) = delete;
    EchoTerminal& operator=(const EchoTerminal&) = delete;

    std::string Path() const { return ::ptsname(m_master); }
    void StopAnswering() { m_silent = true; }

private:
    void Echo() {
        unsigned char buffer[256];
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1 || !(p.revents & POLLIN)) {
                // With no program on the terminal's side poll() reports a
                // hang-up at once: wait a little instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0 && !m_silent) {
                (void)!::write(m_master, buffer, static_cast<std::size_t>(n));
            }
        }
    }

    int m_master;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::thread m_thread;
};

TEST(WqdtoolSelftest, LoopbackReportsErrorsAndTheRoundTrip) {
    TempDir dir;
    EchoTerminal line;
    const WqdtoolResult wired =
        RunWqdtool("selftest --device tty:" + line.Path() + " --loopback --bytes 600", dir / "");
    EXPECT_EQ(wired.status, 0) << wired.err;
    EXPECT_THAT(wired.out,
                MatchesRegex("loopback through the serial tty /dev/pts/[0-9]+: 600 bytes sent, 0 "
                             "changed, 0 lost\nround trip per byte: median [0-9.]+ ms, p99 "
                             "[0-9.]+ ms\n"));

    line.StopAnswering();
    const WqdtoolResult open =
        RunWqdtool("selftest --device tty:" + line.Path() + " --loopback", dir / "");
    EXPECT_EQ(open.status, 1);
    EXPECT_THAT(open.out, HasSubstr("1 bytes sent, 0 changed, 1 lost"));
    EXPECT_THAT(open.err, HasSubstr("is TX wired to RX?"));

    EXPECT_EQ(RunWqdtool("selftest --device tty:" + line.Path(), dir / "").status, 2)
        << "the check only knows the loopback wiring";
}

// An OUT that cannot be written is refused before the link is opened (the
// link logs its opening at the debug level): the save's message, exit 1.
TEST(WqdtoolMeasure, UnwritableOutputIsRefusedBeforeTheLinkIsOpened) {
    TempDir dir;
    const struct {
        std::string path;
        std::string cause;
    } outputs[] = {{"/no/such/folder/a.wqd", "No such file or directory"},
                   {dir / "", "not a regular file"}};
    for (const char* command : {"measure", "calibrate-offset"}) {
        for (const auto& output : outputs) {
            const WqdtoolResult result =
                RunWqdtool(std::string(command) + " --device sim -o '" + output.path + "'",
                           dir / "", "WQD_LOG=debug");
            EXPECT_EQ(result.status, 1) << command;
            EXPECT_EQ(result.err, "Cannot save file " + output.path + ": " + output.cause + ".\n")
                << command;
        }
    }
}

// The document's settings are checked with the form's limits, in the form's
// order and with its message, before the instrument is touched.
TEST(WqdtoolMeasure, SettingsOutsideTheFormsLimitsAreRefusedWithTheFormsMessage) {
    TempDir dir;
    {
        HeadlessHost host;
        auto settings = NewDocument();
        ASSERT_TRUE(settings);
        settings->m_nPulses = 1000;
        settings->m_nRepetition = 0;
        ASSERT_TRUE(settings->SaveSettingsFile(dir / "wide.wqs"));
    }
    for (const char* command : {"measure", "calibrate-offset"}) {
        const WqdtoolResult result =
            RunWqdtool(std::string(command) + " --device sim --settings '" + (dir / "wide.wqs") +
                           "' -o '" + (dir / "out.wqd") + "'",
                       dir / "", "WQD_LOG=debug");
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.err, "Please enter an integer between 2 and 250.\n") << command;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wqd")) << command;
    }
}

// The simulator's path is all a host can learn of it: when it cannot be
// printed, the simulator does not serve.
TEST(WqdtoolSimulate, FailsWhenItCannotPrintItsPath) {
    TempDir dir;
    const WqdtoolResult result = RunWqdtool("simulate", dir / "", "", "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("wqdtool: cannot write to standard output"));
}

}  // namespace
