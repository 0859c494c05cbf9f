// The wire log at the link: every byte the protocol writes and reads, a read
// that came short, and a failed system call with errno's text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/sim/sim_backend.h"
#include "device/tty_backend.h"
#include "device/usbport.h"
#include "framework/clock.h"
#include "framework/log.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Captures the log in a string while a port talks to a backend, then looks for single lines in it.
// The stream and the level are settings outside the fixture, so its destructor puts both back;
// otherwise later output would go to a destroyed stream.
class WireLogTest : public ::testing::Test {
protected:
    WireLogTest() { SetLogStream(&out); }
    ~WireLogTest() override {
        SetLogStream(nullptr);
        SetLogLevel(LogLevel::Errors);
    }
    std::ostringstream out;
};

TEST_F(WireLogTest, EveryLockStepByteAtWireLevelOnly) {
    VirtualClock clock;
    ScopedClock useClock(clock);
    CSimBackend sim;
    ScopedBridgeBackend useSim(sim);
    CUsbPort port;
    ASSERT_EQ(port.OpenByIndex(0, 1500000, 8), 0);

    port.WriteString("@T", nullptr);
    // The same exchange runs twice, first at the default level, which shows that the lines below
    // come from the level and not from the bytes.
    EXPECT_EQ(out.str(), "");

    SetLogLevel(LogLevel::Wire);
    port.WriteString("@T", nullptr);
    port.WriteByte(0x02, nullptr);
    port.ReadByte();
    // The only echo was taken by the read before, so this one times out and logs 0 of 1 bytes.
    port.ReadByte();  // nothing more comes
    const std::string log = out.str();
    EXPECT_THAT(log, HasSubstr("[wire] tx 40\n"));
    EXPECT_THAT(log, HasSubstr("[wire] rx 40\n"));
    EXPECT_THAT(log, HasSubstr("[wire] tx 54\n"));
    EXPECT_THAT(log, HasSubstr("[wire] tx 02\n"));
    EXPECT_THAT(log, HasSubstr("[wire] rx 02\n"));
    EXPECT_THAT(log, HasSubstr("[wire] rx (0 of 1)\n"));
}

TEST_F(WireLogTest, FailedSystemCallIsLoggedWithItsTextAtEveryLevel) {
    // A directory exists but cannot be opened for writing, which gives a real failing system call
    // without any device; the port reports it as 2.
    CTtyBackend directory("/tmp");
    ScopedBridgeBackend useDirectory(directory);
    CUsbPort port;
    EXPECT_EQ(port.OpenByIndex(0, 1500000, 8), 2);
    EXPECT_THAT(out.str(), HasSubstr("[error] /tmp: open: Is a directory\n"));
    EXPECT_THAT(out.str(), Not(HasSubstr("[debug]")));
}

}  // namespace
