// The bench check of a bridge wired back to itself, over a fake bridge that
// echoes, corrupts or stays silent.

#include "device/loopback_check.h"

#include <gtest/gtest.h>

#include "device/bridge_registry.h"
#include "device/usbport.h"
#include "framework/clock.h"
#include "tests/support/fake_ftdi.h"

namespace {

struct LoopbackCase {
    const char* what;
    bool echo;
    int corruptEvery;
    int sent;
    int wrong;
    bool lost;
};

TEST(LoopbackCheckTest, CountsBytesChangedAndStopsAtTheFirstLost) {
    for (const LoopbackCase& c : {LoopbackCase{"wired", true, 0, 1000, 0, false},
                                  LoopbackCase{"noisy", true, 100, 1000, 10, false},
                                  LoopbackCase{"open", false, 0, 1, 0, true}}) {
        VirtualClock clock;
        ScopedClock useClock(clock);
        FakeFtdiBus bus;
        FakeBridge& bridge = bus.Add("FT1", "FT232R USB UART");
        bridge.echo = c.echo;
        bridge.corruptEvery = c.corruptEvery;
        ScopedBridgeBackend useBus(bus.Backend());
        CUsbPort port;
        ASSERT_EQ(port.OpenByIndex(0, 1500000, 8), 0);

        const LoopbackResult result = RunLoopbackCheck(port, 1000);
        EXPECT_EQ(result.sent, c.sent) << c.what;
        EXPECT_EQ(result.wrong, c.wrong) << c.what;
        EXPECT_EQ(result.lost, c.lost) << c.what;
        EXPECT_EQ(result.roundTripsUs.size(), static_cast<std::size_t>(c.lost ? 0 : 1000))
            << c.what;
        if (c.echo) {
            // Every byte value went out, in order.
            ASSERT_EQ(bridge.received.size(), 1000u);
            EXPECT_EQ(bridge.received[255], 255);
            EXPECT_EQ(bridge.received[256], 0);
        }
    }
}

TEST(LoopbackCheckTest, PercentileIsTheNearestRank) {
    std::vector<double> values;
    for (int i = 100; i >= 1; --i) {
        values.push_back(i);
    }
    EXPECT_EQ(Percentile(values, 50), 50);
    EXPECT_EQ(Percentile(values, 99), 99);
    EXPECT_EQ(Percentile(values, 100), 100);
    EXPECT_EQ(Percentile({7.0}, 99), 7.0);
    EXPECT_EQ(Percentile({}, 50), 0.0);
}

}  // namespace
