// Choosing the bridge from the device value.

#include "device/bridge_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include "device/bridge_backend.h"
#include "device/bridge_registry.h"
#include "device/ftdi_backend.h"
#include "device/sim/sim_backend.h"
#include "device/tty_backend.h"

namespace {

using ::testing::HasSubstr;

// All calls share one error string, so the last check shows that no accepted value left a message
// behind. A refused value would fail the casts too, as dynamic_cast of a null pointer gives null.
TEST(BridgeSelectionTest, GoodValuesMakeTheirBackend) {
    std::string error;
    EXPECT_NE(dynamic_cast<CFtdiBackend*>(MakeBridgeBackend("", error).get()), nullptr);
    EXPECT_NE(dynamic_cast<CFtdiBackend*>(MakeBridgeBackend("ftdi", error).get()), nullptr);
    const auto sim = MakeBridgeBackend("sim", error);
    ASSERT_NE(dynamic_cast<CSimBackend*>(sim.get()), nullptr);
    // The program's simulated instrument keeps nothing of the bytes it saw.
    CSimInstrument& instrument = dynamic_cast<CSimBackend*>(sim.get())->Instrument();
    instrument.Receive('@', 0);
    EXPECT_TRUE(instrument.WireLog().empty());
    const auto tty = MakeBridgeBackend("tty:/dev/ttyUSB0", error);
    ASSERT_NE(dynamic_cast<CTtyBackend*>(tty.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CTtyBackend*>(tty.get())->Path(), "/dev/ttyUSB0");
    EXPECT_EQ(error, "");
}

TEST(BridgeSelectionTest, BadValuesAreRefusedWithAMessage) {
    struct Case {
        const char* device;
        const char* message;
    };
    // Both ways in must refuse alike: MakeBridgeBackend by a null result plus the error string,
    // SelectBridge by returning the text. Names match exactly, so "SIM" in capitals and "sim "
    // with a trailing blank are unknown devices.
    for (const Case& c :
         {Case{"tty:", "needs the path"}, Case{"usb", "unknown device \"usb\""},
          Case{"SIM", "use ftdi, ftdi:SERIAL, tty:PATH or sim"},
          Case{"ftdi:", "needs the serial number"}, Case{"sim ", "unknown device"}}) {
        std::string error;
        EXPECT_EQ(MakeBridgeBackend(c.device, error), nullptr) << c.device;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.device;
        EXPECT_THAT(SelectBridge(c.device), HasSubstr(c.message)) << c.device;
    }
}

TEST(BridgeSelectionTest, SelectionInstallsTheBackendForTheCalls) {
    // SelectBridge returns the message itself, so the empty string means success.
    ASSERT_EQ(SelectBridge("sim"), "");
    EXPECT_NE(dynamic_cast<CSimBackend*>(ActiveBridgeBackend().get()), nullptr);
    CSimBackend scoped;
    {
        // The scope installs the very object it is given, as the address check shows, so scoped is
        // declared outside the block and outlives it.
        ScopedBridgeBackend useScoped(scoped);
        EXPECT_EQ(ActiveBridgeBackend().get(), &scoped);
    }
    EXPECT_NE(ActiveBridgeBackend().get(), &scoped);
    // A bad value leaves the selection as it was.
    EXPECT_NE(SelectBridge("bogus"), "");
    EXPECT_NE(dynamic_cast<CSimBackend*>(ActiveBridgeBackend().get()), nullptr);
}

TEST(BridgeSelectionTest, EnvironmentNamesTheDevice) {
    ::setenv(kDeviceEnvironmentVariable, "tty:/dev/ttyS0", 1);
    EXPECT_EQ(SelectBridgeFromEnvironment(), "");
    EXPECT_NE(dynamic_cast<CTtyBackend*>(ActiveBridgeBackend().get()), nullptr);
    ::setenv(kDeviceEnvironmentVariable, "serial", 1);
    EXPECT_THAT(SelectBridgeFromEnvironment(), HasSubstr("WQD_DEVICE: unknown device"));
    ::unsetenv(kDeviceEnvironmentVariable);
    // An unset variable is no error: it selects the FTDI backend, as the empty value does for
    // MakeBridgeBackend. This call also replaces the tty selection made above.
    EXPECT_EQ(SelectBridgeFromEnvironment(), "");
    EXPECT_NE(dynamic_cast<CFtdiBackend*>(ActiveBridgeBackend().get()), nullptr);
}

}  // namespace
